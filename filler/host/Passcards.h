// Logins kept as passcards: which passcard belongs to which site, and what a login the
// browser hands over becomes.
//
// A login is a passcard with the fields URL (the origin, "scheme://host[:port]"),
// Username and Password, named "HOST (USERNAME)" ("HOST" when the user name is empty).
// A passcard belongs to an origin when one of its fields that the matcher takes for a
// web address (ClassifyKey: Url) names that origin's scheme, host and port; a URL
// written without a scheme means https. Keys are the user's own, so "Adresse web",
// "Benutzer" and "Passwort" work as well as the English ones.
//
// Thread: any (pure functions).
#pragma once

#include <string>
#include <vector>

#include "FieldKind.h"
#include "FormField.h"
#include "MapStringToString.h"
#include "Origin.h"

namespace fillhost {

using quenby::match::FieldKind;
using quenby::match::IdentityField;

// The fields of an entry as UTF-8, in store order (none for nullptr).
std::vector<IdentityField> MatcherFields(const CMapStringToString* fields);

bool BelongsTo(const std::vector<IdentityField>& fields, const Origin& origin);

// The index of the first field whose key is of that kind; -1 when there is none.
int FindKind(const std::vector<IdentityField>& fields, FieldKind kind);

// The user name a passcard holds: its Username field, else its Email field, else "".
std::string UserNameOf(const std::vector<IdentityField>& fields);

// "https://example.org", "http://localhost:8080": the port only when not the default.
std::string OriginText(const Origin& origin);

// "example.org (anna)", or "example.org" for an empty user name (UTF-8).
std::string LoginName(const Origin& origin, const std::string& userName);

}  // namespace fillhost
