/*
 * Checks the store's binary archive format through store::MergeArchiveFile and
 * storetest::WriteBytes: the exact bytes written for known entry maps, the escaped forms of long
 * lengths and counts, the exception cause and byte offset for each kind of malformed input, and
 * how a merge treats entries already in the map. Reads go through a file in the temporary folder,
 * and the fixture returns any CArchiveException instead of letting it escape, so cases run in
 * loops. One test measures heap use around a read of a forged entry count.
 */
#include <malloc.h>

#include <gtest/gtest.h>

#include "StoreArchive.h"
#include "StoreFiles.h"
#include "StoreFixture.h"
#include "files/Archive.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
// Under AddressSanitizer the allocator is replaced, so heap use comes from the sanitizer's own
// counter rather than from mallinfo2.
#define QUENBY_ASAN_HEAP 1
#endif
#endif

namespace {

// Bytes of heap in use now.
std::size_t HeapInUse() {
#ifdef QUENBY_ASAN_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    // glibc's bytes handed out from the arena plus those in separately mapped blocks, which is
    // where a single large allocation would go.
    return info.uordblks + info.hblkhd;
#endif
}

using storetest::Entry;
using storetest::Hex;
using storetest::ToHex;

// Schema word 00 00, name length 12 00, then the class name bytes; the FF FF new-class tag is
// written separately in front of it.
const std::string kClassHeader =
    "00 00 12 00 43 4D 61 70 53 74 72 69 6E 67 54 6F 53 74 72 69 6E 67";

class StoreArchiveTest : public qbtest::TempEnvironment {
  protected:
    // Inserts the entries in the given order and returns what WriteBytes put in out.dat.
    std::string Write(const std::vector<Entry>& entries) {
        EntryMap map;
        storetest::Fill(map, entries);
        return storetest::WriteBytes(map, Path("out.dat"));
    }
    // Reads bytes into map; returns the exception, if any.
    std::optional<CArchiveException> Read(const std::string& bytes, EntryMap& map) {
        qbtest::WriteFile(Path("in.dat"), bytes);
        try {
            // On an exception the map keeps whatever entries were completed before the fault,
            // which the malformed-input test relies on.
            store::MergeArchiveFile(Path("in.dat"), map);
        } catch (const CArchiveException& e) {
            return e;
        }
        return std::nullopt;
    }
};

TEST_F(StoreArchiveTest, WritesTheKnownLayoutsByteForByte) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;  // inserted in this order
        std::string hex;
    } cases[] = {
        {"empty list", {}, "00 00"},
        {"one entry without field map", {{"A", false, {}}}, "01 00 01 41 00 00"},
        {"one field: Home, City = Paris",
         {{"Home", true, {{"City", "Paris"}}}},
         "01 00 04 48 6F 6D 65 FF FF " + kClassHeader + " 01 00 04 43 69 74 79 05 50 61 72 69 73"},
        {"Work, Office, Home: header at the first field map in file order, then 01 80",
         {{"Home", true, {{"City", "Paris"}, {"Zip", "75001"}}},
          {"Work", false, {}},
          {"Office", true, {{"City", "Lyon"}}}},
         "03 00 04 57 6F 72 6B 00 00 06 4F 66 66 69 63 65 FF FF " + kClassHeader +
             " 01 00 04 43 69 74 79 04 4C 79 6F 6E 04 48 6F 6D 65 01 80 02 00 04 43 69 74 79 05 50 "
             "61 72 69 73 03 5A 69 70 05 37 35 30 30 31"},
        {"a field map without fields",
         {{"A", true, {}}},
         "01 00 01 41 FF FF " + kClassHeader + " 00 00"},
        {"empty name, key and value",
         {{"", true, {{"", ""}}}},
         "01 00 00 FF FF " + kClassHeader + " 01 00 00 00"},
    };
    for (const Case& c : cases) {
        // Each layout is also read back and written again; equal bytes show a load keeps enough to
        // reproduce the file.
        const std::string bytes = Write(c.entries);
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.hex))) << c.what;
        EntryMap back;
        EXPECT_FALSE(Read(bytes, back).has_value()) << c.what;
        EXPECT_EQ(storetest::WriteBytes(back, Path("again.dat")), bytes)
            << c.what << ": what is read writes back the same";
    }
}

