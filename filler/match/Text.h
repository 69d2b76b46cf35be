// Text as the matcher compares it: words folded to lower-case ASCII.
//
// Labels, names, keys and option texts come from web pages and from people, in five
// languages and any spelling: "E-Mail-Adresse", "billing_first_name", "txtFirstName",
// "Prénom *", "CÓDIGO POSTAL". Folding drops accents (é -> e, ß -> ss, æ -> ae), lower-cases,
// and breaks words at every other character, at a change from lower to upper case and
// between letters and digits, so that all of these compare by their words.
//
// Input need not be valid UTF-8: a broken sequence is a word break. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenby::match {

// The words of a text, two ways.
struct Words {
    std::string spaced;   // " w1 w2 w3 ": each word with a space on either side; " " when none
    std::string compact;  // "w1w2w3": the words run together
};

Words FoldWords(std::string_view text);

// The folded words joined by single spaces, without the outer spaces ("first name").
std::string FoldText(std::string_view text);

// How many UTF-16 units a browser counts for the text (maxLength counts these).
std::size_t Utf16Length(std::string_view text);

// The text without white space at either end.
std::string_view Trim(std::string_view text);

// Only the ASCII digits of the text.
std::string DigitsOf(std::string_view text);

bool IsDigit(char c);
bool AllDigits(std::string_view text);  // false for ""

}  // namespace quenby::match
