// How a command-line tool answers a request for its usage and a command line it
// cannot use. Every tool of ours behaves alike, so that scripts and people can rely
// on it:
//
// - `--help` or `-h` (and `/?` where a tool takes Windows-style switches) prints the
//   usage on stdout; the tool then ends with status 0.
// - A wrong command line prints "TOOL: PROBLEM" and the usage on stderr; the tool
//   then ends with its own status for bad usage (the README lists them).
//
// Usage texts end with a newline. Thread: the main thread of a tool.
#pragma once

#include <string>

namespace tools {

enum class Switches { Unix, AlsoWindows };

// Whether `arg` asks for the usage: "--help" or "-h"; also "/?" with AlsoWindows.
bool AsksForHelp(const char* arg, Switches style = Switches::Unix);

// Prints `usage` on stdout and returns 0, the status to end with.
int ShowUsage(const char* usage);

// Prints "tool: problem" (unless problem is empty) and then `usage` on stderr;
// returns `status`, the status to end with.
int RefuseCommandLine(const char* tool, const std::string& problem, const char* usage, int status);

}  // namespace tools
