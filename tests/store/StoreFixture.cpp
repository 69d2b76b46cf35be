/*
 * Helpers that turn Entry lists into EntryMap contents and back, convert between bytes and hex
 * text, and give the store fixture its installation. PutStore and ReadStoreFile pass each store
 * through a temporary plaintext file in the test root: PutStore writes the archive and then
 * enciphers it into the Data folder with CCrypto::ConvertFile, while ReadStoreFile deciphers first
 * and then merges the archive. SetUp builds install/Data, points the registry value Path at
 * install, and then installs the scripted UI backend and the module state guard. TearDown releases
 * these in reverse order.
 */
#include "StoreFixture.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "Crypto.h"
#include "StoreArchive.h"
#include "StoreFiles.h"
#include "files/Archive.h"
#include "files/File.h"

namespace storetest {

// Keeps only the hex digits and reads them in pairs, so "02 00, 41" gives the bytes 0x02, 0x00,
// 0x41.
std::string Hex(const std::string& hex) {
    std::string out;
    std::string digits;
    for (const char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            digits += c;
        }
    }
    // The test i + 1 < size drops a lone trailing digit: "41 4" gives one byte, 0x41.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) {
            out += ' ';
        }
        // High nibble first, then low: the byte 0x4F becomes "4F", and bytes are separated by
        // single spaces.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<Entry> Enumerate(const EntryMap& entries) {
    std::vector<Entry> out;
    POSITION pos = entries.GetStartPosition();
    std::string_view name;
    const FieldMapPtr* fields = nullptr;
    while (entries.GetNextAssoc(pos, name, fields)) {
        // A null field map becomes hasFields false with no fields, which is how an entry without
        // fields is told apart from one with an empty map.
        Entry e{std::string(name), *fields != nullptr, {}};
        if (*fields) {
            POSITION fp = (*fields)->GetStartPosition();
            std::string k;
            std::string v;
            while ((*fields)->GetNextAssoc(fp, k, v)) {
                e.fields.emplace_back(k, v);
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Entries without fields are stored with an empty FieldMapPtr. The others get a fresh map filled
// in the order given.
void Fill(EntryMap& map, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        FieldMapPtr fields;
        if (e.hasFields) {
            fields = std::make_unique<CMapStringToString>();
            for (const auto& [k, v] : e.fields) {
                fields->SetAt(k, v);
            }
        }
        map.SetAt(e.name, std::move(fields));
    }
}

bool operator==(const Entry& a, const Entry& b) {
    // The fields are compared as a vector, so the same pairs in a different enumeration order are
    // unequal.
    return a.name == b.name && a.hasFields == b.hasFields && a.fields == b.fields;
}

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    os << '{' << e.name;
    if (!e.hasFields) {
        return os << " (no fields)}";
    }
    for (const auto& [k, v] : e.fields) {
        os << ' ' << k << '=' << v;
    }
    return os << '}';
}

std::string WriteBytes(const EntryMap& entries, const std::string& path) {
    store::WriteArchiveFile(path, entries);
    return qbtest::ReadFile(path);
}

void StoreTest::SetUp() {
    TempEnvironment::SetUp();
    std::filesystem::create_directories(root() / "install" / "Data");
    SetString("SOFTWARE\\Quenby\\AppPath", "Path", Path("install"));
    scopedUi_ = std::make_unique<ui::ScopedBackend>(ui_);
    module_ = std::make_unique<ui::ModuleStateGuard>(ServerModule());
}

void StoreTest::TearDown() {
    // The module guard and the UI backend are released before the temporary environment, the
    // reverse of SetUp.
    module_.reset();
    scopedUi_.reset();
    TempEnvironment::TearDown();
}

std::vector<std::string> FilesWithoutLocks(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Lock files stay beside the stores, so they are skipped. Sorting makes the result
        // independent of directory order.
        if (entry.path().extension() != ".lock") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> StoreTest::DataFiles() const {
    return FilesWithoutLocks(Path("install/Data"));
}

void StoreTest::PutStore(const std::string& file, const std::vector<Entry>& entries) {
    EntryMap map;
    Fill(map, entries);
    // The plaintext goes to the test root, outside Data, and is removed once it has been
    // enciphered, so DataFiles never sees it.
    const std::string plain = Path("put.plain");
    store::WriteArchiveFile(plain, map);
    CCrypto().ConvertFile(plain, DataPath(file));
    std::filesystem::remove(plain);
}

std::vector<Entry> StoreTest::ReadStoreFile(const std::string& file) {
    const std::string plain = Path("read.plain");
    CCrypto().ConvertFile(DataPath(file), plain);
    EntryMap map;
    store::MergeArchiveFile(plain, map);
    std::filesystem::remove(plain);
    return Enumerate(map);
}

}  // namespace storetest
