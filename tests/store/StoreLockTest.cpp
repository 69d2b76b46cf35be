// The lock between writers of a store: its file, whom it keeps out and for how long,
// what every writing operation does while another writer holds it, and the clean-up of
// what crashed saves left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "Crypto.h"
#include "QBIdentityList.h"
#include "StoreFiles.h"
#include "StoreFixture.h"
#include "StoreLock.h"

namespace {

using std::chrono::milliseconds;
using storetest::Entry;

constexpr char kWriteError[] =
    "MessageBox \"QBStorage\" 0x0 \"Error occured while writing to file in WriteToFile() of "
    "CQBIdentityList\" -> OK";

class StoreLockTest : public storetest::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        store::StoreLock::SetTimeoutForTesting(milliseconds(200));
    }
    void TearDown() override {
        store::StoreLock::SetTimeoutForTesting(milliseconds(-1));
        StoreTest::TearDown();
    }
    std::string Store() const { return DataPath("QbIDStorage.cfg"); }

    // A child process that takes the lock of the store, says so through a pipe and
    // holds it until it is killed. Returns its pid.
    pid_t HoldInAnotherProcess(const std::string& storePath) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return -1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            store::StoreLock lock(storePath);
            const char ok = 1;
            (void)!::write(ready[1], &ok, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1) << "the child took no lock";
        ::close(ready[0]);
        return child;
    }
    static void Kill(pid_t child) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
};

TEST_F(StoreLockTest, TheLockFileIsPrivateBesideTheStoreAndStays) {
    {
        store::StoreLock lock(Store());
        EXPECT_EQ(lock.StorePath(), Store());
    }
    struct stat st {};
    ASSERT_EQ(::lstat((Store() + ".lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_FALSE(std::filesystem::exists(Store())) << "taking the lock makes no store";
}

TEST_F(StoreLockTest, OneWriterAtATimeWhetherInThisProcessOrAnother) {
    const std::string passcards = DataPath("QbPASStorage.cfg");
    {
        store::StoreLock first(Store());
        EXPECT_THROW(store::StoreLock second(Store()), store::StoreBusyException)
            << "not re-entrant: a second lock in the same process waits like any writer";
        store::StoreLock other(passcards);  // another store has a lock of its own
    }
    store::StoreLock again(Store());  // given back on destruction

    const pid_t child = HoldInAnotherProcess(passcards);
    ASSERT_GT(child, 0);
    const auto start = std::chrono::steady_clock::now();
    try {
        store::StoreLock blocked(passcards);
        ADD_FAILURE() << "two processes held the lock";
    } catch (const store::StoreBusyException& e) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200)) << "it waits first";
        EXPECT_EQ(std::string(e.what()),
                  "The store " + passcards +
                      " is being saved by another program. Please try again in a moment.");
        EXPECT_EQ(e.m_cause, CFileException::lockViolation);
    }
    // A holder that dies gives the lock back.
    Kill(child);
    store::StoreLock taken(passcards);
}

