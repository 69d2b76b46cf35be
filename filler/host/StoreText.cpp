/*
 * Converts entry text between the process's active code page and UTF-8 by way of code points.
 */
#include "StoreText.h"

#include "text/CodePage.h"

namespace fillhost {

std::string ToUtf8(std::string_view stored) {
    const text::CodePage cp = text::ActiveCodePage();
    if (cp == text::CodePage::Utf8) {
        return text::FromCodePoints(text::ToCodePoints(stored, cp), cp);
    }
    return text::FromCodePoints(text::ToCodePoints(stored, cp), text::CodePage::Utf8);
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
    // Checked first, so a NUL is refused even when the code page is UTF-8 and no conversion
    // happens.
    if (utf8.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const text::CodePage cp = text::ActiveCodePage();
    if (cp == text::CodePage::Utf8) {
        return std::string(utf8);
    }
    std::string stored;
    stored.reserve(utf8.size());
    for (const char32_t c : text::ToCodePoints(utf8, text::CodePage::Utf8)) {
        const std::string one = text::FromCodePoints(std::u32string_view(&c, 1), cp);
        // A character that converts alone to '?' while not being '?' itself counts as one the code
        // page cannot hold, and the whole text is refused.
        if (one == "?" && c != U'?') {
            return std::nullopt;
        }
        stored += one;
    }
    return stored;
}

}  // namespace fillhost
