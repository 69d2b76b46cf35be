/*
 * Builds a null-terminated list of pointers into environ that leaves out each variable
 * PrivateVariables names, for a child's environment. The strings stay shared with environ.
 */
#include "system/ChildEnvironment.h"

#include <algorithm>
#include <string>

extern char** environ;

namespace sys {

const std::vector<std::string_view>& PrivateVariables() {
    static const std::vector<std::string_view> names = {"QUENBY_DEVTOOLS_SOCKET",
                                                        "QTWEBENGINE_REMOTE_DEBUGGING"};
    return names;
}

std::vector<char*> ChildEnvironment() {
    std::vector<char*> kept;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' has npos as its end, so the whole entry counts as the name.
        const std::string_view name = text.substr(0, text.find('='));
        const auto& hidden = PrivateVariables();
        if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) {
            kept.push_back(*entry);
        }
    }
    kept.push_back(nullptr);
    return kept;
}

}  // namespace sys
