// qbscript FILE.js [ARGS]: runs a script that creates the server's objects through the
// registry and calls them, as the manager's pages do (see ScriptHost.h for what a
// script finds). For people who script bulk work, and for tests.
//
// With a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set), the objects'
// dialogs and message boxes are shown with Qt. Without one, or with --headless, every
// message box takes its default button and every dialog is cancelled, each noted on
// stderr, so a script never waits for a user who is not there.
//
// Exit status: that of the script (ScriptHost::Run), or 2 for a wrong command line.
// --help or -h before FILE.js prints the usage; after it, they belong to the script.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ScriptHost.h"
#include "Usage.h"
#include "com/Runtime.h"
#include "ui/Backend.h"
#include "ui/qt/QtBackend.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

constexpr char kUsage[] =
    "usage: qbscript [--headless] FILE.js [ARGS...]\n"
    "Runs FILE.js against the installed server module: new ActiveXObject(\"QBStorage.\n"
    "IdentityCtr\") creates an object through the registry; WScript.Echo prints a line,\n"
    "WScript.Arguments holds ARGS, WScript.Quit(N) ends with status N, WScript.ReadFile\n"
    "reads a file and WScript.Ref(value) passes an argument by reference.\n"
    "Without a display, or with --headless, message boxes take their default button\n"
    "and dialogs are cancelled, each noted on stderr.\n"
    "Exit status: that of the script (1 for an error nobody catches), 2 bad usage.\n";

int RunScript(const QString& script, const QStringList& arguments) {
    if (FAILED(CoInitialize(nullptr))) {
        std::fputs("qbscript: the object runtime does not start\n", stderr);
        return 1;
    }
    int status = 0;
    {
        ScriptHost host(script, arguments);
        status = host.Run();
    }
    CoUninitialize();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool headless = false;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (tools::AsksForHelp(argv[first])) {
            return tools::ShowUsage(kUsage);
        }
        if (std::strcmp(argv[first], "--headless") != 0) {
            return tools::RefuseCommandLine(
                "qbscript", std::string("unknown option ") + argv[first], kUsage, 2);
        }
        headless = true;
    }
    if (first >= argc) {
        return tools::RefuseCommandLine("qbscript", "a FILE.js to run is needed", kUsage, 2);
    }
    // Qt sees only the program's name: the rest belongs to the script.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QStringList arguments;
    for (int i = first + 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const QString script = QString::fromLocal8Bit(argv[first]);
    if (!headless && HasDisplay()) {
        QApplication app(qtArgc, qtArgv);
        ui::qt::QtBackend backend;
        ui::ScopedBackend installed(backend);
        return RunScript(script, arguments);
    }
    QCoreApplication app(qtArgc, qtArgv);
    return RunScript(script, arguments);
}
