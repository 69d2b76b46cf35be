// Radio buttons that share a name ask one question ("Anrede: (o) Herr (o) Frau"). The
// matcher reads such a group as one select whose options are its buttons, and a value
// chosen for it checks the button of that value.
//
// A button describes itself as FormField::options[0]: its value attribute and the text
// of its label. Buttons without it, hidden, disabled or read-only ones, and buttons of
// another frame take no part in a group.
//
// Pure functions, safe on any thread.
#pragma once

#include <span>
#include <vector>

#include "FormField.h"

namespace quenby::match {

struct RadioForm {
    // The form with each group as a select in the place of its first button; the other
    // buttons stay, as fields that take nothing.
    std::vector<FormField> fields;
    // For each field of `fields`: the indexes of the buttons its select stands for
    // (empty for any other field).
    std::vector<std::vector<std::size_t>> buttons;
};

RadioForm GroupRadios(std::span<const FormField> fields);

// The fill of the original form for a value chosen for field `at` of the radio form:
// the button whose value it is, or the field itself when it stands for no group.
// Returns fields.size() when no button has that value.
std::size_t FieldOfChoice(const RadioForm& form, std::span<const FormField> fields, std::size_t at,
                          const std::string& value);

}  // namespace quenby::match