// Lengths follow the count of 2 bytes, hence substr(2). 254 fits one byte; 255 takes the escape FF
// plus the 16-bit FF 00; 65533 is FF then FD FF; 65534 needs FF, then FF FF, then the 32-bit FE FF
// 00 00. Counts escape the same way one step up: 65535 becomes FF FF followed by a 32-bit count.
TEST_F(StoreArchiveTest, EscapesLengthsAndCountsAtTheirLimits) {
    struct Case {
        std::size_t length;
        std::string prefix;
    } strings[] = {
        {254, "FE"},
        {255, "FF FF 00"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
    };
    for (const Case& c : strings) {
        const std::string name(c.length, 'n');
        const std::string bytes = Write({{name, false, {}}});
        EXPECT_EQ(ToHex(bytes.substr(2, Hex(c.prefix).size())), ToHex(Hex(c.prefix))) << c.length;
        EntryMap back;
        ASSERT_FALSE(Read(bytes, back).has_value());
        EXPECT_NE(back.Find(name), nullptr) << c.length;
    }
    for (const auto& [count, hex] : std::vector<std::pair<std::size_t, std::string>>{
             {65534, "FE FF"}, {65535, "FF FF FF FF 00 00"}}) {
        EntryMap map;
        for (std::size_t i = 0; i < count; ++i) {
            map.SetAt(std::to_string(i), nullptr);
        }
        const std::string bytes = storetest::WriteBytes(map, Path("many.dat"));
        EXPECT_EQ(ToHex(bytes.substr(0, Hex(hex).size())), ToHex(Hex(hex))) << count;
        EntryMap back;
        ASSERT_FALSE(Read(bytes, back).has_value());
        EXPECT_EQ(back.GetCount(), count);
    }
}

// Offsets point at the item that failed. "tag cut short" is 11 = count 2 + entry A 4 + "Home" 5.
// "wrong class name" is 15, the class name length after the tag and schema. "reference back to a
// field map" is 35 = 9 + 22 header bytes + field count 2 + entry name 2.
TEST_F(StoreArchiveTest, MalformedArchivesStopWithTheOffsetAndKeepWhatWasRead) {
    const std::string home = "04 48 6F 6D 65";  // "Home"
    const std::string first = "01 41 00 00";    // entry A without field map (4 bytes)
    struct Case {
        const char* what;
        std::string hex;
        CArchiveException::Cause cause;
        std::uint64_t offset;
        std::vector<std::string> kept;
    } cases[] = {
        {"empty file", "", CArchiveException::endOfFile, 0, {}},
        {"count cut short", "02", CArchiveException::endOfFile, 0, {}},
        {"second entry missing", "02 00 " + first, CArchiveException::endOfFile, 6, {"A"}},
        {"name cut short", "02 00 " + first + " 04 48 6F", CArchiveException::endOfFile, 6, {"A"}},
        {"tag cut short",
         "02 00 " + first + " " + home + " FF",
         CArchiveException::endOfFile,
         11,
         {"A"}},
        {"4 GiB string in a small file",
         "01 00 FF FF FF FE FF FF FF 41 42",
         CArchiveException::endOfFile,
         2,
         {}},
        {"16-bit string marker",
         "01 00 FF FE FF 01 00 41 00",
         CArchiveException::genericException,
         2,
         {}},
        {"wrong class name",
         "02 00 " + first + " " + home + " FF FF 00 00 12 00 " + std::string(36, '0'),
         CArchiveException::badClass,
         15,
         {"A"}},
        {"class name of another length",
         "01 00 " + home + " FF FF 00 00 05 00 43 4D 61 70 53",
         CArchiveException::badClass,
         11,
         {}},
        {"schema 1",
         "01 00 " + home + " FF FF 01 00 " + kClassHeader.substr(6),
         CArchiveException::badSchema,
         9,
         {}},
        {"class reference without class",
         "02 00 " + first + " " + home + " 01 80 00 00",
         CArchiveException::badIndex,
         11,
         {"A"}},
        {"reference to index 0",
         "01 00 " + home + " 00 80 00 00",
         CArchiveException::badIndex,
         7,
         {}},
        {"reference back to a field map",
         "02 00 " + home + " FF FF " + kClassHeader + " 00 00 01 41 02 00",
         CArchiveException::badIndex,
         35,
         {"Home"}},
        {"long reference form",
         "01 00 " + home + " FF 7F 01 00 00 80",
         CArchiveException::badIndex,
         7,
         {}},
        {"reference to the field map's own index",
         "03 00 " + home + " FF FF " + kClassHeader + " 00 00 01 41 01 80 00 00 01 42 02 80 00 00",
         CArchiveException::badIndex,
         41,
         {"A", "Home"}},
        {"field value cut short",
         "01 00 " + home + " FF FF " + kClassHeader + " 01 00 01 4B 05 50",
         CArchiveException::endOfFile,
         35,
         {}},
    };
    for (const Case& c : cases) {
        EntryMap map;
        const auto error = Read(Hex(c.hex), map);
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_EQ(error->m_cause, c.cause) << c.what << ": " << error->what();
        EXPECT_EQ(error->m_offset, c.offset) << c.what << ": " << error->what();
        // The message must name the file read, so a user can tell which store is broken.
        EXPECT_NE(std::string(error->what()).find(Path("in.dat")), std::string::npos);
        std::vector<std::string> names;
        for (const Entry& e : storetest::Enumerate(map)) {
            names.push_back(e.name);
        }
        // Names are sorted because the map's enumeration order is not the order read.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.kept) << c.what;
    }
}

// A count promises entries; only entries actually read may take memory. A file of 1 MB
// that holds one long name and then ends used to make room for some 65000 entries
// (about 4 MB), whatever it really held.
TEST_F(StoreArchiveTest, AForgedEntryCountMakesNoRoomForEntriesThatAreNotThere) {
    // Escape FF, then FF FF, then the 32-bit length 0x00100000, exactly the 1 MiB of n written
    // after it, so the file ends where the tag would begin.
    const std::string longName = "FF FF FF 00 00 10 00";  // a name of 1 MB follows
    // The counts are 65534 in its short form and 0xFFFFFFFF behind the FF FF escape.
    for (const char* count : {"FE FF", "FF FF FF FF FF FF"}) {
        qbtest::WriteFile(Path("in.dat"), Hex(count) + Hex(longName) + std::string(1 << 20, 'n'));
        EntryMap map;
        const std::size_t before = HeapInUse();
        try {
            store::MergeArchiveFile(Path("in.dat"), map);
            ADD_FAILURE() << "the file ends before the tag";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        const std::size_t after = HeapInUse();
        EXPECT_EQ(map.GetCount(), 0u);
        // A difference below zero, when the read freed more than it kept, counts as 0. The 64 KiB
        // limit leaves room for small bookkeeping but not for a table sized by the count.
        EXPECT_LT(after > before ? after - before : 0, std::size_t{64 * 1024}) << count;
    }
}

// Entry C's tag 03 80 names class index 3, then reads field count 01 00 and the one field k = v.
TEST_F(StoreArchiveTest, ReadsTheGeneralFormsOfClassTagsThatStoresAllow) {
    // A second class header takes the next running index (3); 0x8003 then refers to it.
    const std::string bytes = Hex("03 00 01 41 FF FF " + kClassHeader + " 00 00 01 42 FF FF " +
                                  kClassHeader + " 00 00 01 43 03 80 01 00 01 6B 01 76");
    EntryMap map;
    ASSERT_FALSE(Read(bytes, map).has_value());
    const FieldMapPtr* c = map.Find("C");
    ASSERT_NE(c, nullptr);
    std::string v;
    EXPECT_TRUE((*c)->Lookup("k", v));
    EXPECT_EQ(v, "v");
}

TEST_F(StoreArchiveTest, LoadsIgnoreBytesAfterTheLastEntry) {
    EntryMap map;
    // The trailing bytes are not checked on load, unlike verify in the qbstore tool, which reports
    // data after the last entry.
    ASSERT_FALSE(Read(Hex("01 00 01 41 00 00 FF FF 00"), map).has_value());
    EXPECT_EQ(storetest::Enumerate(map), (std::vector<Entry>{{"A", false, {}}}));
}

// Home's old fields A and B are dropped whole, not merged with the file's; entries A and Work,
// absent from the file, stay untouched.
TEST_F(StoreArchiveTest, MergeReplacesInPlaceAndKeepsOtherEntries) {
    EntryMap map;
    storetest::Fill(
        map, {{"Home", true, {{"A", "1"}, {"B", "2"}}}, {"A", false, {}}, {"Work", false, {}}});
    // The file names Home (one field, the key repeated: the later value wins) and New.
    std::string bytes = Hex("02 00 04 48 6F 6D 65 FF FF " + kClassHeader +
                            " 02 00 01 43 01 31 01 43 01 32 03 4E 65 77 00 00");
    ASSERT_FALSE(Read(bytes, map).has_value());
    const std::vector<Entry> expected = {
        {"Work", false, {}}, {"New", false, {}}, {"A", false, {}}, {"Home", true, {{"C", "2"}}}};
    EXPECT_EQ(storetest::Enumerate(map), expected);
}

// Written in the order Home, Work, A; the reload enumerates Work, Home, A.
TEST_F(StoreArchiveTest, LoadingReversesTheWrittenOrderWithinABucket) {
    EntryMap written;
    storetest::Fill(written, {{"Home", false, {}}, {"Work", false, {}}, {"A", false, {}}});
    EntryMap loaded;
    ASSERT_FALSE(Read(storetest::WriteBytes(written, Path("o.dat")), loaded).has_value());
    std::vector<std::string> names;
    for (const Entry& e : storetest::Enumerate(loaded)) {
        names.push_back(e.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Work", "Home", "A"}));
}

}  // namespace
