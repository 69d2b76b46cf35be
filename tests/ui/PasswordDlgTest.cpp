// The password dialogs against a temporary hive, driven through the scripted
// backend. Built into both the program's and the server module's foundation: the
// server's eENTER neither shows nor writes the prompt flag, everything else is alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Crypto.h"
#include "PasswordDlg.h"
#include "ScriptedUi.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "ui/MessageBox.h"

namespace {

using Lines = std::vector<std::string>;

// Key that SetUp creates and the dialogs read and write; rows that delete it expect read or write
// errors instead.
constexpr const char* kKey = "SOFTWARE\\Quenby";
// Mixed case on purpose: tests type it as RIGHT, right or rIGHT and expect a match, and failure
// rows use it as the old password that passes.
const std::string kStored = "Right";

// The transcript line the scripted backend records for a message box the user dismisses with OK,
// so expectations compare exact text.
std::string Box(const std::string& text) {
    return "MessageBox \"Quenby\" 0x30 \"" + text + "\" -> OK";
}
std::string Typed(int id, const std::string& text) {
    return "User types \"" + text + "\" into " + std::to_string(id);
}
// One entry holding two transcript lines joined by a newline; Flatten splits it so it lines up
// with the backend's separate lines.
std::string SelectAndFocus(int id) {
    return "Select " + std::to_string(id) + " 0..end\nFocus " + std::to_string(id);
}
const std::string kReadError = Box("Error in reading from the registry!");
const std::string kClickOk = "User clicks 1";

// Runs the dialogs' cipher over a copy of the text, giving the bytes a stored record should begin
// with before its flag character and trailing NUL.
std::string Enciphered(const std::string& plain) {
    std::string s = plain;
    CCrypto().ConvertBuffer(reinterpret_cast<unsigned char*>(s.data()),
                            static_cast<short>(s.size()));
    return s;
}

// A password whose enciphered bytes hold a zero and every substitute candidate.
std::string NoSubstituteLeft() {
    const std::string candidates = "+-_|~S=q38A";
    std::string password;
    // Byte i is candidates[i] XOR kKey[i], and the appended byte equals kKey[11], so XOR with the
    // key at the same positions gives the eleven candidates followed by a zero.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        password.push_back(static_cast<char>(candidates[i] ^ CCrypto::kKey[i]));
    }
    password.push_back(CCrypto::kKey[candidates.size()]);
    return password;
}

// Built once and kept for the whole run, so every fixture's ScriptedUi can refer to it; only the
// first field is filled, with the password dialog templates.
const ui::ResourceTable& Templates() {
    static const ui::ResourceTable table{PasswordDialogTemplates(), {}, {}, {}};
    return table;
}

// Splits lines that hold several ("a\nb") so expectations can group them.
Lines Flatten(const Lines& lines) {
    // Example: {"a\nb", "c"} gives {"a", "b", "c"}; an empty line stays one empty entry, and a
    // trailing newline leaves an empty last entry.
    Lines flat;
    for (const std::string& line : lines) {
        std::size_t start = 0;
        for (std::size_t nl; (nl = line.find('\n', start)) != std::string::npos; start = nl + 1) {
            flat.push_back(line.substr(start, nl - start));
        }
        flat.push_back(line.substr(start));
    }
    return flat;
}

class PasswordDlgTest : public qbtest::TempEnvironment {
  protected:
    void SetUp() override {
        TempEnvironment::SetUp();
        CreateKey(kKey);
    }
    // Stores a record the way the dialogs do, outside the transcript.
    void Store(const std::string& password, bool prompt) {
        // Writes through the same function the dialogs use, then clears the transcript so
        // expectations begin with the dialog being shown.
        ASSERT_TRUE(SavePassword(password, prompt));
        ui_.backend.ClearTranscript();
    }
    // Raw record bytes: the enciphered password, then ? or = for the prompt flag, then a NUL, as
    // the success tests spell out.
    std::string Record() { return ReadRaw(kKey, "AppValue"); }
    // A fresh dialog per call; DoModal plays back what was queued on the backend beforehand, in
    // queue order, so steps are queued first and Run comes after.
    int Run(ePWD_MODE mode) {
        CPasswordDlg dialog(mode);
        return dialog.DoModal();
    }
    void Type(int id, const std::string& text) { backend().QueueType(id, text); }
    ui::ScriptedBackend& backend() { return ui_.backend; }
    Lines Transcript() { return Flatten(backend().Lines()); }

    // One backend serves every Run in a test; Store clears its transcript between cases.
    qbtest::ScriptedUi ui_{Templates()};
};

