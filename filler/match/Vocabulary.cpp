/*
 * Recognises what a form field asks for from its folded words. A fixed table of rows is built once
 * into two PhraseIndex searches, one over spaced phrases and one over run-together letters. Each
 * row lists phrases with a kind, hint, qualifier and strength. ReadWords finds every phrase in a
 * Words value, maps run-together hits back onto the spaced text and drops hits that lie inside
 * longer ones. It then picks the strongest row and gathers qualifier and cues from all hits.
 * Finally it refines the result for birthday parts, postal code with city and phone country codes.
 */
#include "Vocabulary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "PhraseIndex.h"

namespace quenby::match {
namespace {

using K = FieldKind;
using H = Hint;
using Q = Qualifier;

// One row: phrases separated by '|', each folded like any text (accents and case do
// not matter). "first name" matches those whole words; "telef*" words that begin so;
// "~firstname" those letters anywhere in the words run together ("billingfirstname",
// "customer[firstname]"). A row that names no kind (Unknown, Hint::None) only lends its
// qualifier. Rows earlier in the table win ties.
struct Row {
    // Build splits this on '|', and AddPhrase stores each phrase by its leading '~' or trailing
    // '*'.
    const char* phrases;
    K kind;
    H hint;
    Q qualifier;
    // The highest strength wins in ReadWords. A row with strength 0 never picks the kind, but it
    // still adds its qualifier and its birth, country-code, phone and city cues.
    int strength;
};

// clang-format off
constexpr Row kRows[] = {
    // What is never filled comes first: a card field must not read as a name or a number.
    {"card number|card no|card num*|~cardnumber|~cardnum|~ccnumber|~ccnum|cc number|cc no|"
     "credit card|~creditcard|debit card|kartennummer|~kartennummer|kreditkart*|"
     "numero de carte|numero carte|carte bancaire|carte de credit|numero della carta|"
     "numero carta|carta di credito|numero de tarjeta|numero tarjeta|tarjeta de credito|"
     "~cardno",
     K::CardNumber, H::None, Q::None, 4},
    {"cvc|cvv|cvv2|cvc2|csc|~cvv|~cvc|security code|~securitycode|card code|~cardcode|"
     "card verification|sicherheitscode|prufziffer|prufnummer|kartenprufnummer|"
     "cryptogramme|code de securite|codice di sicurezza|codigo de seguridad|cid",
     K::CardSecurityCode, H::None, Q::None, 4},
    {"expiry|~expiry|expiration|~expiration|exp date|~expdate|~ccexp|card exp*|expires|"
     "valid thru|valid through|valid until|gultig bis|ablaufdatum|verfallsdatum|"
     "date d expiration|date de validite|expire le|scadenza|data di scadenza|"
     "fecha de caducidad|caducidad|vencimiento|fecha de vencimiento|~expmonth|~expyear",
     K::CardExpiry, H::None, Q::None, 4},
    {"name on card|~nameoncard|name on the card|card holder|~cardholder|karteninhaber|"
     "~karteninhaber|inhaber der karte|titulaire de la carte|titulaire|"
     "titolare della carta|titolare carta|titular de la tarjeta|~ccname|~cardname",
     K::CardName, H::None, Q::None, 4},
    {"one time code|one time password|~onetimecode|otp|~otpcode|2fa|two factor|~twofactor|"
     "verification code|~verificationcode|verify code|auth code|authentication code|"
     "~authcode|sms code|tan|mtan|totp|mfa|bestatigungscode|verifizierungscode|"
     "einmalpasswort|einmalcode|code de verification|code de validation|code sms|"
     "codice di verifica|codice otp|codice sms|codigo de verificacion|codigo sms",
     K::OneTimeCode, H::None, Q::None, 4},
    {"captcha|~captcha|recaptcha|security check|~securityanswer|security question|"
     "sicherheitsfrage",
     K::Unknown, H::NeverFill, Q::None, 4},
    {"search|~search|suche|suchen|suchbegriff|rechercher|recherche|cerca|buscar|busqueda|"
     "coupon|~coupon|promo code|~promocode|voucher|gutschein*|code promo|codice sconto|"
     "codigo promocional|nationality|nationalitat|staatsangehorigkeit|nationalite|"
     "nazionalita|nacionalidad|citizenship|subject|betreff|objet|oggetto|asunto|"
     "message|nachricht|comment*|kommentar|commentaire|commento|comentario|"
     "amount|betrag|quantity|menge|qty|quantite|quantita|cantidad",
     K::Unknown, H::Ignore, Q::None, 4},

    // Accounts
    {"user name|~username|user id|~userid|login|~login|log in|sign in|benutzername|"
     "~benutzername|benutzer|anmeldename|nom d utilisateur|identifiant|nome utente|"
     "~nomeutente|nombre de usuario|usuario|account name|screen name|login name",
     K::Username, H::None, Q::None, 3},
    {"user", K::Username, H::None, Q::None, 2},
    {"~email|e mail|mail|mail address|mailadresse|courriel|~courriel|adresse electronique|"
     "correo|~correo|correo electronico|posta elettronica|email address",
     K::Email, H::None, Q::None, 3},
    {"password|~password|passwort|~passwort|kennwort|~kennwort|mot de passe|~motdepasse|"
     "mdp|contrasena|~contrasena|clave|pwd|~pwd|~passwd|pass|parola d ordine",
     K::Password, H::None, Q::None, 3},
    {"url|~url|website|~website|web site|homepage|~homepage|webseite|internetseite|"
     "site web|site internet|sito web|sito internet|sitio web|pagina web|web",
     K::Url, H::None, Q::None, 3},

    // Work
    {"company|~company|company name|organization|~organization|organisation|"
     "~organisation|org|firma|~firma|firmenname|unternehmen|betrieb|societe|entreprise|"
     "raison sociale|azienda|~azienda|ragione sociale|societa|empresa|~empresa|compania|"
     "razon social|business name|employer|arbeitgeber|institution|organismo|ente",
     K::Organization, H::None, Q::None, 3},
    {"job title|~jobtitle|job|position|occupation|beruf|berufsbezeichnung|funktion|"
     "stellung|fonction|poste occupe|profession|mestiere|professione|qualifica|ruolo|"
     "cargo|puesto|profesion|ocupacion|role",
     K::JobTitle, H::None, Q::None, 3},

    // Names
    {"salutation|~salutation|title|honorific|anrede|~anrede|titel|civilite|~civilite|"
     "titre|appellativo|titolo|tratamiento|saludo|form of address",
     K::Honorific, H::None, Q::None, 2},
    {"gender|~gender|sex|geschlecht|~geschlecht|sexe|genre|sesso|genere|sexo|genero",
     K::Gender, H::None, Q::None, 3},
    {"name suffix|suffix|~namesuffix|namenszusatz|suffixe|suffisso|sufijo",
     K::NameSuffix, H::None, Q::None, 3},
    {"nickname|~nickname|nick|spitzname|rufname|surnom|soprannome|apodo|alias",
     K::Nickname, H::None, Q::None, 3},
    {"middle name|~middlename|middle initial|~middleinitial|mname|additional name|"
     "~additionalname|zweiter vorname|weitere vornamen|deuxieme prenom|autres prenoms|"
     "secondo nome|segundo nombre|middle",
     K::MiddleName, H::None, Q::None, 3},
    {"first name|~firstname|fname|f name|first nm|given name|~givenname|forename|~forename|"
     "christian name|vorname|~vorname|prenom|~prenom|nombre de pila|nombres|first|given",
     K::GivenName, H::None, Q::None, 3},
    {"primer apellido|~primerapellido|apellido paterno|~apellidopaterno|apellido 1|"
     "~apellido1|first surname|first family name|primeiro sobrenome",
     K::FamilyNameFirst, H::None, Q::None, 4},
    {"segundo apellido|~segundoapellido|apellido materno|~apellidomaterno|apellido 2|"
     "~apellido2|second surname|second family name|segundo sobrenome",
     K::FamilyNameSecond, H::None, Q::None, 4},
    {"last name|~lastname|lname|l name|last nm|surname|~surname|family name|~familyname|"
     "nachname|~nachname|familienname|~familienname|zuname|nom de famille|~nomdefamille|"
     "nom d usage|nom de naissance|cognome|~cognome|apellido|apellidos|~apellido|last",
     K::FamilyName, H::None, Q::None, 3},
    {"full name|~fullname|your name|complete name|first and last name|first last name|"
     "name and surname|vollstandiger name|vor und nachname|vor und zuname|"
     "vorname und nachname|vorname nachname|nom complet|prenom et nom|nom et prenom|"
     "prenom nom|nom prenom|nome e cognome|nome cognome|nome completo|cognome e nome|"
     "nombre completo|nombre y apellidos|nombre y apellido|nombres y apellidos|"
     "contact name|contact person|ansprechpartner|kontaktperson|recipient|empfanger|"
     "destinataire|destinatario|name of recipient|ihr name|votre nom|il tuo nome|"
     "su nombre|tu nombre",
     K::FullName, H::None, Q::None, 3},
    {"name|nom|nome|nombre", K::FullName, H::AmbiguousName, Q::None, 1},

    // Phones. A qualifier row names no kind; it says which phone or email is meant.
    {"fax|~fax|telefax|telecopie|telecopieur", K::Fax, H::None, Q::None, 3},
    {"dial code|calling code|country calling code|phone country code|~phonecountrycode|"
     "tel country code|landervorwahl|~landervorwahl|landesvorwahl|internationale vorwahl|"
     "indicatif|indicatif pays|indicatif telephonique|prefisso internazionale|"
     "prefisso paese|prefijo|prefijo internacional|prefijo telefonico|prefijo pais",
     K::PhoneCountryCode, H::None, Q::None, 4},
    {"area code|~areacode|vorwahl|~vorwahl|ortsvorwahl|ortskennzahl|city code|"
     "code regional|indicatif regional|prefisso|prefisso locale|codigo de area|"
     "prefijo de area|indicativo",
     K::PhoneAreaCode, H::None, Q::None, 4},
    {"extension|ext|durchwahl|~durchwahl|nebenstelle|poste telephonique|interno|"
     "extension telefonica",
     K::PhoneExtension, H::None, Q::None, 3},
    {"mobile|~mobile|mobil*|cell|~cell|cellphone|cell phone|handy|~handy|portable|"
     "cellulare|~cellulare|movil|celular|~celular|gsm|natel",
     K::Phone, H::None, Q::Mobile, 3},
    {"phone*|~phone|telephone|~telephone|tel|telef*|~telefon|~telefono|fon|rufnummer|"
     "~telno|telnr|tel no|tel nr|contact number|numero de telephone|numero di telefono|"
     "numero de telefono|~phonenumber",
     K::Phone, H::None, Q::None, 3},
    {"work|business|office|geschaftlich|dienstlich|buro|arbeit|beruflich|travail|"
     "professionnel|professionnelle|bureau|lavoro|ufficio|trabajo|oficina|laboral|"
     "company phone",
     K::Unknown, H::None, Q::Work, 0},
    {"home|private|privat|personal|personlich|domicile|maison|personnel|personnelle|"
     "casa|privato|personale|particular|fixe|festnetz|landline|fisso",
     K::Unknown, H::None, Q::Home, 0},

    // Addresses: a numbered line first ("Street Address: Line 2" is the second line),
    // then the combined and the explicit before the single words.
    {"address line 2|~addressline2|address 2|addr 2|~address2|~addr2|line 2|~line2|"
     "street 2|~street2|street line 2|address line two|~addresslinetwo|line two|~linetwo|"
     "address two|~addresstwo",
     K::AddressLine2, H::None, Q::None, 4},
    {"address line 3|~addressline3|address 3|addr 3|~address3|~addr3|line 3|~line3|"
     "street 3|~street3|street line 3|address line three|~addresslinethree|line three|"
     "~linethree",
     K::AddressLine3, H::None, Q::None, 4},
    {"address line 1|~addressline1|address 1|addr 1|~address1|~addr1|line 1|~line1|"
     "street 1|~street1|street line 1|address line one|~addresslineone|line one|~lineone|"
     "address one|~addressone",
     K::AddressLine1, H::None, Q::None, 4},
    {"mailing address|postal address|postanschrift|adresse postale|indirizzo postale|"
     "direccion postal|street address|~streetaddress|street and number|"
     "street and house number|street house number|strasse und hausnummer|"
     "strasse und hausnr|strasse hausnummer|strasse hausnr|strasse und nr|strasse nr|"
     "~strassehausnummer|~strasseundhausnummer|strasse hausnummer|rue et numero|"
     "numero et rue|numero et nom de rue|numero et voie|via e numero civico|"
     "indirizzo e numero civico|via e numero|calle y numero|direccion y numero|"
     "direccion completa|address lines|street line",
     K::StreetAddress, H::None, Q::None, 4},
    {"apt|apartment|suite|unit|flat|floor|building|"
     "apt suite|address supplement|additional address|address addition|adresszusatz|"
     "~adresszusatz|adresserganzung|zusatz|zusatzinformation|c o|care of|"
     "complement d adresse|complement|~complementadresse|batiment|appartement|etage|"
     "lieu dit|presso|scala|piano|complemento|piso|puerta|apartamento|escalera|bloque|"
     "stockwerk|wohnung",
     K::AddressLine2, H::None, Q::None, 4},
    {"street name|~streetname|strassenname|~strassenname|nom de rue|nom de la rue|"
     "nom de voie|nome via|nome della via|nombre de la calle|nombre de calle|nombre de via",
     K::Street, H::None, Q::None, 4},
    {"house number|~housenumber|house no|house nr|~houseno|hausnummer|~hausnummer|"
     "hausnr|~hausnr|hnr|street number|~streetnumber|building number|street no|"
     "numero civico|~numerocivico|civico|n civico|numero de rue|numero de voie|"
     "numero de la calle|numero de calle|numero exterior|~housenr|house name|~housename|"
     "house name number|house number name|building name|~buildingname",
     K::HouseNumber, H::None, Q::None, 4},
    {"nr|no|number|numero|num", K::HouseNumber, H::None, Q::None, 1},
    {"street|~street|str|strasse|~strasse|rue|voie|via|calle|viale|avenue|road|"
     "address street",
     K::Street, H::AmbiguousStreet, Q::None, 2},
    {"address|~address|adresse|~adresse|addr|anschrift|~anschrift|indirizzo|~indirizzo|"
     "direccion|~direccion|domicilio|residenza|wohnadresse|adres",
     K::StreetAddress, H::AmbiguousAddress, Q::None, 1},
    {"zip|~zip|zip code|~zipcode|postal code|~postalcode|postcode|~postcode|post code|"
     "postal|postleitzahl|~postleitzahl|plz|~plz|code postal|~codepostal|cp|cap|"
     "codice postale|c a p|codigo postal|~codigopostal|cod postal|npa",
     K::PostalCode, H::None, Q::None, 3},
    {"city|~city|town|~town|ort|wohnort|~wohnort|stadt|ortschaft|ville|~ville|localite|"
     "commune|citta|~citta|comune|localita|ciudad|~ciudad|localidad|poblacion|municipio|"
     "suburb|locality",
     K::City, H::None, Q::None, 3},
    {"state|~state|province|~province|region|~region|county|bundesland|~bundesland|"
     "kanton|canton|departement|provincia|~provincia|regione|estado|comunidad autonoma|"
     "comunidad|prefecture|territory|state province|~stateprovince",
     K::Region, H::None, Q::None, 3},
    {"country code|~countrycode|code pays|codigo de pais|codice paese|landercode|"
     "landeskennung|iso code",
     K::Country, H::CountryCode, Q::None, 3},
    {"country|~country|land|staat|nation|pays|~pays|paese|~paese|nazione|stato|pais|"
     "~pais|country region|country name|countries",
     K::Country, H::None, Q::None, 3},

    // Dates
    {"birth day|geburts tag", K::Birthday, H::None, Q::None, 4},
    {"birthday|~birthday|birth date|~birthdate|date of birth|~dateofbirth|dob|~dob|bday|"
     "~bday|born|birth|geburtsdatum|~geburtsdatum|geburtstag|~geburtstag|geboren|"
     "geb datum|gebdatum|~gebdatum|date de naissance|~datedenaissance|naissance|ne le|"
     "data di nascita|~datadinascita|nascita|nato il|fecha de nacimiento|"
     "~fechadenacimiento|nacimiento|fecha nac|~fechanac",
     K::Birthday, H::None, Q::None, 3},
    // "geb." says birth only beside a part of a date ("geb_tag"); alone it may be a
    // maiden name ("geb. Name"), so it names no kind itself.
    {"geb", K::Birthday, H::None, Q::None, 0},
    {"day|dd|tag|tt|jour|jj|giorno|gg|dia", K::Unknown, H::Day, Q::None, 2},
    {"month|mm|monat|mois|mese|mes", K::Unknown, H::Month, Q::None, 2},
    {"year|yyyy|yy|jahr|jjjj|annee|aaaa|anno|ano|yr", K::Unknown, H::Year, Q::None, 2},
};
// clang-format on

struct Phrase {
    // This is an index into kRows, so the table must stay below 65536 rows to fit the uint16 cast.
    std::uint16_t row;
    // Collect subtracts this from a hit's end to find where the hit begins.
    std::uint16_t length;  // bytes, to tell whether one phrase lies inside another
};

// Each PhraseIndex is built from texts in the same order as its Phrase vector, so the phrase
// number of a hit indexes both.
struct Vocabulary {
    std::vector<Phrase> spaced;
    std::vector<Phrase> compact;
    PhraseIndex spacedIndex;
    PhraseIndex compactIndex;
};

void AddPhrase(std::string_view phrase, std::size_t row, std::vector<std::string>& spacedText,
               std::vector<Phrase>& spaced, std::vector<std::string>& compactText,
               std::vector<Phrase>& compact) {
    // Each call pushes the Phrase and its text together, which keeps both vectors aligned entry
    // for entry.
    const auto store = [&](std::string text, std::vector<std::string>& texts,
                           std::vector<Phrase>& phrases) {
        phrases.push_back(
            {static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(text.size())});
        texts.push_back(std::move(text));
    };
    // "~firstname" stores "firstname" and is searched in the compact text. "telef*" stores "
    // telef", which matches any word beginning so, since every spaced word follows a space. A
    // plain "first name" stores " first name ", which only whole words can match, since every
    // spaced word has a space on either side.
    if (phrase.starts_with('~')) {
        store(FoldWords(phrase.substr(1)).compact, compactText, compact);
    } else if (phrase.ends_with('*')) {
        store(" " + FoldText(phrase.substr(0, phrase.size() - 1)), spacedText, spaced);
    } else {
        store(" " + FoldText(phrase) + " ", spacedText, spaced);
    }
}

Vocabulary Build() {
    std::vector<std::string> spacedText;
    std::vector<std::string> compactText;
    std::vector<Phrase> spaced;
    std::vector<Phrase> compact;
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
        std::string_view all = kRows[row].phrases;
        while (!all.empty()) {
            const std::size_t bar = all.find('|');
            AddPhrase(all.substr(0, bar), row, spacedText, spaced, compactText, compact);
            // For the last phrase, find returns npos and substr(0, npos) has taken the rest, so
            // the loop ends on an empty view.
            all = bar == std::string_view::npos ? std::string_view{} : all.substr(bar + 1);
        }
    }
    return Vocabulary{std::move(spaced), std::move(compact), PhraseIndex(spacedText),
                      PhraseIndex(compactText)};
}

const Vocabulary& TheVocabulary() {
    // Build runs on first use. C++ initialises a function-local static only once, even when
    // several threads reach it at the same time.
    static const Vocabulary vocabulary = Build();
    return vocabulary;
}

// A hit, given as its row and a [begin, end) byte range in the spaced text.
struct Found {
    std::uint32_t row;
    std::uint32_t begin;
    std::uint32_t end;
};

// Whether [begin, end) of the spaced text lies inside one word or begins where a word
// begins: run-together letters may hide a phrase inside a name ("billingfirstname") or
// run into a compound ("e mailadresse"), but letters that start inside one word and go
// on into the next are no phrase ("url" in "your last name").
bool InOneWordOrFromAWordStart(std::string_view spaced, std::uint32_t begin, std::uint32_t end) {
    // Example: "firstname" found in " billing first name " maps to a span that holds a space, but
    // its f follows a space, so the hit is kept.
    return spaced.substr(begin, end - begin).find(' ') == std::string_view::npos || begin == 0 ||
           spaced[begin - 1] == ' ';
}

// Every hit, placed in the spaced text: a hit in the run-together words is placed over
// the letters it covers there (at[i] is where compact letter i stands in the spaced text).
void Collect(const PhraseIndex& index, const std::vector<Phrase>& phrases, std::string_view text,
             std::string_view spaced, const std::vector<std::uint32_t>* at,
             std::vector<Found>& found) {
    // The buffer is reused on each call from the same thread, and it is cleared first so that
    // earlier hits do not remain.
    thread_local std::vector<PhraseIndex::Hit> hits;
    hits.clear();
    index.FindAll(text, hits);
    for (const auto& hit : hits) {
        const Phrase& phrase = phrases[hit.phrase];
        // hit.end is the exclusive end offset of the hit in the searched text.
        std::uint32_t begin = hit.end - phrase.length;
        std::uint32_t end = hit.end;
        if (at != nullptr) {
            // A compact offset maps through at. The begin moves to the spaced position of the
            // first letter, and the end to one past the last letter, so the span may include
            // spaces between words. Spaced hits skip this check because their phrases carry their
            // own spaces.
            begin = (*at)[begin];
            end = (*at)[end - 1] + 1;
            if (!InOneWordOrFromAWordStart(spaced, begin, end)) {
                continue;
            }
        }
        found.push_back({phrase.row, begin, end});
    }
}

// Drops the hits that lie inside a longer hit: "name" in "user name".
void DropCovered(std::vector<Found>& found) {
    // The outer hit must be strictly longer, so two hits with the same span never drop each other.
    const auto inside = [](const Found& inner, const Found& outer) {
        return outer.begin <= inner.begin && inner.end <= outer.end &&
               outer.end - outer.begin > inner.end - inner.begin;
    };
    auto end = found.end();
    // A covered hit is overwritten by the last live one and end shrinks, so the hit swapped in is
    // tested at the same position next. The surviving hits do not keep their order. Example: in "
    // user name ", the hit " user name " spans [0,11) and " name " spans [5,11), so " name " is
    // dropped.
    for (auto it = found.begin(); it != end;) {
        const bool covered =
            std::any_of(found.begin(), end, [&](const Found& other) { return inside(*it, other); });
        if (covered) {
            *it = *(end - 1);
            --end;
        } else {
            ++it;
        }
    }
    found.erase(end, found.end());
}

FieldKind BirthPart(Hint hint) {
    switch (hint) {
        case Hint::Day:
            return FieldKind::BirthDay;
        case Hint::Month:
            return FieldKind::BirthMonth;
        case Hint::Year:
            return FieldKind::BirthYear;
        default:
            return FieldKind::Unknown;
    }
}

}  // namespace

