// Unsaved edits are never lost without a question: a switch to another identity or
// passcard asks in the page (Save, Discard, Stay), and the window asks the page through
// quenbyPendingEdits, quenbySavePendingEdits and quenbyDiscardPendingEdits before it
// closes or reloads.
#include <gtest/gtest.h>

#include <map>

#include "EntryMap.h"
#include "PagesFixture.h"
#include "StoreFiles.h"

namespace qbtest {
namespace {

using storetest::Entry;

// The identity store each test starts from. Home comes first and is the one the page selects on
// opening, and its field 0 is City, so TypeField(0, "value", ...) edits Home's City, which the
// tests read back under that key.
const std::vector<Entry> kSeed = {
    {"Home", true, {{"City", "Bern"}, {"Zip", "3011"}}},
    {"Work", true, {{"Company", "Quenby AG"}}},
};
// Passcards written straight to the passcard store; the tests edit the first value row that the
// passcard view shows for mail.example.org.
const std::vector<Entry> kCards = {
    {"mail.example.org", true, {{"user", "anna"}, {"password", "s3cret!"}}},
    {"shop.example.com", true, {{"email", "anna@example.org"}}},
};

// Every test starts with both stores seeded but the page not yet opened; each test opens it with
// Open().
class UnsavedEditsTest : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        Seed(kSeed);
        WriteStore(PasscardStore(), kCards);
    }
    // The value of field `key` in entry `name` of the store at path ("" when missing).
    std::string StoredValue(const std::string& path, const std::string& name,
                            const std::string& key) const {
        // Reads the store from disk on each call, so it shows what a save wrote, not what the page
        // holds; it scans every entry and field, and any name or key not found gives the empty
        // string.
        EntryMap map;
        store::LoadStore(path, map);
        for (const Entry& entry : storetest::Enumerate(map)) {
            for (const auto& [k, v] : entry.fields) {
                if (entry.name == name && k == key) {
                    return v;
                }
            }
        }
        return "";
    }
    // Name of the identity or passcard whose edits are unsaved, or "" when nothing is pending.
    std::string Pending() { return TextInMain("window.quenbyPendingEdits()"); }
    // What quenbySavePendingEdits() resolves to: "true" or "false".
    std::string SavePending() {
        // The promise cannot be read back in one call, so its result is parked in a window global
        // and polled; clearing the global first keeps a value from an earlier call from being
        // taken as this one's.
        InMain(
            "window.quenbyTestSaved = undefined; "
            "window.quenbySavePendingEdits().then(ok => { window.quenbyTestSaved = ok; })");
        std::string result;
        // If the promise does not settle within Wait's limit, the expectation fails and the last
        // text read, such as "undefined", is returned.
        EXPECT_TRUE(Wait([&] {
            result = InMain("window.quenbyTestSaved");
            return result == "true" || result == "false";
        }));
        return result;
    }
    std::string Question() {
        return TextInMain("document.getElementById('unsaved-text').textContent");
    }
};

TEST_F(UnsavedEditsTest, SwitchingToAnotherIdentityAsksSaveDiscardOrStay) {
    const struct {
        const char* answer;
        const char* selected;
        const char* stored;  // City of Home in the store afterwards
        const char* pending;
    } cases[] = {
        {"stay", "Home", "Bern", "Home"},
        {"discard", "Work", "Bern", ""},
        {"save", "Work", "Thun", ""},
    };
    // Stay keeps Home selected, with its edit pending and the store untouched; Discard moves to
    // Work and drops the edit; Save writes Thun and then moves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Re-seeding and reopening give each case Bern again, whatever the previous answer wrote.
        Seed(kSeed);
        ASSERT_TRUE(Open());
        EXPECT_EQ(SelectedName(), "Home");
        TypeField(0, "value", "Thun");
        EXPECT_EQ(Pending(), "Home");
        InMain(ClickRowScript("list", "Work"));
        // The click does not switch at once: it opens the page's own dialog, which shows up
        // asynchronously, hence the wait.
        ASSERT_TRUE(
            Wait([&] { return InMain("document.getElementById('unsaved').open") == "true"; }));
        EXPECT_EQ(Question(),
                  "The changes to \u201CHome\u201D are not saved. Save them before going on, "
                  "discard them, or stay to keep editing.");
        // Focus starts on Save, so confirming from the keyboard saves.
        EXPECT_EQ(TextInMain("document.activeElement.id"), "unsaved-save");
        if (std::string(c.answer) == "save") {
            Screenshot("pages-unsaved-question.png");
        }
        // Each answer is one of the dialog's buttons: unsaved-stay, unsaved-discard or
        // unsaved-save.
        Act(std::string("document.getElementById('unsaved-") + c.answer + "').click()");
        EXPECT_EQ(InMain("document.getElementById('unsaved').open"), "false");
        EXPECT_EQ(SelectedName(), c.selected);
        EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), c.stored);
        EXPECT_EQ(Pending(), c.pending);
        EXPECT_TRUE(ui_.MessageTexts().empty()) << "no message box: the page asks";
    }
}

TEST_F(UnsavedEditsTest, ASaveThatFailsKeepsTheEditsAndStaysOnThem) {
    ASSERT_TRUE(Open());
    TypeField(0, "key", "");  // a field without a name cannot be saved
    // The save that the answer asks for fails, so the switch to Work is abandoned: Home stays
    // selected with its edits, a warning explains why, and the store keeps Bern.
    ASSERT_TRUE(ActAndAnswer(ClickRowScript("list", "Work"), "save"));
    EXPECT_EQ(SelectedName(), "Home");
    EXPECT_EQ(Pending(), "Home");
    EXPECT_EQ(Message(), "warning: Every field needs a name. Type one, or remove the field.");
    EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), "Bern");
}

