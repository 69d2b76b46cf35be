/*
 * Wraps one dialog widget as a top-level window that routes its events into the dialog's window
 * procedure. The constructor registers the caption through sysqt::WidgetWindow, installs an event
 * filter for paint and key events, and adds an Alt+Space shortcut. DefaultProc handles the icon,
 * the system menu and moving, and passes everything else to the WidgetWindow. Painting is
 * bracketed by the painting_ flag: WM_PAINT goes to the procedure, PaintContext makes the painter
 * lazily, and Paint tears it down afterwards.
 */
#include "QtMainWindow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include "WindowSite.h"
#include "ui/Resources.h"
#include "ui/qt/QtIcons.h"
#include "ui/qt/QtText.h"

// proc_ is copied before window_ takes proc by move; this works because proc_ is declared before
// window_.
QtMainWindow::QtMainWindow(QWidget* widget, const std::string& caption, WindowProc proc,
                           ForeignMessageFilter acceptForeign, WindowAbilities abilities)
    : QObject(widget),
      proc_(proc),
      widget_(widget),
      window_(new sysqt::WidgetWindow(widget, caption, std::move(proc), std::move(acceptForeign))),
      menu_(StandardSystemMenu()),
      abilities_(abilities) {
    widget->installEventFilter(this);
    // The window manager may keep Alt+Space for its own menu; where it does not, the
    // key opens ours, wherever the focus is in the window.
    auto* keyMenu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), widget);
    keyMenu->setContext(Qt::WindowShortcut);
    // A space as lParam mirrors the Alt+Space key. Call reaches the procedure directly, without
    // the foreign-message filter.
    connect(keyMenu, &QShortcut::activated, this, [this] { Call(WM_SYSCOMMAND, SC_KEYMENU, ' '); });
}

QtMainWindow::~QtMainWindow() {
    // widget_ is a QPointer and becomes null once the widget is gone, so each use checks it.
    if (widget_ != nullptr) {
        widget_->removeEventFilter(this);
    }
    delete window_;  // unregisters the caption
}

LRESULT QtMainWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        return 0;
    }
    if (message == WM_SETICON) {
        // A null lParam leaves the current icon in place.
        if (const auto* icon = reinterpret_cast<const ui::IconResource*>(lParam)) {
            widget_->setWindowIcon(ui::qt::ToQIcon(*icon));
        }
        return 0;
    }
    if (message == WM_SYSCOMMAND) {
        switch (wParam & 0xFFF0) {
            case SC_KEYMENU:
                ShowSystemMenu();
                return 0;
            case SC_MOVE:
                if (QWindow* handle = widget_->windowHandle()) {
                    handle->startSystemMove();
                }
                return 0;
            default:
                break;
        }
    }
    // Restore, minimise, close and the rest go to the WidgetWindow's default processing.
    return window_->DefaultProc(message, wParam, lParam);
}

void QtMainWindow::ShowSystemMenu() {
    if (widget_ == nullptr) {
        return;
    }
    WindowAbilities now = abilities_;
    // The minimised state is read when the menu opens, so enabled entries match the window as it
    // is now.
    now.minimized = widget_->isMinimized();
    QMenu menu(widget_);
    for (const MenuItem& item : menu_.items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ui::qt::ToQString(item.text));
        action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
        action->setEnabled(IsMenuItemEnabled(item, now));
    }
    // Blocks until an entry is chosen or the menu is dismissed; dismissal sends nothing.
    QAction* chosen = menu.exec(widget_->mapToGlobal(QPoint(0, 0)));
    if (chosen != nullptr) {
        Call(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()), 0);
    }
}

LRESULT QtMainWindow::Call(UINT message, WPARAM wParam, LPARAM lParam) {
    return proc_(Handle(), message, wParam, lParam);
}

HDC QtMainWindow::PaintContext() {
    if (!painting_ || widget_ == nullptr) {
        return nullptr;
    }
    if (painter_ == nullptr) {
        // The painter is made only on request, so a WM_PAINT that never asks for a context leaves
        // painter_ null.
        painter_ = std::make_unique<QPainter>(widget_.data());
        dc_ = std::make_unique<WindowPaintContext>(*painter_);
    }
    return dc_.get();
}

bool QtMainWindow::Paint() {
    painting_ = true;
    Call(WM_PAINT, 0, 0);
    painting_ = false;
    // Read before the reset. dc_ goes first because it refers to *painter_.
    const bool painted = painter_ != nullptr;
    dc_.reset();
    painter_.reset();
    return painted;  // the window procedure painted; nothing else is drawn over it
}

bool QtMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Reaches the window only when the page did not use it.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true stops Return and Enter at the widget; other keys pass on.
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        case QEvent::Paint:
            // True suppresses the widget's own paint only when the procedure painted.
            return Paint();
        default:
            return false;
    }
}
