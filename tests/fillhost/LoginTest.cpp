// Logins as passcards: which passcards a site gets, filling one, and saving a login
// the browser hands over into the passcard store.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "text/CodePage.h"

namespace fillhosttest {
namespace {

Json Logins(const std::string& origin) {
    return {{"request", "logins"}, {"origin", origin}};
}

Json SaveLogin(const std::string& origin, const std::string& user, const std::string& password) {
    return {
        {"request", "saveLogin"}, {"origin", origin}, {"username", user}, {"password", password}};
}

// Sorting makes the comparison independent of store order.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const Entry* Find(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& e : entries) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

std::string FieldOf(const Entry& entry, const std::string& key) {
    for (const auto& [k, v] : entry.fields) {
        if (k == key) {
            return v;
        }
    }
    // A marker distinct from an empty value, so a missing field shows plainly in a failure
    // message.
    return "(none)";
}

// Default port 443, a trailing dot, surrounding spaces, a user part, a path, a query and letter
// case do not change the origin. Another scheme, another port, a parent domain, the host appearing
// only in the query, a longer host ending in the name, and an empty URL each fail to match.
TEST_F(HostTest, APasscardBelongsToTheOriginItsAddressNames) {
    struct Case {
        const char* url;
        bool belongs;  // to https://shop.example.org
    } cases[] = {
        {"https://shop.example.org", true},
        {"shop.example.org", true},  // no scheme: https
        {"https://shop.example.org/login?next=/cart#top", true},
        {"HTTPS://Shop.Example.ORG", true},
        {"https://shop.example.org:443/", true},
        {"https://shop.example.org.", true},
        {"  https://anna@shop.example.org  ", true},
        {"http://shop.example.org", false},
        {"https://shop.example.org:8443", false},
        {"https://example.org", false},
        {"https://evil.org/?shop.example.org", false},
        {"https://shop.example.org.evil.org", false},
        {"", false},
    };
    std::vector<Entry> passcards;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Case i becomes passcard "card i" with user "user i", so the expected list can be built
        // by index.
        passcards.push_back({"card " + std::to_string(i),
                             true,
                             {{"URL", cases[i].url}, {"Username", "user" + std::to_string(i)}}});
    }
    PutPasscards(passcards);
    Json expected = Json::array();
    std::vector<std::pair<int, Json>> belonging;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].belongs) {
            expected.push_back({{"passcard", "card " + std::to_string(i)},
                                {"username", "user" + std::to_string(i)}});
        }
    }
    // The expected logins keep the order in which the passcards were stored.
    EXPECT_EQ(Result(Logins("https://shop.example.org")), Json({{"logins", expected}}));
}

TEST_F(HostTest, LoginsGiveUserNamesNeverPasswords) {
    // The address and user name are found under keys in other languages as well; a passcard with
    // no fields is not offered.
    PutPasscards({
        {"Mail",
         true,
         {{"Adresse web", "https://mail.example.org"},
          {"Benutzer", "anna"},
          {"Passwort", "pw-mail"}}},
        {"Mail too",
         true,
         {{"Website", "mail.example.org"}, {"E-Mail", "anna@example.org"}, {"Password", "pw-two"}}},
        {"Bank",
         true,
         {{"URL", "https://bank.example.org"}, {"Username", "am"}, {"Password", "pw-b"}}},
        {"No fields", false, {}},
    });
    const Json reply = Ask(Logins("https://mail.example.org"));
    EXPECT_EQ(reply["result"],
              Json({{"logins",
                     {{{"passcard", "Mail"}, {"username", "anna"}},
                      {{"passcard", "Mail too"}, {"username", "anna@example.org"}}}}}));
    // The whole serialized reply is searched, so no password appears in any member.
    EXPECT_EQ(reply.dump().find("pw-"), std::string::npos) << reply.dump();
}

TEST_F(HostTest, FillLoginFillsOnlyOnTheOriginOfThePasscard) {
    PutPasscards({
        {"Mail",
         true,
         {{"URL", "https://mail.example.org"}, {"Username", "anna"}, {"Password", "pw-mail"}}},
    });
    const Json form = Json::array({Input("u", "text", "Username", "username"),
                                   Input("p", "password", "Password", "current-password")});
    const auto fillLogin = [&](const std::string& passcard, const std::string& origin) {
        return Json{
            {"request", "fillLogin"}, {"passcard", passcard}, {"origin", origin}, {"fields", form}};
    };
    EXPECT_EQ(Result(fillLogin("Mail", "https://mail.example.org")),
              Json({{"fills",
                     {{{"ref", "u"}, {"value", "anna"}}, {{"ref", "p"}, {"value", "pw-mail"}}}}}));
    // Scheme, port and host must all match the passcard's origin. The passcard name is compared
    // with case: "mail" does not find "Mail".
    struct Case {
        const char* passcard;
        const char* origin;
        const char* error;
    } refused[] = {
        {"Mail", "http://mail.example.org", "not this site"},
        {"Mail", "https://mail.example.org:8443", "not this site"},
        {"Mail", "https://evil.example.org", "not this site"},
        {"mail", "https://mail.example.org", "no such passcard"},
        {"Nobody", "https://mail.example.org", "no such passcard"},
    };
    for (const Case& c : refused) {
        const Json reply = Ask(fillLogin(c.passcard, c.origin));
        EXPECT_EQ(reply["error"], c.error) << c.passcard << " on " << c.origin;
        // A refusal must not leak the password either.
        EXPECT_EQ(reply.dump().find("pw-mail"), std::string::npos);
    }
}

