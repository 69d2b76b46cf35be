/*
 * Parses origin text by hand. It trims blanks, takes a scheme only when "://" comes before any
 * path, query or fragment, drops user info up to the last '@', and splits host from port, keeping
 * bracketed IPv6 hosts whole. Then it lower-cases and checks each part. ParsePageOrigin adds a
 * browser origin's stricter shape and accepts only http and https.
 */
#include "Origin.h"

#include <algorithm>
#include <cctype>

namespace fillhost {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsSchemeText(std::string_view scheme) {
    // A scheme must start with a letter; later characters may also be digits, '+', '-' or '.'.
    if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
    });
}

int DefaultPort(std::string_view scheme) {
    if (scheme == "https") {
        return 443;
    }
    return scheme == "http" ? 80 : -1;
}

// "1".."65535" -> the number; anything else -> 0.
int ParsePort(std::string_view digits) {
    // At most five digits are read, so port * 10 cannot overflow an int. "99999" gets through the
    // loop and is rejected by the range check.
    if (digits.empty() || digits.size() > 5) {
        return 0;
    }
    int port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        port = port * 10 + (c - '0');
    }
    // "0" also gives 0, so port 0 is rejected like any malformed port.
    return port <= 65535 ? port : 0;
}

bool IsHostText(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](unsigned char c) {
        // Blanks, control characters, path and query separators, '@' and DEL cannot be part of a
        // host, so "exa mple.org" or "a/b" gives nullopt.
        return c <= ' ' || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#' || c == 0x7F;
    });
}

}  // namespace

std::optional<Origin> ParseOrigin(std::string_view text) {
    text = Trim(text);
    Origin origin;
    const std::size_t separator = text.find("://");
    if (separator != std::string_view::npos &&
        text.find_first_of("/?#") > separator) {  // "://" inside a path is not a scheme
        origin.scheme = Lower(text.substr(0, separator));
        if (!IsSchemeText(origin.scheme)) {
            return std::nullopt;
        }
        text.remove_prefix(separator + 3);
    } else {
        origin.scheme = "https";
    }
    std::string_view authority = text.substr(0, text.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // "[::1]:8080" gives host "[::1]" and port "8080". "[::1]x" is rejected, and so is "[::1" with
    // no closing bracket.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return std::nullopt;
        }
        port = rest.empty() ? rest : rest.substr(1);
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // "example.org." and "example.org" compare equal once the trailing dot is dropped.
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    if (!IsHostText(host)) {
        return std::nullopt;
    }
    origin.host = Lower(host);
    origin.port = DefaultPort(origin.scheme);
    if (!port.empty()) {
        origin.port = ParsePort(port);
        if (origin.port == 0) {
            return std::nullopt;
        }
    }
    return origin;
}

std::optional<Origin> ParsePageOrigin(std::string_view text) {
    const std::size_t separator = text.find("://");
    // A browser origin has a scheme and nothing after the port. Any '/', '?', '#' or '@' after
    // "://" rejects the text before it is parsed.
    if (separator == std::string_view::npos ||
        text.find_first_of("/?#@", separator + 3) != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<Origin> origin = ParseOrigin(text);
    if (origin && origin->scheme != "http" && origin->scheme != "https") {
        return std::nullopt;
    }
    return origin;
}

}  // namespace fillhost
