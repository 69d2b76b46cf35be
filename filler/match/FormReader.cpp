/*
 * Works out what each field of a form asks for, in two passes over the fields. The first pass
 * weighs each field's visible and coded texts into one reading, reads its autocomplete token and
 * decides whether the field may be filled. It also gathers facts about the whole form: which name
 * and address parts appear, whether birth is mentioned, and how many password fields there are.
 * The second pass lets an autocomplete token decide outright. Otherwise it resolves ambiguous
 * readings against those facts and the neighbouring readings, then lets the input type overrule
 * vague text. Date, phone and login-name groups are marked last, over the finished needs.
 */
#include "FormReader.h"

#include <array>
#include <string>

#include "Autocomplete.h"
#include "FieldGroups.h"
#include "Text.h"

namespace quenby::match {
namespace {

// Input types that never take identity data.
bool IsInertType(std::string_view type) {
    // The match is exact, so the type must already be lower case, as FormField gives it.
    static constexpr std::array<std::string_view, 16> kTypes = {
        "hidden", "submit", "button", "reset", "image", "file", "checkbox",       "radio",
        "range",  "color",  "search", "month", "week",  "time", "datetime-local", "datetime"};
    for (std::string_view inert : kTypes) {
        if (type == inert) {
            return true;
        }
    }
    return false;
}

// Any phone kind, the whole number included. Resolve uses it to tell a phone's country code from a
// country's.
bool IsPhoneKind(FieldKind kind) {
    switch (kind) {
        case FieldKind::Phone:
        case FieldKind::PhoneCountryCode:
        case FieldKind::PhoneAreaCode:
        case FieldKind::PhoneLocal:
        case FieldKind::PhoneNational:
        case FieldKind::PhoneLocalPrefix:
        case FieldKind::PhoneLocalSuffix:
        case FieldKind::PhoneExtension:
            return true;
        default:
            return false;
    }
}

// Readings that agree in kind and hint share one vote. Its weight is the sum, over their texts, of
// source weight times reading strength.
struct Vote {
    Reading reading;
    int weight = 0;
};

// The texts of a field, each read on its own, weighed: what a person sees counts more
// than the names a page's code uses; a name repeated as the id counts once.
Reading ReadField(const FormField& field, bool& birthCue, bool& mentionsEmail, bool& neverFill) {
    struct Source {
        const std::string& text;
        int weight;
    };
    // Label and aria-label weigh 3 and the rest 2. The order matters: index 3 is the name and
    // index 4 the id, and the checks below rely on that.
    const std::array<Source, 5> sources = {{{field.label, 3},
                                            {field.ariaLabel, 3},
                                            {field.placeholder, 2},
                                            {field.name, 2},
                                            {field.id, 2}}};
    std::array<Vote, 5> votes;
    std::size_t count = 0;
    Qualifier qualifier = Qualifier::None;
    bool codeCue = false;
    std::string nameWords;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].text.empty()) {
            continue;
        }
        const Words words = FoldWords(sources[i].text);
        // The name's words are kept so that an id folding to the same words is skipped instead of
        // counted twice. nameWords stays empty when the name is.
        if (i == 3) {
            nameWords = words.compact;
        } else if (i == 4 && words.compact == nameWords) {
            continue;
        }
        const Reading reading = ReadWords(words);
        // Cues and the qualifier are taken from every text, even one too weak to vote. The
        // qualifier comes from the first text in source order that has one, so a label's beats a
        // name's.
        birthCue |= reading.birthCue;
        codeCue |= reading.codeCue;
        mentionsEmail |= reading.kind == FieldKind::Email;
        if (qualifier == Qualifier::None) {
            qualifier = reading.qualifier;
        }
        if (reading.strength == 0) {
            continue;
        }
        // A page's own name for a field that says card, code or captcha is believed
        // whatever its label says.
        if (i >= 3 && reading.strength >= 4 &&
            (IsNeverFilled(reading.kind) || reading.hint == Hint::NeverFill)) {
            neverFill = true;
        }
        // Sum the weight of texts that read alike.
        bool merged = false;
        // At most one vote can match, since votes stay distinct by kind and hint. For example,
        // with strengths 1 and 3, a label read weakly as a house number gives 3·1 = 3 and a name
        // read strongly as the same gives 2·3 = 6. The vote then weighs 9 and keeps the name's
        // reading.
        for (std::size_t v = 0; v < count; ++v) {
            if (votes[v].reading.kind == reading.kind && votes[v].reading.hint == reading.hint) {
                votes[v].weight += sources[i].weight * reading.strength;
                // The field is as certain as its clearest text: "Nr." named "hausnr".
                if (reading.strength > votes[v].reading.strength) {
                    votes[v].reading = reading;
                }
                merged = true;
            }
        }
        if (!merged) {
            votes[count++] = {reading, sources[i].weight * reading.strength};
        }
    }
    // The highest weight wins; on a tie the earlier vote stays, because the comparison is strict.
    // With no votes the default Reading is returned, carrying only the qualifier and the code cue.
    Reading best;
    int bestWeight = 0;
    for (std::size_t v = 0; v < count; ++v) {
        if (votes[v].weight > bestWeight) {
            best = votes[v].reading;
            bestWeight = votes[v].weight;
        }
    }
    best.qualifier = qualifier;
    best.codeCue = codeCue;
    return best;
}

