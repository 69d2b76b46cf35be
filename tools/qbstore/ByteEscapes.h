// Bytes that are not text, carried through JSON as the escapes \udc80..\udcff.
//
// A store may hold bytes that are not text in its code page (invalid UTF-8). qbstore's
// JSON form writes such a byte b as the lone surrogate escape \udcXX (XX = b), so that
// a dump builds back into the same bytes. A JSON library keeps strings as valid UTF-8
// and refuses lone surrogates, so between the JSON text and the library the escapes
// travel in a hidden form, made only of valid UTF-8:
//
//   in the JSON text        hidden form (inside the library's strings)
//   \udcXX (XX 80..ff)      M X X      (M = U+10FFFF, then two hex digits)
//   U+10FFFF itself         M M        (raw, or escaped as \udbff\udfff)
//
// U+10FFFF is a noncharacter; doubling it keeps a real one apart from a marker, so no
// text is ever taken for a byte.
//
// Thread: any (no shared state).
#pragma once

#include <string>
#include <string_view>

namespace qbstore {

// The marker M in UTF-8.
inline constexpr std::string_view kByteMarker = "\xF4\x8F\xBF\xBF";

// JSON text -> the same text with the escapes above in hidden form, for the parser.
// Only the insides of strings change; anything malformed is left for the parser.
std::string HideByteEscapes(std::string_view json);

// Text dumped by the library -> the same text with every hidden byte written as
// \udcXX and every real U+10FFFF as \udbff\udfff.
std::string ShowByteEscapes(std::string_view dumped);

}  // namespace qbstore
