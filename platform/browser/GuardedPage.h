// The page of a WebBrowser: a QWebEnginePage that may keep its documents, frames
// included, to the addresses its owner allows.
//
// Without a guard every navigation goes ahead. With one, a navigation to an address
// the guard refuses does not happen, in the top document or in a frame; when it came
// from a link (clicked, or a page script setting a location, which the browser
// counts as a link too), the address is handed to `elsewhere` (the user's own
// browser, for web addresses), so the link still works without leaving the window's
// pages.
//
// The guard holds for what documents load as well: a file: URL the guard refuses is
// not read for a script (fetch, XMLHttpRequest), an image, a style sheet or anything
// else, so a document of the allowed pages cannot read the user's other files. (The
// browser's own switch for file access between local documents would also cut the
// frames of the pages from each other.)
//
// Ownership: a QObject (its parent owns it). Thread: the UI thread.
#pragma once

#include <QWebEnginePage>
#include <functional>

namespace browser {

class GuardedPage : public QWebEnginePage {
  public:
    using Allow = std::function<bool(const QUrl&)>;
    using Elsewhere = std::function<void(const QUrl&)>;

    GuardedPage(QWebEngineProfile* profile, QObject* parent);

    // allow says which addresses documents may show; elsewhere gets the refused
    // addresses of clicked links (may be empty). An empty allow lifts the guard.
    void SetGuard(Allow allow, Elsewhere elsewhere);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

  private:
    class FileRequestGuard;

    Allow allow_;
    Elsewhere elsewhere_;
};

}  // namespace browser
