// Decides which value of an identity (or passcard) goes into which field of a form.
//
// Contract:
// - The fields are one form in page order; the identity's fields come in store order.
// - The result names each filled field once, in the order of the fields. A field that
//   matches nothing is left out. Values are never put into invisible, disabled or
//   read-only fields, a password only into a password field, and nothing into a field
//   that asks for a card number, a card's security code or a one-time code.
// - A field's autocomplete token outranks everything; next, a key equal to the field's
//   name or id; then the kind of data that key and field describe, in English, German,
//   French, Italian and Spanish.
// - Each identity field fills at most one field, unless the form asks for the same
//   kind twice (an email and its confirmation).
// - Radio buttons that share a name are one question, answered like a select: the fill
//   names the button to check and gives its value (RadioGroups.h).
//
// Pure function: no I/O, no state, no Qt. Safe on any thread.
#pragma once

#include <span>
#include <vector>

#include "FormField.h"

namespace quenby::match {

std::vector<Fill> MatchForm(std::span<const FormField> fields,
                            std::span<const IdentityField> identity);

}  // namespace quenby::match
