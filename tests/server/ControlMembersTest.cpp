// The IdentityCtr members through the loaded module, in the calling orders a page uses
// them in, and the members that show dialogs, message boxes or reach the environment.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FakeDesktop.h"
#include "InstalledServer.h"
#include "QBStorage.h"
#include "text/CodePage.h"
#include "ui/MessageBox.h"

namespace {

using qbtest::Call;
using qbtest::CallResult;
using qbtest::DescribeStore;
using qbtest::Get;
using qbtest::I4;
using qbtest::Text;
using Lines = std::vector<std::string>;

// Settings key that InstalledServerTest::SetUp fills with the install folder under the value
// "Path"; the hand-over test reads and takes its "Identity" value, and the missing-key test
// deletes the whole key from HKEY_LOCAL_MACHINE.
constexpr const char* kAppPathKey = "SOFTWARE\\Quenby\\AppPath";

// Fixture with one IdentityCtr control per test, plus helpers that report a failed HRESULT with
// its error text but still hand back the result, so a test goes on checking the returned fields.
class ControlMembersTest : public qbtest::InstalledControlTest {
  protected:
    // A call that must succeed; its result.
    CallResult Ok(const char16_t* name, std::vector<VARIANT> args = {}) {
        // Call takes the arguments by value and clears them after the call, so the BSTRs built by
        // Text are freed there and the caller keeps no ownership.
        const CallResult r = Call(control_.get(), name, std::move(args));
        EXPECT_EQ(r.hr, S_OK) << r.error;
        return r;
    }
    // Property read with no arguments, checked the same way as Ok.
    CallResult Property(const char16_t* name) {
        const CallResult r = Get(control_.get(), name);
        EXPECT_EQ(r.hr, S_OK) << r.error;
        return r;
    }
    // The control's state as a page reads it after GetKeyInfo.
    std::string State() {
        // Joins the three reads as KeyName=Value/MapCount; for example, after GetKeyInfo on the
        // Street field of an identity with three fields this gives "Street=Gasse 1/3".
        return Property(u"KeyName").text + "=" + Ok(u"GetValue").text + "/" +
               std::to_string(Ok(u"GetMapCount").number);
    }
};

TEST_F(ControlMembersTest, ListTheIdentities) {
    qbtest::WriteStore(IdentityStore(),
                       {{"Home", true, {}}, {"Office", true, {}}, {"Work", false, {}}});
    // The store is not read when the control is created; only the first KeyValue read loads it.
    EXPECT_EQ(Property(u"Count").number, 0) << "a new control has loaded nothing";
    // Each KeyValue read gives the next identity name; they come back in the reverse of the order
    // WriteStore was given, so Work comes first.
    const CallResult first = Property(u"KeyValue");
    EXPECT_EQ(first.vt, VT_BSTR);
    EXPECT_EQ(first.text, "Work");
    // The count includes Work, which was written without fields.
    const LONG n = Property(u"Count").number;
    ASSERT_EQ(n, 3);
    Lines names{first.text};
    // Starts at 1 because the first name was already read above.
    for (LONG i = 1; i < n; ++i) {
        names.push_back(Property(u"KeyValue").text);
    }
    EXPECT_EQ(names, (Lines{"Work", "Office", "Home"}));
    EXPECT_EQ(Property(u"KeyValue").text, "Work") << "reading on starts again";
    // GetKeyValue lists identities whatever file type it is given.
    EXPECT_EQ(Ok(u"GetKeyValue", {Text(u"Passcards")}).text, "Office");
}

// GetKeyInfo(name, index) returns the number of fields of that identity and puts one field into
// KeyName, Value and MapCount, so a page steps through them by index.
TEST_F(ControlMembersTest, ListTheFieldsOfOneIdentity) {
    qbtest::WriteStore(IdentityStore(),
                       {{"Home", true, {{"Zip", "3000"}, {"City", "Bern"}, {"Street", "Gasse 1"}}},
                        {"Bare", false, {}}});
    // Loads the list first, in the order a page uses.
    Property(u"KeyValue");
    // Index 1 gives the count as VT_I4 and the first field into the state.
    const CallResult n = Ok(u"GetKeyInfo", {Text(u"Home"), I4(1)});
    EXPECT_EQ(n.vt, VT_I4);
    ASSERT_EQ(n.number, 3);
    Lines fields{State()};
    for (LONG k = 1; k < n.number; ++k) {
        // Every later index returns the same count of 3.
        EXPECT_EQ(Ok(u"GetKeyInfo", {Text(u"Home"), I4(k + 1)}).number, 3);
        fields.push_back(State());
    }
    // Fields come back in reverse of the written order Zip, City, Street.
    EXPECT_EQ(fields, (Lines{"Street=Gasse 1/3", "City=Bern/3", "Zip=3000/3"}));
    // Index 7 lies beyond the three fields.
    EXPECT_EQ(Ok(u"GetKeyInfo", {Text(u"Home"), I4(7)}).number, 3);
    EXPECT_EQ(State(), "Street=Gasse 1/3") << "after the last field the first comes again";
    Ok(u"GetKeyInfo", {Text(u"Home"), I4(2)});
    Ok(u"GetKeyInfo", {Text(u"Home"), I4(1)});
    EXPECT_EQ(State(), "Street=Gasse 1/3") << "1 starts over";
    // Nothing to step through: 0, and the state stays.
    for (const char16_t* name : {u"", u"Nobody", u"Bare"}) {
        // An empty name, an unknown name and an identity stored without fields all return 0 and
        // leave the state from the last good call.
        EXPECT_EQ(Ok(u"GetKeyInfo", {Text(name), I4(1)}).number, 0);
        EXPECT_EQ(State(), "Street=Gasse 1/3");
    }
}

// SetProfile shows dialog 201 and returns the typed name; SetKeyValue gathers pending fields;
// WriteToFile saves them under a name into the store chosen by the file type.
TEST_F(ControlMembersTest, CreateOrReplaceAnIdentity) {
    // The scripted UI types the name into dialog 201; the OK click queued after it ends the
    // dialog.
    ui_.QueueType(201, "  Home ");
    ui_.QueueClick(IDOK);
    const CallResult name = Ok(u"SetProfile");
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(name.text, "  Home ") << "the name comes back exactly as typed";
    // Kept as a u16string so the spaces around the name reach WriteToFile unchanged.
    const std::u16string wide = u"  Home ";
    Ok(u"SetKeyValue", {Text(u"City"), Text(u"Bern")});
    Ok(u"SetKeyValue", {Text(u"Zip"), Text(u"3000")});
    // A second Zip replaces the pending one, so 3011 is saved and not 3000.
    Ok(u"SetKeyValue", {Text(u"Zip"), Text(u"3011")});
    // DescribeStore shows an identity as name{key=value,...}.
    Ok(u"WriteToFile", {Text(wide.c_str()), Text(u"identity")});
    EXPECT_EQ(DescribeStore(IdentityStore()), "  Home {City=Bern,Zip=3011}");
    EXPECT_EQ(Property(u"Count").number, 1) << "the save reads the store back";
    // Saving the name again replaces its fields as a whole.
    Ok(u"SetKeyValue", {Text(u"Street"), Text(u"Gasse 1")});
    // The file type is matched without regard to case: "IDENTITY" still writes the identity store.
    Ok(u"WriteToFile", {Text(wide.c_str()), Text(u"IDENTITY")});
    EXPECT_EQ(DescribeStore(IdentityStore()), "  Home {Street=Gasse 1}");
    // Any other file type, the empty one included, is the passcard store.
    Ok(u"SetKeyValue", {Text(u"PIN"), Text(u"1234")});
    // The Bank entry has only PIN, so the pending fields were emptied by the save before.
    Ok(u"WriteToFile", {Text(u"Bank"), Text(u"")});
    EXPECT_EQ(DescribeStore(PasscardStore()), "  Home {Street=Gasse 1} Bank{PIN=1234}")
        << "a save writes the whole list into the store it chose";
    // DataFolderFiles leaves out lock files; both store files now exist.
    EXPECT_EQ(DataFolderFiles(), (Lines{"QbIDStorage.cfg", "QbPASStorage.cfg"}));
}

TEST_F(ControlMembersTest, DeleteAnIdentity) {
    qbtest::WriteStore(IdentityStore(),
                       {{"Home", true, {{"City", "Bern"}}}, {"Work", true, {{"City", "Zug"}}}});
    // Loads the list so the deletion must also update it, as the Count and KeyValue checks below
    // show.
    Property(u"KeyValue");
    Ok(u"DeleteIdentity", {Text(u"Home")});
    EXPECT_EQ(DescribeStore(IdentityStore()), "Work{City=Zug}");
    EXPECT_EQ(Property(u"Count").number, 1);
    EXPECT_EQ(Property(u"KeyValue").text, "Work");
}

TEST_F(ControlMembersTest, StartUpHandOverGivesTheIdentityOnce) {
    // The hand-over value that IdentityToBeSelected reads under the settings key.
    SetString(kAppPathKey, "Identity", "Work");
    EXPECT_EQ(Ok(u"IdentityToBeSelected").text, "Work");
    // Starts true so the check proves that ReadRaw found no value.
    bool found = true;
    ReadRaw(kAppPathKey, "Identity", &found);
    EXPECT_FALSE(found) << "the value is taken";
    const CallResult second = Ok(u"IdentityToBeSelected");
    // A second call returns an empty BSTR, not VT_EMPTY.
    EXPECT_EQ(second.vt, VT_BSTR);
    EXPECT_EQ(second.text, "");
    EXPECT_EQ(Property(u"AppPath").text, InstallFolder()) << "the rest of the key stays";
}

TEST_F(ControlMembersTest, WithoutTheSettingsKeyPathsAreEmpty) {
    // Removes the key and everything under it, including the Path value SetUp wrote.
    ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAppPathKey), ERROR_SUCCESS);
    EXPECT_EQ(Property(u"AppPath").text, "");
    EXPECT_EQ(Ok(u"IdentityToBeSelected").text, "");
    // A missing key makes no message box.
    EXPECT_TRUE(ui_.transcript().empty()) << "no message";
}

