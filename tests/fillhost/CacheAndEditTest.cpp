// The store cache notices every change of a store file; edit hands an identity over to
// the manager program, running or not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "system/Window.h"

namespace fillhosttest {
namespace {

// A fill request for one text field named "fname", so the reply carries the identity's first name
// and nothing else.
Json FillFirstName(const std::string& identity) {
    return {{"request", "fill"},
            {"identity", identity},
            {"fields", Json::array({Input("f", "text", "fname")})}};
}

// Reduces a fill result to one string, the first fill's value or "(nothing)" when no field was
// filled, so each step can expect a single string.
std::string Filled(const Json& result) {
    return result["fills"].empty() ? "(nothing)" : result["fills"][0]["value"].get<std::string>();
}

// Overwrites the file in place (same inode) and gives it back its old modification
// time: only the size and the change time can tell.
void RewriteInPlaceKeepingTheTime(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // futimens puts the access and modification times back, but the kernel still moves the change
    // time, so with an equal size that is all that differs.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

TEST_F(HostTest, TheCacheNoticesEveryChangeOfTheStoreFile) {
    // The identity store file, which the steps below change behind the host's back.
    const std::string store = DataPath("QbIDStorage.cfg");
    PutIdentities({{"Home", true, {{"fname", "Bert"}}}});
    const std::string bert = qbtest::ReadFile(store);
    PutIdentities({{"Home", true, {{"fname", "Anna"}}}});
    const std::string anna = qbtest::ReadFile(store);
    // Bert's and Anna's files must be the same size, or the in-place rewrite would give itself
    // away by its size alone.
    ASSERT_EQ(anna.size(), bert.size());

    struct Step {
        const char* what;
        std::function<void()> change;
        // Each step's change runs before the fill is asked, so the answer shows what the cache
        // made of that change.
        const char* filled;  // nullptr: no such identity
    } steps[] = {
        {"first load", [] {}, "Anna"},
        {"unchanged", [] {}, "Anna"},
        {"replaced by a save",
         [&] {
             // A save through the store replaces the whole file, unlike the in-place rewrite of
             // the next step.
             PutIdentities({{"Home", true, {{"fname", "Carl"}}}});
         },
         "Carl"},
        {"rewritten in place, same size and time",
         [&] { RewriteInPlaceKeepingTheTime(store, bert); }, "Bert"},
        {"removed", [&] { std::filesystem::remove(store); }, nullptr},
        {"there again", [&] { qbtest::WriteFile(store, anna); }, "Anna"},
        {"the install folder moved",
         [&] {
             std::filesystem::create_directories(root() / "moved" / "Data");
             qbtest::WriteFile(Path("moved/Data/QbIDStorage.cfg"), bert);
             // The moved folder holds Bert while the old one still holds Anna, so "Bert" proves
             // the install path is read from the registry again, not kept.
             SetString("SOFTWARE\\Quenby\\AppPath", "Path", Path("moved"));
         },
         "Bert"},
    };
    // All steps share one host and its cache, and each starts from the state the step before it
    // left, so their order matters.
    for (const Step& s : steps) {
        s.change();
        const Json reply = Ask(FillFirstName("Home"));
        if (s.filled == nullptr) {
            EXPECT_EQ(reply["error"], "no such identity") << s.what;
        } else {
            EXPECT_EQ(Filled(reply["result"]), s.filled) << s.what;
        }
    }
}

TEST_F(HostTest, ASaveByTheHostIsSeenByItsNextRequest) {
    // Starts from an empty passcard store, so the counts below are 1, 2 and 3.
    PutPasscards({});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Ask({{"request", "saveLogin"},
                         {"origin", "https://a.org"},
                         {"username", "u" + std::to_string(i)},
                         {"password", "p"}})
                        .contains("result"));
        // Each login must show up right after the save that wrote it, so the host's own write must
        // not leave a stale cache behind.
        EXPECT_EQ(Result({{"request", "logins"}, {"origin", "https://a.org"}})["logins"].size(),
                  static_cast<std::size_t>(i + 1));
    }
    EXPECT_EQ(Result({{"request", "status"}})["passcards"], 3);
}

class EditTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The 259- and 260-character names sit on either side of the longest name that can be
        // handed over.
        PutIdentities({{"Home", true, {{"fname", "Anna"}}},
                       {std::string(259, 'n'), true, {}},
                       {std::string(260, 'n'), true, {}}});
    }
    std::string HandedOver(bool* found = nullptr) const {
        // The raw registry value, terminating zero included; found, when given, reports whether
        // the value exists at all.
        return ReadRaw("SOFTWARE\\Quenby\\AppPath", "Identity", found);
    }
    // An executable Quenby in the install folder that notes where it ran.
    void InstallFakeQuenby() const {
        const std::string program = Path("install/Quenby");
        // $0 is the script's own path, so the script writes the folder it ran in to Quenby.ran
        // beside itself.
        qbtest::WriteFile(program, "#!/bin/sh\npwd > \"$0.ran\"\n");
        ::chmod(program.c_str(), 0700);
    }
    bool WaitForFile(const std::string& path) const {
        for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Polls for up to 500 × 10 ms = 5 s. It also requires content, since the shell creates the
        // file before pwd writes to it.
        return std::filesystem::exists(path) && !qbtest::ReadFile(path).empty();
    }
};

