// Replacing a file whole: the order of the flushes that make a finished save survive a
// power cut, the new content written through the descriptor that made the temporary
// file, and a target that is a link.
//
// This test program puts its own fsync, fdatasync and rename in front of the C
// library's (an executable's definitions win over a shared library's), so that the
// calls SafeReplace makes can be watched. They pass every call on unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QBIdentityList.h"
#include "SafeReplace.h"
#include "StoreFixture.h"
#include "files/File.h"

namespace {

// What the watched calls did, while watching is on.
bool g_watching = false;
std::vector<std::string> g_calls;

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::string Describe(const char* call, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::string(call) + " ?";
    }
    return std::string(call) + (S_ISDIR(st.st_mode) ? " folder " : " file ") +
           std::to_string(st.st_ino);
}

std::uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    if (g_watching) {
        g_calls.push_back(Describe("fsync", fd));
    }
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    if (g_watching) {
        g_calls.push_back(Describe("fdatasync", fd));
    }
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    if (g_watching) {
        g_calls.push_back("rename " + std::filesystem::path(to).filename().string());
    }
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

namespace {

class SafeReplaceTest : public storetest::StoreTest {
  protected:
    void TearDown() override {
        g_watching = false;
        g_calls.clear();
        StoreTest::TearDown();
    }
};

TEST_F(SafeReplaceTest, TheFileIsFlushedThenRenamedThenTheFolderIsFlushed) {
    std::filesystem::create_directories(Path("folder"));
    const std::string target = Path("folder/target");
    qbtest::WriteFile(target, "old");
    SafeReplace replace(target);
    const std::uint64_t temp = InodeOf(replace.TempPath());
    {
        CFile file;
        replace.Attach(file);
        file.Write("new", 3);
        file.Close();
    }
    g_watching = true;
    replace.Commit();
    g_watching = false;
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "fdatasync file " + std::to_string(temp),
                           "rename target",
                           "fsync folder " + std::to_string(InodeOf(Path("folder"))),
                       }));
    EXPECT_EQ(qbtest::ReadFile(target), "new");
}

// The temporary file is written through the descriptor that created it: a name
// changed under it in the meantime takes nothing.
TEST_F(SafeReplaceTest, TheNewContentGoesThroughTheDescriptorNotTheName) {
    qbtest::WriteFile(Path("victim"), "untouched");
    SafeReplace replace(Path("target"));
    std::filesystem::remove(replace.TempPath());
    std::filesystem::create_symlink(Path("victim"), replace.TempPath());
    CFile file;
    replace.Attach(file);
    file.Write("new content", 11);
    file.Close();
    EXPECT_EQ(qbtest::ReadFile(Path("victim")), "untouched");
}

// A store that the user keeps elsewhere through a link stays reachable through it.
TEST_F(SafeReplaceTest, AStoreThatIsALinkStaysALinkAndItsFileIsReplaced) {
    std::filesystem::create_directories(Path("elsewhere"));
    PutStore("QbIDStorage.cfg", {{"Home", true, {{"City", "Bern"}}}});
    std::filesystem::rename(DataPath("QbIDStorage.cfg"), Path("elsewhere/ids.cfg"));
    std::filesystem::create_symlink(Path("elsewhere/ids.cfg"), DataPath("QbIDStorage.cfg"));
    CQBIdentityList list;
    list.AddValue("City", "Zug");
    list.WriteToFile("Work", "identity");
    EXPECT_TRUE(ui_.transcript().empty());
    EXPECT_TRUE(std::filesystem::is_symlink(DataPath("QbIDStorage.cfg")));
    EXPECT_EQ(ReadStoreFile("QbIDStorage.cfg"),
              (std::vector<storetest::Entry>{{"Work", true, {{"City", "Zug"}}},
                                             {"Home", true, {{"City", "Bern"}}}}));
    EXPECT_EQ(storetest::FilesWithoutLocks(Path("elsewhere")), std::vector<std::string>{"ids.cfg"});
}

}  // namespace
