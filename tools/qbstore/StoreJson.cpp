/*
 * Writes a store's entries as the JSON document {"entries": [{"name": ..., "fields": null or
 * [[key, value], ...]}]} and reads such a document back into an EntryMap. On the way out, Decode
 * turns each stored byte string into UTF-8 in hidden form, and ShowByteEscapes turns the dumped
 * text into escapes. On the way in, Parse hides the escapes before nlohmann parses the text;
 * RequireMembers, FieldsFromJson and Encode then check the shape and rebuild the bytes. Errors in
 * the input are thrown as a JsonFormError whose message names the place, such as
 * entries[2].fields[0].
 */
#include "StoreJson.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ByteEscapes.h"

namespace qbstore {
namespace {

// Entries and fields keep the order they are written in, and so do an entry's members.
using Json = nlohmann::ordered_json;

// The marker as a code point. Decode and Encode work on code points, while ByteEscapes works on
// its UTF-8 bytes.
constexpr char32_t kMarker = 0x10FFFF;

// Stored bytes -> the text of a JSON string in hidden form (see ByteEscapes.h).
std::string Decode(std::string_view bytes, text::CodePage cp) {
    const std::u32string cps = text::ToCodePoints(bytes, cp);
    std::u32string out;
    out.reserve(cps.size());
    std::size_t at = 0;  // where c starts in bytes
    for (const char32_t c : cps) {
        // The decoder gives U+FFFD for each byte that is not UTF-8; tell those from a
        // real U+FFFD (EF BF BD) and keep the byte.
        if (cp == text::CodePage::Utf8 && c == 0xFFFD &&
            bytes.compare(at, 3, "\xEF\xBF\xBD") != 0) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[at]));
            // Example: a stray byte 0xE9 becomes the marker followed by 'e' and '9', in lowercase
            // as Encode's HexValue requires.
            out += kMarker;
            out += static_cast<char32_t>(hex[0]);
            out += static_cast<char32_t>(hex[1]);
            at += 1;
            continue;
        }
        out += c;
        // A real U+10FFFF is doubled so that Encode does not take it for a byte marker.
        if (c == kMarker) {
            out += kMarker;
        }
        // Only the UTF-8 branch above reads at, so the step of 1 for other code pages is never
        // used. For UTF-8 the step is the re-encoded length of c, for example 2 for é.
        at += cp == text::CodePage::Utf8
                  ? text::FromCodePoints(std::u32string_view(&c, 1), cp).size()
                  : 1;
    }
    return text::FromCodePoints(out, text::CodePage::Utf8);
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw JsonFormError(what + " (at " + where + ")");
}

std::string TypeName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        default:
            return "a number";
    }
}

// Accepts lowercase hex only. An uppercase digit after a marker gives -1, so that marker is not
// read as a byte.
int HexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    return c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10) : -1;
}

// A JSON string (hidden form) -> stored bytes in the code page.
std::string Encode(const Json& v, const std::string& where, text::CodePage cp, const char* what) {
    if (!v.is_string()) {
        Fail(where, std::string(what) + " must be a string, not " + TypeName(v));
    }
    const std::u32string cps =
        text::ToCodePoints(v.get_ref<const std::string&>(), text::CodePage::Utf8);
    std::string bytes;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        // A marker plus two hex digits is one byte: marker, 'e', '9' gives 14*16+9 = 233 (0xE9).
        if (c == kMarker && i + 2 < cps.size() && HexValue(cps[i + 1]) >= 0 &&
            HexValue(cps[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(cps[i + 1]) * 16 + HexValue(cps[i + 2]));
            i += 2;
            continue;
        }
        // Marker, marker is one real U+10FFFF. A lone marker with no hex digits after it is also
        // stored as U+10FFFF.
        if (c == kMarker && i + 1 < cps.size() && cps[i + 1] == kMarker) {
            ++i;  // a real U+10FFFF
        }
        // The U+XXXX text is built ahead only for the error messages below.
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
        if (c == 0) {
            Fail(where, std::string(what) + " holds a NUL character, which stores never hold");
        }
        const std::string one = text::FromCodePoints(std::u32string_view(&c, 1), cp);
        // A result of "?" for anything other than '?' itself is taken to mean the code page cannot
        // hold the character.
        if (one == "?" && c != U'?') {
            Fail(where, std::string(what) + " holds " + hex + ", which code page " +
                            std::to_string(static_cast<unsigned>(cp)) + " cannot hold");
        }
        bytes += one;
    }
    return bytes;
}

