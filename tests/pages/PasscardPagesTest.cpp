// The passcards view of the pages against the real server module: the stored passcards
// sorted for people with their fields (read through the members' out parameters), the
// editor that adds, changes, reverts and deletes them, and password fields that show as
// dots until asked.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>
#include <cstdio>
#include <map>

#include "EntryMap.h"
#include "PagesFixture.h"
#include "StoreFiles.h"
#include "ui/MessageBox.h"

namespace qbtest {
namespace {

using storetest::Entry;
using Lines = std::vector<std::string>;

// Drives the passcards view of the pages by running JavaScript in the browser's main frame, then
// checks both what the page shows and what the server wrote to the passcard store file. SetUp
// seeds one identity and writes the four passcards below to the store before each test. The
// helpers turn the page's list and rows and the reloaded store into plain names and field lists.
// Fields are sorted by Sorted, so comparisons never depend on row or file order. Every test calls
// Open and OpenPasscards before it touches the view, and message boxes are answered and recorded
// through ui_.
const std::vector<Entry> kPasscards = {
    {"mail.example.org", true, {{"user", "anna"}, {"password", "s3cret!"}}},
    {"bank.example.ch", true, {{"contract", "12-345"}, {"pin", "0000"}, {"user", "amuster"}}},
    {"shop.example.com", true, {{"email", "anna@example.org"}}},
    {"no fields", false, {}},
};
// Names of kPasscards in byte order, the order the list must show: "no fields" falls between
// "mail…" and "shop…" because 'n' sorts after 'm' and before 's'.
const Lines kSorted = {"bank.example.ch", "mail.example.org", "no fields", "shop.example.com"};

// Takes its argument by value and sorts it in place, so callers keep their own order. Uppercase
// sorts before lowercase, which is why the expected maps put "Kennwort" before "contract".
Fields Sorted(Fields fields) {
    std::sort(fields.begin(), fields.end());
    return fields;
}

class PasscardPagesTest : public PagesTest {
  protected:
    // The "Home" identity is what the delete test finds still listed at its end, showing that
    // passcard deletes leave identities alone.
    void SetUp() override {
        PagesTest::SetUp();
        Seed({{"Home", true, {{"City", "Bern"}}}});
        WriteStore(PasscardStore(), kPasscards);
    }
    // name -> sorted fields of the passcard store.
    std::map<std::string, Fields> Stored() const {
        // Loads the file anew on each call, so it sees only what was saved, never unsaved edits on
        // the page.
        EntryMap map;
        store::LoadStore(PasscardStore(), map);
        std::map<std::string, Fields> out;
        // Keyed by name, so entries sharing a name collapse into the last one read.
        for (const Entry& entry : storetest::Enumerate(map)) {
            out[entry.name] = Sorted(Fields(entry.fields.begin(), entry.fields.end()));
        }
        return out;
    }
    // Builds the same name-to-sorted-fields shape from the seed data, for comparing with Stored();
    // "no fields" maps to an empty list.
    std::map<std::string, Fields> Seeded() const {
        std::map<std::string, Fields> out;
        for (const Entry& entry : kPasscards) {
            out[entry.name] = Sorted(Fields(entry.fields.begin(), entry.fields.end()));
        }
        return out;
    }
    Lines Listed() { return ListedIn("passcard-list", "name"); }
    // The `|| {dataset: {}}` fallback yields an empty string instead of a script error when no
    // item is selected, for example in an empty list.
    std::string Selected() {
        return TextInMain(
            "(document.querySelector('#passcard-list li[aria-selected=\"true\"]') || "
            "{dataset: {}}).dataset.name || ''");
    }
    // Reads each row's key and value inputs as a JSON array of pairs. Because it reads .value, it
    // sees typed but unsaved edits, and password inputs report their text even while shown as
    // dots.
    Fields Shown() {
        Fields fields;
        for (const QJsonValue& row : ParseArray(
                 InMain("Array.from(document.querySelectorAll('#passcard-rows tr')).map(tr => "
                        "[tr.querySelector('input.key').value, "
                        "tr.querySelector('input.value').value])"))) {
            fields.emplace_back(row.toArray()[0].toString().toStdString(),
                                row.toArray()[1].toString().toStdString());
        }
        return Sorted(fields);
    }
    void Choose(const std::string& name) { ClickRow("passcard-list", name); }
    // Index of the first key input whose value equals key exactly. findIndex gives -1 when none
    // matches, and -1 then addresses no row at all.
    int RowOf(const std::string& key) {
        return std::stoi(
            InMain("Array.from(document.querySelectorAll('#passcard-rows input.key'))"
                   ".findIndex(i => i.value === " +
                   JsString(key) + ")"));
    }
    // The row index is zero-based, counted within #passcard-rows.
    void Type(int row, const char* which, const std::string& text) {
        TypeIn("passcard-rows", row, which, text);
    }
    std::string Text(const char* id) {
        return TextInMain(std::string("document.getElementById('") + id + "').textContent");
    }
    // Gives the string "true" when the element is visible, being the negation of its hidden
    // property.
    std::string Shows(const char* id) {
        return InMain(std::string("!document.getElementById('") + id + "').hidden");
    }
    // Creates a passcard through New… and the page's name prompt.
    void New(const std::string& name) {
        InMain("document.getElementById('passcard-new').click()");
        // Waits until the dialog reports it is open before filling its input.
        ASSERT_TRUE(
            Wait([&] { return InMain("document.getElementById('name-prompt').open") == "true"; }));
        // Assigning value from script fires no input event of its own, so one is dispatched for
        // the page's listeners to see the name.
        InMain("(function () { var i = document.getElementById('name-prompt-input'); i.value = " +
               JsString(name) + "; i.dispatchEvent(new Event('input')); })()");
        Act("document.getElementById('name-prompt-ok').click()");
    }
};

TEST_F(PasscardPagesTest, TheViewListsTheStoredPasscardsSortedWithTheirFields) {
    ASSERT_TRUE(Open());
    OpenPasscards();
    EXPECT_EQ(Listed(), kSorted);
    EXPECT_EQ(Selected(), kSorted.front()) << "the first passcard is shown";
    const std::map<std::string, Fields> seeded = Seeded();
    // Walks the list from last to first, so each choice moves the selection away from the first
    // item selected on opening.
    for (auto it = kSorted.rbegin(); it != kSorted.rend(); ++it) {
        Choose(*it);
        EXPECT_EQ(Selected(), *it);
        EXPECT_EQ(Shown(), seeded.at(*it)) << *it;
    }
    Choose("no fields");
    EXPECT_EQ(Shows("passcard-fields-empty"), "true");
    Choose("mail.example.org");
    // The note counts the passcards, four in the seed data.
    EXPECT_EQ(Text("passcard-list-note"), "4");
    EXPECT_EQ(Shows("passcard-message"), "false");
    Screenshot("pages-passcards.png");
    // Nothing is cut off at the size the window has with the classic 8-point dialog font.
    browser_->resize(QSize(754, 474));
    // The view fits when neither the dialog nor any of its buttons needs more room than it has,
    // that is, each scroll size is at most the client size.
    EXPECT_TRUE(Wait([&] {
        return InMain(
                   "(function () { var d = document.getElementById('passcards'); "
                   "return d.scrollWidth <= d.clientWidth && d.scrollHeight <= d.clientHeight "
                   "&& Array.from(d.querySelectorAll('button')).every(b => "
                   "b.scrollWidth <= b.clientWidth); })()") == "true";
    }));
    Screenshot("pages-passcards-small.png");

    Act("document.getElementById('passcards-close').click()");
    EXPECT_EQ(InMain("document.getElementById('passcards').open"), "false");
    // The store must match the seed exactly after only browsing and closing, and no message box
    // may have been shown.
    EXPECT_EQ(Stored(), seeded) << "reading changes nothing";
    EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_F(PasscardPagesTest, ANewPasscardIsWrittenEditedRevertedAndSavedAgain) {
    ASSERT_TRUE(Open());
    OpenPasscards();
    New("forum.example.net");
    EXPECT_EQ(Selected(), "forum.example.net");
    // A new passcard starts with a single empty row.
    EXPECT_EQ(Shown(), (Fields{{"", ""}})) << "one empty field to start with";
    Type(0, "key", "User");
    Type(0, "value", "anna_m");
    Act("document.getElementById('passcard-add-field').click()");
    Type(1, "key", "Password");
    Type(1, "value", "tr0ub4dor&3");
    Screenshot("pages-passcard-new.png");
    Act("document.getElementById('passcard-save').click()");
    // On failure the message text is printed, to show why the save was refused.
    EXPECT_EQ(Shows("passcard-message"), "false") << Text("passcard-message-text");
    std::map<std::string, Fields> expected = Seeded();
    expected["forum.example.net"] = {{"Password", "tr0ub4dor&3"}, {"User", "anna_m"}};
    EXPECT_EQ(Stored(), expected);
    Lines listed = kSorted;
    // "forum.example.net" sorts between "bank…" and "mail…", so it goes in at index 1.
    listed.insert(listed.begin() + 1, "forum.example.net");
    EXPECT_EQ(Listed(), listed);

    // Edit one value, remove a field and add one; Revert brings back what is stored.
    Choose("bank.example.ch");
    // Rows are found by key rather than by position, so the test does not rely on the page's row
    // order.
    Type(RowOf("contract"), "value", "99-999");
    // Picks the remove button with the same index as the "user" row, one button per row.
    Act("document.querySelectorAll('#passcard-rows button.remove')[" +
        std::to_string(RowOf("user")) + "].click()");
    EXPECT_EQ(Shows("passcard-dirty-note"), "true");
    Act("document.getElementById('passcard-revert').click()");
    EXPECT_EQ(Shown(), expected["bank.example.ch"]);
    // After Revert there is nothing unsaved, so Save is disabled again.
    EXPECT_EQ(InMain("document.getElementById('passcard-save').disabled"), "true");

    Type(RowOf("contract"), "value", "99-999");
    Act("document.querySelectorAll('#passcard-rows button.remove')[" +
        std::to_string(RowOf("user")) + "].click()");
    Act("document.getElementById('passcard-add-field').click()");
    // The bank passcard has three rows; removing "user" leaves two, so the added row sits at index
    // 2.
    Type(2, "key", "Kennwort");
    Type(2, "value", "geheim");
    Screenshot("pages-passcard-edited.png");
    Act("document.getElementById('passcard-save').click()");
    expected["bank.example.ch"] = {{"Kennwort", "geheim"}, {"contract", "99-999"}, {"pin", "0000"}};
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(Shown(), expected["bank.example.ch"]);
    EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_F(PasscardPagesTest, ANewPasscardNeedsAFreeNameAndSavableFields) {
    const struct {
        const char* name;
        // An existing name gives an info message and its stored fields to edit. A free name gives
        // a warning only once Save is tried with no usable field.
        const char* message;  // of the passcards' message bar after New, or after Save
    } cases[] = {
        {"mail.example.org",
         "info: There is already a passcard named \u201Cmail.example.org\u201D. Its fields are "
         "shown here to edit."},
        {"empty.example",
         "warning: Add at least one field before saving: a passcard holds its sign-in fields, "
         "and one without any cannot be used for filling forms."},
    };
    ASSERT_TRUE(Open());
    OpenPasscards();
    // Compared byte for byte after each case, so neither New nor a refused save may write the
    // store.
    const std::string before = ReadFile(PasscardStore());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        New(c.name);
        EXPECT_EQ(Selected(), c.name);
        // An empty message after New means nothing was reported yet, so Save is clicked to raise
        // the save-time message.
        if (Text("passcard-message-text").empty()) {
            Act("document.getElementById('passcard-save').click()");
        }
        // Joins the bar's class and text into the "kind: text" form used in the cases.
        EXPECT_EQ(TextInMain("document.getElementById('passcard-message').className") + ": " +
                      Text("passcard-message-text"),
                  c.message);
        EXPECT_EQ(ReadFile(PasscardStore()), before);
    }
    // A name prompt cancelled creates nothing.
    InMain("document.getElementById('passcard-new').click()");
    ASSERT_TRUE(
        Wait([&] { return InMain("document.getElementById('name-prompt').open") == "true"; }));
    Act("document.getElementById('name-prompt-cancel').click()");
    EXPECT_EQ(ReadFile(PasscardStore()), before);
}

TEST_F(PasscardPagesTest, PasswordFieldsShowAsDotsUntilShown) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"Password", true},   {"Passwort", true},     {"KENNWORT", true}, {"Mot de passe", true},
        {"Contraseña", true}, {"clave", true},        {"PIN", true},      {"PIN-Code", true},
        {"Hasło", true},      {"user", false},        {"Spinner", false}, {"Shipping", false},
        {"E-mail", false},    {"Passport no", false},
    };
    // Each key gets the value "value of <key>". "Spinner", "Passport no" and "Shipping" expect no
    // hiding, so spotting a secret key cannot be a bare substring test for "pin" or "pass".
    Entry entry{"keys.example", true, {}};
    for (const auto& c : cases) {
        entry.fields.emplace_back(c.key, std::string("value of ") + c.key);
    }
    // Replaces the seeded store, so this passcard is the only one and shown on opening.
    WriteStore(PasscardStore(), {entry});
    ASSERT_TRUE(Open());
    OpenPasscards();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string row =
            "document.querySelectorAll('#passcard-rows tr')[" + std::to_string(RowOf(c.key)) + "]";
        EXPECT_EQ(TextInMain(row + ".querySelector('input.value').type"),
                  c.secret ? "password" : "text");
        EXPECT_EQ(InMain(row + ".querySelector('button.reveal').hidden"),
                  c.secret ? "false" : "true");
    }
    const std::string password =
        "document.querySelectorAll('#passcard-rows tr')[" + std::to_string(RowOf("Password")) + "]";
    Screenshot("pages-passcard-secrets.png");
    // One click shows the text and relabels the button "Hide"; a second click hides it again.
    Act(password + ".querySelector('button.reveal').click()");
    EXPECT_EQ(TextInMain(password + ".querySelector('input.value').type"), "text");
    EXPECT_EQ(TextInMain(password + ".querySelector('button.reveal').textContent"), "Hide");
    Act(password + ".querySelector('button.reveal').click()");
    EXPECT_EQ(TextInMain(password + ".querySelector('input.value').type"), "password");

    // A key typed to say "password" hides its value at once.
    Type(RowOf("user"), "key", "Password 2");
    EXPECT_EQ(
        TextInMain("document.querySelectorAll('#passcard-rows tr')[" +
                   std::to_string(RowOf("Password 2")) + "].querySelector('input.value').type"),
        "password");
}

