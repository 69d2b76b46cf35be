// Copying an identity file byte for byte: the copy routine of export and import.
//
// The file is copied unchanged (it stays enciphered) through one 513-byte buffer in
// blocks of 512 bytes. The destination is replaced only whole (SafeReplace): until the
// copy is complete it is as it was, and a failure leaves it so. A destination that is
// a symbolic link stays one (the file it names gets the copy); a read-only destination
// is refused, as saving over it is elsewhere.
//
// Failures come with a text for the user (message box without owner, caption
// "Quenby", type MB_OK):
//   the source cannot be opened or read:
//     "Unable to read the file <source>. Nothing was copied."
//   the destination cannot be written (read-only, a folder, a link to no file, its
//   folder takes no new file, the disk is full):
//     "Unable to write the file <destination>. Nothing was copied."
// Nothing throws except allocation.
#pragma once

#include <string>

namespace store {

constexpr const char* kMessageCaption = "Quenby";

// Copies and returns the failure's text, or an empty string when the copy is in place.
// Shows nothing: for callers that hold a StoreLock, which must not wait on the user.
// Thread: any.
std::string CopyStoreFileQuietly(const std::string& source, const std::string& destination);

// Copies and shows the failure's text in a message box; true when the copy is in
// place. Thread: the UI thread.
bool CopyStoreFile(const std::string& source, const std::string& destination);

}  // namespace store
