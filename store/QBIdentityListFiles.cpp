// The file operations of CQBIdentityList: loads and saves of the stores.
//
// Every operation that rewrites a store is one load-modify-save cycle under the store's
// lock (StoreLock.h); loads alone take no lock.
#include "QBIdentityList.h"
#include "StoreFiles.h"
#include "StoreLock.h"
#include "files/FileSystem.h"
#include "ui/MessageBox.h"

void CQBIdentityList::ReadFromFile(const std::string& fileType) {
    store::LoadStore(store::StorePathFor(fileType), m_entries);
}

void CQBIdentityList::ReadFromImportFile(const std::string& /*fileType*/) {
    store::LoadStore(store::ImportStorePath(), m_entries);
}

void CQBIdentityList::Rewrite(const store::StoreLock& lock, bool mergeFirst,
                              const std::function<void()>& change) {
    if (mergeFirst) {
        store::LoadStore(lock.StorePath(), m_entries);
    }
    change();
    store::SaveStore(lock, m_entries);
}

void CQBIdentityList::WriteToFile(const std::string& name, const std::string& fileType) {
    try {
        const std::string path = store::StorePathFor(fileType);
        {
            store::StoreLock lock(path);
            Rewrite(lock, true, [&] {
                Attach(name);
                // A store marked read-only by hand is made writable again before it is
                // replaced.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
            });
        }
        // Read back outside the lock: what another writer saved since is merged too.
        store::LoadStore(path, m_entries);
    } catch (...) {
        AfxMessageBox("Error occured while writing to file in WriteToFile() of CQBIdentityList",
                      MB_OK);
    }
}

void CQBIdentityList::SaveToIdentityFile() {
    store::StoreLock lock(store::StorePathFor("identity"));
    Rewrite(lock, false, [] {});
}

void CQBIdentityList::RemoveFromIdentityFile(const std::string& name) {
    store::StoreLock lock(store::StorePathFor("identity"));
    Rewrite(lock, true, [&] { m_entries.RemoveKey(name); });
}

void CQBIdentityList::WriteToUndelFile(const std::string& name, const std::string& fileType) {
    store::StoreLock lock(store::StorePathFor(fileType));
    Rewrite(lock, true, [&] {
        m_entries.RemoveKey(name);
        m_pPending.reset();
    });
}