TEST_F(StoreLockTest, ALockFileThatIsNoPlainFileIsRefused) {
    qbtest::WriteFile(Path("victim"), "untouched");
    const struct {
        const char* what;
        std::function<void(const std::string& lock)> arrange;
    } cases[] = {
        {"a link to another file",
         [&](const std::string& lock) { std::filesystem::create_symlink(Path("victim"), lock); }},
        {"a link to nothing",
         [&](const std::string& lock) { std::filesystem::create_symlink(Path("none"), lock); }},
        {"a FIFO", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }},
        {"a folder", [](const std::string& lock) { std::filesystem::create_directory(lock); }},
        {"no data folder", [&](const std::string&) { std::filesystem::remove_all(DataPath("")); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(DataPath(""));
        std::filesystem::create_directories(DataPath(""));
        c.arrange(Store() + ".lock");
        try {
            store::StoreLock lock(Store());
            ADD_FAILURE() << c.what;
        } catch (const CryptException& e) {
            EXPECT_EQ(e.m_strMessage, "Error opening Destination file!\n") << c.what;
        }
        EXPECT_EQ(qbtest::ReadFile(Path("victim")), "untouched") << c.what;
        EXPECT_FALSE(std::filesystem::exists(Path("none"))) << c.what;
    }
}

// Every operation that rewrites a store waits for the lock and, when another writer
// keeps it, fails as its other failures do, leaving the store as it was.
TEST_F(StoreLockTest, EveryWriterWaitsAndThenFailsWithoutTouchingTheStore) {
    PutStore("QbIDStorage.cfg", {{"Home", true, {{"City", "Bern"}}}});
    PutStore("QbPASStorage.cfg", {{"Bank", true, {{"PIN", "1"}}}});
    qbtest::WriteFile(Path("QbIDStorage.cfg"), qbtest::ReadFile(Store()));  // to import
    const struct {
        const char* what;
        const char* store;
        std::function<void(CQBIdentityList&)> write;
        bool throws;  // else: WriteToFile's message box
    } cases[] = {
        {"WriteToFile identity", "QbIDStorage.cfg",
         [](CQBIdentityList& l) { l.WriteToFile("New", "identity"); }, false},
        {"WriteToFile passcards", "QbPASStorage.cfg",
         [](CQBIdentityList& l) { l.WriteToFile("New", "Passcards"); }, false},
        {"WriteToUndelFile", "QbPASStorage.cfg",
         [](CQBIdentityList& l) { l.WriteToUndelFile("Bank", "Passcards"); }, true},
        {"SaveToIdentityFile", "QbIDStorage.cfg",
         [](CQBIdentityList& l) { l.SaveToIdentityFile(); }, true},
        {"RemoveFromIdentityFile", "QbIDStorage.cfg",
         [](CQBIdentityList& l) { l.RemoveFromIdentityFile("Home"); }, true},
        {"Import", "QbIDStorage.cfg",
         [this](CQBIdentityList& l) {
             ui_.QueueFileDialogAnswer(Path("QbIDStorage.cfg"));
             l.Import();
         },
         true},
    };
    for (const auto& c : cases) {
        const std::string before = qbtest::ReadFile(DataPath(c.store));
        const pid_t child = HoldInAnotherProcess(DataPath(c.store));
        ASSERT_GT(child, 0);
        ui_.ClearTranscript();
        CQBIdentityList list;
        list.AddValue("k", "v");
        if (c.throws) {
            EXPECT_THROW(c.write(list), store::StoreBusyException) << c.what;
            EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{}) << c.what;
        } else {
            c.write(list);
            EXPECT_EQ(ui_.Lines(), std::vector<std::string>{kWriteError}) << c.what;
        }
        Kill(child);
        EXPECT_EQ(qbtest::ReadFile(DataPath(c.store)), before) << c.what;
        EXPECT_EQ(DataFiles(), (std::vector<std::string>{"QbIDStorage.cfg", "QbPASStorage.cfg"}))
            << c.what;
    }
}

// Saves that died (kill -9, a power cut) leave their temporary file. The next save of
// the same store removes those, and only those: files of the same naming that belong
// to another store, that are no plain file of ours, or that are newer than the save,
// stay.
TEST_F(StoreLockTest, TheNextSaveRemovesWhatDeadSavesOfItsStoreLeft) {
    const auto data = std::filesystem::path(DataPath(""));
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto future = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    auto put = [&](const std::string& name, std::filesystem::file_time_type when) {
        qbtest::WriteFile((data / name).string(), "enciphered leftovers");
        std::filesystem::last_write_time(data / name, when);
    };
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"QbIDStorage.cfg.new-a1B2c3", true},
        {"QbIDStorage.cfg.new-ZZZZZZ", true},
        {"QbIDStorage.cfg.new-a1B2c", false},    // not our naming
        {"QbIDStorage.cfg.new-a1B2c3d", false},  // not our naming
        {"QbIDStorage.cfg.new-a1B.c3", false},   // not our naming
        {"QbIDStorage.cfg.old-a1B2c3", false},
        {"QbPASStorage.cfg.new-a1B2c3", false},  // another store's
        {"xQbIDStorage.cfg.new-a1B2c3", false},
    };
    for (const auto& c : cases) {
        put(c.name, old);
    }
    put("QbIDStorage.cfg.new-fresh1", future);  // changed after the save began
    std::filesystem::create_directory(data / "QbIDStorage.cfg.new-folder");
    std::filesystem::create_symlink(Path("victim"), data / "QbIDStorage.cfg.new-link01");
    qbtest::WriteFile(Path("victim"), "untouched");

    CQBIdentityList list;
    list.AddValue("k", "v");
    list.WriteToFile("Home", "identity");
    EXPECT_TRUE(ui_.transcript().empty());

    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(data / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(data / "QbIDStorage.cfg.new-fresh1"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "QbIDStorage.cfg.new-folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(data / "QbIDStorage.cfg.new-link01"));
    EXPECT_EQ(qbtest::ReadFile(Path("victim")), "untouched");
    EXPECT_EQ(ReadStoreFile("QbIDStorage.cfg"), (std::vector<Entry>{{"Home", true, {{"k", "v"}}}}));
}

}  // namespace
