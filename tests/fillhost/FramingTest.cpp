// The built quenby-fill through pipes, as a browser runs it: frames in and out, error
// replies for bad messages, the end of the host for a broken stream, and nothing but
// frames on standard output and no value on standard error.
#include <gtest/gtest.h>

#include <cstring>

#include "HostFixture.h"
#include "HostProcess.h"
#include "system/DebugChannel.h"

namespace fillhosttest {
namespace {

using qbtest::HostProcess;

// A value distinct enough that finding it in standard error would mean a value leaked.
constexpr const char* kSecret = "Anna-secret-value";

class FramingTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The only identity's first name is the secret, so any fill reply carries it.
        PutIdentities({{"Home", true, {{"fname", kSecret}}}});
    }
};

// The four bytes of a 32-bit length in host byte order, as a frame's header.
std::string Length(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// Asks to fill field "a", named fname, of Home; its reply has id 9 and the secret as value.
const char* kFill =
    R"({"id":9,"request":"fill","identity":"Home","fields":[{"ref":"a","tag":"input","name":"fname"}]})";

TEST_F(FramingTest, EachMessageGetsItsReplyAndTheEndOfInputEndsTheHost) {
    // Opened before the host starts, so anything the host sends on the debug channel is caught.
    auto listener = sys::DebugListener::Open();
    ASSERT_NE(listener, nullptr);
    HostProcess host;
    ASSERT_TRUE(host.Started());
    // Compared as parsed JSON, so key order and spacing do not matter; the raw comparisons below
    // do check them.
    EXPECT_EQ(Json::parse(host.Ask(R"({"id":1,"request":"status"})").value_or("null")),
              Json::parse(R"({"id":1,"result":{"passwordSet":false,"promptFlag":true,
                              "unlocked":true,"identities":1,"passcards":0}})"));
    EXPECT_EQ(Json::parse(host.Ask(kFill).value_or("null")),
              Json::parse(std::string(R"({"id":9,"result":{"fills":[{"ref":"a","value":")") +
                          kSecret + "\"}]}}"));
    // A message of exactly 4 MB is still a message.
    std::string big = R"({"id":2,"request":"lock"})";
    // Pads with spaces, which JSON allows, to exactly 4 × 1024 × 1024 = 4194304 bytes. The next
    // byte is the 4194305-byte case the broken-stream test refuses.
    big.append(4u * 1024 * 1024 - big.size(), ' ');
    EXPECT_EQ(host.Ask(big), R"({"id":2,"result":true})");
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(host.RemainingOutput(), "") << "standard output carries frames only";
    EXPECT_EQ(host.Errors(), "");
    EXPECT_EQ(listener->Receive(0), std::nullopt) << "nothing on the debug channel";
}

