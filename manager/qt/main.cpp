// The program Quenby: the Qt application, the Qt UI backend, the browser control's
// process set-up and the window site around CQuenbyApp, the one application object.
#include <QApplication>
#include <iostream>
#include <string>

#include "EndOnSignals.h"
#include "ProgramHtml.h"
#include "ProgramResources.h"
#include "QtWindowSite.h"
#include "QuenbyApp.h"
#include "Usage.h"
#include "browser/BrowserProcess.h"
#include "browser/ResourceSchemeHandler.h"
#include "registry/Registry.h"
#include "ui/MessageBox.h"
#include "ui/ModuleState.h"
#include "ui/qt/QtBackend.h"

CQuenbyApp theApp;

namespace {

constexpr char kUsage[] =
    "usage: Quenby\n"
    "Opens Quenby's window on the identities and passcards of this user, after asking\n"
    "for the master password (on the first start: asking for a new one). It takes no\n"
    "arguments; it starts from the application menu or from its install folder.\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Asked from a terminal: the usage, and no window.
    if (argc == 2 && tools::AsksForHelp(argv[1])) {
        return tools::ShowUsage(kUsage);
    }
    ui::ProgramModule().resources = &ProgramResourceTable();
    browser::PrepareBrowserProcess();
    QApplication application(argc, argv);
    // Windows come and go between the modal steps (password dialog, main window);
    // the program ends when InitInstance returns, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    browser::SetResourceProvider(ProgramHtml);
    EndRunOnSignals();

    ui::qt::QtBackend backend;
    ui::ScopedBackend backendScope(backend);
    QtWindowSite site(backend);
    ScopedWindowSite siteScope(site);

    // The hive decides which pages get the server's objects and which library is
    // loaded: on a hive that is not the user's own (or not usable at all) the program
    // says so and does not start.
    if (const std::string problem = registry::HiveProblem(); !problem.empty()) {
        std::cerr << "Quenby: " << problem << std::endl;
        MessageBoxA(nullptr, problem.c_str(), "Quenby", MB_ICONWARNING);
        return 1;
    }

    const int exitCode = AfxWinMain(theApp);
    browser::SetResourceProvider({});
    return exitCode;
}