// The clipboard is cleared after a while when it still holds the copied password, and
// left alone when something else was copied since.
TEST_F(PasscardPagesTest, CopyPutsThePasswordOnTheClipboardForAWhile) {
    const struct {
        const char* copiedSince;  // by another program, before the time is up
        const char* left;         // on the clipboard afterwards
    } cases[] = {{"", ""}, {"something else", "something else"}};
    ASSERT_TRUE(Open());
    OpenPasscards();
    Choose("mail.example.org");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copiedSince);
        // Starts from known clipboard text, so the wait below sees the password replace it.
        QGuiApplication::clipboard()->setText("before");
        InMain("document.body.dataset.clipboardSeconds = 1");  // instead of 30
        // nth-child counts from one while RowOf counts from zero, hence the +1.
        MouseClick("#passcard-rows tr:nth-child(" + std::to_string(RowOf("password") + 1) +
                   ") button.copy");
        EXPECT_TRUE(Wait([] { return QGuiApplication::clipboard()->text() == "s3cret!"; }))
            << QGuiApplication::clipboard()->text().toStdString();
        EXPECT_TRUE(Wait([&] {
            return TextInFrame("down", "document.getElementById('status').textContent") ==
                   "Copied; the clipboard is cleared again in 1 second";
        }));
        // A copy by another program is simulated by setting the system clipboard directly.
        if (*c.copiedSince) {
            QGuiApplication::clipboard()->setText(c.copiedSince);
        }
        // The dataset entry "clipboard" disappears once the timer has run out.
        EXPECT_TRUE(
            Wait([&] { return InMain("'clipboard' in document.body.dataset") == "false"; }));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.left);
        EXPECT_EQ(Shows("passcard-message"), "false") << Text("passcard-message-text");
    }
}

