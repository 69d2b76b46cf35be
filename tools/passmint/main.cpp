// PassMint: draws strong passwords for the user to copy into a form or a passcard.
// Started by the manager's pages through the shell; takes no arguments of its own
// (Qt's standard ones, such as -platform, are Qt's). --help or -h prints the usage;
// any other argument prints it on stderr and ends with status 2.

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>

#include "PassMintWindow.h"
#include "Usage.h"

namespace {

constexpr char kUsage[] =
    "usage: PassMint\n"
    "Opens the password generator: it draws passwords of the chosen length and kinds of\n"
    "character from the kernel's random generator, shows how strong they are and copies\n"
    "one to the clipboard. It takes no arguments.\n"
    "Exit status: 0 when closed, 1 when it could not draw passwords, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
    // Asked before Qt starts: the usage needs no display.
    for (int i = 1; i < argc; ++i) {
        if (tools::AsksForHelp(argv[i])) {
            return tools::ShowUsage(kUsage);
        }
    }
    QApplication app(argc, argv);  // takes Qt's own arguments out of argv
    if (argc > 1) {
        return tools::RefuseCommandLine("PassMint", std::string("unexpected argument ") + argv[1],
                                        kUsage, 2);
    }
    QApplication::setApplicationName(QStringLiteral("PassMint"));
    try {
        passmint::SystemRandom random;
        PassMintWindow window(random);
        window.show();
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::warning(nullptr, QStringLiteral("PassMint"), QString::fromUtf8(error.what()));
        return 1;
    }
}
