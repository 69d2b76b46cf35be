// The checks on messages from page scripts: what passes, and why anything else does not.
#include <gtest/gtest.h>

#include "browser/bridge/BridgeRequest.h"
#include "browser/bridge/BridgeScripts.h"

namespace {

using browser::ParseRequest;

// A document id of 32 lowercase hex characters; the refusal cases show that an uppercase id or a
// three-character one names no document.
const std::string kDoc = "0123456789abcdef0123456789abcdef";

// Puts the fields after the doc member, so Message(R"("op":"detach")") yields
// {"doc":"0123…cdef","op":"detach"}.
std::string Message(const std::string& fields) {
    return R"({"doc":")" + kDoc + R"(",)" + fields + "}";
}

// Covers one message per operation at its limits: attach without "req" parses with id 0, and
// create takes 9007199254740991 (2^53−1, the largest integer a JSON double holds exactly) and
// handle 2147483647. Invoke accepts all six argument forms, undefined written as
// {"undefined":true}, and ignores the unknown "extra" member.
TEST(BridgeRequestTest, WellFormedMessagesPass) {
    const auto attach = ParseRequest(QString::fromStdString(
        Message(R"("op":"attach","url":"file:///opt/q/Resources/main.htm","top":false)")));
    ASSERT_TRUE(attach.request) << attach.problem.toStdString();
    EXPECT_EQ(attach.request->op, browser::RequestOp::Attach);
    EXPECT_EQ(attach.request->url, "file:///opt/q/Resources/main.htm");
    EXPECT_FALSE(attach.request->top);
    EXPECT_EQ(attach.request->id, 0) << "no request number: no reply wanted";

    const auto create = ParseRequest(QString::fromStdString(
        Message(R"("op":"create","req":9007199254740991,"handle":2147483647,)"
                R"("progid":"QBStorage.IdentityCtr.1")")));
    ASSERT_TRUE(create.request) << create.problem.toStdString();
    EXPECT_EQ(create.request->id, 9007199254740991);
    EXPECT_EQ(create.request->handle, 2147483647);
    EXPECT_EQ(create.request->progId, "QBStorage.IdentityCtr.1");

    const auto invoke = ParseRequest(QString::fromStdString(
        Message(R"("op":"invoke","req":3,"handle":1,"member":"GetKeyInfo","kind":"call",)"
                R"("args":["Home",1,2.5,true,null,{"undefined":true}],"extra":"ignored")")));
    ASSERT_TRUE(invoke.request) << invoke.problem.toStdString();
    EXPECT_EQ(invoke.request->member, "GetKeyInfo");
    EXPECT_EQ(invoke.request->access, browser::MemberAccess::Call);
    EXPECT_EQ(invoke.request->args.size(), 6);
}

// Each refused message must yield no request and exactly the expected problem text. The answerable
// flag records whether the parser had already read a valid doc and a non-zero req before it
// failed.
TEST(BridgeRequestTest, AnythingElseIsRefusedWithAReason) {
    struct Case {
        std::string message;
        const char* problem;
        bool answerable;  // names its document and request validly
    };
    // 256 characters are too many for a progid or a member name; both are refused with their "not
    // a ProgID" or "not a name" text.
    const std::string longName(256, 'a');
    std::string manyArgs = "[";
    // Builds "[1,1,…,1]" with 33 elements, one more than the 32 arguments allowed.
    for (int i = 0; i < 33; ++i) {
        manyArgs += i > 0 ? ",1" : "1";
    }
    manyArgs += "]";
    const Case cases[] = {
        {"", "the message is not a JSON object", false},
        {"[1]", "the message is not a JSON object", false},
        {R"({"op":"detach","doc":"ABCDEF0123456789abcdef0123456789"})",
         "the message names no document", false},
        {R"({"op":"detach","doc":"abc"})", "the message names no document", false},
        {Message(R"("op":"detach","req":0)"), "the request number is not a whole number", false},
        {Message(R"("op":"detach","req":1.5)"), "the request number is not a whole number", false},
        {Message(R"("op":"detach","req":"1")"), "the request number is not a whole number", false},
        {Message(R"("op":"explode","req":1)"), "unknown operation", true},
        {Message(R"("op":"attach","req":1,"top":true)"),
         "attach needs a url of at most 8192 characters", true},
        {Message(R"("op":"attach","req":1,"url":"x","top":1)"), "attach needs top: true or false",
         true},
        {Message(R"("op":"create","req":1,"handle":1)"), "create needs either a progid or a clsid",
         true},
        {Message(R"("op":"create","req":1,"handle":1,"progid":"A.B","clsid":"x")"),
         "create needs either a progid or a clsid", true},
        {Message(R"("op":"create","req":1,"handle":1,"progid":"1abc")"),
         "the progid is not a ProgID", true},
        {Message(R"("op":"create","req":1,"handle":1,"progid":"A B")"),
         "the progid is not a ProgID", true},
        {Message(R"("op":"create","req":1,"handle":1,"progid":")" + longName + R"(")"),
         "the progid is not a ProgID", true},
        {Message(R"("op":"create","req":1,"handle":1,"clsid":"")"), "the clsid is not a class id",
         true},
        {Message(R"("op":"create","req":1,"handle":0,"progid":"A.B")"),
         "the object handle must be a whole number from 1 to 2147483647", true},
        {Message(R"("op":"create","req":1,"handle":2147483648,"progid":"A.B")"),
         "the object handle must be a whole number from 1 to 2147483647", true},
        {Message(R"("op":"release","handle":-1)"),
         "the object handle must be a whole number from 1 to 2147483647", false},
        {Message(
             R"("op":"invoke","req":1,"handle":1,"member":"Get-Value","kind":"call","args":[])"),
         "the member name is not a name", true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":")" + longName +
                 R"(","kind":"call","args":[])"),
         "the member name is not a name", true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"put","args":[])"),
         "the kind of access must be get or call", true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call","args":{})"),
         "the arguments must be an array of at most 32", true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call","args":)" +
                 manyArgs),
         "the arguments must be an array of at most 32", true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call","args":[[1]])"),
         "argument 1 is not a string, number, boolean, null, undefined or a reference to one",
         true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call",)"
                 R"("args":["x",{"undefined":true,"more":1}])"),
         "argument 2 is not a string, number, boolean, null, undefined or a reference to one",
         true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call",)"
                 R"("args":[{"undefined":false}])"),
         "argument 1 is not a string, number, boolean, null, undefined or a reference to one",
         true},
        {Message(R"("op":"invoke","req":1,"handle":1,"member":"A","kind":"call",)"
                 R"("args":[1,{"ref":{"ref":1}}])"),
         "argument 2 is not a string, number, boolean, null, undefined or a reference to one",
         true},
        {Message(R"("op":"detach","pad":")" + std::string(1 << 20, 'x') + R"(")"),
         "the message is too long", false},
    };
    // The trace shows only the first 200 characters, because the last case carries a padding of 1
    // << 20 characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 200));
        const auto parsed = ParseRequest(QString::fromStdString(c.message));
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.problem.toStdString(), c.problem);
        // True only when the parser kept a document and a request number, e.g. "unknown operation"
        // with req 1 is answerable, while release with no req is not, though its doc is valid.
        EXPECT_EQ(!parsed.document.isEmpty() && parsed.id != 0, c.answerable);
    }
}

