// Export and import of the identity store through the control, with the file dialogs
// answered by the scripted UI: the copy, the file-name rule, the merge, and what a
// cancel, a missing file or a broken file does.
#include <gtest/gtest.h>

#include <filesystem>

#include "InstalledServer.h"
#include "ui/MessageBox.h"

namespace {

using qbtest::Call;
using qbtest::CallResult;
using qbtest::DescribeStore;
using Lines = std::vector<std::string>;

// Shown when the chosen file name is not exactly QbIDStorage.cfg; the file dialog is then shown
// again.
constexpr const char* kWrongName = "Please Save the Identity file as QbIDStorage.cfg";
// The server's texts are compared exactly, spelling included.
constexpr const char* kExported = "Identity databse Exported Successfully";
// Shown by Import when nothing exists at the chosen path.
constexpr const char* kNotThere = "The selected location does not contains the file to be imported";
constexpr const char* kImported = "Identity databse Imported Successfully";

// Fixture with a usb folder beside the install folder to export to and import from.
class ImportExportTest : public qbtest::InstalledControlTest {
  protected:
    void SetUp() override {
        InstalledControlTest::SetUp();
        // Created before each test, so any test can place files there.
        std::filesystem::create_directories(Path("usb"));
    }
    // The texts of the message boxes shown, without the file dialog's own question
    // before it replaces a file.
    Lines Messages() const {
        Lines texts;
        for (const std::string& t : ui_.MessageTexts()) {
            if (t.find("already exists") == std::string::npos)
                texts.push_back(t);
        }
        return texts;
    }
    // Does not check the HRESULT, so tests can expect a failure.
    CallResult Run(const char16_t* member) { return Call(control_.get(), member); }
    LONG Count() { return qbtest::Get(control_.get(), u"Count").number; }
    // The file dialogs shown, as their transcript lines.
    Lines Dialogs() const {
        Lines shown;
        for (const std::string& line : ui_.Lines()) {
            if (line.rfind("FileDialog ", 0) == 0)
                shown.push_back(line);
        }
        return shown;
    }
};

TEST_F(ImportExportTest, ExportCopiesTheStoreUnchanged) {
    qbtest::WriteStore(IdentityStore(), {{"Home", true, {{"City", "Bern"}}}});
    qbtest::WriteStore(PasscardStore(), {{"Bank", true, {{"PIN", "1"}}}});
    // Kept to show that the exported file and the store are byte-for-byte the same.
    const std::string store = qbtest::ReadFile(IdentityStore());
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    EXPECT_EQ(Run(u"Export").hr, S_OK);
    EXPECT_EQ(qbtest::ReadFile(Path("usb/QbIDStorage.cfg")), store);
    EXPECT_EQ(ui_.MessageTexts(), Lines{kExported});
    // Flags 0x1802 are OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and OFN_OVERWRITEPROMPT; the import's
    // 0x1800 lacks the overwrite prompt.
    EXPECT_EQ(Dialogs(), Lines{"FileDialog save \"QbIDStorage.cfg\" filter \"Database Files "
                               "(*.cfg)|*.CFG||\" flags 0x1802 shown"});
    EXPECT_EQ(ui_.Lines().back(),
              "MessageBox \"Quenby\" 0x0 \"" + std::string(kExported) + "\" -> OK");
    EXPECT_EQ(qbtest::ReadFile(IdentityStore()), store);
    EXPECT_EQ(DataFolderFiles(), (Lines{"QbIDStorage.cfg", "QbPASStorage.cfg"}));
    // Export copies the file without loading the list.
    EXPECT_EQ(Count(), 0) << "the list is not read";
    // Over an existing file, the dialog asks first.
    qbtest::WriteStore(IdentityStore(), {{"Work", true, {}}});
    ui_.ClearTranscript();
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    // Answers the dialog's replace question.
    ui_.QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(u"Export").hr, S_OK);
    EXPECT_EQ(qbtest::ReadFile(Path("usb/QbIDStorage.cfg")), qbtest::ReadFile(IdentityStore()));
    EXPECT_EQ(ui_.MessageTexts(),
              (Lines{"QbIDStorage.cfg already exists.\nDo you want to replace it?", kExported}));
}

