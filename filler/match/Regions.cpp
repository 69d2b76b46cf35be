/*
 * Finds a region from one of its names or from its code, using two hash maps built from the table
 * on the first call. Keys are stored in their FoldText form and the text is folded the same way
 * before lookup. A name is tried first. Failing that, the text is read as a code, either with a
 * two-letter country in front or inside the country the caller gives. Codes and some names repeat
 * across countries, so each key maps to every region that has it, in table order.
 */
#include <string>
#include <unordered_map>
#include <vector>

#include "Places.h"
#include "Text.h"

namespace quenby::match {
namespace {

// clang-format off
constexpr Region kRegions[] = {
    // United States
    {"US", "AL", "Alabama"}, {"US", "AK", "Alaska"}, {"US", "AZ", "Arizona"},
    {"US", "AR", "Arkansas"}, {"US", "CA", "California|Kalifornien|Californie|Californië"},
    {"US", "CO", "Colorado"}, {"US", "CT", "Connecticut"}, {"US", "DE", "Delaware"},
    {"US", "DC", "District of Columbia|Washington DC|Washington D.C."},
    {"US", "FL", "Florida|Floride"}, {"US", "GA", "Georgia|Géorgie"}, {"US", "HI", "Hawaii"},
    {"US", "ID", "Idaho"}, {"US", "IL", "Illinois"}, {"US", "IN", "Indiana"},
    {"US", "IA", "Iowa"}, {"US", "KS", "Kansas"}, {"US", "KY", "Kentucky"},
    {"US", "LA", "Louisiana|Louisiane"}, {"US", "ME", "Maine"}, {"US", "MD", "Maryland"},
    {"US", "MA", "Massachusetts"}, {"US", "MI", "Michigan"}, {"US", "MN", "Minnesota"},
    {"US", "MS", "Mississippi"}, {"US", "MO", "Missouri"}, {"US", "MT", "Montana"},
    {"US", "NE", "Nebraska"}, {"US", "NV", "Nevada"}, {"US", "NH", "New Hampshire"},
    {"US", "NJ", "New Jersey"}, {"US", "NM", "New Mexico|Nouveau-Mexique|Nuevo México"},
    {"US", "NY", "New York|New York State"},
    {"US", "NC", "North Carolina|Caroline du Nord|Carolina del Norte|Nord-Carolina"},
    {"US", "ND", "North Dakota|Dakota du Nord|Nord-Dakota"}, {"US", "OH", "Ohio"},
    {"US", "OK", "Oklahoma"}, {"US", "OR", "Oregon"},
    {"US", "PA", "Pennsylvania|Pennsylvanie|Pensilvania"}, {"US", "RI", "Rhode Island"},
    {"US", "SC", "South Carolina|Caroline du Sud|Carolina del Sur|Süd-Carolina"},
    {"US", "SD", "South Dakota|Dakota du Sud|Süd-Dakota"}, {"US", "TN", "Tennessee"},
    {"US", "TX", "Texas"}, {"US", "UT", "Utah"}, {"US", "VT", "Vermont"},
    {"US", "VA", "Virginia|Virginie"}, {"US", "WA", "Washington"},
    {"US", "WV", "West Virginia|Virginie-Occidentale|West-Virginia"},
    {"US", "WI", "Wisconsin"}, {"US", "WY", "Wyoming"}, {"US", "PR", "Puerto Rico"},
    {"US", "GU", "Guam"}, {"US", "VI", "U.S. Virgin Islands|Virgin Islands"},
    // Canada
    {"CA", "AB", "Alberta"}, {"CA", "BC", "British Columbia|Colombie-Britannique"},
    {"CA", "MB", "Manitoba"}, {"CA", "NB", "New Brunswick|Nouveau-Brunswick"},
    {"CA", "NL", "Newfoundland and Labrador|Terre-Neuve-et-Labrador|Newfoundland"},
    {"CA", "NS", "Nova Scotia|Nouvelle-Écosse"}, {"CA", "NT", "Northwest Territories|Territoires du Nord-Ouest"},
    {"CA", "NU", "Nunavut"}, {"CA", "ON", "Ontario"},
    {"CA", "PE", "Prince Edward Island|Île-du-Prince-Édouard"}, {"CA", "QC", "Quebec|Québec"},
    {"CA", "SK", "Saskatchewan"}, {"CA", "YT", "Yukon"},
    // Australia
    {"AU", "ACT", "Australian Capital Territory"}, {"AU", "NSW", "New South Wales"},
    {"AU", "NT", "Northern Territory"}, {"AU", "QLD", "Queensland"},
    {"AU", "SA", "South Australia"}, {"AU", "TAS", "Tasmania"}, {"AU", "VIC", "Victoria"},
    {"AU", "WA", "Western Australia"},
    // Germany
    {"DE", "BW", "Baden-Württemberg"}, {"DE", "BY", "Bayern|Bavaria|Bavière|Baviera"},
    {"DE", "BE", "Berlin|Berlino|Berlín"}, {"DE", "BB", "Brandenburg|Brandebourg|Brandeburgo"},
    {"DE", "HB", "Bremen|Brême|Brema"}, {"DE", "HH", "Hamburg|Hambourg|Amburgo|Hamburgo"},
    {"DE", "HE", "Hessen|Hesse|Assia"},
    {"DE", "MV", "Mecklenburg-Vorpommern|Mecklenburg-Western Pomerania|Mecklembourg-Poméranie-Occidentale"},
    {"DE", "NI", "Niedersachsen|Lower Saxony|Basse-Saxe|Bassa Sassonia|Baja Sajonia"},
    {"DE", "NW", "Nordrhein-Westfalen|North Rhine-Westphalia|Rhénanie-du-Nord-Westphalie|NRW"},
    {"DE", "RP", "Rheinland-Pfalz|Rhineland-Palatinate|Rhénanie-Palatinat"},
    {"DE", "SL", "Saarland|Sarre"}, {"DE", "SN", "Sachsen|Saxony|Saxe|Sassonia|Sajonia"},
    {"DE", "ST", "Sachsen-Anhalt|Saxony-Anhalt|Saxe-Anhalt"},
    {"DE", "SH", "Schleswig-Holstein"}, {"DE", "TH", "Thüringen|Thuringia|Thuringe|Turingia"},
    // Austria
    {"AT", "B", "Burgenland"}, {"AT", "K", "Kärnten|Carinthia|Carinthie"},
    {"AT", "NÖ", "Niederösterreich|Lower Austria|Basse-Autriche"},
    {"AT", "OÖ", "Oberösterreich|Upper Austria|Haute-Autriche"},
    {"AT", "S", "Salzburg|Salzbourg|Salisburgo"}, {"AT", "ST", "Steiermark|Styria|Styrie"},
    {"AT", "T", "Tirol|Tyrol"}, {"AT", "V", "Vorarlberg"}, {"AT", "W", "Wien|Vienna|Vienne|Viena"},
    // Switzerland
    {"CH", "AG", "Aargau|Argovie|Argovia"}, {"CH", "AI", "Appenzell Innerrhoden|Appenzell Rhodes-Intérieures"},
    {"CH", "AR", "Appenzell Ausserrhoden|Appenzell Rhodes-Extérieures"},
    {"CH", "BE", "Bern|Berne|Berna"}, {"CH", "BL", "Basel-Landschaft|Bâle-Campagne|Basilea Campagna"},
    {"CH", "BS", "Basel-Stadt|Bâle-Ville|Basilea Città"}, {"CH", "FR", "Freiburg|Fribourg|Friburgo"},
    {"CH", "GE", "Genève|Genf|Geneva|Ginevra|Ginebra"}, {"CH", "GL", "Glarus|Glaris|Glarona"},
    {"CH", "GR", "Graubünden|Grisons|Grigioni"}, {"CH", "JU", "Jura|Giura"},
    {"CH", "LU", "Luzern|Lucerne|Lucerna"}, {"CH", "NE", "Neuchâtel|Neuenburg"},
    {"CH", "NW", "Nidwalden|Nidwald"}, {"CH", "OW", "Obwalden|Obwald"},
    {"CH", "SG", "St. Gallen|Sankt Gallen|Saint-Gall|San Gallo"},
    {"CH", "SH", "Schaffhausen|Schaffhouse|Sciaffusa"}, {"CH", "SO", "Solothurn|Soleure|Soletta"},
    {"CH", "SZ", "Schwyz|Svitto"}, {"CH", "TG", "Thurgau|Thurgovie|Turgovia"},
    {"CH", "TI", "Ticino|Tessin"}, {"CH", "UR", "Uri"}, {"CH", "VD", "Vaud|Waadt"},
    {"CH", "VS", "Valais|Wallis|Vallese"}, {"CH", "ZG", "Zug|Zoug|Zugo"},
    {"CH", "ZH", "Zürich|Zurich|Zurigo"},
};
// clang-format on

struct Index {
    // A key can map to several regions: "wa" to Washington and Western Australia, "st" to
    // Sachsen-Anhalt and Steiermark, "be" to Berlin and Bern.
    std::unordered_map<std::string, std::vector<const Region*>> byName;
    std::unordered_map<std::string, std::vector<const Region*>> byCode;
};

// Every piece between bars becomes a name key. For the last piece find gives npos, substr takes
// the rest, and names becomes empty, which ends the loop. "Bayern|Bavaria|Bavière|Baviera" gives
// four keys for one region.
Index Build() {
    Index index;
    for (const Region& region : kRegions) {
        index.byCode[FoldText(region.code)].push_back(&region);
        std::string_view names = region.names;
        while (!names.empty()) {
            const std::size_t bar = names.find('|');
            index.byName[FoldText(names.substr(0, bar))].push_back(&region);
            names = bar == std::string_view::npos ? std::string_view{} : names.substr(bar + 1);
        }
    }
    return index;
}

// Of several regions with one name or code, the one in the country; else the first.
const Region* Pick(const std::vector<const Region*>& regions, std::string_view country) {
    for (const Region* region : regions) {
        if (country.empty() || region->country == country) {
            return region;
        }
    }
    return nullptr;
}

}  // namespace

const Region* FindRegion(std::string_view text, std::string_view country) {
    // A function-local static is built once, on the first call, and that first build is
    // thread-safe under C++11 and later.
    static const Index index = Build();
    const std::string folded = FoldText(text);
    // Text that folds to nothing matches nothing.
    if (folded.empty()) {
        return nullptr;
    }
    if (auto it = index.byName.find(folded); it != index.byName.end()) {
        if (const Region* region = Pick(it->second, country)) {
            return region;
        }
        // A name is still accepted outside the given country: "Georgia" with country "DE" returns
        // the US state.
        return it->second.front();
    }
    // "DE-BY", "US-CA": a subdivision code with its country.
    std::string code = folded;
    std::string_view inCountry = country;
    // A folded text with a space at index 2, such as "de by", is read as a country followed by a
    // code. The caller's country is then ignored, and a prefix that FindCountry does not know
    // means any country.
    if (folded.size() > 3 && folded[2] == ' ') {
        code = folded.substr(3);
        inCountry = {};
        if (const Country* named = FindCountry(folded.substr(0, 2))) {
            inCountry = named->alpha2;
        }
    }
    // Code lookups rely only on Pick: "WA" with country "" gives Washington, the first in the
    // table, "WA" with "AU" gives Western Australia, and "WA" with "DE" gives null.
    if (auto it = index.byCode.find(code); it != index.byCode.end()) {
        return Pick(it->second, inCountry);
    }
    return nullptr;
}

}  // namespace quenby::match
