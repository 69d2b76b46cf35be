/*
 * Picks the option of a select element that best stands for an identity value. ChooseOption tries
 * three matches in order: an exact folded match on an option's text or value, then a match by
 * meaning for the field kind, then a unique option whose text contains the value's words.
 * Placeholder options are skipped at every step. PersonTraits and TraitScore turn titles and
 * gender words into bit sets and rate how well two of them agree.
 */
#include "Choices.h"

#include <bit>
#include <string>
#include <vector>

#include "Places.h"
#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

// Bit flags, ORed together for words that say more than one thing, as Mrs is female and married.
enum Trait : unsigned {
    kMale = 1,
    kFemale = 2,
    kMarried = 4,
    kUnmarried = 8,
    kDoctor = 16,
    kProfessor = 32,
    kNeutral = 64,
};

struct TraitWord {
    std::string_view folded;
    unsigned traits;
};

// Looked up with words already passed through FoldWords, so each entry must be written as that
// folding gives it. Single letters such as "m", "f", "x" or "d" match only words standing alone.
constexpr TraitWord kTraitWords[] = {
    {"mr", kMale},
    {"mister", kMale},
    {"herr", kMale},
    {"hr", kMale},
    {"monsieur", kMale},
    {"m", kMale},
    {"sig", kMale},
    {"signor", kMale},
    {"signore", kMale},
    {"sr", kMale},
    {"senor", kMale},
    {"don", kMale},
    {"sir", kMale},
    {"male", kMale},
    {"man", kMale},
    {"mann", kMale},
    {"mannlich", kMale},
    {"homme", kMale},
    {"masculin", kMale},
    {"uomo", kMale},
    {"maschio", kMale},
    {"maschile", kMale},
    {"hombre", kMale},
    {"masculino", kMale},
    {"herrn", kMale},
    {"mrs", kFemale | kMarried},
    {"missus", kFemale | kMarried},
    {"mme", kFemale | kMarried},
    {"madame", kFemale | kMarried},
    {"signora", kFemale | kMarried},
    {"sigra", kFemale | kMarried},
    {"sra", kFemale | kMarried},
    {"senora", kFemale | kMarried},
    {"dona", kFemale | kMarried},
    {"ms", kFemale},
    {"frau", kFemale},
    {"fr", kFemale},
    {"female", kFemale},
    {"woman", kFemale},
    {"weiblich", kFemale},
    {"femme", kFemale},
    {"feminin", kFemale},
    {"donna", kFemale},
    {"femmina", kFemale},
    {"femminile", kFemale},
    {"mujer", kFemale},
    {"femenino", kFemale},
    {"w", kFemale},
    {"f", kFemale},
    {"miss", kFemale | kUnmarried},
    {"mlle", kFemale | kUnmarried},
    {"mademoiselle", kFemale | kUnmarried},
    {"signorina", kFemale | kUnmarried},
    {"signa", kFemale | kUnmarried},
    {"sigrina", kFemale | kUnmarried},
    {"srta", kFemale | kUnmarried},
    {"senorita", kFemale | kUnmarried},
    {"fraulein", kFemale | kUnmarried},
    {"dr", kDoctor},
    {"doctor", kDoctor},
    {"doktor", kDoctor},
    {"docteur", kDoctor},
    {"dott", kDoctor},
    {"dottore", kDoctor},
    {"dottssa", kDoctor | kFemale},
    {"dottoressa", kDoctor | kFemale},
    {"dra", kDoctor | kFemale},
    {"prof", kProfessor},
    {"professor", kProfessor},
    {"professeur", kProfessor},
    {"professore", kProfessor},
    {"professoressa", kProfessor | kFemale},
    {"mx", kNeutral},
    {"divers", kNeutral},
    {"diverse", kNeutral},
    {"diverso", kNeutral},
    {"other", kNeutral},
    {"andere", kNeutral},
    {"autre", kNeutral},
    {"altro", kNeutral},
    {"otro", kNeutral},
    {"nonbinary", kNeutral},
    {"x", kNeutral},
    {"d", kNeutral},
};

unsigned TraitsOfWord(std::string_view folded) {
    for (const TraitWord& word : kTraitWords) {
        if (word.folded == folded) {
            return word.traits;
        }
    }
    return 0;
}

