// A network of this process's own: a new network namespace holding only a loopback
// interface that is up.
//
// A TCP port bound on 127.0.0.1 in the shared network is open to every local user.
// Bound after EnterPrivateNetwork, it is reachable from this process (and the
// processes it starts) only: no other process can connect to it. Unix sockets bound
// to a path stay reachable through the file system, so a relay (SocketRelay.h) can
// still let the user's own programs in.
//
// As root the calling thread moves into a new network namespace; any other user
// first enters a user namespace of its own that maps its user and group to
// themselves (so files keep their owners as this process sees them), which needs a
// process with one thread. Threads and child processes made afterwards inherit the
// private network; threads made before keep the shared one.
//
// Thread: the main thread, before any other thread exists (see above).
#pragma once

#include <string>

namespace sys {

// Moves the process into a private network. "" on success, else why it failed (the
// process may then be in a network without a usable loopback: nothing it binds there
// is reachable from outside either).
std::string EnterPrivateNetwork();

}  // namespace sys
