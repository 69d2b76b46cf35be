// status, unlock and lock, and the checks every request makes of the session.
#include "Crypto.h"
#include "HostState.h"
#include "Settings.h"
#include "StoreText.h"
#include "files/ArchiveException.h"

namespace fillhost {

// The record is read afresh each time. Any message box the settings code showed while reading
// turns into an error here, before the record is used.
PasswordRecord HostState::Record() {
    PasswordRecord record = ReadPasswordRecord();
    FailOnMessages("the master password settings");
    return record;
}

void HostState::RequireOpen() {
    // The gate decides from the current record, so a change to the password or prompt flag in the
    // settings is seen on the very next request.
    if (!gate.IsOpen(Record())) {
        throw RequestError(errors::kLocked);
    }
}

// The store's exceptions become replies naming only the store's label: a bad archive is "damaged",
// while file and decryption failures are both "cannot be read".
LoadedStore& HostState::Load(StoreCache& cache, bool sorted) {
    try {
        return sorted ? cache.CurrentSorted() : cache.Current();
    } catch (const CArchiveException&) {
        throw RequestError("the " + cache.label() + " is damaged");
    } catch (const CFileException&) {
        throw RequestError("the " + cache.label() + " cannot be read");
    } catch (const CryptException&) {
        throw RequestError("the " + cache.label() + " cannot be read");
    }
}

void HostState::FailOnMessages(const char* what) {
    const std::vector<std::string> messages = ui.TakeMessages();
    // Every text is taken, so none carries over to a later request, but only the first text goes
    // into the reply.
    if (!messages.empty()) {
        // The texts are the system's fixed ones; they name no value.
        throw RequestError(std::string(what) + " failed: " + messages.front());
    }
}

// Status needs no unlock, because it gives out only flags and counts. It still fails when either
// store cannot be loaded.
Json StatusRequest(HostState& state, const Json&) {
    const PasswordRecord record = state.Record();
    const bool unlocked = state.gate.IsOpen(record);
    const std::size_t identities = state.Load(state.identities).list.GetCount();
    const std::size_t passcards = state.Load(state.passcards).list.GetCount();
    return {{"passwordSet", record.set},
            {"promptFlag", record.prompt},
            {"unlocked", unlocked},
            {"identities", identities},
            {"passcards", passcards}};
}

Json UnlockRequest(HostState& state, const Json& request) {
    const std::string& password = StringArgument(request, "password");
    const PasswordRecord record = state.Record();
    // A password the code page cannot hold counts as wrong, without being checked.
    const UnlockGate::Attempt attempt = state.gate.Unlock(record, [&] {
        // A character the code page cannot hold cannot be part of the stored password.
        const std::optional<std::string> stored = FromUtf8(password);
        return stored && CheckPassword(*stored);
    });
    // Message boxes shown while checking fail the request before the outcome is looked at, even
    // when the gate did open.
    state.FailOnMessages("checking the password");
    switch (attempt.outcome) {
        case UnlockGate::Outcome::Unlocked:
            return true;
        case UnlockGate::Outcome::TryLater:
            throw RequestError(errors::kTryAgainLater,
                               {{"retryAfter", attempt.retryAfter.count()}});
        case UnlockGate::Outcome::Wrong:
            break;
    }
    // A wrong password carries retryAfter only when the gate reports a wait greater than zero.
    if (attempt.retryAfter.count() > 0) {
        throw RequestError(errors::kWrongPassword, {{"retryAfter", attempt.retryAfter.count()}});
    }
    throw RequestError(errors::kWrongPassword);
}

Json LockRequest(HostState& state, const Json&) {
    // Locking needs no password and always succeeds, whatever the gate's state.
    state.gate.Lock();
    return true;
}

}  // namespace fillhost
