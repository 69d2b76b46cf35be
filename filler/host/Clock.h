// The host's sense of time, behind a seam so that tests can move it by hand.
//
// Thread: Now() may be called from any thread.
#pragma once

#include <chrono>

namespace fillhost {

using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

// The monotonic clock of the machine: never jumps with the wall clock.
class SteadyClock : public Clock {
  public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace fillhost
