// The kinds of form data the matcher knows, and how a free-text key is read as one.
//
// Pure functions: no I/O, no state. Safe on any thread.
#pragma once

#include <string_view>

namespace quenby::match {

// clang-format off
enum class FieldKind {
    Unknown,
    // names
    FullName, Honorific, GivenName, MiddleName, FamilyName, NameSuffix, Nickname,
    // contact
    Email, Phone, PhoneCountryCode, PhoneAreaCode, PhoneLocal, PhoneExtension, Fax,
    // work
    Organization, JobTitle,
    // address
    StreetAddress, AddressLine1, AddressLine2, AddressLine3, Street, HouseNumber,
    PostalCode, City, Region, Country,
    // dates
    Birthday, BirthDay, BirthMonth, BirthYear,
    // accounts
    Username, Password, Url,
    // what is never filled
    CardNumber, CardSecurityCode, CardExpiry, OneTimeCode,
    // anything else a person may store and a form ask for
    Gender,
    // added later; kept at the end so that the values above never change
    PhoneNational,     // a phone number without its country code ("030 1234567")
    PhoneLocalPrefix,  // the first and last group of a local number ("555" and "1234"
    PhoneLocalSuffix,  // of 555-1234)
    CardName,          // the name printed on a payment card: never filled
    FamilyNameFirst,   // the first and the second of two family names, as Spanish and
    FamilyNameSecond,  // Portuguese forms ask ("García" and "López" of "García López")
};
// clang-format on

// True for the kinds whose fields nothing may be put into: payment card data and
// one-time codes.
bool IsNeverFilled(FieldKind kind);

// What a key of an identity or passcard ("First name", "PLZ", "E-Mail (privat)", "Passwort")
// stands for, in English, German, French, Italian or Spanish, in any case, with or
// without accents and with any separators. Unknown when it names no known kind.
FieldKind ClassifyKey(std::string_view key);

}  // namespace quenby::match
