// Countries and their regions by name and by code, in five languages.
//
// Tables built once on first use (thread-safe), read-only after.
#pragma once

#include <string_view>

namespace quenby::match {

struct Country {
    std::string_view alpha2;   // ISO 3166-1 alpha-2, "DE"
    std::string_view alpha3;   // "DEU"
    std::string_view english;  // "Germany"
    std::string_view names;    // every name, '|' between them
};

// The country a text names: an English, German, French, Italian or Spanish name as
// people and shops write it, or an ISO alpha-2 or alpha-3 code. Null for none.
const Country* FindCountry(std::string_view text);

struct Region {
    std::string_view country;  // alpha-2
    std::string_view code;     // "CA", "BY", "ZH" as forms and post offices use it
    std::string_view names;    // '|' between them: "California", "Bayern|Bavaria|Bavière"
};

// The region (US state, Canadian province, Australian state, German, Austrian or Swiss
// state, Italian province, Spanish province) a text names by name or code. A code alone
// is read in the given country when there is one ("" for any).
const Region* FindRegion(std::string_view text, std::string_view country);

}  // namespace quenby::match
