#include "PendingEdits.h"

#include <string_view>

#include "ui/MessageBox.h"

namespace {

constexpr const char* kCaption = "Quenby";
// Longer names are cut in the question (the page's text, whatever its length).
constexpr std::size_t kMaxShownName = 200;

// The main frame's answers. A frame that cannot be reached, or a function that is not
// there, answers "" (nothing to save) or false.
const char* const kAskScript = R"((function () {
    try {
        var main = window.frames['main'];
        var ask = main && main.quenbyPendingEdits;
        if (typeof ask !== 'function') return '';
        var name = ask.call(main);
        return typeof name === 'string' ? encodeURIComponent(name) : '';
    } catch (e) {
        return '';
    }
})())";
const char* const kSaveScript = R"((function () {
    var main = window.frames['main'];
    return Promise.resolve(main.quenbySavePendingEdits.call(main)).then(function (saved) {
        return saved === true;
    });
})())";
const char* const kDiscardScript = R"((function () {
    var main = window.frames['main'];
    main.quenbyDiscardPendingEdits.call(main);
    return true;
})())";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The UTF-8 text of a percent-encoded one; "" when it is malformed.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0) {
            return {};
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// At most kMaxShownName characters, not cut inside a UTF-8 sequence.
std::string Shortened(std::string name) {
    if (name.size() <= kMaxShownName) {
        return name;
    }
    std::size_t end = kMaxShownName;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end) + "...";
}

}  // namespace

std::string PendingNameFromJson(const std::string& json) {
    // encodeURIComponent leaves only letters, digits, "-_.!~*'()" and %XX: no JSON escapes.
    if (json.size() < 2 || json.front() != '"' || json.back() != '"' ||
        json.find_first_of("\"\\", 1) != json.size() - 1) {
        return {};
    }
    return PercentDecoded(std::string_view(json).substr(1, json.size() - 2));
}

void CPendingEdits::Then(HWND owner, Action action, std::function<void()> proceed) {
    if (busy_) {
        // A close outranks a reload being settled: the same answer then leads to it.
        if (action == Action::Close) {
            action_ = action;
            proceed_ = std::move(proceed);
        }
        return;
    }
    CBrowserControl* control = browser_.GetControl();
    if (control == nullptr) {
        proceed();
        return;
    }
    busy_ = true;
    owner_ = owner;
    action_ = action;
    proceed_ = std::move(proceed);
    control->Evaluate(kAskScript, kAskTimeoutMs, Guarded([this](bool ok, const std::string& json) {
                          const std::string name = ok ? PendingNameFromJson(json) : "";
                          if (name.empty()) {
                              Proceed();
                          } else {
                              Ask(name);
                          }
                      }));
}

void CPendingEdits::Ask(const std::string& name) {
    const std::string text = "\"" + Shortened(name) +
                             "\" has unsaved changes.\n\nSave them before " +
                             (action_ == Action::Close ? "closing" : "reloading the pages") +
                             "?\n\nYes: save them.  No: discard them.  Cancel: keep editing.";
    switch (MessageBoxA(owner_, text.c_str(), kCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            Save();
            return;
        case IDNO:
            Discard();
            return;
        default:
            Stay();
            return;
    }
}

void CPendingEdits::Save() {
    CBrowserControl* control = browser_.GetControl();
    if (control == nullptr) {
        Stay();  // the window ended while the question was up
        return;
    }
    control->Evaluate(kSaveScript, kSaveTimeoutMs,
                      Guarded([this](bool ok, const std::string& json) {
                          if (ok && json == "true") {
                              Proceed();
                              return;
                          }
                          if (!ok) {
                              // false: the page said why; no answer: nobody did.
                              MessageBoxA(owner_,
                                          "The changes could not be saved: the page did not "
                                          "answer. They are still in the window.",
                                          kCaption, MB_OK | MB_ICONWARNING);
                          }
                          Stay();
                      }));
}

void CPendingEdits::Discard() {
    // The user chose to drop the edits; the pages go on either way.
    CBrowserControl* control = browser_.GetControl();
    if (control == nullptr) {
        Stay();
        return;
    }
    control->Evaluate(kDiscardScript, kAskTimeoutMs,
                      Guarded([this](bool, const std::string&) { Proceed(); }));
}

void CPendingEdits::Proceed() {
    busy_ = false;
    const std::function<void()> proceed = std::move(proceed_);
    proceed_ = nullptr;
    if (proceed) {
        proceed();
    }
}

void CPendingEdits::Stay() {
    busy_ = false;
    proceed_ = nullptr;
}

CBrowserControl::EvaluateHandler CPendingEdits::Guarded(
    std::function<void(bool ok, const std::string& json)> done) {
    return [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](bool ok,
                                                                         const std::string& json) {
        const std::shared_ptr<bool> live = alive.lock();
        if (live && *live) {
            done(ok, json);
        }
    };
}
