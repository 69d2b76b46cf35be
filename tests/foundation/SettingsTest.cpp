// Built into both the program's and the server module's foundation: the record must
// come out the same from either.
#include <gtest/gtest.h>

#include <cstring>

#include "Crypto.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "ui/ScriptedBackend.h"

namespace {

// AppValue (the record) and SetChar live under this key.
constexpr const char* kKey = "SOFTWARE\\Quenby";
const std::string kReadError = "Error in reading from the registry!";

// This mirrors how the record's password part is produced: one ConvertBuffer pass from key byte 0.
std::string Enciphered(const std::string& plain) {
    std::string s = plain;
    CCrypto().ConvertBuffer(reinterpret_cast<unsigned char*>(s.data()), static_cast<short>(s.size()));
    return s;
}

class SettingsTest : public qbtest::TempEnvironment {
protected:
    void SetUp() override {
        TempEnvironment::SetUp();
        CreateKey(kKey);
    }
    std::string Record() { return ReadRaw(kKey, "AppValue"); }
    // 0xFFFFFFFF stands for a value that is missing or not 4 bytes long, so it can't be mistaken
    // for SetChar 0.
    DWORD SetChar() {
        const std::string raw = ReadRaw(kKey, "SetChar");
        DWORD v = 0xFFFFFFFF;
        if (raw.size() == 4) {
            std::memcpy(&v, raw.data(), 4);
        }
        return v;
    }
    // The backend records each message box in its transcript instead of showing it. Tests compare
    // the texts, captions and flags.
    ui::ScriptedBackend backend;
    ui::ScopedBackend scope{backend};
};

// The record is the enciphered password, then '=' for prompt off or '?' for prompt on, then a zero
// byte. SetChar is 0 when no enciphered byte is zero. A successful save shows nothing.
TEST_F(SettingsTest, RecordIsEncipheredPasswordFlagAndZero) {
    ASSERT_TRUE(SavePassword("abc", false));
    EXPECT_EQ(Record(), Enciphered("abc") + std::string("=\0", 2));
    EXPECT_EQ(SetChar(), 0u);
    ASSERT_TRUE(SavePassword("abc", true));
    EXPECT_EQ(Record(), Enciphered("abc") + std::string("?\0", 2));
    EXPECT_TRUE(backend.transcript().empty());
}

// A zero in the cipher would end the record early. Each zero is therefore replaced by the first
// candidate character that does not already occur in the cipher, and that character goes to
// SetChar so CheckPassword can undo the replacement.
TEST_F(SettingsTest, ZeroBytesGetTheFirstFreeSubstitute) {
    struct Case {
        std::string password;
        char substitute;
    } cases[] = {
        {"Q", '+'},             // 'Q' ^ key[0] == 0
        {"QW", '+'},            // two zeros, one substitute
        {"Q|", '-'},            // '|' ^ 'W' == '+', so '+' is taken
        {"xQWN", '+'},          // no byte equals its key letter: SetChar 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SavePassword(c.password, true)) << c.password;
        std::string expected = Enciphered(c.password);
        // SetChar holds the substitute only when a zero was actually replaced; otherwise it is 0.
        const bool hadZero = expected.find('\0') != std::string::npos;
        for (char& ch : expected) {
            if (ch == '\0') {
                ch = c.substitute;
            }
        }
        EXPECT_EQ(Record(), expected + std::string("?\0", 2)) << c.password;
        EXPECT_EQ(SetChar(), hadZero ? static_cast<DWORD>(c.substitute) : 0u) << c.password;
        EXPECT_TRUE(CheckPassword(c.password)) << c.password;
    }
}

// Password byte i is candidate i XOR key byte i, so the cipher contains every candidate in list
// order. One more byte equal to its key byte enciphers to zero and needs a substitute. With the
// test's full candidate list "+-_|~S=q38A" taken, the save must refuse with one message and leave
// AppValue as it was.
TEST_F(SettingsTest, NoSubstituteLeftRefusesBeforeOpeningTheKey) {
    const std::string candidates = "+-_|~S=q38A";
    std::string password;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        password.push_back(static_cast<char>(candidates[i] ^ CCrypto::kKey[i]));
    }
    password.push_back(CCrypto::kKey[candidates.size()]);  // enciphers to zero
    SetString(kKey, "AppValue", "before");
    EXPECT_FALSE(SavePassword(password, true));
    EXPECT_EQ(backend.MessageTexts(), std::vector<std::string>{"Please try some other password!"});
    // The raw value includes its terminating zero, as written by SetString.
    EXPECT_EQ(Record(), std::string("before\0", 7));
}

