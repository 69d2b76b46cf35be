/*
 * Sets up process-wide WebEngine state before QApplication exists: the res: scheme, shared OpenGL
 * contexts, the sandbox switch for root and, when asked for, DevTools reachable only through a
 * Unix socket relay inside a private network.
 */
#include "browser/BrowserProcess.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <cstdlib>
#include <iostream>

#include "system/PrivateNetwork.h"
#include "system/SocketRelay.h"

namespace browser {

std::string OpenDevTools(const std::string& socketPath) {
    if (std::string why = sys::WhyNotPrivateSocketPath(socketPath); !why.empty()) {
        return socketPath + " " + why;
    }
    if (std::string why = sys::EnterPrivateNetwork(); !why.empty()) {
        return "no private network (" + why + ")";
    }
    const std::string address = "127.0.0.1:" + std::to_string(kDevToolsPort);
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", address.c_str(), 1);
    // If the relay cannot start, the variable is taken back, so WebEngine serves no DevTools at
    // all.
    if (std::string why = sys::StartSocketRelay(socketPath, kDevToolsPort); !why.empty()) {
        ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
        return why;
    }
    return {};
}

void PrepareBrowserProcess() {
    // res://<module path>/<id>: the path is not a host, so the scheme has path syntax.
    // It is local: only the program and local pages may load it, never a web page.
    QWebEngineUrlScheme scheme("res");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    if (::geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    }

    // The value is copied into a string before unsetenv, which may invalidate the pointer that
    // getenv returned.
    const char* value = std::getenv("QUENBY_DEVTOOLS_SOCKET");
    const std::string socketPath = value != nullptr ? value : "";
    ::unsetenv("QUENBY_DEVTOOLS_SOCKET");
    ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // An outside QTWEBENGINE_REMOTE_DEBUGGING has already been cleared above, so the only value
    // WebEngine can see is the one OpenDevTools sets.
    if (!socketPath.empty()) {
        if (const std::string why = OpenDevTools(socketPath); !why.empty()) {
            std::cerr << "QUENBY_DEVTOOLS_SOCKET: " << why << "; DevTools stay off" << std::endl;
        }
    }
}

}  // namespace browser