TEST_F(EditTest, ARunningQuenbyIsRaisedAndReloadsItsPages) {
    std::vector<UINT> messages;
    int raised = 0;
    const HWND window = CreateTopLevelWindow(
        "Welcome to Quenby",
        [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            messages.push_back(message);
            return 0;
        },
        [&] { ++raised; });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Result({{"request", "edit"}, {"identity", "Home"}}), true);
    sys::DispatchWindowMessages();
    // Exactly one message, 0x0505, reaches the window.
    EXPECT_EQ(messages, std::vector<UINT>{0x0505});
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(HandedOver(), std::string("Home", 5)) << "REG_SZ with its terminating zero";
    // A running window is used instead, so the installed program is never started.
    EXPECT_FALSE(std::filesystem::exists(Path("install/Quenby.ran")));
    DestroyWindow(window);
}

TEST_F(EditTest, WithoutAWindowTheInstalledQuenbyIsStartedInItsFolder) {
    InstallFakeQuenby();
    // The browser starts the host in a folder of its choosing.
    const std::filesystem::path cwd = std::filesystem::current_path();
    ASSERT_TRUE(std::filesystem::create_directories(Path("elsewhere")));
    // Runs the request from another folder, so the check below shows the program starts in the
    // install folder, not the caller's.
    std::filesystem::current_path(Path("elsewhere"));
    EXPECT_EQ(Result({{"request", "edit"}, {"identity", "Home"}}), true);
    // Restored before waiting, so the rest of the test runs in the folder it started in.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(WaitForFile(Path("install/Quenby.ran")));
    EXPECT_EQ(qbtest::ReadFile(Path("install/Quenby.ran")), InstallPath() + "\n");
    EXPECT_EQ(HandedOver(), std::string("Home", 5));
}

TEST_F(EditTest, RefusalsHandNothingOver) {
    struct Case {
        const char* what;
        std::string identity;
        std::string error;
    } cases[] = {
        {"not installed", "Home",
         "Quenby is not installed where the registry says (" + InstallPath() + "/Quenby)"},
        {"no such identity", "Nobody", "no such identity"},
        {"name too long", std::string(260, 'n'),
         "the identity's name is too long to hand over to Quenby"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Error({{"request", "edit"}, {"identity", c.identity}}), c.error) << c.what;
        // Starts true, so only the lookup itself can make it false.
        bool found = true;
        HandedOver(&found);
        EXPECT_FALSE(found) << c.what;
    }
    // The longest name that fits is handed over whole.
    InstallFakeQuenby();
    EXPECT_EQ(Result({{"request", "edit"}, {"identity", std::string(259, 'n')}}), true);
    // The 259 characters plus the terminating zero are stored.
    EXPECT_EQ(HandedOver(), std::string(259, 'n') + '\0');
    EXPECT_TRUE(WaitForFile(Path("install/Quenby.ran")));
}

}  // namespace
}  // namespace fillhosttest
