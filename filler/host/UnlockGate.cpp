/*
 * Applies the gate's rules on the injected clock. Touch may lock after idle time, IsOpen may lock
 * after a password change, and Unlock counts failures and sets blockedUntil_ once they pass the
 * free attempts.
 */
#include "UnlockGate.h"

#include <algorithm>
#include <cstdint>

namespace fillhost {

void UnlockGate::Touch() {
    const TimePoint now = clock_.Now();
    // The first request never locks, and a gap of exactly kIdleLock already does, since the test
    // is >=.
    if (touched_ && now - lastRequest_ >= kIdleLock) {
        unlocked_ = false;
    }
    touched_ = true;
    lastRequest_ = now;
}

bool UnlockGate::IsOpen(const PasswordRecord& record) {
    if (unlocked_ && record.secret != unlockedWith_) {
        unlocked_ = false;  // the password was changed since: the old unlock means nothing
    }
    return !record.NeedsUnlock() || unlocked_;
}

UnlockGate::Attempt UnlockGate::Unlock(const PasswordRecord& record,
                                       const std::function<bool()>& check) {
    if (!record.NeedsUnlock()) {
        return {Outcome::Unlocked, {}};
    }
    // While blocked, check is not called and failures_ stays as it is.
    if (clock_.Now() < blockedUntil_) {
        return {Outcome::TryLater, SecondsUntil(blockedUntil_)};
    }
    if (check()) {
        failures_ = 0;
        unlocked_ = true;
        unlockedWith_ = record.secret;
        return {Outcome::Unlocked, {}};
    }
    unlocked_ = false;
    ++failures_;
    if (failures_ < kFreeAttempts) {
        return {Outcome::Wrong, {}};
    }
    blockedUntil_ = clock_.Now() + DelayAfter(failures_);
    return {Outcome::Wrong, SecondsUntil(blockedUntil_)};
}

std::chrono::seconds UnlockGate::DelayAfter(int failures) const {
    // failures_ of 5 gives 30 s and 6 gives 60 s; 12 would give 3840 s and is capped at 3600. The
    // 16-doubling cap keeps the shift in range.
    const int doublings = std::min(failures - kFreeAttempts, 16);
    const std::chrono::seconds delay = kFirstDelay * (std::int64_t{1} << doublings);
    return std::min(delay, kLongestDelay);
}

std::chrono::seconds UnlockGate::SecondsUntil(TimePoint when) const {
    const auto left = when - clock_.Now();
    // Rounded up, so 29.2 s left reports 30.
    return std::chrono::ceil<std::chrono::seconds>(left);
}

}  // namespace fillhost
