// The pages of the user interface: enciphered in the install folder's Resources
// folder, deciphered beside it for the length of a run.
//
//   row  enciphered  deciphered
//    1   mn.tfl      main.htm
//    2   tp.tfl      top.htm
//    3   dn.tfl      down.htm
//    4   fs.tfl      frameset.htm   (the page the main window loads)
#include <array>
#include <string>

#include "Crypto.h"
#include "InstallFolder.h"
#include "QuenbyApp.h"
#include "files/FileSystem.h"
#include "system/DebugChannel.h"

namespace {

struct Page {
    const char* source;
    const char* target;
};
constexpr std::array<Page, 4> kPages{{
    {"mn.tfl", "main.htm"},
    {"tp.tfl", "top.htm"},
    {"dn.tfl", "down.htm"},
    {"fs.tfl", "frameset.htm"},
}};

// The fixed piece between the install folder and a page's name.
constexpr const char* kPageFolder = "/Resources/";

}  // namespace

void CQuenbyApp::DeCryptHTMLPages() {
    std::string folder;
    GetInstallFolder(folder);
    OutputDebugStringA("In DeCryptHTMLPages");
    CCrypto crypto;
    for (const Page& page : kPages) {
        const std::string source = folder + kPageFolder + page.source;
        const std::string target = folder + kPageFolder + page.target;
        OutputDebugStringA("Before \tcrypto.ConvertFile");
        // Always a new private file: a page left by an aborted run (perhaps with looser
        // rights) goes first, and a link planted under the page's name is removed, not
        // followed to overwrite what it names.
        crypto.ConvertFile(source, target, CCrypto::Destination::Fresh);
        OutputDebugStringA("After \tcrypto.ConvertFile");
    }
}

void CQuenbyApp::DeleteHTMLPages() {
    std::string folder;
    GetInstallFolder(folder);
    for (const Page& page : kPages) {
        DeleteFileA((folder + kPageFolder + page.target).c_str());
    }
}