// How well an option's traits fit the value's: 0 when not at all.
int TraitScore(unsigned value, unsigned option) {
    // Either side without any trait scores 0, so an option with no known word is never chosen by
    // traits.
    if (value == 0 || option == 0) {
        return 0;
    }
    const unsigned gender = kMale | kFemale;
    // A gender clash rules the option out outright; other differing traits only lower the score.
    if ((value & gender) != 0 && (option & gender) != 0 && (value & option & gender) == 0) {
        return 0;
    }
    const unsigned common = value & option;
    if (common == 0) {
        return 0;
    }
    // Each shared trait counts 10 and each trait on one side only costs 1. For Mrs (female,
    // married), option Mrs scores 20, Ms 10 - 1 = 9, Miss 10 - 2 = 8, and Mr 0 by the clash above.
    return 10 * std::popcount(common) - std::popcount(value ^ option);
}

// Compared with an option's folded text as a leading word group: "please select a country" matches
// "please select", but "selected" does not match "select".
constexpr std::string_view kPlaceholders[] = {
    "please select", "please choose",   "select",       "choose",      "pick",      "none selected",
    "bitte wahlen",  "bitte auswahlen", "auswahlen",    "wahlen sie",  "bitte",     "choisissez",
    "choisir",       "selectionnez",    "selectionner", "veuillez",    "seleziona", "selezionare",
    "scegli",        "selecciona",      "seleccione",   "seleccionar", "elige",     "elija",
    "escoja",        "escoge",
};

struct FoldedOption {
    std::string text;
    std::string value;
};

// Returns -1 for anything but up to six digits after trimming, which also keeps n within int;
// "007" gives 7.
int Number(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (!AllDigits(trimmed) || trimmed.size() > 6) {
        return -1;
    }
    int n = 0;
    for (char c : trimmed) {
        n = n * 10 + (c - '0');
    }
    return n;
}

int MonthOf(std::string_view text) {
    const int n = Number(text);
    if (n >= 1 && n <= 12) {
        return n;
    }
    // A number outside 1 to 12 gives 0 without trying month names; only text that is not a number
    // goes to MonthOfName.
    return n < 0 ? MonthOfName(text) : 0;
}

// The digits after a "+" ("Germany (+49)", "+49 DE"), or the text's digits when it has
// nothing else.
std::string DialCode(std::string_view text) {
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        std::string digits;
        // Only digits right after the '+' count, so "Germany (+49)" gives "49" and "+ 49" gives
        // nothing.
        for (std::size_t i = plus + 1; i < text.size() && IsDigit(text[i]); ++i) {
            digits += text[i];
        }
        return digits;
    }
    const std::string_view trimmed = Trim(text);
    // Text with no '+' that is not all digits, as in "DE", gives an empty code, which never
    // matches.
    return AllDigits(trimmed) ? std::string(trimmed) : std::string();
}

std::string_view WithoutBrackets(std::string_view text) {
    const std::size_t open = text.find('(');
    return open == std::string_view::npos ? text : Trim(text.substr(0, open));
}

bool SameCountry(const Country* country, const SelectOption& option) {
    // A null country matches nothing. The bracket-free text lets "Name (XX)" be looked up by its
    // part before the bracket.
    return country != nullptr &&
           (FindCountry(option.value) == country || FindCountry(option.text) == country ||
            FindCountry(WithoutBrackets(option.text)) == country);
}

