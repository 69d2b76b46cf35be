#include "browser/GuardedPage.h"

#include <QWebEngineUrlRequestInterceptor>

namespace browser {

// Refuses the file: requests of the page's documents that the guard does not allow.
// WebEngine asks it on the UI thread, before anything is read.
class GuardedPage::FileRequestGuard : public QWebEngineUrlRequestInterceptor {
  public:
    explicit FileRequestGuard(GuardedPage* page)
        : QWebEngineUrlRequestInterceptor(page), page_(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl& url = info.requestUrl();
        if (page_->allow_ && url.scheme() == QLatin1String("file") && !page_->allow_(url)) {
            info.block(true);
        }
    }

  private:
    GuardedPage* page_;
};

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    setUrlRequestInterceptor(new FileRequestGuard(this));
}

void GuardedPage::SetGuard(Allow allow, Elsewhere elsewhere) {
    allow_ = std::move(allow);
    elsewhere_ = std::move(elsewhere);
}

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                          bool /*isMainFrame*/) {
    if (!allow_ || allow_(url)) {
        return true;
    }
    if (type == NavigationTypeLinkClicked && elsewhere_) {
        elsewhere_(url);
    }
    return false;
}

}  // namespace browser