TEST_F(ControlMembersTest, ControlStateKeepsWhatWasSet) {
    // Before anything is set: empty texts and a count of 0.
    EXPECT_EQ(Property(u"KeyName").vt, VT_BSTR);
    EXPECT_EQ(State(), "=/0");
    // SetCount feeds GetMapCount directly, without any GetKeyInfo.
    Ok(u"SetCount", {I4(5)});
    const CallResult count = Ok(u"GetMapCount");
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.number, 5);
    Ok(u"SetKeyName", {Text(u"City")});
    Ok(u"SetValue", {Text(u"Bern")});
    EXPECT_EQ(State(), "City=Bern/5");
    // Text(nullptr) passes a null BSTR; KeyName still reads back as an empty VT_BSTR.
    Ok(u"SetKeyName", {Text(nullptr)});
    EXPECT_EQ(Property(u"KeyName").vt, VT_BSTR);
    EXPECT_EQ(State(), "=Bern/5");
    // The control keeps its texts as they came, characters after a zero included.
    VARIANT withZero;
    VariantInit(&withZero);
    withZero.vt = VT_BSTR;
    // SysAllocStringLen with length 3 puts the zero inside the string, followed by b.
    withZero.bstrVal = SysAllocStringLen(u"a\0b", 3);
    Ok(u"SetValue", {withZero});
    // Compared with a 3-character std::string, so the text after the zero is checked too.
    EXPECT_EQ(Ok(u"GetValue").text, std::string("a\0b", 3));
}

