/*
 * Copies a store file unchanged into a SafeReplace temporary file and commits it only after the
 * last block is written, so a failed copy leaves the destination as it was; CopyStoreFile shows
 * the text that CopyStoreFileQuietly returns.
 */
#include "StoreCopy.h"

#include <memory>

#include "SafeReplace.h"
#include "files/File.h"
#include "ui/MessageBox.h"

namespace store {
namespace {

constexpr UINT kBlock = 512;

}  // namespace

std::string CopyStoreFileQuietly(const std::string& source, const std::string& destination) {
    const std::string cannotRead = "Unable to read the file " + source + ". Nothing was copied.";
    const std::string cannotWrite =
        "Unable to write the file " + destination + ". Nothing was copied.";
    CFile in;
    if (!in.Open(source, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        return cannotRead;
    }
    // Declared outside the try so that any early return below destroys it, which removes the
    // temporary file.
    std::unique_ptr<SafeReplace> replace;
    CFile out;
    try {
        replace = std::make_unique<SafeReplace>(destination);
        replace->Attach(out);
    } catch (const CFileException&) {
        return cannotWrite;
    }
    auto buffer = std::make_unique<unsigned char[]>(kBlock + 1);
    for (;;) {
        UINT got = 0;
        try {
            got = in.Read(buffer.get(), kBlock);
        } catch (const CFileException&) {
            return cannotRead;
        }
        // A read of zero bytes ends the copy: a 1,100-byte file takes reads of 512, 512, 76, then
        // 0.
        if (got == 0) {
            break;
        }
        try {
            out.Write(buffer.get(), got);
        } catch (const CFileException&) {
            return cannotWrite;
        }
    }
    // out is closed first because Commit flushes and renames through its own descriptor.
    try {
        out.Close();
        replace->Commit();
    } catch (const CFileException&) {
        return cannotWrite;
    }
    return std::string();
}

bool CopyStoreFile(const std::string& source, const std::string& destination) {
    const std::string failure = CopyStoreFileQuietly(source, destination);
    if (!failure.empty()) {
        MessageBoxA(nullptr, failure.c_str(), kMessageCaption, MB_OK);
        return false;
    }
    return true;
}

}  // namespace store
