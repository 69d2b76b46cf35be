/*
 * Picks the desktop entry that opens a MIME type by reading the mimeapps.list files, the
 * applications folders and their mimeinfo.cache files afresh at each call. DefaultApplicationFor
 * walks MimeTypeLookupOrder and asks ForExactType about each name. ForExactType gathers ids from
 * the lists MimeAppsLists names and from DeclaredIn. Each id goes through Usable, which resolves
 * it with FindDesktopEntry and keeps it only if CanOpenFiles accepts it; the first id that passes
 * ends the search.
 */
#include "system/DefaultApplication.h"

#include <dirent.h>

#include <algorithm>
#include <set>

#include "system/KeyFile.h"
#include "system/MimeType.h"
#include "system/XdgPaths.h"

namespace sys {
namespace {

// The mimeapps.list files, most important first.
std::vector<std::string> MimeAppsLists() {
    std::vector<std::string> folders;
    // An empty config home is skipped, so no list path such as "/mimeapps.list" is ever built.
    if (const std::string home = XdgConfigHome(); !home.empty()) {
        folders.push_back(home);
    }
    for (const std::string& folder : XdgConfigDirs()) {
        folders.push_back(folder);
    }
    for (const std::string& folder : XdgDataSearchPath()) {
        folders.push_back(folder + "/applications");
    }
    std::vector<std::string> lists;
    for (const std::string& folder : folders) {
        // For desktops A then B, one folder yields folder/A-mimeapps.list, folder/B-mimeapps.list,
        // then folder/mimeapps.list.
        for (const std::string& desktop : XdgCurrentDesktops()) {
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        }
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

// The ids a data folder's applications declare for `type`: its mimeinfo.cache, or,
// without one, the MimeType of each entry directly in the folder.
std::vector<std::string> DeclaredIn(const std::string& applications, const std::string& type) {
    const KeyFile cache(applications + "/mimeinfo.cache");
    // A cache that exists settles the answer even when it lacks the type: the result is then empty
    // and the folder is not scanned.
    if (cache.Loaded()) {
        return SplitList(cache.Value("MIME Cache", type).value_or(""));
    }
    std::vector<std::string> ids;
    DIR* folder = ::opendir(applications.c_str());
    if (folder == nullptr) {
        return ids;
    }
    while (const dirent* item = ::readdir(folder)) {
        const std::string name = item->d_name;
        // More than 8 characters are required, so a file named just ".desktop" is skipped.
        if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) {
            continue;
        }
        // The id is the bare file name. Subfolders are not scanned, and a file that is not a
        // desktop entry reads as nullopt and is skipped.
        const auto entry = ReadDesktopEntry(applications + "/" + name);
        if (entry && std::count(entry->mimeTypes.begin(), entry->mimeTypes.end(), type) != 0) {
            ids.push_back(name);
        }
    }
    ::closedir(folder);
    std::sort(ids.begin(), ids.end());  // readdir's order is the file system's whim
    return ids;
}

std::optional<DesktopEntry> Usable(const std::string& id) {
    auto entry = FindDesktopEntry(id);
    if (entry && CanOpenFiles(*entry)) {
        return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> ForExactType(const std::string& type) {
    const std::vector<std::string> lists = MimeAppsLists();
    // A list that cannot be read gives no value and so no ids. Every id of one list's Default
    // Applications is tried before the next list.
    for (const std::string& list : lists) {
        const KeyFile file(list);
        for (const std::string& id :
             SplitList(file.Value("Default Applications", type).value_or(""))) {
            if (auto entry = Usable(id)) {
                return entry;
            }
        }
    }
    // Removals are gathered from all lists before any candidate is checked. A removal in any list
    // therefore drops that id everywhere, even one added by a more important list.
    std::set<std::string> removed;
    std::vector<std::string> candidates;
    for (const std::string& list : lists) {
        const KeyFile file(list);
        for (const std::string& id :
             SplitList(file.Value("Removed Associations", type).value_or(""))) {
            removed.insert(id);
        }
        for (const std::string& id :
             SplitList(file.Value("Added Associations", type).value_or(""))) {
            candidates.push_back(id);
        }
    }
    // Ids the applications declare themselves come after every added association.
    for (const std::string& folder : XdgDataSearchPath()) {
        for (const std::string& id : DeclaredIn(folder + "/applications", type)) {
            candidates.push_back(id);
        }
    }
    // An id may appear more than once. Usable rereads it each time, and the first one that passes
    // wins.
    for (const std::string& id : candidates) {
        if (removed.count(id) == 0) {
            if (auto entry = Usable(id)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<DesktopEntry> FindDesktopEntry(const std::string& id) {
    // An empty id, or one holding '/', is refused; the subfolder form is built only by the dash
    // rule below.
    if (id.empty() || id.find('/') != std::string::npos) {
        return std::nullopt;
    }
    for (const std::string& folder : XdgDataSearchPath()) {
        // An id "vendor-app.desktop" may also live as vendor/app.desktop.
        std::vector<std::string> places = {folder + "/applications/" + id};
        // Only the first dash splits the id: "org-foo-bar.desktop" is also tried as
        // "org/foo-bar.desktop", never as "org/foo/bar.desktop".
        if (const std::size_t dash = id.find('-'); dash != std::string::npos) {
            places.push_back(folder + "/applications/" + id.substr(0, dash) + "/" +
                             id.substr(dash + 1));
        }
        // The plain form is tried before the subfolder form. The next data folder is searched only
        // when neither of them reads.
        for (const std::string& place : places) {
            if (auto entry = ReadDesktopEntry(place)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DefaultApplicationFor(const std::string& mimeType) {
    // The first name in the lookup order that yields a usable entry wins. A parent type's default
    // is reached only when nothing works for the type and its aliases.
    for (const std::string& type : MimeTypeLookupOrder(mimeType)) {
        if (auto entry = ForExactType(type)) {
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace sys
