/*
 * Checks the URL helpers for the program's own pages. PagesUrl builds the frameset URL of a pages
 * folder. ResourceUrl and ParseResourceUrl turn a module path and a numeric id into a res: URL and
 * back. IsWindowPage decides which URLs the main window may show, and the test checks it against a
 * real PageFolder in a freshly made temporary folder.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>

#include "browser/BrowserUrls.h"
#include "browser/bridge/PageFolder.h"

namespace {

TEST(BrowserUrlsTest, PagesUrlEscapesOnlyBlanksAndTurnsBackSlashes) {
    struct Case {
        const char* folder;
        const char* url;
    } cases[] = {
        {"/opt/quenby", "file:////opt/quenby/Resources/frameset.htm"},
        {"/home/ann/My Apps/Quenby", "file:////home/ann/My%20Apps/Quenby/Resources/frameset.htm"},
        {"/opt/quenby/", "file:////opt/quenby//Resources/frameset.htm"},
        {"", "file:////Resources/frameset.htm"},
        {"C:\\Program Files\\Store", "file:///C:/Program%20Files/Store/Resources/frameset.htm"},
        {"/opt/100%/a#b", "file:////opt/100%/a#b/Resources/frameset.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browser::PagesUrl(c.folder), c.url) << c.folder;
    }
}

TEST(BrowserUrlsTest, ResourceUrlsRoundTrip) {
    // The module path is joined as it is, so its blank is not escaped.
    EXPECT_EQ(browser::ResourceUrl("/opt/my app/Quenby", 146), "res:///opt/my app/Quenby/146");
    struct Case {
        const char* url;
        bool valid;
        const char* module;
        // Parsing accepts the %20 form and decodes it back to a blank. The last segment must be a
        // non-negative whole number, and a module path must come before it. Any scheme other than
        // res: is refused.
        int id;
    } cases[] = {
        {"res:///opt/my app/Quenby/146", true, "/opt/my app/Quenby", 146},
        {"res:///opt/my%20app/Quenby/146", true, "/opt/my app/Quenby", 146},
        {"res:///usr/bin/Quenby/0", true, "/usr/bin/Quenby", 0},
        {"res:///usr/bin/Quenby/blank.htm", false, "", 0},
        {"res:///usr/bin/Quenby/", false, "", 0},
        {"res:///usr/bin/Quenby/-1", false, "", 0},
        {"res:///146", false, "", 0},
        {"file:///usr/bin/Quenby/146", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string module;
        int id = -5;
        EXPECT_EQ(browser::ParseResourceUrl(QUrl(QString::fromUtf8(c.url)), module, id), c.valid)
            << c.url;
        // For refused URLs the test does not check whether module or id were touched.
        if (c.valid) {
            EXPECT_EQ(module, c.module) << c.url;
            EXPECT_EQ(id, c.id) << c.url;
        }
    }
}

// The main window shows its own pages only: those of the pages folder, the program's
// res: pages and empty frames.
TEST(BrowserUrlsTest, WindowPagesAreThePagesFolderResourcesAndEmptyFrames) {
    std::string root = (std::filesystem::temp_directory_path() / "quenby-urls-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place inside the string's buffer, so root then names the
    // folder it made.
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    std::filesystem::create_directories(root + "/Resources");
    std::ofstream(root + "/Resources/main.htm") << "main";
    std::ofstream(root + "/elsewhere.htm") << "elsewhere";
    const browser::PageFolder pages(root + "/Resources/");
    // Any res: URL passes, even for a module path unrelated to root. about:blank passes but
    // about:srcdoc does not, and file URLs pass only when the PageFolder admits them.
    const struct {
        std::string url;
        bool allowed;
    } cases[] = {
        {"file://" + root + "/Resources/main.htm", true},
        {"file://" + root + "/Resources/../Resources/main.htm", true},
        {"res:///opt/my%20app/Quenby/146", true},
        {"about:blank", true},
        {"file://" + root + "/elsewhere.htm", false},
        {"file://" + root + "/Resources/../elsewhere.htm", false},
        {"file://" + root + "/Resources/missing.htm", false},
        {"https://example.org/", false},
        {"data:text/html,<p>hi</p>", false},
        {"javascript:alert(1)", false},
        {"about:srcdoc", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browser::IsWindowPage(pages, c.url), c.allowed) << c.url;
    }
    // This cleanup is skipped only if an ASSERT above stops the test.
    std::filesystem::remove_all(root);
}

}  // namespace
