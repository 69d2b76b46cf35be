// One store (identities or passcards), kept loaded while its file is unchanged.
//
// Every use compares the file's stamp (device, inode, size, modification and change
// times in ns) with the one taken before the last load; any difference loads the store
// anew into a fresh list. A save replaces the file by rename, so it always gives a new
// inode. The stamp is taken before loading, so a change that lands during a load is
// seen by the next use. The install folder is read afresh every time as well.
//
// Ownership: the cache owns the loaded list; references from Current() stay valid
// until the next Current() or Forget(). Thread: the host's one thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QBIdentityList.h"

namespace fillhost {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at path; exists false when it cannot be looked at.
FileStamp StampOf(const std::string& path);

struct LoadedStore {
    std::string path;
    FileStamp stamp;
    CQBIdentityList list;  // empty when the store does not exist yet
    // The entry names as UTF-8, sorted for people, and the same folded for searching;
    // made on first use.
    std::vector<std::string> sortedNames;
    std::vector<std::u32string> foldedNames;
    bool sorted = false;
};

class StoreCache {
  public:
    // fileType: "identity" or "Passcards" (see store/StoreFiles.h); label names the
    // store in messages ("identity store").
    StoreCache(std::string fileType, std::string label)
        : fileType_(std::move(fileType)), label_(std::move(label)) {}

    const std::string& label() const { return label_; }

    // The store as it is on disk now. Throws what CQBIdentityList::ReadFromFile throws
    // (CArchiveException for a damaged store, CFileException, CryptException), and
    // CFileException for a store that exists but may not be read; the cache is then
    // empty, never half loaded.
    LoadedStore& Current();
    // Current(), with its names sorted for people (and folded).
    LoadedStore& CurrentSorted();
    void Forget() { loaded_.reset(); }

  private:
    std::string fileType_;
    std::string label_;
    std::unique_ptr<LoadedStore> loaded_;
};

}  // namespace fillhost
