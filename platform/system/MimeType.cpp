/*
 * Guesses a file's MIME type from its name using the globs2 files in the XDG data folders. It also
 * expands a type into the names to try when looking up a handler, using the aliases and subclasses
 * files. MimeTypeOfFile feeds every globs2 line to Weigh, which keeps the best match so far in one
 * GlobMatch. MimeTypeLookupOrder reads both pair files once per call through Pairs and grows its
 * result breadth first.
 */
#include "system/MimeType.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "system/KeyFile.h"
#include "system/XdgPaths.h"

namespace sys {
namespace {

std::string Lower(std::string text) {
    // The unsigned char parameter keeps bytes of 0x80 and above from reaching tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string BaseName(const std::string& path) {
    // "a/b.txt" gives "b.txt", a name without '/' is returned whole, and a trailing '/' gives "".
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each "first second" line of mime/<file> in every data folder, most important first.
std::vector<std::pair<std::string, std::string>> Pairs(const char* file) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& folder : XdgDataSearchPath()) {
        // A missing file contributes no lines.
        for (const std::string& line : ReadLines(folder + "/mime/" + file)) {
            const std::size_t space = line.find(' ');
            // The line is split at its first space; the second part is the rest of the line.
            if (!line.empty() && line[0] != '#' && space != std::string::npos) {
                pairs.emplace_back(line.substr(0, space), line.substr(space + 1));
            }
        }
    }
    return pairs;
}

struct GlobMatch {
    // Starting at -1 lets the first match with a weight of 0 or more replace the empty result.
    int weight = -1;
    std::size_t length = 0;
    std::string type;
};

// Weighs one "weight:type:pattern[:flags]" line of a globs2 file against `name`.
void Weigh(const std::string& line, const std::string& name, GlobMatch& best) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    // A line without two colons is skipped.
    if (line.empty() || line[0] == '#' || second == std::string::npos) {
        return;
    }
    // atoi gives 0 for a weight that is not a number.
    const int weight = std::atoi(line.substr(0, first).c_str());
    const std::string type = line.substr(first + 1, second - first - 1);
    std::string pattern = line.substr(second + 1);
    bool caseSensitive = false;
    if (const std::size_t flags = pattern.find(':'); flags != std::string::npos) {
        // Flags are whatever follows a third colon. The pattern is cut there, so the length
        // comparison covers only the pattern.
        caseSensitive = pattern.find("cs", flags) != std::string::npos;
        pattern.resize(flags);
    }
    const bool matches = caseSensitive
                             ? ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0
                             : ::fnmatch(Lower(pattern).c_str(), Lower(name).c_str(), 0) == 0;
    // The strict comparisons keep the earlier of equal matches. For "a.tar.gz", "50:…:*.gz" loses
    // to "50:…:*.tar.gz" because the second pattern is longer, but a weight of 60 on "*.gz" would
    // beat both.
    if (matches &&
        (weight > best.weight || (weight == best.weight && pattern.size() > best.length))) {
        best = {weight, pattern.size(), type};
    }
}

}  // namespace

std::string MimeTypeOfFile(const std::string& path) {
    struct stat st {};
    // stat follows links. Only the folder test touches the disk: a missing file is judged by its
    // name alone.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return kFolderMimeType;
    }
    const std::string name = BaseName(path);
    GlobMatch best;
    for (const std::string& folder : XdgDataSearchPath()) {
        for (const std::string& line : ReadLines(folder + "/mime/globs2")) {
            Weigh(line, name, best);
        }
    }
    return best.type.empty() ? kUnknownMimeType : best.type;
}

std::vector<std::string> MimeTypeLookupOrder(const std::string& type) {
    const auto aliases = Pairs("aliases");     // alias canonical
    const auto parents = Pairs("subclasses");  // child parent
    std::vector<std::string> order;
    std::set<std::string> seen;
    auto add = [&](const std::string& name) {
        // seen keeps each name once and stops a cycle in the subclasses file from growing the list
        // forever.
        if (seen.insert(name).second) {
            order.push_back(name);
        }
    };
    std::string canonical = type;
    // When an alias is listed more than once, the last line's target is used.
    for (const auto& [alias, target] : aliases) {
        if (alias == type) {
            canonical = target;
        }
    }
    // If type is already canonical, the second add does nothing.
    add(type);
    add(canonical);
    // Breadth first: a type's own names before the names of what it is a kind of.
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A copy is needed because add may reallocate order while this name is still in use.
        const std::string current = order[i];
        for (const auto& [alias, target] : aliases) {
            if (target == current) {
                add(alias);
            }
        }
        for (const auto& [child, parent] : parents) {
            if (child == current) {
                add(parent);
            }
        }
    }
    return order;
}

}  // namespace sys
