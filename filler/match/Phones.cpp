// Phone numbers: the country code, the area code and the local number as written.
#include <array>
#include <vector>

#include "Text.h"
#include "ValueParts.h"

namespace quenby::match {
namespace {

// Country calling codes are prefix-free: 1 and 7 have one digit, these have two, all
// others three. Enough to find where "+4930123456" ends its country code.
bool IsTwoDigitCode(std::string_view code) {
    // The search is linear. The last three entries are found but answer false, so digits that
    // start with them fall through to a three-digit code.
    static constexpr std::array<std::string_view, 47> kCodes = {
        "20", "27", "30", "31", "32", "33", "34", "36", "39", "40", "41", "43",
        "44", "45", "46", "47", "48", "49", "51", "52", "53", "54", "55", "56",
        "57", "58", "60", "61", "62", "63", "64", "65", "66", "81", "82", "84",
        "86", "90", "91", "92", "93", "94", "95", "98", "28", "83", "89"};
    for (std::string_view c : kCodes) {
        if (c == code) {
            return code != "28" && code != "83" && code != "89";  // unassigned
        }
    }
    return false;
}

// Gives 1 for a leading 1 or 7 and 2 for a listed pair; otherwise 3, or fewer when the digits run
// out. Example: "4930123456" starts with the listed "49", giving 2.
std::size_t CountryCodeLength(std::string_view digits) {
    if (digits.empty()) {
        return 0;
    }
    if (digits[0] == '1' || digits[0] == '7') {
        return 1;
    }
    if (digits.size() >= 2 && IsTwoDigitCode(digits.substr(0, 2))) {
        return 2;
    }
    return std::min<std::size_t>(3, digits.size());
}

// "ext. 12", "x12", "Durchwahl 12", "poste 12", "int. 12": the extension at the end.
std::string TakeExtension(std::string_view& text) {
    static constexpr std::array<std::string_view, 8> kMarks = {
        "extension", "ext", "durchwahl", "dw", "poste", "interno", "int", "x"};
    std::string lower(text);
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (std::string_view mark : kMarks) {
        const std::size_t at = lower.rfind(mark);
        if (at == std::string::npos || (at > 0 && lower[at - 1] >= 'a' && lower[at - 1] <= 'z')) {
            continue;
        }
        std::string_view after = text.substr(at + mark.size());
        if (!after.empty() && (after[0] == '.' || after[0] == ':')) {
            after.remove_prefix(1);
        }
        after = Trim(after);
        if (AllDigits(after)) {
            std::string extension(after);
            text = Trim(text.substr(0, at));
            return extension;
        }
    }
    return {};
}

}  // namespace

std::optional<PhoneParts> SplitPhone(std::string_view phone) {
    std::string_view text = Trim(phone);
    PhoneParts parts;
    parts.extension = TakeExtension(text);
    // Only digits, spaces and the usual marks; a trunk "(0)" after the country code goes.
    std::string cleaned;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "(0)" is dropped wherever it appears; i += 2 plus the loop's step skips all three bytes,
        // so "+49 (0)30 1234" becomes "+49 30 1234".
        if (text.substr(i, 3) == "(0)") {
            i += 2;
            continue;
        }
        if (IsDigit(c) || c == '+' || c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' ||
            c == ')') {
            cleaned += c;
        } else {
            // Any other character, such as a letter left over after the extension, means the text
            // is not a phone number.
            return std::nullopt;
        }
    }
    std::string_view rest = Trim(cleaned);
    if (rest.starts_with("+") || rest.starts_with("00")) {
        // Removes the "+" or "00" prefix, then cuts the country code from the front of what is
        // left.
        rest = Trim(rest.substr(rest.starts_with("+") ? 1 : 2));
        std::string digits = DigitsOf(rest);
        std::size_t length = CountryCodeLength(digits);
        // Written apart ("+49 30 ..."), the first group is the code whatever its length.
        const std::size_t gap = rest.find_first_not_of("0123456789");
        // A first group of one to three digits written apart is the code: "+49 30" gives gap 2. A
        // longer first group, as in "+4930 123", keeps the length from the table.
        if (gap != std::string_view::npos && gap > 0 && gap <= 3) {
            length = gap;
        }
        parts.countryCode = digits.substr(0, length);
        std::size_t skipped = 0;
        std::size_t at = 0;
        // Counts `length` digits from the start, passing any separators between them, then drops
        // separators other than '(' so that "(555)" stays whole for grouping.
        while (at < rest.size() && skipped < length) {
            skipped += IsDigit(rest[at]) ? 1 : 0;
            ++at;
        }
        rest = rest.substr(at);
        while (!rest.empty() && !IsDigit(rest.front()) && rest.front() != '(') {
            rest.remove_prefix(1);
        }
    }
    parts.national = std::string(Trim(rest));
    const std::string national = DigitsOf(parts.national);
    // Fewer than three national digits, or more than 17 digits counting the country code, is not a
    // phone number.
    if (national.size() < 3 || parts.countryCode.size() + national.size() > 17) {
        return std::nullopt;
    }
    // Groups as written: "(555) 123-4567" -> 555, 123, 4567.
    std::vector<std::string> groups;
    std::string group;
    for (char c : parts.national) {
        if (IsDigit(c)) {
            group += c;
        } else if (!group.empty()) {
            groups.push_back(std::move(group));
            group.clear();
        }
    }
    if (!group.empty()) {
        groups.push_back(std::move(group));
    }
    // North American when the code is 1 or absent and there are ten digits, or eleven starting
    // with 1. The last ten split 3/3/4: "(555) 123-4567" gives area 555, local 1234567, prefix
    // 123, suffix 4567.
    const bool northAmerican =
        (parts.countryCode == "1" || parts.countryCode.empty()) &&
        (national.size() == 10 || (national.size() == 11 && national[0] == '1'));
    // One, three or four groups cover "5551234567", "555 123 4567" and "1 555 123 4567".
    if (northAmerican && (groups.size() == 1 || groups.size() == 3 || groups.size() == 4)) {
        const std::string ten = national.substr(national.size() - 10);
        parts.area = ten.substr(0, 3);
        parts.local = ten.substr(3);
        parts.localPrefix = ten.substr(3, 3);
        parts.localSuffix = ten.substr(6);
        return parts;
    }
    // Otherwise the first group is the area and the remaining groups join into the local number;
    // prefix and suffix are set only when there are exactly three groups. A single group leaves
    // area and local empty.
    if (groups.size() >= 2) {
        parts.area = groups[0];
        for (std::size_t i = 1; i < groups.size(); ++i) {
            parts.local += groups[i];
        }
        if (groups.size() == 3) {
            parts.localPrefix = groups[1];
            parts.localSuffix = groups[2];
        }
    }
    return parts;
}

}  // namespace quenby::match
