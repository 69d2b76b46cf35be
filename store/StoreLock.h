// StoreLock: the lock between writers of one store, so that no writer loses another's
// change.
//
// Several programs rewrite the same store (the manager's pages through the server
// module, the form filler's native host, scripts), each by a load-modify-save cycle:
// merge the store into its list, change the list, write the whole list back. Two such
// cycles that overlap lose the change of the one that saves first. Every cycle
// therefore holds the store's lock from before its load until its new store is in
// place (CQBIdentityList does this for all its operations that rewrite a store).
//
// The lock is an flock(2) on "<store>.lock" beside the store (QbIDStorage.cfg.lock in
// the data folder), created empty with mode 0600 without following a symbolic link,
// and never removed (removing a lock file would let two writers lock two different
// files). It excludes other processes and other StoreLock objects of this process
// alike; the kernel drops it when its holder dies, so a crash never leaves a store
// locked.
//
// Readers take no lock: a store is only ever replaced whole, by a rename (SafeReplace),
// so a reader sees the old store or the new one, never a mixture.
//
// Taking the lock also removes what crashed saves of the store left behind (their
// temporary files, see SafeReplace::RemoveLeftovers): while the lock is held no other
// save of the store is running, so every such file older than the lock is stale.
//
// Not re-entrant: a second StoreLock of the same store in the same process waits for
// the first like any other writer and, while the first is held, gives up after the
// timeout. Never hold one across a modal dialog or other user interaction.
//
// Thread: any; one object, one thread. Lifetime: the lock is held from construction to
// destruction.
#pragma once

#include <chrono>
#include <string>

#include "files/FileException.h"

namespace store {

// The lock was not free within the timeout: another writer holds it. A CFileException
// (cause lockViolation) whose text tells the user what happened.
class StoreBusyException : public CFileException {
  public:
    explicit StoreBusyException(const std::string& store);
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

class StoreLock {
  public:
    // How long a writer waits for another one before it gives up.
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    // Takes the lock of the store at storePath, waiting up to the timeout (see
    // SetTimeoutForTesting). Throws StoreBusyException when another writer keeps it,
    // and CryptException "Error opening Destination file!\n" (what a save into that
    // folder would report) when the lock file cannot be opened or created: no data
    // folder, a folder that takes no file, a lock file that is a link or no regular
    // file.
    explicit StoreLock(std::string storePath);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // The store this lock guards.
    const std::string& StorePath() const { return store_; }

    // Test seam: the wait of every StoreLock made afterwards (a negative value restores
    // kDefaultTimeout). Process-wide and unsynchronised, like the other test seams.
    static void SetTimeoutForTesting(std::chrono::milliseconds timeout);

  private:
    std::string store_;
    int fd_ = -1;
};

}  // namespace store
