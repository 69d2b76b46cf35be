// The MIME type the desktop gives a file, from the shared MIME database
// (`mime/globs2`, `mime/aliases` and `mime/subclasses` under each XDG data folder):
// by the file's name, as the desktop's file managers do for a file they have not
// opened (the same way Windows goes by a file's extension).
//
// The database is read at each call; nothing is cached.
// Thread: any.
#pragma once

#include <string>
#include <vector>

namespace sys {

constexpr const char* kUnknownMimeType = "application/octet-stream";
constexpr const char* kFolderMimeType = "inode/directory";

// "inode/directory" for a folder; else the type whose name pattern matches the file's
// name best (the heaviest pattern, then the longest); "application/octet-stream" when
// none matches.
std::string MimeTypeOfFile(const std::string& path);

// The names to look a type up by, most specific first: the type itself, its other
// names (aliases), then the types it is a kind of (subclasses, transitively).
std::vector<std::string> MimeTypeLookupOrder(const std::string& type);

}  // namespace sys
