// qbcrypt IN OUT: enciphers or deciphers a file with the file cipher (the same call
// does both). Exit 0 on success, 1 with the reason on stderr otherwise (a wrong
// command line included).
#include <cstdio>
#include <string>

#include "Crypto.h"
#include "Usage.h"
#include "files/FileException.h"

namespace {

constexpr char kUsage[] =
    "usage: qbcrypt IN OUT\n"
    "Enciphers IN into OUT, or deciphers it: the cipher is its own inverse.\n"
    "OUT is replaced. Exit status 0 when done, 1 otherwise.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (tools::AsksForHelp(argv[i])) {
            return tools::ShowUsage(kUsage);
        }
    }
    if (argc != 3) {
        return tools::RefuseCommandLine("qbcrypt", "IN and OUT are needed", kUsage, 1);
    }
    try {
        CCrypto crypto;
        crypto.ConvertFile(argv[1], argv[2]);
    } catch (const CryptException& e) {
        std::fputs(e.m_strMessage.c_str(), stderr);
        return 1;
    } catch (const CException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
