// Two processes save into one store at the same time, 200 entries each: the store
// must keep all 400, for identities and for passcards alike, whether the writers are
// two qbscript runs or the form filler's host and a script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "EntryMap.h"
#include "InstalledServer.h"
#include "StoreFiles.h"

namespace {

// Entries saved by each writer; the expected outputs "A saved 200" and "B saved 200" spell this
// number out.
constexpr int kEach = 200;

// One run of the parameterised test: the kind argument handed to save_many.js, and whether the
// entries must end up in the identity store or the passcard store.
struct WritersCase {
    const char* kind;  // the script's first argument
    bool identities;   // which store it fills
};

class ConcurrentWritersTest : public qbtest::InstalledServerTest,
                              public ::testing::WithParamInterface<WritersCase> {};
class ConcurrentWritersHostTest : public qbtest::InstalledServerTest {};

TEST_P(ConcurrentWritersTest, KeepEveryWritersEntries) {
    const WritersCase& c = GetParam();
    const std::string script = std::string(QB_SCRIPTS) + "/save_many.js";
    // Builds the shell command for one qbscript run that saves kEach entries named with the
    // prefix; its output and errors go to <prefix>.out in the test folder.
    auto writer = [&](const char* prefix) {
        return qbtest::Tool("qbscript") + " --headless '" + script + "' " + c.kind + " " + prefix +
               " " + std::to_string(kEach) + " >'" + Path(prefix) + ".out' 2>&1";
    };
    std::string out;
    registry::ResetHive();  // the scripts' processes use the hive too
    // Both writers start in the background of one subshell; its exit status is the sum of theirs,
    // so a failing writer makes it nonzero.
    const int status = qbtest::Run("(" + writer("A") + " & a=$!; " + writer("B") +
                                       " & b=$!; wait $a; sa=$?; wait $b; exit $((sa + $?)))",
                                   &out);
    // Dropped again, so the next use from this process opens the hive anew.
    registry::ResetHive();
    EXPECT_EQ(status, 0) << qbtest::ReadFile(Path("A.out")) << qbtest::ReadFile(Path("B.out"));
    EXPECT_EQ(qbtest::ReadFile(Path("A.out")), "A saved 200\n");
    EXPECT_EQ(qbtest::ReadFile(Path("B.out")), "B saved 200\n");

    // Every name "A i" and "B i" must be present with a Number field equal to i; a missing name is
    // an entry lost to the other writer.
    EntryMap entries;
    ASSERT_TRUE(store::LoadStore(c.identities ? IdentityStore() : PasscardStore(), entries));
    EXPECT_EQ(entries.GetCount(), 2u * kEach);
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = std::string(prefix) + " " + std::to_string(i);
            // Find gives nullptr for an unknown name, and the pointer it does find must itself
            // hold a field map.
            const FieldMapPtr* fields = entries.Find(name);
            ASSERT_NE(fields, nullptr) << "lost: " << name;
            ASSERT_TRUE(*fields) << name;
            std::string number;
            EXPECT_TRUE((*fields)->Lookup("Number", number)) << name;
            EXPECT_EQ(number, std::to_string(i)) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(c.identities ? PasscardStore() : IdentityStore()))
        << "the other store is not touched";
}

// The form filler's host saves logins from the browser while a script saves passcards
// of its own: the passcard store keeps both writers' passcards.
TEST_F(ConcurrentWritersHostTest, TheFormFillersHostAndAScriptKeepEachOthersPasscards) {
    std::string frames;
    for (int i = 0; i < kEach; ++i) {
        // Each request is framed as a 4-byte length in the machine's byte order followed by the
        // JSON, the framing of browser native messaging; the 200 origins all differ.
        const std::string message =
            R"({"id":)" + std::to_string(i) + R"(,"request":"saveLogin","origin":"https://site)" +
            std::to_string(i) + R"(.example","username":"anna","password":"pw"})";
        const auto length = static_cast<std::uint32_t>(message.size());
        frames.append(reinterpret_cast<const char*>(&length), sizeof length);
        frames += message;
    }
    qbtest::WriteFile(Path("logins.bin"), frames);
    // The host reads all frames from the file on stdin and writes its replies to host.out.
    const std::string host = qbtest::Tool("quenby-fill") + " <'" + Path("logins.bin") + "' >'" +
                             Path("host.out") + "' 2>'" + Path("host.err") + "'";
    const std::string script = qbtest::Tool("qbscript") + " --headless '" + QB_SCRIPTS +
                               "/save_many.js' passcards B " + std::to_string(kEach) + " >'" +
                               Path("B.out") + "' 2>&1";
    registry::ResetHive();
    const int status = qbtest::Run("(" + host + " & a=$!; " + script +
                                   " & b=$!; wait $a; sa=$?; wait $b; exit $((sa + $?)))");
    registry::ResetHive();
    ASSERT_EQ(status, 0) << qbtest::ReadFile(Path("host.err")) << qbtest::ReadFile(Path("B.out"));
    EXPECT_EQ(qbtest::ReadFile(Path("B.out")), "B saved 200\n");
    const std::string replies = qbtest::ReadFile(Path("host.out"));
    std::size_t created = 0;
    // Counts the replies that report a newly created passcard; each of the 200 logins must have
    // made one.
    for (std::size_t at = replies.find("\"created\":true"); at != std::string::npos;
         at = replies.find("\"created\":true", at + 1)) {
        ++created;
    }
    EXPECT_EQ(created, static_cast<std::size_t>(kEach)) << replies.substr(0, 400);

    EntryMap entries;
    ASSERT_TRUE(store::LoadStore(PasscardStore(), entries));
    EXPECT_EQ(entries.GetCount(), 2u * kEach);
    for (int i = 0; i < kEach; ++i) {
        // The host names a saved login after the origin's host, followed by the username in
        // parentheses.
        const std::string login = "site" + std::to_string(i) + ".example (anna)";
        EXPECT_NE(entries.Find(login), nullptr) << "lost: " << login;
        EXPECT_NE(entries.Find("B " + std::to_string(i)), nullptr) << "lost: B " << i;
    }
}

// Runs the test once per store, naming the runs Identities and Passcards.
INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWritersTest,
                         ::testing::Values(WritersCase{"identity", true},
                                           WritersCase{"passcards", false}),
                         [](const ::testing::TestParamInfo<WritersCase>& info) {
                             return std::string(info.param.identities ? "Identities" : "Passcards");
                         });

}  // namespace
