/*
 * ShellExecuteA checks the verb and the file, resolves the file against the given directory or the
 * current folder and then PATH, and then takes one of two ways. An executable is started directly
 * with its parameters. Anything else goes through the MIME type and the desktop's default
 * application to a command line. Every start goes through Spawn, and OpenWebAddress uses the same
 * way. Spawn's errno becomes a shellapi number in ErrorOf, and FailureOf turns that number into
 * the OpenFailure that ReportCannotOpen shows before the result is returned.
 */
#include "system/Shell.h"

#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "system/ChildEnvironment.h"
#include "system/CommandLine.h"
#include "system/DefaultApplication.h"
#include "system/MimeType.h"
#include "system/ShellMessages.h"
#include "system/XdgPaths.h"

namespace {

// Any value above 32 means success to callers; ErrorOf returns it when the spawn error is 0.
constexpr int kStarted = 42;

// The HINSTANCE carries a number, not a handle; ShellExecuteResult in the header casts it back.
HINSTANCE Result(int value) {
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(value));
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Where `file` is, or empty with *error set.
std::string Resolve(const std::string& file, const std::string& base, int* error) {
    // file is never empty here because ShellExecuteA rejects that first. For example, "doc.pdf"
    // with base "/home/u" gives "/home/u/doc.pdf", while an absolute file is used as it is.
    const std::string full = file[0] == '/' ? file : base + "/" + file;
    if (Exists(full)) {
        return full;
    }
    // Only a bare name is searched along PATH, so "bin/tool" never matches a program found
    // elsewhere.
    if (file.find('/') == std::string::npos) {
        if (std::string found = sys::FindProgram(file); !found.empty()) {
            return found;
        }
    }
    // A missing parent folder gives SE_ERR_PNF: if "/a/gone" does not exist, "/a/gone/x" gives 3.
    // "/x" (slash at 0) or an existing folder gives SE_ERR_FNF.
    const std::size_t slash = full.find_last_of('/');
    *error = slash != std::string::npos && slash > 0 && !IsFolder(full.substr(0, slash))
                 ? SE_ERR_PNF
                 : SE_ERR_FNF;
    return {};
}

// Errors that are not listed give 0, which is at most 32, so callers treat it as failure and
// FailureOf reports it as Missing.
int ErrorOf(int spawnError) {
    switch (spawnError) {
        case 0:
            return kStarted;
        case ENOENT:
            return SE_ERR_FNF;
        case EACCES:
        case EPERM:
            return SE_ERR_ACCESSDENIED;
        case ENOEXEC:
            return SE_ERR_BADFORMAT;
        case ENOMEM:
        case EAGAIN:
            return SE_ERR_OOM;
        default:
            return 0;
    }
}

// Every number that is not listed, including SE_ERR_FNF and 0, becomes Missing.
sys::OpenFailure FailureOf(int error) {
    switch (error) {
        case SE_ERR_ACCESSDENIED:
            return sys::OpenFailure::NotAllowed;
        case SE_ERR_BADFORMAT:
            return sys::OpenFailure::NotRunnable;
        case SE_ERR_OOM:
            return sys::OpenFailure::NoResources;
        case SE_ERR_NOASSOC:
            return sys::OpenFailure::NoProgram;
        default:
            return sys::OpenFailure::Missing;
    }
}

// Starts `program` with `args` (args[0] is the name it sees) as a process of its own;
// 0 or the errno of the failure.
int Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::string& directory) {
    // argv only points into args, so args must stay alive across the posix_spawn call.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The empty mask and default dispositions undo whatever this process blocks or handles, and
    // they only take effect with the flags set below. SETSID gives the child a session of its own.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    std::vector<char*> environment = sys::ChildEnvironment();
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                    environment.data());
    // Both objects are destroyed whether or not the spawn succeeded.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return error;
    }
    // Nobody waits for a started program; reap it so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupts it; any other failure ends the thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

// Starts the executable at `path` with the parameters split as Windows splits them.
int StartProgram(const std::string& path, const char* parameters, const std::string& folder) {
    // args[0] is the resolved full path.
    std::vector<std::string> args{path};
    // Null parameters count as empty, so the program gets only args[0].
    for (std::string& a : sys::SplitCommandLine(parameters != nullptr ? parameters : "")) {
        args.push_back(std::move(a));
    }
    return ErrorOf(Spawn(path, args, folder));
}

// Opens the document at `path` with the application the desktop names for its type.
int OpenDocument(HWND owner, const std::string& path, const std::string& folder) {
    // If any step (type, application, command line) finds nothing, command is empty and the person
    // is told that no program opens the file, with its type named.
    const std::string type = sys::MimeTypeOfFile(path);
    const auto application = sys::DefaultApplicationFor(type);
    const auto command = application ? sys::CommandLineFor(*application, path) : std::nullopt;
    if (!command) {
        sys::ReportCannotOpen(owner, path, sys::OpenFailure::NoProgram, type);
        return SE_ERR_NOASSOC;
    }
    // posix_spawn does not search PATH, so the desktop entry's program name is resolved first.
    const int result = ErrorOf(Spawn(sys::FindProgram((*command)[0]), *command, folder));
    if (result <= 32) {
        // The application's program went between the look-up and the start.
        sys::ReportCannotOpen(owner, path, sys::OpenFailure::NoProgram, type);
        return SE_ERR_NOASSOC;
    }
    return result;
}

}  // namespace

namespace sys {

bool OpenWebAddress(const std::string& url) {
    const std::size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        return false;
    }
    const auto application = DefaultApplicationFor("x-scheme-handler/" + scheme);
    const auto command = application ? CommandLineForAddress(*application, url) : std::nullopt;
    // True only when Spawn returned 0; nothing is shown on failure.
    return command && Spawn(FindProgram((*command)[0]), *command, "") == 0;
}

}  // namespace sys

HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int /*showCommand*/) {
    // A null or empty verb counts as "open", and the comparison ignores case.
    if (operation != nullptr && *operation != '\0' && ::strcasecmp(operation, "open") != 0) {
        return Result(SE_ERR_NOASSOC);
    }
    // This also makes file[0] readable for Resolve and below.
    if (file == nullptr || *file == '\0') {
        return Result(SE_ERR_FNF);
    }
    // folder stays empty when no directory is given, so the child keeps our current folder; base
    // is used only for resolving.
    const std::string folder = directory != nullptr ? directory : "";
    if (!folder.empty() && !IsFolder(folder)) {
        sys::ReportCannotOpen(owner, folder, sys::OpenFailure::Missing);
        return Result(SE_ERR_PNF);
    }
    std::string base = folder;
    if (base.empty()) {
        // If getcwd fails (for example, when the path is longer than the buffer), resolution falls
        // back to ".".
        char cwd[4096];
        base = ::getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
    }
    int error = 0;
    const std::string path = Resolve(file, base, &error);
    if (path.empty()) {
        // The path in the message is rebuilt the way Resolve built it, so it names the place
        // looked in, not PATH.
        sys::ReportCannotOpen(owner, file[0] == '/' ? file : base + "/" + file,
                              sys::OpenFailure::Missing);
        return Result(error);
    }
    // Only executables receive the parameters; documents are opened without them.
    if (sys::IsExecutableFile(path)) {
        const int result = StartProgram(path, parameters, folder);
        // For example, EACCES becomes 5 in ErrorOf and then NotAllowed in FailureOf.
        if (result <= 32) {
            sys::ReportCannotOpen(owner, path, FailureOf(result));
        }
        return Result(result);
    }
    // OpenDocument reports its own failures, so nothing is shown here.
    return Result(OpenDocument(owner, path, folder));
}
