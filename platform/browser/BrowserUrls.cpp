/*
 * Converts code-page text to and from QString through UTF-16, builds the file: URL of the pages
 * and res: URLs, takes res: URLs apart again, and uses these to decide which URLs the main window
 * may show.
 */
#include "browser/BrowserUrls.h"

#include <QUrl>
#include <charconv>

#include "browser/bridge/PageFolder.h"
#include "text/CodePage.h"

namespace browser {

QString ToQString(const std::string& text) {
    return QString::fromStdU16String(text::ToWide(text));
}

std::string FromQString(const QString& text) {
    return text::ToNarrow(text.toStdU16String());
}

std::string PagesUrl(const std::string& installFolder) {
    std::string url = "file:///" + installFolder;
    std::string escaped;
    escaped.reserve(url.size() + 16);
    for (const char c : url) {
        if (c == ' ') {
            escaped += "%20";
        } else if (c == '\\') {
            escaped += '/';
        } else {
            escaped += c;
        }
    }
    return escaped + "/Resources" + "/frameset.htm";
}

std::string ResourceUrl(const std::string& modulePath, int id) {
    return "res://" + modulePath + "/" + std::to_string(id);
}

bool ParseResourceUrl(const QUrl& url, std::string& modulePath, int& id) {
    if (!url.isValid() || url.scheme() != QLatin1String("res")) {
        return false;
    }
    // "res:///opt/app/Quenby/146" has an empty host; a module path without a leading
    // slash reaches us as host + path.
    const QString full = url.host(QUrl::FullyDecoded) + url.path(QUrl::FullyDecoded);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    // No slash at all is refused, and so is a slash at position 0, as in "/146", which would leave
    // an empty module path.
    if (slash <= 0) {
        return false;
    }
    const std::string digits = full.mid(slash + 1).toStdString();  // ASCII when valid
    const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // from_chars fails on "", "+5" and overflow; "146x" stops at the 'x' and is caught by the end
    // check; "-5" parses and is refused by the sign check. On false, id may already hold the
    // parsed digits.
    if (error != std::errc() || last != digits.data() + digits.size() || digits.empty() || id < 0) {
        return false;
    }
    modulePath = FromQString(full.left(slash));
    return true;
}

bool IsWindowPage(const PageFolder& pages, const std::string& url) {
    const QUrl parsed(ToQString(url), QUrl::StrictMode);
    if (!parsed.isValid()) {
        return false;
    }
    std::string module;
    int id = 0;
    // Any valid res: URL passes, whatever its module path; about:blank must match exactly, and
    // folder pages are compared in their fully encoded form.
    return ParseResourceUrl(parsed, module, id) || parsed.toString() == "about:blank" ||
           pages.Contains(parsed.toString(QUrl::FullyEncoded));
}

}  // namespace browser