// eOK and eYESNO both show the same box for either member: 0x2040 is MB_TASKMODAL with
// MB_ICONINFORMATION, 0x2044 adds MB_YESNO; OK and Yes return 1, No returns 0, and types 0, 3 and
// -1 show nothing and return 0.
TEST_F(ControlMembersTest, MessagesShowTheirTextAndTellWhichButtonWasPressed) {
    const struct {
        const char16_t* member;
        int type;
        int answer;
        LONG result;
        const char* shown;  // nullptr: no box
    } cases[] = {
        {u"ShowErrorMsg", eOK, IDOK, 1, "MessageBox \"Quenby\" 0x2040 \"Saved\" -> OK"},
        {u"ShowErrorMsg", eYESNO, IDYES, 1, "MessageBox \"Quenby\" 0x2044 \"Saved\" -> Yes"},
        {u"ShowErrorMsg", eYESNO, IDNO, 0, "MessageBox \"Quenby\" 0x2044 \"Saved\" -> No"},
        {u"ShowErrorMsg", 0, IDOK, 0, nullptr},
        {u"ShowErrorMsg", 3, IDOK, 0, nullptr},
        {u"ShowInformationMsg", eOK, IDOK, 1, "MessageBox \"Quenby\" 0x2040 \"Saved\" -> OK"},
        {u"ShowInformationMsg", eYESNO, IDYES, 1, "MessageBox \"Quenby\" 0x2044 \"Saved\" -> Yes"},
        {u"ShowInformationMsg", eYESNO, IDNO, 0, "MessageBox \"Quenby\" 0x2044 \"Saved\" -> No"},
        {u"ShowInformationMsg", -1, IDOK, 0, nullptr},
    };
    // An answer is queued only where a box is expected.
    for (const auto& c : cases) {
        ui_.ClearTranscript();
        if (c.shown != nullptr) {
            ui_.QueueMessageBoxAnswer(c.answer);
        }
        const CallResult r = Ok(c.member, {Text(u"Saved"), I4(c.type)});
        EXPECT_EQ(r.number, c.result) << c.type;
        EXPECT_EQ(ui_.Lines(), c.shown != nullptr ? Lines{c.shown} : Lines{}) << c.type;
    }
    // Every queued answer was used, one per box shown.
    EXPECT_EQ(ui_.PendingAnswers(), 0u);
}

