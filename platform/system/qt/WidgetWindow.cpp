/*
 * Binds a Qt widget to a registered top-level window handle and maps window system commands onto
 * the widget. The constructor registers the caption with callbacks that reach the object only
 * through a QPointer, so messages arriving after the object or widget is gone are answered with 0
 * or ignored. The destructor destroys the handle.
 */
#include "system/qt/WidgetWindow.h"

#include "system/qt/MessagePump.h"

namespace sysqt {

WidgetWindow::WidgetWindow(QWidget* widget, const std::string& caption, WindowProc proc,
                           ForeignMessageFilter acceptForeign)
    : QObject(widget), widget_(widget) {
    QPointer<WidgetWindow> self(this);
    handle_ = CreateTopLevelWindow(
        caption.c_str(),
        [self, proc = std::move(proc)](HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) -> LRESULT {
            return self != nullptr && self->widget_ != nullptr
                       ? proc(window, message, wParam, lParam)
                       : 0;
        },
        [self] {
            if (self != nullptr) {
                self->Raise();
            }
        },
        std::move(acceptForeign));
    // The pump starts only after a successful registration; a null handle leaves IsValid false.
    if (handle_ != nullptr) {
        StartMessagePump();
    }
}

WidgetWindow::~WidgetWindow() {
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
}

LRESULT WidgetWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (widget_ == nullptr) {
        return 0;
    }
    if (message == WM_CLOSE) {
        widget_->close();
        return 0;
    }
    if (message != WM_SYSCOMMAND) {
        return 0;
    }
    // The window system reserves the low four bits of a system command's wParam, so they are
    // masked off before matching.
    switch (wParam & 0xFFF0) {
        case SC_RESTORE:
            widget_->setWindowState(widget_->windowState() &
                                    ~(Qt::WindowMinimized | Qt::WindowMaximized));
            widget_->show();
            Raise();
            break;
        case SC_MINIMIZE:
            widget_->showMinimized();
            break;
        case SC_MAXIMIZE:
            widget_->showMaximized();
            break;
        case SC_CLOSE:
            // Sent through the handle so the window procedure sees WM_CLOSE first and may handle
            // it before DefaultProc closes the widget.
            SendMessageA(handle_, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
    return 0;
}

void WidgetWindow::Raise() {
    if (widget_ == nullptr) {
        return;
    }
    widget_->raise();
    widget_->activateWindow();
}

}  // namespace sysqt
