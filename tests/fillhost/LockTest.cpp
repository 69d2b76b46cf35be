// The lock: with a master password and the prompt flag, no value leaves the host
// until the password was given; wrong passwords, time and a changed password.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "Settings.h"

namespace fillhosttest {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Both stores hold what ValueRequests asks for: the identity "Home" and a passcard for the mail
// origin used there.
const std::vector<Entry> kIdentities = {{"Home", true, {{"fname", "Anna-secret-value"}}}};
const std::vector<Entry> kPasscards = {
    {"Mail",
     true,
     {{"URL", "https://mail.example.org"}, {"Username", "anna"}, {"Password", "pw-secret-value"}}}};

class LockTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        PutIdentities(kIdentities);
        PutPasscards(kPasscards);
        // Each test begins with a master password set and the prompt flag on, so the host starts
        // locked.
        SetPassword("Master", true);
    }
    Json Unlock(const std::string& password) {
        return Ask({{"request", "unlock"}, {"password", password}});
    }
    // Status is answered even while locked, so this can be called in any state.
    bool Unlocked() { return Result({{"request", "status"}})["unlocked"].get<bool>(); }
    // The requests that hand out values, each with what it would give when open.
    static std::vector<Json> ValueRequests() {
        const Json form = Json::array(
            {Input("f", "text", "fname"), Input("p", "password", "Password", "current-password")});
        return {
            {{"request", "fill"}, {"identity", "Home"}, {"fields", form}},
            {{"request", "logins"}, {"origin", "https://mail.example.org"}},
            {{"request", "fillLogin"},
             {"passcard", "Mail"},
             {"origin", "https://mail.example.org"},
             {"fields", form}},
            {{"request", "saveLogin"},
             {"origin", "https://new.example.org"},
             {"username", "u"},
             {"password", "p"}},
        };
    }
    // Every value request must give exactly the locked error, with the id 1 that Ask adds. The
    // passcard store must also be unchanged, which shows the saveLogin request wrote nothing.
    void ExpectLocked(const char* when) {
        SCOPED_TRACE(when);
        const std::vector<Entry> before = StoredPasscards();
        for (const Json& request : ValueRequests()) {
            const Json reply = Ask(request);
            EXPECT_EQ(reply, Json({{"id", 1}, {"error", "locked"}})) << request.dump();
        }
        EXPECT_EQ(StoredPasscards(), before) << "a locked host saves nothing";
        EXPECT_FALSE(Unlocked());
    }
    // Only the presence of a result is checked, not the values.
    void ExpectOpen() {
        for (const Json& request : ValueRequests()) {
            EXPECT_TRUE(Ask(request).contains("result")) << request.dump();
        }
    }
};

TEST_F(LockTest, ALockedHostGivesOutNothingUntilTheRightPassword) {
    ExpectLocked("at the start");
    // What may always be known: the settings, the counts and the names.
    EXPECT_EQ(Result({{"request", "identities"}}), Json({{"names", {"Home"}}}));

    EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}}));
    ExpectLocked("after a wrong password");
    EXPECT_EQ(Unlock("master"), Json({{"id", 1}, {"result", true}})) << "case does not matter";
    EXPECT_TRUE(Unlocked());
    ExpectOpen();

    EXPECT_EQ(Result({{"request", "lock"}}), true);
    ExpectLocked("after lock");
}

TEST_F(LockTest, NothingNeedsUnlockingWithoutAPasswordOrWithThePromptOff) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer. An ASSERT
        // inside one returns only from that lambda, not from the test.
        void (*settle)();
    } cases[] = {
        {"prompt off", [] { ASSERT_TRUE(SavePassword("Master", false)); }},
        {"no password",
         [] {
             HKEY key = nullptr;
             ASSERT_EQ(
                 RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenby", 0, KEY_ALL_ACCESS, &key),
                 ERROR_SUCCESS);
             RegDeleteValueA(key, "AppValue");
             RegDeleteValueA(key, "SetChar");
             RegCloseKey(key);
         }},
    };
    // The cases run in order on the same installation, so each one starts from the settings the
    // one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.settle();
        EXPECT_TRUE(Unlocked());
        ExpectOpen();
        // With nothing to unlock, any password is accepted.
        EXPECT_EQ(Unlock("anything"), Json({{"id", 1}, {"result", true}}));
    }
}