// One row of the dialogs' failure table: what is typed before OK, what the user sees
// when the dialog opens and after OK. OK fails, the user then presses Escape; the
// registry stays as it was.
struct FailureRow {
    const char* name;
    ePWD_MODE mode;
    bool keyMissing;
    // Pairs of control id and text, queued and expected in this order before OK is clicked.
    std::vector<std::pair<int, std::string>> typed;
    // Lines between the dialog's shown line and the first typed text; in the manager flavour ENTER
    // also shows the check box state.
    Lines onOpen;
    Lines afterOk;
};

// ENTER has no caption of its own: it falls through to the plain caption, as does any value the
// switch does not name.
const char* Caption(ePWD_MODE mode) {
    switch (mode) {
        case eSET:
            return "Quenby - Set Password";
        case eCHANGE:
            return "Quenby - Change Password";
        case eENTER:
            break;
    }
    return "Quenby - Password";
}

std::vector<FailureRow> FailureRows() {
    // One character over kMaxPasswordLength: 259, against the limit of 258 that the message
    // quotes.
    const std::string tooLong(kMaxPasswordLength + 1, 'p');
    const std::string tooLongMessage =
        Box("The password is too long! Please use a password of at most 258 characters.");
    const std::string mismatch = Box("The re-type password does not match the original password!");
    // The explicit length of 10 keeps the zero and the text after it; built from the literal
    // alone, the string would end after new.
    const std::string withNul("new\0secret", 10);
    const std::string nulMessage =
        Box("The password contains a NUL character! Please use a password without it.");
    return {
        {"WrongPassword",
         eENTER,
         false,
         {{1006, "wrong"}},
#if QUENBY_MANAGER_FLAVOUR
         {"Check 1008 checked", "Focus 1006"},
#else
         {"Focus 1006"},
#endif
         {SelectAndFocus(1006), Box("Invalid Password!")}},
        {"WrongOldPassword",
         eCHANGE,
         false,
         {{206, "wrong"}, {1006, "new"}, {205, "differs"}},
         {"Focus 206"},
         {SelectAndFocus(206), Box("Invalid Old Password!")}},
        {"RetypeDiffersOnSet",
         eSET,
         false,
         {{1006, "new"}, {205, "newer"}},
         {"Focus 1006"},
         {mismatch, SelectAndFocus(205)}},
        {"RetypeDiffersOnChange",
         eCHANGE,
         false,
         {{206, "right"}, {1006, "new"}, {205, "newer"}},
         {"Focus 206"},
         {mismatch, SelectAndFocus(205)}},
        {"NoSubstituteOnSet",
         eSET,
         false,
         {{1006, NoSubstituteLeft()}, {205, NoSubstituteLeft()}},
         {"Focus 1006"},
         {Box("Please try some other password!"), SelectAndFocus(1006)}},
        {"NoSubstituteOnChange",
         eCHANGE,
         false,
         {{206, kStored}, {1006, NoSubstituteLeft()}, {205, NoSubstituteLeft()}},
         {"Focus 206"},
         {Box("Please try some other password!"), SelectAndFocus(1006)}},
        {"KeyMissingOnEnter",
         eENTER,
         true,
         {{1006, "right"}},
#if QUENBY_MANAGER_FLAVOUR
         // The prompt flag cannot be read either; like a missing record it reads as set.
         {kReadError, "Check 1008 checked", "Focus 1006"},
#else
         {"Focus 1006"},
#endif
         {kReadError, SelectAndFocus(1006), Box("Invalid Password!")}},
        {"KeyMissingOnSet",
         eSET,
         true,
         {{1006, "new"}, {205, "new"}},
         {"Focus 1006"},
         {Box("Error in writing to the registry!"), SelectAndFocus(1006)}},
        {"KeyMissingOnChange",
         eCHANGE,
         true,
         {{206, "right"}, {1006, "new"}, {205, "new"}},
         {"Focus 206"},
         {kReadError, kReadError, SelectAndFocus(206), Box("Invalid Old Password!")}},
        // Longer than the record holds: refused before anything is written.
        {"TooLongOnSet",
         eSET,
         false,
         {{1006, tooLong}, {205, tooLong}},
         {"Focus 1006"},
         {tooLongMessage, SelectAndFocus(1006)}},
        {"TooLongOnChange",
         eCHANGE,
         false,
         {{206, kStored}, {1006, tooLong}, {205, tooLong}},
         {"Focus 206"},
         {tooLongMessage, SelectAndFocus(1006)}},
        // The record ends at the first zero byte: the rest would be stored in clear.
        {"NulOnSet",
         eSET,
         false,
         {{1006, withNul}, {205, withNul}},
         {"Focus 1006"},
         {nulMessage, SelectAndFocus(1006)}},
        {"NulOnChange",
         eCHANGE,
         false,
         {{206, kStored}, {1006, withNul}, {205, withNul}},
         {"Focus 206"},
         {nulMessage, SelectAndFocus(1006)}},
    };
}