TEST_F(PasscardPagesTest, DeletingAsksFirstAndRemovesOnlyThatPasscardOnYes) {
    const struct {
        const char* name;
        int answer;
    } cases[] = {{"bank.example.ch", IDNO}, {"bank.example.ch", IDYES}, {"no fields", IDYES}};
    ASSERT_TRUE(Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.answer == IDYES ? " yes" : " no"));
        // Built from the current store, so each case starts from what the one before left: No
        // keeps the bank passcard and the following Yes removes it.
        std::map<std::string, Fields> expected = Stored();
        if (c.answer == IDYES) {
            expected.erase(c.name);
        }
        OpenPasscards();
        Choose(c.name);
        // Clearing first leaves only this delete's question in the transcript.
        ui_.ClearTranscript();
        // Queued before the click, so the box opened by Delete takes this answer.
        ui_.QueueMessageBoxAnswer(c.answer);
        Act("document.getElementById('passcard-delete').click()");
        EXPECT_EQ(ui_.MessageTexts(),
                  Lines{"Delete the passcard \"" + std::string(c.name) + "\" and all its fields?"});
        EXPECT_EQ(Stored(), expected);
        Lines names;
        // std::map yields the names in byte order, the same order the list uses for these names.
        for (const auto& [name, fields] : expected) {
            names.push_back(name);
        }
        EXPECT_EQ(Listed(), names);
        EXPECT_EQ(Shows("passcard-message"), "false");
        Act("document.getElementById('passcards-close').click()");
    }
    EXPECT_EQ(ListedNames(), Lines{"Home"}) << "the identities are left alone";
}

