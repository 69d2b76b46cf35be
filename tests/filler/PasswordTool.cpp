// filler-e2e-password PASSWORD [prompt|noprompt]: stores the master password record
// as the program does, for the browser test's own registry hive ($QUENBY_REGISTRY).
#include <cstdio>
#include <cstring>
#include <string>

#include "Settings.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: filler-e2e-password PASSWORD [prompt|noprompt]\n", stderr);
        return 2;
    }
    const bool prompt = argc < 3 || std::strcmp(argv[2], "noprompt") != 0;
    return SavePassword(argv[1], prompt) ? 0 : 1;
}
