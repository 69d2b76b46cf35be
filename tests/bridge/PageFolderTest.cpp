// Which page URLs belong to the pages folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "BridgeFixture.h"
#include "TestEnvironment.h"
#include "browser/bridge/PageFolder.h"

namespace {

// Each test lays out its files under Path() and then asks a PageFolder which file URLs it admits.
class PageFolderTest : public qbtest::TempEnvironment {};

TEST_F(PageFolderTest, OnlyExistingFilesInsideTheFolderBelongToIt) {
    namespace fs = std::filesystem;
    // The install folder has a blank in its name, so every URL built from it must carry %20. The
    // layout puts pages inside Resources, one file beside Resources, one page elsewhere, a link
    // inside Resources that points out, and a link to the whole install folder.
    const std::string install = Path("My Apps/Quenby");
    fs::create_directories(install + "/Resources/sub");
    fs::create_directories(Path("Elsewhere"));
    qbtest::WriteFile(install + "/Resources/main.htm", "main");
    qbtest::WriteFile(install + "/Resources/sub/deep.htm", "deep");
    qbtest::WriteFile(install + "/secret.htm", "not a page");
    qbtest::WriteFile(Path("Elsewhere/page.htm"), "elsewhere");
    // link.htm lies inside Resources by name but leads to Elsewhere/page.htm, and the cases expect
    // it to be refused.
    fs::create_symlink(Path("Elsewhere/page.htm"), install + "/Resources/link.htm");
    fs::create_symlink(install, Path("Alias"));

    // The folder is given with a trailing slash, and the next assertion shows that Path() keeps it
    // exactly as given.
    const browser::PageFolder folder(install + "/Resources/");
    ASSERT_EQ(folder.Path().toStdString(), install + "/Resources/");
    const std::string at = "file://" + install;
    // Blanks are replaced one at a time from the front, so "My Apps" becomes "My%20Apps"; nothing
    // else changes, so %2E%2E reaches Contains as written.
    auto escaped = [](std::string url) {
        for (std::size_t p; (p = url.find(' ')) != std::string::npos;) {
            url.replace(p, 1, "%20");
        }
        return url;
    };
    struct Case {
        std::string url;
        bool belongs;
    };
    // Only existing files under Resources belong. Query, fragment, doubled slashes and a ".." that
    // stays inside do not matter. Refused are: paths that climb out, plain or encoded; missing
    // files; folders; the outward link; the sibling "ResourcesX", which shares only a name prefix;
    // a host of localhost; other schemes; and empty or malformed text.
    const Case cases[] = {
        {escaped(at + "/Resources/main.htm"), true},
        {escaped(at + "/Resources/main.htm?x=1#top"), true},
        {escaped(at + "/Resources/sub/deep.htm"), true},
        {escaped("file:///" + install + "//Resources/main.htm"), true},  // doubled slashes
        {escaped(at + "/Resources/sub/../main.htm"), true},
        {escaped(at + "/Resources/../secret.htm"), false},
        {escaped(at + "/Resources/%2E%2E/secret.htm"), false},
        {escaped(at + "/Resources/missing.htm"), false},
        {escaped(at + "/Resources/"), false},          // the folder itself
        {escaped(at + "/Resources/sub"), false},       // a folder
        {escaped(at + "/Resources/link.htm"), false},  // a link out of the folder
        {escaped(at + "/ResourcesX/main.htm"), false},
        {escaped("file://" + Path("Elsewhere/page.htm")), false},
        {escaped("file://localhost" + install + "/Resources/main.htm"), false},
        {"http://example.com/Resources/main.htm", false},
        {"res:///opt/app/Quenby/146", false},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
        {"", false},
        {"not a url at all", false},
    };
    // Streaming the URL names the failing case in the report.
    for (const Case& c : cases) {
        EXPECT_EQ(folder.Contains(QString::fromStdString(c.url)), c.belongs) << c.url;
    }
    // The folder named through a link admits its pages by that name too.
    const browser::PageFolder alias(Path("Alias") + "/Resources");
    EXPECT_TRUE(
        alias.Contains(QString::fromStdString("file://" + Path("Alias") + "/Resources/main.htm")));
}

// An empty folder, the root, a relative path and "//" all give an empty Path(), and even an
// existing file is then refused.
TEST_F(PageFolderTest, FoldersThatCannotBeMeantAdmitNothing) {
    qbtest::WriteFile(Path("page.htm"), "x");
    const std::string url = "file://" + Path("page.htm");
    for (const std::string& folder :
         {std::string(), std::string("/"), std::string("relative/"), std::string("//")}) {
        const browser::PageFolder pages(folder);
        EXPECT_TRUE(pages.Path().isEmpty()) << folder;
        EXPECT_FALSE(pages.Contains(QString::fromStdString(url))) << folder;
    }
}

}  // namespace

namespace {

// Pages get the server's objects only from folders nobody else can change: a page
// anybody could have put there must not reach the store.
TEST_F(PageFolderTest, PagesAreTrustedOnlyInFoldersOthersCannotChange) {
    namespace fs = std::filesystem;
    const std::string install = Path("Quenby");
    const std::string resources = install + "/Resources";
    // `why` is the expected reason and is empty when pages are trusted. `othersOwnResources` hands
    // Resources to a user id other than the effective one.
    const struct {
        const char* what;
        fs::perms install;
        fs::perms resources;
        bool othersOwnResources;
        std::string why;
    } cases[] = {
        {"private folders", fs::perms(0755), fs::perms(0700), false, ""},
        {"an install folder its group may change", fs::perms(0775), fs::perms(0700), false,
         "the folder " + install + " can be changed by other users."},
        {"a Resources folder anybody may change", fs::perms(0755), fs::perms(0777), false,
         "the folder " + resources + " can be changed by other users."},
        {"a Resources folder of another user", fs::perms(0755), fs::perms(0755), true,
         "the folder " + resources + " belongs to another user."},
    };
    for (const auto& c : cases) {
        // The folders are recreated and their modes and owner reset each round, so no case
        // inherits state from the one before.
        fs::create_directories(resources);
        fs::permissions(install, c.install);
        fs::permissions(resources, c.resources);
        // The ASSERT stops the test at once if the owner cannot be set, because the later
        // expectations would mean nothing then.
        ASSERT_EQ(::chown(resources.c_str(), c.othersOwnResources ? 65534 : ::geteuid(), 0), 0);
        EXPECT_EQ(browser::WhyPagesAreNotTrusted(install), c.why) << c.what;
    }
    // With the install folder gone, the reason names the install folder itself rather than
    // Resources.
    fs::remove_all(install);
    EXPECT_EQ(browser::WhyPagesAreNotTrusted(install),
              "the folder " + install + " does not exist.");
}

}  // namespace
