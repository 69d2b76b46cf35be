/*
 * Keeps one store file loaded while its stat stamp and path stay the same. StampOf reads the
 * stamp. Current compares it with the stamp taken before the last load and, on any difference,
 * drops the old store and reads a fresh one. CurrentSorted then adds, once per load, the entry
 * names as UTF-8 sorted for people, with their folded forms at the same indexes.
 */
#include "StoreCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Collation.h"
#include "StoreFiles.h"
#include "StoreText.h"
#include "files/FileException.h"

namespace fillhost {

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    // A file that stat cannot look at gives the all-default stamp with exists false, so Current
    // loads an empty list for it.
    if (::stat(path.c_str(), &st) != 0) {
        return FileStamp{};
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs =
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

LoadedStore& StoreCache::Current() {
    const std::string path = store::StorePathFor(fileType_);
    const FileStamp stamp = StampOf(path);
    if (loaded_ && loaded_->path == path && loaded_->stamp == stamp) {
        return *loaded_;
    }
    // Dropping the old store before reading means a throw below leaves the cache empty rather than
    // stale.
    loaded_.reset();
    auto fresh = std::make_unique<LoadedStore>();
    fresh->path = path;
    fresh->stamp = stamp;
    if (stamp.exists) {
        // A store that cannot be opened would load as an empty one, and a save on top
        // of that would drop every entry in it.
        if (::access(path.c_str(), R_OK) != 0) {
            const int error = errno;
            throw CFileException(CFileException::CauseFromErrno(error), error, path);
        }
        fresh->list.ReadFromFile(fileType_);
    }
    loaded_ = std::move(fresh);
    return *loaded_;
}

LoadedStore& StoreCache::CurrentSorted() {
    LoadedStore& store = Current();
    // A reload makes a fresh LoadedStore with sorted false, so names are sorted again only after
    // the file changed.
    if (!store.sorted) {
        std::vector<std::string> names;
        names.reserve(store.list.GetCount());
        POSITION pos = store.list.GetStartPosition();
        std::string name;
        CMapStringToString* fields = nullptr;
        while (store.list.GetNextAssoc(pos, name, fields)) {
            names.push_back(ToUtf8(name));
        }
        SortForPeople(names);
        store.foldedNames.reserve(names.size());
        for (const std::string& sorted : names) {
            store.foldedNames.push_back(FoldForSearch(sorted));
        }
        store.sortedNames = std::move(names);
        store.sorted = true;
    }
    return store;
}

}  // namespace fillhost
