// The one table of file types. Every piece of knowledge about a type lives in its row: reader,
// writer, detection order, what a destination can hold, default formats, name, the texts and
// patterns of the Open and Save As lists, the default extension, and the hooks through which the
// engine reaches the type's own behaviour (the description of a headerless source, block readers,
// data writers, what follows the data). Detection, the engine, the string table and (through
// QSGETSAMPLETYPEINFO, QSGETTYPELIST and QSDESCRIBEHEADERLESS) the editor and orvelconv all read
// it; nothing else lists the types.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "smpconv_internal.h"

namespace smpconv {
namespace {

// Format codes serve as bit positions in the 32-bit masks, so a code has to stay below 32 for the
// shift to be defined.
constexpr uint32_t bit(unsigned f) { return 1u << f; }
// Must name the same three codes as isAdpcm below; a new ADPCM format has to be added to both.
constexpr uint32_t kAllAdpcm = bit(SMP_FMT_MS_ADPCM) | bit(SMP_FMT_YAMAHA_ADPCM) | bit(SMP_FMT_DIALOGIC_ADPCM);
// Packs save-conversion numbers into a mask, where bit n stands for entry n of kConversions.
// conv({1, 2, 3, 4}) gives 2 + 4 + 8 + 16 = 0x1E, and adding 7 gives 0x9E. The mask has 16 bits,
// so a number above 15 would be lost in the cast.
constexpr uint16_t conv(std::initializer_list<unsigned> numbers) {
    uint16_t m = 0;
    for (unsigned n : numbers) m = static_cast<uint16_t>(m | (1u << n));
    return m;
}

// Fits QSREADWAVEINFO to the two-argument reader signature by passing zero for the extra
// arguments. readHeader prefers the flagged variant below, but the row still needs this one, since
// the reader field is what sets SMPTYPE_HAS_READER.
int16_t readWave(int fd, SAMPLEFILEINFO *info) { return QSREADWAVEINFO(fd, info, 0, 0); }
// The variant readHeader calls for WAVE, so that the caller's flags reach QSREADWAVEINFO.
int16_t readWaveFlagged(int fd, SAMPLEFILEINFO *info, uint16_t flags) { return QSREADWAVEINFO(fd, info, 0, flags); }

// Rows in type-code order. Widths and channels a destination cannot hold are what the destination
// checks refuse.
const TypeEntry kTypes[SMP_TYPE_COUNT] = {
    {.type = SMP_TYPE_RAW, .name = "Raw Data", .reader = QSREADRAWINFO, .writer = nullptr,
     .dataOnly = true, .describe = describeRaw, .headerlessDefaults = &kRawDefaults, .startData = rawStartData,
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 14, .saveIndex = 12, .listText = "Raw File", .patterns = "*.*", .extension = "",
     .saveConversions = conv({1, 2, 3, 4})},
    {.type = SMP_TYPE_QSR, .name = "Brantel Resource", .reader = QSREADQSRINFO, .writer = QSWRITEQSRINFO,
     .detectOrder = 1, .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 12, .saveIndex = 10, .listText = "Brantel", .patterns = "*.qsr", .extension = ".qsr",
     .saveConversions = conv({1, 2, 3, 4})},
    {.type = SMP_TYPE_NEXT, .name = "NeXT/Sun", .reader = QSREADNEXTINFO, .writer = nullptr, .detectOrder = 3,
     .adpcmFormats = kAllAdpcm,
     .openIndex = 10, .listText = "NeXT File", .patterns = "*.au;*.snd", .extension = ".au"},
    {.type = SMP_TYPE_SOUNDER, .name = "dsound (Sounder)", .reader = QSREADSOUNDERINFO, .writer = QSWRITESOUNDERINFO,
     .widths = SMPTYPE_WIDTH_8, .channelCounts = SMPTYPE_MONO,
     .openIndex = 13, .saveIndex = 11, .listText = "Sounder/SoundTool", .patterns = "*.snd", .extension = ".snd",
     .saveConversions = conv({1})},
    {.type = SMP_TYPE_SNDTOOL, .name = "SoundTool", .reader = QSREADSNDTOOLINFO, .writer = QSWRITESNDTOOLINFO,
     .detectOrder = 2, .widths = SMPTYPE_WIDTH_8, .channelCounts = SMPTYPE_MONO, .extension = ".snd"},
    {.type = SMP_TYPE_WAVE, .name = "Microsoft RIFF Wave", .reader = readWave, .writer = QSWRITEWAVEINFO,
     .detectOrder = 5, .riffChunks = true, .flaggedReader = readWaveFlagged, .finish = padOddData,
     .adpcmFormats = bit(SMP_FMT_MS_ADPCM),
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 9, .saveIndex = 8, .listText = "Microsoft Wave", .patterns = "*.wav", .extension = ".wav",
     .saveConversions = conv({1, 2, 3, 4, 7})},
    {.type = SMP_TYPE_VOC, .name = "Creative Labs VOC", .reader = QSREADVOCINFO, .writer = QSWRITEVOCINFO,
     .detectOrder = 4, .blockReader = vocBlockReader, .writeData = vocWriteDestData, .finish = vocFinish,
     .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 5, .saveIndex = 5, .listText = "Creative Labs VOC", .patterns = "*.voc", .extension = ".voc",
     .saveConversions = conv({1, 2, 3, 4})},
    {.type = SMP_TYPE_SVX, .name = "Amiga AIFF 8SVX", .reader = QSREADSVXINFO, .writer = QSWRITESVXINFO,
     .detectOrder = 6, .blockReader = svxBlockReader, .finish = padOddData, .widths = SMPTYPE_WIDTH_8, .channelCounts = SMPTYPE_MONO,
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_8BIT_SIGNED,
     .openIndex = 1, .saveIndex = 1, .listText = "Amiga SVX", .patterns = "*.svx", .extension = ".svx",
     .saveConversions = conv({1})},
    {.type = SMP_TYPE_MAC, .name = "Macintosh Resource", .reader = QSREADMACINFO, .writer = nullptr,
     .detectOrder = 9, .adpcmFormats = kAllAdpcm,
     .openIndex = 8, .listText = "Macintosh Resource", .patterns = "*.snd", .extension = ".snd"},
    {.type = SMP_TYPE_V8, .name = "Covox V8", .reader = QSREADV8INFO, .writer = QSWRITEV8INFO,
     .detectOrder = 7, .widths = SMPTYPE_WIDTH_8, .channelCounts = SMPTYPE_MONO,
     .openIndex = 4, .saveIndex = 4, .listText = "Covox V8", .patterns = "*.v8", .extension = ".v8",
     .saveConversions = conv({1})},
    {.type = SMP_TYPE_VOX, .name = "Dialogic VOX", .reader = QSREADVOXINFO, .writer = nullptr,
     .dataOnly = true, .describe = describeVox, .headerlessDefaults = &kVoxDefaults,
     .widths = SMPTYPE_WIDTH_16, .channelCounts = SMPTYPE_MONO,
     .adpcmFormats = bit(SMP_FMT_DIALOGIC_ADPCM),
     .defaultFormat8 = SMP_FMT_DIALOGIC_ADPCM, .defaultFormat16 = SMP_FMT_DIALOGIC_ADPCM,
     .openIndex = 6, .saveIndex = 6, .listText = "Dialogic VOX", .patterns = "*.vox", .extension = ".vox",
     .saveConversions = conv({5})},
    {.type = SMP_TYPE_SMPVISION, .name = "Sample Vision", .reader = QSREADSMPVISIONINFO,
     .writer = QSWRITESMPVISIONINFO, .detectOrder = 10, .finish = smpVisionFinish, .widths = SMPTYPE_WIDTH_16, .channelCounts = SMPTYPE_MONO,
     .defaultFormat8 = SMP_FMT_16BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 11, .saveIndex = 9, .listText = "SampleVision", .patterns = "*.smp", .extension = ".smp",
     .saveConversions = conv({3})},
    {.type = SMP_TYPE_ADLIB, .name = "Ad Lib Sample", .reader = QSREADADLIBSMPINFO, .writer = QSWRITEADLIBSMPINFO,
     .detectOrder = 11, .adpcmFormats = bit(SMP_FMT_YAMAHA_ADPCM),
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED,
     .openIndex = 2, .saveIndex = 2, .listText = "Ad Lib Sample", .patterns = "*.smp", .extension = ".smp",
     .saveConversions = conv({1, 2, 3, 4, 6})},
    {.type = SMP_TYPE_ATARI, .name = "Atari Sound Designer 1", .reader = QSREADATARIDIGINFO,
     .writer = QSWRITEATARIDIGINFO, .detectOrder = 12, .adpcmFormats = kAllAdpcm,
     .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED_BE,
     .openIndex = 3, .saveIndex = 3, .listText = "Atari SndDesigner1", .patterns = "*.dig;*.sd", .extension = ".dig",
     .saveConversions = conv({3})},
    {.type = SMP_TYPE_ORVEL, .name = "Orvel", .reader = QSREADORVELINFO, .writer = nullptr,
     .widths = SMPTYPE_WIDTH_16,
     .defaultFormat8 = SMP_FMT_8BIT_UNSIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED, .extension = ""},
    {.type = SMP_TYPE_AIFF, .name = "Macintosh AIFF", .reader = QSREADAIFFINFO, .writer = QSWRITEAIFFINFO,
     .detectOrder = 8, .finish = padOddData, .defaultFormat8 = SMP_FMT_8BIT_SIGNED, .defaultFormat16 = SMP_FMT_16BIT_SIGNED_BE,
     .openIndex = 7, .saveIndex = 7, .listText = "Macintosh AIFF", .patterns = "*.aif;*.snd", .extension = ".aif",
     .saveConversions = conv({1, 2, 3, 4})},
};

// The Open list's last entry, which names no type.
constexpr uint16_t kOpenDetectIndex = 15;
// Serves as both the name and the Open list text of the detect entry, which has no row to take
// them from.
constexpr const char *kDetectText = "All Types";
constexpr const char *kDetectPatterns = "*.*";

// QSGETSAVECONVERSION indexes this array directly, so each entry has to sit at the position given
// by its first field. The same numbers are the bits of the rows' saveConversions and the results
// of QSSAVECONVERSIONOF, so renumbering an entry means changing all three.
const SMPSAVECONVERSION kConversions[SMP_SAVE_CONVERSION_COUNT] = {
    {0, 0, 0, SMP_FMT_DEFAULT, "None"},
    {1, 8, 1, SMP_FMT_DEFAULT, "8 Bit Mono"},
    {2, 8, 2, SMP_FMT_DEFAULT, "8 Bit Stereo"},
    {3, 16, 1, SMP_FMT_DEFAULT, "16 Bit Mono"},
    {4, 16, 2, SMP_FMT_DEFAULT, "16 Bit Stereo"},
    {5, 16, 0, SMP_FMT_DIALOGIC_ADPCM, "Dialogic ADPCM"},
    {6, 16, 0, SMP_FMT_YAMAHA_ADPCM, "Yamaha ADPCM"},
    {7, 16, 0, SMP_FMT_MS_ADPCM, "Microsoft ADPCM"},
};

// Compares codes instead of shifting, so it accepts any 16-bit value. checkDestination relies on
// that: it calls bit() on a destination's format only after this test has passed.
bool isAdpcm(uint16_t format) {
    return format == SMP_FMT_MS_ADPCM || format == SMP_FMT_YAMAHA_ADPCM || format == SMP_FMT_DIALOGIC_ADPCM;
}

// The formats the encoders produce at a width, as far as the row lets a destination hold them.
uint32_t writableFormats(const TypeEntry &e) {
    uint32_t m = 0;
    // Both signednesses are reported together, because the row records only the width and not
    // which of the two a header can express.
    if (e.widths & SMPTYPE_WIDTH_8) m |= bit(SMP_FMT_8BIT_UNSIGNED) | bit(SMP_FMT_8BIT_SIGNED);
    // ADPCM counts as a 16-bit format here: a row without the 16-bit width reports no ADPCM,
    // whatever its adpcmFormats says.
    if (e.widths & SMPTYPE_WIDTH_16)
        m |= bit(SMP_FMT_16BIT_SIGNED) | bit(SMP_FMT_16BIT_UNSIGNED) | bit(SMP_FMT_16BIT_SIGNED_BE) |
             bit(SMP_FMT_16BIT_UNSIGNED_BE) | e.adpcmFormats;
    return m;
}

// The codes of a list, ordered by the rows' index for it.
template <typename Index> int collect(Index index, std::array<uint16_t, SMP_TYPE_COUNT + 1> &out) {
    // The index callback picks the row field that orders the list, and a row where it is zero
    // stays out. The array has one slot more than there are rows, which lets QSGETTYPELIST append
    // an entry after the sorted ones.
    int n = 0;
    for (const TypeEntry &e : kTypes)
        if (index(e)) out[n++] = e.type;
    // Looks rows up by type code, which works only while each row sits at the position of its
    // code. std::sort does not keep the order of equal elements, so an index must not be used
    // twice within one list. By detectOrder the result begins with SMP_TYPE_QSR (1),
    // SMP_TYPE_SNDTOOL (2) and SMP_TYPE_NEXT (3).
    std::sort(out.begin(), out.begin() + n, [&](uint16_t a, uint16_t b) { return index(kTypes[a]) < index(kTypes[b]); });
    return n;
}

} // namespace

// The type code is the array index, so a new row has to go in at the position of its code. Codes
// past the table give null, which the callers below turn into an error or a fallback. The pointer
// refers to static data and stays valid for the life of the program.
const TypeEntry *typeEntry(uint16_t type) { return type < SMP_TYPE_COUNT ? &kTypes[type] : nullptr; }

// Copies at most size codes but returns the full number, so a caller with a short buffer can tell
// that the list was cut.
int detectionOrder(uint16_t *types, int size) {
    std::array<uint16_t, SMP_TYPE_COUNT + 1> list{};
    const int n = collect([](const TypeEntry &e) { return e.detectOrder; }, list);
    std::copy_n(list.begin(), std::min(n, size), types);
    return n;
}

// Flags have an effect only for a row with a flaggedReader, which is WAVE alone; for the other
// types they are dropped. A row without a flaggedReader must have a reader, because it is called
// here without a test.
int16_t readHeader(uint16_t type, int fd, SAMPLEFILEINFO *info, uint16_t flags) {
    const TypeEntry *e = typeEntry(type);
    if (!e) return SMPCONV_ERR_UNKNOWN_TYPE;
    return e->flaggedReader ? e->flaggedReader(fd, info, flags) : e->reader(fd, info);
}

// Only a width of exactly 16 selects the 16-bit default; any other value gets the 8-bit one. The
// result need not have the width asked for: SVX answers 16 with SMP_FMT_8BIT_SIGNED, and Sample
// Vision answers 8 with SMP_FMT_16BIT_SIGNED. An unknown type falls back to unsigned 8-bit.
uint16_t defaultDataFormat(uint16_t type, uint16_t bitsPerSample) {
    const TypeEntry *e = typeEntry(type);
    if (!e) return SMP_FMT_8BIT_UNSIGNED;
    return bitsPerSample == 16 ? e->defaultFormat16 : e->defaultFormat8;
}

bool storableRate(const SAMPLEFILEINFO &info) {
    // Zero channels count as one, and any width above 8 bits takes two bytes. The arithmetic is in
    // 64 bits because rate times frame size can exceed 32. For 16-bit stereo a frame is 4 bytes,
    // so the highest rate accepted is 536870911, whose byte rate of 2147483644 is still within the
    // limit.
    const uint64_t frameBytes = uint64_t{info.wChannels ? info.wChannels : 1u} * (info.wBitsPerSample > 8 ? 2u : 1u);
    // Other programs read rate and byte-rate fields as signed 32-bit numbers.
    return info.dwSampleRate != 0 && uint64_t{info.dwSampleRate} * frameBytes <= 0x7FFFFFFFu;
}

// Tests width, then channels, then ADPCM, and reports the first refusal. 16-bit stereo sent to
// Sounder therefore returns SMPCONV_ERR_NO_16BIT, although stereo would be refused too. Only
// widths of 8 and 16 and a channel count of 2 are compared; other values pass through here without
// an error.
int16_t checkDestination(const SAMPLEFILEINFO &dest) {
    const TypeEntry *e = typeEntry(dest.wFileType);
    if (!e) return SMPCONV_OK; // no row, no writer: the engine refuses it when writing the header
    if (dest.wBitsPerSample == 8 && !(e->widths & SMPTYPE_WIDTH_8)) return SMPCONV_ERR_NO_8BIT;
    if (dest.wBitsPerSample == 16 && !(e->widths & SMPTYPE_WIDTH_16)) return SMPCONV_ERR_NO_16BIT;
    if (dest.wChannels == 2 && !(e->channelCounts & SMPTYPE_STEREO)) return SMPCONV_ERR_NO_STEREO;
    // PCM formats are not compared with the row, only ADPCM ones. Yamaha ADPCM into a WAVE is
    // refused, for instance, because that row lists only SMP_FMT_MS_ADPCM.
    if (isAdpcm(dest.wDataFormat) && !(e->adpcmFormats & bit(dest.wDataFormat))) return SMPCONV_ERR_NO_ADPCM;
    return SMPCONV_OK;
}

} // namespace smpconv

