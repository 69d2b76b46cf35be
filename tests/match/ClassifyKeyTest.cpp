// What keys people give the fields of their identities and passcards stand for.
#include <gtest/gtest.h>

#include "FieldKind.h"

namespace quenby::match {
namespace {

// One row of the table: a key as a person might type it, and the kind the test expects ClassifyKey
// to return for it. The key is a plain C string so that rows can be written as brace literals
// inside testing::Values.
struct KeyCase {
    // Raw text as entered, with its case, punctuation, padding and accents left as they are; one
    // row uses the empty string.
    const char* key;
    // Expected result. Unknown marks keys that must not be taken for any kind, such as "Favourite
    // colour" and the empty key.
    FieldKind kind;
};

// Parameterised fixture with no state of its own. Each INSTANTIATE_TEST_SUITE_P below adds its
// rows under its own prefix, so a failure names the suite and the row index.
class ClassifyKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ClassifyKeyTest, Kind) {
    // Both kinds are cast to int so that a mismatch prints as two plain numbers. The streamed key
    // names the failing row, because the index alone does not say which key it was.
    EXPECT_EQ(static_cast<int>(ClassifyKey(GetParam().key)), static_cast<int>(GetParam().kind))
        << GetParam().key;
}

using K = FieldKind;

// English keys. Several wordings map to one kind: Surname and Last Name are FamilyName, and Mobile
// is a Phone. Some single words give way to a longer phrase. Bare "Name" is a FullName, but "Name
// on card" is a CardName. "Title" is an Honorific, while "Job title" is a JobTitle.
INSTANTIATE_TEST_SUITE_P(
    English, ClassifyKeyTest,
    testing::Values(KeyCase{"First name", K::GivenName}, KeyCase{"Last Name", K::FamilyName},
                    KeyCase{"Surname", K::FamilyName}, KeyCase{"Middle name", K::MiddleName},
                    KeyCase{"Full name", K::FullName}, KeyCase{"Name", K::FullName},
                    KeyCase{"Title", K::Honorific}, KeyCase{"E-mail", K::Email},
                    KeyCase{"Email address", K::Email}, KeyCase{"Phone (work)", K::Phone},
                    KeyCase{"Mobile", K::Phone}, KeyCase{"Fax", K::Fax},
                    KeyCase{"Company name", K::Organization}, KeyCase{"Job title", K::JobTitle},
                    KeyCase{"Street address", K::StreetAddress},
                    KeyCase{"Address line 2", K::AddressLine2},
                    KeyCase{"Apt, suite", K::AddressLine2}, KeyCase{"Zip", K::PostalCode},
                    KeyCase{"Postcode", K::PostalCode}, KeyCase{"City", K::City},
                    KeyCase{"State", K::Region}, KeyCase{"Country", K::Country},
                    KeyCase{"Date of birth", K::Birthday}, KeyCase{"Birthday", K::Birthday},
                    KeyCase{"User name", K::Username}, KeyCase{"Username", K::Username},
                    KeyCase{"Password", K::Password}, KeyCase{"URL", K::Url},
                    KeyCase{"Website", K::Url}, KeyCase{"Card number", K::CardNumber},
                    KeyCase{"Name on card", K::CardName}, KeyCase{"CVV", K::CardSecurityCode},
                    KeyCase{"Street name", K::Street}, KeyCase{"House number", K::HouseNumber},
                    KeyCase{"Gender", K::Gender}, KeyCase{"Favourite colour", K::Unknown},
                    KeyCase{"", K::Unknown}));

// German, French, Italian and Spanish keys. For Spanish, the two surnames are told apart: Primer
// apellido is FamilyNameFirst and Segundo apellido is FamilyNameSecond, while Apellidos alone
// stays FamilyName. "Land" is a Country here, and "Handy" and "Portable" are phones.
INSTANTIATE_TEST_SUITE_P(
    OtherLanguages, ClassifyKeyTest,
    testing::Values(
        KeyCase{"Vorname", K::GivenName}, KeyCase{"Nachname", K::FamilyName},
        KeyCase{"PLZ", K::PostalCode}, KeyCase{"Strasse", K::Street},
        KeyCase{"Straße und Hausnummer", K::StreetAddress}, KeyCase{"Hausnr.", K::HouseNumber},
        KeyCase{"Ort", K::City}, KeyCase{"Bundesland", K::Region}, KeyCase{"Land", K::Country},
        KeyCase{"Telefonnummer", K::Phone}, KeyCase{"Handy", K::Phone},
        KeyCase{"Geburtsdatum", K::Birthday}, KeyCase{"Anrede", K::Honorific},
        KeyCase{"Firma", K::Organization}, KeyCase{"E-Mail (privat)", K::Email},
        KeyCase{"Passwort", K::Password}, KeyCase{"Benutzername", K::Username},
        KeyCase{"Prénom", K::GivenName}, KeyCase{"Nom de famille", K::FamilyName},
        KeyCase{"Code postal", K::PostalCode}, KeyCase{"Ville", K::City},
        KeyCase{"Pays", K::Country}, KeyCase{"Téléphone", K::Phone}, KeyCase{"Portable", K::Phone},
        KeyCase{"Date de naissance", K::Birthday}, KeyCase{"Civilité", K::Honorific},
        KeyCase{"Société", K::Organization}, KeyCase{"Mot de passe", K::Password},
        KeyCase{"Complément d'adresse", K::AddressLine2}, KeyCase{"Cognome", K::FamilyName},
        KeyCase{"CAP", K::PostalCode}, KeyCase{"Città", K::City}, KeyCase{"Provincia", K::Region},
        KeyCase{"Cellulare", K::Phone}, KeyCase{"Data di nascita", K::Birthday},
        KeyCase{"Azienda", K::Organization}, KeyCase{"Apellidos", K::FamilyName},
        KeyCase{"Dirección", K::StreetAddress}, KeyCase{"Código postal", K::PostalCode},
        KeyCase{"Ciudad", K::City}, KeyCase{"País", K::Country}, KeyCase{"Móvil", K::Phone},
        KeyCase{"Fecha de nacimiento", K::Birthday}, KeyCase{"Empresa", K::Organization},
        KeyCase{"Contraseña", K::Password}, KeyCase{"Nombre de usuario", K::Username},
        KeyCase{"Primer apellido", K::FamilyNameFirst},
        KeyCase{"Segundo apellido", K::FamilyNameSecond}));

// Spellings the classifier must see through: all capitals, camelCase, and underscores, hyphens or
// dots between words. It must also cope with a missing accent (PRENOM, codigo_postal), a trailing
// colon, and leading spaces before a trailing required-field asterisk.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ClassifyKeyTest,
    testing::Values(KeyCase{"FIRST_NAME", K::GivenName}, KeyCase{"firstName", K::GivenName},
                    KeyCase{"first-name", K::GivenName}, KeyCase{"PRENOM", K::GivenName},
                    KeyCase{"codigo_postal", K::PostalCode}, KeyCase{"e.mail", K::Email},
                    KeyCase{"Telefon:", K::Phone}, KeyCase{"  Zip code *", K::PostalCode}));

// IsNeverFilled is expected to hold for card data and one-time codes, and to be false for ordinary
// kinds.
TEST(NeverFilledTest, CardsAndCodes) {
    for (FieldKind kind :
         {K::CardNumber, K::CardSecurityCode, K::CardExpiry, K::CardName, K::OneTimeCode}) {
        EXPECT_TRUE(IsNeverFilled(kind));
    }
    // Password is on the false side. It is a kind that may be filled, unlike the card's security
    // code, and Unknown is not excluded either.
    for (FieldKind kind : {K::Unknown, K::Password, K::Email, K::Phone}) {
        EXPECT_FALSE(IsNeverFilled(kind));
    }
}

}  // namespace
}  // namespace quenby::match
