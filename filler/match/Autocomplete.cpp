/*
 * Parses an autocomplete attribute into a field kind with its flags and qualifier, and separately
 * scans it for card or one-time-code words. Tokens splits and lowercases the value.
 * ReadAutocomplete looks the last token up in kNames, then checks the optional section, address
 * group and contact modifier before it. It returns the default token for any value it does not
 * accept.
 */
#include "Autocomplete.h"

#include <string>
#include <vector>

namespace quenby::match {
namespace {

// One standard field name and the FieldKind it maps to; several names share a kind, such as both
// password names giving Password.
struct Name {
    std::string_view token;
    FieldKind kind;
};

// The field names of the standard. address-level3/4, language, photo, impp, sex and
// the transaction-* names are known but map to nothing an identity fills, except sex.
constexpr Name kNames[] = {
    {"name", FieldKind::FullName},
    {"honorific-prefix", FieldKind::Honorific},
    {"given-name", FieldKind::GivenName},
    {"additional-name", FieldKind::MiddleName},
    {"family-name", FieldKind::FamilyName},
    {"honorific-suffix", FieldKind::NameSuffix},
    {"nickname", FieldKind::Nickname},
    {"username", FieldKind::Username},
    {"new-password", FieldKind::Password},
    {"current-password", FieldKind::Password},
    {"one-time-code", FieldKind::OneTimeCode},
    {"organization-title", FieldKind::JobTitle},
    {"organization", FieldKind::Organization},
    {"street-address", FieldKind::StreetAddress},
    {"address-line1", FieldKind::AddressLine1},
    {"address-line2", FieldKind::AddressLine2},
    {"address-line3", FieldKind::AddressLine3},
    {"address-level2", FieldKind::City},
    {"address-level1", FieldKind::Region},
    {"country", FieldKind::Country},
    {"country-name", FieldKind::Country},
    {"postal-code", FieldKind::PostalCode},
    {"cc-name", FieldKind::CardName},
    {"cc-given-name", FieldKind::CardName},
    {"cc-additional-name", FieldKind::CardName},
    {"cc-family-name", FieldKind::CardName},
    {"cc-number", FieldKind::CardNumber},
    {"cc-exp", FieldKind::CardExpiry},
    {"cc-exp-month", FieldKind::CardExpiry},
    {"cc-exp-year", FieldKind::CardExpiry},
    {"cc-csc", FieldKind::CardSecurityCode},
    {"cc-type", FieldKind::CardNumber},
    {"bday", FieldKind::Birthday},
    {"bday-day", FieldKind::BirthDay},
    {"bday-month", FieldKind::BirthMonth},
    {"bday-year", FieldKind::BirthYear},
    {"sex", FieldKind::Gender},
    {"url", FieldKind::Url},
    {"tel", FieldKind::Phone},
    {"tel-country-code", FieldKind::PhoneCountryCode},
    {"tel-national", FieldKind::PhoneNational},
    {"tel-area-code", FieldKind::PhoneAreaCode},
    {"tel-local", FieldKind::PhoneLocal},
    {"tel-local-prefix", FieldKind::PhoneLocalPrefix},
    {"tel-local-suffix", FieldKind::PhoneLocalSuffix},
    {"tel-extension", FieldKind::PhoneExtension},
    {"email", FieldKind::Email},
};

// Splits on five ASCII whitespace characters and lowercases only A to Z, so
// "Shipping\tPostal-Code" gives "shipping" and "postal-code"; runs of whitespace give no empty
// tokens.
std::vector<std::string> Tokens(std::string_view attribute) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : attribute) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            if (!token.empty()) {
                tokens.push_back(std::move(token));
                token.clear();
            }
        } else {
            token += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (!token.empty()) {
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The kinds that may carry a home, work or mobile modifier. Fax is not listed because it only
// comes out of the modifier check, after this test.
bool IsPhoneOrEmail(FieldKind kind) {
    switch (kind) {
        case FieldKind::Email:
        case FieldKind::Phone:
        case FieldKind::PhoneCountryCode:
        case FieldKind::PhoneNational:
        case FieldKind::PhoneAreaCode:
        case FieldKind::PhoneLocal:
        case FieldKind::PhoneLocalPrefix:
        case FieldKind::PhoneLocalSuffix:
        case FieldKind::PhoneExtension:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Works on the lowercased tokens, so "CC-Exp-Month" counts; "cc-" is a prefix test while
// "one-time-code" must match whole.
bool MentionsCardOrCode(std::string_view attribute) {
    for (const std::string& token : Tokens(attribute)) {
        if (token.starts_with("cc-") || token == "one-time-code") {
            return true;
        }
    }
    return false;
}

AutocompleteToken ReadAutocomplete(std::string_view attribute) {
    std::vector<std::string> tokens = Tokens(attribute);
    // Only a final webauthn is dropped, and it is not counted toward the four-token limit.
    if (!tokens.empty() && tokens.back() == "webauthn") {
        tokens.pop_back();
    }
    // Four is the most the grammar allows: section, group, modifier and field.
    if (tokens.empty() || tokens.size() > 4) {
        return {};
    }
    const std::string& field = tokens.back();
    AutocompleteToken token;
    for (const Name& name : kNames) {
        if (field == name.token) {
            token.kind = name.kind;
            break;
        }
    }
    // Values such as "on", "off" or random words are not in kNames and end here.
    if (token.kind == FieldKind::Unknown) {
        return {};
    }
    token.wantsCode = field == "country";
    token.newPassword = field == "new-password";
    // The tokens before the field name: at most a section, an address group and a
    // contact modifier, in that order. Anything else makes the whole value invalid.
    std::size_t at = 0;
    // Each prefix test requires a token after the one tested, so the field name is never consumed
    // as a prefix.
    if (at + 1 < tokens.size() && tokens[at].starts_with("section-")) {
        ++at;
    }
    if (at + 1 < tokens.size() && (tokens[at] == "shipping" || tokens[at] == "billing")) {
        ++at;
    }
    // Any token still left before the field must be a modifier, so prefixes out of order fail
    // here: in "shipping section-a email", "section-a" is taken as a modifier and rejected.
    if (at + 1 < tokens.size()) {
        const std::string& modifier = tokens[at];
        // A modifier on any kind but email or a phone part makes the value invalid, e.g. "home
        // given-name".
        if (!IsPhoneOrEmail(token.kind)) {
            return {};
        }
        if (modifier == "home") {
            token.qualifier = Qualifier::Home;
        } else if (modifier == "work") {
            token.qualifier = Qualifier::Work;
        } else if (modifier == "mobile") {
            token.qualifier = Qualifier::Mobile;
        } else if (modifier == "fax" && token.kind == FieldKind::Phone) {
            token.kind = FieldKind::Fax;
        } else if (modifier == "fax" || modifier == "pager") {
            return {};  // a fax's or pager's number parts: nothing an identity splits
        } else {
            return {};
        }
        ++at;
    }
    // Catches a token left over after the modifier, e.g. "work home email", where "home" remains
    // before the field.
    if (at + 1 != tokens.size()) {
        return {};
    }
    return token;
}

}  // namespace quenby::match
