// The host's pure helpers: origins, the order of names for people, text to and from
// the stores' code page.
#include <gtest/gtest.h>

#include "Collation.h"
#include "Origin.h"
#include "StoreText.h"
#include "TestEnvironment.h"
#include "text/CodePage.h"

namespace fillhosttest {
namespace {

using fillhost::Origin;

// Each case pairs typed text with the origin ParseOrigin must give, or nullopt when it must
// refuse. The scheme and host come out lowercased, a missing scheme becomes https, and the port
// defaults from the scheme (ftp has no default, so -1). User info, path, query, fragment, a
// trailing host dot and surrounding spaces are dropped. IPv6 hosts keep their brackets. Refused:
// nothing to parse, an empty host, port 0 or above 65535, a port with a non-digit, an unclosed
// bracket, a scheme starting with a digit and a space in the host.
TEST(OriginTest, AddressesAsPeopleWriteThemNameAnOrigin) {
    struct Case {
        const char* text;
        std::optional<Origin> origin;
    } cases[] = {
        {"https://example.org", Origin{"https", "example.org", 443}},
        {"example.org", Origin{"https", "example.org", 443}},
        {"http://Example.ORG:8080/a/b?c#d", Origin{"http", "example.org", 8080}},
        {"HTTP://example.org:80", Origin{"http", "example.org", 80}},
        {"https://user:pw@example.org/", Origin{"https", "example.org", 443}},
        {"https://example.org.", Origin{"https", "example.org", 443}},
        {"https://[::1]:8443/x", Origin{"https", "[::1]", 8443}},
        {"[::1]", Origin{"https", "[::1]", 443}},
        {"ftp://files.example.org", Origin{"ftp", "files.example.org", -1}},
        {"example.org/path://x", Origin{"https", "example.org", 443}},
        {"  https://example.org  ", Origin{"https", "example.org", 443}},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"https://example.org:0", std::nullopt},
        {"https://example.org:65536", std::nullopt},
        {"https://example.org:8o", std::nullopt},
        {"https://[::1", std::nullopt},
        {"1http://example.org", std::nullopt},
        {"exa mple.org", std::nullopt},
    };
    for (const Case& c : cases) {
        // The text is quoted in the failure message so that leading and trailing spaces stay
        // visible.
        EXPECT_EQ(fillhost::ParseOrigin(c.text), c.origin) << '"' << c.text << '"';
    }
}

// ParsePageOrigin is stricter than ParseOrigin. It accepts only scheme, host and optional port. A
// path (even a lone slash), user info or a missing scheme are refused, and so are "null", a file
// URL with no host and an extension scheme.
TEST(OriginTest, APageOriginIsSchemeHostAndPortOfAWebPage) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"https://example.org", true},
        {"http://127.0.0.1:8080", true},
        {"https://[::1]:443", true},
        {"null", false},
        {"file://", false},
        {"chrome-extension://abc", false},
        {"example.org", false},
        {"https://example.org/", false},
        {"https://u@example.org", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fillhost::ParsePageOrigin(c.text).has_value(), c.valid) << c.text;
    }
}

// Each list is written in the expected order. "Straße 2" falls between "Strasse" and "Strasse 3"
// because ß compares as "ss" and the numbers then decide, 2 before 3. "007" and "7" have equal
// value, so the bytes order them. A shorter prefix such as "A" comes first.
TEST(CollationTest, NamesSortAsPeopleReadThem) {
    const std::vector<std::vector<std::string>> orders = {
        // case and accents do not decide before the letters do
        {"anna", "Bert", "Émile", "eric", "Zoë"},
        {"Ärzte", "Bauer", "Öl", "Pflug", "Über", "Vogel"},
        {"Strasse", "Straße 2", "Strasse 3"},
        // numbers by their value
        {"Card 2", "Card 9", "Card 10", "Card 100"},
        {"007", "7", "8"},
        {"A", "A 1", "AB"},
        // equal letters: unaccented first, then by bytes (capitals first)
        {"Resume", "resume", "résumé"},
        {"Aero", "Ærø", "Afar"},
    };
    for (const std::vector<std::string>& order : orders) {
        // Sorting a reversed copy forces the sort to move elements instead of passing an already
        // ordered list through.
        std::vector<std::string> shuffled(order.rbegin(), order.rend());
        fillhost::SortForPeople(shuffled);
        EXPECT_EQ(shuffled, order);
    }
}

// A match is a substring search on the folded form of both texts. Folding maps ß to ss, Æ to ae, ø
// to o and drops accents, for Greek and Cyrillic letters as well (Ё to е). It never makes
// different letters equal, so "anne" does not find "Anna".
TEST(CollationTest, SearchIgnoresCaseAndAccents) {
    struct Case {
        const char* name;
        const char* typed;
        bool found;
    } cases[] = {
        {"Émile Zola", "emile", true}, {"Émile Zola", "ZOLA", true}, {"Straße", "strasse", true},
        {"Müller", "muller", true},    {"Ærø", "aero", true},        {"Anna", "anne", false},
        {"Card 10", "10", true},       {"Ελένη", "ελενη", true},     {"Ёлка", "елка", true},
    };
    for (const Case& c : cases) {
        // Both sides must be folded; folding only the stored name would let "ZOLA" miss "Émile
        // Zola".
        const bool found = fillhost::FoldForSearch(c.name).find(fillhost::FoldForSearch(c.typed)) !=
                           std::u32string::npos;
        EXPECT_EQ(found, c.found) << c.name << " / " << c.typed;
    }
}

class StoreTextTest : public qbtest::TempEnvironment {};

// FromUtf8 converts to the active ANSI code page (65001 is UTF-8, 1252 Western European). It
// returns nullopt when a character has no byte in that page, and under 65001 when the text holds a
// NUL. The "?" case shows that a literal question mark is kept, so a refusal is never hidden as a
// '?' replacement.
TEST_F(StoreTextTest, TextCrossesBetweenUtf8AndTheCodePage) {
    struct Case {
        const char* codePage;
        std::string utf8;
        std::optional<std::string> stored;
    } cases[] = {
        {"65001", "Zoë 中", "Zoë 中"},
        {"65001", std::string("a\0b", 3), std::nullopt},
        {"1252", "Zoë €", "Zo\xEB \x80"},
        {"1252", "中", std::nullopt},
        {"1252", "?", "?"},
    };
    for (const Case& c : cases) {
        // The code page comes from the ACP registry value. ResetActiveCodePage is called after
        // each change so that the next conversion uses the new value.
        SetString("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", c.codePage);
        text::ResetActiveCodePage();
        EXPECT_EQ(fillhost::FromUtf8(c.utf8), c.stored) << c.codePage << " " << c.utf8;
        if (c.stored) {
            // The round trip is checked only when FromUtf8 succeeded, since there is nothing to
            // convert back otherwise.
            EXPECT_EQ(fillhost::ToUtf8(*c.stored), c.utf8);
        }
    }
    // The last case left 1252 active. Byte 0xFF becomes U+00FF, which is C3 BF in UTF-8.
    EXPECT_EQ(fillhost::ToUtf8("a\xFF"), "a\xC3\xBF") << "1252: every byte is a character";
    SetString("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", "65001");
    text::ResetActiveCodePage();
    // Unlike FromUtf8, ToUtf8 does not refuse a bad byte: the invalid 0xFF becomes the three bytes
    // EF BF BD.
    EXPECT_EQ(fillhost::ToUtf8("a\xFF"), "a\xEF\xBF\xBD") << "UTF-8: a stray byte is U+FFFD";
}

}  // namespace
}  // namespace fillhosttest