using namespace smpconv;

extern "C" {

// Turns a row into the public record. The strings in it point to static text, so the caller must
// not free them. On an error return the caller's record is left as it was.
int16_t QSGETSAMPLETYPEINFO(uint16_t type, SMPTYPEINFO *info) {
    if (!info) return SMPCONV_ERR_UNKNOWN_TYPE;
    // Detection has no row, so it is answered before the table lookup, which knows only real
    // types. Only the Open side is filled in; the flags, masks and Save As fields stay zero or
    // null.
    if (type == SMP_TYPE_DETECT) {
        *info = SMPTYPEINFO{};
        info->wFileType = SMP_TYPE_DETECT;
        // Has to stay above the highest openIndex in the table, now 14 for Raw, to agree with
        // QSGETTYPELIST, which puts this entry last.
        info->wOpenIndex = kOpenDetectIndex;
        info->name = kDetectText;
        info->openText = kDetectText;
        info->openPatterns = kDetectPatterns;
        info->extension = "";
        return SMPCONV_OK;
    }
    const TypeEntry *e = typeEntry(type);
    if (!e) return SMPCONV_ERR_UNKNOWN_TYPE;
    // Built in a local record and copied out whole at the end.
    SMPTYPEINFO r{};
    r.wFileType = e->type;
    // A data-only type counts as writable although its writer is null, because it has no header to
    // write: Raw and VOX get SMPTYPE_HAS_WRITER this way. NeXT, Macintosh Resource and Orvel have
    // neither, so the flag stays clear for them.
    r.wFlags = static_cast<uint16_t>((e->reader ? SMPTYPE_HAS_READER : 0) |
                                     (e->writer || e->dataOnly ? SMPTYPE_HAS_WRITER : 0) |
                                     (e->detectOrder ? SMPTYPE_DETECTED : 0) | (e->dataOnly ? SMPTYPE_DATA_ONLY : 0) |
                                     (e->describe ? SMPTYPE_NEEDS_SHAPE : 0) |
                                     (e->riffChunks ? SMPTYPE_RIFF_CHUNKS : 0));
    r.wWidths = e->widths;
    r.wChannelCounts = e->channelCounts;
    r.dwDataFormats = writableFormats(*e);
    r.wDefaultFormat8 = e->defaultFormat8;
    r.wDefaultFormat16 = e->defaultFormat16;
    r.wOpenIndex = e->openIndex;
    r.wSaveIndex = e->saveIndex;
    r.wSaveConversions = e->saveConversions;
    r.name = e->name;
    // A null text tells the caller that the type is not in that list. NeXT has an Open text but no
    // Save As text, and SoundTool has neither.
    r.openText = e->openIndex ? e->listText : nullptr;
    r.openPatterns = e->openIndex ? e->patterns : nullptr;
    r.saveText = e->saveIndex ? e->listText : nullptr;
    r.savePatterns = e->saveIndex ? e->patterns : nullptr;
    // Unlike the list texts, the extension is never null; a type without one gives an empty
    // string.
    r.extension = e->extension ? e->extension : "";
    *info = r;
    return SMPCONV_OK;
}

// Returns the full number of entries whatever the size, so a call with null types or a size of
// zero asks for the count alone. An unknown list gives an error code through the same return
// value.
int16_t QSGETTYPELIST(uint16_t list, uint16_t *types, int16_t size) {
    // The extra slot is for SMP_TYPE_DETECT, which the Open list adds after its rows.
    std::array<uint16_t, SMP_TYPE_COUNT + 1> codes{};
    int n = 0;
    switch (list) {
    case SMP_LIST_OPEN:
        n = collect([](const TypeEntry &e) { return e.openIndex; }, codes);
        // Appended after collect has sorted, since the sort looks every code up in kTypes and this
        // one has no row there. With 14 rows carrying an openIndex, the Open list has 15 entries.
        codes[n++] = SMP_TYPE_DETECT;
        break;
    case SMP_LIST_SAVE_AS: n = collect([](const TypeEntry &e) { return e.saveIndex; }, codes); break;
    // The buffer holds more codes than there are rows, so detectionOrder cannot cut the list here.
    case SMP_LIST_DETECTION: n = detectionOrder(codes.data(), static_cast<int>(codes.size())); break;
    default: return SMPCONV_ERR_UNKNOWN_TYPE;
    }
    if (types && size > 0) std::copy_n(codes.begin(), std::min<int>(n, size), types);
    return static_cast<int16_t>(n);
}

// Number 0, the entry named "None", is a valid request and succeeds like the others.
int16_t QSGETSAVECONVERSION(uint16_t conversion, SMPSAVECONVERSION *info) {
    if (!info || conversion >= SMP_SAVE_CONVERSION_COUNT) return SMPCONV_ERR_UNKNOWN_TYPE;
    *info = kConversions[conversion];
    return SMPCONV_OK;
}

int16_t QSREADSAMPLEINFO(uint16_t type, int fd, SAMPLEFILEINFO *info, uint16_t flags) {
    if (!info) return SMPCONV_ERR_READ;
    return readHeader(type, fd, info, flags);
}

// Copies the row's starting values so that the caller can change them and pass them on to
// QSDESCRIBEHEADERLESS. Only Raw and VOX have any; every other type is answered as unknown.
int16_t QSGETHEADERLESSDEFAULTS(uint16_t type, SMPHEADERLESS *shape) {
    const TypeEntry *e = typeEntry(type);
    if (!shape || !e || !e->headerlessDefaults) return SMPCONV_ERR_UNKNOWN_TYPE;
    *shape = *e->headerlessDefaults;
    return SMPCONV_OK;
}

// Hands the shape to the row's describe hook, whose result is returned unchanged. Types that carry
// a header have no hook and are refused. The flags pointer goes to the hook without being tested
// here.
int16_t QSDESCRIBEHEADERLESS(uint16_t type, const SMPHEADERLESS *shape, SAMPLEFILEINFO *info, uint16_t *flags) {
    const TypeEntry *e = typeEntry(type);
    if (!shape || !info || !e || !e->describe) return SMPCONV_ERR_UNKNOWN_TYPE;
    return e->describe(*shape, info, flags);
}

// Gives the kConversions number for a plain PCM shape: 16-bit stereo is 3 + 1 = 4, 8-bit mono is
// 1. A width other than 16 counts as 8 bits and a channel count other than 2 as mono, so the ADPCM
// numbers 5 to 7 never come out.
uint16_t QSSAVECONVERSIONOF(uint16_t bitsPerSample, uint16_t channels) {
    return static_cast<uint16_t>((bitsPerSample == 16 ? 3 : 1) + (channels == 2 ? 1 : 0));
}

} // extern "C"
