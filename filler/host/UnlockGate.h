// Whether values may leave the host: the unlock after the master password, the lock
// after 15 minutes without a request or a change of the password, and the growing
// delay after repeated wrong passwords.
//
// - Nothing needs unlocking while no master password is set or the prompt flag is off.
// - An unlock holds while the host runs, until Lock(), until 15 minutes pass without a
//   request (Touch), or until the stored password changes (the record's secret).
// - After kFreeAttempts wrong passwords in a row, Unlock refuses without checking for
//   30 s; every further wrong password doubles the delay, up to an hour. A right
//   password ends the series.
//
// Thread: one thread (the host's). Time comes from the injected clock only.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Clock.h"
#include "PasswordRecord.h"

namespace fillhost {

class UnlockGate {
  public:
    static constexpr std::chrono::minutes kIdleLock{15};
    static constexpr int kFreeAttempts = 5;
    static constexpr std::chrono::seconds kFirstDelay{30};
    static constexpr std::chrono::seconds kLongestDelay{3600};

    // The clock must outlive the gate.
    explicit UnlockGate(const Clock& clock) : clock_(clock) {}

    // Marks a request: locks first when the previous one is kIdleLock or longer ago.
    void Touch();

    // Values may leave the host under this record. A changed password locks for good.
    bool IsOpen(const PasswordRecord& record);

    enum class Outcome {
        Unlocked,  // check said yes (or nothing needed unlocking)
        Wrong,     // check said no; retryAfter > 0 when this started a delay
        TryLater,  // refused without checking; retryAfter says for how long
    };
    struct Attempt {
        Outcome outcome = Outcome::Wrong;
        std::chrono::seconds retryAfter{0};
    };
    // check is called only when the attempt is not refused for the delay.
    Attempt Unlock(const PasswordRecord& record, const std::function<bool()>& check);

    void Lock() { unlocked_ = false; }

  private:
    std::chrono::seconds DelayAfter(int failures) const;
    std::chrono::seconds SecondsUntil(TimePoint when) const;

    const Clock& clock_;
    bool unlocked_ = false;
    std::string unlockedWith_;  // the record's secret at the unlock
    bool touched_ = false;
    TimePoint lastRequest_{};
    int failures_ = 0;  // wrong passwords in a row
    TimePoint blockedUntil_{};
};

}  // namespace fillhost
