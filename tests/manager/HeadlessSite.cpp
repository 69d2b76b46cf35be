/*
 * Provides the headless window site and the fake browser control that the manager's tests run the
 * main window against. FakeBrowser queues each navigation and finishes one only when the test
 * calls Complete, which reports a frameset's frames before its top document through the stored
 * handler. Evaluate answers the pending-edits scripts from the FakePage the test has set; a call
 * it cannot answer is parked until TimeOut fails it. HeadlessSite hands out the single FakeBrowser
 * for browser-class controls of the dialog's template, keeps one top-level window, and emulates
 * default processing, the system menu, minimising and painting. Every step is appended to the
 * site's log, and the tests compare that log.
 */
#include "HeadlessSite.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

#include "ProgramResources.h"
#include "ui/Dialog.h"
#include "ui/Resources.h"

namespace {

// Writes uppercase hex after "0x". For example, 0xF020 gives "0xF020", which is the spelling used
// in the tests' expected log lines.
std::string Hex(std::uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%lX", static_cast<unsigned long>(value));
    return text;
}

// Only these four messages are logged by name, and any other message is logged as hex. An expected
// log line for a new message therefore has to use hex unless a case is added here.
std::string MessageName(UINT message) {
    switch (message) {
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_ICONERASEBKGND:
            return "WM_ICONERASEBKGND";
        default:
            return Hex(message);
    }
}

// The file of a file:/// URL ("%20" back to blanks); empty for other URLs.
std::string FileOf(const std::string& url) {
    const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0) {
        return {};
    }
    std::string path = url.substr(scheme.size());
    // Only "%20" is decoded. Any other escape stays in the path, the open in FramesOf then fails,
    // and the URL is reported as a plain top document.
    for (std::size_t at; (at = path.find("%20")) != std::string::npos;) {
        path.replace(at, 3, " ");
    }
    return path;
}

