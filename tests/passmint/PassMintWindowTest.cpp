/*
 * Checks the password generator window: it opens with a 20-character password, the spin box sets
 * the length, Generate draws a new password and Copy puts the shown one on the clipboard. Clearing
 * every kind of character empties the password and disables both buttons until a kind is chosen
 * again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QSpinBox>

#include "PassMintWindow.h"
#include "QtTestApp.h"

namespace {

// Widgets need a QApplication; the function-local static makes one on the first call and shares it
// with every later test, and argc and argv are static because QApplication keeps references to
// them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "passmint_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Finds a button by its exact text, mnemonic ampersand included; nullptr when none matches.
QPushButton* Button(PassMintWindow& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(PassMintWindowTest, OptionsDrawNewPasswordsAndCopyPutsOneOnTheClipboard) {
    App();
    passmint::SystemRandom random;
    PassMintWindow window(random);
    EXPECT_EQ(window.Password().size(), 20);

    window.findChild<QSpinBox*>()->setValue(32);
    EXPECT_EQ(window.Password().size(), 32);

    const QString before = window.Password();
    Button(window, "&Generate")->click();
    EXPECT_NE(window.Password(), before);

    Button(window, "&Copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), window.Password());

    // For the user guide: the window as the user sees it.
    window.show();
    EXPECT_TRUE(window.grab().save(QString::fromStdString(qbtest::ScreenshotPath("passmint.png"))));
}

TEST(PassMintWindowTest, NoKindChosenLeavesNothingToCopy) {
    App();
    passmint::SystemRandom random;
    PassMintWindow window(random);
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        if (!box->text().contains("look-alike")) {
            box->setChecked(false);
        }
    }
    EXPECT_TRUE(window.Password().isEmpty());
    EXPECT_FALSE(Button(window, "&Copy")->isEnabled());
    EXPECT_FALSE(Button(window, "&Generate")->isEnabled());
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        if (box->text().startsWith("&Digits")) {
            box->setChecked(true);
        }
    }
    EXPECT_EQ(window.Password().size(), 20);
    EXPECT_EQ(window.Password().toStdString().find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(Button(window, "&Copy")->isEnabled());
}

}  // namespace
