/*
 * Builds the warning shown when a file cannot be opened. Reason gives a sentence for each
 * OpenFailure, and a .chm path also gets HelpHint's text. CannotOpenText joins the two so tests
 * can check the text without a UI, and ReportCannotOpen shows it in a message box captioned with
 * the path's base name.
 */
#include "system/ShellMessages.h"

#include <strings.h>
#include <sys/stat.h>

#include "ui/MessageBox.h"

namespace sys {
namespace {

// A path ending in a slash is returned whole; "/a/b.chm" gives "b.chm".
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// With no slash the folder is ".", so the pages are looked for at "./html/index.htm".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsHelpFile(const std::string& path) {
    // The size must be above 4, so ".chm" alone does not count; case is ignored, so "Help.CHM"
    // matches.
    return path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".chm") == 0;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Reason(const std::string& path, OpenFailure why, const std::string& mimeType) {
    const std::string quoted = "\"" + path + "\"";
    switch (why) {
        case OpenFailure::Missing:
            return "Cannot find " + quoted + ". It may have been moved or deleted.";
        case OpenFailure::NoProgram:
            // An empty mimeType ends the sentence with a plain period.
            return "No program on this computer opens " + quoted +
                   (mimeType.empty() ? std::string(".") : " (a file of type " + mimeType + ").");
        case OpenFailure::NotAllowed:
            return "Not allowed to start " + quoted + ".";
        case OpenFailure::NotRunnable:
            return quoted + " is not a program this computer can run.";
        case OpenFailure::NoResources:
            return "There is not enough memory to open " + quoted + ".";
    }
    // Reached only for a value outside the listed enumerators.
    return "Cannot open " + quoted + ".";
}

// Where else a help file's content can be read.
std::string HelpHint(const std::string& path, OpenFailure why) {
    std::string hint;
    if (why == OpenFailure::NoProgram) {
        hint += "\n\nHelp files like this one open in a help viewer such as xCHM or KchmViewer.";
    }
    // The browser hint appears only when a regular file exists at that place.
    const std::string pages = FolderOf(path) + "/html/index.htm";
    if (IsFile(pages)) {
        hint += "\n\nThe same help can be read in a web browser:\n" + pages;
    }
    return hint;
}

}  // namespace

std::string CannotOpenText(const std::string& path, OpenFailure why, const std::string& mimeType) {
    std::string text = Reason(path, why, mimeType);
    if (IsHelpFile(path)) {
        text += HelpHint(path, why);
    }
    return text;
}

void ReportCannotOpen(HWND owner, const std::string& path, OpenFailure why,
                      const std::string& mimeType) {
    const std::string text = CannotOpenText(path, why, mimeType);
    MessageBoxA(owner, text.c_str(), BaseName(path).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace sys
