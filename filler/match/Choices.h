// Picking the option of a <select> that stands for a value.
//
// A country by its name in five languages or its ISO code, a region by name or code, a
// month by number or name, a day or year by number, a salutation or gender by meaning
// ("Frau" chooses "Ms." or "Mrs", "Herr" chooses "M."), anything else by its text or value.
// An option that only asks for a choice ("Please select", "--", "Bitte wählen") is never
// chosen.
//
// Pure functions, safe on any thread.
#pragma once

#include <span>
#include <string_view>

#include "FieldKind.h"
#include "FormField.h"

namespace quenby::match {

// The index of the option to choose, or -1. countryCode (alpha-2, may be empty) tells
// in which country a region's code is meant.
int ChooseOption(FieldKind kind, std::string_view value, std::span<const SelectOption> options,
                 std::string_view countryCode);

bool IsPlaceholderOption(const SelectOption& option);

// The meaning of a salutation or gender word ("Frau", "Mr.", "männlich", "Sig.ra"): a
// set of bits; 0 when the text has none.
unsigned PersonTraits(std::string_view text);

}  // namespace quenby::match
