// An application's desktop entry (a `.desktop` file): what the desktop knows of a
// program that can open files, and the command line that opens one.
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys {

struct DesktopEntry {
    std::string path;            // the file it was read from
    bool isApplication = false;  // Type=Application
    bool hidden = false;         // Hidden=true: deleted, as far as the desktop is concerned
    bool terminal = false;       // Terminal=true: runs in a terminal window
    std::string name;
    std::string icon;
    std::string exec;     // Exec, as a string value (its escapes resolved)
    std::string tryExec;  // TryExec: the program that must be there for the entry to count
    std::vector<std::string> mimeTypes;
};

// The [Desktop Entry] group of the file at `path`; nullopt when the file cannot be read
// or has no such group.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path);

// The command line (program first) that opens `file` with the entry's application,
// from its Exec by the desktop's rules: arguments split at blanks, "double quotes"
// with \" \` \$ \\ inside them; %f and %F become the file, %u and %U its file:// URL,
// %i "--icon ICON", %c the name, %k the entry's path, %% a '%'; the deprecated codes
// vanish. When Exec names no file code, the file is added at the end (as the desktop's
// launchers do). nullopt when Exec is empty or its quoting is broken.
std::optional<std::vector<std::string>> CommandLineFor(const DesktopEntry& entry,
                                                       const std::string& file);
// The same for a web address (http:, https:, mailto:): every file code becomes url.
std::optional<std::vector<std::string>> CommandLineForAddress(const DesktopEntry& entry,
                                                              const std::string& url);

// Whether the entry can open files here: an application, not hidden, not needing a
// terminal (we have none to give it), and with its TryExec and Exec programs present.
bool CanOpenFiles(const DesktopEntry& entry);

// The file:// URL of an absolute path, with the bytes that URLs do not carry as is
// written %XX.
std::string FileUrl(const std::string& path);

}  // namespace sys
