// Every command-line tool answers --help and -h with its usage on stdout and status 0,
// and a command line it cannot use with the usage on stderr and the status the README
// gives it for bad usage.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The "bad usage" column of the README's table of exit statuses, by tool.
std::map<std::string, int> BadUsageStatusesOfTheReadme() {
    std::map<std::string, int> statuses;
    std::istringstream readme(qbtest::ReadFile(QUENBY_README));
    const std::regex row(R"(^\| `([^`]+)` \|.*\| (\d+) \|\s*$)");
    for (std::string line; std::getline(readme, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            statuses[m[1]] = std::stoi(m[2]);
        }
    }
    return statuses;
}

class ToolUsageTest : public qbtest::TempEnvironment {
  protected:
    // Runs a built tool with `args` (already quoted for the shell) and no stdin.
    Outcome Run(const std::string& tool, const std::string& args) {
        // In a subshell of its own: its redirections are the ones that count.
        const std::string command = "(QT_QPA_PLATFORM=offscreen " + qbtest::Tool(tool) + " " +
                                    args + " </dev/null >" + Path("out") + " 2>" + Path("err") +
                                    ")";
        Outcome o;
        o.status = qbtest::Run(command);
        o.out = qbtest::ReadFile(Path("out"));
        o.err = qbtest::ReadFile(Path("err"));
        return o;
    }
};

// The lines of `text` that belong to the usage (Qt's own start-up notes left out).
std::string Usage(const std::string& text) {
    const std::size_t start = text.find("usage:");
    return start == std::string::npos ? std::string() : text.substr(start);
}

TEST_F(ToolUsageTest, HelpGoesToStdoutAndAWrongCommandLineToStderrWithTheReadmesStatus) {
    struct Case {
        std::string tool;
        std::vector<std::string> wrong;  // command lines the tool cannot use
        std::vector<std::string> help;   // more ways to ask for the usage
    } cases[] = {
        {"qbreg",
         {"--bogus KEY", "query", "query HKLM /bogus", "frobnicate HKLM"},
         {"/?", "query HKLM /?"}},
        {"qbcrypt", {"", "one", "a b c"}, {"in -h"}},
        {"qbregsvr", {"", "--bogus", "/x QBStorage.so", "a.so b.so"}, {"/?", "/u -h"}},
        {"qbsend",
         {"", "--bogus", "OnlyACaption", "Caption notanumber", "--timeout x C 1"},
         {"--post --help"}},
        {"qbdebugview", {"--bogus", "--count", "--count 0", "extra"}, {"--count 3 -h"}},
        {"qbstore",
         {"", "--bogus", "dump", "frobnicate x", "dump --codepage 437 x"},
         {"dump --help"}},
#if QUENBY_WITH_QT
        {"qbscript", {"", "--bogus x.js", "--headless"}, {"--headless -h"}},
        {"PassMint", {"--bogus", "extra"}, {}},
#endif
        {"quenby-install", {"--bogus", "--prefix"}, {"--prefix /nowhere --help"}},
    };
    const std::map<std::string, int> statuses = BadUsageStatusesOfTheReadme();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_EQ(statuses.count(c.tool), 1u) << "the README's table has no row for " << c.tool;

        const Outcome help = Run(c.tool, "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << help.out;
        EXPECT_EQ(help.err.find("usage:"), std::string::npos) << help.err;
        std::vector<std::string> asks = c.help;
        asks.push_back("-h");
        for (const std::string& args : asks) {
            const Outcome again = Run(c.tool, args);
            EXPECT_EQ(again.status, 0) << args;
            EXPECT_EQ(again.out, help.out) << args;
        }

        for (const std::string& args : c.wrong) {
            const Outcome wrong = Run(c.tool, args);
            EXPECT_EQ(wrong.status, statuses.at(c.tool)) << args;
            EXPECT_EQ(wrong.out, "") << args;
            EXPECT_EQ(Usage(wrong.err), help.out) << args;
        }
    }
}

// Programs without a wrong command line still answer --help and -h: the window
// program takes no arguments, and the form filler's host is started by browsers with
// arguments of their own (Chromium the caller's origin, Firefox the manifest and the
// add-on id), which it takes and does not need.
TEST_F(ToolUsageTest, ProgramsWithoutAWrongCommandLineAnswerHelpToo) {
    std::vector<std::string> programs = {"quenby-fill"};
#if QUENBY_WITH_QT
    programs.push_back("Quenby");
#endif
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const Outcome help = Run(program, "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: " + program + "\n", 0), 0u) << help.out;
        EXPECT_EQ(Usage(help.err), "");
        EXPECT_EQ(Run(program, "-h").out, help.out);
    }
    for (const char* browser : {"chrome-extension://imfadlflfleedggoniophnichgkohfjn/",
                                "/home/a/.mozilla/native-messaging-hosts/quenby.fill.json "
                                "form-filler@quenby"}) {
        const Outcome started = Run("quenby-fill", browser);
        EXPECT_EQ(started.status, 0) << browser << started.err;
        EXPECT_EQ(started.out, "") << "no input, no reply";
        EXPECT_EQ(started.err, "");
    }
}

}  // namespace
