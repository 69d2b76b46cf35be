// The application the desktop names for opening files of a MIME type, found by the
// desktop's own rules for associations (the freedesktop "mime-apps" rules):
//
// 1. The "Default Applications" of the mimeapps.list files, most important first:
//    $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the applications folder of
//    $XDG_DATA_HOME and of each of $XDG_DATA_DIRS (a desktop's own
//    <desktop>-mimeapps.list before the plain one in each folder).
// 2. Otherwise the "Added Associations" of those files, then the applications that
//    declare the type themselves (mimeinfo.cache, or the entries' MimeType where a
//    folder has no cache), in the order of the data folders; what a "Removed
//    Associations" group names is left out.
// At each step the first entry that exists and can open files (CanOpenFiles) wins;
// the type's other names and the types it is a kind of are tried, in that order,
// when the type itself finds none.
//
// Everything is read at each call; nothing is cached. Thread: any.
#pragma once

#include <optional>
#include <string>

#include "system/DesktopEntry.h"

namespace sys {

std::optional<DesktopEntry> DefaultApplicationFor(const std::string& mimeType);

// The entry a desktop file id ("xchm.desktop") names, from the first applications
// folder that holds it; nullopt when none does.
std::optional<DesktopEntry> FindDesktopEntry(const std::string& id);

}  // namespace sys
