// The sixteen file types: reader, writer and what a destination of each can hold. Detection,
// the conversion engine and orvelconv all go through this table.
#include "smpconv_internal.h"

namespace smpconv {
namespace {

constexpr uint32_t bit(unsigned f) { return 1u << f; }
constexpr uint32_t kAllAdpcm = bit(SMP_FMT_MS_ADPCM) | bit(SMP_FMT_YAMAHA_ADPCM) | bit(SMP_FMT_DIALOGIC_ADPCM);

// WAVE has no plain reader: its reader takes the reserved word and the conversion flags as well.
const TypeEntry kTypes[SMP_TYPE_COUNT] = {
    {.type = SMP_TYPE_RAW, .reader = QSREADRAWINFO, .writer = nullptr, .detected = false,
     .dataOnly = true, .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_QSR, .reader = QSREADQSRINFO, .writer = QSWRITEQSRINFO, .detected = true,
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_NEXT, .reader = QSREADNEXTINFO, .writer = nullptr, .detected = true,
     .adpcmFormats = kAllAdpcm},
    {.type = SMP_TYPE_SOUNDER, .reader = QSREADSOUNDERINFO, .writer = QSWRITESOUNDERINFO, .detected = false,
     .refuses16Bit = true, .refusesStereo = true},
    {.type = SMP_TYPE_SNDTOOL, .reader = QSREADSNDTOOLINFO, .writer = QSWRITESNDTOOLINFO, .detected = true,
     .refuses16Bit = true, .refusesStereo = true},
    {.type = SMP_TYPE_WAVE, .reader = nullptr, .writer = QSWRITEWAVEINFO, .detected = true,
     .adpcmFormats = bit(SMP_FMT_MS_ADPCM),
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_VOC, .reader = QSREADVOCINFO, .writer = QSWRITEVOCINFO, .detected = true,
     .refuses16Bit = true},
    {.type = SMP_TYPE_SVX, .reader = QSREADSVXINFO, .writer = QSWRITESVXINFO, .detected = true,
     .refuses16Bit = true, .refusesStereo = true,
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_8BIT_SIGNED},
    {.type = SMP_TYPE_MAC, .reader = QSREADMACINFO, .writer = nullptr, .detected = true,
     .adpcmFormats = kAllAdpcm},
    {.type = SMP_TYPE_V8, .reader = QSREADV8INFO, .writer = QSWRITEV8INFO, .detected = true,
     .refuses16Bit = true, .refusesStereo = true},
    {.type = SMP_TYPE_VOX, .reader = QSREADVOXINFO, .writer = nullptr, .detected = false,
     .dataOnly = true, .refuses8Bit = true, .refusesStereo = true, .adpcmFormats = bit(SMP_FMT_DIALOGIC_ADPCM),
     .defaultFormat8 = SMP_FMT_DIALOGIC_ADPCM, .defaultFormat16 = SMP_FMT_DIALOGIC_ADPCM},
    {.type = SMP_TYPE_SMPVISION, .reader = QSREADSMPVISIONINFO, .writer = QSWRITESMPVISIONINFO, .detected = true,
     .refuses8Bit = true, .refusesStereo = true,
     .defaultFormat8 = SMP_FMT_16BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_ADLIB, .reader = QSREADADLIBSMPINFO, .writer = QSWRITEADLIBSMPINFO, .detected = true,
     .adpcmFormats = bit(SMP_FMT_YAMAHA_ADPCM),
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_ATARI, .reader = QSREADATARIDIGINFO, .writer = QSWRITEATARIDIGINFO, .detected = true,
     .adpcmFormats = kAllAdpcm,
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED_BE},
    {.type = SMP_TYPE_ORVEL, .reader = QSREADORVELINFO, .writer = nullptr, .detected = false,
     .refuses8Bit = true,
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED},
    {.type = SMP_TYPE_AIFF, .reader = QSREADAIFFINFO, .writer = QSWRITEAIFFINFO, .detected = true,
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED_BE},
};

bool isAdpcm(uint16_t format) {
    return format == SMP_FMT_MS_ADPCM || format == SMP_FMT_YAMAHA_ADPCM || format == SMP_FMT_DIALOGIC_ADPCM;
}

} // namespace

const uint16_t kDetectionOrder[12] = {
    SMP_TYPE_QSR, SMP_TYPE_SNDTOOL, SMP_TYPE_NEXT, SMP_TYPE_VOC,   SMP_TYPE_WAVE,  SMP_TYPE_SVX,
    SMP_TYPE_V8,  SMP_TYPE_AIFF,    SMP_TYPE_MAC,  SMP_TYPE_SMPVISION, SMP_TYPE_ADLIB, SMP_TYPE_ATARI,
};

const TypeEntry *typeEntry(uint16_t type) { return type < SMP_TYPE_COUNT ? &kTypes[type] : nullptr; }

uint16_t defaultDataFormat(uint16_t type, uint16_t bitsPerSample) {
    const TypeEntry *e = typeEntry(type);
    if (!e) return SMP_FMT_8BIT_UNSIGNED;
    return bitsPerSample == 16 ? e->defaultFormat16 : e->defaultFormat8;
}

int16_t checkDestination(const SAMPLEFILEINFO &dest) {
    const TypeEntry *e = typeEntry(dest.wFileType);
    if (!e) return SMPCONV_OK; // no row, no writer: the engine refuses it when writing the header
    if (dest.wBitsPerSample == 8 && e->refuses8Bit) return SMPCONV_ERR_NO_8BIT;
    if (dest.wBitsPerSample == 16 && e->refuses16Bit) return SMPCONV_ERR_NO_16BIT;
    if (dest.wChannels == 2 && e->refusesStereo) return SMPCONV_ERR_NO_STEREO;
    if (isAdpcm(dest.wDataFormat) && !(e->adpcmFormats & bit(dest.wDataFormat))) return SMPCONV_ERR_NO_ADPCM;
    return SMPCONV_OK;
}

} // namespace smpconv