TEST_F(UnsavedEditsTest, TheWindowFindsSavesAndDiscardsPendingEdits) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(Pending(), "") << "nothing edited yet";
    EXPECT_EQ(SavePending(), "true") << "nothing to save is no failure";

    TypeField(0, "value", "Thun");
    EXPECT_EQ(Pending(), "Home");
    InMain("window.quenbyDiscardPendingEdits()");
    EXPECT_EQ(Pending(), "");
    // Discarding puts the stored value back into the form, not just the pending mark away.
    EXPECT_EQ(TextInMain("document.querySelector('#field-rows input.value').value"), "Bern");

    TypeField(0, "value", "Spiez");
    // A successful save writes the new City and leaves nothing pending.
    EXPECT_EQ(SavePending(), "true");
    EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), "Spiez");
    EXPECT_EQ(Pending(), "");

    TypeField(0, "key", "");
    EXPECT_EQ(SavePending(), "false") << "a field without a name cannot be saved";
    EXPECT_EQ(Message(), "warning: Every field needs a name. Type one, or remove the field.");
    EXPECT_EQ(Pending(), "Home") << "the edits are still there";

    // A question open in the page gives way to the window's.
    InMain(ClickRowScript("list", "Work"));
    // With the page's dialog open, the window's discard closes it and drops the edit with the
    // empty name, so the store still holds Spiez from the earlier save.
    ASSERT_TRUE(Wait([&] { return InMain("document.getElementById('unsaved').open") == "true"; }));
    InMain("window.quenbyDiscardPendingEdits()");
    // Waiting until body carries no data-busy mark lets the discard finish before the checks
    // below.
    EXPECT_TRUE(Wait([&] { return InMain("'busy' in document.body.dataset") == "false"; }));
    EXPECT_EQ(InMain("document.getElementById('unsaved').open"), "false");
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), "Spiez");
}

TEST_F(UnsavedEditsTest, OpeningThePasscardsAsksAboutTheIdentitysEdits) {
    const struct {
        const char* answer;
        const char* opened;
        const char* shownCity;
    } cases[] = {{"stay", "false", "Thun"}, {"discard", "true", "Bern"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(Open());
        TypeField(0, "value", "Thun");
        // Alt+P, sent as a keydown on the document, asks to open the passcards; with Home edited,
        // the page asks first.
        ASSERT_TRUE(
            ActAndAnswer("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'p', "
                         "altKey: true, bubbles: true}))",
                         c.answer));
        EXPECT_TRUE(Wait([&] { return InMain("'busy' in document.body.dataset") == "false"; }));
        // Stay leaves the passcard view closed and the typed Thun in place; Discard opens the view
        // and shows Bern again.
        EXPECT_EQ(InMain("document.getElementById('passcards').open"), c.opened);
        EXPECT_EQ(TextInMain("document.querySelector('#field-rows input.value').value"),
                  c.shownCity);
        EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), "Bern");
    }
}

TEST_F(UnsavedEditsTest, PasscardEditsAreAskedAboutOnSwitchAndClose) {
    ASSERT_TRUE(Open());
    OpenPasscards();
    const std::string valueOfFirst = "document.querySelector('#passcard-rows input.value')";
    TypeIn("passcard-rows", 0, "value", "changed");
    EXPECT_EQ(Pending(), "mail.example.org");
    // Stay keeps the passcard; Esc on the view asks too, and Stay keeps it open.
    ASSERT_TRUE(ActAndAnswer(ClickRowScript("passcard-list", "shop.example.com"), "stay"));
    EXPECT_EQ(TextInMain(valueOfFirst + ".value"), "changed");
    // Esc on a dialog arrives as a cancel event; sending it cancelable lets the page keep the view
    // open.
    ASSERT_TRUE(
        ActAndAnswer("document.getElementById('passcards').dispatchEvent(new "
                     "Event('cancel', {cancelable: true}))",
                     "stay"));
    EXPECT_EQ(InMain("document.getElementById('passcards').open"), "true");
    // Save on closing writes the passcard, then closes.
    ASSERT_TRUE(ActAndAnswer("document.getElementById('passcards-close').click()", "save"));
    // Answering save on close writes the passcard before closing, so nothing stays pending.
    EXPECT_EQ(InMain("document.getElementById('passcards').open"), "false");
    EXPECT_EQ(Pending(), "");
    // The first field the page shows is the first in the store's order.
    EXPECT_TRUE(StoredValue(PasscardStore(), "mail.example.org", "user") == "changed" ||
                StoredValue(PasscardStore(), "mail.example.org", "password") == "changed");

    // Through the window: an edited passcard is named, saved and discarded.
    OpenPasscards();
    TypeIn("passcard-rows", 0, "value", "again");
    TypeField(0, "value", "Thun");  // the identity under the view has edits too
    EXPECT_EQ(Pending(), "mail.example.org") << "the view in front first";
    // One SavePending() saves both the passcard and the identity: afterwards nothing is pending,
    // and the identity's Thun is stored too.
    EXPECT_EQ(SavePending(), "true");
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(StoredValue(IdentityStore(), "Home", "City"), "Thun");
}

}  // namespace
}  // namespace qbtest
