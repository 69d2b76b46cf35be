// The field matcher's vocabulary: a form field as the browser describes it, one field
// of an identity or passcard, and one value to put into a field.
//
// All text is UTF-8. The matcher does no I/O and keeps no state between calls; every
// function is safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quenby::match {

// One <option> of a <select>.
struct SelectOption {
    std::string value;  // its value attribute (its text when the page gives none)
    std::string text;   // the text a person sees
};

// A form field as the content script sees it. Only descriptions, never the value the
// page holds.
struct FormField {
    std::string tag;           // "input", "select" or "textarea", lower case
    std::string type;          // the input's type, lower case ("text" when absent)
    std::string autocomplete;  // the autocomplete attribute as the page wrote it
    std::string name;          // name attribute
    std::string id;            // id attribute
    std::string label;         // text of its <label> (or the label-like text next to it)
    std::string placeholder;
    std::string ariaLabel;     // aria-label, or the text aria-labelledby points to
    int position = 0;          // order among the fields of its form, from 0
    std::string frame;         // the frame it is in; "" for the top document
    bool visible = true;       // false: type=hidden, display:none, no size, off-screen
    bool disabled = false;
    bool readOnly = false;
    int maxLength = -1;        // -1 when the page sets none
    std::vector<SelectOption> options;  // a <select>'s options, in page order; for a
                                        // radio button one: its value and its label
};

// One field of an identity or passcard: its key as the user typed it and its value.
struct IdentityField {
    std::string key;
    std::string value;
};

// One value for one field.
struct Fill {
    std::size_t field = 0;  // index into the fields given to MatchForm
    std::string value;      // for a <select>: the value of the option to choose
};

}  // namespace quenby::match
