/*
 * Turns radio buttons that share a frame and a name into a single select field placed where the
 * first button stood, and maps a value chosen for that select back to the button that carries it.
 * GroupRadios copies the form, rewrites the first button of each group as a select, appends every
 * button's option to it, and records the button indexes for that select. FieldOfChoice reads those
 * records, so it needs the RadioForm and the same field span that GroupRadios was given.
 */
#include "RadioGroups.h"

#include <map>
#include <string>
#include <utility>

namespace quenby::match {
namespace {

bool IsButton(const FormField& field) {
    return field.tag == "input" && field.type == "radio" && !field.name.empty() &&
           field.options.size() == 1 && field.visible && !field.disabled && !field.readOnly;
}

}  // namespace

RadioForm GroupRadios(std::span<const FormField> fields) {
    RadioForm form;
    form.fields.assign(fields.begin(), fields.end());
    form.buttons.resize(fields.size());
    std::map<std::pair<std::string, std::string>, std::size_t> firstOf;  // (frame, name)
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!IsButton(fields[i])) {
            continue;
        }
        // emplace keeps the index of the first button for each (frame, name) pair; every later
        // button finds that index and adds to the same select.
        const auto [it, first] =
            firstOf.emplace(std::make_pair(fields[i].frame, fields[i].name), i);
        // A reference into form.fields holds for the whole loop because the vector is never
        // resized after the assign above.
        FormField& select = form.fields[it->second];
        if (first) {
            // The question is the group's name and the text around the group (a legend
            // the page gives as its aria label); the button's own label is an answer.
            select.tag = "select";
            select.type = "select-one";
            select.id.clear();
            select.label.clear();
            select.placeholder.clear();
            select.maxLength = -1;
            select.options.clear();
        }
        // The first button's options were cleared just above and its own option is added back
        // here, so the select lists its options in button order.
        select.options.push_back(fields[i].options.front());
        form.buttons[it->second].push_back(i);
    }
    return form;
}

// Compares the value with each button's option in the span that is passed in, so it has to be the
// span GroupRadios built the form from.
std::size_t FieldOfChoice(const RadioForm& form, std::span<const FormField> fields, std::size_t at,
                          const std::string& value) {
    if (form.buttons[at].empty()) {
        return at;
    }
    for (std::size_t button : form.buttons[at]) {
        if (fields[button].options.front().value == value) {
            return button;
        }
    }
    return fields.size();
}

}  // namespace quenby::match
