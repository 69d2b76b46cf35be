// Fuzz target: the field matcher.
//
// The input is cut at '\n' into texts. The first text of each field picks its tag, type,
// state and maxLength from its bytes; the next ones are its autocomplete, name, id,
// label, placeholder and the texts of its options. After a line "==" come the identity's
// keys and values, two texts each. Every key is also classified on its own.
//
// Whatever the input, the fills must keep the matcher's promises: each names a field
// once and in order, never an invisible, disabled or read-only field, never one whose
// autocomplete asks for card data or a one-time code; a select gets one of its own option
// values, a radio button its own value, a password only goes into a password field, and
// no value is longer than the maxLength of a field that takes typed text.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FieldKind.h"
#include "FieldMatcher.h"
#include "Text.h"

namespace {

using namespace quenby::match;

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    return lines;
}

FormField MakeField(const std::vector<std::string>& lines, std::size_t& at, int position) {
    static constexpr const char* kTypes[] = {"text",   "email",    "tel",    "password",
                                             "number", "date",     "hidden", "url",
                                             "search", "checkbox", "radio"};
    const std::string shape = lines[at++];
    const auto byte = [&](std::size_t i) {
        return i < shape.size() ? static_cast<unsigned char>(shape[i]) : 0u;
    };
    FormField field;
    const unsigned tag = byte(0) % 3;
    field.tag = tag == 0 ? "input" : tag == 1 ? "select" : "textarea";
    field.type = field.tag == "input" ? kTypes[byte(1) % std::size(kTypes)] : field.tag;
    field.visible = (byte(2) & 1) == 0;
    field.disabled = (byte(2) & 2) != 0;
    field.readOnly = (byte(2) & 4) != 0;
    field.maxLength = (byte(2) & 8) != 0 ? static_cast<int>(byte(3) % 24) : -1;
    field.position = position;
    std::string* texts[] = {&field.autocomplete, &field.name,        &field.id,
                            &field.label,        &field.placeholder, &field.ariaLabel};
    const std::size_t count = byte(4) % 7;
    for (std::size_t i = 0; i < count && at < lines.size() && lines[at] != "=="; ++i) {
        *texts[i] = lines[at++];
    }
    // A radio button describes itself as one option; none or two must do no harm.
    const std::size_t options = field.tag == "select"   ? byte(5) % 6
                                : field.type == "radio" ? byte(5) % 3
                                                        : 0;
    for (std::size_t i = 0; i < options && at < lines.size() && lines[at] != "=="; ++i) {
        const std::string& text = lines[at++];
        field.options.push_back({(i % 2 == 0) ? text : std::to_string(i), text});
    }
    return field;
}

// Any word of the attribute, in any case, naming card data or a one-time code.
bool NeverFilledToken(std::string_view autocomplete) {
    std::string word;
    bool found = false;
    const auto end_word = [&] {
        found |= word.starts_with("cc-") || word == "one-time-code";
        word.clear();
    };
    for (const char c : autocomplete) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            end_word();
        } else {
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    end_word();
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = Lines(data, size);
    std::vector<FormField> fields;
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "==" && fields.size() < 40) {
        fields.push_back(MakeField(lines, at, static_cast<int>(fields.size())));
    }
    std::vector<IdentityField> identity;
    for (++at; at + 1 < lines.size(); at += 2) {
        identity.push_back({lines[at], lines[at + 1]});
        (void)ClassifyKey(lines[at]);
    }

    const std::vector<Fill> fills = MatchForm(fields, identity);
    std::size_t next = 0;
    for (const Fill& fill : fills) {
        if (fill.field < next || fill.field >= fields.size()) {
            std::abort();
        }
        next = fill.field + 1;
        const FormField& field = fields[fill.field];
        if (!field.visible || field.disabled || field.readOnly ||
            NeverFilledToken(field.autocomplete)) {
            std::abort();
        }
        // A select or a radio button has no maxLength of its own (the harness may still
        // give it one): what it takes is one of its options, checked below.
        const bool radio = field.tag == "input" && field.type == "radio";
        if (field.tag != "select" && !radio && field.maxLength >= 0 &&
            Utf16Length(fill.value) > static_cast<std::size_t>(field.maxLength)) {
            std::abort();
        }
        if (radio && (field.options.size() != 1 || field.options[0].value != fill.value)) {
            std::abort();  // a button is checked with its own value only
        }
        if (field.tag == "select") {
            bool known = false;
            for (const SelectOption& option : field.options) {
                known |= option.value == fill.value;
            }
            if (!known) {
                std::abort();
            }
        }
        // What a select or a button takes is the page's own option value, which may
        // spell a password by chance without the password going anywhere.
        if (field.type != "password" && field.tag != "select" && !radio) {
            for (const IdentityField& item : identity) {
                if (ClassifyKey(item.key) == FieldKind::Password && item.value == fill.value &&
                    !item.value.empty()) {
                    // Allowed only when another field of the identity has the same value.
                    bool alsoElsewhere = false;
                    for (const IdentityField& other : identity) {
                        alsoElsewhere |= &other != &item && other.value == item.value &&
                                         ClassifyKey(other.key) != FieldKind::Password;
                    }
                    if (!alsoElsewhere) {
                        std::abort();
                    }
                }
            }
        }
    }
    return 0;
}
