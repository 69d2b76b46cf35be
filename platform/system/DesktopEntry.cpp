/*
 * Reads a file's [Desktop Entry] group into a DesktopEntry and turns its Exec into an argument
 * vector. SplitExec breaks Exec into words by its quoting, and Expand replaces the field codes in
 * each word. CommandLineWith joins the results and appends the file when no file code appeared.
 * CommandLineFor and CommandLineForAddress differ only in what they pass as the file and the URL.
 * CanOpenFiles builds a trial command line to check its program, and FileUrl percent-encodes a
 * path.
 */
#include "system/DesktopEntry.h"

#include <cstdio>

#include "system/KeyFile.h"
#include "system/XdgPaths.h"

namespace sys {
namespace {

constexpr const char* kGroup = "Desktop Entry";

bool IsTrue(const std::optional<std::string>& value) {
    // Only the exact text "true" counts; "True", "1" or a missing key give false.
    return value && *value == "true";
}

// Exec split into arguments by the quoting rules; nullopt for an unclosed quote.
std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // inWord marks an open word even while it is still empty, so an Exec argument written as ""
    // yields an empty argument.
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // Blanks outside quotes end the current word, and a run of blanks adds no empty words.
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            inWord = true;
            // A quote opens inside a word without ending it, so a"b c"d gives the single argument
            // ab cd.
            if (c == '"') {
                quoted = true;
            } else {
                word += c;
            }
        }
    }
    // An unclosed quote makes the whole Exec unusable.
    if (quoted) {
        return std::nullopt;
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// One argument with its field codes expanded into `out` (none, one or two arguments).
// file stands for %f and %F, url for %u and %U.
void Expand(const std::string& word, const DesktopEntry& entry, const std::string& file,
            const std::string& url, bool* usedFile, std::vector<std::string>& out) {
    // %i acts only as a whole word and gives two arguments, or none when there is no icon. Inside
    // a longer word it falls to the default case and vanishes.
    if (word == "%i") {
        if (!entry.icon.empty()) {
            out.push_back("--icon");
            out.push_back(entry.icon);
        }
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A '%' at the very end of a word is kept as a literal character.
        if (word[i] != '%' || i + 1 == word.size()) {
            text += word[i];
            continue;
        }
        // The pre-increment consumes the code character, so the loop resumes after it.
        switch (word[++i]) {
            case 'f':
            case 'F':
                text += file;
                *usedFile = true;
                break;
            case 'u':
            case 'U':
                text += url;
                *usedFile = true;
                break;
            case 'c':
                text += entry.name;
                break;
            case 'k':
                text += entry.path;
                break;
            case '%':
                text += '%';
                break;
            default:  // deprecated or unknown codes stand for nothing
                break;
        }
    }
    // A word that was only a code standing for nothing is no argument at all.
    if (!text.empty() || word.find('%') == std::string::npos) {
        // "%d" alone gives no argument, "--x=%d" gives "--x=", and an empty quoted word gives ""
        // because it holds no '%'.
        out.push_back(text);
    }
}

}  // namespace

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path) {
    const KeyFile file(path);
    // A file that cannot be read has no groups, so it also gives nullopt here.
    if (!file.HasGroup(kGroup)) {
        return std::nullopt;
    }
    // Only the text fields are unescaped. Type, Hidden, Terminal and MimeType are compared or
    // split raw.
    auto text = [&](const char* key) {
        return UnescapeString(file.Value(kGroup, key).value_or(""));
    };
    DesktopEntry entry;
    entry.path = path;
    entry.isApplication = file.Value(kGroup, "Type").value_or("") == "Application";
    entry.hidden = IsTrue(file.Value(kGroup, "Hidden"));
    entry.terminal = IsTrue(file.Value(kGroup, "Terminal"));
    entry.name = text("Name");
    entry.icon = text("Icon");
    entry.exec = text("Exec");
    entry.tryExec = text("TryExec");
    entry.mimeTypes = SplitList(file.Value(kGroup, "MimeType").value_or(""));
    return entry;
}

namespace {

std::optional<std::vector<std::string>> CommandLineWith(const DesktopEntry& entry,
                                                        const std::string& file,
                                                        const std::string& url) {
    // Fails when Exec is empty, has only blanks, or has an unclosed quote.
    const auto words = SplitExec(entry.exec);
    if (!words || words->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> command;
    bool usedFile = false;
    for (const std::string& word : *words) {
        Expand(word, entry, file, url, &usedFile, command);
    }
    // Fails when no argument is left, for example when Exec was only %i and there is no icon, or
    // when the program word is empty.
    if (command.empty() || command[0].empty()) {
        return std::nullopt;
    }
    if (!usedFile) {
        command.push_back(file);
    }
    return command;
}

}  // namespace

std::optional<std::vector<std::string>> CommandLineFor(const DesktopEntry& entry,
                                                       const std::string& file) {
    return CommandLineWith(entry, file, FileUrl(file));
}

std::optional<std::vector<std::string>> CommandLineForAddress(const DesktopEntry& entry,
                                                              const std::string& url) {
    // The address fills both the file and the URL roles, so %f also receives it, and it is
    // appended when Exec has no file code.
    return CommandLineWith(entry, url, url);
}

bool CanOpenFiles(const DesktopEntry& entry) {
    if (!entry.isApplication || entry.hidden || entry.terminal) {
        return false;
    }
    if (!entry.tryExec.empty() && FindProgram(entry.tryExec).empty()) {
        return false;
    }
    // "/" is only a trial file. Only command[0] is looked at, and adding a file argument never
    // changes it.
    const auto command = CommandLineFor(entry, "/");
    // An empty FindProgram result rejects the entry, just as for TryExec.
    return command && !FindProgram((*command)[0]).empty();
}

std::string FileUrl(const std::string& path) {
    // Unreserved URL characters and '/' are copied as is; every other byte is encoded.
    static const std::string kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
    std::string url = "file://";
    for (const char c : path) {
        if (kPlain.find(c) != std::string::npos) {
            url += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            url += escaped;
        }
    }
    return url;
}

}  // namespace sys
