// Replacing a store (or any file the user cannot afford to lose) only when its new
// content is complete.
//
// The new content is written into a fresh temporary file beside the target, in the
// same folder ("<target>.new-XXXXXX", mode 0600), through the descriptor that created
// it (never by opening the name again), flushed to the disk, and renamed over the
// target in one step; then the folder is flushed too, so that a save reported as done
// survives a power cut. Until that rename the old file is untouched; after it the new
// one is complete. A crash, a full disk or a failing write at any point leaves the old
// file or the new one, whole. A failure removes the temporary file; only a crash of the
// process can leave one behind (for a store it holds enciphered bytes only), and
// RemoveLeftovers clears those away later.
//
// The target as the user sees it stays what it was:
//   - a symbolic link stays a link: the file it names is replaced, in that file's
//     folder; a link that names no file is refused (badPath);
//   - a read-only file (no owner write bit) is refused (accessDenied), as opening it
//     for writing would be.
//
// Thread: one object, one thread. Not for concurrent writers of one target: the last
// rename wins (stores are guarded by StoreLock).
#pragma once

#include <ctime>
#include <string>

class CFile;

class SafeReplace {
  public:
    // Creates the empty temporary file. Throws CFileException when the target is
    // refused (see above) or its folder takes no new file (missing, not writable).
    explicit SafeReplace(std::string target);
    // Removes the temporary file unless Commit succeeded; never throws.
    ~SafeReplace();
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // Hands file a descriptor of the temporary file (file owns and closes it; this
    // object keeps its own for Commit). file must not be open. The new content is
    // written through file from its start; close file before Commit.
    void Attach(CFile& file) const;
    const std::string& TempPath() const { return temp_; }
    // The file that will be replaced: the target, or the file its link names.
    const std::string& Target() const { return target_; }

    // Flushes the temporary file, renames it over the target and flushes the folder.
    // Throws CFileException. A failure before the rename leaves the target as it was;
    // a failure to flush the folder afterwards is reported too (the new content is then
    // in place, but may not survive a power cut).
    void Commit();

    // Removes the temporary files that saves of target which never finished left
    // behind: files of this class's naming only ("<name>.new-" and six letters or
    // digits, regular files of this user) last changed before `before`. The caller
    // makes sure that no save of target is running (StoreLock). Never throws; returns
    // how many it removed.
    static int RemoveLeftovers(const std::string& target, const timespec& before);

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};
