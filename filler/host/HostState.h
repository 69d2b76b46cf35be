// What the host keeps between requests, and the requests that work on it.
//
// Each request function takes the whole request object and gives its result, or
// throws RequestError. Thread: the host's one thread.
#pragma once

#include <memory>

#include "HostUi.h"
#include "Json.h"
#include "PasswordRecord.h"
#include "StoreCache.h"
#include "UnlockGate.h"
#include "ui/Backend.h"

namespace fillhost {

struct HostState {
    explicit HostState(const Clock& clock) : uiScope(ui), gate(clock) {}

    HostUi ui;
    ui::ScopedBackend uiScope;
    UnlockGate gate;
    StoreCache identities{"identity", "identity store"};
    StoreCache passcards{"Passcards", "passcard store"};

    // The password record; RequestError with the settings' own message when they
    // cannot be read.
    PasswordRecord Record();
    // RequestError "locked" unless values may leave the host now.
    void RequireOpen();
    // The store as it is now (sorted: with its names sorted); RequestError when it is
    // damaged or cannot be read.
    LoadedStore& Load(StoreCache& cache, bool sorted = false);
    // RequestError with the first message box text the store or settings code showed
    // since the last call, if it showed any.
    void FailOnMessages(const char* what);
};

// Session: status, unlock, lock (SessionRequests.cpp).
Json StatusRequest(HostState& state, const Json& request);
Json UnlockRequest(HostState& state, const Json& request);
Json LockRequest(HostState& state, const Json& request);
// Identities: identities, fill, edit (IdentityRequests.cpp).
Json IdentitiesRequest(HostState& state, const Json& request);
Json FillRequest(HostState& state, const Json& request);
Json EditRequest(HostState& state, const Json& request);
// Logins: logins, fillLogin, saveLogin (LoginRequests.cpp).
Json LoginsRequest(HostState& state, const Json& request);
Json FillLoginRequest(HostState& state, const Json& request);
Json SaveLoginRequest(HostState& state, const Json& request);

}  // namespace fillhost
