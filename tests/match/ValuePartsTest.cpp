// Splitting stored values into the parts forms ask for.
#include <gtest/gtest.h>

#include "ValueParts.h"

namespace quenby::match {
namespace {

// Tests the helpers that cut stored values into the pieces forms ask for and put them back
// together. Names split into given, middle and family parts, and Spanish family names into two
// surnames. Street lines split into street and number, and phones into country code, national,
// area, local and extension parts. Dates are parsed from many spellings and written out by a
// pattern found in a hint. Each splitter returns an empty optional when the text has no usable
// parts, and each failure message streams the input that failed.
struct NameCase {
    const char* full;
    const char* given;
    const char* middle;
    const char* family;
};

// Particles such as van or von der stay with the family name, and a comma puts the family name
// first. A leading title is dropped, and extra spaces vanish.
TEST(SplitNameTest, Parts) {
    const NameCase cases[] = {
        {"Anna Schmidt", "Anna", "", "Schmidt"},
        {"John Ronald Smith", "John", "Ronald", "Smith"},
        {"Ludwig van Beethoven", "Ludwig", "", "van Beethoven"},
        {"Ursula von der Leyen", "Ursula", "", "von der Leyen"},
        {"Schmidt, Anna Maria", "Anna", "Maria", "Schmidt"},
        {"Dr. Anna Schmidt", "Anna", "", "Schmidt"},
        {"  Jean   Dupont ", "Jean", "", "Dupont"},
    };
    for (const NameCase& c : cases) {
        const auto parts = SplitName(c.full);
        ASSERT_TRUE(parts) << c.full;
        EXPECT_EQ(parts->given, c.given) << c.full;
        EXPECT_EQ(parts->middle, c.middle) << c.full;
        EXPECT_EQ(parts->family, c.family) << c.full;
    }
    // A single word, or a title followed by one word, cannot be split, so no parts come back.
    EXPECT_FALSE(SplitName("Madonna"));
    EXPECT_FALSE(SplitName("Dr. Who"));
    // An empty middle name is skipped, leaving no double space.
    EXPECT_EQ(JoinName("Anna", "", "Schmidt"), "Anna Schmidt");
}

// With the flag set, three words split as a given name plus two surnames, the last two words.
// Without it, three words with no particle give nothing. A conjunction y between surnames is
// dropped, and a trailing particle gives nothing.
TEST(SplitSurnamesTest, TwoFamilyNamesWithTheirParticles) {
    const struct {
        const char* family;
        bool lastTwo;
        const char* first;  // nullptr: no two surnames
        const char* second;
    } cases[] = {
        {"García López", false, "García", "López"},
        {"de la Fuente Martín", false, "de la Fuente", "Martín"},
        {"García y López", false, "García", "López"},
        {"José García López", true, "García", "López"},
        {"José García López", false, nullptr, nullptr},
        {"García", false, nullptr, nullptr},
        {"García de", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto parts = SplitSurnames(c.family, c.lastTwo);
        if (c.first == nullptr) {
            EXPECT_FALSE(parts) << c.family;
            continue;
        }
        ASSERT_TRUE(parts) << c.family;
        EXPECT_EQ(parts->first, c.first) << c.family;
        EXPECT_EQ(parts->second, c.second) << c.family;
    }
}

// The number may stand before or after the street and may carry a letter, a word such as bis or a
// range. A number inside the street name stays there when a final number follows, and a comma
// before the number is dropped.
TEST(SplitStreetTest, Parts) {
    const std::pair<const char*, StreetParts> cases[] = {
        {"Hauptstr. 5", {"Hauptstr.", "5"}},
        {"Am Markt 12a", {"Am Markt", "12a"}},
        {"Am Markt 12 a", {"Am Markt", "12 a"}},
        {"Calle Mayor, 5", {"Calle Mayor", "5"}},
        {"5 Main St", {"Main St", "5"}},
        {"221B Baker Street", {"Baker Street", "221B"}},
        {"12 bis rue de la Paix", {"rue de la Paix", "12 bis"}},
        {"Straße des 17. Juni 135", {"Straße des 17. Juni", "135"}},
        {"Via Roma 10-12", {"Via Roma", "10-12"}},
    };
    for (const auto& [line, expected] : cases) {
        const auto parts = SplitStreet(line);
        ASSERT_TRUE(parts) << line;
        EXPECT_EQ(parts->street, expected.street) << line;
        EXPECT_EQ(parts->number, expected.number) << line;
    }
    // An ordinal word, or a line with no separate number, gives no parts.
    EXPECT_FALSE(SplitStreet("5th Avenue"));
    EXPECT_FALSE(SplitStreet("Hauptstraße"));
    // The flag puts the number first, as English-style lines write it.
    EXPECT_EQ(JoinStreet("Hauptstr.", "5", false), "Hauptstr. 5");
    EXPECT_EQ(JoinStreet("Main St", "5", true), "5 Main St");
}

TEST(SplitPhoneTest, Parts) {
    struct Case {
        const char* phone;
        const char* country;
        const char* national;
        const char* area;
        const char* local;
        const char* extension;
    };
    // The national part keeps the spacing as typed but drops a (0) trunk prefix, and a 00 prefix
    // counts like a plus sign. Area and local come only from a separator, so unspaced digits leave
    // both empty. Local loses its inner separators, and ext. starts the extension.
    const Case cases[] = {
        {"+49 30 1234567", "49", "30 1234567", "30", "1234567", ""},
        {"+49 (0)30 1234567", "49", "30 1234567", "30", "1234567", ""},
        {"0049 30 1234567", "49", "30 1234567", "30", "1234567", ""},
        {"+4930123456", "49", "30123456", "", "", ""},
        {"030 1234567", "", "030 1234567", "030", "1234567", ""},
        {"+1 (555) 123-4567", "1", "(555) 123-4567", "555", "1234567", ""},
        {"555-123-4567", "", "555-123-4567", "555", "1234567", ""},
        {"+44 20 7946 0958 ext. 12", "44", "20 7946 0958", "20", "79460958", "12"},
        {"+33 1 23 45 67 89", "33", "1 23 45 67 89", "1", "23456789", ""},
    };
    for (const Case& c : cases) {
        const auto parts = SplitPhone(c.phone);
        ASSERT_TRUE(parts) << c.phone;
        EXPECT_EQ(parts->countryCode, c.country) << c.phone;
        EXPECT_EQ(parts->national, c.national) << c.phone;
        EXPECT_EQ(parts->area, c.area) << c.phone;
        EXPECT_EQ(parts->local, c.local) << c.phone;
        EXPECT_EQ(parts->extension, c.extension) << c.phone;
    }
    // Text with no digits, or only two digits, gives no parts.
    EXPECT_FALSE(SplitPhone("call me"));
    EXPECT_FALSE(SplitPhone("12"));
}

// A slash date is read day first unless its first number exceeds 12, as the 04/25 row shows. Month
// names are accepted in several languages, and the two-digit year 85 becomes 1985.
TEST(ParseDateTest, Formats) {
    const std::pair<const char*, Date> cases[] = {
        {"1985-04-12", {1985, 4, 12}},
        {"12.04.1985", {1985, 4, 12}},
        {"12/04/1985", {1985, 4, 12}},
        {"04/25/1985", {1985, 4, 25}},
        {"12 April 1985", {1985, 4, 12}},
        {"April 12, 1985", {1985, 4, 12}},
        {"12. April 1985", {1985, 4, 12}},
        {"12 avril 1985", {1985, 4, 12}},
        {"12 de abril de 1985", {1985, 4, 12}},
        {"12 aprile 1985", {1985, 4, 12}},
        {"1.2.85", {1985, 2, 1}},
        {"29.02.2000", {2000, 2, 29}},
    };
    for (const auto& [text, expected] : cases) {
        const auto date = ParseDate(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(date->year, expected.year) << text;
        EXPECT_EQ(date->month, expected.month) << text;
        EXPECT_EQ(date->day, expected.day) << text;
    }
    // Rejected: 31 February, 29 February 1900 (not a leap year), a lone year, four numbers and
    // empty text.
    for (const char* bad : {"31.02.1985", "29.02.1900", "soon", "1985", "12.13.14.15", ""}) {
        EXPECT_FALSE(ParseDate(bad)) << bad;
    }
}

TEST(DateFormatTest, FromPlaceholders) {
    // Day 2 makes each case show zero padding to two digits.
    const Date date{1985, 4, 2};
    // The pattern letters set the order and separators whatever their language, and text around
    // the pattern is ignored. YY writes two digits, so 1985 becomes 85.
    const std::pair<const char*, const char*> cases[] = {
        {"TT.MM.JJJJ", "02.04.1985"},
        {"jj/mm/aaaa", "02/04/1985"},
        {"MM/DD/YYYY", "04/02/1985"},
        {"yyyy-mm-dd", "1985-04-02"},
        {"Geburtsdatum (TT.MM.JJJJ)", "02.04.1985"},
        {"Date of birth DD/MM/YY", "02/04/85"},
        {"gg/mm/aaaa", "02/04/1985"},
    };
    for (const auto& [pattern, expected] : cases) {
        const auto format = FindDateFormat(pattern);
        ASSERT_TRUE(format) << pattern;
        EXPECT_EQ(FormatDate(date, *format), expected) << pattern;
    }
    // A label with no date pattern gives no format.
    EXPECT_FALSE(FindDateFormat("Date of birth"));
    EXPECT_EQ(IsoDate(date), "1985-04-02");
}

// Month names match in any case, with umlauts, and as abbreviations ending in a dot. A word that
// names no month gives 0.
TEST(MonthTest, Names) {
    EXPECT_EQ(MonthOfName("März"), 3);
    EXPECT_EQ(MonthOfName("avr."), 4);
    EXPECT_EQ(MonthOfName("DICIEMBRE"), 12);
    EXPECT_EQ(MonthOfName("Maggio"), 5);
    EXPECT_EQ(MonthOfName("Monday"), 0);
}

}  // namespace
}  // namespace quenby::match