// The steps run in order on one store. A name is the host, plus the user in parentheses when there
// is one. The same origin and user update that passcard. The same host and user on the http origin
// find the name taken, so " 2" is appended. The port is dropped from the name but kept in the URL.
TEST_F(HostTest, SaveLoginCreatesOnePasscardPerAccountAndUpdatesTheSameAccount) {
    PutPasscards(
        {{"Bank",
          true,
          {{"URL", "https://bank.example.org"}, {"Username", "am"}, {"Password", "old"}}}});
    struct Step {
        Json request;
        Json result;
    } steps[] = {
        {SaveLogin("https://shop.example.org", "anna", "pw1"),
         {{"passcard", "shop.example.org (anna)"}, {"created", true}}},
        {SaveLogin("https://shop.example.org", "bert", "pw2"),
         {{"passcard", "shop.example.org (bert)"}, {"created", true}}},
        {SaveLogin("https://shop.example.org", "anna", "pw3"),
         {{"passcard", "shop.example.org (anna)"}, {"created", false}}},
        // The same host and user on another origin is another passcard.
        {SaveLogin("http://shop.example.org", "anna", "pw4"),
         {{"passcard", "shop.example.org (anna) 2"}, {"created", true}}},
        {SaveLogin("http://localhost:8080", "", "pw5"),
         {{"passcard", "localhost"}, {"created", true}}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Result(s.request), s.result) << s.request.dump();
    }
    const std::vector<Entry> stored = StoredPasscards();
    EXPECT_EQ(Names(stored),
              (std::vector<std::string>{"Bank", "localhost", "shop.example.org (anna)",
                                        "shop.example.org (anna) 2", "shop.example.org (bert)"}));
    const Entry* anna = Find(stored, "shop.example.org (anna)");
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(FieldOf(*anna, "URL"), "https://shop.example.org");
    EXPECT_EQ(FieldOf(*anna, "Username"), "anna");
    // pw3 comes from the third step, which updated the passcard the first step created.
    EXPECT_EQ(FieldOf(*anna, "Password"), "pw3");
    EXPECT_EQ(FieldOf(*Find(stored, "shop.example.org (anna) 2"), "URL"),
              "http://shop.example.org");
    EXPECT_EQ(FieldOf(*Find(stored, "localhost"), "URL"), "http://localhost:8080");
    EXPECT_EQ(FieldOf(*Find(stored, "Bank"), "Password"), "old") << "other passcards stay";
}

TEST_F(HostTest, SaveLoginKeepsThePersonsOwnKeysAndFields) {
    // The URL carries a path and the keys are in another language, yet the login's origin still
    // finds this passcard. Only the password value changes, and the extra PIN field stays.
    PutPasscards({{"My mail",
                   true,
                   {{"Adresse web", "https://mail.example.org/login"},
                    {"Benutzer", "anna"},
                    {"Passwort", "old"},
                    {"PIN", "1234"}}}});
    EXPECT_EQ(Result(SaveLogin("https://mail.example.org", "anna", "new")),
              Json({{"passcard", "My mail"}, {"created", false}}));
    const std::vector<Entry> stored = StoredPasscards();
    ASSERT_EQ(stored.size(), 1u);
    auto fields = stored[0].fields;
    // Store order of fields is unknown. The byte order puts "PIN" before "Passwort" because 'I'
    // (0x49) sorts below 'a' (0x61).
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                          {"Adresse web", "https://mail.example.org/login"},
                          {"Benutzer", "anna"},
                          {"PIN", "1234"},
                          {"Passwort", "new"}}));
}

TEST_F(HostTest, ASavedLoginIsOfferedAndFilledOnItsSite) {
    ASSERT_TRUE(Result(SaveLogin("https://shop.example.org", "anna", "s3cret!")).is_object());
    EXPECT_EQ(
        Result(Logins("https://shop.example.org")),
        Json({{"logins", {{{"passcard", "shop.example.org (anna)"}, {"username", "anna"}}}}}));
    EXPECT_EQ(Result(Logins("https://other.example.org")), Json({{"logins", Json::array()}}));
    const Json form = Json::array({Input("p", "password", "pass", "current-password")});
    EXPECT_EQ(Result({{"request", "fillLogin"},
                      {"passcard", "shop.example.org (anna)"},
                      {"origin", "https://shop.example.org"},
                      {"fields", form}}),
              Json({{"fills", {{{"ref", "p"}, {"value", "s3cret!"}}}}}));
}

TEST_F(HostTest, SaveLoginRefusesTextTheCodePageCannotHold) {
    // The code page is set to 1252 and the active code page reset before any save.
    SetString("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", "1252");
    text::ResetActiveCodePage();
    // U+4E2D is a CJK ideograph that Windows-1252 does not have.
    EXPECT_EQ(Error(SaveLogin("https://a.org", "anna", "pass\u4e2d")),
              "the password holds characters that this machine's code page cannot store");
    // The length-5 constructor keeps the embedded NUL, which a plain literal would cut off.
    EXPECT_EQ(Error(SaveLogin("https://a.org", std::string("an\0na", 5), "pw")),
              "the user name holds characters that this machine's code page cannot store");
    // Neither refusal wrote a passcard.
    EXPECT_TRUE(StoredPasscards().empty());
    // What the code page holds is stored in it and comes back as UTF-8.
    EXPECT_EQ(Result(SaveLogin("https://a.org", "zoë", "pässwort")),
              Json({{"passcard", "a.org (zoë)"}, {"created", true}}));
    const std::vector<Entry> stored = StoredPasscards();
    ASSERT_EQ(stored.size(), 1u);
    // The stored bytes are Windows-1252, where ë is 0xEB and ä is 0xE4. The reply above carried
    // the same text as UTF-8.
    EXPECT_EQ(stored[0].name, "a.org (zo\xEB)");
    EXPECT_EQ(FieldOf(stored[0], "Password"), "p\xE4sswort");
}

}  // namespace
}  // namespace fillhosttest
