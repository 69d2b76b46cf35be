// Forms that ask for values in other parts or shapes than people store them.
#include <gtest/gtest.h>

#include "FormBuilder.h"

namespace quenby::match {
namespace {

using namespace testing_forms;

// One scenario: a form, the fields one identity stores, and the exact fills expected, as (field
// index, value) pairs in the order MatchFills returns them.
struct FormCase {
    // Becomes the gtest case name through CaseName. It must therefore be unique within its suite
    // and made only of letters, digits or underscores.
    const char* name;
    // Fields in page order. MatchFills numbers their positions 0, 1, 2 and so on from this order,
    // and those numbers are the indices used in fills.
    Form form;
    // Identity fields as key/value pairs, with keys in whatever language and wording a person
    // might have stored them.
    Person person;
    // Compared whole with EXPECT_EQ, so order counts and any extra fill fails the case. A field
    // left unfilled is simply absent: HouseNameOrNumberIsNoName has no index 0. An empty list
    // means the form must be left untouched.
    Fills fills;
};

// Stateless fixture shared by the suites Phones, Birthdays, NamesAndStreets, Selects and Matching.
class FormPartsTest : public testing::TestWithParam<FormCase> {};

TEST_P(FormPartsTest, Fills) {
    // On failure gtest prints both vectors of pairs, which shows the missing, extra or reordered
    // fills.
    EXPECT_EQ(MatchFills(GetParam().form, GetParam().person), GetParam().fills);
}

// Passed as the last argument of each INSTANTIATE_TEST_SUITE_P, so cases are reported by their
// written name rather than by a number.
std::string CaseName(const testing::TestParamInfo<FormCase>& info) {
    return info.param.name;
}

// Month select with two-digit values, French month names as texts and an empty-valued placeholder
// first. From a stored 12/04/1985, FrenchSelectsWithMonthNames expects the value "04", the option
// whose text is avril.
const std::initializer_list<std::pair<const char*, const char*>> kFrenchMonths = {
    {"", "Mois"},      {"01", "janvier"},  {"02", "février"}, {"03", "mars"}, {"04", "avril"},
    {"05", "mai"},     {"06", "juin"},     {"07", "juillet"}, {"08", "août"}, {"09", "septembre"},
    {"10", "octobre"}, {"11", "novembre"}, {"12", "décembre"}};

// Phones: the stored number is split or trimmed to what the fields ask. With +49 30 1234567, a
// dial-code select takes DE because its text carries +49, and the number box takes the rest. Boxes
// of length 3, 3 and 4 take 555, 123 and 4567. The national part "30 1234567" is 10 characters, so
// a box of 8 stays empty while a box of 11 takes it. Autocomplete parts drop spaces from the local
// number, giving 79460958. A plain Phone key does not fill mobile or fax fields.
INSTANTIATE_TEST_SUITE_P(
    Phones, FormPartsTest,
    testing::Values(
        FormCase{"DialCodeSelectAndNationalNumber",
                 {Field("select", "cc", "Country code")
                      .Options({{"", "--"}, {"FR", "France (+33)"}, {"DE", "Deutschland (+49)"}}),
                  Field("tel", "phone", "Phone number")},
                 {{"Telefon", "+49 30 1234567"}},
                 {{0, "DE"}, {1, "30 1234567"}}},
        FormCase{"DialCodeTextBesidePhone",
                 {Text("phone_cc", "Country code").Max(4), Text("phone", "Telefon")},
                 {{"Telefon", "+49 30 1234567"}},
                 {{0, "+49"}, {1, "30 1234567"}}},
        FormCase{"ThreeBoxes",
                 {Field("tel", "phone1", "Phone").Max(3), Field("tel", "phone2", "").Max(3),
                  Field("tel", "phone3", "").Max(4)},
                 {{"Phone", "+1 (555) 123-4567"}},
                 {{0, "555"}, {1, "123"}, {2, "4567"}}},
        FormCase{"ThreeBoxesAfterANamedAreaCode",
                 {Text("phone_area", "").Aria("Area code").Max(3), Text("phone_prefix", "").Max(3),
                  Text("phone_line", "").Max(4)},
                 {{"Phone", "(555) 123-4567"}},
                 {{0, "555"}, {1, "123"}, {2, "4567"}}},
        FormCase{"AutocompleteParts",
                 {Text("a", "").Auto("tel-country-code"), Text("b", "").Auto("tel-area-code"),
                  Text("c", "").Auto("tel-local"), Text("d", "").Auto("tel-extension")},
                 {{"Phone", "+44 20 7946 0958 ext. 12"}},
                 {{0, "+44"}, {1, "20"}, {2, "79460958"}, {3, "12"}}},
        FormCase{"MobileIsNotThePhone",
                 {Field("tel", "phone", "Phone"), Field("tel", "mobile", "Mobile"),
                  Field("tel", "fax", "Fax")},
                 {{"Phone", "030 1234567"}},
                 {{0, "030 1234567"}}},
        FormCase{"WorkAndHomeByQualifier",
                 {Field("tel", "p1", "Phone (home)"), Field("tel", "p2", "Phone (work)"),
                  Field("tel", "p3", "Mobile")},
                 {{"Phone (work)", "111 222"}, {"Mobile", "0171 2345"}, {"Phone", "333 444"}},
                 {{0, "333 444"}, {1, "111 222"}, {2, "0171 2345"}}},
        FormCase{"TooLongForTheBoxIsLeftOut",
                 {Field("tel", "phone", "Phone").Max(8)},
                 {{"Phone", "+49 30 1234567"}},
                 {}},
        FormCase{"DigitsWhereOnlyDigitsFit",
                 {Field("tel", "phone", "Phone").Max(11)},
                 {{"Phone", "+49 30 1234567"}},
                 {{0, "30 1234567"}}}),
    CaseName);

// Birthdays: the stored date is read in several orders and separators (1985-04-12, 01.02.1980,
// 12/04/1985, 2.4.1985) and written in the form's shape. Number selects get unpadded values such
// as 4 and 1. Boxes hinted TT and MM get zero padding such as 02. A date input gets 1985-04-12,
// and a label spelling MM/DD/YYYY gets 04/12/1985. A two-digit birth-year box gets 85. Separate
// day, month and year keys join to 02.04.1985 under a TT.MM.JJJJ hint. Day, Month and Year boxes
// with no word for birth stay empty.
INSTANTIATE_TEST_SUITE_P(
    Birthdays, FormPartsTest,
    testing::Values(FormCase{"ThreeSelectsUnderOneLabel",
                             {Field("select", "dob_d", "Date of birth").Numbers(1, 31),
                              Field("select", "dob_m", "").Numbers(1, 12),
                              Field("select", "dob_y", "").Numbers(1920, 2010)},
                             {{"Birthday", "1985-04-12"}},
                             {{0, "12"}, {1, "4"}, {2, "1985"}}},
                    // "geb." (geboren) with the bare parts: Tag, Monat, Jahr.
                    FormCase{"GermanSelectsNamedGeb",
                             {Field("select", "geb_tag", "Tag").Numbers(1, 31),
                              Field("select", "geb_monat", "Monat").Numbers(1, 12),
                              Field("select", "geb_jahr", "Jahr").Numbers(1920, 2010)},
                             {{"Geburtstag", "01.02.1980"}},
                             {{0, "1"}, {1, "2"}, {2, "1980"}}},
                    FormCase{"FrenchSelectsWithMonthNames",
                             {Field("select", "jour", "Date de naissance").Numbers(1, 31),
                              Field("select", "mois", "").Options(kFrenchMonths),
                              Field("select", "annee", "").Numbers(1920, 2010)},
                             {{"Date de naissance", "12/04/1985"}},
                             {{0, "12"}, {1, "04"}, {2, "1985"}}},
                    FormCase{"NamedBoxes",
                             {Text("bday_day", "").Max(2), Text("bday_month", "").Max(2),
                              Text("bday_year", "").Max(4)},
                             {{"Geburtsdatum", "12.04.1985"}},
                             {{0, "12"}, {1, "04"}, {2, "1985"}}},
                    FormCase{"BoxesByPlaceholder",
                             {Text("g1", "Geburtsdatum").Hint("TT").Max(2),
                              Text("g2", "").Hint("MM").Max(2), Text("g3", "").Hint("JJJJ").Max(4)},
                             {{"Geburtsdatum", "2.4.1985"}},
                             {{0, "02"}, {1, "04"}, {2, "1985"}}},
                    FormCase{"DateInput",
                             {Field("date", "dob", "Date of birth")},
                             {{"Birthday", "12.04.1985"}},
                             {{0, "1985-04-12"}}},
                    FormCase{"AmericanPattern",
                             {Text("dob", "Date of birth (MM/DD/YYYY)")},
                             {{"Birthday", "12.04.1985"}},
                             {{0, "04/12/1985"}}},
                    FormCase{"JoinedFromParts",
                             {Text("dob", "Geburtsdatum").Hint("TT.MM.JJJJ")},
                             {{"Geburtstag (Tag)", "2"},
                              {"Geburtstag (Monat)", "4"},
                              {"Geburtstag (Jahr)", "1985"}},
                             {{0, "02.04.1985"}}},
                    FormCase{"TwoDigitYearBox",
                             {Text("y", "Birth year").Max(2)},
                             {{"Birthday", "1985-04-12"}},
                             {{0, "85"}}},
                    FormCase{"DayMonthYearWithoutBirthAreNotBirthdays",
                             {Text("day", "Day").Max(2), Text("month", "Month").Max(2),
                              Text("year", "Year").Max(4)},
                             {{"Birthday", "1985-04-12"}},
                             {}}),
    CaseName);

// Names and streets are joined or split between stored keys and fields. Vorname and Nachname join
// to "Anna Schmidt", and "John Ronald Smith" splits into first, middle and last. Spanish second
// surnames come from Apellidos or from the last two words of a whole name; a lone Apellido fills
// only the first. An autocomplete token outranks the label, while off or an unknown token is
// ignored. German streets join street then number, English number then street. Textarea lines join
// with a newline, PLZ and Ort join with a space, and ZIP+4 is cut to 5.
INSTANTIATE_TEST_SUITE_P(
    NamesAndStreets, FormPartsTest,
    testing::Values(
        FormCase{"FullNameJoined",
                 {Text("name", "Full name")},
                 {{"Vorname", "Anna"}, {"Nachname", "Schmidt"}},
                 {{0, "Anna Schmidt"}}},
        FormCase{"MiddleNameField",
                 {Text("f", "First name"), Text("m", "Middle name"), Text("l", "Last name")},
                 {{"Name", "John Ronald Smith"}},
                 {{0, "John"}, {1, "Ronald"}, {2, "Smith"}}},
        FormCase{"TwoSurnamesFromTheFamilyName",
                 {Text("nombre", "Nombre"), Text("apellido1", "Primer apellido"),
                  Text("apellido2", "Segundo apellido")},
                 {{"Nombre", "Lucía"}, {"Apellidos", "García López"}},
                 {{0, "Lucía"}, {1, "García"}, {2, "López"}}},
        FormCase{"TwoSurnamesFromAWholeName",
                 {Text("nombre", "Nombre"), Text("apellido1", "Primer apellido"),
                  Text("apellido2", "Segundo apellido")},
                 {{"Nombre completo", "María José García López"}},
                 {{0, "María"}, {1, "García"}, {2, "López"}}},
        FormCase{"OneSurnameIsTheFirst",
                 {Text("apellido1", "Primer apellido"), Text("apellido2", "Segundo apellido")},
                 {{"Apellido", "Smith"}},
                 {{0, "Smith"}}},
        FormCase{
            "TwoStoredSurnamesMakeTheFamilyName",
            {Text("n", "Nombre"), Text("a", "Apellidos")},
            {{"Nombre", "Lucía"}, {"Primer apellido", "García"}, {"Segundo apellido", "López"}},
            {{0, "Lucía"}, {1, "García López"}}},
        FormCase{"AutocompleteOutranksTheLabel",
                 {Text("n", "Name").Auto("family-name")},
                 {{"Name", "John Smith"}},
                 {{0, "Smith"}}},
        FormCase{"AutocompleteOffSaysNothing",
                 {Text("n", "First name").Auto("off"), Text("x", "Last name").Auto("nope")},
                 {{"Name", "John Smith"}},
                 {{0, "John"}, {1, "Smith"}}},
        FormCase{"GermanStreetJoined",
                 {Text("adr", "Adresse")},
                 {{"Straße", "Hauptstraße"}, {"Hausnummer", "5"}},
                 {{0, "Hauptstraße 5"}}},
        FormCase{"EnglishStreetJoinedNumberFirst",
                 {Text("address1", "Address line 1")},
                 {{"Street", "Main St"}, {"House number", "5"}, {"Country", "United States"}},
                 {{0, "5 Main St"}}},
        FormCase{"EnglishStreetSplit",
                 {Text("num", "House number"), Text("street", "Street name")},
                 {{"Address", "221B Baker Street"}},
                 {{0, "221B"}, {1, "Baker Street"}}},
        // The label's plain "Nr." is a house number because the field's name says so;
        // the street field then takes the street alone.
        FormCase{"StreetAndNumberBoxesNamedByTheirNames",
                 {Text("strasse", "Straße*"), Text("hausnr", "Nr.*").Max(6), Text("plz", "PLZ*")},
                 {{"Straße", "Musterstraße"}, {"Hausnummer", "12a"}, {"PLZ", "10115"}},
                 {{0, "Musterstraße"}, {1, "12a"}, {2, "10115"}}},
        FormCase{"NumberedLineOfAStreetAddress",
                 {Text("street[0]", "Street Address: Line 1"),
                  Text("street[1]", "Street Address: Line 2")},
                 {{"Address", "5 Main St"}, {"Address 2", "Apt 4"}},
                 {{0, "5 Main St"}, {1, "Apt 4"}}},
        FormCase{"HouseNameOrNumberIsNoName",
                 {Text("title", "Title"), Text("surname", "Surname"),
                  Text("house", "House name/number"), Text("street", "Street")},
                 {{"Name", "John Smith"}, {"Street", "Main St"}, {"House number", "5"}},
                 {{1, "Smith"}, {2, "5"}, {3, "Main St"}}},
        FormCase{"TextareaTakesAllLines",
                 {Field("textarea", "address", "Address")},
                 {{"Address line 1", "5 Main St"}, {"Address line 2", "Suite 3"}},
                 {{0, "5 Main St\nSuite 3"}}},
        FormCase{"LinesFromAMultiLineAddress",
                 {Text("a1", "Address line 1"), Text("a2", "Address line 2")},
                 {{"Address", "5 Main St\nSuite 3"}},
                 {{0, "5 Main St"}, {1, "Suite 3"}}},
        FormCase{"PostalCodeAndCityInOne",
                 {Text("plzort", "PLZ / Ort")},
                 {{"PLZ", "10115"}, {"Ort", "Berlin"}},
                 {{0, "10115 Berlin"}}},
        FormCase{"ZipPlusFourInAFiveBox",
                 {Text("zip", "ZIP").Max(5)},
                 {{"Zip", "90210-1234"}},
                 {{0, "90210"}}}),
    CaseName);

// Title select with lower-case values, capitalised texts and an empty placeholder. FrauIsMs and
// SignoraIsMrs expect salutations from other languages to land on these values.
const std::initializer_list<std::pair<const char*, const char*>> kEnglishTitles = {
    {"", "Title"}, {"mr", "Mr"}, {"mrs", "Mrs"}, {"ms", "Ms"}, {"dr", "Dr"}};

// A stored value is matched against option texts across languages and codes: Deutschland to
// Germany, CHE to Suisse, CA to California, Bayern to Bavaria. The option's value, not its text,
// is what gets filled. A two-character Country code box takes DE from Germany. A salutation may
// choose a gender option but is never written into a gender text box. Among radio buttons sharing
// a name, the answer's button is filled at its own index. Disabled or hidden buttons are skipped,
// so civilite stays empty and title fills index 3. Placeholders are never chosen, and an unmatched
// value leaves the select alone.
INSTANTIATE_TEST_SUITE_P(
    Selects, FormPartsTest,
    testing::Values(
        FormCase{"CountryByGermanNameInEnglishList",
                 {Field("select", "country", "Country")
                      .Options({{"0", "Choose..."}, {"AT", "Austria"}, {"DE", "Germany"}})},
                 {{"Land", "Deutschland"}},
                 {{0, "DE"}}},
        FormCase{"CountryByAlpha3",
                 {Field("select", "country", "Pays")
                      .Options({{"", "--"}, {"1", "Allemagne"}, {"2", "Suisse"}})},
                 {{"Country", "CHE"}},
                 {{0, "2"}}},
        FormCase{"CountryCodeTextOutsidePhone",
                 {Text("cc", "Country code").Max(2)},
                 {{"Country", "Germany"}},
                 {{0, "DE"}}},
        FormCase{"StateByCode",
                 {Field("select", "state", "State")
                      .Options({{"", "Select"}, {"1", "Arizona"}, {"2", "California"}})},
                 {{"State", "CA"}, {"Country", "US"}},
                 {{0, "2"}}},
        FormCase{"BundeslandInEnglish",
                 {Field("select", "region", "Region")
                      .Options({{"", "--"}, {"by", "Bavaria"}, {"be", "Berlin"}})},
                 {{"Bundesland", "Bayern"}},
                 {{0, "by"}}},
        FormCase{"FrauIsMs",
                 {Field("select", "title", "Title").Options(kEnglishTitles)},
                 {{"Anrede", "Frau"}},
                 {{0, "ms"}}},
        FormCase{"SignoraIsMrs",
                 {Field("select", "title", "Title").Options(kEnglishTitles)},
                 {{"Titolo", "Sig.ra"}},
                 {{0, "mrs"}}},
        FormCase{"SenorIsMr",
                 {Field("select", "anrede", "Anrede")
                      .Options({{"", "Bitte wählen"}, {"h", "Herr"}, {"f", "Frau"}})},
                 {{"Tratamiento", "Sr."}},
                 {{0, "h"}}},
        FormCase{"GenderFromSalutation",
                 {Field("select", "sex", "Geschlecht")
                      .Options({{"", "-"}, {"w", "weiblich"}, {"m", "männlich"}, {"d", "divers"}})},
                 {{"Anrede", "Herr"}},
                 {{0, "m"}}},
        FormCase{
            "SalutationNotWrittenAsGender", {Text("gender", "Gender")}, {{"Anrede", "Herr"}}, {}},
        // Radio buttons of one name are one question: the button of the answer is
        // checked, whatever stands between the buttons.
        FormCase{"SalutationAsRadioButtons",
                 {Radio("anrede", "1", "Herr"), Radio("anrede", "2", "Frau"),
                  Text("vorname", "Vorname"), Radio("newsletter", "yes", "Ja")},
                 {{"Anrede", "Frau"}, {"Vorname", "Anna"}},
                 {{1, "2"}, {2, "Anna"}}},
        FormCase{"GenderRadiosByTheirLegend",
                 {Radio("g", "m", "Male").Aria("Gender"), Radio("g", "f", "Female").Aria("Gender"),
                  Radio("g", "x", "Other").Aria("Gender")},
                 {{"Gender", "female"}},
                 {{1, "f"}}},
        FormCase{"HiddenOrDisabledButtonsAreNoAnswer",
                 {Radio("civilite", "M", "Monsieur"), Radio("civilite", "Mme", "Madame").Disabled(),
                  Radio("title", "mr", "Mr").Hidden(), Radio("title", "mrs", "Mrs")},
                 {{"Civilité", "Madame"}, {"Title", "Mrs"}},
                 {{3, "mrs"}}},
        FormCase{"PlaceholderNeverChosen",
                 {Field("select", "state", "State")
                      .Options({{"", "Please select"}, {"x", "Please select a state"}})},
                 {{"State", "Please select"}},
                 {}},
        FormCase{"UnknownOptionLeavesTheSelect",
                 {Field("select", "country", "Country").Options({{"FR", "France"}})},
                 {{"Country", "Germany"}},
                 {}}),
    CaseName);

// A key equal to a field's name fills that field even when its label means nothing to the
// classifier. Such a key also outranks one that only shares its words: email wins over E-Mail.
// Fields in different frames still count as one form. One key may fill several fields, such as
// shipping and billing cities, a repeated e-mail, or both Name and Contact person. A value that is
// no e-mail address, such as none, is not written into a field of type email.
INSTANTIATE_TEST_SUITE_P(
    Matching, FormPartsTest,
    testing::Values(
        FormCase{"KeyEqualToTheFieldName",
                 {Text("customer_no", "Kundennummer"), Text("ref", "Reference")},
                 {{"customer_no", "K-1234"}, {"Name", "Anna"}},
                 {{0, "K-1234"}}},
        FormCase{"KeyNamedLikeTheFieldOutranksWords",
                 {Text("email", "E-Mail")},
                 {{"E-Mail", "home@example.de"}, {"email", "work@example.de"}},
                 {{0, "work@example.de"}}},
        FormCase{"FieldsInFramesMatchAsOneForm",
                 {Text("fn", "First name").Frame("0"), Text("ln", "Last name").Frame("1")},
                 {{"Name", "John Smith"}},
                 {{0, "John"}, {1, "Smith"}}},
        // The letters of "url" run across "your last": no web address is asked for.
        FormCase{"LettersAcrossWordsAreNoPhrase",
                 {Text("first", "Your first name"), Text("last", "Your last name")},
                 {{"Name", "Jane Doe"}, {"Website", "https://example.com"}},
                 {{0, "Jane"}, {1, "Doe"}}},
        FormCase{"ShippingAndBillingBothFilled",
                 {Text("s_city", "City").Auto("shipping address-level2"),
                  Text("b_city", "City").Auto("billing address-level2")},
                 {{"City", "Berlin"}},
                 {{0, "Berlin"}, {1, "Berlin"}}},
        FormCase{"RepeatedEmailInGerman",
                 {Field("email", "mail", "E-Mail"), Text("mail2", "E-Mail wiederholen")},
                 {{"E-Mail", "anna@example.de"}},
                 {{0, "anna@example.de"}, {1, "anna@example.de"}}},
        FormCase{"OneNameKeyFillsOneNameField",
                 {Text("name", "Name"), Text("contact", "Contact person")},
                 {{"Name", "John Smith"}},
                 {{0, "John Smith"}, {1, "John Smith"}}},
        FormCase{
            "EmailNotAnEmailAddress", {Field("email", "email", "Email")}, {{"Email", "none"}}, {}}),
    CaseName);

}  // namespace
}  // namespace quenby::match