TEST_F(PasswordDlgTest, EveryFailureKeepsTheDialogOpenAndTheRegistryAsItWas) {
    for (const FailureRow& row : FailureRows()) {
        SCOPED_TRACE(row.name);
        // TearDown then SetUp gives each row a fresh hive, since a KeyMissing row deletes the key
        // the next row needs.
        TearDown();
        SetUp();
        Store(kStored, true);
        const std::string before = Record();
        if (row.keyMissing) {
            // Deleted after Store, so the dialog finds neither key nor record, and the final check
            // expects the record still absent.
            ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey), ERROR_SUCCESS);
        }
        // The expectation follows the dialog's order: shown, onOpen, each typed text, the OK
        // click, the failure lines, Escape, then the end with Cancel.
        Lines expected = {"Dialog " + std::to_string(CPasswordDlg::TemplateFor(row.mode)) + " \"" +
                          Caption(row.mode) + "\" shown"};
        expected.insert(expected.end(), row.onOpen.begin(), row.onOpen.end());
        for (const auto& [id, text] : row.typed) {
            Type(id, text);
            expected.push_back(Typed(id, text));
        }
        // Escape is queued after OK so that the dialog, kept open by the failure, still has a way
        // to close.
        backend().QueueClick(IDOK);
        expected.push_back(kClickOk);
        expected.insert(expected.end(), row.afterOk.begin(), row.afterOk.end());
        backend().QueueEscape();
        expected.push_back("User presses Escape");
        expected.push_back("Dialog " + std::to_string(CPasswordDlg::TemplateFor(row.mode)) +
                           " ended -> Cancel");

        EXPECT_EQ(Run(row.mode), IDCANCEL);
        // Both sides are flattened, since rows hold two-line entries from SelectAndFocus.
        EXPECT_EQ(Transcript(), Flatten(expected));
        if (row.keyMissing) {
            // Starts true, so the check fails unless ReadRaw reports the value absent.
            bool found = true;
            ReadRaw(kKey, "AppValue", &found);
            EXPECT_FALSE(found);
        } else {
            EXPECT_EQ(Record(), before);
        }
    }
}

TEST_F(PasswordDlgTest, EnterAcceptsThePasswordIgnoringCase) {
    struct Case {
        bool stored;  // the prompt flag before
        bool click;   // the user toggles the check box
        const char* typed;
        bool after;  // the prompt flag after OK
    } cases[] = {
#if QUENBY_MANAGER_FLAVOUR
        {true, false, "Right", true},
        {true, true, "RIGHT", false},
        {false, true, "right", true},
        {false, false, "rIGHT", false},
#else
        // The server's template has no check box and its OK writes no flag.
        {true, false, "Right", true},
        {false, false, "RIGHT", false},
#endif
    };
    // No TearDown between cases: Store overwrites the record and its flag each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Store(kStored, c.stored);
        Type(1006, c.typed);
        if (c.click) {
            // Toggles the box, so the flag after OK is the opposite of the stored one: the true,
            // true, RIGHT row starts with ? and must end with =.
            backend().QueueClick(1008);
        }
        backend().QueueClick(IDOK);
        EXPECT_EQ(Run(eENTER), IDOK);
        EXPECT_TRUE(backend().MessageTexts().empty());
        // The password part stays as stored whatever case was typed; only the flag character may
        // change.
        EXPECT_EQ(Record(), Enciphered(kStored) + (c.after ? "?" : "=") + std::string(1, '\0'));
        EXPECT_TRUE(CheckPassword(kStored));
    }
}

TEST_F(PasswordDlgTest, EnterShowsTheStoredPromptFlag) {
    for (bool prompt : {true, false}) {
        Store(kStored, prompt);
        backend().QueueEscape();
        EXPECT_EQ(Run(eENTER), IDCANCEL);
        const Lines lines = Transcript();
        const bool shownChecked =
            std::find(lines.begin(), lines.end(), "Check 1008 checked") != lines.end();
        // In the server build the macro is false, so even a set flag must not show the box
        // checked.
        EXPECT_EQ(shownChecked, prompt && QUENBY_MANAGER_FLAVOUR) << prompt;
    }
}

