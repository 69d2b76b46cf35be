/*
 * Three passes over one form's fields and their needs, which share one index; each rewrites the
 * kinds of the needs in place. MarkDateGroups finds a small birthday field followed by two small
 * fields, and AssignParts names each as day, month or year. It uses the field's own kind, then its
 * options, then a 4-character length, then the order of a written pattern. MarkPhoneGroups splits
 * a phone into an area code and local parts, or marks the national number after a dialling code.
 * MarkLoginName names the text field before the first fillable password.
 */
#include "FieldGroups.h"

#include <array>

#include "Choices.h"
#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

bool IsTextLikeInput(const FormField& field) {
    // An input with no type counts as text.
    return field.tag == "input" && (field.type.empty() || field.type == "text" ||
                                    field.type == "email" || field.type == "tel");
}

bool IsBirthPart(FieldKind kind) {
    return kind == FieldKind::BirthDay || kind == FieldKind::BirthMonth ||
           kind == FieldKind::BirthYear;
}

// A short box or a select: one part of a date or number, not the whole.
bool IsSmall(const FormField& field) {
    // Any select counts, since its options tell the part. An input counts only with a maxLength of
    // 1 to 4.
    return field.tag == "select" ||
           (field.tag == "input" && field.maxLength >= 1 && field.maxLength <= 4);
}

// What a select's options say: days (1-31), months (1-12 or names) or years.
FieldKind PartByOptions(const FormField& field) {
    int days = 0;
    int months = 0;
    int years = 0;
    // Counts what each non-placeholder option could be; a number from 1 to 12 counts for both days
    // and months.
    for (const SelectOption& option : field.options) {
        if (IsPlaceholderOption(option)) {
            continue;
        }
        const std::string_view text = Trim(option.text);
        if (MonthOfName(text) != 0) {
            ++months;
            continue;
        }
        if (!AllDigits(text) || text.size() > 4) {
            continue;
        }
        const int n = std::stoi(std::string(text));
        days += n >= 1 && n <= 31 ? 1 : 0;
        months += n >= 1 && n <= 12 ? 1 : 0;
        years += n >= 1900 && n <= 2100 ? 1 : 0;
    }
    // Checks run year, day, month. A 1-31 list has 31 days and 12 months, so it is the day. A 1-12
    // list has only 12 days, so it is the month. Only exactly twelve month candidates make a
    // month.
    if (years >= 10) {
        return FieldKind::BirthYear;
    }
    if (days >= 28) {
        return FieldKind::BirthDay;
    }
    if (months == 12) {
        return FieldKind::BirthMonth;
    }
    return FieldKind::Unknown;
}

// Gives the members of a date group the parts nobody named: by options first, then the
// year to the 4-character box, then day and month in the order the group's pattern or,
// lacking one, day-first writing gives them.
void AssignParts(std::span<const FormField> fields, std::span<FieldNeed> group, std::size_t first) {
    std::array<FieldKind, 3> order = {FieldKind::BirthDay, FieldKind::BirthMonth,
                                      FieldKind::BirthYear};
    // Only the group's first field is read for a pattern, its placeholder before its label, and
    // the first pattern found ends the search. Day-month-year is both the default and the order a
    // day-first pattern keeps.
    for (const std::string* text : {&fields[first].placeholder, &fields[first].label}) {
        if (auto format = FindDateFormat(*text)) {
            if (format->order == DateFormat::Order::MonthDayYear) {
                order = {FieldKind::BirthMonth, FieldKind::BirthDay, FieldKind::BirthYear};
            } else if (format->order == DateFormat::Order::YearMonthDay) {
                order = {FieldKind::BirthYear, FieldKind::BirthMonth, FieldKind::BirthDay};
            }
            break;
        }
    }
    std::array<FieldKind, 3> parts{};
    // The group is three long, as MarkDateGroups passes it, so parts covers every member.
    const auto taken = [&](FieldKind kind) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (parts[i] == kind) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < group.size(); ++i) {
        const FormField& field = fields[first + i];
        // A part the reader named is kept; otherwise the options decide. A non-select has no
        // options and stays Unknown, unless it is a 4-character input, which is read as the year.
        FieldKind part = IsBirthPart(group[i].kind) ? group[i].kind : PartByOptions(field);
        if (part == FieldKind::Unknown && field.tag == "input" && field.maxLength == 4) {
            part = FieldKind::BirthYear;
        }
        // If an earlier member already holds this part, this one is cleared, so the first claim
        // wins.
        parts[i] = taken(part) ? FieldKind::Unknown : part;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        // Each unnamed member takes the first part in order not yet taken. If the options give the
        // third select the year and the first field says "MM/DD/YYYY", the first two become month
        // and day.
        for (std::size_t o = 0; parts[i] == FieldKind::Unknown && o < order.size(); ++o) {
            if (!taken(order[o])) {
                parts[i] = order[o];
            }
        }
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        group[i].kind = parts[i];
    }
}

}  // namespace

