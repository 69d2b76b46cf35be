/*
 * The helper loads a CHM help file whole and indexes its directory. The constructor checks the
 * ITSF and ITSP headers, walks each directory chunk and parses the listing (PMGL) chunks into
 * entries_, which maps names to section, offset and length. ReadUncompressed then cuts out the
 * bytes of an entry in section 0, counted from content0_. ReadHeaders must run first, because it
 * sets directory_, chunkSize_ and content0_, which the chunk walk depends on. Any failure goes
 * through Fail, which keeps only the first problem, and parsing stops there; entries read before
 * the failure remain.
 */
#include "ChmDirectory.h"

#include <fstream>
#include <iterator>

namespace helptest {
namespace {

// Bytes are read little-endian, starting from the last byte: 01 02 becomes 0x0201.
std::uint64_t Little(const std::string& bytes, std::uint64_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// A CHM "ENCINT": 7 bits a byte, most significant first, the high bit saying more
// follow. nullopt when it runs past `end`.
std::optional<std::uint64_t> EncInt(const std::string& bytes, std::uint64_t* at,
                                    std::uint64_t end) {
    // For example, 0x81 0x05 gives (1 << 7) | 5 = 133.
    std::uint64_t value = 0;
    while (*at < end) {
        const auto byte = static_cast<unsigned char>(bytes[(*at)++]);
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

ChmDirectory::ChmDirectory(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    // An unopenable file yields no bytes. An empty readable file falls through to the signature
    // check.
    if (!in && bytes_.empty()) {
        Fail("cannot read " + path);
        return;
    }
    if (!ReadHeaders()) {
        return;
    }
    // The chunk count sits in the ITSP header at offset 0x2C, and the chunks start right after
    // that header.
    const std::uint64_t chunks = Little(bytes_, directory_ + 0x2C, 4);
    const std::uint64_t headerLength = Little(bytes_, directory_ + 8, 4);
    for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t start = directory_ + headerLength + i * chunkSize_;
        // Every chunk must lie wholly inside the file before it is parsed.
        if (start + chunkSize_ > bytes_.size()) {
            Fail("directory chunk " + std::to_string(i) + " runs past the end of the file");
            return;
        }
        // Chunks other than listing chunks are skipped.
        if (bytes_.compare(start, 4, "PMGL") == 0 && !ReadListingChunk(start)) {
            return;
        }
    }
    if (entries_.empty()) {
        Fail("the directory lists no file");
    }
}

// Fail returns false so that callers can write "return Fail(...)".
bool ChmDirectory::Fail(const std::string& problem) {
    if (problem_.empty()) {
        problem_ = problem;
    }
    return false;
}

bool ChmDirectory::ReadHeaders() {
    // 0x60 is the smallest size holding the last field read, 8 bytes at 0x58.
    if (bytes_.size() < 0x60 || bytes_.compare(0, 4, "ITSF") != 0) {
        return Fail("no ITSF signature");
    }
    version_ = static_cast<std::uint32_t>(Little(bytes_, 4, 4));
    const std::uint64_t headerLength = Little(bytes_, 8, 4);
    if ((version_ != 2 && version_ != 3) || headerLength > bytes_.size()) {
        return Fail("ITSF version " + std::to_string(version_) + " with a header of " +
                    std::to_string(headerLength) + " bytes");
    }
    // The header section table: section 0 (file size), section 1 (the directory).
    directory_ = Little(bytes_, 0x48, 8);
    const std::uint64_t directoryLength = Little(bytes_, 0x50, 8);
    // Only version 3 stores the offset of content section 0 at 0x58. For version 2, the content
    // begins right after the directory.
    content0_ = version_ == 3 ? Little(bytes_, 0x58, 8) : directory_ + directoryLength;
    if (directory_ + directoryLength > bytes_.size() || content0_ > bytes_.size()) {
        return Fail("the header sections lie outside the file");
    }
    if (bytes_.compare(directory_, 4, "ITSP") != 0 || Little(bytes_, directory_ + 4, 4) != 1) {
        return Fail("no ITSP directory header of version 1");
    }
    chunkSize_ = static_cast<std::uint32_t>(Little(bytes_, directory_ + 0x10, 4));
    if (chunkSize_ < 0x20 || chunkSize_ > directoryLength) {
        return Fail("directory chunks of " + std::to_string(chunkSize_) + " bytes");
    }
    return true;
}

bool ChmDirectory::ReadListingChunk(std::uint64_t start) {
    const std::uint64_t freeSpace = Little(bytes_, start + 4, 4);
    // The listing header takes 0x14 bytes, and the free space sits at the chunk's end. Entries
    // therefore run from start+0x14 up to end.
    if (freeSpace > chunkSize_ - 0x14) {
        return Fail("a listing chunk with more free space than room");
    }
    const std::uint64_t end = start + chunkSize_ - freeSpace;
    std::uint64_t at = start + 0x14;
    while (at < end) {
        const auto nameLength = EncInt(bytes_, &at, end);
        if (!nameLength || at + *nameLength > end) {
            return Fail("a directory entry runs past its chunk");
        }
        const std::string name = bytes_.substr(at, *nameLength);
        at += *nameLength;
        const auto section = EncInt(bytes_, &at, end);
        // Each field is read only if the one before it succeeded. A missing length therefore
        // stands for any field that ran past the chunk.
        const auto offset = section ? EncInt(bytes_, &at, end) : std::nullopt;
        const auto length = offset ? EncInt(bytes_, &at, end) : std::nullopt;
        if (!length) {
            return Fail("the entry " + name + " runs past its chunk");
        }
        // A name listed twice keeps its last entry.
        entries_[name] = {*section, *offset, *length};
    }
    return true;
}

// Only section-0 entries that lie fully inside the file are returned; everything else gives
// nullopt.
std::optional<std::string> ChmDirectory::ReadUncompressed(const std::string& name) const {
    const auto entry = entries_.find(name);
    if (entry == entries_.end() || entry->second.section != 0 ||
        content0_ + entry->second.offset + entry->second.length > bytes_.size()) {
        return std::nullopt;
    }
    return bytes_.substr(content0_ + entry->second.offset, entry->second.length);
}

}  // namespace helptest