TEST_F(PasswordDlgTest, EnterLetsTheUserTryAgain) {
    Store(kStored, false);
    Type(1006, "wrong");
    backend().QueueClick(IDOK);
    // Queued after the failed OK: the dialog stays open and takes this second text, then Enter
    // presses button 1, which is OK.
    Type(1006, kStored);
    backend().QueueEnter();
    EXPECT_EQ(Run(eENTER), IDOK);
    // 142 is the ENTER template's number; a wrong entry first selects and focuses the field, then
    // shows the message.
    EXPECT_EQ(Transcript(), (Lines{
                                "Dialog 142 \"Quenby - Password\" shown",
                                "Focus 1006",
                                Typed(1006, "wrong"),
                                kClickOk,
                                "Select 1006 0..end",
                                "Focus 1006",
                                Box("Invalid Password!"),
                                Typed(1006, kStored),
                                "User presses Enter (presses 1)",
                                "Dialog 142 ended -> OK",
                            }));
}

TEST_F(PasswordDlgTest, SetStoresTheFirstTextAndTheBox) {
    struct Case {
        const char* password;
        const char* retyped;
        bool click;
        std::string record;
    } cases[] = {
        {"secret", "SECRET", false, Enciphered("secret") + "="},
        {"Secret", "secret", true, Enciphered("Secret") + "?"},
        {"", "", false, "="},
    };
    // The retyped text differs only in case and is accepted; the record keeps the first field's
    // case, and a click on the box turns = into ?.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        Type(1006, c.password);
        Type(205, c.retyped);
        if (c.click) {
            backend().QueueClick(1008);
        }
        backend().QueueClick(IDOK);
        EXPECT_EQ(Run(eSET), IDOK);
        EXPECT_TRUE(backend().MessageTexts().empty());
        // The empty password yields a record of only = and the NUL.
        EXPECT_EQ(Record(), c.record + std::string(1, '\0'));
    }
}

TEST_F(PasswordDlgTest, AnEmptyPasswordLetsEveryEntryIn) {
    Type(1006, "");
    Type(205, "");
    backend().QueueClick(IDOK);
    ASSERT_EQ(Run(eSET), IDOK);
    // Both runs use the record left by the eSET run; an empty and a non-empty entry are both
    // accepted.
    for (const char* entry : {"", "anything"}) {
        Type(1006, entry);
        backend().QueueClick(IDOK);
        EXPECT_EQ(Run(eENTER), IDOK) << entry;
    }
}

TEST_F(PasswordDlgTest, SetTakesTheLongestPasswordTheRecordHolds) {
    const std::string longest(kMaxPasswordLength, 'p');
    Type(1006, longest);
    Type(205, longest);
    backend().QueueClick(IDOK);
    EXPECT_EQ(Run(eSET), IDOK);
    // 258 password bytes, the flag character and the NUL make 260.
    EXPECT_EQ(Record().size(), 260u);
    EXPECT_TRUE(CheckPassword(longest));
}

TEST_F(PasswordDlgTest, ChangeKeepsThePromptFlag) {
    for (bool prompt : {true, false}) {
        SCOPED_TRACE(prompt);
        Store(kStored, prompt);
        // The old password typed in other case is accepted; new and retype differ only in case,
        // and the record keeps Newer as typed into 1006.
        Type(206, "RIGHT");
        Type(1006, "Newer");
        Type(205, "newer");
        backend().QueueClick(IDOK);
        EXPECT_EQ(Run(eCHANGE), IDOK);
        EXPECT_TRUE(backend().MessageTexts().empty());
        EXPECT_EQ(Record(), Enciphered("Newer") + (prompt ? "?" : "=") + std::string(1, '\0'));
        EXPECT_FALSE(CheckPassword(kStored));
    }
}

TEST_F(PasswordDlgTest, CancellingNeverWrites) {
    struct Case {
        ePWD_MODE mode;
        // Pointer to a backend member, so each case picks Escape or the close box and the loop
        // calls it through .*.
        void (ui::ScriptedBackend::*step)();
    } cases[] = {
        {eENTER, &ui::ScriptedBackend::QueueEscape},
        {eENTER, &ui::ScriptedBackend::QueueCloseBox},
        {eSET, &ui::ScriptedBackend::QueueEscape},
        {eCHANGE, &ui::ScriptedBackend::QueueCloseBox},
    };
    for (const Case& c : cases) {
        Store(kStored, false);
        const std::string before = Record();
        Type(1006, "other");
        Type(205, "other");
        if (c.mode == eENTER) {
            backend().QueueClick(1008);  // a changed box is not stored either
        }
        (backend().*c.step)();
        EXPECT_EQ(Run(c.mode), IDCANCEL) << c.mode;
        EXPECT_EQ(Record(), before) << c.mode;
        EXPECT_TRUE(backend().MessageTexts().empty());
    }
    Store(kStored, true);
    // The Cancel button as a third way out; only the return value is checked here.
    backend().QueueClick(IDCANCEL);
    EXPECT_EQ(Run(eSET), IDCANCEL) << "the Cancel button";
}

}  // namespace
