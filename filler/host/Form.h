// A form as the content script describes it, and the fills that go back to it.
//
// Each field descriptor is an object with "ref" (the content script's handle, any
// JSON value but null; it comes back with the field's value) and "tag"; every other
// member may be left out (see filler/README.md and match/FormField.h). Members of
// the wrong type are refused; unknown members are ignored.
//
// Thread: any.
#pragma once

#include <vector>

#include "FormField.h"
#include "Json.h"

namespace fillhost {

inline constexpr std::size_t kMaxFormFields = 2000;
inline constexpr std::size_t kMaxOptions = 5000;

struct Form {
    std::vector<quenby::match::FormField> fields;
    std::vector<Json> refs;  // refs[i] belongs to fields[i]
};

// RequestError naming the field (by its index) and the member at fault.
Form ParseForm(const Json& fields);
// The form in the request's argument "fields".
Form ParseFormArgument(const Json& request);

// [{"ref": ..., "value": ...}] in the order of the fills.
Json FillsToJson(const Form& form, const std::vector<quenby::match::Fill>& fills);

}  // namespace fillhost
