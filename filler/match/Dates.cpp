// Dates as people write them, and as forms ask for them.
#include <array>
#include <cstdio>
#include <vector>

#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

struct MonthName {
    std::string_view folded;
    int month;
};

// Long and short month names of the five languages, folded (see Text.h).
constexpr MonthName kMonthNames[] = {
    {"january", 1},    {"januar", 1},     {"janner", 1},    {"janvier", 1},   {"gennaio", 1},
    {"enero", 1},      {"jan", 1},        {"janv", 1},      {"gen", 1},       {"ene", 1},
    {"february", 2},   {"februar", 2},    {"feber", 2},     {"fevrier", 2},   {"febbraio", 2},
    {"febrero", 2},    {"feb", 2},        {"fev", 2},       {"fevr", 2},      {"march", 3},
    {"marz", 3},       {"maerz", 3},      {"mars", 3},      {"marzo", 3},     {"mar", 3},
    {"april", 4},      {"avril", 4},      {"aprile", 4},    {"abril", 4},     {"apr", 4},
    {"avr", 4},        {"abr", 4},        {"may", 5},       {"mai", 5},       {"maggio", 5},
    {"mayo", 5},       {"mag", 5},        {"june", 6},      {"juni", 6},      {"juin", 6},
    {"giugno", 6},     {"junio", 6},      {"jun", 6},       {"giu", 6},       {"july", 7},
    {"juli", 7},       {"juillet", 7},    {"luglio", 7},    {"julio", 7},     {"jul", 7},
    {"juil", 7},       {"lug", 7},        {"august", 8},    {"aout", 8},      {"agosto", 8},
    {"aug", 8},        {"ago", 8},        {"september", 9}, {"septembre", 9}, {"settembre", 9},
    {"septiembre", 9}, {"setiembre", 9},  {"sep", 9},       {"sept", 9},      {"set", 9},
    {"october", 10},   {"oktober", 10},   {"octobre", 10},  {"ottobre", 10},  {"octubre", 10},
    {"oct", 10},       {"okt", 10},       {"ott", 10},      {"november", 11}, {"novembre", 11},
    {"noviembre", 11}, {"nov", 11},       {"december", 12}, {"dezember", 12}, {"decembre", 12},
    {"dicembre", 12},  {"diciembre", 12}, {"dec", 12},      {"dez", 12},      {"dic", 12},
};

bool IsRealDate(const Date& d) {
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years outside 1000-9999 are refused outright.
    if (d.year < 1000 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) {
        return false;
    }
    // Gregorian leap rule: 2000-02-29 is a date, but 1900-02-29 is not, since 1900 divides by 100
    // and not by 400.
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    // kDays keeps 29 for February, which drops to 28 in common years. The month range was checked
    // above, so the index is 0-11.
    const int days = d.month == 2 && !leap ? 28 : kDays[static_cast<std::size_t>(d.month - 1)];
    return d.day <= days;
}

// Reads digits without checking them. Every caller passes at most four digits, so the value stays
// small, and an empty run gives 0.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// A two-digit year of a birth date: the last century unless that makes the person
// younger than zero, which no form can know; so 00-29 read as 2000-2029.
int FullYear(std::string_view digits) {
    const int year = Number(digits);
    if (digits.size() == 4) {
        return year;
    }
    // Any length other than 4 goes through the pivot: "29" gives 2029, "30" gives 1930 and "5"
    // gives 2005.
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<Date> Checked(Date d) {
    if (IsRealDate(d)) {
        return d;
    }
    return std::nullopt;
}

// "TT.MM.JJJJ", "mm/dd/yyyy", "YYYY-MM-DD": three runs of one letter each (day: d, t,
// j or g; month: m; year: y, j or a, 2 or 4 long) with the same mark between them.
std::optional<DateFormat> ReadDatePattern(std::string_view word) {
    std::vector<std::pair<char, std::size_t>> runs;
    char separator = 0;
    for (std::size_t i = 0; i < word.size();) {
        // OR-ing 0x20 lowercases ASCII letters and leaves '.', '/' and '-' unchanged, so only
        // letters fall in a-z here.
        const char c = static_cast<char>(word[i] | 0x20);
        if (c < 'a' || c > 'z') {
            // A mark is allowed only after exactly one run (the first mark) or two runs (the
            // second mark, which must equal the first). A leading mark, two marks in a row, a
            // third mark or a mixed pair such as "dd.mm/yyyy" all fail.
            if ((word[i] != '.' && word[i] != '/' && word[i] != '-') ||
                (separator != 0 && word[i] != separator) || runs.size() != 1 + (separator != 0)) {
                return std::nullopt;
            }
            separator = word[i];
            ++i;
            continue;
        }
        std::size_t length = 1;
        // A run is one letter repeated in either case, so "TT" and "tt" are both one run of length
        // 2.
        while (i + length < word.size() && static_cast<char>(word[i + length] | 0x20) == c) {
            ++length;
        }
        runs.push_back({c, length});
        i += length;
    }
    if (runs.size() != 3 || separator == 0) {
        return std::nullopt;
    }
    // 'j' may be a day or a year, and length and position settle which. "jj/mm/aaaa" is
    // day-month-year, while "JJ.MM.TT" fails day-month-year at "TT" and reads as year-month-day.
    const auto isDay = [](std::pair<char, std::size_t> r) {
        return (r.first == 'd' || r.first == 't' || r.first == 'j' || r.first == 'g') &&
               r.second <= 2;
    };
    const auto isMonth = [](std::pair<char, std::size_t> r) {
        return r.first == 'm' && r.second <= 2;
    };
    const auto isYear = [](std::pair<char, std::size_t> r) {
        return (r.first == 'y' || r.first == 'j' || r.first == 'a') &&
               (r.second == 2 || r.second == 4);
    };
    DateFormat format{};
    format.separator = separator;
    // Day-first is tried first, then month-first, then year-first, so a pattern that fits two
    // orders gets the earlier one: "jj.mm.jj" is day-month-year.
    if (isDay(runs[0]) && isMonth(runs[1]) && isYear(runs[2])) {
        format.order = DateFormat::Order::DayMonthYear;
        format.twoDigitYear = runs[2].second == 2;
    } else if (isMonth(runs[0]) && isDay(runs[1]) && isYear(runs[2])) {
        format.order = DateFormat::Order::MonthDayYear;
        format.twoDigitYear = runs[2].second == 2;
    } else if (isYear(runs[0]) && isMonth(runs[1]) && isDay(runs[2])) {
        format.order = DateFormat::Order::YearMonthDay;
        format.twoDigitYear = runs[0].second == 2;
    } else {
        return std::nullopt;
    }
    return format;
}

}  // namespace

