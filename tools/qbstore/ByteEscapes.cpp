#include "ByteEscapes.h"

#include <cstdio>
#include <optional>

namespace qbstore {
namespace {

// The escaped spelling of a real U+10FFFF, which ShowByteEscapes writes for a doubled marker and
// for a stray single one.
constexpr std::string_view kEscapedMarker = "\\udbff\\udfff";

// The value of the \uXXXX escape at text[at], if there is one.
std::optional<unsigned> UnicodeEscape(std::string_view text, std::size_t at) {
    if (text.size() < at + 6 || text[at] != '\\' || text[at + 1] != 'u') {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char h = text[i];
        value <<= 4;
        if (h >= '0' && h <= '9') {
            value |= static_cast<unsigned>(h - '0');
        } else if (h >= 'a' && h <= 'f') {
            value |= static_cast<unsigned>(h - 'a' + 10);
        } else if (h >= 'A' && h <= 'F') {
            value |= static_cast<unsigned>(h - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Hides the escape that starts at text[at] (a backslash inside a string) into out and
// returns its length in text.
std::size_t HideEscape(std::string_view text, std::size_t at, std::string& out) {
    const std::optional<unsigned> first = UnicodeEscape(text, at);
    if (!first) {
        const std::size_t length = text.size() - at < 2 ? text.size() - at : 2;
        out.append(text.substr(at, length));  // \n, \", ... or a fault the parser reports
        return length;
    }
    if (*first >= 0xD800 && *first <= 0xDBFF) {
        const std::optional<unsigned> second = UnicodeEscape(text, at + 6);
        if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
            if (*first == 0xDBFF && *second == 0xDFFF) {
                out.append(kByteMarker).append(kByteMarker);
            } else {
                out.append(text.substr(at, 12));
            }
            return 12;
        }
    }
    if (*first >= 0xDC80 && *first <= 0xDCFF) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", *first & 0xFF);
        out.append(kByteMarker).append(hex);
        return 6;
    }
    out.append(text.substr(at, 6));
    return 6;
}

}  // namespace

std::string HideByteEscapes(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (inString && c == '\\') {
            i += HideEscape(json, i, out);
        } else if (inString && json.substr(i, kByteMarker.size()) == kByteMarker) {
            out.append(kByteMarker).append(kByteMarker);
            i += kByteMarker.size();
        } else {
            // A quote outside an escape toggles inString. Text outside strings is copied
            // unchanged, markers included.
            inString = c == '"' ? !inString : inString;
            out += c;
            ++i;
        }
    }
    return out;
}

std::string ShowByteEscapes(std::string_view dumped) {
    std::string out;
    out.reserve(dumped.size());
    std::size_t i = 0;
    while (i < dumped.size()) {
        if (dumped.substr(i, kByteMarker.size()) != kByteMarker) {
            out += dumped[i++];
            continue;
        }
        const std::string_view rest = dumped.substr(i + kByteMarker.size());
        // The doubled check comes first, so marker, marker is a real U+10FFFF even when hex digits
        // follow it.
        if (rest.substr(0, kByteMarker.size()) == kByteMarker) {
            out.append(kEscapedMarker);
            i += 2 * kByteMarker.size();
        } else if (rest.size() >= 2 && IsHexDigit(rest[0]) && IsHexDigit(rest[1])) {
            out.append("\\udc").append(rest.substr(0, 2));
            i += kByteMarker.size() + 2;
        } else {
            out.append(kEscapedMarker);  // cannot happen for text we hid; never lose it
            i += kByteMarker.size();
        }
    }
    return out;
}

}  // namespace qbstore
