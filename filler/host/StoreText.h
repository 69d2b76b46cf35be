// Text between the stores and the browser: the stores hold 8-bit text in the process's
// ANSI code page (UTF-8 or Windows-1252); the browser speaks UTF-8.
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fillhost {

// Stored text as UTF-8. A byte that is not text in the code page becomes U+FFFD.
std::string ToUtf8(std::string_view stored);

// UTF-8 (valid, as the JSON parser leaves it) as stored text; nullopt when the code
// page cannot hold a character of it or it holds a NUL, which stores never hold.
std::optional<std::string> FromUtf8(std::string_view utf8);

}  // namespace fillhost
