/*
 * Checks how CFile opens files on this platform: creating truncates an existing file and makes new
 * ones readable by the owner only, a read-only file is refused for writing, and modeCreateNew
 * never opens an existing path or a link. Failed opens report a cause in CFileException, and a
 * write to a full device throws one.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "files/File.h"

namespace {

class FileTest : public qbtest::TempEnvironment {};

TEST_F(FileTest, CreatesPrivateFilesAndTruncates) {
    const std::string path = Path("twin.dat");
    // The old content is longer than what gets written, so reading back exactly "new" shows the
    // file was cut, not overwritten in place.
    qbtest::WriteFile(path, "old and long content");
    ::chmod(path.c_str(), 0644);
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        file.Write("new", 3);
        file.Close();
    }
    EXPECT_EQ(qbtest::ReadFile(path), "new");
    const std::string fresh = Path("fresh.dat");
    CFile file;
    ASSERT_TRUE(file.Open(fresh, CFile::modeCreate | CFile::modeWrite));
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Root passes the kernel's permission checks, so when the test runs as root the refusal has to
// come from Open itself.
TEST_F(FileTest, ReadOnlyFileRefusesWritingEvenForRoot) {
    const std::string path = Path("store.cfg");
    qbtest::WriteFile(path, "keep me");
    ::chmod(path.c_str(), 0444);
    CFile file;
    // Starting from none makes sure the cause seen afterwards was set by Open.
    CFileException error(CFileException::none, 0, "");
    EXPECT_FALSE(file.Open(path, CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(qbtest::ReadFile(path), "keep me") << "not truncated";
    EXPECT_TRUE(file.Open(path, CFile::modeRead));
}

TEST_F(FileTest, CreateNewMakesOnlyANewFileAndNeverFollowsALink) {
    qbtest::WriteFile(Path("target"), "keep me");
    std::filesystem::create_symlink(Path("target"), Path("link"));
    std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));
    qbtest::WriteFile(Path("existing"), "keep me too");
    const UINT flags = CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite;
    // A link to an existing file, a link to nothing and a plain file are all refused, and the
    // dangling link's target must not be created either.
    for (const char* name : {"link", "dangling", "existing"}) {
        CFile file;
        EXPECT_FALSE(file.Open(Path(name), flags)) << name;
    }
    EXPECT_EQ(qbtest::ReadFile(Path("target")), "keep me");
    EXPECT_EQ(qbtest::ReadFile(Path("existing")), "keep me too");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));

    CFile file;
    ASSERT_TRUE(file.Open(Path("new"), flags));
    file.Write("x", 1);
    file.Close();
    EXPECT_EQ(qbtest::ReadFile(Path("new")), "x");
}

TEST_F(FileTest, OpenFailuresNameTheirCause) {
    struct Case {
        std::string path;
        UINT flags;
        CFileException::Cause cause;
    } cases[] = {
        {Path("missing.cfg"), CFile::modeRead, CFileException::fileNotFound},
        {Path("no/such/folder.cfg"), CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
        {root().string(), CFile::modeRead, CFileException::accessDenied},  // a folder
    };
    for (const Case& c : cases) {
        CFile file;
        CFileException error(CFileException::none, 0, "");
        EXPECT_FALSE(file.Open(c.path, c.flags, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
    }
}

TEST_F(FileTest, FullDiskThrowsOnWrite) {
    CFile file;
    // Opening /dev/full for writing succeeds; the failure shows only on write, where it must
    // arrive as a thrown CFileException with cause diskFull.
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    try {
        file.Write("x", 1);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_NE(std::string(e.what()).find("disk is full"), std::string::npos);
    }
}

}  // namespace