// Runs Import and then Export with three refused names before the right one, checking that every
// refusal reopens the dialog.
TEST_F(ImportExportTest, OnlyTheNameQbIDStorageCfgIsTaken) {
    qbtest::WriteStore(IdentityStore(), {{"Home", true, {{"City", "Bern"}}}});
    qbtest::WriteStore(Path("usb/QbIDStorage.cfg"), {{"Gym", true, {}}});
    const struct {
        const char16_t* member;
        const char* last;
        int replacePrompts;  // an export asks before it replaces an existing file
    } cases[] = {{u"Import", kImported, 0}, {u"Export", kExported, 4}};
    for (const auto& c : cases) {
        ui_.ClearTranscript();
        // Differences in case count: qbidstorage.cfg and QbIDStorage.CFG are refused just like
        // store.cfg.
        for (const char* wrong : {"usb/qbidstorage.cfg", "usb/QbIDStorage.CFG", "usb/store.cfg"}) {
            qbtest::WriteFile(Path(wrong), "");
            ui_.QueueFileDialogAnswer(Path(wrong));
        }
        ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
        for (int i = 0; i < c.replacePrompts; ++i)
            ui_.QueueMessageBoxAnswer(IDYES);
        EXPECT_EQ(Run(c.member).hr, S_OK);
        // Three refusals and then the success text; so four dialogs in all.
        EXPECT_EQ(Messages(), (Lines{kWrongName, kWrongName, kWrongName, c.last}));
        EXPECT_EQ(Dialogs().size(), 4u);
        EXPECT_EQ(ui_.PendingAnswers(), 0u);
    }
    // The import merged Gym in, and the export then copied that merged store.
    EXPECT_EQ(DescribeStore(IdentityStore()), "Gym{} Home{City=Bern}");
    EXPECT_EQ(qbtest::ReadFile(Path("usb/QbIDStorage.cfg")), qbtest::ReadFile(IdentityStore()));
}

TEST_F(ImportExportTest, CancelEndsEitherOperationQuietly) {
    qbtest::WriteStore(IdentityStore(), {{"Home", true, {{"City", "Bern"}}}});
    qbtest::WriteStore(Path("usb/QbIDStorage.cfg"), {{"Gym", true, {}}});
    qbtest::WriteFile(Path("usb/other.cfg"), "x");
    const std::string store = qbtest::ReadFile(IdentityStore());
    const std::string file = qbtest::ReadFile(Path("usb/QbIDStorage.cfg"));
    const struct {
        const char16_t* member;
        std::vector<const char*> answers;  // nullptr: Cancel
        Lines messages;
        bool replacePrompt;  // an export asks before it takes the existing other.cfg
    } cases[] = {
        {u"Export", {nullptr}, {}, false},
        {u"Import", {nullptr}, {}, false},
        {u"Export", {"usb/other.cfg", nullptr}, {kWrongName}, true},
        {u"Import", {"usb/other.cfg", nullptr}, {kWrongName}, false},
    };
    for (const auto& c : cases) {
        ui_.ClearTranscript();
        for (const char* answer : c.answers) {
            if (answer == nullptr)
                ui_.QueueFileDialogCancel();
            else
                ui_.QueueFileDialogAnswer(Path(answer));
        }
        if (c.replacePrompt)
            ui_.QueueMessageBoxAnswer(IDYES);
        EXPECT_EQ(Run(c.member).hr, S_OK);
        EXPECT_EQ(Messages(), c.messages);
        // Every queued dialog answer and box answer was used.
        EXPECT_EQ(ui_.PendingFileAnswers(), 0u);
        EXPECT_EQ(ui_.PendingAnswers(), 0u);
        EXPECT_EQ(qbtest::ReadFile(IdentityStore()), store);
        EXPECT_EQ(qbtest::ReadFile(Path("usb/QbIDStorage.cfg")), file);
        EXPECT_EQ(qbtest::ReadFile(Path("usb/other.cfg")), "x");
    }
    // Neither member loads the list.
    EXPECT_EQ(Count(), 0);
}