// ParseMessage returns one result per entry in the message. A single object is one entry. An array
// is checked entry by entry, so one bad entry does not spoil the others, and a non-object such as
// 7 gets the plain "not a JSON object" problem.
TEST(BridgeRequestTest, AMessageHoldsOneRequestOrABatchCheckedEntryByEntry) {
    const std::string call = Message(R"("op":"invoke","req":1,"handle":1,"member":"A",)"
                                     R"("kind":"get","args":[])");
    const std::string bad = Message(R"("op":"invoke","req":2,"handle":0,"member":"A",)"
                                    R"("kind":"get","args":[])");
    std::string tooMany = "[";
    // The loop runs from 0 through kMaxBatch inclusive, so it builds kMaxBatch + 1 copies, one
    // over the limit.
    for (qsizetype i = 0; i <= browser::kMaxBatch; ++i) {
        tooMany += (i > 0 ? "," : "") + call;
    }
    tooMany += "]";
    struct Case {
        std::string message;
        std::vector<std::string> problems;  // per entry; "" for one that passes
    } const cases[] = {
        {call, {""}},
        {"[" + call + "," + bad + ",7," + call + "]",
         {"", "the object handle must be a whole number from 1 to 2147483647",
          "the message is not a JSON object", ""}},
        {"[]", {}},
        {"not json", {"the message is not a JSON object"}},
        {"\"text\"", {"the message is not a JSON object"}},
        {tooMany, std::vector<std::string>(browser::kMaxBatch + 1,
                                           "the message holds more than 1024 requests")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 200));
        const auto parsed = browser::ParseMessage(QString::fromStdString(c.message));
        // Asserted first, so the loop below never indexes c.problems out of range.
        ASSERT_EQ(parsed.size(), c.problems.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].problem.toStdString(), c.problems[i]) << i;
            // A result holds a request exactly when its problem text is empty.
            EXPECT_EQ(parsed[i].request.has_value(), c.problems[i].empty()) << i;
        }
    }
}

// Shows three rules of substitution. The FOLDER value contains %TOKEN%, which stays literal
// because substitution is not re-run on inserted text. Values are inserted as quoted JavaScript
// strings, with quotes and backslashes escaped but "/" left alone. An unknown placeholder such as
// %UNKNOWN% is left as it was.
TEST(BridgeScriptsTest, PlaceholdersAreFilledInOnePassAsStringLiterals) {
    const QString filled =
        browser::FillScript(QStringLiteral("var a = %FOLDER%, b = %TOKEN%, c = %UNKNOWN%;"),
                            {{QStringLiteral("FOLDER"), QStringLiteral("/opt/%TOKEN%/\"q\"\\/")},
                             {QStringLiteral("TOKEN"), QStringLiteral("abc")}});
    EXPECT_EQ(filled.toStdString(),
              R"(var a = "/opt/%TOKEN%/\"q\"\\/", b = "abc", c = %UNKNOWN%;)");
}

}  // namespace
