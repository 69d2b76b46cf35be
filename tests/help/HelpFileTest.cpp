// The compiled help: Help.chm must be a valid CHM file (its headers and directory read
// by our own reader, its compressed content by the CHM library the viewers use), whose
// table of contents names every page of the guide, and whose pages, pictures and
// links are the guide's.
#include <chm_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChmDirectory.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = QUENBY_HELP_SOURCE;  // help/ in the sources
const std::string kBuilt = QUENBY_HELP_BUILT;    // Help/ in the bin folder

// The guide's pages: the .htm files of help/html, by name.
std::vector<std::string> Pages() {
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(kSource + "/html")) {
        if (entry.path().extension() == ".htm") {
            pages.push_back(entry.path().filename().string());
        }
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::string TitleOf(const std::string& html) {
    std::smatch m;
    return std::regex_search(html, m, std::regex("<title>([^<]*)</title>")) ? m[1].str() : "";
}

// The values of `attribute` in the page (href="...", src="...").
std::vector<std::string> Attributes(const std::string& html, const std::string& attribute) {
    std::vector<std::string> values;
    const std::regex pattern(attribute + "=\"([^\"]*)\"");
    for (std::sregex_iterator i(html.begin(), html.end(), pattern), end; i != end; ++i) {
        values.push_back((*i)[1].str());
    }
    return values;
}

// The Name and Local of each item of a sitemap (.hhc, .hhk), in order.
std::vector<std::pair<std::string, std::string>> SitemapItems(const std::string& sitemap) {
    std::vector<std::pair<std::string, std::string>> items;
    const std::regex object(R"(<OBJECT type="text/sitemap">([\s\S]*?)</OBJECT>)",
                            std::regex::icase);
    const std::regex name(R"(<param name="Name" value="([^"]*)\")", std::regex::icase);
    const std::regex local(R"(<param name="Local" value="([^"]*)\")", std::regex::icase);
    for (std::sregex_iterator i(sitemap.begin(), sitemap.end(), object), end; i != end; ++i) {
        const std::string body = (*i)[1].str();
        std::smatch n;
        std::smatch l;
        std::regex_search(body, n, name);
        std::regex_search(body, l, local);
        items.emplace_back(n.size() > 1 ? n[1].str() : "", l.size() > 1 ? l[1].str() : "");
    }
    return items;
}

// The CHM library's view of the file: what a help viewer such as xCHM reads.
class ChmLibrary {
  public:
    explicit ChmLibrary(const std::string& path) : file_(chm_open(path.c_str()), chm_close) {}
    bool Opened() const { return file_ != nullptr; }
    std::optional<std::string> Read(const std::string& name) const {
        chmUnitInfo unit{};
        if (chm_resolve_object(file_.get(), name.c_str(), &unit) != CHM_RESOLVE_SUCCESS) {
            return std::nullopt;
        }
        std::string bytes(unit.length, '\0');
        const LONGINT64 read =
            chm_retrieve_object(file_.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()),
                                0, static_cast<LONGINT64>(unit.length));
        if (read != static_cast<LONGINT64>(unit.length)) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    std::unique_ptr<chmFile, void (*)(chmFile*)> file_;
};

// The #SYSTEM file's entries by code: 0 contents file, 1 index file, 2 default topic,
// 3 title (each a zero-terminated text).
std::map<int, std::string> SystemEntries(const std::string& system) {
    std::map<int, std::string> entries;
    std::size_t at = 4;  // after the version
    while (at + 4 <= system.size()) {
        const int code = static_cast<unsigned char>(system[at]) |
                         static_cast<unsigned char>(system[at + 1]) << 8;
        const std::size_t length = static_cast<unsigned char>(system[at + 2]) |
                                   static_cast<unsigned char>(system[at + 3]) << 8;
        at += 4;
        if (at + length > system.size()) {
            break;
        }
        entries[code] = std::string(system.c_str() + at);  // up to its terminator
        at += length;
    }
    return entries;
}

TEST(HelpFileTest, TheHelpFileIsAValidChmWhoseContentsNameEveryPage) {
    const helptest::ChmDirectory directory(kBuilt + "/Help.chm");
    ASSERT_EQ(directory.Problem(), "");
    EXPECT_EQ(directory.Version(), 3u);
    for (const char* internal :
         {"/#SYSTEM", "/#TOPICS", "/#URLTBL", "/#STRINGS", "::DataSpace/NameList",
          "::DataSpace/Storage/MSCompressed/Content"}) {
        EXPECT_EQ(directory.Entries().count(internal), 1u) << internal;
    }

    const ChmLibrary chm(kBuilt + "/Help.chm");
    ASSERT_TRUE(chm.Opened());
    const auto system = chm.Read("/#SYSTEM");
    ASSERT_TRUE(system);
    const std::map<int, std::string> settings = SystemEntries(*system);
    EXPECT_EQ(settings.count(0), 1u) << "a table of contents";
    EXPECT_EQ(settings.count(1), 1u) << "an index";
    EXPECT_EQ(settings.count(2) ? settings.at(2) : "", "index.htm") << "the first page shown";
    EXPECT_EQ(settings.count(3) ? settings.at(3) : "", "Quenby Help");

    // The table of contents names every page once, by the page's own title.
    const auto toc = chm.Read("/" + (settings.count(0) ? settings.at(0) : std::string("toc.hhc")));
    ASSERT_TRUE(toc);
    std::map<std::string, std::string> named;  // page -> name in the contents
    for (const auto& [name, local] : SitemapItems(*toc)) {
        EXPECT_EQ(named.count(local), 0u) << local << " named twice";
        named[local] = name;
    }
    const std::vector<std::string> pages = Pages();
    ASSERT_GE(pages.size(), 10u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_EQ(named.count(page), 1u) << "not in the table of contents";
        EXPECT_EQ(named[page], TitleOf(qbtest::ReadFile(kSource + "/html/" + page)));
        EXPECT_EQ(directory.Entries().count("/" + page), 1u) << "not in the directory";
    }
    EXPECT_EQ(named.size(), pages.size()) << "the contents name a page the guide lacks";

    // The index leads to pages of the guide.
    const auto index =
        chm.Read("/" + (settings.count(1) ? settings.at(1) : std::string("index.hhk")));
    ASSERT_TRUE(index);
    const auto keywords = SitemapItems(*index);
    EXPECT_GE(keywords.size(), 20u);
    for (const auto& [keyword, local] : keywords) {
        EXPECT_TRUE(std::count(pages.begin(), pages.end(), local)) << keyword << " -> " << local;
    }
}

TEST(HelpFileTest, TheHelpFileAndTheWebPagesHoldTheGuideAsWritten) {
    const ChmLibrary chm(kBuilt + "/Help.chm");
    ASSERT_TRUE(chm.Opened());
    std::vector<std::string> files = Pages();
    files.push_back("style.css");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string source = qbtest::ReadFile(kSource + "/html/" + file);
        EXPECT_EQ(chm.Read("/" + file), source) << "in Help.chm";
        EXPECT_EQ(qbtest::ReadFile(kBuilt + "/html/" + file), source) << "in html/";
    }
    // The pictures: the same in both, and each one taken by a test (screenshots.txt).
    std::set<std::string> mapped;
    for (const std::string& line : [] {
             std::vector<std::string> lines;
             std::istringstream in(qbtest::ReadFile(kSource + "/screenshots.txt"));
             for (std::string l; std::getline(in, l);) {
                 lines.push_back(l);
             }
             return lines;
         }()) {
        if (!line.empty() && line[0] != '#') {
            mapped.insert(line.substr(0, line.find_first_of(" \t")));
        }
    }
    std::set<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(kBuilt + "/html/images")) {
        const std::string name = entry.path().filename().string();
        pictures.insert(name);
        EXPECT_EQ(chm.Read("/images/" + name), qbtest::ReadFile(entry.path().string())) << name;
    }
    EXPECT_EQ(pictures, mapped);
}

TEST(HelpFileTest, EveryLinkAndPictureOfTheGuideLeadsSomewhere) {
    const ChmLibrary chm(kBuilt + "/Help.chm");
    ASSERT_TRUE(chm.Opened());
    std::set<std::string> used;
    for (const std::string& page : Pages()) {
        SCOPED_TRACE(page);
        const std::string html = qbtest::ReadFile(kSource + "/html/" + page);
        std::vector<std::string> targets = Attributes(html, "href");
        for (const std::string& picture : Attributes(html, "src")) {
            targets.push_back(picture);
            used.insert(picture);
        }
        for (std::string target : targets) {
            target = target.substr(0, target.find('#'));
            if (target.empty() || target.find("://") != std::string::npos) {
                continue;
            }
            EXPECT_TRUE(chm.Read("/" + target)) << target << " is not in Help.chm";
            EXPECT_TRUE(fs::exists(kBuilt + "/html/" + target)) << target << " is not in html/";
        }
        EXPECT_FALSE(TitleOf(html).empty());
    }
    // No picture is left unused.
    for (const auto& entry : fs::directory_iterator(kBuilt + "/html/images")) {
        EXPECT_EQ(used.count("images/" + entry.path().filename().string()), 1u)
            << entry.path().filename() << " is in no page";
    }
}

}  // namespace
