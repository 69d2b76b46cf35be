#include "FieldMatcher.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "Fitting.h"
#include "FormReader.h"
#include "Identity.h"
#include "RadioGroups.h"
#include "Text.h"

namespace quenby::match {
namespace {

// How sure a match is. The page's autocomplete outranks a key named like the field,
// which outranks what the words of key and field say.
constexpr int kByAutocomplete = 3000;
constexpr int kByName = 2000;
constexpr int kByWords = 1000;

struct Offer {
    std::size_t field;
    int score;
    int item;        // identity field, -1 for a value joined from several
    FieldKind part;  // Unknown: the item's whole value
    std::string value;
};

// What a field asks for, to tell a second field that asks the same (a repeated email)
// from one that asks something else (a mobile beside a phone).
struct Ask {
    FieldKind kind;
    Qualifier qualifier;
    bool operator==(const Ask&) const = default;
};

// A derived value that is only right in some forms.
bool Allowed(const Supply& supply, FieldKind kind, const FieldNeed& need, const FormField& field) {
    if (supply.part == FieldKind::Username && kind == FieldKind::Username) {
        return need.loginForm || need.mentionsEmail;  // an email address to sign in with
    }
    if (supply.part == kind && (kind == FieldKind::Gender || kind == FieldKind::Honorific)) {
        return field.tag == "select";  // "Herr" chooses "male", but is no gender text
    }
    return true;
}

void OfferSupplies(std::size_t at, const FormField& field, const FieldNeed& need,
                   const Identity& identity, int base, std::vector<Offer>& offers) {
    std::vector<Supply> supplies = identity.SupplyFor(need.kind, need.qualifier);
    if (need.andCity) {
        const std::vector<Supply> cities = identity.SupplyFor(FieldKind::City, Qualifier::None);
        for (Supply& supply : supplies) {
            if (!cities.empty()) {
                supply = {-1, FieldKind::Unknown, supply.value + " " + cities.front().value,
                          supply.rank};
            }
        }
    }
    for (Supply& supply : supplies) {
        if (!Allowed(supply, need.kind, need, field)) {
            continue;
        }
        if (auto value = FitValue(field, need, need.kind, supply.value, identity.CountryCode())) {
            offers.push_back({at, base + supply.rank, supply.item, supply.part, std::move(*value)});
        }
    }
}

// Identity fields whose key is the field's name or id.
void OfferNamesakes(std::size_t at, const FormField& field, const FieldNeed& need,
                    std::span<const IdentityField> fields, const Identity& identity,
                    std::vector<Offer>& offers) {
    for (const Item& item : identity.Items()) {
        const std::string& key = fields[item.index].key;
        if (key.empty() || (key != field.name && key != field.id)) {
            continue;
        }
        if (IsNeverFilled(item.kind) || item.value.empty()) {
            continue;
        }
        const FieldKind kind = item.kind == FieldKind::Unknown ? need.kind : item.kind;
        if (auto value = FitValue(field, need, kind, item.value, identity.CountryCode())) {
            offers.push_back(
                {at, kByName, static_cast<int>(item.index), FieldKind::Unknown, std::move(*value)});
        }
    }
}

// Passwords only into password fields, and password fields only take passwords.
bool PasswordsApart(const FormField& field, const Identity& identity, const Offer& offer) {
    const bool passwordField = field.type == "password";
    const bool passwordValue =
        offer.item >= 0 &&
        identity.Items()[static_cast<std::size_t>(offer.item)].kind == FieldKind::Password;
    return passwordField == passwordValue ||
           (passwordField && offer.score >= kByName && offer.score < kByAutocomplete);
}

}  // namespace

std::vector<Fill> MatchForm(std::span<const FormField> pageFields,
                            std::span<const IdentityField> identityFields) {
    const RadioForm radioForm = GroupRadios(pageFields);
    const std::span<const FormField> fields = radioForm.fields;
    const std::vector<FieldNeed> needs = ReadForm(fields);
    const Identity identity(identityFields);

    std::vector<Offer> offers;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        const FieldNeed& need = needs[at];
        if (!need.fillable) {
            continue;
        }
        OfferSupplies(at, fields[at], need, identity,
                      need.fromAutocomplete ? kByAutocomplete : kByWords, offers);
        OfferNamesakes(at, fields[at], need, identityFields, identity, offers);
    }
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
        return a.score != b.score ? a.score > b.score : a.field < b.field;
    });

    // The best offers first; each field takes one value, and each identity field (or
    // part of one) goes only to fields that ask the same thing.
    std::vector<std::optional<std::string>> chosen(fields.size());
    std::map<std::pair<int, FieldKind>, Ask> used;
    for (Offer& offer : offers) {
        if (chosen[offer.field] || !PasswordsApart(fields[offer.field], identity, offer)) {
            continue;
        }
        const Ask ask{needs[offer.field].kind, needs[offer.field].qualifier};
        if (offer.item >= 0) {
            const auto key = std::make_pair(offer.item, offer.part);
            const auto [it, first] = used.emplace(key, ask);
            if (!first && !(it->second == ask)) {
                continue;
            }
        }
        chosen[offer.field] = std::move(offer.value);
    }
    std::vector<Fill> fills;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        if (chosen[at]) {
            const std::size_t field = FieldOfChoice(radioForm, pageFields, at, *chosen[at]);
            if (field < pageFields.size()) {
                fills.push_back({field, std::move(*chosen[at])});
            }
        }
    }
    // A checked button may stand after fields filled after its group's first button.
    std::sort(fills.begin(), fills.end(),
              [](const Fill& a, const Fill& b) { return a.field < b.field; });
    return fills;
}

}  // namespace quenby::match
