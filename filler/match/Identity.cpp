/*
 * Holds a person's stored identity fields as typed items and answers which values can fill a field
 * of a given kind and qualifier. The constructor reads every key with the same vocabulary used for
 * form fields and settles ambiguous keys against the identity's other keys. It files empty,
 * never-filled and card-like values under CardNumber. SupplyFor then gathers stored values of the
 * kind, ranked by how well their qualifier fits, followed by values derived from other items.
 * Derived values are name parts, address lines, birth date parts, phone parts, and account or
 * gender swaps. The identity's country decides how street and house number are joined.
 */
#include "Identity.h"

#include "Places.h"
#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

// How well a stored qualifier fits the one a field asks for.
int QualifierFit(Qualifier field, Qualifier item) {
    if (field == item) {
        return 3;
    }
    if (field == Qualifier::None || item == Qualifier::None) {
        return 2;
    }
    if (field == Qualifier::Home && item == Qualifier::Mobile) {
        return 1;
    }
    return 0;
}

// Returns line n, counted from 0, trimmed, or empty when the text has fewer lines. For "5 Main
// St", newline, "Apt 2": n = 1 gives "Apt 2" and n = 2 gives "".
std::string_view Line(std::string_view text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return {};
        }
        text = text.substr(newline + 1);
    }
    return Trim(text.substr(0, text.find('\n')));
}

// Phone parts only. The whole Phone kind is supplied directly, and Derived does not rebuild it.
bool IsPhone(FieldKind kind) {
    return kind == FieldKind::PhoneCountryCode || kind == FieldKind::PhoneAreaCode ||
           kind == FieldKind::PhoneLocal || kind == FieldKind::PhoneNational ||
           kind == FieldKind::PhoneLocalPrefix || kind == FieldKind::PhoneLocalSuffix ||
           kind == FieldKind::PhoneExtension;
}

}  // namespace

