// Folding texts into words: accents, case, separators and the ways pages glue words.
#include <gtest/gtest.h>

#include "Text.h"

namespace quenby::match {
namespace {

// Checks the folding the matcher compares texts with. FoldText lowercases, strips accents, spells
// ligatures and ß out, and splits camel case, digit runs and punctuation into words separated by
// single spaces. It also drops stars and leaves an empty result for separator-only text. FoldWords
// adds padded and compact forms, and Utf16Length counts UTF-16 code units.
struct FoldCase {
    const char* text;
    const char* words;
};

class FoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, Words) {
    EXPECT_EQ(FoldText(GetParam().text), GetParam().words) << GetParam().text;
}

// Letters outside the Latin ranges pass through unchanged, their case included, as the Cyrillic
// row shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, FoldTest,
    testing::Values(
        FoldCase{"First name", "first name"}, FoldCase{"billing_first_name", "billing first name"},
        FoldCase{"txtFirstName", "txt first name"},
        FoldCase{"ctl00$MainContent$txtFirstName", "ctl 00 main content txt first name"},
        FoldCase{"customer[firstname]", "customer firstname"}, FoldCase{"ZIPCode", "zip code"},
        FoldCase{"EMail", "e mail"}, FoldCase{"address2", "address 2"},
        FoldCase{"input_3_1", "input 3 1"},
        FoldCase{"Straße und Hausnummer*", "strasse und hausnummer"},
        FoldCase{"Prénom :", "prenom"}, FoldCase{"CÓDIGO POSTAL", "codigo postal"},
        FoldCase{"Città (required)", "citta required"},
        FoldCase{"Complément d’adresse", "complement d adresse"},
        FoldCase{"Œuvre Æsir ÿ", "oeuvre aesir y"}, FoldCase{"Łódź Čeština", "lodz cestina"},
        FoldCase{"\xff\xfe broken \xc3", "broken"}, FoldCase{"", ""}, FoldCase{" -- ", ""},
        FoldCase{"Телефон", "Телефон"}));

// The spaced form has a space at each end, while compact runs the same words together with no
// separator.
TEST(TextTest, CompactRunsTheWordsTogether) {
    const Words words = FoldWords("E-Mail-Adresse");
    EXPECT_EQ(words.spaced, " e mail adresse ");
    EXPECT_EQ(words.compact, "emailadresse");
}

// ß is two UTF-8 bytes but one UTF-16 unit, and maxLength limits are compared in these units.
TEST(TextTest, Utf16LengthCountsWhatBrowsersCount) {
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("Straße"), 6u);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);  // one emoji, a surrogate pair
}

}  // namespace
}  // namespace quenby::match
