// The autocomplete attribute of a form field, read as the HTML standard defines it:
//   [section-NAME] [shipping|billing] [home|work|mobile|fax|pager] FIELD [webauthn]
// "on", "off", an empty value and any value the standard does not define say nothing
// about the field (pages write "off", "nope" or random words to keep browsers out).
//
// Pure function, safe on any thread.
#pragma once

#include <string_view>

#include "FieldKind.h"
#include "Vocabulary.h"

namespace quenby::match {

struct AutocompleteToken {
    FieldKind kind = FieldKind::Unknown;  // Unknown: the attribute says nothing
    Qualifier qualifier = Qualifier::None;
    bool wantsCode = false;    // "country" (an ISO code), not "country-name"
    bool newPassword = false;  // "new-password": a password being chosen
};

AutocompleteToken ReadAutocomplete(std::string_view attribute);

// Whether any word of the attribute names card data ("cc-...") or a one-time code, even
// when the whole value is not one the standard defines ("billing cc-number x y z"): such
// a field is never filled, whatever its name or label say.
bool MentionsCardOrCode(std::string_view attribute);

}  // namespace quenby::match
