// Web origins (scheme, host, port), as the browser gives a page's origin and as people
// write a site's address into a passcard.
//
// Parsing takes "scheme://user@host:port/path?query#fragment" or any shorter form of
// it: the scheme and host are lower-cased, a trailing dot of the host is dropped, the
// port defaults to the scheme's (http 80, https 443), and an address written without a
// scheme means https. IPv6 hosts keep their brackets. Internationalised host names are
// compared as written (the browser gives them in punycode).
//
// Thread: any (pure functions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fillhost {

struct Origin {
    std::string scheme;  // "https"
    std::string host;    // "example.org", "[::1]"
    int port = -1;       // -1: a scheme without a default port and none given

    friend bool operator==(const Origin&, const Origin&) = default;
};

// nullopt when text names no host, or its scheme or port is malformed.
std::optional<Origin> ParseOrigin(std::string_view text);

// A page's origin as the browser gives it ("https://example.org:8443"): an http or
// https origin with nothing after the port; nullopt for anything else ("null", a file).
std::optional<Origin> ParsePageOrigin(std::string_view text);

}  // namespace fillhost