// The URLs of the frames of a frameset file, resolved against its own URL.
std::vector<std::string> FramesOf(const std::string& url) {
    // A URL that is not a file URL gives an empty path, so the open fails and no frames are
    // reported.
    std::ifstream in(FileOf(url));
    if (!in) {
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    // The base keeps everything up to and including the last slash. For example,
    // ".../Resources/frameset.htm" gives ".../Resources/", and each src value is appended to it
    // exactly as written.
    const std::string base = url.substr(0, url.rfind('/') + 1);
    std::vector<std::string> frames;
    // Matches a double-quoted src attribute that follows whitespace inside a frame tag, in any
    // letter case. Frames come out in document order.
    const std::regex frame(R"re(<frame[^>]*\ssrc="([^"]+)")re", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), frame);
         it != std::sregex_iterator(); ++it) {
        frames.push_back(base + (*it)[1].str());
    }
    return frames;
}

// As encodeURIComponent gives it.
std::string UriComponent(const std::string& text) {
    // Only these marks and the ASCII letters and digits pass unchanged, and every other byte
    // becomes a %XX escape.
    static const std::string kKept = "-_.!~*'()";
    std::string out;
    for (const unsigned char c : text) {
        // The c < 0x80 test stops a locale from counting a high byte as alphanumeric. Each byte of
        // a multibyte UTF-8 character is escaped separately, so a two-byte character becomes two
        // %XX triples.
        if (std::isalnum(c) != 0 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (kKept.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            // "%%%02X" writes a literal percent sign and two uppercase hex digits, so a space
            // becomes "%20". The four-byte buffer holds those three characters plus the
            // terminator.
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

void FakeBrowser::Evaluate(const std::string& expression, int /*timeoutMs*/, EvaluateHandler done) {
    // The kind of call is told only by which function name appears in the expression. Any other
    // expression is treated as the query for pending edits.
    const bool save = expression.find("quenbySavePendingEdits") != std::string::npos;
    const bool discard = expression.find("quenbyDiscardPendingEdits") != std::string::npos;
    site_.Log(std::string("Evaluate ") + (save ? "save" : discard ? "discard" : "pending"));
    if (page_ == nullptr) {
        // The functions are missing: nothing to save; a call of one throws.
        done(!save && !discard, save || discard ? "" : "\"\"");
        return;
    }
    // A page that hangs, or a save whose outcome is unset, parks the handler until TimeOut. The
    // call has already been logged at this point.
    if (!page_->answers || (save && !page_->saved)) {
        unanswered_.push_back(std::move(done));
        return;
    }
    if (save) {
        // After a successful save, the edits are cleared once the handler has run. A failed save
        // keeps them, and the tests read them back afterwards.
        done(true, *page_->saved ? "true" : "false");
        if (*page_->saved) {
            page_->pending.clear();
        }
    } else if (discard) {
        page_->pending.clear();
        done(true, "true");
    } else {
        // Returns the pending text as a JSON string in its encoded form. For example, "a b" is
        // returned as "\"a%20b\"".
        done(true, "\"" + UriComponent(page_->pending) + "\"");
    }
}

void FakeBrowser::TimeOut() {
    // std::exchange empties the list before any handler runs. A handler that evaluates again
    // therefore parks into a fresh list and is not failed in this round.
    for (EvaluateHandler& done : std::exchange(unanswered_, {})) {
        done(false, "");
    }
}

void FakeBrowser::Navigate(const std::string& url) {
    site_.Log("Navigate " + url);
    // navigations_ keeps every URL ever requested, for counting. pending_ holds only the URLs that
    // have not yet completed.
    navigations_.push_back(url);
    pending_.push_back(url);
}

void FakeBrowser::SetDocumentCompleteHandler(DocumentCompleteHandler handler) {
    handler_ = std::move(handler);
}

bool FakeBrowser::Complete() {
    if (pending_.empty()) {
        return false;
    }
    // The front URL is copied before pop_front, because a reference to it would dangle.
    const std::string url = pending_.front();
    pending_.pop_front();
    std::vector<std::pair<std::string, bool>> documents;
    for (const std::string& frame : FramesOf(url)) {
        documents.emplace_back(frame, false);
    }
    // The top document is reported last. A frameset with two frames therefore gives three
    // callbacks: frame, frame, top.
    documents.emplace_back(url, true);
    for (const auto& [document, top] : documents) {
        site_.Log("DocumentComplete " + document + (top ? " top" : " frame"));
        if (handler_) {
            // Calling a copy keeps the function object alive if the call replaces or clears
            // handler_. Later documents in this loop still go to whatever handler_ holds at that
            // point.
            auto handler = handler_;  // the handler may end the dialog
            handler(document, top);
        }
    }
    return true;
}

// browser_ receives a reference to this site while the site is still being constructed; it only
// stores the reference.
HeadlessSite::HeadlessSite() : browser_(*this) {}

HeadlessSite::~HeadlessSite() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

void HeadlessSite::EnableControlContainer() {
    enabled_ = true;
}

// Returns the one shared browser only for a control whose id and class match the dialog's
// template. The result is null before EnableControlContainer is called, or when the template is
// unknown.
CBrowserControl* HeadlessSite::BrowserOf(CDialog& dialog, int id) {
    const ui::DialogTemplate* t = ui::FindDialogTemplate(static_cast<int>(dialog.GetTemplateId()));
    if (!enabled_ || t == nullptr) {
        return nullptr;
    }
    for (const ui::ControlTemplate& control : t->controls) {
        if (control.id == id && control.className == kBrowserControlClass) {
            return &browser_;
        }
    }
    return nullptr;
}

HWND HeadlessSite::AttachWindow(CDialog&, const std::string& caption, WindowProc proc,
                                ForeignMessageFilter acceptForeign) {
    Log("Attach " + caption);
    // Each attach starts from a fresh standard menu and an open window, so no state carries over
    // from an earlier window.
    menu_ = StandardSystemMenu();
    minimized_ = false;
    window_ = CreateTopLevelWindow(
        caption.c_str(), std::move(proc), [this] { Log("Raise"); }, std::move(acceptForeign));
    return window_;
}

void HeadlessSite::DetachWindow(HWND window) {
    // Only the current window is destroyed. A stale or null handle is ignored, so detaching twice
    // does no harm.
    if (window == window_ && window != nullptr) {
        Log("Detach");
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

LRESULT HeadlessSite::DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_SETICON is answered here and returns 0. It is logged as "SetIcon" and never as "Default".
    if (message == WM_SETICON) {
        const auto* icon = reinterpret_cast<HICON>(lParam);
        Log(std::string("SetIcon ") + (wParam == ICON_BIG ? "big " : "small ") +
            (icon != nullptr ? std::to_string(icon->id) : "none"));
        return 0;
    }
    Log("Default " + MessageName(message) + (message == WM_SYSCOMMAND ? " " + Hex(wParam) : ""));
    if (message == WM_SYSCOMMAND) {
        // The low four bits are masked off before matching. For example, 0xF122 matches SC_RESTORE
        // (0xF120).
        switch (wParam & 0xFFF0) {
            case SC_RESTORE:
                minimized_ = false;
                Log("Restore");
                break;
            case SC_MINIMIZE:
                minimized_ = true;
                Log("Minimize");
                break;
            case SC_CLOSE:
                // SC_CLOSE is turned into WM_CLOSE sent to the same window, so the window
                // procedure handles it like a close from anywhere else.
                SendMessageA(window, WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    }
    return 0;
}

HMENU HeadlessSite::GetSystemMenu(HWND window) {
    // Hands out the address of the site's own menu, so items appended through it show up in
    // menu().
    return window == window_ && window != nullptr ? &menu_ : nullptr;
}

BOOL HeadlessSite::IsIconic(HWND) {
    return minimized_ ? TRUE : FALSE;
}

BOOL HeadlessSite::GetClientRect(HWND, RECT* rect) {
    *rect = RECT{0, 0, width_, height_};
    return TRUE;
}

int HeadlessSite::GetSystemMetrics(int index) {
    // Only the icon size is answered, as 32 in each direction; every other metric is 0.
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

HDC HeadlessSite::BeginPaint(HWND) {
    Log("BeginPaint");
    return &dc_;
}

void HeadlessSite::EndPaint(HWND, HDC) {
    Log("EndPaint");
}

BOOL HeadlessSite::DrawIcon(HDC, int x, int y, HICON icon) {
    // Logs the icon's id, so the icon must not be null.
    Log("DrawIcon " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(icon->id));
    return TRUE;
}