TEST_F(PasscardPagesTest, TheKeyboardMovesSearchesAndCloses) {
    ASSERT_TRUE(Open());
    OpenPasscards();
    EXPECT_EQ(TextInMain("document.activeElement.id"), "passcard-list");
    // Sent to the focused element with bubbles set, so handlers on its ancestors also get the key.
    auto key = [&](const std::string& name, bool ctrl) {
        Act("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: '" + name +
            "', ctrlKey: " + (ctrl ? "true" : "false") + ", bubbles: true, cancelable: true}))");
    };
    key("ArrowDown", false);
    EXPECT_EQ(Selected(), kSorted[1]);
    key("End", false);
    EXPECT_EQ(Selected(), kSorted.back());
    key("Home", false);
    EXPECT_EQ(Selected(), kSorted.front());
    key("f", true);
    EXPECT_EQ(TextInMain("document.activeElement.id"), "passcard-search");
    // "SHOP" in capitals still finds "shop.example.com", so search ignores case.
    InMain(
        "(function () { var s = document.getElementById('passcard-search'); s.value = 'SHOP'; "
        "s.dispatchEvent(new Event('input', {bubbles: true})); })()");
    EXPECT_EQ(Listed(), Lines{"shop.example.com"});
    key("Escape", false);
    EXPECT_EQ(Listed(), kSorted) << "Esc clears the search";
    EXPECT_EQ(InMain("document.getElementById('passcards').open"), "true")
        << "and leaves the view open";
}

