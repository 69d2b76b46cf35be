/*
 * Turns a stored value into what one field accepts. FitValue sends selects to ChooseOption and
 * returns the chosen option's value. For other fields, Forms lists spellings of the value for its
 * kind, best first, and FitValue returns the first one FitsType accepts under the field's length
 * and type rules. A blank value, no matching option or no accepted form gives nullopt.
 */
#include "Fitting.h"

#include <vector>

#include "Choices.h"
#include "Places.h"
#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

std::string TwoDigits(int n) {
    // 5 gives "05"; 12 stays "12".
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// A multi-line street address for a one-line field: its lines joined by ", ".
std::string OneLine(std::string_view text) {
    std::string joined;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = Trim(text.substr(0, newline));
        // Blank lines drop out: "Main St 1\n\nFlat 2" gives "Main St 1, Flat 2".
        if (!line.empty()) {
            if (!joined.empty()) {
                joined += ", ";
            }
            joined += line;
        }
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    }
    return joined;
}

bool FitsType(const FormField& field, FieldKind kind, std::string_view value) {
    if (value.empty()) {
        return false;
    }
    // A negative maxLength means no limit. Length is counted in UTF-16 units, as HTML counts
    // maxlength.
    if (field.maxLength >= 0 && Utf16Length(value) > static_cast<std::size_t>(field.maxLength)) {
        return false;
    }
    const bool hasSpace = value.find_first_of(" \t\r\n") != std::string_view::npos;
    // The email test comes first and also applies to an Email kind in a plain text field: it needs
    // an '@' and no whitespace.
    if (field.type == "email" || kind == FieldKind::Email) {
        return value.find('@') != std::string_view::npos && !hasSpace;
    }
    // A number field takes digits only, so "+49 30 123" fails there while the later digits-only
    // phone form fits.
    if (field.type == "number") {
        return AllDigits(value);
    }
    if (field.type == "tel") {
        // Needs at least one digit and nothing but digits, '+', '-', parentheses, '.', '/', space
        // or 'x'.
        return DigitsOf(value).size() >= 1 &&
               value.find_first_not_of("0123456789+-()./ x") == std::string_view::npos;
    }
    if (field.type == "url") {
        return !hasSpace && value.find('.') != std::string_view::npos;
    }
    return true;
}

// The forms of a value for a kind, the best first.
std::vector<std::string> Forms(const FormField& field, const FieldNeed& need, FieldKind kind,
                               std::string_view value, std::string_view countryCode) {
    std::vector<std::string> forms;
    // Only a textarea keeps line breaks.
    const std::string text = field.tag == "textarea" ? std::string(value) : OneLine(value);
    switch (kind) {
        case FieldKind::Country:
            if (const Country* country = FindCountry(value)) {
                // The code leads when the field wants one. Otherwise it follows the name, for a
                // field whose length refuses the name.
                if (need.wantsCode) {
                    forms.emplace_back(country->alpha2);
                }
                forms.push_back(text);
                forms.emplace_back(country->alpha2);
                return forms;
            }
            break;
        case FieldKind::Region:
            if (const Region* region = FindRegion(value, countryCode)) {
                if (need.wantsCode) {
                    forms.emplace_back(region->code);
                }
                forms.push_back(text);
                forms.emplace_back(region->code);
                return forms;
            }
            break;
        case FieldKind::BirthDay:
        case FieldKind::BirthMonth: {
            int n = 0;
            // n is built from every digit but used only when the trimmed value is all digits. "7"
            // gives "07" and then "7", and a number field skips the padded form.
            for (char c : DigitsOf(value)) {
                n = n * 10 + (c - '0');
            }
            if (!AllDigits(Trim(value)) || n < 1 || n > 31) {
                return forms;
            }
            if (field.type != "number") {
                forms.push_back(TwoDigits(n));
            }
            forms.push_back(std::to_string(n));
            return forms;
        }
        case FieldKind::BirthYear:
            if (!AllDigits(Trim(value))) {
                return forms;
            }
            forms.push_back(text);
            // "1985" also offers "85" for a two-digit box.
            if (text.size() == 4) {
                forms.push_back(text.substr(2));
            }
            return forms;
        case FieldKind::Birthday: {
            const auto date = ParseDate(value);
            // A date input takes only an ISO date, so an unparsable value leaves no form and the
            // field gets nothing.
            if (field.type == "date") {
                if (date) {
                    forms.push_back(IsoDate(*date));
                }
                return forms;
            }
            if (date) {
                // Tries placeholder, then label, then aria label. The first hint that reads as a
                // date pattern formats the date; if none does, the raw text is the only form.
                for (const std::string* hint :
                     {&field.placeholder, &field.label, &field.ariaLabel}) {
                    if (auto format = FindDateFormat(*hint)) {
                        forms.push_back(FormatDate(*date, *format));
                        return forms;
                    }
                }
            }
            break;
        }
        case FieldKind::PostalCode: {
            forms.push_back(text);
            const std::size_t dash = text.find('-');  // ZIP+4 "12345-6789"
            if (dash != std::string::npos) {
                forms.push_back(text.substr(0, dash));
            }
            return forms;
        }
        case FieldKind::Phone:
        case FieldKind::Fax:
        case FieldKind::PhoneNational:
        case FieldKind::PhoneLocal:
        case FieldKind::PhoneAreaCode: {
            forms.push_back(text);
            const std::string digits = DigitsOf(text);
            // "+49 (30) 123" offers itself, then "+4930123", then "4930123"; a value without a
            // leading '+' offers its digits twice.
            forms.push_back(Trim(text).starts_with("+") ? "+" + digits : digits);
            forms.push_back(digits);
            return forms;
        }
        default:
            break;
    }
    forms.push_back(text);
    return forms;
}

}  // namespace

std::optional<std::string> FitValue(const FormField& field, const FieldNeed& need, FieldKind kind,
                                    std::string_view value, std::string_view countryCode) {
    // A blank value fills nothing, not even a select.
    if (Trim(value).empty()) {
        return std::nullopt;
    }
    if (field.tag == "select") {
        const int chosen = ChooseOption(kind, value, field.options, countryCode);
        if (chosen < 0) {
            return std::nullopt;
        }
        // ChooseOption returns an option index or -1, so the index is in range here.
        return field.options[static_cast<std::size_t>(chosen)].value;
    }
    for (const std::string& form : Forms(field, need, kind, value, countryCode)) {
        if (FitsType(field, kind, form)) {
            return form;
        }
    }
    return std::nullopt;
}

}  // namespace quenby::match
