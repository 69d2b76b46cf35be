/*
 * Turns the JSON list of field descriptors into a Form, checking each member's type and throwing
 * RequestError at the first fault found. ParseForm checks the list and each "ref", and TakeField
 * fills a FormField through the Take helpers. The refs go into a vector kept parallel to the
 * fields by index. FillsToJson later uses that index to pair each fill's value with the ref the
 * content script gave.
 */
#include "Form.h"

#include <limits>

namespace fillhost {
namespace {

using quenby::match::FormField;
using quenby::match::SelectOption;

// The index is the field's zero-based position in the list, for example "field 3: "tag" must be a
// string".
[[noreturn]] void Refuse(std::size_t index, const std::string& what) {
    throw RequestError("field " + std::to_string(index) + ": " + what);
}

// The member name of a descriptor as text; absent or null leaves target as it is.
void TakeString(const Json& field, std::size_t index, const char* name, std::string& target) {
    const auto it = field.find(name);
    if (it == field.end() || it->is_null()) {
        return;
    }
    if (!it->is_string()) {
        Refuse(index, std::string("\"") + name + "\" must be a string");
    }
    target = it->get<std::string>();
}

void TakeBool(const Json& field, std::size_t index, const char* name, bool& target) {
    const auto it = field.find(name);
    if (it == field.end() || it->is_null()) {
        return;
    }
    if (!it->is_boolean()) {
        Refuse(index, std::string("\"") + name + "\" must be true or false");
    }
    target = it->get<bool>();
}

void TakeInt(const Json& field, std::size_t index, const char* name, int& target) {
    const auto it = field.find(name);
    if (it == field.end() || it->is_null()) {
        return;
    }
    // Floats such as 3.0 are refused, and so is 3000000000 (unsigned, above INT_MAX); -5 passes
    // the signed range check.
    const bool fits =
        it->is_number_integer() &&
        (it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                                  : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        it->get<std::int64_t>() <= std::numeric_limits<int>::max());
    if (!fits) {
        Refuse(index, std::string("\"") + name + "\" must be a whole number");
    }
    target = static_cast<int>(it->get<std::int64_t>());
}

std::vector<SelectOption> TakeOptions(const Json& field, std::size_t index) {
    std::vector<SelectOption> options;
    const auto it = field.find("options");
    if (it == field.end() || it->is_null()) {
        return options;
    }
    // A list longer than kMaxOptions is refused whole, before any option is read. An option
    // without "value" or "text" keeps empty strings.
    if (!it->is_array() || it->size() > kMaxOptions) {
        Refuse(index,
               "\"options\" must be a list of at most " + std::to_string(kMaxOptions) + " options");
    }
    options.reserve(it->size());
    for (const Json& option : *it) {
        if (!option.is_object()) {
            Refuse(index, "an option must be an object");
        }
        SelectOption taken;
        TakeString(option, index, "value", taken.value);
        TakeString(option, index, "text", taken.text);
        options.push_back(std::move(taken));
    }
    return options;
}

FormField TakeField(const Json& field, std::size_t index) {
    if (!field.is_object()) {
        Refuse(index, "a field must be an object");
    }
    // "tag" is the only member checked for presence here; the Take helpers accept a missing
    // member.
    if (!field.contains("tag") || !field["tag"].is_string()) {
        Refuse(index, "\"tag\" must be a string");
    }
    FormField f;
    // Set before TakeString so that a missing or null "type" leaves "text".
    f.type = "text";
    TakeString(field, index, "tag", f.tag);
    TakeString(field, index, "type", f.type);
    TakeString(field, index, "autocomplete", f.autocomplete);
    TakeString(field, index, "name", f.name);
    TakeString(field, index, "id", f.id);
    TakeString(field, index, "label", f.label);
    TakeString(field, index, "placeholder", f.placeholder);
    TakeString(field, index, "ariaLabel", f.ariaLabel);
    TakeInt(field, index, "position", f.position);
    TakeString(field, index, "frame", f.frame);
    TakeBool(field, index, "visible", f.visible);
    TakeBool(field, index, "disabled", f.disabled);
    TakeBool(field, index, "readOnly", f.readOnly);
    TakeInt(field, index, "maxLength", f.maxLength);
    f.options = TakeOptions(field, index);
    return f;
}

}  // namespace

Form ParseForm(const Json& fields) {
    if (!fields.is_array()) {
        throw RequestError("\"fields\" must be a list of field descriptors");
    }
    // Checked before any field is read, so an oversize form costs no parsing.
    if (fields.size() > kMaxFormFields) {
        throw RequestError("a form of more than " + std::to_string(kMaxFormFields) +
                           " fields is not filled");
    }
    Form form;
    form.fields.reserve(fields.size());
    form.refs.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Json& field = fields[i];
        // Checked before TakeField, so a descriptor that is not an object, or that lacks both
        // "ref" and "tag", is reported as missing its ref.
        if (!field.is_object() || !field.contains("ref") || field["ref"].is_null()) {
            Refuse(i, "\"ref\" is missing");
        }
        form.fields.push_back(TakeField(field, i));
        form.refs.push_back(field["ref"]);
    }
    return form;
}

Form ParseFormArgument(const Json& request) {
    const auto it = request.find("fields");
    // A "fields" that is present but null reaches ParseForm and is refused there as not a list.
    if (it == request.end()) {
        throw RequestError("missing argument \"fields\"");
    }
    return ParseForm(*it);
}

Json FillsToJson(const Form& form, const std::vector<quenby::match::Fill>& fills) {
    Json out = Json::array();
    for (const quenby::match::Fill& fill : fills) {
        // A fill whose field index has no ref is dropped; the rest keep their order.
        if (fill.field < form.refs.size()) {
            out.push_back(Json{{"ref", form.refs[fill.field]}, {"value", fill.value}});
        }
    }
    return out;
}

}  // namespace fillhost