// True for 13 to 19 digits, written with nothing but digits, spaces and hyphens, that pass the
// Luhn checksum.
bool LooksLikeCardNumber(std::string_view value) {
    const std::string digits = DigitsOf(value);
    if (digits.size() < 13 || digits.size() > 19) {
        return false;
    }
    for (char c : value) {
        if (!IsDigit(c) && c != ' ' && c != '-') {
            return false;
        }
    }
    int sum = 0;
    // Working from the right, every second digit is doubled and 9 is taken off any result above 9.
    // A 7 therefore counts as 14 − 9 = 5.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int d = digits[digits.size() - 1 - i] - '0';
        if (i % 2 == 1) {
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

// Every key is read before any item is typed, so facts about the whole identity are known when an
// ambiguous key is settled.
Identity::Identity(std::span<const IdentityField> fields) {
    std::vector<Reading> readings;
    readings.reserve(fields.size());
    bool given = false;
    bool family = false;
    bool houseNumber = false;
    for (const IdentityField& field : fields) {
        readings.push_back(ReadWords(FoldWords(field.key)));
        const Reading& r = readings.back();
        given |= r.kind == FieldKind::GivenName && r.hint == Hint::None;
        family |= (r.kind == FieldKind::FamilyName || r.kind == FieldKind::FamilyNameFirst) &&
                  r.hint == Hint::None;
        houseNumber |= r.kind == FieldKind::HouseNumber && r.strength >= 2;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Reading& r = readings[i];
        // The value is trimmed before any check, so an all-space value counts as empty.
        Item item{i, KindWithoutContext(r), r.qualifier, Trim(fields[i].value)};
        // A card-like value stays out even under a harmless key, unless the key reads as a phone
        // or fax number.
        if (item.value.empty() || IsNeverFilled(item.kind) ||
            (LooksLikeCardNumber(item.value) && item.kind != FieldKind::Phone &&
             item.kind != FieldKind::Fax)) {
            item.kind = FieldKind::CardNumber;  // kept out of every form
        } else if (r.hint == Hint::AmbiguousName) {
            item.kind = given && !family   ? FieldKind::FamilyName
                        : family && !given ? FieldKind::GivenName
                                           : FieldKind::FullName;
        } else if (r.hint == Hint::AmbiguousStreet || r.hint == Hint::AmbiguousAddress) {
            // "Street: 5 Main St" is the whole line; "Straße: Hauptstraße" beside a
            // house number is the street's name.
            item.kind = SplitStreet(item.value) || !houseNumber
                            ? (r.hint == Hint::AmbiguousStreet ? FieldKind::AddressLine1
                                                               : FieldKind::StreetAddress)
                            : FieldKind::Street;
        } else if (r.hint == Hint::CountryCode) {
            // A value FindCountry recognises is a country; anything else under this hint becomes a
            // phone's country code.
            item.kind = FindCountry(item.value) ? FieldKind::Country : FieldKind::PhoneCountryCode;
        } else if (item.kind == FieldKind::HouseNumber && r.strength < 2 && !houseNumber) {
            item.kind = FieldKind::Unknown;  // "No." without a street beside it
        }
        // The first recognised country sets the identity's code, which NumberFirst reads; later
        // country items do not change it.
        if (item.kind == FieldKind::Country && countryCode_.empty()) {
            if (const Country* country = FindCountry(item.value)) {
                countryCode_ = std::string(country->alpha2);
            }
        }
        items_.push_back(item);
    }
}

// The best qualifier fit wins, and among equal fits the earliest item, since the comparison is
// strict. Returns null when no item has the kind.
const Item* Identity::First(FieldKind kind, Qualifier qualifier) const {
    const Item* found = nullptr;
    int fit = -1;
    for (const Item& item : items_) {
        if (item.kind == kind && QualifierFit(qualifier, item.qualifier) > fit) {
            found = &item;
            fit = QualifierFit(qualifier, item.qualifier);
        }
    }
    return found;
}

// English, French and the countries that write "5 Main St" put the number first.
bool Identity::NumberFirst() const {
    // An empty or unlisted country code gives false.
    static constexpr std::string_view kNumberFirst[] = {"US", "GB", "IE", "CA", "AU", "NZ",
                                                        "FR", "LU", "MC", "ZA", "IN", "SG",
                                                        "HK", "PH", "MY", "IL"};
    for (std::string_view code : kNumberFirst) {
        if (countryCode_ == code) {
            return true;
        }
    }
    return false;
}

// Every stored item of the kind is offered at rank 40 + 10 × fit, which gives 50 to 70. A
// misfitting qualifier drops it, except for phone and email, which are still offered at rank 40.
// The part stays Unknown for a stored value, while derived values carry their kind.
void Identity::Direct(FieldKind kind, Qualifier qualifier, std::vector<Supply>& out) const {
    for (const Item& item : items_) {
        if (item.kind != kind) {
            continue;
        }
        const int fit = QualifierFit(qualifier, item.qualifier);
        if (fit == 0 && kind != FieldKind::Phone && kind != FieldKind::Email) {
            continue;
        }
        out.push_back({static_cast<int>(item.index), FieldKind::Unknown, std::string(item.value),
                       40 + 10 * fit});
    }
}

// Builds values of the kind from other items at ranks 10 to 40, so never above a direct supply. A
// value with no single source item gets index -1, and add drops empty results.
void Identity::Derived(FieldKind kind, Qualifier qualifier, std::vector<Supply>& out) const {
    const auto add = [&](const Item* from, FieldKind part, std::string value, int rank) {
        if (!value.empty()) {
            out.push_back(
                {from ? static_cast<int>(from->index) : -1, part, std::move(value), rank});
        }
    };
    const Item* full = First(FieldKind::FullName);
    const Item* given = First(FieldKind::GivenName);
    const Item* middle = First(FieldKind::MiddleName);
    const Item* family = First(FieldKind::FamilyName);
    const Item* firstSurname = First(FieldKind::FamilyNameFirst);
    const Item* secondSurname = First(FieldKind::FamilyNameSecond);
    // The full name is split on demand and only where a case needs it. The result is nullopt when
    // no full name is stored or it does not split.
    const auto nameParts = [&]() { return full ? SplitName(full->value) : std::nullopt; };
    // The family name as stored, or as the whole name or the two surnames give it.
    const auto familyText = [&]() -> std::string {
        if (family) {
            return std::string(family->value);
        }
        // Joins the two surnames, with an empty middle part between them.
        if (firstSurname || secondSurname) {
            return JoinName(firstSurname ? firstSurname->value : "", "",
                            secondSurname ? secondSurname->value : "");
        }
        auto parts = nameParts();
        return parts ? parts->family : std::string();
    };
    switch (kind) {
        case FieldKind::GivenName:
            if (auto parts = nameParts()) {
                add(full, kind, parts->given, 20);
            }
            return;
        case FieldKind::MiddleName:
            if (auto parts = nameParts()) {
                add(full, kind, parts->middle, 20);
            }
            return;
        case FieldKind::FamilyName:
            if (auto parts = nameParts()) {
                add(full, kind, parts->family, 20);
            } else if (firstSurname || secondSurname) {
                add(nullptr, kind, familyText(), 20);
            }
            return;
        case FieldKind::FamilyNameFirst:
        case FieldKind::FamilyNameSecond: {
            // From a whole name, the two surnames are its last two ("Lucía García López").
            const auto parts = family || firstSurname || secondSurname ? std::nullopt : nameParts();
            const bool fromFull = parts && !parts->middle.empty();
            const std::string surnames =
                fromFull ? JoinName(parts->middle, "", parts->family) : familyText();
            const Item* from = family ? family : full;
            // SplitSurnames is told whether the text came from a whole name. If it cannot split,
            // only the first surname is filled, with the whole text at the lower rank 10.
            if (auto two = SplitSurnames(surnames, fromFull)) {
                add(from, kind, kind == FieldKind::FamilyNameFirst ? two->first : two->second, 20);
            } else if (kind == FieldKind::FamilyNameFirst) {
                add(from, kind, surnames, 10);  // one family name is the first
            }
            return;
        }
        case FieldKind::FullName:
            // A stored middle name alone does not make a full name; some given or family part is
            // needed.
            if (given || family || firstSurname || secondSurname) {
                add(nullptr, kind,
                    JoinName(given ? given->value : "", middle ? middle->value : "", familyText()),
                    20);
            }
            return;
        default:
            break;
    }
    // Street lines, street and house number.
    const Item* address = First(FieldKind::StreetAddress);
    const Item* line1 = First(FieldKind::AddressLine1);
    const Item* street = First(FieldKind::Street);
    const Item* number = First(FieldKind::HouseNumber);
    // A stored first line wins over the first line of a whole address.
    const Item* lineSource = line1 ? line1 : address;
    const std::string_view firstLine = line1     ? line1->value
                                       : address ? Line(address->value, 0)
                                                 : std::string_view{};
    switch (kind) {
        case FieldKind::Street:
        case FieldKind::HouseNumber:
            if (auto parts = SplitStreet(firstLine)) {
                add(lineSource, kind, kind == FieldKind::Street ? parts->street : parts->number,
                    20);
            }
            return;
        case FieldKind::AddressLine1:
            // Both values may be offered: the address's first line at rank 30 ranks above a line
            // joined from street and number at rank 20.
            if (address) {
                add(address, kind, std::string(Line(address->value, 0)), 30);
            }
            if (street) {
                add(nullptr, kind,
                    JoinStreet(street->value, number ? number->value : "", NumberFirst()), 20);
            }
            return;
        case FieldKind::AddressLine2:
        case FieldKind::AddressLine3:
            if (address && !line1) {
                add(address, kind,
                    std::string(Line(address->value, kind == FieldKind::AddressLine2 ? 1 : 2)), 30);
            }
            return;
        case FieldKind::StreetAddress: {
            std::string joined;
            if (line1) {
                joined = std::string(line1->value);
            } else if (street) {
                joined = JoinStreet(street->value, number ? number->value : "", NumberFirst());
            }
            for (FieldKind more : {FieldKind::AddressLine2, FieldKind::AddressLine3}) {
                if (const Item* line = First(more); line && !joined.empty()) {
                    joined += "\n" + std::string(line->value);
                }
            }
            add(nullptr, kind, joined, 20);
            return;
        }
        default:
            break;
    }
    // Birthday and its parts.
    if (kind == FieldKind::Birthday) {
        const Item* d = First(FieldKind::BirthDay);
        const Item* m = First(FieldKind::BirthMonth);
        const Item* y = First(FieldKind::BirthYear);
        // All three parts are needed. They are joined as day.month.year, so 7, 3 and 1990 give
        // "7.3.1990".
        if (d && m && y) {
            add(nullptr, kind,
                std::string(d->value) + "." + std::string(m->value) + "." + std::string(y->value),
                20);
        }
        return;
    }
    if (kind == FieldKind::BirthDay || kind == FieldKind::BirthMonth ||
        kind == FieldKind::BirthYear) {
        const Item* birthday = First(FieldKind::Birthday);
        // A birthday that ParseDate cannot read yields no parts. Numbers are printed bare, so a
        // day of 07 comes out as "7".
        if (auto date = birthday ? ParseDate(birthday->value) : std::nullopt) {
            const int n = kind == FieldKind::BirthDay     ? date->day
                          : kind == FieldKind::BirthMonth ? date->month
                                                          : date->year;
            add(birthday, kind, std::to_string(n), 20);
        }
        return;
    }
    // Phone parts.
    if (IsPhone(kind)) {
        // Takes the phone that best fits the field's qualifier. The rank is 10 + 10 × fit, which
        // gives 10 to 40.
        const Item* phone = First(FieldKind::Phone, qualifier);
        auto parts = phone ? SplitPhone(phone->value) : std::nullopt;
        if (!parts) {
            return;
        }
        const int rank = 10 + 10 * QualifierFit(qualifier, phone->qualifier);
        switch (kind) {
            case FieldKind::PhoneCountryCode:
                // "+" is prefixed only to a non-empty code; an empty one is dropped by add.
                add(phone, kind, parts->countryCode.empty() ? "" : "+" + parts->countryCode, rank);
                return;
            case FieldKind::PhoneNational:
                add(phone, kind, parts->national, rank);
                return;
            case FieldKind::PhoneAreaCode:
                add(phone, kind, parts->area, rank);
                return;
            case FieldKind::PhoneLocal:
                add(phone, kind, parts->local, rank);
                return;
            case FieldKind::PhoneLocalPrefix:
                add(phone, kind, parts->localPrefix, rank);
                return;
            case FieldKind::PhoneLocalSuffix:
                add(phone, kind, parts->localSuffix, rank);
                return;
            case FieldKind::PhoneExtension:
                add(phone, kind, parts->extension, rank);
                return;
            default:
                return;
        }
    }
    // Accounts: an email address signs in where a user name is asked, and the other way
    // round (the matcher decides when).
    if (kind == FieldKind::Email) {
        // A user name is offered as an email only when it holds an @, while any stored email is
        // offered as a user name.
        if (const Item* user = First(FieldKind::Username);
            user && user->value.find('@') != std::string_view::npos) {
            add(user, FieldKind::Email, std::string(user->value), 10);
        }
    } else if (kind == FieldKind::Username) {
        if (const Item* email = First(FieldKind::Email)) {
            add(email, FieldKind::Username, std::string(email->value), 10);
        }
    } else if (kind == FieldKind::Gender || kind == FieldKind::Honorific) {
        const Item* other =
            First(kind == FieldKind::Gender ? FieldKind::Honorific : FieldKind::Gender);
        if (other) {
            add(other, kind, std::string(other->value), 10);
        }
    }
}

// Unknown and never-filled kinds get nothing. Direct supplies come before derived ones in the
// list.
std::vector<Supply> Identity::SupplyFor(FieldKind kind, Qualifier qualifier) const {
    std::vector<Supply> out;
    if (kind == FieldKind::Unknown || IsNeverFilled(kind)) {
        return out;
    }
    Direct(kind, qualifier, out);
    Derived(kind, qualifier, out);
    return out;
}

}  // namespace quenby::match
