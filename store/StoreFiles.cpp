/*
 * Finds the store files under the data folder and moves entry maps between them and archives.
 * Enciphered stores go through CEncipheredFile and plain archives through CFile. Both meet in
 * ReadArchive and WriteArchive, which wrap the open file in a CArchive, run the store archive
 * reader or writer, and close the archive and then the file. Saving wraps the store's path, taken
 * from the lock, in a SafeReplace, writes the enciphered file attached to it, and commits only
 * once the write has returned.
 */
#include "StoreFiles.h"

#include <memory>

#include "Crypto.h"
#include "EncipheredFile.h"
#include "InstallFolder.h"
#include "SafeReplace.h"
#include "StoreArchive.h"
#include "StoreLock.h"
#include "files/Archive.h"
#include "files/File.h"
#include "files/FileSystem.h"
#include "text/CaseCompare.h"

namespace store {
namespace {

// The archive is closed before the file, so whatever the CArchive still buffers is settled while
// the file is open; both closes are skipped when ReadStoreArchive throws.
void ReadArchive(CFile& file, EntryMap& entries) {
    CArchive ar(&file, CArchive::load);
    ReadStoreArchive(ar, entries);
    ar.Close();
    file.Close();
}

}  // namespace

// Same close order as ReadArchive; a throw from WriteStoreArchive leaves the file open for its
// owner to clean up.
void WriteArchive(CFile& file, const EntryMap& entries) {
    CArchive ar(&file, CArchive::store);
    WriteStoreArchive(ar, entries);
    ar.Close();
    file.Close();
}

std::string DataFolder() {
    std::string folder;
    GetInstallFolder(folder);
    return folder + "/Data";
}

bool IsIdentityType(std::string_view fileType) {
    return text::EqualsNoCase(fileType, "identity");
}

std::string StorePathFor(std::string_view fileType) {
    // "Identity" gives DataFolder() + "/QbIDStorage.cfg", while "" or "passcard" gives
    // DataFolder() + "/QbPASStorage.cfg".
    return DataFolder() + (IsIdentityType(fileType) ? "/QbIDStorage.cfg" : "/QbPASStorage.cfg");
}

std::string ImportStorePath() {
    return DataFolder() + "/QbIDStorageImport.cfg";
}

bool LoadStore(const std::string& store, EntryMap& entries) {
    CEncipheredFile file;
    // A failed open is the only case that returns false, and entries are left untouched then;
    // faults while reading surface as exceptions from ReadArchive.
    if (!file.Open(store, CFile::modeRead)) {
        return false;
    }
    ReadArchive(file, entries);
    return true;
}

void SaveStore(const StoreLock& lock, const EntryMap& entries) {
    std::unique_ptr<SafeReplace> replace;
    try {
        replace = std::make_unique<SafeReplace>(lock.StorePath());
    } catch (const CFileException&) {
        throw CryptException("Error opening Destination file!\n");
    }
    CEncipheredFile file;
    replace->Attach(file);
    WriteArchive(file, entries);
    // Reached only when WriteArchive returned normally; a throw there skips Commit.
    replace->Commit();
}

void WriteArchiveFile(const std::string& path, const EntryMap& entries) {
    CFile file;
    // Pre-filled with the path, so the exception that Open fills in and that is thrown names the
    // file.
    CFileException error(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) {
        throw error;
    }
    WriteArchive(file, entries);
}

void MergeArchiveFile(const std::string& path, EntryMap& entries) {
    CFile file;
    CFileException error(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeRead, &error)) {
        throw error;
    }
    ReadArchive(file, entries);
}

}  // namespace store