TEST_F(FramingTest, BadMessagesGetErrorRepliesAndTheHostGoesOn) {
    // A thousand unclosed brackets: the expected reply is the depth error, not the JSON error for
    // the missing closing brackets.
    std::string deep(1000, '[');
    struct Case {
        const char* what;
        std::string message;
        std::string reply;
    } cases[] = {
        {"empty", "", R"({"id":null,"error":"the message is not valid JSON"})"},
        {"not UTF-8", "\xFF\xFE", R"({"id":null,"error":"the message is not valid UTF-8"})"},
        {"not UTF-8 in a string", "{\"id\":3,\"request\":\"status\",\"x\":\"\xC3(\"}",
         R"({"id":null,"error":"the message is not valid UTF-8"})"},
        {"an encoded surrogate", "{\"id\":3,\"x\":\"\xED\xA0\x80\"}",
         R"({"id":null,"error":"the message is not valid UTF-8"})"},
        {"not JSON", "{\"id\":3,", R"({"id":null,"error":"the message is not valid JSON"})"},
        {"text after the JSON", R"({"id":3,"request":"lock"} x)",
         R"({"id":null,"error":"the message is not valid JSON"})"},
        {"an array", "[1,2]", R"({"id":null,"error":"the message must be a JSON object"})"},
        {"a string", R"("status")", R"({"id":null,"error":"the message must be a JSON object"})"},
        {"nested too deeply", deep, R"({"id":null,"error":"the message is nested too deeply"})"},
        {"no request", R"({"id":4})", R"({"id":4,"error":"\"request\" must name a request"})"},
        {"unknown request", R"({"id":5,"request":"format disk"})",
         R"({"id":5,"error":"unknown request"})"},
        {"missing argument", R"({"id":6,"request":"fill","fields":[]})",
         R"({"id":6,"error":"missing argument \"identity\""})"},
        {"a reply over 1 MB",
         R"({"id":")" + std::string(1100 * 1024, 'i') + R"(","request":"lock"})",
         R"({"id":null,"error":"the reply would be longer than 1 MB"})"},
    };
    // One host answers every case in turn, which shows that no bad message ends it.
    HostProcess host;
    ASSERT_TRUE(host.Started());
    for (const Case& c : cases) {
        EXPECT_EQ(host.Ask(c.message), c.reply) << c.what;
    }
    // A valid request after all the bad ones still gets its normal reply.
    EXPECT_EQ(host.Ask(R"({"id":7,"request":"lock"})"), R"({"id":7,"result":true})");
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(host.Errors(), "") << "error replies are no reason to write to stderr";
}

TEST_F(FramingTest, ABrokenStreamEndsTheHostWithAMessageOnStandardError) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"cut inside the length", "\x05\x00", "the input ended inside the length of a message"},
        {"longer than 4 MB", Length(4u * 1024 * 1024 + 1) + "{}",
         "a message of 4194305 bytes announced; more than 4 MB is not a message of a browser"},
        {"a length of 4 GB", Length(0xFFFFFFFF), "a message of 4294967295 bytes announced"},
        {"cut inside the message", Length(100) + "{\"id\":1,",
         "the input ended inside a message (8 of 100 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case, because every broken stream ends its host.
        HostProcess host;
        ASSERT_TRUE(host.Started());
        // A secret value has already gone out, so the stderr check below means something.
        ASSERT_TRUE(host.Ask(kFill).has_value()) << "a value went out before the fault";
        host.Write(c.bytes);
        host.CloseInput();
        // Exit status 1 for a broken stream, unlike the 0 after a clean end of input.
        EXPECT_EQ(host.Wait(), 1);
        EXPECT_EQ(host.RemainingOutput(), "") << "no reply to a broken frame";
        EXPECT_NE(host.Errors().find("quenby-fill: " + c.message), std::string::npos)
            << host.Errors();
        EXPECT_EQ(host.Errors().find(kSecret), std::string::npos) << "no value on stderr";
    }
}

TEST_F(FramingTest, StoreFailuresReachTheBrowserAsErrorsWithoutValues) {
    HostProcess host;
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.Ask(kFill).has_value());
    const std::string store = qbtest::ReadFile(DataPath("QbIDStorage.cfg"));
    // Cuts the identity store's last byte and replaces the passcard store with a single byte,
    // after the first fill has already loaded them.
    qbtest::WriteFile(DataPath("QbIDStorage.cfg"), store.substr(0, store.size() - 1));
    qbtest::WriteFile(DataPath("QbPASStorage.cfg"), "\x01");
    EXPECT_EQ(host.Ask(kFill), R"({"id":9,"error":"the identity store is damaged"})");
    EXPECT_EQ(
        host.Ask(
            R"({"id":1,"request":"saveLogin","origin":"https://a.org","username":"u","password":"pw-value"})"),
        R"({"id":1,"error":"the passcard store is damaged"})");
    // A damaged store fails only its request; the host still ends cleanly.
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(host.Errors().find(kSecret), std::string::npos) << host.Errors();
    EXPECT_EQ(host.Errors().find("pw-value"), std::string::npos) << host.Errors();
}

}  // namespace
}  // namespace fillhosttest