int MonthOfName(std::string_view word) {
    // Scans the table in order and returns the month of the first entry equal to the folded word.
    // It returns 0 when none matches, which callers take as not a month name.
    const std::string folded = FoldWords(word).compact;
    for (const MonthName& name : kMonthNames) {
        if (folded == name.folded) {
            return name.month;
        }
    }
    return 0;
}

std::optional<Date> ParseDate(std::string_view text) {
    // Words: runs of digits and runs of letters; "de", "the" and ordinal endings go.
    const std::string folded = FoldText(text);
    std::vector<std::string> numbers;
    int namedMonth = 0;
    bool monthBeforeDay = false;
    std::size_t at = 0;
    // Splits at single spaces. A digit run longer than four, a second month name or any word
    // outside the listed fillers rejects the whole text.
    while (at < folded.size()) {
        std::size_t end = folded.find(' ', at);
        if (end == std::string::npos) {
            end = folded.size();
        }
        const std::string word = folded.substr(at, end - at);
        at = end + 1;
        if (AllDigits(word)) {
            if (word.size() > 4) {
                return std::nullopt;
            }
            numbers.push_back(word);
        } else if (const int month = MonthOfName(word); month != 0 && namedMonth == 0) {
            namedMonth = month;
            monthBeforeDay = numbers.empty();
        } else if (word != "de" && word != "of" && word != "the" && word != "st" && word != "nd" &&
                   word != "rd" && word != "th" && word != "er") {
            return std::nullopt;
        }
    }
    if (namedMonth != 0) {
        // With a month name, exactly two numbers are needed: the day and the year.
        if (numbers.size() != 2) {
            return std::nullopt;
        }
        // "12 April 1985", "April 12, 1985", "1985 April 12"
        if (numbers[0].size() == 4) {
            return Checked({Number(numbers[0]), namedMonth, Number(numbers[1])});
        }
        (void)monthBeforeDay;
        // A short year is widened: "12 Apr 85" gives 1985-04-12.
        return Checked({FullYear(numbers[1]), namedMonth, Number(numbers[0])});
    }
    if (numbers.size() != 3) {
        return std::nullopt;
    }
    // Year-first is decided on length alone; Checked then refuses a month over 12 or a day too
    // large.
    if (numbers[0].size() == 4) {  // 1985-04-12
        return Checked({Number(numbers[0]), Number(numbers[1]), Number(numbers[2])});
    }
    // A last number of 1 or 3 digits is not taken as a year.
    if (numbers[2].size() != 4 && numbers[2].size() != 2) {
        return std::nullopt;
    }
    const int year = FullYear(numbers[2]);
    const int first = Number(numbers[0]);
    const int second = Number(numbers[1]);
    // Day first, as in every language here but American English; month first only
    // where day first cannot be a date ("04/25/1985").
    if (auto dayFirst = Checked({year, second, first})) {
        return dayFirst;
    }
    return Checked({year, first, second});
}

std::optional<DateFormat> FindDateFormat(std::string_view text) {
    // Each word of the text ("(TT.MM.JJJJ)", "jj/mm/aaaa:") is tried as a pattern of
    // three runs of one letter each with one mark between them.
    std::size_t at = 0;
    // Splits only at the listed delimiters, so '.', '/' and '-' stay inside a word. "(TT.MM.JJJJ)"
    // first yields an empty word, which ReadDatePattern refuses, then "TT.MM.JJJJ". The first word
    // that reads as a pattern wins.
    while (at < text.size()) {
        std::size_t end = text.find_first_of(" \t()[]:,", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (auto format = ReadDatePattern(text.substr(at, end - at))) {
            return format;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::string FormatDate(const Date& date, const DateFormat& format) {
    char day[4];
    char month[4];
    char year[8];
    // The modulo keeps each number within the width of its buffer. A two-digit year keeps its last
    // two digits, so 2005 prints as "05".
    std::snprintf(day, sizeof day, "%02d", date.day % 100);
    std::snprintf(month, sizeof month, "%02d", date.month % 100);
    std::snprintf(year, sizeof year, format.twoDigitYear ? "%02d" : "%04d",
                  format.twoDigitYear ? date.year % 100 : date.year % 10000);
    const std::string s(1, format.separator);
    switch (format.order) {
        case DateFormat::Order::DayMonthYear:
            return day + s + month + s + year;
        case DateFormat::Order::MonthDayYear:
            return month + s + day + s + year;
        // Year-first uses the return after the switch, so every order returns a string.
        case DateFormat::Order::YearMonthDay:
            break;
    }
    return year + s + month + s + day;
}

std::string IsoDate(const Date& date) {
    // Four-digit year with dashes, such as 1985-04-12, the value form of an HTML date input.
    return FormatDate(date, {DateFormat::Order::YearMonthDay, '-', false});
}

}  // namespace quenby::match
