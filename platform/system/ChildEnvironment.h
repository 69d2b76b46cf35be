// The environment handed to the programs this process starts.
//
// Some variables are meant for this process alone: they open the browser's DevTools
// to the user's end-to-end tests (QUENBY_DEVTOOLS_SOCKET, and the address this
// process gives Qt WebEngine in QTWEBENGINE_REMOTE_DEBUGGING). A program started from
// here (the user's browser, a helper) must not get them: a Qt WebEngine program would
// open a DevTools port of its own, and the socket's name would lead it to ours.
//
// Thread: any; the result points into environ and is valid until the environment
// changes (build it right before the spawn that uses it).
#pragma once

#include <string_view>
#include <vector>

namespace sys {

// The names left out, in the order above.
const std::vector<std::string_view>& PrivateVariables();

// environ without the private variables, closed by a null pointer (for posix_spawn).
std::vector<char*> ChildEnvironment();

}  // namespace sys
