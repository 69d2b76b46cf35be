/*
 * Converts store entries into UTF-8 matcher fields and answers questions about them. Each key is
 * classified with the matcher's ClassifyKey, and every lookup walks the fields in order and takes
 * the first hit.
 */
#include "Passcards.h"

#include "StoreText.h"

namespace fillhost {

std::vector<IdentityField> MatcherFields(const CMapStringToString* fields) {
    std::vector<IdentityField> out;
    if (fields == nullptr) {
        return out;
    }
    out.reserve(fields->GetCount());
    POSITION pos = fields->GetStartPosition();
    std::string_view key;
    std::string_view value;
    while (fields->GetNextAssoc(pos, key, value)) {
        out.push_back(IdentityField{ToUtf8(key), ToUtf8(value)});
    }
    return out;
}

bool BelongsTo(const std::vector<IdentityField>& fields, const Origin& origin) {
    for (const IdentityField& field : fields) {
        if (quenby::match::ClassifyKey(field.key) == FieldKind::Url) {
            // Every Url-kind field is tried, and any one match is enough. A value that does not
            // parse as an origin is skipped, not an error.
            const std::optional<Origin> named = ParseOrigin(field.value);
            if (named && *named == origin) {
                return true;
            }
        }
    }
    return false;
}

int FindKind(const std::vector<IdentityField>& fields, FieldKind kind) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (quenby::match::ClassifyKey(fields[i].key) == kind) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string UserNameOf(const std::vector<IdentityField>& fields) {
    int found = FindKind(fields, FieldKind::Username);
    if (found < 0) {
        found = FindKind(fields, FieldKind::Email);
    }
    // The Email field is used only when no Username-kind field exists at all; an empty Username
    // field still wins.
    return found < 0 ? std::string() : fields[static_cast<std::size_t>(found)].value;
}

std::string OriginText(const Origin& origin) {
    std::string text = origin.scheme + "://" + origin.host;
    // A negative port means the scheme has no default and none was given, so nothing is appended.
    const bool defaultPort = (origin.scheme == "https" && origin.port == 443) ||
                             (origin.scheme == "http" && origin.port == 80) || origin.port < 0;
    if (!defaultPort) {
        text += ":" + std::to_string(origin.port);
    }
    return text;
}

std::string LoginName(const Origin& origin, const std::string& userName) {
    // The name is built from the host alone, so two ports or schemes of one host share a name
    // until FreeName adds a suffix.
    return userName.empty() ? origin.host : origin.host + " (" + userName + ")";
}

}  // namespace fillhost
