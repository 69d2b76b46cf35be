// Short spellings of form fields and identities for the matcher's tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "FieldMatcher.h"

namespace quenby::match::testing_forms {

// A field as a page describes it; the chained setters fill in the rest.
struct Field : FormField {
    Field(std::string tagOrType, std::string fieldName, std::string fieldLabel) {
        if (tagOrType == "select" || tagOrType == "textarea") {
            tag = tagOrType;
            type = tagOrType == "select" ? "select-one" : "textarea";
        } else {
            tag = "input";
            type = std::move(tagOrType);
        }
        name = std::move(fieldName);
        label = std::move(fieldLabel);
    }
    Field& Auto(std::string value) { return autocomplete = std::move(value), *this; }
    Field& Id(std::string value) { return id = std::move(value), *this; }
    Field& Hint(std::string value) { return placeholder = std::move(value), *this; }
    Field& Aria(std::string value) { return ariaLabel = std::move(value), *this; }
    Field& Max(int value) { return maxLength = value, *this; }
    Field& Hidden() { return visible = false, *this; }
    Field& Disabled() { return disabled = true, *this; }
    Field& ReadOnly() { return readOnly = true, *this; }
    Field& Frame(std::string value) { return frame = std::move(value), *this; }
    // Options whose value and text are the numbers from..to.
    Field& Numbers(int from, int to) {
        for (int n = from; n <= to; ++n) {
            options.push_back({std::to_string(n), std::to_string(n)});
        }
        return *this;
    }
    // Options as value/text pairs.
    Field& Options(std::initializer_list<std::pair<const char*, const char*>> list) {
        for (const auto& [value, text] : list) {
            options.push_back({value, text});
        }
        return *this;
    }
};

inline Field Text(std::string name, std::string label) {
    return Field("text", name, label);
}

// A radio button of the group `name`, as the browser describes it: its value and the
// text of its label.
inline Field Radio(std::string name, std::string value, std::string label) {
    Field field("radio", std::move(name), "");
    field.options.push_back({std::move(value), std::move(label)});
    return field;
}

using Form = std::vector<FormField>;
using Person = std::vector<IdentityField>;
using Fills = std::vector<std::pair<std::size_t, std::string>>;

inline Fills MatchFills(const Form& form, const Person& person) {
    Form numbered = form;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        numbered[i].position = static_cast<int>(i);
    }
    Fills fills;
    for (const Fill& fill : MatchForm(numbered, person)) {
        fills.emplace_back(fill.field, fill.value);
    }
    return fills;
}

}  // namespace quenby::match::testing_forms