// A cancelled SetProfile returns VT_EMPTY and writes no store file.
TEST_F(ControlMembersTest, SetProfileCancelledGivesNoName) {
    ui_.QueueClick(IDCANCEL);
    const CallResult r = Ok(u"SetProfile");
    EXPECT_EQ(r.vt, VT_EMPTY);
    EXPECT_EQ(ui_.Lines().front(), "Dialog 201 \"IDentity\" shown");
    EXPECT_EQ(ui_.Lines().back(), "Dialog 201 ended -> Cancel");
    EXPECT_EQ(DescribeStore(IdentityStore()), "(no file)");
}

// With SetChar set to an empty value dialog 145 is shown; once AppValue also holds a value, dialog
// 204 is shown instead.
TEST_F(ControlMembersTest, ChangePasswordSetsAFirstPasswordOrChangesTheStoredOne) {
    SetString("SOFTWARE\\Quenby", "SetChar", "");
    Ok(u"ChangePassword");
    EXPECT_EQ(ui_.Lines().front(), "Dialog 145 \"Quenby - Set Password\" shown");
    ui_.ClearTranscript();
    SetString("SOFTWARE\\Quenby", "AppValue", "x?");
    Ok(u"ChangePassword");
    EXPECT_EQ(ui_.Lines().front(), "Dialog 204 \"Quenby - Change Password\" shown");
}

// With no click queued, the scripted dialog ends with Cancel.
TEST_F(ControlMembersTest, ShowAboutDlgShowsTheServersAboutBox) {
    Ok(u"ShowAboutDlg");
    EXPECT_EQ(ui_.Lines().front(), "Dialog 100 \"About Quenby\" shown");
    EXPECT_EQ(ui_.Lines().back(), "Dialog 100 ended -> Cancel");
}

TEST_F(ControlMembersTest, GetUserNameIsTheAccountOfTheProcess) {
    // The name of the account of the effective user ID.
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(Ok(u"GetUserName").text, account->pw_name);
}

// A program that records its arguments into $QB_RECORD.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$QB_RECORD.part\"\n"
    "mv \"$QB_RECORD.part\" \"$QB_RECORD\"\n";

