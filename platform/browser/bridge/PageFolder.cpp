/*
 * Decides whether a URL names an existing regular file inside one configured folder. The
 * constructor normalises the folder once. Contains first tests the lexically cleaned path, then
 * repeats the test on canonical paths with links resolved. WhyPagesAreNotTrusted reports the first
 * of the install folder and its Resources folder that sys::WhyNotOwn rejects.
 */
#include "browser/bridge/PageFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "browser/BrowserUrls.h"
#include "system/OwnFiles.h"

namespace browser {
namespace {

// Strict prefix of a folder ending in '/': "/r/" is not inside itself, and "/rx/a" is not inside
// "/r/".
bool Inside(const QString& path, const QString& folder) {
    return path.size() > folder.size() && path.startsWith(folder);
}

}  // namespace

PageFolder::PageFolder(const std::string& folder) {
    const QString path = ToQString(folder);
    if (path.startsWith(u'/')) {
        path_ = QDir::cleanPath(path);
        if (!path_.endsWith(u'/')) {
            path_ += u'/';
        }
        if (path_ == QLatin1String("/")) {
            path_.clear();  // the root would admit every file of the machine
        }
    }
}

bool PageFolder::Contains(const QString& url) const {
    if (path_.isEmpty()) {
        return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("file") || !parsed.host().isEmpty()) {
        return false;
    }
    const QString local = parsed.toLocalFile();
    if (!local.startsWith(u'/') || local.contains(QChar(u'\0'))) {
        return false;
    }
    const QString cleaned = QDir::cleanPath(local);
    if (!Inside(cleaned, path_)) {
        return false;
    }
    // Links: the file itself and the folder as they really are on disk.
    const QString real = QFileInfo(cleaned).canonicalFilePath();
    // canonicalFilePath drops the trailing slash and is empty for a path that does not exist, so a
    // missing file or folder is refused.
    QString realFolder = QFileInfo(path_).canonicalFilePath();
    if (real.isEmpty() || realFolder.isEmpty()) {
        return false;
    }
    if (!realFolder.endsWith(u'/')) {
        realFolder += u'/';
    }
    return Inside(real, realFolder) && QFileInfo(real).isFile();
}

std::string WhyPagesAreNotTrusted(const std::string& installFolder) {
    for (const std::string& folder : {installFolder, installFolder + "/Resources"}) {
        if (const std::string why = sys::WhyNotOwn(folder); !why.empty()) {
            return "the folder " + folder + " " + why + ".";
        }
    }
    return {};
}

}  // namespace browser