TEST_F(ImportExportTest, ExportRefusesWhatWouldDestroyOrNotBeTheStore) {
    // No store yet: nothing to export.
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    EXPECT_EQ(Run(u"Export").hr, S_OK);
    // Without a store no file is written at the chosen path.
    EXPECT_EQ(ui_.MessageTexts(), Lines{"There is no Identity database to export yet."});
    EXPECT_FALSE(std::filesystem::exists(Path("usb/QbIDStorage.cfg")));

    // The store itself as the destination.
    qbtest::WriteStore(IdentityStore(), {{"Home", true, {{"City", "Bern"}}}});
    const std::string store = qbtest::ReadFile(IdentityStore());
    ui_.ClearTranscript();
    // The store is itself named QbIDStorage.cfg, so it passes the name rule.
    ui_.QueueFileDialogAnswer(IdentityStore());
    // The store exists, so the replace question comes first.
    ui_.QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(u"Export").hr, S_OK);
    EXPECT_EQ(ui_.MessageTexts().back(),
              "The Identity database cannot be exported onto itself. Please choose another "
              "location.");
    EXPECT_EQ(qbtest::ReadFile(IdentityStore()), store);

    // A destination that cannot be written: the copy says so and changes nothing.
    std::filesystem::create_directories(Path("usb/QbIDStorage.cfg"));
    ui_.ClearTranscript();
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    ui_.QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(u"Export").hr, S_OK);
    EXPECT_EQ(ui_.Lines().back(), "MessageBox \"Quenby\" 0x0 \"Unable to write the file " +
                                      Path("usb/QbIDStorage.cfg") +
                                      ". Nothing was copied.\" -> OK");
    EXPECT_TRUE(std::filesystem::is_directory(Path("usb/QbIDStorage.cfg")));
    // Only the folder itself is in usb.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("usb")),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left beside the destination";
    EXPECT_EQ(qbtest::ReadFile(IdentityStore()), store);
}

TEST_F(ImportExportTest, ImportIntoAnInstallationWithoutStoreTakesTheFileUnchanged) {
    qbtest::WriteStore(Path("usb/QbIDStorage.cfg"), {{"Home", true, {{"City", "Bern"}}}});
    // Bytes after the last entry are no fault; they come along unchanged.
    const std::string file = qbtest::ReadFile(Path("usb/QbIDStorage.cfg")) + "trailing";
    qbtest::WriteFile(Path("usb/QbIDStorage.cfg"), file);
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    EXPECT_EQ(Run(u"Import").hr, S_OK);
    // Without a store the file becomes the store byte for byte.
    EXPECT_EQ(qbtest::ReadFile(IdentityStore()), file);
    EXPECT_EQ(ui_.MessageTexts(), Lines{kImported});
    EXPECT_EQ(Dialogs(), Lines{"FileDialog save \"QbIDStorage.cfg\" filter \"Database Files "
                               "(*.cfg)|*.CFG||\" flags 0x1800 shown"});
    // Import does not load the list; the KeyValue read below does, and finds Home.
    EXPECT_EQ(Count(), 0) << "the list waits for its next load";
    EXPECT_EQ(DataFolderFiles(), Lines{"QbIDStorage.cfg"});
    EXPECT_EQ(qbtest::Get(control_.get(), u"KeyValue").text, "Home");
}

// Without a store, a file that is no store used to become the store, and every later
// load and import failed on it. It is read first now, and refused.
TEST_F(ImportExportTest, ImportIntoAnInstallationWithoutStoreRefusesABrokenFile) {
    // Three files that must not become the store, each with its label.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not enciphered store bytes", "bytes that are not deciphered"},
        {"empty", ""},
        {"cut inside an entry", std::string("\x01\x00\x05", 3)},
    };
    for (const auto& c : cases) {
        qbtest::WriteFile(Path("usb/QbIDStorage.cfg"), c.bytes);
        ui_.ClearTranscript();
        ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
        const CallResult r = Run(u"Import");
        // The error names the failing byte position and the chosen path.
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << c.what;
        EXPECT_NE(r.error.find("Format error at byte"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(Path("usb/QbIDStorage.cfg")), std::string::npos) << r.error;
        EXPECT_EQ(ui_.MessageTexts(), Lines{}) << "no success is claimed: " << c.what;
        // The data folder stays empty and the source file is unchanged.
        EXPECT_EQ(DataFolderFiles(), Lines{}) << "no store is made: " << c.what;
        EXPECT_EQ(qbtest::ReadFile(Path("usb/QbIDStorage.cfg")), c.bytes) << c.what;
    }
    // The control goes on working.
    EXPECT_EQ(qbtest::Get(control_.get(), u"KeyValue").text, "");
}

