/*
 * Folds text into lower-case ASCII words for matching. Decode reads one UTF-8 code point at a time
 * and turns any malformed or out-of-range sequence into a one-byte U+FFFD. FoldInto maps each code
 * point to letters, digits or a break and reports its case. FoldWords walks the input with these
 * two and inserts single spaces at breaks, at lower-to-upper changes, before the last capital of a
 * capital run and between letters and digits, then builds the compact form by dropping those
 * spaces. FoldText and Utf16Length reuse FoldWords and Decode; the other helpers work on bytes
 * alone.
 */
#include "Text.h"

#include <cstdint>

namespace quenby::match {
namespace {

// ASCII letters for U+0100..U+017F (Latin Extended-A), one per code point. Œ/œ are
// handled before this table (they fold to two letters).
constexpr std::string_view kLatinExtendedA =
    "aaaaaacccccccc"
    "dddd"
    "eeeeeeeeee"
    "gggggggg"
    "hhhh"
    "iiiiiiiiiiii"
    "jjkkk"
    "llllllllll"
    "nnnnnnnnn"
    "oooooo"
    "oo"
    "rrrrrr"
    "ssssssss"
    "tttttt"
    "uuuuuuuuuuuu"
    "wwyyy"
    "zzzzzzs";
// FoldInto indexes this table with cp - 0x100, so it must hold exactly one byte for each of the
// 128 code points.
static_assert(kLatinExtendedA.size() == 0x80);

// ASCII letters for U+00C0..U+00FF; '.' marks × and ÷ (word breaks); '2' marks the
// code points that fold to two letters.
constexpr std::string_view kLatin1 =
    "aaaaaa2ceeeeiiii"
    "dnooooo.ouuuuyt2"
    "aaaaaa2ceeeeiiii"
    "dnooooo.ouuuuyty";

struct CodePoint {
    std::uint32_t value;
    std::size_t length;  // bytes taken; a broken sequence takes one and reads as U+FFFD
};

// The caller must pass at < text.size(). The high bits of the lead byte give the sequence length
// (2, 3 or 4) and its payload bits, and each continuation byte must match 10xxxxxx and adds six
// more bits.
CodePoint Decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        return {first, 1};
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (at + length > text.size()) {
        return {0xFFFD, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // This is the smallest value each length may encode, indexed by length. A smaller value is an
    // overlong form: C0 80 decodes to 0, which is below 0x80, so it is rejected. Values above
    // 0x10FFFF and UTF-16 surrogates are rejected as well.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        return {0xFFFD, 1};
    }
    return {value, length};
}

// Punctuation, symbols and spaces outside ASCII that separate words.
bool IsBreak(std::uint32_t cp) {
    // U+FFFD is included so that every broken sequence reported by Decode splits words.
    return (cp >= 0x80 && cp < 0xC0) || (cp >= 0x2000 && cp < 0x2C00) ||
           (cp >= 0x3000 && cp < 0x3040) || (cp >= 0xFE00 && cp < 0xFE70) ||
           (cp >= 0xFF00 && cp < 0xFF10) || cp == 0xFFFD || cp == 0xFEFF;
}

enum class Class { Break, Lower, Upper, Digit };

// Appends the folded letters of one code point and says what kind of character it was.
Class FoldInto(std::string& out, std::string_view text, std::size_t at, std::size_t length,
               std::uint32_t cp) {
    if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (c >= 'a' && c <= 'z') {
            out += c;
            return Class::Lower;
        }
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            return Class::Upper;
        }
        if (c >= '0' && c <= '9') {
            out += c;
            return Class::Digit;
        }
        return Class::Break;
    }
    if (cp >= 0xC0 && cp <= 0xFF) {
        const char folded = kLatin1[cp - 0xC0];
        if (folded == '.') {
            return Class::Break;
        }
        if (folded == '2') {
            out += cp == 0xDF ? "ss" : (cp == 0xDE || cp == 0xFE) ? "th" : "ae";
        } else {
            out += folded;
        }
        // U+00D7 has already returned as a break, so the code points below U+00DF that reach here
        // are capitals, and U+00DF and everything after it are lower case.
        return cp < 0xDF ? Class::Upper : Class::Lower;
    }
    if (cp >= 0x100 && cp < 0x180) {
        if (cp == 0x152 || cp == 0x153) {
            out += "oe";
        } else {
            out += kLatinExtendedA[cp - 0x100];
        }
        return Class::Lower;
    }
    // These two lie in 0x80..0xBF, which IsBreak treats as breaks, so they must be tested before
    // IsBreak.
    if (cp == 0xAA || cp == 0xBA) {  // ª º, as in "Nº"
        out += cp == 0xAA ? 'a' : 'o';
        return Class::Lower;
    }
    if (IsBreak(cp)) {
        return Class::Break;
    }
    out.append(text.substr(at, length));  // a letter of another script: kept as it is
    return Class::Lower;
}

}  // namespace

