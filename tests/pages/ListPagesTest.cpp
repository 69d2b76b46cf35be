// The identity list for people: sorted without regard to case and accents (numbers by
// value), searched as one types, and drawn only where it is in view, so that it stays
// whole and quick with 100,000 identities.
#include <gtest/gtest.h>

#include <cstdio>

#include "PagesFixture.h"
#include "StoreFiles.h"

namespace qbtest {
namespace {

using storetest::Entry;
using Lines = std::vector<std::string>;

// The order the list must show: case and accents do not matter, and the numbers in "Item 9" and
// "item 10" compare by value, so 9 comes before 10.
const Lines kPeoplesOrder = {"Ångström", "ant",     "apple", "éclair", "Eclair b",
                             "Item 9",   "item 10", "Zebra", "Zoë"};

class ListPagesTest : public PagesTest {
  protected:
    // Each name gets one field, "Field", whose value is "of " plus the name, and is stored in the
    // order given, so the test controls the store's order.
    void SeedNames(const Lines& names) {
        std::vector<Entry> entries;
        for (const std::string& name : names) {
            entries.push_back({name, true, {{"Field", "of " + name}}});
        }
        Seed(entries);
    }
    // Focuses the search box, sets its value and fires a bubbling input event, as typing does; it
    // does not wait for a command to end.
    void Search(const std::string& text) {
        InMain("(function () { var s = document.getElementById('search'); s.focus(); s.value = " +
               JsString(text) + "; s.dispatchEvent(new Event('input', {bubbles: true})); })()");
    }
    // The event is cancelable so the page can take the key; Act waits until the page is no longer
    // busy.
    void Key(const std::string& key, bool ctrl = false) {
        Act("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: '" + key +
            "', ctrlKey: " + (ctrl ? "true" : "false") + ", bubbles: true, cancelable: true}))");
    }
    std::string Text(const char* id) {
        return TextInMain(std::string("document.getElementById('") + id + "').textContent");
    }
};

TEST_F(ListPagesTest, NamesAreSortedForPeopleWhateverTheStoresOrder) {
    // Seeded in reverse, so the listed order cannot come from the store's order.
    Lines reversed(kPeoplesOrder.rbegin(), kPeoplesOrder.rend());
    SeedNames(reversed);
    ASSERT_TRUE(Open());
    EXPECT_EQ(ListedNames(), kPeoplesOrder);
    EXPECT_EQ(SelectedName(), "Ångström");
    EXPECT_NE(StoredNames(), kPeoplesOrder) << "the store keeps its own order";
}

TEST_F(ListPagesTest, TheSearchFiltersAsOneTypesWithoutRegardToCaseAndAccents) {
    // Each case gives what is typed, the names then listed and the count note. Blanks around "  a
    // " are ignored, and Å and é match a and e, so six of the nine names match. "item 1" finds
    // only "item 10", and an empty search lists all nine with the bare count.
    const struct {
        const char* typed;
        Lines listed;
        const char* note;
    } cases[] = {
        {"ECLAIR", {"éclair", "Eclair b"}, "2 of 9"},
        {"zoe", {"Zoë"}, "1 of 9"},
        {"item 1", {"item 10"}, "1 of 9"},
        {"  a  ", {"Ångström", "ant", "apple", "éclair", "Eclair b", "Zebra"}, "6 of 9"},
        {"nothing like it", {}, "0 of 9"},
        {"", kPeoplesOrder, "9"},
    };
    SeedNames(kPeoplesOrder);
    ASSERT_TRUE(Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Search(c.typed);
        EXPECT_EQ(ListedNames(), c.listed);
        EXPECT_EQ(Text("list-note"), c.note);
        // The no-match notice is shown only when nothing matches. InMain returns JSON, hence the
        // strings "false" and "true".
        EXPECT_EQ(InMain("document.getElementById('list-empty').hidden"),
                  c.listed.empty() ? "false" : "true");
        if (c.listed.empty()) {
            EXPECT_EQ(Text("list-empty"), "No identities match \u201Cnothing like it\u201D.");
            Screenshot("pages-search-nothing.png");
        }
        EXPECT_EQ(Text("identity-name"), "Ångström") << "the identity shown stays shown";
        // The selection stays on Ångström, but its row is drawn only while Ångström is listed;
        // otherwise no drawn row is selected and SelectedName is "".
        EXPECT_EQ(SelectedName(), !c.listed.empty() && c.listed[0] == "Ångström" ? "Ångström" : "");
    }
    // Ctrl+F from anywhere puts the focus in the search box; Esc there clears it.
    Search("zeb");
    // The focus is moved away first, so Ctrl+F is seen to work from outside the search box.
    InMain("document.getElementById('list').focus()");
    Key("f", true);
    EXPECT_EQ(TextInMain("document.activeElement.id"), "search");
    Screenshot("pages-search.png");
    Key("Escape");
    EXPECT_EQ(TextInMain("document.getElementById('search').value"), "");
    EXPECT_EQ(ListedNames(), kPeoplesOrder);
    // Enter in the search box goes to the first match.
    Search("item");
    // Enter moves from the search box to the list and selects the first match, Item 9, so
    // ArrowDown then reaches item 10.
    Key("Enter");
    EXPECT_EQ(TextInMain("document.activeElement.id"), "list");
    EXPECT_EQ(SelectedName(), "Item 9");
    Key("ArrowDown");
    EXPECT_EQ(SelectedName(), "item 10");
}

TEST_F(ListPagesTest, EditingDoesNotRedrawTheList) {
    SeedNames(kPeoplesOrder);
    ASSERT_TRUE(Open());
    // Rows marked now are the same elements after an edit, a field added and removed.
    InMain("document.querySelectorAll('#list li').forEach(li => { li.quenbyMark = true; })");
    TypeField(0, "value", "changed");
    Act("document.getElementById('add-field').click()");
    // The second remove button belongs to the field just added, so the changed value is the only
    // change left and Save stays enabled.
    Act("document.querySelectorAll('#field-rows button.remove')[1].click()");
    EXPECT_EQ(InMain("document.getElementById('save').disabled"), "false");
    EXPECT_EQ(InMain("Array.from(document.querySelectorAll('#list li')).every(li => "
                     "li.quenbyMark === true)"),
              "true");
}

TEST_F(ListPagesTest, AHundredThousandIdentitiesAreListedWholeButDrawnOnlyInView) {
    const int kCount = 100000;
    std::vector<Entry> entries;
    entries.reserve(kCount);
    char name[32];
    // Entered from 99999 down to 0, so the order must come from sorting; compared as text, Person
    // 10 would come before Person 2.
    for (int i = kCount - 1; i >= 0; --i) {
        std::snprintf(name, sizeof name, "Person %d", i);
        entries.push_back({name, true, {{"Id", std::to_string(i)}}});
    }
    Seed(entries);
    // A hang guard only: reading 100,000 names takes many seconds while the bridge
    // carries one call a round trip.
    ASSERT_TRUE(Open(600000));
    EXPECT_EQ(Text("list-note"), "100000");
    EXPECT_TRUE(Wait([&] {
        return TextInFrame("down", "document.getElementById('count').textContent") ==
               "100000 identities";
    }));
    // Only the rows in view exist as elements, between 5 and 100 of them, while the note counts
    // all 100000.
    const int drawn = std::stoi(InMain("document.querySelectorAll('#list li').length"));
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 100) << "only the rows in view are drawn";
    EXPECT_EQ(SelectedName(), "Person 0");
    // Numbers sort by value: the rows in view are Person 0, 1, 2, …
    EXPECT_EQ(InMain("Array.from(document.querySelectorAll('#list li')).sort((a, b) => "
                     "a.dataset.index - b.dataset.index).slice(0, 3).map(li => li.textContent)"),
              "[\"Person 0\",\"Person 1\",\"Person 2\"]");
    InMain("document.getElementById('list').focus()");
    Key("End");
    EXPECT_EQ(SelectedName(), "Person 99999");
    // Going to the end also shows that identity's fields; its one Id field holds 99999.
    EXPECT_EQ(TextInMain("document.querySelector('#field-rows input.value').value"), "99999");
    Key("PageUp");
    const std::string afterPageUp = SelectedName();
    EXPECT_NE(afterPageUp, "Person 99999");
    // One page up from the last row must stay among the last rows, whose names start with Person
    // 999.
    EXPECT_EQ(afterPageUp.rfind("Person 999", 0), 0u) << afterPageUp;
    Search("4711");
    Lines matches;
    // Built in ascending i, which is also the value order the list uses: 4711, 14711, …, 47110.
    for (int i = 0; i < kCount; ++i) {
        if (std::to_string(i).find("4711") != std::string::npos) {
            matches.push_back("Person " + std::to_string(i));
        }
    }
    EXPECT_EQ(ListedNames(), matches);
    EXPECT_EQ(Text("list-note"), std::to_string(matches.size()) + " of 100000");
    Screenshot("pages-100000.png");
}

}  // namespace
}  // namespace qbtest
