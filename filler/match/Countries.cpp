/*
 * Finds a country by any of its codes or names through one map keyed by folded text, built on
 * first use and only read after that. Build fills the map in three passes: alpha-2 and alpha-3
 * codes, then every name, then the part of each name before a comma. Since emplace never replaces
 * a key, an earlier pass keeps a key that folds alike, and within a pass an earlier country does.
 */
#include <string>
#include <unordered_map>

#include "Places.h"
#include "Text.h"

namespace quenby::match {
namespace {

constexpr Country kCountries[] = {
#include "data/CountryNames.inc"
};

using Index = std::unordered_map<std::string, const Country*>;

// Visits each part between bars: "a|b" gives "a" and "b", a trailing bar adds no empty part, and
// an empty list visits nothing.
void ForEachName(std::string_view names, auto&& visit) {
    while (!names.empty()) {
        const std::size_t bar = names.find('|');
        visit(names.substr(0, bar));
        names = bar == std::string_view::npos ? std::string_view{} : names.substr(bar + 1);
    }
}

Index Build() {
    Index index;
    for (const Country& country : kCountries) {
        index.emplace(FoldText(country.alpha2), &country);
        index.emplace(FoldText(country.alpha3), &country);
    }
    for (const Country& country : kCountries) {
        ForEachName(country.names,
                    [&](std::string_view name) { index.emplace(FoldText(name), &country); });
    }
    // "Bolivia, Plurinational State of" is also "Bolivia"; an earlier owner of the
    // short form keeps it.
    for (const Country& country : kCountries) {
        ForEachName(country.names, [&](std::string_view name) {
            const std::size_t comma = name.find(',');
            if (comma != std::string_view::npos) {
                index.emplace(FoldText(name.substr(0, comma)), &country);
            }
        });
    }
    return index;
}

}  // namespace

const Country* FindCountry(std::string_view text) {
    // Built once on the first call; an empty folded text returns before the lookup, so it never
    // matches.
    static const Index index = Build();
    const std::string folded = FoldText(text);
    if (folded.empty()) {
        return nullptr;
    }
    const auto it = index.find(folded);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace quenby::match
