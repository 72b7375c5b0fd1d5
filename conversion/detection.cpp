// Type detection: the readers of the detectable types are tried in a fixed order, each from the
// start of the file. A reader that knows the signature but not the encoding says -16, which makes
// the file "recognised but unsupported".
#include "platform/file_io.h"
#include "smpconv_internal.h"

extern "C" {

int16_t QSGETSAMPLETYPEFD(int fd, SAMPLEFILEINFO *info) {
    if (!info) return -1;
    uint16_t order[SMP_TYPE_COUNT];
    const int n = smpconv::detectionOrder(order, SMP_TYPE_COUNT);
    for (int i = 0; i < n; ++i) {
        const int16_t r = smpconv::readHeader(order[i], fd, info, SMPCONV_ADPCM_NO_FACT);
        if (r == SMPCONV_OK) return 0;
        if (r == SMPCONV_ERR_UNKNOWN_TYPE) return 1;
    }
    return -1;
}

int16_t QSGETSAMPLETYPE(const char *fileName, SAMPLEFILEINFO *info) {
    if (!fileName) return -1;
    orvel::FileHandle file = orvel::FileHandle::open(fileName, orvel::OpenMode::Read);
    if (!file) return -1;
    return QSGETSAMPLETYPEFD(file.get(), info);
}

} // extern "C"