// 260 bytes is kMaxPasswordLength plus the flag plus the zero. One more character is refused with
// a single exclamation box (flag 0x30, the Win32 MB_ICONEXCLAMATION value), and the stored record
// stays unchanged.
TEST_F(SettingsTest, LengthLimitsOfTheRecord) {
    const std::string longest(kMaxPasswordLength, 'p');
    ASSERT_TRUE(SavePassword(longest, false));
    EXPECT_EQ(Record().size(), 260u);
    EXPECT_TRUE(CheckPassword(longest));
    EXPECT_FALSE(SavePassword(longest + "p", false));
    ASSERT_EQ(backend.transcript().size(), 1u);
    EXPECT_EQ(backend.transcript()[0].caption, "Quenby");
    EXPECT_EQ(backend.transcript()[0].flags, 0x30u);
    EXPECT_EQ(Record().size(), 260u) << "nothing written";
}

// The record ends at its first zero byte: the bytes after a NUL in a password were
// copied into it in clear. Such a password is refused before anything is written.
TEST_F(SettingsTest, APasswordWithANulIsRefused) {
    // SetChar is preset to '+' to show that a refused save does not rewrite it either.
    SetString(kKey, "AppValue", "before");
    SetDword(kKey, "SetChar", 0x2B);
    for (const std::string& password :
         {std::string("\0", 1), std::string("ab\0secret", 9), std::string("abc\0", 4)}) {
        // The transcript is cleared on each pass so that the count of one box belongs to this
        // password alone.
        backend.ClearTranscript();
        EXPECT_FALSE(SavePassword(password, true));
        EXPECT_EQ(backend.MessageTexts(),
                  std::vector<std::string>{
                      "The password contains a NUL character! Please use a password without it."});
        ASSERT_EQ(backend.transcript().size(), 1u);
        EXPECT_EQ(backend.transcript()[0].caption, "Quenby");
        EXPECT_EQ(backend.transcript()[0].flags, 0x30u);
        EXPECT_EQ(Record(), std::string("before\0", 7)) << "nothing written";
        EXPECT_EQ(SetChar(), 0x2Bu);
    }
}

// Before any save the value is missing, so no password is set. An empty password stores only the
// flag and the zero, and then every entry is accepted.
TEST_F(SettingsTest, EmptyPasswordIsSetAndAcceptsAnyEntry) {
    EXPECT_FALSE(IsPasswordSet());
    ASSERT_TRUE(SavePassword("", true));
    EXPECT_EQ(Record(), std::string("?\0", 2));
    EXPECT_EQ(SetChar(), 0u);
    EXPECT_TRUE(IsPasswordSet());
    EXPECT_TRUE(CheckPassword(""));
    EXPECT_TRUE(CheckPassword("anything"));
}

// The case of non-ASCII letters is ignored too: ä (C3 A4) matches Ä (C3 84). A shorter or longer
// entry still fails.
TEST_F(SettingsTest, CheckPasswordIgnoresCaseOnly) {
    ASSERT_TRUE(SavePassword("Secret\xC3\xA4", true));  // Secretä
    EXPECT_TRUE(CheckPassword("sECRET\xC3\x84"));
    EXPECT_FALSE(CheckPassword("Secret"));
    EXPECT_FALSE(CheckPassword("Secret\xC3\xA4x"));
    EXPECT_TRUE(backend.transcript().empty()) << "a wrong password shows nothing here";
}

