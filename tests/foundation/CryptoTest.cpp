/*
 * These tests cover CCrypto, which XORs bytes with the 54-byte key kKey, so converting twice
 * restores the input. ConvertBuffer starts at key byte 0 on every call. ConvertFile walks the file
 * in 512-byte blocks, restarting the key at each block, and writes a destination that is cut to
 * the new length. A newly created destination has mode 0600, and in the Fresh mode whatever had
 * that name is replaced without following links. Open failures throw a CryptException whose
 * message names the side that failed. Paths named vssver.scc, or lying inside a vssver.scc.old
 * folder, are skipped. The qbcrypt tool wraps the same conversion.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "Crypto.h"
#include "TestEnvironment.h"

namespace {

// The bytes step by 7 modulo 256, e.g. i=0 gives 3, i=1 gives 10, i=37 gives 262&0xFF=6. The
// content is not constant, so a cipher equal to its plain text would be noticed.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return s;
}

// XORing zeros yields the key itself. With 60 bytes, indices 54 to 59 wrap to key bytes 0 to 5.
TEST(ConvertBufferTest, XorsWithTheKeyFromIndexZero) {
    unsigned char buf[60] = {};
    CCrypto crypto;
    crypto.ConvertBuffer(buf, 60);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(buf[i], static_cast<unsigned char>(CCrypto::kKey[i % 54])) << i;
    }
    crypto.ConvertBuffer(buf, 60);  // a second call starts at key byte 0 again
    for (unsigned char b : buf) {
        EXPECT_EQ(b, 0);
    }
    unsigned char same = 'Q';  // the byte equal to its key byte gives zero
    crypto.ConvertBuffer(&same, 1);
    EXPECT_EQ(same, 0);
}

// A null buffer and lengths of zero or below must all be no-ops that leave the buffer as it was.
// The length is a signed type, so -3 is a real input.
TEST(ConvertBufferTest, NullOrNonPositiveLengthsChangeNothing) {
    unsigned char buf[4] = {1, 2, 3, 4};
    CCrypto crypto;
    crypto.ConvertBuffer(nullptr, 4);
    crypto.ConvertBuffer(buf, 0);
    crypto.ConvertBuffer(buf, -3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), std::string("\1\2\3\4", 4));
}

class ConvertFileTest : public qbtest::TempEnvironment {
  protected:
    // The helper writes the plain text to "in", converts it into "out" and returns what landed
    // there.
    std::string Convert(const std::string& plain) {
        qbtest::WriteFile(Path("in"), plain);
        CCrypto().ConvertFile(Path("in"), Path("out"));
        return qbtest::ReadFile(Path("out"));
    }
};

// Zero input makes the cipher equal to the key stream, indexed by the position inside the 512-byte
// block, then modulo 54.
TEST_F(ConvertFileTest, KeyRestartsAtEvery512ByteBlock) {
    const std::string cipher = Convert(std::string(600, '\0'));
    ASSERT_EQ(cipher.size(), 600u);
    for (std::size_t p = 0; p < 600; ++p) {
        ASSERT_EQ(cipher[p], CCrypto::kKey[(p % 512) % 54]) << p;
    }
    // 511 % 54 = 25. At 512 a new block restarts at key byte 0. For 599, (599-512) = 87 and 87 %
    // 54 = 33.
    EXPECT_EQ(cipher[511], CCrypto::kKey[25]);
    EXPECT_EQ(cipher[512], CCrypto::kKey[0]);
    EXPECT_EQ(cipher[599], CCrypto::kKey[33]);
}

TEST_F(ConvertFileTest, TwiceRestoresTheBytesForManySizes) {
    // The sizes sit on both sides of the 512-byte block edge and of 65536, plus an empty file.
    for (std::size_t n : {0u, 1u, 511u, 512u, 513u, 65536u, 65537u, 200000u}) {
        const std::string plain = Pattern(n);
        const std::string cipher = Convert(plain);
        ASSERT_EQ(cipher.size(), n);
        qbtest::WriteFile(Path("in"), cipher);
        CCrypto().ConvertFile(Path("in"), Path("back"));
        EXPECT_EQ(qbtest::ReadFile(Path("back")), plain) << n;
    }
}

// Writing 3 bytes over a 5000-byte file must leave 3 bytes, not the old tail. After removal, the
// created file must be private (0600).
TEST_F(ConvertFileTest, ExistingLongerDestinationIsTruncatedAndNewOneIsPrivate) {
    qbtest::WriteFile(Path("out"), std::string(5000, 'x'));
    EXPECT_EQ(Convert("abc").size(), 3u);
    std::filesystem::remove(Path("out"));
    Convert("abc");
    struct stat st {};
    ASSERT_EQ(::stat(Path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A match needs exactly these lowercase names: VSSVER.SCC is converted. A skipped file produces no
// destination and no exception.
TEST_F(ConvertFileTest, SourceControlFilesAreSkippedCaseSensitively) {
    std::filesystem::create_directories(Path("vssver.scc.old"));
    qbtest::WriteFile(Path("vssver.scc"), "x");
    qbtest::WriteFile(Path("vssver.scc.old/page"), "x");
    qbtest::WriteFile(Path("VSSVER.SCC"), "x");
    CCrypto crypto;
    crypto.ConvertFile(Path("vssver.scc"), Path("a"));
    crypto.ConvertFile(Path("vssver.scc.old/page"), Path("b"));
    crypto.ConvertFile(Path("VSSVER.SCC"), Path("c"));
    EXPECT_FALSE(std::filesystem::exists(Path("a")));
    EXPECT_FALSE(std::filesystem::exists(Path("b")));
    EXPECT_TRUE(std::filesystem::exists(Path("c")));
}

// The destination is refused when it names the source, even spelled as "./in". A failing source is
// detected without the existing "out" being truncated, and neither file changes in any case.
TEST_F(ConvertFileTest, OpenFailuresThrowTheirMessageAndTouchNothing) {
    qbtest::WriteFile(Path("out"), "keep");
    qbtest::WriteFile(Path("in"), "plain");
    struct Case {
        std::string source, destination, message;
    } cases[] = {
        {Path("missing"), Path("out"), "Error opening Source file!\n"},
        {Path("in"), Path("no/folder/out"), "Error opening Destination file!\n"},
        {Path("in"), Path("in"), "Error opening Destination file!\n"},  // onto itself
        {Path("in"), Path("./in"), "Error opening Destination file!\n"},
    };
    for (const Case& c : cases) {
        try {
            CCrypto().ConvertFile(c.source, c.destination);
            ADD_FAILURE() << "no exception for " << c.destination;
        } catch (const CryptException& e) {
            EXPECT_EQ(e.m_strMessage, c.message);
        }
    }
    EXPECT_EQ(qbtest::ReadFile(Path("out")), "keep");
    EXPECT_EQ(qbtest::ReadFile(Path("in")), "plain");
}

// Without Fresh, a read-only destination is not replaced; it throws and keeps its old content.
TEST_F(ConvertFileTest, ReadOnlyDestinationIsRefused) {
    qbtest::WriteFile(Path("in"), "plain");
    qbtest::WriteFile(Path("out"), "old");
    ::chmod(Path("out").c_str(), 0444);
    EXPECT_THROW(CCrypto().ConvertFile(Path("in"), Path("out")), CryptException);
    EXPECT_EQ(qbtest::ReadFile(Path("out")), "old");
}

// With Fresh, the result must be a regular file of mode 0600 that deciphers to the plain text. A
// link's target is never written, a dangling link creates no "planted", and a link to the source
// leaves the source intact.
TEST_F(ConvertFileTest, AFreshDestinationReplacesWhateverHadItsNameWithoutFollowingLinks) {
    qbtest::WriteFile(Path("in"), "plain");
    qbtest::WriteFile(Path("precious"), "the user's own file");
    struct Case {
        const char* what;
        void (*plant)(const std::string& out, const std::string& root);
    } cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"a stale read-only file",
         [](const std::string& out, const std::string&) {
             qbtest::WriteFile(out, "stale and long");
             ::chmod(out.c_str(), 0444);
         }},
        {"a link to a file of the user's",
         [](const std::string& out, const std::string& root) {
             std::filesystem::create_symlink(root + "/precious", out);
         }},
        {"a link that leads nowhere",
         [](const std::string& out, const std::string& root) {
             std::filesystem::create_symlink(root + "/planted", out);
         }},
        {"a link to the source",
         [](const std::string& out, const std::string& root) {
             std::filesystem::create_symlink(root + "/in", out);
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path("out"));
        c.plant(Path("out"), root().string());
        CCrypto().ConvertFile(Path("in"), Path("out"), CCrypto::Destination::Fresh);
        struct stat st {};
        ASSERT_EQ(::lstat(Path("out").c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
        std::string back = qbtest::ReadFile(Path("out"));
        // One ConvertBuffer call deciphers the whole file because it is shorter than one 512-byte
        // block, so the key positions match.
        CCrypto().ConvertBuffer(reinterpret_cast<unsigned char*>(back.data()),
                                static_cast<short>(back.size()));
        EXPECT_EQ(back, "plain") << c.what;
    }
    EXPECT_EQ(qbtest::ReadFile(Path("precious")), "the user's own file");
    EXPECT_EQ(qbtest::ReadFile(Path("in")), "plain");
    EXPECT_FALSE(std::filesystem::exists(Path("planted")));
}

// The qbcrypt tool takes a source and a destination. It exits 0 on success, and 1 when the source
// can't be opened (printing the exception message) or when arguments are missing.
TEST_F(ConvertFileTest, QbcryptToolRoundTripsAndReportsErrors) {
    const std::string plain = Pattern(1500);
    qbtest::WriteFile(Path("page.htm"), plain);
    const std::string tool = qbtest::Tool("qbcrypt");
    ASSERT_EQ(qbtest::Run(tool + " " + Path("page.htm") + " " + Path("page.tfl")), 0);
    ASSERT_EQ(qbtest::Run(tool + " " + Path("page.tfl") + " " + Path("again.htm")), 0);
    EXPECT_EQ(qbtest::ReadFile(Path("again.htm")), plain);
    EXPECT_NE(qbtest::ReadFile(Path("page.tfl")), plain);
    std::string out;
    EXPECT_EQ(qbtest::Run(tool + " " + Path("nope") + " " + Path("x"), &out), 1);
    EXPECT_EQ(out, "Error opening Source file!\n");
    EXPECT_EQ(qbtest::Run(tool, &out), 1);
}

}  // namespace
