// Files and folders that only the user decides about.
//
// What decides how this program behaves (the registry hive, the install folder and
// its pages) is trusted only where no other user could have put it or can change it:
// a file or folder that belongs to the effective user and that neither its group nor
// others may write. A folder that is not like that could have its files replaced
// under us, whatever the files' own rights say.
//
// Thread: any.
#pragma once

#include <string>

namespace sys {

// "" when path (symbolic links followed) belongs to the effective user and is not
// writable by group or others; otherwise why not, as words that follow the path in
// a sentence: "does not exist", "belongs to another user", "can be changed by other
// users".
std::string WhyNotOwn(const std::string& path);

// Creates the folder path and its missing parents, each new one with mode 0700 (an
// existing one is left as it is). False with errno set when that fails.
bool MakePrivateFolders(const std::string& path);

}  // namespace sys
