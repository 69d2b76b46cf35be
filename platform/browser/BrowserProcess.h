// Process set-up that Qt WebEngine needs before the QApplication exists.
//
// Thread: the main thread, before QApplication is constructed and before any other
// thread exists, once.
#pragma once

#include <string>

namespace browser {

// The DevTools port inside the process's private network (see OpenDevTools).
constexpr int kDevToolsPort = 9222;

// Registers the res: scheme, lets WebEngine share OpenGL contexts, turns Chromium's
// sandbox off when running as root (it cannot run there) unless the environment
// already decided, and opens DevTools for end-to-end tests when
// QUENBY_DEVTOOLS_SOCKET names a socket path (see OpenDevTools; a failure is reported
// on stderr and DevTools stay off). The variable is removed from the environment, and
// so is QTWEBENGINE_REMOTE_DEBUGGING as given from outside: DevTools are never served
// on the shared loopback, where every local user could read the pages.
void PrepareBrowserProcess();

// Serves the DevTools protocol to the user's own programs only: the process moves
// into a private network (system/PrivateNetwork.h), Qt WebEngine serves DevTools on
// 127.0.0.1:kDevToolsPort there, and a relay (system/SocketRelay.h) lets connections
// to socketPath through, from processes of this user. Clients speak HTTP and
// WebSocket over the Unix socket as they would over TCP. "" on success, else why not.
std::string OpenDevTools(const std::string& socketPath);

}  // namespace browser
