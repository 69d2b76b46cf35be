// What the shell tells the person when it cannot open a file, as a desktop shell does
// instead of leaving them with nothing happening: a message box (warning icon, OK
// button) captioned with the file's name, saying which file and why.
//
// A compiled help file (.chm) that cannot be shown gets a hint more: which viewers
// open such files, and where its pages can be read in a web browser instead when they
// are installed beside it (html/index.htm in the help file's folder).
//
// Thread: the UI thread (it shows a message box through the installed UI backend).
#pragma once

#include <string>

#include "WinTypes.h"

namespace sys {

enum class OpenFailure {
    Missing,      // the file (or its folder) is not there
    NoProgram,    // nothing on this computer opens files of its type
    NotAllowed,   // we may not start it
    NotRunnable,  // a program this computer cannot run
    NoResources,  // no memory or processes left to start it
};

// Shows the message box. `mimeType` names the file's type for NoProgram.
void ReportCannotOpen(HWND owner, const std::string& path, OpenFailure why,
                      const std::string& mimeType = "");

// The message box's text (for ReportCannotOpen and its tests).
std::string CannotOpenText(const std::string& path, OpenFailure why, const std::string& mimeType);

}  // namespace sys
