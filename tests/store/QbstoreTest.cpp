/*
 * Runs the qbstore command-line tool as a child process on files in a temporary folder and checks
 * its exit status, its output and the bytes it writes. The build command turns a JSON entry list
 * into a store file, dump turns a store back into JSON, and verify reports the first format fault
 * with its byte offset. With --plain the store bytes are not enciphered, so expected layouts can
 * be written out in hex. Several tests feed dump's output straight back to build to show the two
 * are inverses.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

using storetest::Hex;
using storetest::ToHex;

// Every helper path lives under the temporary root that TempEnvironment provides.
class QbstoreTest : public qbtest::TempEnvironment {
  protected:
    // Returns the tool's exit status: the cases below expect 0 for success, 1 for bad data and 2
    // for a malformed command line. Combined output lands in out when it is given.
    int Qbstore(const std::string& args, std::string* out = nullptr) {
        return qbtest::Run(qbtest::Tool("qbstore") + " " + args, out);
    }
    // Writes the JSON text under the root and returns its full path. It is called while the case
    // arrays are built, so every input file exists before the first run.
    std::string Json(const std::string& name, const std::string& text) {
        qbtest::WriteFile(Path(name), text);
        return Path(name);
    }
};

// The FF FF new-class tag followed by the same schema and class name bytes as kClassHeader in
// StoreArchiveTest.
const std::string kHeader =
    "FF FF 00 00 12 00 43 4D 61 70 53 74 72 69 6E 67 54 6F 53 74 72 69 6E 67";

TEST_F(QbstoreTest, BuildsTheWorkedExamplesByteForByte) {
    struct Case {
        std::string json;
        std::string hex;
    } cases[] = {
        {R"({"entries":[{"name":"Home","fields":[["City","Paris"]]}]})",
         "01 00 04 48 6F 6D 65 " + kHeader + " 01 00 04 43 69 74 79 05 50 61 72 69 73"},
        {R"({"entries":[{"name":"Home","fields":[["City","Paris"],["Zip","75001"]]},
            {"name":"Office","fields":[["City","Lyon"]]},{"name":"Work","fields":null}]})",
         "03 00 04 57 6F 72 6B 00 00 06 4F 66 66 69 63 65 " + kHeader +
             " 01 00 04 43 69 74 79 04 4C 79 6F 6E 04 48 6F 6D 65 01 80 02 00 04 43 69 74 79 05 50 "
             "61 "
             "72 69 73 03 5A 69 70 05 37 35 30 30 31"},
    };
    // Each case overwrites in.json and out.dat, so no case sees another's output.
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(Qbstore("build --plain " + Json("in.json", c.json) + " " + Path("out.dat"), &out),
                  0)
            << out;
        // Both sides go through ToHex so a mismatch prints readable bytes. The second case shows
        // the class header at Office, the first field map in file order, and the short reference
        // 01 80 at Home.
        EXPECT_EQ(ToHex(qbtest::ReadFile(Path("out.dat"))), ToHex(Hex(c.hex)));
    }
}

// Builds an enciphered store with a null field map, an empty one, and a name and field holding a
// non-ASCII letter, quotes, a newline and a tab, then dumps it and builds it again.
TEST_F(QbstoreTest, DumpShowsWhatBuildWroteAndBuildsBackTheSameBytes) {
    const std::string json =
        R"({"entries":[{"name":"Home","fields":[["City","Paris"]]},{"name":"Work","fields":null},)"
        R"({"name":"A","fields":[]},{"name":"Caf\u00e9 \"q\"","fields":[["Line\n2","tab\there"]]}]})";
    std::string out;
    ASSERT_EQ(Qbstore("build " + Json("in.json", json) + " " + Path("store.cfg"), &out), 0) << out;
    ASSERT_EQ(Qbstore("dump " + Path("store.cfg"), &out), 0) << out;
    // The dump lists Work, Café, Home, A rather than the input order; the expected text also shows
    // how quotes, newline and tab are escaped.
    EXPECT_EQ(
        out,
        R"({"entries":[{"name":"Work","fields":null},{"name":"Café \"q\"","fields":[["Line\n2","tab\there"]]},)"
        R"({"name":"Home","fields":[["City","Paris"]]},{"name":"A","fields":[]}]})"
        "\n");
    // Dumping reverses the order within a bucket and building reverses it again.
    ASSERT_EQ(Qbstore("build " + Json("again.json", out) + " " + Path("again.cfg"), &out), 0)
        << out;
    // The two reversals cancel, so the rebuilt store matches the first byte for byte.
    EXPECT_EQ(qbtest::ReadFile(Path("again.cfg")), qbtest::ReadFile(Path("store.cfg")));
    // A plain store of these 4 entries would begin with the count 04 00; differing there shows the
    // default build enciphers.
    ASSERT_NE(qbtest::ReadFile(Path("store.cfg")).substr(0, 2), std::string("\x04\x00", 2))
        << "enciphered without --plain";
}

// The explicit length 11 is needed because the literal holds NUL bytes: count 01 00, name length
// 06, the six name bytes, then 00 00 for no field map.
TEST_F(QbstoreTest, BytesThatAreNotTextSurviveAsEscapes) {
    // "\xFF\xC3" is not UTF-8; "\xEF\xBF\xBD" is a real U+FFFD.
    qbtest::WriteFile(Path("odd.dat"), std::string("\x01\x00\x06\xFF\xC3\xEF\xBF\xBD"
                                                   "A\x00\x00",
                                                   11));
    std::string out;
    ASSERT_EQ(Qbstore("dump --plain " + Path("odd.dat"), &out), 0) << out;
    EXPECT_EQ(out,
              "{\"entries\":[{\"name\":\"\\udcff\\udcc3\xEF\xBF\xBD"
              "A\",\"fields\":null}]}\n");
    ASSERT_EQ(Qbstore("build --plain " + Json("odd.json", out) + " " + Path("back.dat"), &out), 0)
        << out;
    EXPECT_EQ(qbtest::ReadFile(Path("back.dat")), qbtest::ReadFile(Path("odd.dat")));
    // With code page 1252 every byte is a character of its own, so the six name bytes become six
    // characters and nothing is escaped.
    ASSERT_EQ(Qbstore("dump --plain --codepage 1252 " + Path("odd.dat"), &out), 0) << out;
    EXPECT_EQ(out, "{\"entries\":[{\"name\":\"ÿÃï¿½A\",\"fields\":null}]}\n");
}

TEST_F(QbstoreTest, TheLastCodePointIsTextNotAByteEscape) {
    // U+10FFFF (F4 8F BF BF) next to a byte that is not text and the digits "ff".
    const std::string name =
        "\xF4\x8F\xBF\xBF\xFF"
        "ff\xF4\x8F\xBF\xBF";
    // The name is 4 + 1 + 2 + 4 = 11 bytes, written as the one-byte length after count 01 00, and
    // two NUL bytes mark no field map.
    qbtest::WriteFile(
        Path("last.dat"),
        std::string("\x01\x00", 2) + static_cast<char>(name.size()) + name + std::string(2, '\0'));
    std::string out;
    ASSERT_EQ(Qbstore("dump --plain " + Path("last.dat"), &out), 0) << out;
    EXPECT_EQ(
        out,
        "{\"entries\":[{\"name\":\"\\udbff\\udfff\\udcffff\\udbff\\udfff\",\"fields\":null}]}\n");
    ASSERT_EQ(Qbstore("build --plain " + Json("last.json", out) + " " + Path("back.dat"), &out), 0)
        << out;
    EXPECT_EQ(ToHex(qbtest::ReadFile(Path("back.dat"))), ToHex(qbtest::ReadFile(Path("last.dat"))));
    // Written raw, U+10FFFF is the same character.
    const std::string raw = "{\"entries\":[{\"name\":\"" + name.substr(0, 4) + "\\udcffff" +
                            name.substr(0, 4) + "\",\"fields\":null}]}";
    // The raw file carries U+10FFFF as its four UTF-8 bytes instead of the surrogate pair;
    // building it must give the same store.
    ASSERT_EQ(Qbstore("build --plain " + Json("raw.json", raw) + " " + Path("raw.dat"), &out), 0)
        << out;
    EXPECT_EQ(ToHex(qbtest::ReadFile(Path("raw.dat"))), ToHex(qbtest::ReadFile(Path("last.dat"))));
}

// Offsets count from the file's first byte. For example, a string length read at byte 6 follows
// the 2-byte count and the 4-byte entry A, and tag 32769 is 0x8001 read little-endian from 01 80.
TEST_F(QbstoreTest, VerifyNamesTheFaultAndItsOffset) {
    struct Case {
        std::string hex;
        int status;
        std::string message;
    } cases[] = {
        {"02 00 01 41 00 00 01 42 00 00", 0, "well-formed store of 2 entries"},
        {"00 00", 0, "well-formed store of 0 entries"},
        {"", 1, "format error at byte 0: the file is empty"},
        {"02 00 01 41 00 00 04 48 6F", 1, "format error at byte 6: a string of 4 bytes runs past"},
        {"01 00 01 41 01 80", 1, "format error at byte 4: tag 32769 refers to no class"},
        {"01 00 01 41 00 00 00", 1, "format error at byte 6: data follows the last entry"},
        {"01 00 01 41 FF FF 00 00 12 00 43 4D 61 70 53 74 72 69 6E 67 54 6F 53 74 72 69 6E 68", 1,
         "format error at byte 8: the class is not CMapStringToString"},
    };
    for (const Case& c : cases) {
        qbtest::WriteFile(Path("v.dat"), Hex(c.hex));
        std::string out;
        // The message is searched for, not compared whole, so surrounding wording may vary.
        EXPECT_EQ(Qbstore("verify --plain " + Path("v.dat"), &out), c.status) << c.hex << "\n"
                                                                              << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.hex << "\n" << out;
    }
    std::string out;
    // A file that does not exist gives status 1 with a not-found message rather than a format
    // error.
    EXPECT_EQ(Qbstore("verify " + Path("missing.cfg"), &out), 1);
    EXPECT_NE(out.find("was not found"), std::string::npos) << out;
}

// Usage errors give status 2; every JSON or encoding problem gives 1 with a message locating it,
// such as entries[0].fields[0].
TEST_F(QbstoreTest, RefusesBadInputWithAMessage) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"frob x", 2, "usage: qbstore"},
        {"dump", 2, "usage: qbstore"},
        {"build only-one", 2, "usage: qbstore"},
        {"build --plain " + Json("j1", "{\"entries\":[{\"name\":1,\"fields\":null}]}") + " o", 1,
         "a name must be a string, not a number"},
        {"build --plain " + Json("j2", "{\"entries\":[{\"name\":\"a\"}]}") + " o", 1,
         "lacks the member \"fields\""},
        {"build --plain " + Json("j3", "{\"entries\":[{\"name\":\"a\",\"fields\":[[\"k\"]]}]}") +
             " o",
         1, "a field must be an array of a key and a value"},
        {"build --plain " + Json("j4", "{\"entries\":[") + " o", 1,
         "unexpected end of the JSON text"},
        {"build --plain " + Json("j5", "{\"entries\":[{\"name\":\"a\\u0000\",\"fields\":null}]}") +
             " o",
         1, "holds a NUL character"},
        {"build --plain --codepage 1252 " +
             Json("j6", "{\"entries\":[{\"name\":\"\\u4e2d\",\"fields\":null}]}") + " o",
         1, "holds U+4E2D, which code page 1252 cannot hold"},
        {"build --plain " + Json("j7", "{\"entries\":[],\"extra\":1}") + " o", 1,
         "unknown member \"extra\""},
        {"build --plain " + Json("j8", "{\"entries\":[tru]}") + " o", 1,
         "the JSON text is not valid"},
        {"build --plain " + Json("j9", "{\"entries\":[{\"name\":\"a\",\"fields\":[[\"k\",1]]}]}") +
             " o",
         1, "a field value must be a string, not a number (at entries[0].fields[0])"},
        {"build --plain " + Json("j10", "{\"entries\":[{\"name\":\"\\udc41\",\"fields\":null}]}") +
             " o",
         1, "surrogate"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Standard input comes from /dev/null, so any read of it sees end of file at once.
        EXPECT_EQ(Qbstore(c.args + " </dev/null", &out), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
    // No case may leave an output file behind, including those that fail only after parsing, such
    // as the code-page case.
    EXPECT_FALSE(std::filesystem::exists(Path("o"))) << "nothing written after an error";
}

}  // namespace
