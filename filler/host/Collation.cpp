/*
 * Builds sort keys for names and folded text for search. MakeSortKey decodes UTF-8 to code points
 * and writes a primary string, in which each letter goes through AppendFolded and each digit run
 * through AppendNumber. AppendFolded tries the expansions, then the base letter, then upper case,
 * and drops combining marks. The secondary string is the plain upper-cased code points.
 * SortForPeople sorts by these keys and writes the names back, and FoldForSearch uses AppendFolded
 * alone, digits included.
 */
#include "Collation.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>

#include "text/CaseCompare.h"
#include "text/CodePage.h"

namespace fillhost {
namespace {

struct BaseLetter {
    std::uint16_t letter;
    std::uint16_t base;
};
#include "BaseLetters.inc"

// Letters that have no decomposition but that people read as one or two others.
struct Expansion {
    char32_t letter;
    const char32_t* folded;
};
constexpr Expansion kExpansions[] = {
    {U'ß', U"SS"}, {U'ẞ', U"SS"}, {U'æ', U"AE"}, {U'Æ', U"AE"}, {U'œ', U"OE"},
    {U'Œ', U"OE"}, {U'ø', U"O"},  {U'Ø', U"O"},  {U'đ', U"D"},  {U'Đ', U"D"},
    {U'ł', U"L"},  {U'Ł', U"L"},  {U'ı', U"I"},  {U'þ', U"TH"}, {U'Þ', U"TH"},
};

bool IsCombiningMark(char32_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Binary search that relies on kBaseLetters being sorted by letter. A code point with no entry,
// including any above U+FFFF, comes back unchanged.
char32_t BaseOf(char32_t c) {
    const auto it = std::lower_bound(std::begin(kBaseLetters), std::end(kBaseLetters), c,
                                     [](const BaseLetter& e, char32_t x) { return e.letter < x; });
    return it != std::end(kBaseLetters) && it->letter == c ? it->base : c;
}

// Appends c without case or accents.
void AppendFolded(char32_t c, std::u32string& out) {
    for (const Expansion& e : kExpansions) {
        if (e.letter == c) {
            out += e.folded;
            return;
        }
    }
    const char32_t base = BaseOf(c);
    // A combining mark stored after its letter adds nothing, so that accent drops out of the
    // primary key.
    if (!IsCombiningMark(base)) {
        out += text::ToUpper(base);
    }
}

// Appends the digit run as one comparable unit: its length without leading zeros,
// then those digits, so that a longer number sorts after a shorter one.
void AppendNumber(std::u32string_view digits, std::u32string& out) {
    std::size_t first = 0;
    // Keeps at least one digit: "0042" gives length 2 and "42", and "000" gives length 1 and "0".
    while (first + 1 < digits.size() && digits[first] == U'0') {
        ++first;
    }
    out += U'0';  // digits come before letters, as in ASCII
    // The length is a single code point, so "9" (length 1) sorts before "10" (length 2), and runs
    // of equal length then compare digit by digit. "007" and "7" get the same primary text and are
    // told apart only by the later keys.
    out += static_cast<char32_t>(digits.size() - first);
    out.append(digits.substr(first));
}

}  // namespace

bool operator<(const SortKey& a, const SortKey& b) {
    return std::tie(a.primary, a.secondary, a.bytes) < std::tie(b.primary, b.secondary, b.bytes);
}

SortKey MakeSortKey(std::string_view utf8) {
    SortKey key;
    key.bytes = std::string(utf8);
    const std::u32string cps = text::ToCodePoints(utf8, text::CodePage::Utf8);
    std::size_t i = 0;
    while (i < cps.size()) {
        if (IsDigit(cps[i])) {
            const std::size_t start = i;
            while (i < cps.size() && IsDigit(cps[i])) {
                ++i;
            }
            AppendNumber(std::u32string_view(cps).substr(start, i - start), key.primary);
            continue;
        }
        AppendFolded(cps[i], key.primary);
        ++i;
    }
    // Upper-cased but not folded: "Éa" and "Ea" tie on primary and are ordered here by É against
    // E.
    key.secondary.reserve(cps.size());
    for (const char32_t c : cps) {
        key.secondary += text::ToUpper(c);
    }
    return key;
}

void SortForPeople(std::vector<std::string>& names) {
    std::vector<SortKey> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        keys.push_back(MakeSortKey(name));
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        names[i] = std::move(keys[i].bytes);
    }
}

std::u32string FoldForSearch(std::string_view utf8) {
    std::u32string folded;
    for (const char32_t c : text::ToCodePoints(utf8, text::CodePage::Utf8)) {
        AppendFolded(c, folded);
    }
    return folded;
}

}  // namespace fillhost