// A login saved from the browser, through the built form filler's host as the browser
// starts it, is a passcard like any other: the view lists it with its fields.
TEST_F(PasscardPagesTest, ALoginSavedThroughTheFormFillersHostIsListed) {
    const std::string request =
        R"({"id":1,"request":"saveLogin","origin":"https://shop.example.net",)"
        R"("username":"anna","password":"pw-9!"})";
    // The request is framed by a four-byte length, lowest byte first, written as octal escapes for
    // printf. For a length of 300 that gives \054\001\000\000.
    std::string frame;
    for (int shift = 0; shift < 32; shift += 8) {  // the length, little-endian like this machine
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o",
                      static_cast<unsigned>((request.size() >> shift) & 0xFF));
        frame += octal;
    }
    std::string out;
    // tail -c +5 starts output at the fifth byte, dropping the reply's own four-byte length and
    // leaving its JSON.
    ASSERT_EQ(qbtest::Run("printf '" + frame + "%s' '" + request + "' | " + Tool("quenby-fill") +
                              " | tail -c +5",
                          &out),
              0);
    // The new passcard is named from the origin's host and the user name, and the reply reports
    // that it was created.
    ASSERT_EQ(out, R"x({"id":1,"result":{"passcard":"shop.example.net (anna)","created":true}})x");

    ASSERT_TRUE(Open());
    OpenPasscards();
    Lines expected = kSorted;
    expected.push_back("shop.example.net (anna)");  // sorts after shop.example.com
    EXPECT_EQ(Listed(), expected);
    Choose("shop.example.net (anna)");
    EXPECT_EQ(
        Shown(),
        (Fields{{"Password", "pw-9!"}, {"URL", "https://shop.example.net"}, {"Username", "anna"}}));
}

TEST_F(PasscardPagesTest, AnEmptyPasscardStoreSaysSo) {
    // With the store file gone, the view must show its empty state, and Delete is disabled because
    // nothing is selected.
    std::filesystem::remove(PasscardStore());
    ASSERT_TRUE(Open());
    OpenPasscards();
    EXPECT_EQ(Listed(), Lines{});
    EXPECT_EQ(Shows("passcard-list-empty"), "true");
    EXPECT_EQ(Text("passcard-welcome-title"), "No passcards yet");
    EXPECT_EQ(Shows("passcard-welcome-new"), "true");
    EXPECT_EQ(InMain("document.getElementById('passcard-delete').disabled"), "true");
    EXPECT_EQ(Shows("passcard-message"), "false");
    Screenshot("pages-passcards-empty.png");
}

}  // namespace
}  // namespace qbtest
