// Splitting a stored value into the parts a form asks for, and joining parts back.
//
// People store "Anna Maria Schmidt" where a form wants a first and a last name, "+49 30
// 1234567" where it wants a dialling code and a number, "12.04.1985" where it wants day,
// month and year, "Hauptstr. 5" where it wants the street and the house number. These
// functions find the parts without guessing beyond what the text shows: when the parts
// cannot be told apart they return nothing and the field stays empty.
//
// Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenby::match {

struct NameParts {
    std::string given;
    std::string middle;
    std::string family;
};
// "Anna Maria Schmidt", "Ludwig van Beethoven", "Schmidt, Anna", "Dr. Anna Schmidt".
std::optional<NameParts> SplitName(std::string_view full);
std::string JoinName(std::string_view given, std::string_view middle, std::string_view family);

struct SurnameParts {
    std::string first;
    std::string second;
};
// "García López", "de la Fuente García", "García y López": two family names, each with
// the particles before it. Nothing for one family name or more than two. With lastTwo,
// the last two of more ("José García López", the rest of a whole name after the first
// given name, gives García and López).
std::optional<SurnameParts> SplitSurnames(std::string_view family, bool lastTwo = false);

struct StreetParts {
    std::string street;
    std::string number;
};
// "Hauptstr. 5", "Am Markt 12a", "Calle Mayor, 5", "5 Main St", "12 bis rue de la Paix".
std::optional<StreetParts> SplitStreet(std::string_view line);
std::string JoinStreet(std::string_view street, std::string_view number, bool numberFirst);

struct PhoneParts {
    std::string countryCode;  // digits without "+", "" when the number has none
    std::string national;     // the number after the country code as written ("30 1234567")
    std::string area;         // digits; "" when the number does not show it
    std::string local;        // digits after the area code; "" when unknown
    std::string localPrefix;  // the local number's first and second group, when shown
    std::string localSuffix;
    std::string extension;  // digits
};
// "+49 (0)30 1234567", "0049 30 1234567", "+1 (555) 123-4567", "030/1234567", "+44 20 7946
// 0958 ext. 12". Nothing when the text holds fewer than 3 digits or other words.
std::optional<PhoneParts> SplitPhone(std::string_view phone);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};
// "1985-04-12", "12.04.1985", "12/04/1985" (day first unless only month first makes
// sense), "12 April 1985", "April 12, 1985", "12. April 1985", "12 avril 1985",
// "12 de abril de 1985". Only real calendar dates.
std::optional<Date> ParseDate(std::string_view text);

// How a form writes a date, read from a pattern such as "TT.MM.JJJJ", "jj/mm/aaaa",
// "MM/DD/YYYY" or "yyyy-mm-dd" in its placeholder or label. Nothing when none is there.
struct DateFormat {
    enum class Order { DayMonthYear, MonthDayYear, YearMonthDay } order;
    char separator;
    bool twoDigitYear;
};
std::optional<DateFormat> FindDateFormat(std::string_view text);
std::string FormatDate(const Date& date, const DateFormat& format);
std::string IsoDate(const Date& date);  // "1985-04-12"

// The month that a word names (1-12) in one of the five languages, long or short
// ("April", "avr.", "Mär", "dic"); 0 for none.
int MonthOfName(std::string_view word);

}  // namespace quenby::match
