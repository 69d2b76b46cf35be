// Names and street lines: split at words, joined with single spaces.
#include <array>
#include <vector>

#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

// Splits at runs of space, tab, CR and LF and returns views into `text`, so the words are valid
// only while the caller's string lives. Empty or all-blank text gives no words.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) {
            break;
        }
        // find_first_of returns npos for the last word; min caps it at the text's end so substr
        // takes the rest.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// Joins words[from, to) with single spaces. When from is not less than to the result is "".
std::string JoinWords(const std::vector<std::string_view>& words, std::size_t from,
                      std::size_t to) {
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += words[i];
    }
    return joined;
}

// Titles before a name that are no part of it.
bool IsTitle(std::string_view word) {
    static constexpr std::array<std::string_view, 22> kTitles = {
        "mr",   "mrs", "ms",    "miss", "mx", "dr",   "prof", "herr",    "frau", "m",    "mme",
        "mlle", "sig", "sigra", "sra",  "sr", "srta", "dott", "dottssa", "ing",  "dipl", "sir"};
    // Compares the compact folded form with the lower-case list, so the word's case, and anything
    // else folding drops, does not matter.
    const std::string folded = FoldWords(word).compact;
    for (std::string_view title : kTitles) {
        if (folded == title) {
            return true;
        }
    }
    return false;
}

// Words that begin a family name: "van Beethoven", "von der Leyen", "de la Fuente".
bool IsParticle(std::string_view word) {
    static constexpr std::array<std::string_view, 17> kParticles = {
        "van", "von", "der", "den", "de",  "del", "della", "di", "da",
        "du",  "des", "la",  "le",  "ter", "ten", "zu",    "dos"};
    const std::string folded = FoldWords(word).compact;
    for (std::string_view particle : kParticles) {
        if (folded == particle) {
            return true;
        }
    }
    return false;
}

// "5", "12a", "12-14", "5/7", "221B", "12 bis": a house number, not "5th" or a word.
bool IsHouseNumber(std::string_view word) {
    // A house number must start with a digit. Digits, '-' and '/' are then taken as one run, so
    // "12-14" and "5/7" leave nothing after it.
    if (word.empty() || !IsDigit(word.front())) {
        return false;
    }
    std::size_t digits = 0;
    while (digits < word.size() &&
           (IsDigit(word[digits]) || word[digits] == '-' || word[digits] == '/')) {
        ++digits;
    }
    // What follows the run may be at most one folded character: "221B" leaves "b" and passes,
    // while "5th" leaves "th" and fails.
    const std::string rest = FoldWords(word.substr(digits)).compact;
    static constexpr std::array<std::string_view, 4> kOrdinals = {"st", "nd", "rd", "th"};
    for (std::string_view ordinal : kOrdinals) {
        if (rest == ordinal) {
            return false;
        }
    }
    return rest.size() <= 1;
}

// A word that belongs to the house number before it: "bis", "ter", "quater" or a single letter.
// The raw word must itself be one byte long, so "a." does not count.
bool IsNumberSuffix(std::string_view word) {
    const std::string folded = FoldWords(word).compact;
    return folded == "bis" || folded == "ter" || folded == "quater" ||
           (folded.size() == 1 && folded[0] >= 'a' && folded[0] <= 'z' && word.size() == 1);
}

// Strips trailing commas and semicolons so that "10," reads as a house number and "Mayor," joins
// without its comma.
std::string_view WithoutTrailingComma(std::string_view word) {
    while (!word.empty() && (word.back() == ',' || word.back() == ';')) {
        word.remove_suffix(1);
    }
    return word;
}

}  // namespace

// With a comma, the family name comes before it and the first word after it is the given name;
// titles are not skipped in that form. Without a comma, leading titles are skipped, the last word
// is the family name, and the family name grows leftward over particles. Example: "Dr. Anna von
// der Leyen" with "Dr." read as a title gives first=1 and familyStart=4, then 3, then 2. The
// result is given "Anna", middle "" and family "von der Leyen".
std::optional<NameParts> SplitName(std::string_view full) {
    full = Trim(full);
    const std::size_t comma = full.find(',');
    if (comma != std::string_view::npos) {
        // "Schmidt, Anna Maria"
        auto given = SplitWords(full.substr(comma + 1));
        const auto family = SplitWords(full.substr(0, comma));
        if (given.empty() || family.empty()) {
            return std::nullopt;
        }
        NameParts parts;
        parts.family = JoinWords(family, 0, family.size());
        parts.given = std::string(given[0]);
        parts.middle = JoinWords(given, 1, given.size());
        return parts;
    }
    auto words = SplitWords(full);
    std::size_t first = 0;
    while (first < words.size() && IsTitle(words[first])) {
        ++first;
    }
    // At least a given and a family word must remain after the titles; "Mr Smith" gives nothing.
    if (words.size() - first < 2) {
        return std::nullopt;
    }
    std::size_t familyStart = words.size() - 1;
    // familyStart never reaches first+1, so the given name is never taken as a particle: "Van
    // Morrison" keeps "Van" as the given name.
    while (familyStart > first + 1 && IsParticle(words[familyStart - 1])) {
        --familyStart;
    }
    NameParts parts;
    parts.given = std::string(words[first]);
    parts.middle = JoinWords(words, first + 1, familyStart);
    parts.family = JoinWords(words, familyStart, words.size());
    return parts;
}

