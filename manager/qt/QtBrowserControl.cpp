#include "QtBrowserControl.h"

#include <QVBoxLayout>
#include <string>

#include "InstallFolder.h"
#include "QBStorageClasses.h"
#include "browser/BrowserUrls.h"
#include "browser/PageEvaluate.h"
#include "browser/bridge/ObjectBridge.h"
#include "browser/bridge/PageFolder.h"
#include "system/Shell.h"

QtBrowserControl::QtBrowserControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void QtBrowserControl::Create() {
    if (browser_ != nullptr) {
        return;
    }
    browser_ = new browser::WebBrowser(this);
    // The deciphered pages in the installation's Resources folder script the server's
    // objects, of the server's own classes only; no other page may. Set before the
    // first page loads.
    std::string installFolder;
    GetInstallFolder(installFolder);
    browser_->EnableObjectBridge(installFolder + "/Resources/",
                                 {kQBStorageClasses.begin(), kQBStorageClasses.end()});
    // Pages in folders that others can change could be anybody's: they get no object,
    // and say why.
    if (const std::string why = browser::WhyPagesAreNotTrusted(installFolder); !why.empty()) {
        browser_->Bridge()->SetDistrust(browser::ToQString(why));
    }
    // The window shows its own pages only; a link to anything else opens in the
    // user's browser.
    const browser::PageFolder pages(installFolder + "/Resources/");
    browser_->KeepTo([pages](const std::string& url) { return browser::IsWindowPage(pages, url); },
                     [](const std::string& url) { sys::OpenWebAddress(url); });
    layout()->addWidget(browser_);
    setFocusProxy(browser_);
}

void QtBrowserControl::Navigate(const std::string& url) {
    if (browser_ != nullptr) {
        browser_->Navigate(url);
    }
}

void QtBrowserControl::Evaluate(const std::string& expression, int timeoutMs,
                                EvaluateHandler done) {
    browser::EvaluateInPage(
        browser_ != nullptr ? browser_->Page() : nullptr, QString::fromStdString(expression),
        timeoutMs,
        [done = std::move(done)](bool ok, const QString& json) { done(ok, json.toStdString()); });
}

void QtBrowserControl::SetDocumentCompleteHandler(DocumentCompleteHandler handler) {
    if (browser_ == nullptr) {
        return;
    }
    if (!handler) {
        browser_->SetDocumentCompleteHandler({});
        return;
    }
    browser_->SetDocumentCompleteHandler(
        [handler = std::move(handler)](const browser::DocumentCompleteEvent& event) {
            handler(event.url, event.topLevel);
        });
}
