// A relay from a Unix socket that only the user can use to a TCP port on 127.0.0.1.
//
// Serves a program's local TCP service (the browser's DevTools) to the user's own
// programs only. The socket file is made in a folder that must be the user's and
// closed to group and others (WhyNotOwn, and no read or search rights for them
// either), the file itself gets mode 0600, and every connection is checked once more
// by its peer's credentials: a process of another user is hung up on before a byte
// is relayed. Each accepted connection gets a TCP connection of its own to
// 127.0.0.1:port (tried again for a while, so a client may come before the service
// is up) and bytes are copied both ways until either side closes.
//
// Threads: StartSocketRelay starts one accepting thread and one thread per
// connection; they run until the process ends (the relay has no stop: it lives as
// long as the service it relays). The TCP connections are made from those threads,
// so in the network of the thread that called StartSocketRelay (PrivateNetwork.h).
#pragma once

#include <string>

namespace sys {

// Listens on socketPath (a stale socket file there is replaced; a live one is an
// error) and relays to 127.0.0.1:port. "" on success, else why not (nothing listens).
std::string StartSocketRelay(const std::string& socketPath, int port);

// "" when path may hold a socket only the user can reach: an absolute path whose
// folder is the user's and closed to group and others; else why not.
std::string WhyNotPrivateSocketPath(const std::string& path);

}  // namespace sys
