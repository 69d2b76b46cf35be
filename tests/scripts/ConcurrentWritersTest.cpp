// Two qbscript processes save into one store at the same time, 200 entries each: the
// store must keep all 400, for identities and for passcards alike.
#include <gtest/gtest.h>

#include <filesystem>

#include "EntryMap.h"
#include "InstalledServer.h"
#include "StoreFiles.h"

namespace {

constexpr int kEach = 200;

struct WritersCase {
    const char* kind;  // the script's first argument
    bool identities;   // which store it fills
};

class ConcurrentWritersTest : public qbtest::InstalledServerTest,
                              public ::testing::WithParamInterface<WritersCase> {};

TEST_P(ConcurrentWritersTest, KeepEveryWritersEntries) {
    const WritersCase& c = GetParam();
    const std::string script = std::string(QB_SCRIPTS) + "/save_many.js";
    auto writer = [&](const char* prefix) {
        return qbtest::Tool("qbscript") + " --headless '" + script + "' " + c.kind + " " + prefix +
               " " + std::to_string(kEach) + " >'" + Path(prefix) + ".out' 2>&1";
    };
    std::string out;
    registry::ResetHive();  // the scripts' processes use the hive too
    const int status = qbtest::Run("(" + writer("A") + " & a=$!; " + writer("B") +
                                       " & b=$!; wait $a; sa=$?; wait $b; exit $((sa + $?)))",
                                   &out);
    registry::ResetHive();
    EXPECT_EQ(status, 0) << qbtest::ReadFile(Path("A.out")) << qbtest::ReadFile(Path("B.out"));
    EXPECT_EQ(qbtest::ReadFile(Path("A.out")), "A saved 200\n");
    EXPECT_EQ(qbtest::ReadFile(Path("B.out")), "B saved 200\n");

    EntryMap entries;
    ASSERT_TRUE(store::LoadStore(c.identities ? IdentityStore() : PasscardStore(), entries));
    EXPECT_EQ(entries.GetCount(), 2u * kEach);
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = std::string(prefix) + " " + std::to_string(i);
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

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWritersTest,
                         ::testing::Values(WritersCase{"identity", true},
                                           WritersCase{"passcards", false}),
                         [](const ::testing::TestParamInfo<WritersCase>& info) {
                             return std::string(info.param.identities ? "Identities" : "Passcards");
                         });

}  // namespace