// Both programs are the recorder script, so each run leaves the arguments it received in
// record.txt.
TEST_F(ControlMembersTest, HelpAndPasswordGeneratorOpenTheirFilesInTheInstallFolder) {
    std::filesystem::create_directories(Path("app/Bin"));
    std::filesystem::create_directories(Path("app/Help"));
    std::filesystem::create_directories(Path("tools"));
    for (const char* program : {"app/Bin/PassMint.exe", "tools/help-viewer"}) {
        // chmod 0755 makes the script runnable.
        qbtest::WriteFile(Path(program), kRecorder);
        ::chmod(Path(program).c_str(), 0755);
    }
    qbtest::WriteFile(Path("app/Help/Help.chm"), "help");
    // The desktop's help viewer opens the help file.
    qbtest::FakeDesktop desktop(Path("desktop"));
    // Maps *.chm to the help MIME type and that type to the viewer, whose %f takes the file path.
    desktop.AddGlob("application/vnd.ms-htmlhelp", "*.chm");
    desktop.AddApplication("viewer.desktop", Path("tools/help-viewer") + " %f",
                           "application/vnd.ms-htmlhelp");
    ::setenv("QB_RECORD", Path("record.txt").c_str(), 1);
    // Programs start on their own, so this polls for the record, reads it and removes it so the
    // next wait sees only the next run.
    auto recorded = [this] {
        const std::string path = Path("record.txt");
        // 2000 tries of 5 ms is at most about 10 seconds; the recorder's rename from .part makes
        // the file appear whole.
        for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string text = qbtest::ReadFile(path);
        std::filesystem::remove(path);
        return text;
    };
    Ok(u"ShowPasswordGeneratorDlg");
    // Only the program path, so the generator is started with no arguments.
    EXPECT_EQ(recorded(), Path("app/Bin/PassMint.exe") + "\n");
    Ok(u"ShowHelp");
    // The viewer gets the help file from the install folder as its one argument.
    EXPECT_EQ(recorded(), Path("tools/help-viewer") + "\n" + Path("app/Help/Help.chm") + "\n");
    // Neither member shows a box of its own.
    EXPECT_TRUE(ui_.transcript().empty());
    // Nothing there to open: the member says nothing, the shell tells the person.
    std::filesystem::remove(Path("app/Bin/PassMint.exe"));
    Ok(u"ShowPasswordGeneratorDlg");
    EXPECT_EQ(ui_.MessageTexts(),
              std::vector<std::string>{"Cannot find \"" + Path("app/Bin/PassMint.exe") +
                                       "\". It may have been moved or deleted."});
}

// Derives from InstalledServerTest, not InstalledControlTest, so the control is created only after
// the registration is changed.
class ControlWithoutIdentityTest : public qbtest::InstalledServerTest {};

TEST_F(ControlWithoutIdentityTest, StoreMembersFailWhileTheControlStaysUsable) {
    // Points the in-process server of that class ID at a file under gone/ that this test does not
    // create.
    SetString("SOFTWARE\\Classes\\CLSID\\{2A706EC0-52A6-46E8-AE90-221009C59DFD}\\InprocServer32",
              "", Path("gone/QBStorage.so"));
    // IdentityCtr itself is still created.
    com::ComPtr<IDispatch> control = Create(u"QBStorage.IdentityCtr");
    ASSERT_TRUE(control);
    // Members that go through the inner IDentity object; property chooses Get instead of Call.
    const struct {
        const char16_t* name;
        bool property;
        std::vector<VARIANT> args;
    } handedOn[] = {
        {u"Count", true, {}},
        {u"KeyValue", true, {}},
        {u"GetKeyValue", false, {Text(u"identity")}},
        {u"SetKeyValue", false, {Text(u"City"), Text(u"Bern")}},
        {u"WriteToFile", false, {Text(u"Home"), Text(u"identity")}},
        {u"RemoveElements", false, {}},
        {u"DeleteIdentity", false, {Text(u"Home")}},
        {u"ValidatePassword", false, {}},
        {u"Export", false, {}},
        {u"Import", false, {}},
    };
    for (const auto& c : handedOn) {
        const CallResult r =
            c.property ? Get(control.get(), c.name) : Call(control.get(), c.name, c.args);
        // Each fails with DISP_E_EXCEPTION and a description that starts with the member name in
        // UTF-8.
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(r.error, text::ToNarrow(c.name, text::CodePage::Utf8) +
                               ": The control has no IDentity object: the class "
                               "QBStorage.IDentity could not be created.");
    }
    // GetKeyInfo catches the failure and says so itself.
    const CallResult info = Call(control.get(), u"GetKeyInfo", {Text(u"Home"), I4(1)});
    // GetKeyInfo reports S_OK and instead shows an information box (0x40) that names the method.
    EXPECT_EQ(info.hr, S_OK);
    EXPECT_EQ(ui_.Lines(),
              Lines{"MessageBox \"Quenby\" 0x40 \"CIdentityCtr::GetKeyInfo( BSTR bsKey, long "
                    "lCount )\" -> OK"});
    // The rest of the control works.
    EXPECT_EQ(Call(control.get(), u"SetCount", {I4(4)}).hr, S_OK);
    EXPECT_EQ(Call(control.get(), u"GetMapCount").number, 4);
    EXPECT_EQ(Get(control.get(), u"AppPath").text, InstallFolder());
}

}  // namespace
