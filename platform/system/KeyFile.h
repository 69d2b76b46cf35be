// A freedesktop "key file" (desktop entries, mimeapps.list, mimeinfo.cache): groups
// in [brackets], each holding Key=Value lines; '#' starts a comment line. Values are
// kept raw (escapes and lists are the reader's business). A key that appears twice in
// a group keeps its first value, as the desktop's own readers do.
//
// Lifetime: a value; reads its file once, at construction.
// Thread: any.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sys {

class KeyFile {
  public:
    // Reads `path`; a file that cannot be read gives an empty key file (Loaded() false).
    explicit KeyFile(const std::string& path);

    bool Loaded() const { return loaded_; }
    bool HasGroup(const std::string& group) const { return groups_.count(group) != 0; }
    std::optional<std::string> Value(const std::string& group, const std::string& key) const;
    // The keys of a group, in file order.
    std::vector<std::string> Keys(const std::string& group) const;

  private:
    struct Group {
        std::vector<std::string> order;
        std::map<std::string, std::string> values;
    };
    bool loaded_ = false;
    std::map<std::string, Group> groups_;
};

// The items of a ';'-separated list value ("a.desktop;b.desktop;"), empty items left
// out; "\;" stands for a ';' inside an item.
std::vector<std::string> SplitList(const std::string& value);

// The text of a string value: \s \n \t \r \\ replaced by what they stand for.
std::string UnescapeString(const std::string& value);

// The lines of a text file (without their line ends), or nothing when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace sys
