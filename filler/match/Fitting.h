// Writing a value the way one field takes it: the option of a select, the format of a
// date field, a code where a name does not fit, nothing when no form of the value fits.
//
// Pure function, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "FormField.h"
#include "FormReader.h"

namespace quenby::match {

// The text to put into the field for a value of the kind, or nothing. For a select,
// the value of the option to choose. A value is never shortened: when it is longer than
// the field's maxLength, a shorter form of the same value is used (a country's code, a
// two-digit year), else nothing.
std::optional<std::string> FitValue(const FormField& field, const FieldNeed& need, FieldKind kind,
                                    std::string_view value, std::string_view countryCode);

}  // namespace quenby::match
