/*
 * Parses freedesktop key files into a map of groups, each holding its keys' raw values and their
 * first-seen order. The file also provides the list splitting and string unescaping used on those
 * values. The constructor uses a probe open to decide Loaded(), then parses the lines from
 * ReadLines. Value and Keys only consult the parsed maps, so a KeyFile never reads its file again.
 */
#include "system/KeyFile.h"

#include <fstream>

namespace sys {
namespace {

std::string Trim(const std::string& text) {
    // Strips spaces, tabs and CRs at both ends; a line of only those gives "".
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    // Binary mode keeps a CRLF's CR so it can be removed below. A last line without a newline is
    // still returned.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

KeyFile::KeyFile(const std::string& path) {
    // The probe separates an unreadable file (Loaded false) from a readable empty one (Loaded
    // true, no groups). DeclaredIn relies on this to tell a missing cache from an empty one.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        return;
    }
    loaded_ = true;
    Group* current = nullptr;
    for (const std::string& raw : ReadLines(path)) {
        const std::string line = Trim(raw);
        // The '#' test comes after trimming, so indented comment lines are skipped too.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            // "[]" makes a group named "". A repeated header reopens the same group, which then
            // gains only its new keys.
            current = &groups_[line.substr(1, line.size() - 2)];
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos) {
            continue;  // outside any group, or not a key: the readers skip it
        }
        const std::string key = Trim(line.substr(0, equals));
        // emplace fails for a repeated key, so its first value stays and order lists each key
        // once. Trimming means " a = b " gives key "a" with value "b", and a value's outer blanks
        // are lost.
        if (!key.empty() && current->values.emplace(key, Trim(line.substr(equals + 1))).second) {
            current->order.push_back(key);
        }
    }
}

std::optional<std::string> KeyFile::Value(const std::string& group, const std::string& key) const {
    const auto g = groups_.find(group);
    if (g == groups_.end()) {
        return std::nullopt;
    }
    const auto v = g->second.values.find(key);
    if (v == g->second.values.end()) {
        return std::nullopt;
    }
    return v->second;
}

std::vector<std::string> KeyFile::Keys(const std::string& group) const {
    const auto g = groups_.find(group);
    // A copy of the order is returned; an unknown group gives an empty list.
    return g == groups_.end() ? std::vector<std::string>() : g->second.order;
}

std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // "a\;b;c;;" gives {"a;b", "c"}. Any other backslash is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (value[i] == ';') {
            // Empty items are dropped, so "" and ";" both give an empty list.
            if (!item.empty()) {
                items.push_back(item);
            }
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!item.empty()) {
        items.push_back(item);
    }
    return items;
}

std::string UnescapeString(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        // "a\sb\;c" gives "a b\;c": \s becomes a space, and \; is kept for SplitList.
        switch (value[++i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:  // not an escape of a string value: both characters stay
                text += '\\';
                text += value[i];
        }
    }
    return text;
}

}  // namespace sys