// letterAt[i] is the spaced position of compact letter i. This holds because FoldWords builds
// compact as spaced without its spaces.
Reading ReadWords(const Words& words) {
    const Vocabulary& vocabulary = TheVocabulary();
    thread_local std::vector<Found> found;
    found.clear();
    thread_local std::vector<std::uint32_t> letterAt;
    letterAt.clear();
    for (std::uint32_t i = 0; i < words.spaced.size(); ++i) {
        if (words.spaced[i] != ' ') {
            letterAt.push_back(i);
        }
    }
    Collect(vocabulary.spacedIndex, vocabulary.spaced, words.spaced, words.spaced, nullptr, found);
    Collect(vocabulary.compactIndex, vocabulary.compact, words.compact, words.spaced, &letterAt,
            found);
    DropCovered(found);

    Reading reading;
    std::uint32_t bestRow = 0;
    bool phone = false;
    bool city = false;
    Hint part = Hint::None;
    unsigned parts = 0;  // a pattern such as "DD/MM/YYYY" names all three: the whole date
    for (const Found& f : found) {
        const Row& row = kRows[f.row];
        // The first qualifier met in the order found is kept, and later ones are ignored.
        if (row.qualifier != Qualifier::None && reading.qualifier == Qualifier::None) {
            reading.qualifier = row.qualifier;
        }
        reading.birthCue |= row.kind == FieldKind::Birthday;
        reading.codeCue |= row.hint == Hint::CountryCode;
        phone |= row.kind == FieldKind::Phone;
        city |= row.kind == FieldKind::City;
        // Each of day, month and year sets its own bit. If only one bit ends up set, the field
        // names a single part, while a pattern such as "DD/MM/YYYY" sets three.
        if (row.hint == Hint::Day || row.hint == Hint::Month || row.hint == Hint::Year) {
            parts |= 1u << static_cast<unsigned>(row.hint);
            part = row.hint;
        }
        // Rows with strength 0 stop here, after they have added their cues.
        if (row.strength == 0) {
            continue;
        }
        // A higher strength wins. On equal strength the earlier row wins, because bestRow holds
        // the index of the current winner.
        if (row.strength > reading.strength ||
            (row.strength == reading.strength && f.row < bestRow)) {
            reading.kind = row.kind;
            reading.hint = row.hint;
            reading.strength = row.strength;
            bestRow = f.row;
        }
    }
    // "dob_day", "Geburtsdatum (Monat)": one part of a birthday.
    if (reading.birthCue && part != Hint::None && (parts & (parts - 1)) == 0 &&
        (reading.kind == FieldKind::Birthday || reading.hint == part)) {
        reading.kind = BirthPart(part);
        reading.hint = Hint::None;
        reading.strength = std::max(reading.strength, 3);
    }
    // Example "PLZ / Ort" folds to " plz ort ". The postal row is earlier than the city row, so at
    // equal strength PostalCode wins, and the city hit sets andCity.
    reading.andCity = city && reading.kind == FieldKind::PostalCode;
    // "Phone country code", "Telefon (Ländercode)".
    if (phone && reading.hint == Hint::CountryCode) {
        reading.kind = FieldKind::PhoneCountryCode;
        reading.hint = Hint::None;
    }
    return reading;
}

FieldKind KindWithoutContext(const Reading& reading) {
    // Day, month and year parts, Ignore and NeverFill give Unknown here. Every other hint,
    // AmbiguousName for one, keeps the kind chosen by ReadWords.
    switch (reading.hint) {
        case Hint::Day:
        case Hint::Month:
        case Hint::Year:
        case Hint::Ignore:
        case Hint::NeverFill:
            return FieldKind::Unknown;
        default:
            return reading.kind;
    }
}

}  // namespace quenby::match
