// ShellExecuteA with the "open" verb, as the pages use it for the help file and the
// password generator.
//
// - An executable regular file is started directly (posix_spawn, no shell), with the
//   parameters split by the Windows command-line rules (system/CommandLine.h).
// - Any other file or folder is opened with the application the desktop names for
//   its type (system/MimeType.h, system/DefaultApplication.h): the command line of
//   that application's desktop entry, started directly. The handler is looked up
//   before anything starts, so that "nothing opens this" is known and told, not
//   lost in a helper that ends without a word. Parameters are not passed on.
// Started programs get this process's environment without the variables meant for it
// alone (system/ChildEnvironment.h).
// A relative file is looked for in `directory` (or the current folder) and then, when
// it is a bare name, along PATH. The program starts in `directory` when one is given.
// It runs on its own: in a session of its own, with default signal handling, with no
// descriptor of ours but stdin, stdout and stderr; we never wait for it (a helper
// thread reaps it when it ends). The show command has no meaning here and is ignored.
//
// When the file cannot be opened (it is missing, nothing opens its type, it cannot be
// started), the person is told so in a message box owned by `owner`, as a desktop
// shell does (system/ShellMessages.h); the result says it too. An operation other than
// "open" is the caller's mistake and shows nothing.
//
// Result, as on Windows: a value greater than 32 on success, otherwise one of the
// error numbers below.
//
// Thread: the UI thread when the call can fail (it may show a message box).
#pragma once

#include <string>

#include "WinTypes.h"

namespace sys {

// Opens a web address (http:, https: or mailto:) with the application the desktop
// names for its scheme (x-scheme-handler/<scheme>), started as ShellExecuteA starts
// programs. Shows nothing; false when the address has another scheme, nothing opens
// it, or it could not be started.
bool OpenWebAddress(const std::string& url);

}  // namespace sys

// Show commands (accepted for the call's shape).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Error results (shellapi.h values).
constexpr int SE_ERR_FNF = 2;           // file not found
constexpr int SE_ERR_PNF = 3;           // folder (of the file, or `directory`) not found
constexpr int SE_ERR_ACCESSDENIED = 5;  // not allowed to start it
constexpr int SE_ERR_OOM = 8;           // out of memory or processes
constexpr int SE_ERR_BADFORMAT = 11;    // executable the system cannot run
constexpr int SE_ERR_NOASSOC = 31;      // a verb other than "open", or nothing opens the type

HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

// The value of a ShellExecuteA result as a number (> 32 is success).
inline int ShellExecuteResult(HINSTANCE result) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}
