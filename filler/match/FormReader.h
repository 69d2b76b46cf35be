// What each field of a form asks for, read from its descriptors and its neighbours.
//
// Pure function, safe on any thread.
#pragma once

#include <span>
#include <vector>

#include "FieldKind.h"
#include "FormField.h"
#include "Vocabulary.h"

namespace quenby::match {

struct FieldNeed {
    FieldKind kind = FieldKind::Unknown;
    Qualifier qualifier = Qualifier::None;
    bool fillable = false;          // visible, enabled, writable, and may take identity data
    bool fromAutocomplete = false;  // the page said what it wants; nothing overrules it
    bool wantsCode = false;         // a country or region as its code, not its name
    bool loginForm = false;         // the form signs in: one password, not a new one
    bool mentionsEmail = false;     // "Email or username"
};

// One need per field, in the order of the fields.
std::vector<FieldNeed> ReadForm(std::span<const FormField> fields);

}  // namespace quenby::match