// A path that passes the name rule but holds no file gives kNotThere and creates no store.
TEST_F(ImportExportTest, ImportNeedsAFileAtThePathChosen) {
    qbtest::WriteStore(Path("usb/wrong.cfg"), {{"Gym", true, {}}});
    const struct {
        std::vector<const char*> answers;
        Lines messages;
    } cases[] = {
        {{"usb/QbIDStorage.cfg"}, {kNotThere}},
        // A path chosen again after the name was refused is checked as well.
        {{"usb/wrong.cfg", "usb/QbIDStorage.cfg"}, {kWrongName, kNotThere}},
    };
    for (const auto& c : cases) {
        ui_.ClearTranscript();
        for (const char* answer : c.answers)
            ui_.QueueFileDialogAnswer(Path(answer));
        EXPECT_EQ(Run(u"Import").hr, S_OK);
        EXPECT_EQ(ui_.MessageTexts(), c.messages);
        // No store is created in either case.
        EXPECT_EQ(DataFolderFiles(), Lines{});
    }
}

// Import merges by name: an identity in both is replaced as a whole by the file's version, names
// only in the file are added, and the rest stay.
TEST_F(ImportExportTest, ImportMergesByNameWithTheFilesVersionWinning) {
    qbtest::WriteStore(IdentityStore(),
                       {{"Home", true, {{"Street", "Gasse 1"}, {"Zip", "3000"}, {"Phone", "031"}}},
                        {"Work", true, {{"City", "Zug"}}}});
    qbtest::WriteStore(PasscardStore(), {{"Bank", true, {{"PIN", "1"}}}});
    const std::string cards = qbtest::ReadFile(PasscardStore());
    qbtest::WriteStore(Path("usb/QbIDStorage.cfg"),
                       {{"Home", true, {{"City", "Bern"}}}, {"Gym", false, {}}});
    // The page has listed the identities and has a field pending.
    EXPECT_EQ(qbtest::Get(control_.get(), u"KeyValue").text, "Work");
    EXPECT_EQ(
        Call(control_.get(), u"SetKeyValue", {qbtest::Text(u"Mail"), qbtest::Text(u"a@b")}).hr,
        S_OK);
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    EXPECT_EQ(Run(u"Import").hr, S_OK);
    EXPECT_EQ(ui_.MessageTexts(), Lines{kImported});
    // Home loses Street, Zip and Phone; Gym, written without fields, has no braces.
    EXPECT_EQ(DescribeStore(IdentityStore()), "Work{City=Zug} Gym Home{City=Bern}");
    EXPECT_EQ(Count(), 3) << "the list holds the union too";
    EXPECT_EQ(qbtest::ReadFile(PasscardStore()), cards) << "the passcard store is not touched";
    EXPECT_EQ(DataFolderFiles(), (Lines{"QbIDStorage.cfg", "QbPASStorage.cfg"}));
    // The pending field was discarded by the import.
    EXPECT_EQ(
        Call(control_.get(), u"WriteToFile", {qbtest::Text(u"New"), qbtest::Text(u"identity")}).hr,
        S_OK);
    // New is saved without the Mail field.
    EXPECT_EQ(DescribeStore(IdentityStore()), "Work{City=Zug} Gym New Home{City=Bern}");
}

// With a store in place a broken file gives an error that starts with "Import: ", and the store
// stays as it was.
TEST_F(ImportExportTest, ABrokenFileFailsTheImportAndChangesNothing) {
    qbtest::WriteStore(IdentityStore(), {{"Home", true, {{"City", "Bern"}}}});
    const std::string store = qbtest::ReadFile(IdentityStore());
    qbtest::WriteFile(Path("usb/QbIDStorage.cfg"), std::string("\x01\x00\x05", 3));
    ui_.QueueFileDialogAnswer(Path("usb/QbIDStorage.cfg"));
    const CallResult r = Run(u"Import");
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.error.rfind("Import: ", 0), 0u) << r.error;
    // 8 is the length of "Import: ", so some reason follows the prefix.
    EXPECT_GT(r.error.size(), 8u);
    EXPECT_EQ(ui_.MessageTexts(), Lines{}) << "no success is claimed";
    EXPECT_EQ(qbtest::ReadFile(IdentityStore()), store);
    EXPECT_EQ(DataFolderFiles(), Lines{"QbIDStorage.cfg"});
    // The control goes on working.
    EXPECT_EQ(qbtest::Get(control_.get(), u"KeyValue").text, "Home");
}

}  // namespace
