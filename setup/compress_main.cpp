// orvelcompress SOURCE DEST: writes the LZ-compressed image of SOURCE for a distribution disk.
#include "szdd.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvelcompress SOURCE DEST\n");
        return 2;
    }
    std::string error;
    if (!orvel::setup::compressFile(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "orvelcompress: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
