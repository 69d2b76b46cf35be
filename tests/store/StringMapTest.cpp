/*
 * Tests of the string map's two hashes and its order. EnumerationHash and BucketOf decide where a
 * key is enumerated, while SipHash24, keyed by DrawSipKey, is tested as its own keyed hash.
 * CMapStringToString enumerates buckets in ascending order, newest key first within a bucket, and
 * a replaced key keeps its place. A random run checks it against a model of 17 newest-first lists.
 * Positions end when the key set changes, and StringMap<T> destroys the values it replaces or
 * removes.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EnumerationHash.h"
#include "IndexHash.h"
#include "MapStringToString.h"
#include "StringMap.h"

namespace {

std::vector<std::string> Keys(const CMapStringToString& map) {
    std::vector<std::string> keys;
    POSITION pos = map.GetStartPosition();
    std::string k;
    std::string v;
    // GetNextAssoc returns false once the position has ended, so the loop collects every key in
    // enumeration order.
    while (map.GetNextAssoc(pos, k, v)) {
        keys.push_back(k);
    }
    return keys;
}

TEST(EnumerationHashTest, HashesSignedBytesTimes33) {
    struct Case {
        std::string key;
        std::uint32_t hash;
        std::uint32_t bucket;
    } cases[] = {
        {"Home", 2712041, 14},
        {"Work", 3251267, 0},
        {"Office", 3216443276u, 11},
        {"A", 65, 14},
        {"", 0, 0},
        {"home", 3862025, 16},
        {"\xE9", 4294967273u, 12},  // 0xE9 counts as -23
        {"Caf\xC3\xA9", 83051574, 12},
    };
    // Each hash is h = h * 33 + the signed byte, starting at 0. For "Home": 72, then 72*33+111 =
    // 2487, then 82180, then 2712041. The bucket in the table is the hash mod 17: 2712041 gives
    // 14, and "A" = 65 also gives 14.
    for (const Case& c : cases) {
        EXPECT_EQ(store::EnumerationHash(c.key), c.hash) << c.key;
        EXPECT_EQ(store::BucketOf(c.key), c.bucket) << c.key;
    }
}

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, message 00 01 .. (n-1).
TEST(IndexHashTest, SipHashGivesTheReferenceVectors) {
    store::SipKey key{};
    // The key bytes count up from 0 to 15.
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i);
    }
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {1, 0x74f839c593dc67fdULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    std::string message;
    // The message holds the bytes 0 to 63, and each case hashes a prefix of the given length from
    // it, including the empty prefix.
    for (char c = 0; c < 64; ++c) {
        message.push_back(c);
    }
    for (const auto& c : cases) {
        EXPECT_EQ(store::SipHash24(key, std::string_view(message).substr(0, c.length)), c.hash)
            << c.length;
    }
}

// Keys are drawn afresh (a constant or unset key would let a file be crafted against it).
TEST(IndexHashTest, EveryProcessDrawsItsOwnKey) {
    const store::SipKey a = store::DrawSipKey();
    const store::SipKey b = store::DrawSipKey();
    // Two draws in one process must differ, and the same name must hash differently under each of
    // them.
    EXPECT_NE(a, b);
    EXPECT_NE(a, store::SipKey{});
    EXPECT_NE(store::SipHash24(a, "Home"), store::SipHash24(b, "Home"));
}

// Names that collide in the low bits of an unkeyed hash (as a crafted store's names
// would) are found, replaced and removed like any others, and keep the stored order.
TEST(IndexHashTest, NamesCraftedAgainstAnUnkeyedHashBehaveLikeAnyOthers) {
    std::vector<std::string> names;
    // Draws names until 300 of them have a low byte of zero in std::hash, so they would all share
    // one slot of a 256-way unkeyed table.
    for (int i = 0; names.size() < 300; ++i) {
        std::string name = "n" + std::to_string(i);
        if ((std::hash<std::string_view>{}(name)&0xff) == 0) {
            names.push_back(std::move(name));
        }
    }
    CMapStringToString map;
    std::array<std::vector<std::string>, store::kBucketCount> buckets;
    for (const std::string& name : names) {
        map.SetAt(name, "v" + name);
        // The expected order puts each name at the front of its bucket, because newer keys are
        // enumerated first.
        buckets[store::BucketOf(name)].insert(buckets[store::BucketOf(name)].begin(), name);
    }
    std::vector<std::string> order;
    for (const auto& bucket : buckets) {
        order.insert(order.end(), bucket.begin(), bucket.end());
    }
    EXPECT_EQ(Keys(map), order);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string value;
        ASSERT_TRUE(map.Lookup(names[i], value)) << names[i];
        EXPECT_EQ(value, "v" + names[i]);
        // Every even-indexed name is removed right after its lookup, so afterwards only the
        // odd-indexed ones may be found.
        if (i % 2 == 0) {
            EXPECT_TRUE(map.RemoveKey(names[i]));
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string value;
        EXPECT_EQ(map.Lookup(names[i], value), i % 2 == 1) << names[i];
    }
}

TEST(StringMapTest, EnumerationFollowsBucketsAndRecency) {
    struct Step {
        char op;  // '+' set, '-' remove
        std::string key;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> order;
    } cases[] = {
        {"buckets ascending, newest first within one",
         {{'+', "Home"}, {'+', "Work"}, {'+', "A"}},
         {"Work", "A", "Home"}},
        {"replacing keeps the place", {{'+', "Home"}, {'+', "A"}, {'+', "Home"}}, {"A", "Home"}},
        {"re-inserting puts it first",
         {{'+', "Home"}, {'+', "A"}, {'-', "Home"}, {'+', "Home"}},
         {"Home", "A"}},
        {"case matters, empty key valid",
         {{'+', "home"}, {'+', "Home"}, {'+', ""}},
         {"", "Home", "home"}},
        {"removing a missing key changes nothing", {{'+', "A"}, {'-', "B"}}, {"A"}},
    };
    // In the first case, Work lands in bucket 0 and both Home and A land in bucket 14, with A
    // newer, which gives Work, A, Home. Removing Home and setting it again makes it the newest in
    // its bucket.
    for (const Case& c : cases) {
        CMapStringToString map;
        for (const Step& s : c.steps) {
            if (s.op == '+') {
                map.SetAt(s.key, "v");
            } else {
                map.RemoveKey(s.key);
            }
        }
        EXPECT_EQ(Keys(map), c.order) << c.what;
        EXPECT_EQ(map.GetCount(), c.order.size()) << c.what;
    }
}

// Random operations against a plain model of 17 newest-first lists: order, lookups and
// counts must agree at every step, across index growth and removals.
TEST(StringMapTest, AgreesWithAModelOfBucketsUnderRandomChanges) {
    std::mt19937 rng(20240611);
    std::array<std::vector<std::string>, 17> model;
    std::map<std::string, std::string> values;
    CMapStringToString map;
    auto modelOrder = [&] {
        std::vector<std::string> order;
        for (const auto& bucket : model) {
            order.insert(order.end(), bucket.begin(), bucket.end());
        }
        return order;
    };
    for (int step = 0; step < 20000; ++step) {
        // For the first 10000 steps, keys are drawn from 3000 names so that the map grows. After
        // that, 40 names give frequent replaces, removes and re-inserts.
        const std::string key = "k" + std::to_string(rng() % (step < 10000 ? 3000 : 40));
        auto& bucket = model[store::BucketOf(key)];
        // 0–5 sets (60%), 6–8 removes (30%), and 9 clears everything, but only on a step divisible
        // by 997.
        const unsigned op = rng() % 10;
        if (op < 6) {
            const std::string value = std::to_string(step);
            // Only a new key goes to the front of its bucket. Replacing the value of an existing
            // key leaves the model's order unchanged.
            if (values.count(key) == 0) {
                bucket.insert(bucket.begin(), key);
            }
            values[key] = value;
            map.SetAt(key, value);
        } else if (op < 9) {
            const bool present = values.erase(key) > 0;
            if (present) {
                bucket.erase(std::find(bucket.begin(), bucket.end(), key));
            }
            EXPECT_EQ(map.RemoveKey(key), present);
        } else if (step % 997 == 0) {
            map.RemoveAll();
            values.clear();
            for (auto& b : model) {
                b.clear();
            }
        }
        // The probe is drawn separately from the changed key, so lookups of absent keys are
        // checked as well.
        const std::string probe = "k" + std::to_string(rng() % 3000);
        std::string found;
        ASSERT_EQ(map.Lookup(probe, found), values.count(probe) == 1) << probe << " at " << step;
        if (values.count(probe) == 1) {
            ASSERT_EQ(found, values[probe]);
        }
        ASSERT_EQ(map.GetCount(), values.size());
        // Lookups and the count are checked at every step, and the whole enumeration every 500
        // steps and once more at the end.
        if (step % 500 == 0) {
            ASSERT_EQ(Keys(map), modelOrder()) << "at step " << step;
        }
    }
    EXPECT_EQ(Keys(map), modelOrder());
}

TEST(StringMapTest, PositionsEndAfterTheKeySetChanges) {
    struct Case {
        const char* what;
        void (*change)(CMapStringToString&);
        bool continues;
    } cases[] = {
        {"a key added", [](CMapStringToString& m) { m.SetAt("New", "x"); }, false},
        {"a key removed", [](CMapStringToString& m) { m.RemoveKey("Home"); }, false},
        {"all removed", [](CMapStringToString& m) { m.RemoveAll(); }, false},
        {"a missing key removed", [](CMapStringToString& m) { m.RemoveKey("None"); }, true},
        {"a value replaced", [](CMapStringToString& m) { m.SetAt("Home", "other"); }, true},
    };
    for (const Case& c : cases) {
        CMapStringToString map;
        for (const char* k : {"Home", "Work", "A"}) {
            map.SetAt(k, "v");
        }
        POSITION pos = map.GetStartPosition();
        std::string key;
        std::string value;
        ASSERT_TRUE(map.GetNextAssoc(pos, key, value));
        // Work comes first because it is alone in bucket 0.
        EXPECT_EQ(key, "Work");
        // A change to the key set ends the position. Replacing a value or removing a missing key
        // does not, and enumeration then goes on to A and Home.
        c.change(map);
        if (c.continues) {
            EXPECT_TRUE(map.GetNextAssoc(pos, key, value)) << c.what;
            EXPECT_EQ(key, "A") << c.what;
            EXPECT_TRUE(map.GetNextAssoc(pos, key, value)) << c.what;
            EXPECT_EQ(key, "Home") << c.what;
            EXPECT_EQ(value, c.what == std::string("a value replaced") ? "other" : "v");
        }
        EXPECT_FALSE(map.GetNextAssoc(pos, key, value)) << c.what;
        // An ended position is null, and passing it again keeps returning false.
        EXPECT_TRUE(pos == nullptr) << c.what;
        EXPECT_FALSE(map.GetNextAssoc(pos, key, value)) << "an ended position stays ended";
    }
}

TEST(StringMapTest, StartOfAnEmptyMapAndForeignPositionsAreEnded) {
    CMapStringToString empty;
    POSITION pos = empty.GetStartPosition();
    EXPECT_TRUE(pos == nullptr);
    std::string k = "untouched";
    std::string v;
    // On false, the key is left untouched.
    EXPECT_FALSE(empty.GetNextAssoc(pos, k, v));
    EXPECT_EQ(k, "untouched");

    CMapStringToString one;
    one.SetAt("A", "1");
    POSITION foreign = one.GetStartPosition();
    EXPECT_TRUE(foreign != nullptr);
    empty.SetAt("B", "2");
    // The position came from `one`. Used on another map that now holds a key, it ends instead of
    // yielding that key.
    EXPECT_FALSE(empty.GetNextAssoc(foreign, k, v)) << "a position of another map";
    EXPECT_TRUE(foreign == nullptr);

    POSITION last = one.GetStartPosition();
    ASSERT_TRUE(one.GetNextAssoc(last, k, v));
    EXPECT_TRUE(last == nullptr) << "the step that returns the last key ends the position";
}

TEST(StringMapTest, OwnsItsValues) {
    // Values that count their own destruction: replacing and removing destroy exactly once.
    struct Counted {
        // A moved-from value has a null count, so destroying temporaries and moved-from shells
        // adds nothing and only held values are counted.
        explicit Counted(int* n = nullptr) : count(n) {}
        Counted(Counted&& o) noexcept : count(std::exchange(o.count, nullptr)) {}
        Counted& operator=(Counted&& o) noexcept {
            Drop();
            count = std::exchange(o.count, nullptr);
            return *this;
        }
        ~Counted() { Drop(); }
        void Drop() {
            if (count != nullptr) {
                ++*count;
            }
            count = nullptr;
        }
        int* count;
    };
    int destroyed = 0;
    {
        StringMap<Counted> map;
        map.SetAt("a", Counted(&destroyed));
        map.SetAt("b", Counted(&destroyed));
        // Replacing "a" destroys the old value once (1). The temporary's count was moved into the
        // map, so its own destruction is not counted.
        map.SetAt("a", Counted(&destroyed));
        EXPECT_EQ(destroyed, 1) << "replaced";
        map.RemoveKey("b");
        EXPECT_EQ(destroyed, 2) << "removed";
    }
    // The map's destruction destroys the one value left, "a", for a total of 3.
    EXPECT_EQ(destroyed, 3) << "the map's own destruction";
}

}  // namespace