// Any hint other than Day or Month gives BirthYear. Resolve calls this only for Day, Month or
// Year.
FieldKind BirthPart(Hint hint) {
    return hint == Hint::Day     ? FieldKind::BirthDay
           : hint == Hint::Month ? FieldKind::BirthMonth
                                 : FieldKind::BirthYear;
}

// Readings of single words that depend on the rest of the form.
struct FormFacts {
    bool given = false;
    bool family = false;
    bool houseNumber = false;
    bool line2 = false;
    bool street = false;
    bool birth = false;
    bool phoneCountryCode = false;
};

// Turns a hinted or weak reading into a kind, using facts from the whole form and the readings of
// the fields directly before and after. It sets wantsCode only for a country code that is not next
// to a phone field.
FieldKind Resolve(const Reading& reading, const FormFacts& facts, const FormField& field,
                  std::span<const Reading> readings, std::size_t at, bool& wantsCode) {
    // Compares the neighbours' raw readings, not their resolved kinds.
    const auto neighbourIsPhone = [&] {
        return (at > 0 && IsPhoneKind(readings[at - 1].kind)) ||
               (at + 1 < readings.size() && IsPhoneKind(readings[at + 1].kind));
    };
    switch (reading.hint) {
        case Hint::AmbiguousName:
            // "Name" beside "Vorname" is the family name; "Nome" beside "Cognome" the
            // given name; alone it is the whole name.
            if (facts.given && !facts.family) {
                return FieldKind::FamilyName;
            }
            if (facts.family && !facts.given) {
                return FieldKind::GivenName;
            }
            return FieldKind::FullName;
        case Hint::AmbiguousStreet:
            // A house number field elsewhere in the form means this field holds only the street's
            // name.
            return facts.houseNumber ? FieldKind::Street : FieldKind::AddressLine1;
        case Hint::AmbiguousAddress:
            // A textarea takes the whole address.
            if (field.tag == "textarea") {
                return FieldKind::StreetAddress;
            }
            if (facts.houseNumber) {
                return FieldKind::Street;
            }
            return facts.line2 ? FieldKind::AddressLine1 : FieldKind::StreetAddress;
        case Hint::CountryCode:
            if (neighbourIsPhone()) {
                return FieldKind::PhoneCountryCode;
            }
            wantsCode = true;
            return FieldKind::Country;
        case Hint::Day:
        case Hint::Month:
        case Hint::Year:
            // Bare day, month or year words mean a birth date only when some field's text or
            // autocomplete token speaks of birth.
            return facts.birth ? BirthPart(reading.hint) : FieldKind::Unknown;
        case Hint::Ignore:
        case Hint::NeverFill:
            return FieldKind::Unknown;
        case Hint::None:
            break;
    }
    // "Nr." is a house number only beside a street.
    if (reading.kind == FieldKind::HouseNumber && reading.strength < 2) {
        // Only the field right before this one is checked. A house number reading of strength 2 or
        // more skips this test.
        const bool besideStreet = at > 0 && (readings[at - 1].kind == FieldKind::Street ||
                                             readings[at - 1].kind == FieldKind::StreetAddress);
        return besideStreet ? FieldKind::HouseNumber : FieldKind::Unknown;
    }
    return reading.kind;
}

// A type that says what the field holds outweighs a vague text.
FieldKind ApplyType(FieldKind kind, const FormField& field) {
    const std::string& type = field.type;
    if (type == "email") {
        return FieldKind::Email;
    }
    if (type == "password") {
        return FieldKind::Password;
    }
    if (kind == FieldKind::Password) {
        return FieldKind::Unknown;  // a text field that speaks of a password: "Password hint"
    }
    if (type == "tel" && kind == FieldKind::Unknown) {
        return FieldKind::Phone;
    }
    if (type == "url" && kind == FieldKind::Unknown) {
        return FieldKind::Url;
    }
    if (type == "date") {
        return kind == FieldKind::Birthday || kind == FieldKind::BirthDay ||
                       kind == FieldKind::BirthMonth || kind == FieldKind::BirthYear
                   ? FieldKind::Birthday
                   : FieldKind::Unknown;
    }
    return kind;
}

}  // namespace

