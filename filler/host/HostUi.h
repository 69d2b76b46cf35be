// The host's user interface: none. The settings and store code report failures in
// message boxes; the host has no window to show them in and nobody at the keyboard to
// answer them, so this backend answers each with its default button, cancels every
// dialog, and keeps the texts so that the request that caused them can fail with them
// instead of succeeding silently. The texts are the system's own fixed ones and never
// hold an identity's or passcard's values.
//
// Ownership: the host owns it and installs it (ui::ScopedBackend) for its lifetime.
// Thread: the host's one thread.
#pragma once

#include <string>
#include <vector>

#include "ui/Backend.h"

namespace fillhost {

class HostUi : public ui::Backend {
  public:
    int ShowMessageBox(const ui::MessageBoxRequest& request) override;
    int RunModalDialog(const ui::DialogTemplate& dialogTemplate, ui::DialogClient& client) override;
    int ShowFileDialog(const ui::FileDialogRequest& request, std::string& path) override;

    // The texts of the message boxes since the last call, oldest first; forgets them.
    std::vector<std::string> TakeMessages();

  private:
    std::vector<std::string> messages_;
};

}  // namespace fillhost
