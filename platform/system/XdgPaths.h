// The folders of the freedesktop base-directory rules that the desktop's file
// associations live in, read from the environment at each call (nothing cached), and
// the search for a program along PATH.
//
// Thread: any (reads the environment).
#pragma once

#include <string>
#include <vector>

namespace sys {

// $XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
std::string XdgDataHome();
// $XDG_DATA_DIRS (only absolute entries), else /usr/local/share and /usr/share.
std::vector<std::string> XdgDataDirs();
// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::string XdgConfigHome();
// $XDG_CONFIG_DIRS (only absolute entries), else /etc/xdg.
std::vector<std::string> XdgConfigDirs();
// The data home followed by the data dirs: where the desktop's data is looked up, most
// important first.
std::vector<std::string> XdgDataSearchPath();
// $XDG_CURRENT_DESKTOP split at ':', lowered ("GNOME:Unity" -> gnome, unity).
std::vector<std::string> XdgCurrentDesktops();

// Whether path is a regular file we may execute.
bool IsExecutableFile(const std::string& path);
// The program `name` stands for: itself when it holds a '/' (and is executable), else
// the first executable of that name along PATH; empty when there is none.
std::string FindProgram(const std::string& name);

}  // namespace sys
