/*
 * Collects the texts of message boxes, modal dialogs and file dialogs instead of showing them, so
 * the request that caused them can fail with them. Each message box is answered with its type's
 * default button; each dialog gets IDCANCEL.
 */
#include "HostUi.h"

#include "ui/DialogTemplate.h"
#include "ui/MessageBox.h"

namespace fillhost {

int HostUi::ShowMessageBox(const ui::MessageBoxRequest& request) {
    messages_.push_back(request.text);
    return ui::DefaultButtonOf(request.type);
}

int HostUi::RunModalDialog(const ui::DialogTemplate&, ui::DialogClient&) {
    messages_.push_back("a dialog cannot be shown here");
    return IDCANCEL;
}

int HostUi::ShowFileDialog(const ui::FileDialogRequest&, std::string& path) {
    path.clear();
    messages_.push_back("a file dialog cannot be shown here");
    return IDCANCEL;
}

std::vector<std::string> HostUi::TakeMessages() {
    std::vector<std::string> taken;
    // Swapping with an empty vector hands over every text and leaves the list empty, so the next
    // request starts with none.
    taken.swap(messages_);
    return taken;
}

}  // namespace fillhost
