// quenby-fill's core: one request message in, one reply message out.
//
// Request: {"id": N, "request": NAME, ...arguments}; reply: {"id": N, "result": R} or
// {"id": N, "error": TEXT, ...} (filler/README.md has every request). A message that
// is not UTF-8, not JSON, or not an object with a known "request" gets an error reply
// (id null when it has none); a reply longer than kMaxReplyBytes becomes an error
// reply, never a cut one. HandleMessage never throws and never ends the process.
//
// What leaves the host: names of identities and passcards, counts and settings at
// any time; values only while the gate is open (UnlockGate). Errors and stderr never
// hold values. Nothing is written to the debug channel.
//
// While a Host exists it is the process's UI backend (HostUi): the message boxes of
// the settings and store code become error replies.
//
// Ownership: the clock must outlive the host. Thread: one thread, the one that made
// the host; one host per process.
#pragma once

#include <string>
#include <string_view>

#include "Clock.h"
#include "HostState.h"

namespace fillhost {

class Host {
  public:
    explicit Host(const Clock& clock);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    std::string HandleMessage(std::string_view message);

  private:
    HostState state_;
};

}  // namespace fillhost
