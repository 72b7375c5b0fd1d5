// Detection over arbitrary bytes: every reader in turn, none may crash, read out of bounds or
// report success with an unfilled record.
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    fuzz::MemoryFile file(data, size);
    SAMPLEFILEINFO info{};
    if (QSGETSAMPLETYPEFD(file.fd(), &info) == 0) fuzz::checkFilled(info);
    return 0;
}
