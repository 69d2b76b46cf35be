// The question before the main window drops its pages (a close, a reload): when the
// page in the frame "main" holds unsaved edits, the user chooses to save them, to
// discard them, or to stay.
//
// The page answers through three functions of its window (none of them is required):
//   quenbyPendingEdits()        -> "" when nothing is unsaved, else the name of the
//                                  identity or passcard with unsaved edits
//   quenbySavePendingEdits()    -> a promise of true when saved, false when the save
//                                  failed (the page shows why)
//   quenbyDiscardPendingEdits()    drops the edits
// A page without them, or one that does not answer within kAskTimeoutMs, holds nothing
// up: the window goes on as if nothing were unsaved. A save that does not answer within
// kSaveTimeoutMs counts as failed, and the user is told so.
//
// Lifetime: a member of the window; answers that arrive after its destruction are
// dropped. Thread: the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "BrowserControl.h"
#include "WebBrowser2.h"
#include "WinTypes.h"

class CPendingEdits {
  public:
    static constexpr int kAskTimeoutMs = 1500;
    static constexpr int kSaveTimeoutMs = 20000;

    // What the window is about to do; it words the question.
    enum class Action { Close, Reload };

    explicit CPendingEdits(CWebBrowser2& browser) : browser_(browser) {}
    ~CPendingEdits() { *alive_ = false; }
    CPendingEdits(const CPendingEdits&) = delete;
    CPendingEdits& operator=(const CPendingEdits&) = delete;

    // Runs `proceed` once nothing unsaved stands in the way: when the page has no edits
    // (or cannot say), after a successful save, or after the user chose to discard
    // them. Not at all when the user stays or the save failed. While an earlier request
    // is still being settled, a close takes its place (the answer given then leads to the
    // close) and a reload is dropped. Without a control (the window is not
    // up, or has ended) it proceeds at once; a control that goes during the question
    // ends it there.
    void Then(HWND owner, Action action, std::function<void()> proceed);

    bool Busy() const { return busy_; }

  private:
    void Ask(const std::string& name);
    void Save();
    void Discard();
    void Proceed();
    void Stay();
    // done(ok, json), unless this object has gone by then.
    CBrowserControl::EvaluateHandler Guarded(
        std::function<void(bool ok, const std::string& json)> done);

    CWebBrowser2& browser_;
    HWND owner_ = nullptr;
    Action action_ = Action::Close;
    std::function<void()> proceed_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The name in the page's answer to quenbyPendingEdits as the script below gives it (a
// JSON string of the percent-encoded name); "" for anything else.
std::string PendingNameFromJson(const std::string& json);