void MarkDateGroups(std::span<const FormField> fields, std::vector<FieldNeed>& needs) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A group starts only at a small birthday field the reader did not get from autocomplete.
        if (needs[i].kind != FieldKind::Birthday || needs[i].fromAutocomplete ||
            !IsSmall(fields[i])) {
            continue;
        }
        std::size_t end = i + 1;
        // Up to two more small fields follow, if they are not from autocomplete and are still
        // Unknown, a birthday or a date part.
        while (end < fields.size() && end < i + 3 && IsSmall(fields[end]) &&
               !needs[end].fromAutocomplete &&
               (needs[end].kind == FieldKind::Unknown || needs[end].kind == FieldKind::Birthday ||
                IsBirthPart(needs[end].kind))) {
            ++end;
        }
        // Only a full three makes a group; a birthday with one partner is left as it is.
        if (end - i == 3) {
            AssignParts(fields, std::span(needs).subspan(i, 3), i);
        }
        // The scan resumes after every field looked at, so a member of one group never starts
        // another.
        i = end - 1;
    }
}

void MarkPhoneGroups(std::span<const FormField> fields, std::vector<FieldNeed>& needs) {
    const auto box = [&](std::size_t i) {
        // The bound check lets callers probe i + 1 and i + 2 past the end.
        return i < fields.size() && fields[i].tag == "input" && fields[i].maxLength >= 2 &&
               fields[i].maxLength <= 4 && !needs[i].fromAutocomplete &&
               (needs[i].kind == FieldKind::Phone || needs[i].kind == FieldKind::Unknown);
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (needs[i].fromAutocomplete) {
            continue;
        }
        // A dialling code followed by a phone makes the phone the national number. Since it is no
        // longer Phone, it starts no group of its own.
        if (needs[i].kind == FieldKind::PhoneCountryCode && i + 1 < fields.size() &&
            needs[i + 1].kind == FieldKind::Phone && !needs[i + 1].fromAutocomplete) {
            needs[i + 1].kind = FieldKind::PhoneNational;
            continue;
        }
        // A group starts with a short phone box or with a field named the area code.
        const bool areaCode = needs[i].kind == FieldKind::PhoneAreaCode &&
                              fields[i].tag == "input" && fields[i].maxLength >= 2 &&
                              fields[i].maxLength <= 5;
        if (!((needs[i].kind == FieldKind::Phone && box(i)) || areaCode) || !box(i + 1)) {
            continue;
        }
        // The first field's qualifier goes to the other parts, so they ask for the same number.
        const Qualifier qualifier = needs[i].qualifier;
        needs[i].kind = FieldKind::PhoneAreaCode;
        // Three boxes, such as 3, 3 and 4 digits, become area code, prefix and suffix; two become
        // area code and local number. The marked fields are no longer Phone, so the loop starts no
        // group at them.
        if (box(i + 2)) {
            needs[i + 1].kind = FieldKind::PhoneLocalPrefix;
            needs[i + 2].kind = FieldKind::PhoneLocalSuffix;
            needs[i + 2].qualifier = qualifier;
        } else {
            needs[i + 1].kind = FieldKind::PhoneLocal;
        }
        needs[i + 1].qualifier = qualifier;
    }
}

void MarkLoginName(std::span<const FormField> fields, std::vector<FieldNeed>& needs) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Only the first fillable password field counts; the return after it ends the pass.
        if (fields[i].type != "password" || !needs[i].fillable) {
            continue;
        }
        // Counts down from i - 1 to 0 without wrapping, passing over unfillable fields. The first
        // fillable field becomes the user name only if it is a text-like input still Unknown;
        // either way the search stops there.
        for (std::size_t j = i; j-- > 0;) {
            if (!needs[j].fillable) {
                continue;
            }
            if (IsTextLikeInput(fields[j]) && needs[j].kind == FieldKind::Unknown) {
                needs[j].kind = FieldKind::Username;
            }
            break;
        }
        return;
    }
}

}  // namespace quenby::match