// Each word that is not a particle closes a surname together with the particles just before it. A
// "y" that stands alone between surnames is dropped. Example: "García y de la Fuente" gives
// "García", then skips "y", then gives "de la Fuente".
std::optional<SurnameParts> SplitSurnames(std::string_view family, bool lastTwo) {
    const auto words = SplitWords(family);
    // Each surname: its particles, then its word; "y" stands between the two.
    std::vector<std::string> surnames;
    std::size_t from = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (FoldWords(words[i]).compact == "y" && from == i && !surnames.empty()) {
            from = i + 1;
            continue;
        }
        if (!IsParticle(words[i])) {
            surnames.push_back(JoinWords(words, from, i + 1));
            from = i + 1;
        }
    }
    const std::size_t count = surnames.size();
    // Fails when the name ends in particles (from != size) or holds only one surname. More than
    // two surnames also fail unless lastTwo is set, in which case the last two are returned.
    if (from != words.size() || count < 2 || (count > 2 && !lastTwo)) {
        return std::nullopt;
    }
    return SurnameParts{std::move(surnames[count - 2]), std::move(surnames[count - 1])};
}

std::string JoinName(std::string_view given, std::string_view middle, std::string_view family) {
    std::string full;
    // Empty parts are skipped, so ("Anna", "", "Schmidt") gives "Anna Schmidt" with no double
    // space.
    for (std::string_view part : {Trim(given), Trim(middle), Trim(family)}) {
        if (!part.empty()) {
            if (!full.empty()) {
                full += ' ';
            }
            full += part;
        }
    }
    return full;
}

std::optional<StreetParts> SplitStreet(std::string_view line) {
    auto words = SplitWords(line);
    // Both a street and a number need at least one word each.
    if (words.size() < 2) {
        return std::nullopt;
    }
    for (auto& word : words) {
        word = WithoutTrailingComma(word);
    }
    // "5 Main St", "12 bis rue de la Paix", "10, Downing Street"
    if (IsHouseNumber(words.front())) {
        // The suffix is taken only when a word is still left for the street: "12 bis rue de la
        // Paix" splits into number "12 bis" and street "rue de la Paix".
        std::size_t numberEnd = 1;
        if (words.size() > 2 && IsNumberSuffix(words[1])) {
            numberEnd = 2;
        }
        return StreetParts{JoinWords(words, numberEnd, words.size()),
                           JoinWords(words, 0, numberEnd)};
    }
    // "Hauptstr. 5", "Am Markt 12 a", "Calle Mayor, 5"
    std::size_t numberStart = words.size() - 1;
    // With the number last, "Am Markt 12 a" has suffix "a" after "12", so numberStart is 2: street
    // "Am Markt", number "12 a".
    if (words.size() > 2 && IsNumberSuffix(words.back()) &&
        IsHouseNumber(words[words.size() - 2])) {
        numberStart = words.size() - 2;
    }
    // Neither end holds a house number, as in "Main Street", so the line is not split.
    if (!IsHouseNumber(words[numberStart])) {
        return std::nullopt;
    }
    return StreetParts{JoinWords(words, 0, numberStart),
                       JoinWords(words, numberStart, words.size())};
}

std::string JoinStreet(std::string_view street, std::string_view number, bool numberFirst) {
    street = Trim(street);
    number = Trim(number);
    // If either part is empty after trimming, the other is returned alone; if both are empty, the
    // result is "".
    if (street.empty() || number.empty()) {
        return std::string(street.empty() ? number : street);
    }
    return numberFirst ? std::string(number) + " " + std::string(street)
                       : std::string(street) + " " + std::string(number);
}

}  // namespace quenby::match