// The spaced form starts with one space, so the first word has a space before it just as every
// later word does.
Words FoldWords(std::string_view text) {
    Words words;
    words.spaced.reserve(text.size() + 2);
    words.compact.reserve(text.size());
    std::string& out = words.spaced;
    out += ' ';
    Class previous = Class::Break;
    bool previousWasUpperRun = false;  // two upper-case letters in a row ("ZIPCode")
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = Decode(text, at);
        std::string letters;
        const Class now = FoldInto(letters, text, at, cp.length, cp.value);
        at += cp.length;
        if (now == Class::Break) {
            // A run of breaks collapses into a single space.
            if (out.back() != ' ') {
                out += ' ';
            }
            previous = Class::Break;
            previousWasUpperRun = false;
            continue;
        }
        // A change between digit and non-digit inside one run splits it, so "address2" gives "
        // address 2 ".
        const bool letterDigitChange =
            (now == Class::Digit) != (previous == Class::Digit) && previous != Class::Break;
        const bool camelStart = now == Class::Upper && previous == Class::Lower;
        // "ZIPCode": the C starts a word when a lower-case letter follows it; decided at
        // that next letter by moving the break before the C.
        const bool endOfCapitals = now == Class::Lower && previousWasUpperRun;
        if ((letterDigitChange || camelStart) && out.back() != ' ') {
            out += ' ';
        }
        // Trace for "ZIPCode": after "ZIPC", out is " zipc" and previousWasUpperRun is set. At the
        // "o", the c moves behind a new space, giving " zip co", and the result ends as " zip code
        // ". The check on out[size - 2] leaves the capital alone when it already stands at the
        // start of a word.
        if (endOfCapitals && out.size() >= 2 && out[out.size() - 2] != ' ') {
            const char last = out.back();
            out.back() = ' ';
            out += last;
        }
        // This is set only when a capital follows another capital, so the single capital in "aCb"
        // never counts as a run.
        previousWasUpperRun = now == Class::Upper && previous == Class::Upper;
        previous = now;
        out += letters;
    }
    // This closes the last word. Empty or all-break input leaves spaced as " " alone.
    if (out.back() != ' ') {
        out += ' ';
    }
    // Compact letter i is therefore the i-th non-space byte of spaced, which callers rely on to
    // map positions back.
    for (char c : out) {
        if (c != ' ') {
            words.compact += c;
        }
    }
    return words;
}

std::string FoldText(std::string_view text) {
    std::string spaced = FoldWords(text).spaced;
    // A size of 1 means spaced is the lone " " of a text with no words. Otherwise spaced starts
    // and ends with a space, and substr strips both.
    if (spaced.size() <= 1) {
        return {};
    }
    return spaced.substr(1, spaced.size() - 2);
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = Decode(text, at);
        // A code point above U+FFFF takes a surrogate pair. Each broken byte counts as one unit,
        // because it decodes as U+FFFD.
        units += cp.value >= 0x10000 ? 2 : 1;
        at += cp.length;
    }
    return units;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    // Empty or all-space input gives an empty view.
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// Only the bytes '0' to '9' are kept, so digits from other scripts are dropped.
std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (IsDigit(c)) {
            digits += c;
        }
    }
    return digits;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace quenby::match
