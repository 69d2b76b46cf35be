#include "browser/GuardedPage.h"

namespace browser {

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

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