// Unknown members are reported before missing ones, so a misspelt "feilds" is named as unknown
// rather than "fields" being named as missing.
void RequireMembers(const Json& object, const std::string& where,
                    std::initializer_list<const char*> names, const char* what) {
    if (!object.is_object()) {
        Fail(where, std::string(what) + " must be an object, not " + TypeName(object));
    }
    for (const auto& member : object.items()) {
        bool known = false;
        for (const char* name : names) {
            known = known || member.key() == name;
        }
        if (!known) {
            Fail(where, std::string(what) + " has an unknown member \"" + member.key() + "\"");
        }
    }
    for (const char* name : names) {
        if (!object.contains(name)) {
            Fail(where, std::string(what) + " lacks the member \"" + name + "\"");
        }
    }
}

FieldMapPtr FieldsFromJson(const Json& fields, const std::string& where, text::CodePage cp) {
    // null means the entry has no field map (nullptr). This is kept apart from [], which gives an
    // empty map.
    if (fields.is_null()) {
        return nullptr;
    }
    if (!fields.is_array()) {
        Fail(where, "\"fields\" must be null or an array, not " + TypeName(fields));
    }
    auto map = std::make_unique<CMapStringToString>();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Json& pair = fields[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!pair.is_array() || pair.size() != 2) {
            Fail(at, "a field must be an array of a key and a value");
        }
        // Each pair must be exactly [key, value]. Key and value share the location at, so an error
        // names the pair.
        map->SetAt(Encode(pair[0], at, cp, "a field key"),
                   Encode(pair[1], at, cp, "a field value"));
    }
    return map;
}

// Parses text; a syntax error names its byte offset.
Json Parse(const std::string& text) {
    const std::string hidden = HideByteEscapes(text);
    try {
        return Json::parse(hidden);
    } catch (const Json::parse_error& e) {
        // A position past the hidden text means the input ran out, so it is reported at the
        // input's own length.
        if (e.byte > hidden.size()) {
            throw JsonFormError("unexpected end of the JSON text (at byte " +
                                std::to_string(text.size()) + ")");
        }
        // what(): "[json.exception.parse_error.101] parse error at ...: DETAIL"
        const std::string what = e.what();
        const std::size_t colon = what.find(": ");
        const std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
        throw JsonFormError("the JSON text is not valid: " + detail + " (at byte " +
                            std::to_string(e.byte == 0 ? 0 : e.byte - 1) + ")");
    }
}

}  // namespace

std::string ToJson(const EntryMap& entries, text::CodePage cp) {
    Json list = Json::array();
    // Entries come out in the map's iteration order. ordered_json keeps that order, with name
    // before fields in each entry.
    POSITION pos = entries.GetStartPosition();
    std::string_view name;
    const FieldMapPtr* fields = nullptr;
    while (entries.GetNextAssoc(pos, name, fields)) {
        Json entry = {{"name", Decode(name, cp)}, {"fields", nullptr}};
        // A null field map stays "fields": null, which FromJson reads back as nullptr.
        if (*fields) {
            Json pairs = Json::array();
            POSITION fieldPos = (*fields)->GetStartPosition();
            std::string_view key;
            std::string_view value;
            while ((*fields)->GetNextAssoc(fieldPos, key, value)) {
                pairs.push_back({Decode(key, cp), Decode(value, cp)});
            }
            entry["fields"] = std::move(pairs);
        }
        list.push_back(std::move(entry));
    }
    const Json doc = {{"entries", std::move(list)}};
    return ShowByteEscapes(doc.dump());
}

void FromJson(const std::string& text, EntryMap& entries, text::CodePage cp) {
    // Entries are added as they are read, without clearing entries first. A fault at entries[3]
    // throws after entries[0] to entries[2] are already set.
    const Json doc = Parse(text);
    RequireMembers(doc, "the document", {"entries"}, "the document");
    const Json& list = doc["entries"];
    if (!list.is_array()) {
        Fail("entries", "\"entries\" must be an array, not " + TypeName(list));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string where = "entries[" + std::to_string(i) + "]";
        RequireMembers(entry, where, {"name", "fields"}, "an entry");
        std::string name = Encode(entry["name"], where + ".name", cp, "a name");
        entries.SetAt(name, FieldsFromJson(entry["fields"], where + ".fields", cp));
    }
}

}  // namespace qbstore
