// Each request's happy path and its refusals, against a host in this process with an
// installation of its own and no master password (the lock is LockTest's).
#include <gtest/gtest.h>

#include "HostFixture.h"

namespace fillhosttest {
namespace {

// The names are chosen to test ordering and filtering: different letter case, an accented first
// letter, numbers in the name, and a non-ASCII letter.
const std::vector<Entry> kIdentities = {
    {"Home", true, {{"fname", "Anna"}, {"lname", "Muster"}, {"email", "anna@example.org"}}},
    {"Émile", true, {{"fname", "Émile"}}},
    {"anna 10", true, {}},
    {"Anna 9", false, {}},
    {"zoë", true, {{"City", "Zürich"}}},
};

// The cases run in order on one installation; the case with no password comes first, before any
// SetPassword.
TEST_F(HostTest, StatusTellsTheSettingsTheLockAndTheCounts) {
    struct Case {
        const char* what;
        const char* password;  // nullptr: none set
        bool prompt;
        Json expected;
    } cases[] = {
        {"no password",
         nullptr,
         true,
         {{"passwordSet", false}, {"promptFlag", true}, {"unlocked", true}}},
        {"password, prompt",
         "s3cret",
         true,
         {{"passwordSet", true}, {"promptFlag", true}, {"unlocked", false}}},
        {"password, no prompt",
         "s3cret",
         false,
         {{"passwordSet", true}, {"promptFlag", false}, {"unlocked", true}}},
        {"empty password, prompt",
         "",
         true,
         {{"passwordSet", true}, {"promptFlag", true}, {"unlocked", false}}},
    };
    PutIdentities(kIdentities);
    PutPasscards({{"a", true, {}}, {"b", false, {}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.password != nullptr) {
            SetPassword(c.password, c.prompt);
        }
        Json expected = c.expected;
        // The counts stay the same in every case: five identities and both passcards, whatever
        // their flag.
        expected["identities"] = kIdentities.size();
        expected["passcards"] = 2;
        EXPECT_EQ(Result({{"request", "status"}}), expected);
    }
}

TEST_F(HostTest, IdentitiesAreSortedForPeopleAndFilteredAsTyped) {
    PutIdentities(kIdentities);
    struct Case {
        Json filter;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, {"Anna 9", "anna 10", "Émile", "Home", "zoë"}},
        {"", {"Anna 9", "anna 10", "Émile", "Home", "zoë"}},
        {"ANN", {"Anna 9", "anna 10"}},
        {"emi", {"Émile"}},
        {"zoe", {"zoë"}},
        {"1", {"anna 10"}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        Json request = {{"request", "identities"}};
        // A null filter stands for leaving the argument out, which lists the same names as "".
        if (!c.filter.is_null()) {
            request["filter"] = c.filter;
        }
        EXPECT_EQ(Result(request), Json({{"names", c.names}})) << request.dump();
    }
}

// Without store files, reads give empty lists rather than errors; the fill fails only because the
// identity is absent.
TEST_F(HostTest, AStoreThatDoesNotExistYetHoldsNothing) {
    EXPECT_EQ(Result({{"request", "identities"}}), Json({{"names", Json::array()}}));
    EXPECT_EQ(Error({{"request", "fill"}, {"identity", "Home"}, {"fields", Json::array()}}),
              "no such identity");
    EXPECT_EQ(Result({{"request", "logins"}, {"origin", "https://example.org"}}),
              Json({{"logins", Json::array()}}));
}

TEST_F(HostTest, FillGivesOnlyTheMatchedValuesWithTheirRefs) {
    PutIdentities(kIdentities);
    const Json form =
        Json::array({Input("0:0", "text", "fname"), Input("0:1", "text", "lname"),
                     Input("0:2", "text", "comment"), Input("0:3", "email", "email")});
    const Json fills = Result({{"request", "fill"}, {"identity", "Home"}, {"fields", form}});
    // "comment" has no stored value, so its ref is left out, not sent back empty.
    EXPECT_EQ(fills, Json({{"fills",
                            {{{"ref", "0:0"}, {"value", "Anna"}},
                             {{"ref", "0:1"}, {"value", "Muster"}},
                             {{"ref", "0:3"}, {"value", "anna@example.org"}}}}}));

    // Text in any script arrives as it is stored; refs come back as given.
    const Json one = Json::array({{{"ref", 7}, {"tag", "input"}, {"name", "fname"}}});
    EXPECT_EQ(Result({{"request", "fill"}, {"identity", "Émile"}, {"fields", one}}),
              Json({{"fills", {{{"ref", 7}, {"value", "Émile"}}}}}));
    // Hidden, disabled and read-only fields are never filled.
    Json hidden = Input("h", "text", "fname");
    hidden["visible"] = false;
    Json disabled = Input("d", "text", "fname");
    disabled["disabled"] = true;
    Json readOnly = Input("r", "text", "fname");
    readOnly["readOnly"] = true;
    EXPECT_EQ(Result({{"request", "fill"},
                      {"identity", "Home"},
                      {"fields", Json::array({hidden, disabled, readOnly})}}),
              Json({{"fills", Json::array()}}));
}

TEST_F(HostTest, ArgumentsOfTheWrongShapeAreRefusedWithWhatIsWrong) {
    PutIdentities(kIdentities);
    struct Case {
        Json request;
        std::string error;
    } cases[] = {
        {{{"request", "fill"}, {"fields", Json::array()}}, "missing argument \"identity\""},
        {{{"request", "fill"}, {"identity", 3}, {"fields", Json::array()}},
         "argument \"identity\" must be a string"},
        {{{"request", "fill"}, {"identity", "Home"}}, "missing argument \"fields\""},
        {{{"request", "fill"}, {"identity", "Home"}, {"fields", "x"}},
         "\"fields\" must be a list of field descriptors"},
        {{{"request", "fill"}, {"identity", "Home"}, {"fields", {{{"tag", "input"}}}}},
         "field 0: \"ref\" is missing"},
        {{{"request", "fill"}, {"identity", "Home"}, {"fields", {{{"ref", "a"}}}}},
         "field 0: \"tag\" must be a string"},
        {{{"request", "fill"},
          {"identity", "Home"},
          {"fields", {Input("a", "text", "x"), {{"ref", "b"}, {"tag", "input"}, {"visible", 1}}}}},
         "field 1: \"visible\" must be true or false"},
        {{{"request", "fill"},
          {"identity", "Home"},
          {"fields", {{{"ref", "b"}, {"tag", "input"}, {"maxLength", 1e12}}}}},
         "field 0: \"maxLength\" must be a whole number"},
        {{{"request", "fill"},
          {"identity", "Home"},
          {"fields", {{{"ref", "b"}, {"tag", "select"}, {"options", {1}}}}}},
         "field 0: an option must be an object"},
        {{{"request", "fill"}, {"identity", "Nobody"}, {"fields", Json::array()}},
         "no such identity"},
        {{{"request", "identities"}, {"filter", 1}}, "argument \"filter\" must be a string"},
        {{{"request", "unlock"}}, "missing argument \"password\""},
        {{{"request", "logins"}}, "missing argument \"origin\""},
        {{{"request", "logins"}, {"origin", "null"}},
         "\"origin\" must be the origin of an http or https page"},
        {{{"request", "logins"}, {"origin", "https://example.org/path"}},
         "\"origin\" must be the origin of an http or https page"},
        {{{"request", "logins"}, {"origin", "file:///home"}},
         "\"origin\" must be the origin of an http or https page"},
        {{{"request", "fillLogin"}, {"origin", "https://a.org"}, {"fields", Json::array()}},
         "missing argument \"passcard\""},
        {{{"request", "saveLogin"}, {"origin", "https://a.org"}, {"username", "a"}},
         "missing argument \"password\""},
        {{{"request", "saveLogin"},
          {"origin", "https://a.org"},
          {"username", "a"},
          {"password", ""}},
         "an empty password is not saved"},
        {{{"request", "edit"}}, "missing argument \"identity\""},
        {{{"request", "edit"}, {"identity", "Nobody"}}, "no such identity"},
        {{{"request", 5}}, "\"request\" must name a request"},
        {{{"request", "Status"}}, "unknown request"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Error(c.request), c.error) << c.request.dump();
    }
}

TEST_F(HostTest, TheIdComesBackAsGiven) {
    // An id of any JSON type is echoed back, both with a result and with an error.
    for (const Json& id : {Json(7), Json("abc"), Json(nullptr), Json({{"tab", 3}})}) {
        EXPECT_EQ(Ask({{"id", id}, {"request", "lock"}}), Json({{"id", id}, {"result", true}}));
        EXPECT_EQ(Ask({{"id", id}, {"request", "nothing"}}),
                  Json({{"id", id}, {"error", "unknown request"}}));
    }
    // Called directly, without Ask adding an id, the reply carries a null id.
    EXPECT_EQ(Json::parse(host_->HandleMessage(R"({"request":"lock"})")),
              Json({{"id", nullptr}, {"result", true}}));
}

TEST_F(HostTest, AReplyLongerThanOneMegabyteIsAnErrorNotACutReply) {
    // The value of 1100 × 1024 bytes alone exceeds the 1 MB limit, so the reply is an error.
    PutIdentities({{"Big", true, {{"fname", std::string(1100 * 1024, 'x')}}}});
    const Json form = Json::array({Input("a", "text", "fname")});
    EXPECT_EQ(Ask({{"id", 4}, {"request", "fill"}, {"identity", "Big"}, {"fields", form}}),
              Json({{"id", 4}, {"error", "the reply would be longer than 1 MB"}}));
    // An id too long to come back in an error reply comes back as null.
    const std::string longId(1100 * 1024, 'i');
    // The id alone would push even the error reply past the limit, so it is replaced by null.
    EXPECT_EQ(Ask({{"id", longId}, {"request", "lock"}}),
              Json({{"id", nullptr}, {"error", "the reply would be longer than 1 MB"}}));
}

TEST_F(HostTest, ADamagedStoreIsAnErrorThatNamesTheStore) {
    qbtest::WriteFile(DataPath("QbIDStorage.cfg"), "\x05");
    qbtest::WriteFile(DataPath("QbPASStorage.cfg"), "");
    EXPECT_EQ(Error({{"request", "identities"}}), "the identity store is damaged");
    // Status reads the identity store as well, so it fails with the same message.
    EXPECT_EQ(Error({{"request", "status"}}), "the identity store is damaged");
    EXPECT_EQ(Error({{"request", "logins"}, {"origin", "https://a.org"}}),
              "the passcard store is damaged");
    EXPECT_EQ(Error({{"request", "saveLogin"},
                     {"origin", "https://a.org"},
                     {"username", "u"},
                     {"password", "p"}}),
              "the passcard store is damaged");
    // The failed saveLogin leaves the empty passcard file as it was.
    EXPECT_EQ(qbtest::ReadFile(DataPath("QbPASStorage.cfg")), "")
        << "a damaged store is left alone";
}

TEST_F(HostTest, SettingsThatCannotBeReadFailClosed) {
    PutIdentities(kIdentities);
    // Without the settings key, status, fill and unlock all fail with the settings error.
    ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenby"), ERROR_SUCCESS);
    const std::string error =
        "the master password settings failed: Error in reading from the registry!";
    EXPECT_EQ(Error({{"request", "status"}}), error);
    EXPECT_EQ(Error({{"request", "fill"},
                     {"identity", "Home"},
                     {"fields", Json::array({Input("a", "text", "fname")})}}),
              error);
    EXPECT_EQ(Error({{"request", "unlock"}, {"password", "x"}}), error);
}

}  // namespace
}  // namespace fillhosttest
