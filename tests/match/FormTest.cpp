// Real-looking forms and the values the matcher puts into them.
#include <gtest/gtest.h>

#include "FormBuilder.h"

namespace quenby::match {
namespace {

using namespace testing_forms;

// Table-driven tests for the matcher. Each FormCase pairs a form built with the FormBuilder
// helpers, an identity of key/value pairs and the exact fills expected, keyed by each field's
// zero-based index. The one parameterised test, FormTest.Fills, runs MatchFills on a case and
// compares the whole result. Three suites group the cases into addresses, accounts and safety, and
// CaseName turns each case's own name into its gtest name. The identities kJohn, kAnna and kMarie
// are shared by several cases and use English, German and French keys.
const Person kJohn = {
    {"Title", "Mr"},
    {"Name", "John Smith"},
    {"Company", "ACME Corp"},
    {"Email", "john@example.com"},
    {"Phone", "(555) 123-4567"},
    {"Street", "5 Main St"},
    {"Apt, suite", "Suite 3"},
    {"City", "Springfield"},
    {"State", "California"},
    {"Zip", "90210"},
    {"Country", "USA"},
    {"Birthday", "1985-04-12"},
};

// The German keys keep given and family names apart and hold street and house number in one value,
// which the German case must cut apart. The date is written day.month.year.
const Person kAnna = {
    {"Anrede", "Frau"},
    {"Vorname", "Anna"},
    {"Nachname", "Schmidt"},
    {"Straße", "Hauptstraße 5"},
    {"PLZ", "10115"},
    {"Ort", "Berlin"},
    {"Land", "Deutschland"},
    {"Telefon", "+49 30 1234567"},
    {"Handy", "+49 171 2345678"},
    {"E-Mail", "anna@example.de"},
    {"Geburtsdatum", "12.04.1985"},
    {"Firma", "Beispiel GmbH"},
};

// The French keys keep given and family names apart and have no key for an address addition. The
// date is written day/month/year.
const Person kMarie = {
    {"Civilité", "Mme"},
    {"Prénom", "Marie"},
    {"Nom", "Dupont"},
    {"Adresse", "12 rue de la Paix"},
    {"Code postal", "75002"},
    {"Ville", "Paris"},
    {"Pays", "France"},
    {"Téléphone", "01 23 45 67 89"},
    {"Date de naissance", "12/04/1985"},
    {"Courriel", "marie@example.fr"},
};

// One row of the table: the form's fields are indexed from zero in order, and the expected fills
// refer to those indices.
struct FormCase {
    // CaseName turns this into the test's name, and gtest requires such names to be unique and
    // made only of letters, digits and underscores.
    const char* name;
    Form form;
    Person person;
    // Only fields that should be written appear here, so any index left out must get no fill at
    // all.
    Fills fills;
};

class FormTest : public testing::TestWithParam<FormCase> {};

// The whole fill list is compared at once, so an extra fill fails the case just as a wrong or
// missing one does.
TEST_P(FormTest, Fills) {
    EXPECT_EQ(MatchFills(GetParam().form, GetParam().person), GetParam().fills);
}

// Passed as the last argument of each INSTANTIATE_TEST_SUITE_P, so results show the case names
// instead of numeric indices.
std::string CaseName(const testing::TestParamInfo<FormCase>& info) {
    return info.param.name;
}

// Pairs are option value then shown text, led by an empty placeholder. A select must receive the
// value, so the state stored as a full name has to come out as its two-letter code.
const std::initializer_list<std::pair<const char*, const char*>> kStates = {
    {"", "Select a state"}, {"AL", "Alabama"}, {"CA", "California"}, {"NY", "New York"}};
// The identity's short country name appears in none of these shown texts, yet the English case
// expects the value US.
const std::initializer_list<std::pair<const char*, const char*>> kCountriesEn = {
    {"", "-- Please select --"},
    {"CA", "Canada"},
    {"DE", "Germany"},
    {"FR", "France"},
    {"US", "United States"}};

// Several cases reshape values. With no second address field, LabelsOnly joins street and
// apartment with a comma. The German case cuts one street value into street and house number,
// while GermanStreetAndNumberInOne joins them with a space. A maxLength of 2 turns the state into
// its code, and selects get option values, not shown text. A French Nom beside Prénom takes the
// family name but alone takes the full name. Index 5 stays empty because the identity has nothing
// for Complément d'adresse.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FormTest,
    testing::Values(
        FormCase{
            "EnglishWithAutocomplete",
            {Text("fn", "First name").Auto("given-name"),
             Text("ln", "Last name").Auto("family-name"),
             Field("email", "em", "Email").Auto("email"), Field("tel", "ph", "Phone").Auto("tel"),
             Text("a1", "Address").Auto("shipping address-line1"),
             Text("a2", "").Auto("shipping address-line2"),
             Text("c", "City").Auto("shipping address-level2"),
             Field("select", "s", "State").Auto("shipping address-level1").Options(kStates),
             Text("z", "ZIP").Auto("shipping postal-code"),
             Field("select", "co", "Country").Auto("shipping country").Options(kCountriesEn)},
            kJohn,
            {{0, "John"},
             {1, "Smith"},
             {2, "john@example.com"},
             {3, "(555) 123-4567"},
             {4, "5 Main St"},
             {5, "Suite 3"},
             {6, "Springfield"},
             {7, "CA"},
             {8, "90210"},
             {9, "US"}}},
        FormCase{"EnglishByNames",
                 {Text("billing_first_name", ""), Text("billing_last_name", ""),
                  Text("billing_company", ""), Text("billing_address_1", ""),
                  Text("billing_address_2", ""), Text("billing_city", ""),
                  Text("billing_state", "").Max(2), Text("billing_postcode", ""),
                  Text("billing_phone", ""), Text("billing_email", "")},
                 kJohn,
                 {{0, "John"},
                  {1, "Smith"},
                  {2, "ACME Corp"},
                  {3, "5 Main St"},
                  {4, "Suite 3"},
                  {5, "Springfield"},
                  {6, "CA"},
                  {7, "90210"},
                  {8, "(555) 123-4567"},
                  {9, "john@example.com"}}},
        FormCase{"LabelsOnly",
                 {Text("input_3_1", "First Name *"), Text("input_3_2", "Last Name *"),
                  Text("input_4", "Email (required)"), Text("input_5", "Phone:"),
                  Text("input_6", "Street Address"), Text("input_7", "City"),
                  Text("input_8", "ZIP Code"), Text("input_9", "Organisation (optional)")},
                 kJohn,
                 {{0, "John"},
                  {1, "Smith"},
                  {2, "john@example.com"},
                  {3, "(555) 123-4567"},
                  {4, "5 Main St, Suite 3"},
                  {5, "Springfield"},
                  {6, "90210"},
                  {7, "ACME Corp"}}},
        FormCase{
            "German",
            {Field("select", "salutation", "Anrede")
                 .Options({{"", "Bitte wählen"}, {"mr", "Herr"}, {"mrs", "Frau"}}),
             Text("firstname", "Vorname*"), Text("lastname", "Name*"), Text("street", "Straße"),
             Text("housenumber", "Hausnr."), Text("zip", "PLZ").Max(5), Text("city", "Ort"),
             Field("select", "country", "Land")
                 .Options({{"", "Bitte wählen"}, {"AT", "Österreich"}, {"DE", "Deutschland"}}),
             Field("tel", "phone", "Telefonnummer"), Field("tel", "mobile", "Handy"),
             Text("dob", "Geburtsdatum").Hint("TT.MM.JJJJ"),
             Field("email", "email", "E-Mail-Adresse")},
            kAnna,
            {{0, "mrs"},
             {1, "Anna"},
             {2, "Schmidt"},
             {3, "Hauptstraße"},
             {4, "5"},
             {5, "10115"},
             {6, "Berlin"},
             {7, "DE"},
             {8, "+49 30 1234567"},
             {9, "+49 171 2345678"},
             {10, "12.04.1985"},
             {11, "anna@example.de"}}},
        FormCase{"GermanStreetAndNumberInOne",
                 {Text("f1", "Vorname"), Text("f2", "Name"), Text("f3", "Straße und Hausnummer"),
                  Text("f4", "PLZ / Ort")},
                 {{"Vorname", "Anna"},
                  {"Name", "Schmidt"},
                  {"Straße", "Hauptstraße"},
                  {"Hausnummer", "5"},
                  {"PLZ", "10115"}},
                 {{0, "Anna"}, {1, "Schmidt"}, {2, "Hauptstraße 5"}, {3, "10115"}}},
        FormCase{"French",
                 {Field("select", "civ", "Civilité")
                      .Options({{"", "Choisissez"}, {"1", "M."}, {"2", "Mme"}}),
                  Text("prenom", "Prénom"), Text("nom", "Nom"), Text("adr1", "Adresse"),
                  Text("adr2", "Complément d'adresse"), Text("cp", "Code postal"),
                  Text("ville", "Ville"),
                  Field("select", "pays", "Pays")
                      .Options({{"", "--"}, {"BE", "Belgique"}, {"FR", "France"}}),
                  Field("tel", "tel", "Téléphone"), Field("email", "mail", "E-mail")},
                 kMarie,
                 {{0, "2"},
                  {1, "Marie"},
                  {2, "Dupont"},
                  {3, "12 rue de la Paix"},
                  {5, "75002"},
                  {6, "Paris"},
                  {7, "FR"},
                  {8, "01 23 45 67 89"},
                  {9, "marie@example.fr"}}},
        FormCase{"FrenchNomAloneIsTheWholeName",
                 {Text("nom", "Nom"), Field("email", "mail", "Adresse e-mail")},
                 kMarie,
                 {{0, "Marie Dupont"}, {1, "marie@example.fr"}}},
        FormCase{"ItalianWithProvinceCodes",
                 {Text("nome", "Nome"), Text("cognome", "Cognome"), Text("ind", "Indirizzo"),
                  Text("cap", "CAP"), Text("citta", "Città"),
                  Field("select", "prov", "Provincia")
                      .Options({{"", "Seleziona"}, {"MI", "Milano"}, {"RM", "Roma"}}),
                  Field("tel", "cell", "Cellulare")},
                 {{"Nome e cognome", "Giulia Rossi"},
                  {"Indirizzo", "Via Roma 10"},
                  {"CAP", "00184"},
                  {"Città", "Roma"},
                  {"Provincia", "RM"},
                  {"Cellulare", "+39 333 1234567"}},
                 {{0, "Giulia"},
                  {1, "Rossi"},
                  {2, "Via Roma 10"},
                  {3, "00184"},
                  {4, "Roma"},
                  {5, "RM"},
                  {6, "+39 333 1234567"}}},
        FormCase{
            "Spanish",
            {Text("nombre", "Nombre"), Text("apellidos", "Apellidos"),
             Text("direccion", "Dirección"), Text("cp", "Código postal"), Text("ciudad", "Ciudad"),
             Field("select", "pais", "País")
                 .Options({{"", "Selecciona"}, {"ES", "España"}, {"PT", "Portugal"}}),
             Field("tel", "movil", "Móvil")},
            {{"Nombre", "Lucía"},
             {"Apellidos", "García López"},
             {"Dirección", "Calle Mayor 5"},
             {"Código postal", "28013"},
             {"Ciudad", "Madrid"},
             {"País", "Spain"},
             {"Móvil", "612 345 678"}},
            {{0, "Lucía"},
             {1, "García López"},
             {2, "Calle Mayor 5"},
             {3, "28013"},
             {4, "Madrid"},
             {5, "ES"},
             {6, "612 345 678"}}}),
    CaseName);

// Confirm fields get the same value as the field they repeat, and both new-password fields get the
// password. With no username in the identity, the username field stays empty rather than borrowing
// the e-mail. A login field labelled email or username takes the username, and an unnamed text
// field before a password field takes the e-mail. A password is written only into fields of type
// password, so a text field named password gets nothing. In Login the URL key goes nowhere.
INSTANTIATE_TEST_SUITE_P(
    Accounts, FormTest,
    testing::Values(
        FormCase{"SignUp",
                 {Text("username", "Username"), Field("email", "email", "Email"),
                  Field("email", "email2", "Confirm email"),
                  Field("password", "password", "Password").Auto("new-password"),
                  Field("password", "confirm_password", "Confirm password").Auto("new-password")},
                 {{"Username", "jsmith"}, {"E-mail", "john@example.com"}, {"Password", "s3cret!"}},
                 {{0, "jsmith"},
                  {1, "john@example.com"},
                  {2, "john@example.com"},
                  {3, "s3cret!"},
                  {4, "s3cret!"}}},
        FormCase{"SignUpWithoutUserNameKeepsItEmpty",
                 {Text("username", "Username"), Field("email", "email", "Email"),
                  Field("password", "pw", "Password").Auto("new-password")},
                 {{"E-mail", "john@example.com"}},
                 {{1, "john@example.com"}}},
        FormCase{"Login",
                 {Text("login", "Email or username").Auto("username"),
                  Field("password", "pass", "Password").Auto("current-password")},
                 {{"URL", "https://example.com"}, {"Username", "jsmith"}, {"Password", "pw1"}},
                 {{0, "jsmith"}, {1, "pw1"}}},
        FormCase{"LoginByEmailWithAnUnnamedField",
                 {Text("field_17", ""), Field("password", "field_18", "")},
                 {{"E-mail", "john@example.com"}, {"Passwort", "pw1"}},
                 {{0, "john@example.com"}, {1, "pw1"}}},
        FormCase{
            "PasswordNeverLeavesPasswordFields",
            {Text("password", "Password"), Text("pw_hint", "Password hint"), Text("user", "User")},
            {{"Password", "pw1"}, {"User", "jsmith"}},
            {{2, "jsmith"}}}),
    CaseName);

// Hidden inputs and hidden, disabled or read-only texts get nothing even when their labels fit, so
// the usable copies at indices 3 and 6 take the values. Card and one-time-code fields stay empty
// even when the identity has keys of those very names. A card-like value stays out whatever its
// key. In the autocomplete case the third field's token only contains a card word inside a longer
// word, so it is filled. NothingMatches expects search and coupon fields to receive nothing.
INSTANTIATE_TEST_SUITE_P(
    Safety, FormTest,
    testing::Values(
        FormCase{"DecoyHiddenFields",
                 {Field("hidden", "email", "Email"), Text("website", "Website").Hidden(),
                  Text("fname", "First name").Hidden(), Text("fname2", "First name"),
                  Text("lname", "Last name").Disabled(), Text("email_ro", "Email").ReadOnly(),
                  Field("email", "email_real", "Email")},
                 kJohn,
                 {{3, "John"}, {6, "john@example.com"}}},
        FormCase{"CardAndCodeFieldsStayEmpty",
                 {Text("cc-name", "Name on card"), Text("cardnumber", "Card number"),
                  Text("cvc", "Security code").Max(4), Text("exp", "MM / YY"),
                  Text("otp", "One-time code").Auto("one-time-code"), Text("name", "Name")},
                 {{"Name", "John Smith"},
                  {"Card number", "4111 1111 1111 1111"},
                  {"cardnumber", "4111111111111111"},
                  {"cvc", "123"},
                  {"otp", "123456"}},
                 {{5, "John Smith"}}},
        FormCase{"CardNumberUnderAnyKeyStaysOut",
                 {Text("notes", "Visa"), Text("visa", "Visa")},
                 {{"visa", "4111-1111-1111-1111"}},
                 {}},
        // A card or code word in an autocomplete value the standard does not define
        // still keeps the field out, whatever its name says.
        FormCase{"CardWordsInAnyAutocompleteKeepAFieldOut",
                 {Text("phone", "Phone").Auto("billing cc-number x y z"),
                  Text("code", "Phone").Auto("one-time-code webauthn extra"),
                  Text("tel", "Phone").Auto("pcc-number1")},
                 {{"Phone", "+41 31 123 45 67"}},
                 {{2, "+41 31 123 45 67"}}},
        FormCase{"NothingMatches",
                 {Text("q", "Search").Aria("Search"), Text("coupon", "Coupon code")},
                 kJohn,
                 {}}),
    CaseName);

}  // namespace
}  // namespace quenby::match
