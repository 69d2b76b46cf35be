/*
 * Implements the shared replies to a request for help and to an unusable command line: the help
 * switch is checked per switch style, the usage goes to stdout with status 0, and a refusal goes
 * to stderr with the caller's status.
 */
#include "Usage.h"

#include <cstdio>
#include <cstring>

namespace tools {

bool AsksForHelp(const char* arg, Switches style) {
    if (arg == nullptr) {
        return false;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        return true;
    }
    return style == Switches::AlsoWindows && std::strcmp(arg, "/?") == 0;
}

int ShowUsage(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

int RefuseCommandLine(const char* tool, const std::string& problem, const char* usage, int status) {
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    }
    std::fputs(usage, stderr);
    return status;
}

}  // namespace tools