// Three kinds of records are refused silently: a SetChar outside the substitutes, an over-long
// AppValue, and a missing SetChar even when AppValue looks valid.
TEST_F(SettingsTest, CheckPasswordRejectsRecordsItCannotTrust) {
    ASSERT_TRUE(SavePassword("Q", true));  // stored with '+' as substitute
    SetDword(kKey, "SetChar", 0x3F);       // '?' is no substitute of ours
    EXPECT_FALSE(CheckPassword("Q"));
    SetString(kKey, "AppValue", std::string(300, 'x'));  // longer than the buffer
    SetDword(kKey, "SetChar", 0);
    EXPECT_FALSE(CheckPassword(std::string(299, 'x')));
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key);
    RegDeleteValueA(key, "SetChar");
    RegCloseKey(key);
    SetString(kKey, "AppValue", "x?");
    EXPECT_FALSE(CheckPassword("")) << "SetChar missing";
    EXPECT_TRUE(backend.transcript().empty());
}

// Only '=' before the terminating zero turns prompting off. A missing value, an empty one or any
// other character means prompting stays on. The cases run in order, so the missing-value case must
// come first.
TEST_F(SettingsTest, PromptFlagIsTheLastCharacter) {
    struct Case {
        const char* record;  // nullptr: value missing
        bool prompt;
    } cases[] = {{nullptr, true}, {"", true}, {"xy?", true}, {"xy=", false}, {"xy!", true}};
    for (const Case& c : cases) {
        if (c.record != nullptr) {
            SetString(kKey, "AppValue", c.record);
        }
        EXPECT_EQ(GetPromptFlag(), c.prompt) << (c.record ? c.record : "(missing)");
    }
}

// With the key gone, each of the three readers shows the read error once. SavePassword does not
// recreate the key; it shows the write error.
TEST_F(SettingsTest, MissingKeyShowsTheRegistryMessages) {
    HKEY root = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS, &root);
    RegDeleteTreeA(root, "Quenby");
    RegCloseKey(root);
    EXPECT_FALSE(IsPasswordSet());
    EXPECT_TRUE(GetPromptFlag());
    EXPECT_FALSE(CheckPassword("x"));
    EXPECT_FALSE(SavePassword("x", true));
    EXPECT_EQ(backend.MessageTexts(),
              (std::vector<std::string>{kReadError, kReadError, kReadError,
                                        "Error in writing to the registry!"}));
    for (const ui::UiEvent& e : backend.transcript()) {
        EXPECT_EQ(e.caption, "Quenby");
        EXPECT_EQ(e.flags, 0x30u);
    }
}

#if QUENBY_MANAGER_FLAVOUR
// Without a record, SetPromptFlag writes nothing. With one, only the flag byte two places from the
// end becomes '='. The substitute stays valid, so the case-folded password still checks.
TEST_F(SettingsTest, SetPromptFlagChangesOnlyTheLastCharacter) {
    SetPromptFlag(false);
    EXPECT_EQ(Record(), "") << "no record: nothing written";
    ASSERT_TRUE(SavePassword("Q|abc", true));
    const std::string before = Record();
    SetPromptFlag(false);
    std::string expected = before;
    expected[expected.size() - 2] = '=';
    EXPECT_EQ(Record(), expected);
    EXPECT_TRUE(CheckPassword("q|ABC"));
    EXPECT_FALSE(GetPromptFlag());
}

// A second call returns false, so the first call consumes the marker. This works whether FIRSTRUN
// is a string or a DWORD.
TEST_F(SettingsTest, FirstRunIsTrueOnceWhateverTheMarkersType) {
    EXPECT_FALSE(IsFirstRun());
    SetString(kKey, "FIRSTRUN", "any");
    EXPECT_TRUE(IsFirstRun());
    EXPECT_FALSE(IsFirstRun());
    SetDword(kKey, "FIRSTRUN", 1);
    EXPECT_TRUE(IsFirstRun());
    EXPECT_FALSE(IsFirstRun());
    EXPECT_TRUE(backend.transcript().empty());
}
#endif

}  // namespace
