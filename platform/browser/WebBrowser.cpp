/*
 * Builds the control from a WebEngine view and a GuardedPage on the shared profile. Document
 * completions go through Report, which lets the object bridge drop the objects of replaced
 * documents before the handler hears of them. Clipboard access is decided again whenever the top
 * URL or the bridge's folder changes, and KeepTo turns string predicates into the page's QUrl
 * guard.
 */
#include "browser/WebBrowser.h"

#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "browser/BrowserProfile.h"
#include "browser/BrowserUrls.h"
#include "browser/ChannelClient.h"
#include "browser/DocumentCompleteReporter.h"
#include "browser/GuardedPage.h"
#include "browser/bridge/BridgeScripts.h"
#include "browser/bridge/ObjectBridge.h"

namespace browser {

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent) {
    view_ = new QWebEngineView(this);
    page_ = new GuardedPage(Profile(), this);
    // The reporter is not kept in a member; its completions reach Report.
    new DocumentCompleteReporter(page_, [this](const QString& url, bool topLevel,
                                               const QString& id) { Report(url, topLevel, id); });
    view_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    // Focus given to the control passes on to the view, so keys reach the page.
    setFocusProxy(view_);
    connect(page_, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { AllowClipboardFor(url); });
    // Runs once for the first URL; pageFolder_ admits nothing yet, so both clipboard switches
    // start off.
    AllowClipboardFor(page_->url());
}

WebBrowser::~WebBrowser() {
    // The pages' objects go first, while everything they might reach still exists.
    delete bridge_;
    // Cleared so that a completion reported while the view and page are being deleted does not
    // reach the deleted bridge.
    bridge_ = nullptr;
    // The view lets go of the page, then the page goes; both before the profile.
    delete view_;
    delete page_;
}

void WebBrowser::Navigate(const std::string& url) {
    // TolerantMode accepts the unescaped blanks that ResourceUrl leaves in module paths.
    page_->load(QUrl(ToQString(url), QUrl::TolerantMode));
}

void WebBrowser::SetDocumentCompleteHandler(
    std::function<void(const DocumentCompleteEvent&)> handler) {
    handler_ = std::move(handler);
}

std::string WebBrowser::LocationUrl() const {
    return FromQString(page_->url().toString(QUrl::FullyEncoded));
}

void WebBrowser::EnableObjectBridge(const std::string& allowedFolder, ClassList allowedClasses) {
    const PageFolder folder(allowedFolder);
    // The bridge and its token are made and registered once. Later calls only replace its folder
    // and classes, and the scripts are installed again with the same token.
    if (bridge_ == nullptr) {
        bridgeToken_ = RandomToken();
        bridge_ = new ObjectBridge(bridgeToken_, folder, std::move(allowedClasses), page_);
        page_->webChannel()->registerObject(QLatin1String(ObjectBridge::kChannelName), bridge_);
    } else {
        bridge_->SetFolder(folder);
        bridge_->SetClasses(std::move(allowedClasses));
    }
    InstallBridgeScripts(page_, bridgeToken_, folder);
    pageFolder_ = folder;
    // With this call the current document may have entered or left the allowed folder.
    AllowClipboardFor(page_->url());
}

void WebBrowser::AllowClipboardFor(const QUrl& url) {
    const bool allowed = pageFolder_.Contains(url.toString(QUrl::FullyEncoded));
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, allowed);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, allowed);
}

void WebBrowser::KeepTo(std::function<bool(const std::string&)> allow,
                        std::function<void(const std::string&)> elsewhere) {
    // Always a GuardedPage, because the constructor creates nothing else.
    auto* page = static_cast<GuardedPage*>(page_);
    if (!allow) {
        page->SetGuard({}, {});
        return;
    }
    page->SetGuard(
        [allow = std::move(allow)](const QUrl& url) {
            return allow(FromQString(url.toString(QUrl::FullyEncoded)));
        },
        [elsewhere = std::move(elsewhere)](const QUrl& url) {
            // The wrapper exists even when elsewhere is empty, so this check decides whether a
            // refused link goes anywhere.
            if (elsewhere) {
                elsewhere(FromQString(url.toString(QUrl::FullyEncoded)));
            }
        });
}

QWebChannel* WebBrowser::Channel() const {
    return page_->webChannel();
}

void WebBrowser::Report(const QString& url, bool topLevel, const QString& documentId) {
    if (topLevel && bridge_ != nullptr) {
        // The objects of the documents this one replaced go before anyone hears of it.
        bridge_->TopDocumentCompleted(documentId);
    }
    DocumentCompleteEvent event;
    // An error page stands in for the document that failed; name that one.
    event.url = FromQString(url.startsWith(QLatin1String("chrome-error:")) && topLevel
                                ? page_->url().toString(QUrl::FullyEncoded)
                                : url);
    event.topLevel = topLevel;
    if (handler_) {
        auto handler = handler_;  // the handler may replace itself or end the dialog
        handler(event);
    }
}

}  // namespace browser