TEST_F(LockTest, FiveWrongPasswordsInARowStartAGrowingDelay) {
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}})) << i;
    }
    // The fifth wrong password in a row starts a 30-second delay, counted on the fake clock.
    EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}, {"retryAfter", 30}}));
    // During the delay even the right password is refused without being checked.
    EXPECT_EQ(Unlock("Master"),
              Json({{"id", 1}, {"error", "try again later"}, {"retryAfter", 30}}));
    // 30 − 20 leaves 10 seconds.
    clock_.Advance(seconds(20));
    EXPECT_EQ(Unlock("Master"),
              Json({{"id", 1}, {"error", "try again later"}, {"retryAfter", 10}}));
    ExpectLocked("during the delay");
    // The 30 seconds are now over, so this sixth wrong password is checked and doubles the delay
    // to 60.
    clock_.Advance(seconds(10));
    // Every further wrong password doubles the delay.
    EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}, {"retryAfter", 60}}));
    clock_.Advance(seconds(60));
    EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}, {"retryAfter", 120}}));
    clock_.Advance(seconds(120));
    EXPECT_EQ(Unlock("Master"), Json({{"id", 1}, {"result", true}}));
    // The right password ends the series: the next wrong one is the first again.
    EXPECT_EQ(Result({{"request", "lock"}}), true);
    EXPECT_EQ(Unlock("wrong"), Json({{"id", 1}, {"error", "wrong password"}}));
}

// The fifth wrong password gives 30 seconds; 12 more doublings would give 30 × 2^12 = 122880
// seconds, but the delay is held at 3600. Each one-hour step clears any delay of at most an hour,
// so every call is checked.
TEST_F(LockTest, TheDelayStopsGrowingAtAnHour) {
    for (int i = 0; i < 5; ++i) {
        Unlock("wrong");
    }
    Json last;
    for (int i = 0; i < 12; ++i) {
        clock_.Advance(seconds(3600));
        last = Unlock("wrong");
    }
    EXPECT_EQ(last, Json({{"id", 1}, {"error", "wrong password"}, {"retryAfter", 3600}}));
}

TEST_F(LockTest, FifteenMinutesWithoutARequestLock) {
    ASSERT_EQ(Unlock("Master")["result"], true);
    // Each request starts the 15 minutes again.
    for (int i = 0; i < 3; ++i) {
        // 42 minutes pass in all without locking, because each status request restarts the idle
        // time.
        clock_.Advance(minutes(14));
        EXPECT_TRUE(Unlocked()) << i;
    }
    // Exactly 15 idle minutes are enough to lock.
    clock_.Advance(minutes(15));
    ExpectLocked("after 15 idle minutes");
}

TEST_F(LockTest, AChangedMasterPasswordLocks) {
    ASSERT_EQ(Unlock("Master")["result"], true);
    ASSERT_TRUE(SavePassword("Master", false));  // only the prompt flag: nothing to unlock
    EXPECT_TRUE(Unlocked());
    ASSERT_TRUE(SavePassword("Master", true));  // flag back on, same password: still open
    EXPECT_TRUE(Unlocked());
    // A different password with the prompt on locks the host again.
    ASSERT_TRUE(SavePassword("Other", true));
    ExpectLocked("after the password changed");
    ASSERT_TRUE(SavePassword("Master", true));
    EXPECT_FALSE(Unlocked()) << "changing it back does not bring the old unlock back";
    EXPECT_EQ(Unlock("Other"), Json({{"id", 1}, {"error", "wrong password"}}));
    EXPECT_EQ(Unlock("Master")["result"], true);
}

TEST_F(LockTest, AnEmptyMasterPasswordStillWantsTheUnlock) {
    // An empty password with the prompt on still counts as set; only the empty string unlocks.
    SetPassword("", true);
    ExpectLocked("with an empty password");
    EXPECT_EQ(Unlock("")["result"], true);
    ExpectOpen();
}

}  // namespace
}  // namespace fillhosttest
