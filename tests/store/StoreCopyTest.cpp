// The copy routine of export and import: the bytes unchanged whatever the length, and a
// source or destination that fails leaves the destination as it was, with a message.
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreCopy.h"
#include "StoreFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture's ui_ backend records every message box, so each test can check what the user was
// shown.
class StoreCopyTest : public storetest::StoreTest {};

TEST_F(StoreCopyTest, CopiesEveryByteUnchanged) {
    // Lengths sit around 512 and its multiples, plus 0 and 1.
    for (const std::size_t length : {0u, 1u, 511u, 512u, 513u, 1024u, 5000u}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            // The pattern depends on both the index and the length, so each length writes
            // different content; for length 5000 the first byte is 5000 % 256 = 136.
            bytes[i] = static_cast<char>((i * 7 + length) % 256);
        }
        qbtest::WriteFile(Path("source"), bytes);
        // The old content is longer than the short sources, so a copy that left old bytes past its
        // end would fail the comparison.
        qbtest::WriteFile(Path("copy"), "older and longer content than some of the sources");
        EXPECT_TRUE(store::CopyStoreFile(Path("source"), Path("copy"))) << length;
        EXPECT_EQ(qbtest::ReadFile(Path("copy")), bytes) << length;
    }
    EXPECT_TRUE(ui_.transcript().empty());
}

TEST_F(StoreCopyTest, AFailureSaysSoAndLeavesTheDestinationAsItWas) {
    std::filesystem::create_directories(Path("folder"));
    qbtest::WriteFile(Path("source"), "new");
    const struct {
        std::string source;
        std::string destination;
        std::string message;
    } cases[] = {
        {Path("missing"), Path("copy"),
         "Unable to read the file " + Path("missing") + ". Nothing was copied."},
        {Path("folder"), Path("copy"),
         "Unable to read the file " + Path("folder") + ". Nothing was copied."},
        {Path("source"), Path("no/such/folder/copy"),
         "Unable to write the file " + Path("no/such/folder/copy") + ". Nothing was copied."},
        {Path("source"), Path("folder"),
         "Unable to write the file " + Path("folder") + ". Nothing was copied."},
    };
    // Each case starts from copy holding "old" and an empty transcript, so exactly one message box
    // is expected per failure.
    for (const auto& c : cases) {
        qbtest::WriteFile(Path("copy"), "old");
        ui_.ClearTranscript();
        EXPECT_FALSE(store::CopyStoreFile(c.source, c.destination)) << c.message;
        EXPECT_EQ(ui_.Lines(), Lines{"MessageBox \"Quenby\" 0x0 \"" + c.message + "\" -> OK"});
        EXPECT_EQ(qbtest::ReadFile(Path("copy")), "old");
        // When the destination is the folder itself, nothing may have been created inside it.
        EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
        EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    }
    // Nothing of a failed copy is left beside its destination.
    for (const auto& entry : std::filesystem::directory_iterator(root())) {
        // Names containing ".new-" are the temporary files a copy writes next to its destination;
        // none may remain after a failure.
        EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos)
            << entry.path();
    }
}

// The destination as the user sees it stays what it was: a link stays a link (the file
// it names gets the copy), and a read-only file is refused, not replaced.
TEST_F(StoreCopyTest, ALinkStaysALinkAndAReadOnlyFileIsRefused) {
    qbtest::WriteFile(Path("source"), "new");
    const std::filesystem::perms readOnly =
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
    const struct {
        const char* what;
        // For a link, the path its target names; empty when the destination is a plain file.
        std::string target;  // the file the destination names, if any
        bool isLink;
        bool readOnly;
        bool copied;
    } cases[] = {
        {"a file", "", false, false, true},
        {"a link to a file", Path("real"), true, false, true},
        {"a read-only file", "", false, true, false},
        {"a link to a read-only file", Path("real"), true, true, false},
        {"a link to nothing", Path("nothing/here"), true, false, false},
    };
    const std::string destination = Path("copy");
    for (const auto& c : cases) {
        std::filesystem::remove(destination);
        std::filesystem::remove(Path("real"));
        // The file whose content and permissions are checked: the link's target, or the
        // destination itself.
        const std::string file = c.isLink ? c.target : destination;
        // The dangling-link case creates no target, so the copy has nowhere to write.
        if (c.target != Path("nothing/here")) {
            qbtest::WriteFile(file, "old");
            if (c.readOnly) {
                std::filesystem::permissions(file, readOnly);
            }
        }
        if (c.isLink) {
            std::filesystem::create_symlink(c.target, destination);
        }
        ui_.ClearTranscript();
        EXPECT_EQ(store::CopyStoreFile(Path("source"), destination), c.copied) << c.what;
        EXPECT_EQ(std::filesystem::is_symlink(destination), c.isLink) << c.what;
        if (c.copied) {
            EXPECT_TRUE(ui_.transcript().empty()) << c.what;
            EXPECT_EQ(qbtest::ReadFile(file), "new") << c.what;
        } else {
            EXPECT_EQ(ui_.Lines(), Lines{"MessageBox \"Quenby\" 0x0 \"Unable to write the file " +
                                         destination + ". Nothing was copied.\" -> OK"})
                << c.what;
            // After a failed copy to a dangling link, no target may have been created.
            EXPECT_EQ(std::filesystem::exists(file), c.target != Path("nothing/here")) << c.what;
            if (std::filesystem::exists(file)) {
                EXPECT_EQ(qbtest::ReadFile(file), "old") << c.what;
                EXPECT_EQ(std::filesystem::status(file).permissions(), readOnly) << c.what;
            }
        }
        if (std::filesystem::exists(file)) {
            // Owner rights are restored after each case so the next case can remove and rewrite
            // the file.
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        }
    }
    // Path("") lists the temporary root itself, where every destination of this test lies.
    for (const std::string& name : storetest::FilesWithoutLocks(Path(""))) {
        EXPECT_EQ(name.find(".new-"), std::string::npos) << "left beside a destination: " << name;
    }
}

}  // namespace