// By what the option means for the kind of the field; -1 when the kind has no meaning
// to compare or no option fits.
int ChooseByMeaning(FieldKind kind, std::string_view value, std::span<const SelectOption> options,
                    std::string_view countryCode) {
    // Returns the first non-placeholder option that fits, in option order, or -1.
    const auto first = [&](auto&& fits) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!IsPlaceholderOption(options[i]) && fits(options[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    switch (kind) {
        case FieldKind::Country: {
            const Country* country = FindCountry(value);
            return first([&](const SelectOption& o) { return SameCountry(country, o); });
        }
        case FieldKind::Region: {
            const Region* region = FindRegion(value, countryCode);
            return first([&](const SelectOption& o) {
                return region != nullptr && (FindRegion(o.value, countryCode) == region ||
                                             FindRegion(o.text, countryCode) == region);
            });
        }
        case FieldKind::BirthMonth: {
            const int month = MonthOf(value);
            return first([&](const SelectOption& o) {
                return month > 0 && (MonthOf(o.value) == month || MonthOf(o.text) == month);
            });
        }
        case FieldKind::BirthDay:
        case FieldKind::BirthYear:
        // HouseNumber compares as a number too, so "007" fits an option "7".
        case FieldKind::HouseNumber: {
            const int number = Number(value);
            return first([&](const SelectOption& o) {
                return number >= 0 && (Number(o.value) == number || Number(o.text) == number);
            });
        }
        case FieldKind::PhoneCountryCode: {
            const std::string code = DialCode(value);
            return first([&](const SelectOption& o) {
                return !code.empty() && (DialCode(o.text) == code || DialCode(o.value) == code);
            });
        }
        case FieldKind::Honorific:
        case FieldKind::Gender: {
            const unsigned traits = PersonTraits(value);
            int best = -1;
            int bestScore = 0;
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (IsPlaceholderOption(options[i])) {
                    continue;
                }
                const unsigned option =
                    PersonTraits(options[i].text) | PersonTraits(options[i].value);
                const int score = TraitScore(traits, option);
                // Strictly greater, so the earliest of equally scored options wins and a score of
                // 0 never picks anything.
                if (score > bestScore) {
                    best = static_cast<int>(i);
                    bestScore = score;
                }
            }
            return best;
        }
        default:
            return -1;
    }
}

}  // namespace

unsigned PersonTraits(std::string_view text) {
    const Words words = FoldWords(text);
    if (const unsigned whole = TraitsOfWord(words.compact); whole != 0) {
        return whole;  // "Sig.ra", "Dott.ssa" fold to one word
    }
    unsigned traits = 0;
    // The walk expects spaced to begin and end with a space: starting at 1 skips the leading one,
    // and each word runs to the next space. The traits of all words are ORed, so "Mr Dr" gives
    // male and doctor.
    std::size_t at = 1;
    while (at < words.spaced.size()) {
        const std::size_t end = words.spaced.find(' ', at);
        traits |= TraitsOfWord(std::string_view(words.spaced).substr(at, end - at));
        at = end + 1;
    }
    return traits;
}

bool IsPlaceholderOption(const SelectOption& option) {
    // A blank value marks a placeholder whatever the text says.
    if (Trim(option.value).empty()) {
        return true;
    }
    const std::string text = FoldText(option.text);
    // When the text folds to nothing, the option is a placeholder only if its value folds to
    // nothing too.
    if (text.empty()) {
        return FoldText(option.value).empty();
    }
    for (std::string_view placeholder : kPlaceholders) {
        if (text.starts_with(placeholder) &&
            (text.size() == placeholder.size() || text[placeholder.size()] == ' ')) {
            return true;
        }
    }
    return false;
}

int ChooseOption(FieldKind kind, std::string_view value, std::span<const SelectOption> options,
                 std::string_view countryCode) {
    const Words wanted = FoldWords(value);
    // A value with nothing left after folding never picks an option.
    if (wanted.compact.empty()) {
        return -1;
    }
    std::vector<FoldedOption> folded;
    folded.reserve(options.size());
    for (const SelectOption& option : options) {
        // Folded once up front, since both passes over the options below compare with these.
        folded.push_back({FoldWords(option.text).spaced, FoldWords(option.value).spaced});
    }
    // The same text or value, accents, case and marks aside.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if ((folded[i].text == wanted.spaced || folded[i].value == wanted.spaced) &&
            !IsPlaceholderOption(options[i])) {
            return static_cast<int>(i);
        }
    }
    // Meaning is tried after the exact match and before containment, so an option the kind's rules
    // recognise wins over one that merely contains the value's words.
    if (const int byMeaning = ChooseByMeaning(kind, value, options, countryCode); byMeaning >= 0) {
        return byMeaning;
    }
    // The value's words within one option's text only ("Berlin" in "Berlin (BE)").
    if (kind == FieldKind::Honorific || kind == FieldKind::Gender || kind == FieldKind::BirthDay ||
        kind == FieldKind::BirthMonth || kind == FieldKind::BirthYear) {
        return -1;
    }
    int found = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (folded[i].text.find(wanted.spaced) != std::string::npos &&
            !IsPlaceholderOption(options[i])) {
            // A second option containing the value makes the choice ambiguous, so nothing is
            // picked.
            if (found >= 0) {
                return -1;
            }
            found = static_cast<int>(i);
        }
    }
    return found;
}

}  // namespace quenby::match
