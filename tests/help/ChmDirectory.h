// A reader of a CHM file's own structure, for the tests of the compiled help: the
// ITSF header, the ITSP directory header and the directory's listing chunks (PMGL),
// giving every stored file with its place. Content that is stored uncompressed
// (section 0) can be read directly; compressed content is left to the CHM library.
//
// Lifetime: a value holding the file's bytes. Thread: any.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace helptest {

struct ChmEntry {
    std::uint64_t section = 0;  // 0 uncompressed, 1 compressed
    std::uint64_t offset = 0;   // within the section
    std::uint64_t length = 0;
};

class ChmDirectory {
  public:
    // Reads the file at `path`; Problem() says what is wrong when it is no valid CHM.
    explicit ChmDirectory(const std::string& path);

    const std::string& Problem() const { return problem_; }
    std::uint32_t Version() const { return version_; }
    const std::map<std::string, ChmEntry>& Entries() const { return entries_; }
    // The bytes of an uncompressed (section 0) entry; nullopt for any other.
    std::optional<std::string> ReadUncompressed(const std::string& name) const;

  private:
    bool Fail(const std::string& problem);
    bool ReadHeaders();
    bool ReadListingChunk(std::uint64_t start);

    std::string bytes_;
    std::string problem_;
    std::uint32_t version_ = 0;
    std::uint64_t content0_ = 0;  // where section 0 starts in the file
    std::uint64_t directory_ = 0;
    std::uint32_t chunkSize_ = 0;
    std::map<std::string, ChmEntry> entries_;
};

}  // namespace helptest