std::vector<FieldNeed> ReadForm(std::span<const FormField> fields) {
    std::vector<FieldNeed> needs(fields.size());
    std::vector<Reading> readings(fields.size());
    std::vector<AutocompleteToken> tokens(fields.size());
    FormFacts facts;
    int passwords = 0;
    bool newPassword = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        FieldNeed& need = needs[i];
        // Only visible, enabled, writable input, select or textarea elements count, and inert
        // input types are excluded.
        const bool usable =
            field.visible && !field.disabled && !field.readOnly &&
            (field.tag == "input" || field.tag == "select" || field.tag == "textarea") &&
            !(field.tag == "input" && IsInertType(field.type));
        bool neverFill = false;
        // facts.birth is passed in so that any field's birth cue is recorded. It is read only in
        // the second pass, so a cue that comes after a day field still counts.
        readings[i] = ReadField(field, facts.birth, need.mentionsEmail, neverFill);
        tokens[i] = ReadAutocomplete(field.autocomplete);
        // A never-fill verdict from any source blocks the field, even where another source names a
        // fillable kind. The sources are the text reading, the name or id, the autocomplete token
        // and its raw text.
        need.fillable = usable && !neverFill && readings[i].hint != Hint::NeverFill &&
                        !IsNeverFilled(readings[i].kind) && !IsNeverFilled(tokens[i].kind) &&
                        !MentionsCardOrCode(field.autocomplete);
        need.qualifier = readings[i].qualifier;
        // Only usable password fields are counted for the sign-in test.
        if (field.type == "password" && usable) {
            ++passwords;
            newPassword |= tokens[i].newPassword;
        }
        const FieldKind kind = readings[i].kind;
        // Hinted readings are still ambiguous, so they add no facts. Autocomplete tokens below add
        // facts whatever the reading says.
        if (readings[i].hint == Hint::None) {
            facts.given |= kind == FieldKind::GivenName;
            facts.family |= kind == FieldKind::FamilyName || kind == FieldKind::FamilyNameFirst;
            facts.houseNumber |= kind == FieldKind::HouseNumber && readings[i].strength >= 2;
            facts.line2 |= kind == FieldKind::AddressLine2;
        }
        facts.given |= tokens[i].kind == FieldKind::GivenName;
        facts.family |= tokens[i].kind == FieldKind::FamilyName;
        facts.houseNumber |= tokens[i].kind == FieldKind::HouseNumber;
        facts.line2 |= tokens[i].kind == FieldKind::AddressLine2;
        facts.birth |= tokens[i].kind == FieldKind::Birthday;
    }
    // A sign-in form has exactly one usable password field and no new-password token. Zero or two
    // password fields do not count as one.
    const bool loginForm = passwords == 1 && !newPassword;
    // Resolving waits for this second pass because facts and neighbour readings come from the
    // whole form. A "Name" field above "Vorname" therefore still becomes the family name.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FieldNeed& need = needs[i];
        need.loginForm = loginForm;
        // An autocomplete token decides kind, qualifier and wantsCode outright; no text, neighbour
        // or type is consulted.
        if (tokens[i].kind != FieldKind::Unknown) {
            need.kind = tokens[i].kind;
            need.qualifier = tokens[i].qualifier;
            need.wantsCode = tokens[i].wantsCode;
            need.fromAutocomplete = true;
            continue;
        }
        need.kind = Resolve(readings[i], facts, fields[i], readings, i, need.wantsCode);
        need.kind = ApplyType(need.kind, fields[i]);
        // A code cue in the texts asks for a country code even without a CountryCode hint.
        need.wantsCode |= need.kind == FieldKind::Country && readings[i].codeCue;
        need.andCity = need.kind == FieldKind::PostalCode && readings[i].andCity;
        facts.phoneCountryCode |= need.kind == FieldKind::PhoneCountryCode;
    }
    // The group markers run over the finished needs, so they see resolved kinds. The login name is
    // marked only in a sign-in form.
    MarkDateGroups(fields, needs);
    MarkPhoneGroups(fields, needs);
    if (loginForm) {
        MarkLoginName(fields, needs);
    }
    return needs;
}

}  // namespace quenby::match
