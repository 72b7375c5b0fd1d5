// Detection order, the string table and the destination rules of the type table.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "smpconv.h"
#include "conversion/smpconv_internal.h"
#include "test_images.h"

using namespace testimg;

namespace {

// Returns the detection code unchanged and leaves what was found in `info`. The expectations below
// use three results: 0 for a format that is supported, 1 for a file that is recognised but holds
// an encoding such as A-law, and -1 when nothing matches.
int16_t detect(const Bytes &image, SAMPLEFILEINFO &info) {
    MemFile f(image);
    // Clears the caller's record first, because the tests reuse one `info` for several images and
    // a field left from the previous image could make an expectation pass by accident.
    info = SAMPLEFILEINFO{};
    return QSGETSAMPLETYPEFD(f.fd(), &info);
}

} // namespace

TEST(Detection, WaveFilesAndUnknownData) {
    SAMPLEFILEINFO info;
    WaveImage pcm;
    pcm.data = {1, 2};
    EXPECT_EQ(detect(pcm.build(), info), 0);
    EXPECT_EQ(info.wFileType, SMP_TYPE_WAVE);

    WaveImage alaw = pcm;
    // Format tag 6 is A-law in a WAVE header. The result changes from 0 to 1, yet the record is
    // still filled in, so a caller can name the encoding it has to turn down.
    alaw.tag = 6;
    EXPECT_EQ(detect(alaw.build(), info), 1);
    EXPECT_EQ(info.wDataFormat, SMP_FMT_ALAW);

    // Microsoft ADPCM without "fact" is detected as supported: detection accepts it.
    EXPECT_EQ(detect(msAdpcmWithoutFact(1).build(), info), 0);
    EXPECT_EQ(info.dwDataLength, 1000u);

    // A thousand bytes of the letter A match no reader. An empty image gives the same -1, so too
    // little data counts as unknown data and has no code of its own.
    EXPECT_EQ(detect(Bytes(1000, 0x41), info), -1);
    EXPECT_EQ(detect({}, info), -1);
}

TEST(Detection, SoundToolSignatureWinsOverALaterRiff) {
    ByteWriter w;
    // A SoundTool header with four bytes of sample data comes first, and the RIFF marker is
    // appended behind it. The detection list puts SNDTOOL ahead of WAVE; with the two swapped, a
    // reader that looks beyond the first bytes for RIFF could claim this file.
    w.text("SOUND").u8(0x1A).le16(0).le32(4).le32(0).le32(4).le16(8000).le16(0).le16(20).le16(4).text("Unnamed", 96);
    w.text("RIFF").le32(4).text("WAVE");
    SAMPLEFILEINFO info;
    EXPECT_EQ(detect(w.data(), info), 0);
    EXPECT_EQ(info.wFileType, SMP_TYPE_SNDTOOL);
}

TEST(Detection, ByFileName) {
    TempDir dir;
    WaveImage pcm;
    pcm.data = {1, 2};
    SAMPLEFILEINFO info{};
    EXPECT_EQ(QSGETSAMPLETYPE(dir.write("a.wav", pcm.build()).c_str(), &info), 0);
    // A file that can't be opened gives -1, the same value as unrecognised data, so the return
    // value alone doesn't tell the two apart.
    EXPECT_EQ(QSGETSAMPLETYPE(dir.path("missing.wav").c_str(), &info), -1);
}

TEST(Strings, ErrorTextsNamesAndVersion) {
    char buf[80];
    // The return value is the number of characters written without the terminator: "User Cancel."
    // has 12. Ids fall into three ranges: errors from 1, type names from 100 and format names from
    // 200, each of the last two offset by the type or format number.
    EXPECT_EQ(QSGETSMPCNVSTRING(33, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "User Cancel.");
    QSGETSMPCNVSTRING(100 + SMP_TYPE_WAVE, buf, sizeof buf);
    EXPECT_STREQ(buf, "Microsoft RIFF Wave");
    QSGETSMPCNVSTRING(200 + SMP_FMT_16BIT_UNSIGNED_BE, buf, sizeof buf);
    EXPECT_STREQ(buf, "16 Bit Unsigned Motorola");
    QSGETSMPCNVSTRING(9, buf, sizeof buf);
    // The two spaces before "tag" belong to the text, since the comparison is exact.
    EXPECT_STREQ(buf, "Missing FMT  tag.");
    // Ids just past the end of each range return 0: 35 follows the last error, 34, and 200 +
    // SMP_FMT_COUNT follows the last format. A caller can take 0 as "no such text".
    EXPECT_EQ(QSGETSMPCNVSTRING(35, buf, sizeof buf), 0);
    EXPECT_EQ(QSGETSMPCNVSTRING(116, buf, sizeof buf), 0);
    EXPECT_EQ(QSGETSMPCNVSTRING(200 + SMP_FMT_COUNT, buf, sizeof buf), 0);
    // Every code, type and format has a text.
    for (int id = 1; id <= 34; ++id) EXPECT_GT(QSGETSMPCNVSTRING(id, buf, sizeof buf), 0) << id;
    // These bounds follow the type and format counts, so a new type or format without an entry in
    // the string table fails here, with its number in the message.
    for (int t = 0; t < SMP_TYPE_COUNT; ++t) EXPECT_GT(QSGETSMPCNVSTRING(100 + t, buf, sizeof buf), 0) << t;
    for (int f = 0; f < SMP_FMT_COUNT; ++f) EXPECT_GT(QSGETSMPCNVSTRING(200 + f, buf, sizeof buf), 0) << f;

    // Five bytes leave room for four characters and the terminator. The text is cut to "User" and
    // the result is 4, the length written and not the full 12, so it can't be used to work out how
    // large a buffer is needed.
    char small[5];
    EXPECT_EQ(QSGETSMPCNVSTRING(33, small, sizeof small), 4);
    EXPECT_STREQ(small, "User");

    EXPECT_EQ(QSSMPCNVDLLVERSION(), 512);
    // LibMain and WEP are the entry and exit routines of a 16-bit Windows DLL, where a return of 1
    // means success.
    EXPECT_EQ(LIBMAIN(), 1);
    EXPECT_EQ(WEP(0), 1);
}

// The check reports the first rule that fails, so its order decides which error a user sees. SVX
// holds neither 16-bit nor stereo data: asked for both it must answer NO_16BIT, and only an 8-bit
// stereo request gets as far as NO_STEREO.
TEST(TypeTable, DestinationChecksInTheirOrder) {
    using smpconv::checkDestination;
    const struct {
        uint16_t type, bits, channels, format;
        int16_t code;
    } cases[] = {
        {SMP_TYPE_SVX, 16, 2, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_NO_16BIT}, // 16-bit before stereo
        {SMP_TYPE_VOC, 16, 2, SMP_FMT_16BIT_SIGNED, 0},
        {SMP_TYPE_VOX, 8, 2, SMP_FMT_8BIT_UNSIGNED, SMPCONV_ERR_NO_8BIT},   // 8-bit before stereo
        {SMP_TYPE_SMPVISION, 16, 2, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_NO_STEREO},
        {SMP_TYPE_SVX, 8, 2, SMP_FMT_8BIT_SIGNED, SMPCONV_ERR_NO_STEREO},
        {SMP_TYPE_WAVE, 16, 1, SMP_FMT_DIALOGIC_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM, 0},
        {SMP_TYPE_ADLIB, 16, 1, SMP_FMT_YAMAHA_ADPCM, 0},
        {SMP_TYPE_ADLIB, 16, 1, SMP_FMT_MS_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_VOX, 16, 1, SMP_FMT_DIALOGIC_ADPCM, 0},
        {SMP_TYPE_VOX, 16, 1, SMP_FMT_YAMAHA_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_ATARI, 16, 2, SMP_FMT_DIALOGIC_ADPCM, 0},
        {SMP_TYPE_NEXT, 16, 2, SMP_FMT_16BIT_SIGNED, 0}, // passes; refused later for want of a writer
        {SMP_TYPE_RAW, 8, 2, SMP_FMT_8BIT_SIGNED, 0},
    };
    for (auto c : cases) {
        // Fields other than the four set below stay zero, so the expected codes rest on type,
        // width, channels and format alone.
        SAMPLEFILEINFO d{};
        d.wFileType = c.type;
        d.wBitsPerSample = c.bits;
        d.wChannels = c.channels;
        d.wDataFormat = c.format;
        EXPECT_EQ(checkDestination(d), c.code) << "type " << c.type << " format " << c.format;
    }
}

TEST(TypeTable, DefaultFormats) {
    using smpconv::defaultDataFormat;
    // Columns are the format numbers chosen for an 8-bit and a 16-bit request. A type that lacks
    // one width answers with the format it does hold: SVX gives 1 even when asked for 16 bits,
    // SampleVision gives 3 even for 8, and VOX gives 17 for both.
    const struct {
        uint16_t type;
        uint16_t for8, for16;
    } cases[] = {
        {SMP_TYPE_RAW, 0, 3},  {SMP_TYPE_WAVE, 0, 3},  {SMP_TYPE_SVX, 1, 1},    {SMP_TYPE_VOX, 17, 17},
        {SMP_TYPE_SMPVISION, 3, 3}, {SMP_TYPE_ADLIB, 1, 3}, {SMP_TYPE_ATARI, 1, 18}, {SMP_TYPE_AIFF, 1, 18},
        {SMP_TYPE_ORVEL, 0, 3}, {SMP_TYPE_VOC, 0, 3},
    };
    for (auto c : cases) {
        EXPECT_EQ(defaultDataFormat(c.type, 8), c.for8) << c.type;
        EXPECT_EQ(defaultDataFormat(c.type, 16), c.for16) << c.type;
    }
    // Looking up a type number must lead to the row that carries the same number. A row left out
    // or put out of place when a type is added shows up here.
    for (uint16_t t = 0; t < SMP_TYPE_COUNT; ++t) {
        const smpconv::TypeEntry *e = smpconv::typeEntry(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, t);
    }
    // The first number past the table yields null, so callers with an unchecked type number have
    // to test the pointer before using it.
    EXPECT_EQ(smpconv::typeEntry(SMP_TYPE_COUNT), nullptr);
}

namespace {

struct ListRow {
    uint16_t type;
    const char *text, *patterns;
};

// Asks twice: a null buffer with room for 0 returns the number of entries, and the second call
// fills a vector of that size and must report the same count. An error code would be taken for a
// size here, so pass only list numbers that exist.
std::vector<uint16_t> typeList(uint16_t list) {
    std::vector<uint16_t> types(static_cast<std::size_t>(QSGETTYPELIST(list, nullptr, 0)));
    EXPECT_EQ(QSGETTYPELIST(list, types.data(), static_cast<int16_t>(types.size())), static_cast<int16_t>(types.size()));
    return types;
}

} // namespace

TEST(TypeTable, OpenAndSaveAsListsComeInTheirOrderWithTheirTexts) {
    // The order is a fixed one and not a sort by text: "Brantel" follows "SampleVision", and the
    // two catch-all rows come last. Patterns repeat, for example *.snd in the AIFF, Macintosh,
    // NeXT and Sounder rows, so an extension alone doesn't settle the type.
    const ListRow open[] = {
        {SMP_TYPE_SVX, "Amiga SVX", "*.svx"},        {SMP_TYPE_ADLIB, "Ad Lib Sample", "*.smp"},
        {SMP_TYPE_ATARI, "Atari SndDesigner1", "*.dig;*.sd"}, {SMP_TYPE_V8, "Covox V8", "*.v8"},
        {SMP_TYPE_VOC, "Creative Labs VOC", "*.voc"}, {SMP_TYPE_VOX, "Dialogic VOX", "*.vox"},
        {SMP_TYPE_AIFF, "Macintosh AIFF", "*.aif;*.snd"}, {SMP_TYPE_MAC, "Macintosh Resource", "*.snd"},
        {SMP_TYPE_WAVE, "Microsoft Wave", "*.wav"},  {SMP_TYPE_NEXT, "NeXT File", "*.au;*.snd"},
        {SMP_TYPE_SMPVISION, "SampleVision", "*.smp"}, {SMP_TYPE_QSR, "Brantel", "*.qsr"},
        {SMP_TYPE_SOUNDER, "Sounder/SoundTool", "*.snd"}, {SMP_TYPE_RAW, "Raw File", "*.*"},
        {SMP_TYPE_DETECT, "All Types", "*.*"},
    };
    const std::vector<uint16_t> openList = typeList(SMP_LIST_OPEN);
    // Has to stop the test on a mismatch, because the loop indexes `open` by positions in the
    // returned list.
    ASSERT_EQ(openList.size(), std::size(open));
    for (std::size_t i = 0; i < openList.size(); ++i) {
        SMPTYPEINFO t{};
        ASSERT_EQ(QSGETSAMPLETYPEINFO(openList[i], &t), 0);
        EXPECT_EQ(t.wFileType, open[i].type) << i;
        // The stored index counts from 1, so the entry at position 0 carries 1.
        EXPECT_EQ(t.wOpenIndex, i + 1);
        EXPECT_STREQ(t.openText, open[i].text);
        EXPECT_STREQ(t.openPatterns, open[i].patterns);
    }

    // Save As: the list with the conversions each type offers and the extension a name gets.
    const struct {
        uint16_t type;
        // Bit n stands for save conversion n, and bit 0 stays clear. WAVE's 0x9E is binary
        // 10011110, that is conversions 1 to 4 plus 7, the Microsoft ADPCM entry checked further
        // down; SVX's 0x02 is conversion 1 alone.
        uint16_t conversions;
        const char *extension;
    } save[] = {
        {SMP_TYPE_SVX, 0x02, ".svx"},  {SMP_TYPE_ADLIB, 0x5E, ".smp"}, {SMP_TYPE_ATARI, 0x08, ".dig"},
        {SMP_TYPE_V8, 0x02, ".v8"},    {SMP_TYPE_VOC, 0x1E, ".voc"},   {SMP_TYPE_VOX, 0x20, ".vox"},
        {SMP_TYPE_AIFF, 0x1E, ".aif"}, {SMP_TYPE_WAVE, 0x9E, ".wav"},  {SMP_TYPE_SMPVISION, 0x08, ".smp"},
        {SMP_TYPE_QSR, 0x1E, ".qsr"},  {SMP_TYPE_SOUNDER, 0x02, ".snd"}, {SMP_TYPE_RAW, 0x1E, ""},
    };
    const std::vector<uint16_t> saveList = typeList(SMP_LIST_SAVE_AS);
    ASSERT_EQ(saveList.size(), std::size(save));
    for (std::size_t i = 0; i < saveList.size(); ++i) {
        SMPTYPEINFO t{};
        ASSERT_EQ(QSGETSAMPLETYPEINFO(saveList[i], &t), 0);
        EXPECT_EQ(t.wFileType, save[i].type) << i;
        EXPECT_EQ(t.wSaveIndex, i + 1);
        EXPECT_EQ(t.wSaveConversions, save[i].conversions) << t.name;
        EXPECT_STREQ(t.extension, save[i].extension);
        // Passing checkDestination isn't enough to be offered for saving. NeXT passes it but has
        // no writer, so it appears in the Open list and not in this one.
        EXPECT_TRUE(t.wFlags & SMPTYPE_HAS_WRITER) << t.name;
        // Every offered conversion is one the destination checks let through.
        for (uint16_t n = 1; n < SMP_SAVE_CONVERSION_COUNT; ++n) {
            if (!(t.wSaveConversions & (1u << n))) continue;
            SMPSAVECONVERSION c{};
            ASSERT_EQ(QSGETSAVECONVERSION(n, &c), 0);
            SAMPLEFILEINFO d{};
            d.wFileType = t.wFileType;
            d.wBitsPerSample = c.wBitsPerSample;
            // A conversion may give 0 channels, meaning it sets no count of its own; mono stands
            // in for it here.
            d.wChannels = c.wChannels ? c.wChannels : 1;
            // SMP_FMT_DEFAULT is a placeholder and must be resolved for the type and width before
            // the check. The resolved number also has to be set in the row's format mask, which
            // ties the default formats to that mask.
            d.wDataFormat = c.wDataFormat == SMP_FMT_DEFAULT ? smpconv::defaultDataFormat(d.wFileType, d.wBitsPerSample)
                                                            : c.wDataFormat;
            EXPECT_EQ(smpconv::checkDestination(d), 0) << t.name << " conversion " << n;
            EXPECT_TRUE(t.dwDataFormats & (1u << d.wDataFormat)) << t.name << " conversion " << n;
        }
    }

    SMPSAVECONVERSION c{};
    ASSERT_EQ(QSGETSAVECONVERSION(7, &c), 0);
    EXPECT_STREQ(c.name, "Microsoft ADPCM");
    EXPECT_EQ(c.wDataFormat, SMP_FMT_MS_ADPCM);
    // Numbers run up to 7, so 8 is refused with the same code as an unknown type.
    EXPECT_EQ(QSGETSAVECONVERSION(8, &c), SMPCONV_ERR_UNKNOWN_TYPE);
    // The reverse lookup goes from width and channels to a conversion number: 16-bit stereo is 4
    // and 8-bit mono is 1.
    EXPECT_EQ(QSSAVECONVERSIONOF(16, 2), 4);
    EXPECT_EQ(QSSAVECONVERSIONOF(8, 1), 1);
}

TEST(TypeTable, RowsAgreeWithTheStringTableTheChecksAndDetection) {
    // The detection list is the fixed order of the readers.
    EXPECT_EQ(typeList(SMP_LIST_DETECTION),
              (std::vector<uint16_t>{SMP_TYPE_QSR, SMP_TYPE_SNDTOOL, SMP_TYPE_NEXT, SMP_TYPE_VOC, SMP_TYPE_WAVE,
                                     SMP_TYPE_SVX, SMP_TYPE_V8, SMP_TYPE_AIFF, SMP_TYPE_MAC, SMP_TYPE_SMPVISION,
                                     SMP_TYPE_ADLIB, SMP_TYPE_ATARI}));
    // An unknown list is refused even when only the count is asked for.
    EXPECT_EQ(QSGETTYPELIST(9, nullptr, 0), SMPCONV_ERR_UNKNOWN_TYPE);
    SMPTYPEINFO t{};
    EXPECT_EQ(QSGETSAMPLETYPEINFO(SMP_TYPE_COUNT, &t), SMPCONV_ERR_UNKNOWN_TYPE);
    for (uint16_t type = 0; type < SMP_TYPE_COUNT; ++type) {
        ASSERT_EQ(QSGETSAMPLETYPEINFO(type, &t), 0);
        char name[64];
        // Type names are reachable by two routes, the type row and string 100 + type, and both
        // have to change together.
        QSGETSMPCNVSTRING(static_cast<int16_t>(100 + type), name, sizeof name);
        EXPECT_STREQ(t.name, name);
        // What the row says a destination holds is what the checks let through.
        for (uint16_t bits : {8, 16})
            for (uint16_t channels : {1, 2}) {
                SAMPLEFILEINFO d{};
                d.wFileType = type;
                d.wBitsPerSample = bits;
                d.wChannels = channels;
                // Plain signed samples keep the ADPCM rule out of the way, so width and channels
                // alone decide the outcome.
                d.wDataFormat = bits == 8 ? SMP_FMT_8BIT_SIGNED : SMP_FMT_16BIT_SIGNED;
                // Width and channel count must both be in the row's masks. Only pass or fail is
                // compared here; which error comes first is settled by the ordered cases above.
                const bool held = (t.wWidths & (bits == 8 ? SMPTYPE_WIDTH_8 : SMPTYPE_WIDTH_16)) &&
                                  (t.wChannelCounts & (channels == 2 ? SMPTYPE_STEREO : SMPTYPE_MONO));
                EXPECT_EQ(smpconv::checkDestination(d) == 0, held) << t.name << " " << bits << "/" << channels;
            }
        for (uint16_t f : {SMP_FMT_MS_ADPCM, SMP_FMT_YAMAHA_ADPCM, SMP_FMT_DIALOGIC_ADPCM}) {
            // Width and channels stay 0 in this record, so the format decides. For that to work,
            // the width and channel rules must let zeros through.
            SAMPLEFILEINFO d{};
            d.wFileType = type;
            d.wDataFormat = f;
            EXPECT_EQ(smpconv::checkDestination(d) == 0, (t.dwDataFormats >> f) & 1u) << t.name << " format " << f;
        }
        EXPECT_EQ(t.wDefaultFormat16, smpconv::defaultDataFormat(type, 16));
        EXPECT_EQ(bool(t.wFlags & SMPTYPE_DETECTED),
                  type != SMP_TYPE_RAW && type != SMP_TYPE_SOUNDER && type != SMP_TYPE_VOX && type != SMP_TYPE_ORVEL);
    }
}

TEST(TypeTable, HeaderlessSourcesAreDescribedFromTheDefaultsAndTheCallersChoices) {
    // The headerless types, and they alone, take a description.
    for (uint16_t type = 0; type < SMP_TYPE_COUNT; ++type) {
        SMPTYPEINFO t{};
        ASSERT_EQ(QSGETSAMPLETYPEINFO(type, &t), 0);
        SMPHEADERLESS shape{};
        // A type outside the headerless set is an error rather than a zeroed shape, so callers can
        // use this call to find out whether a description is needed.
        const int16_t expected = t.wFlags & SMPTYPE_NEEDS_SHAPE ? 0 : SMPCONV_ERR_UNKNOWN_TYPE;
        EXPECT_EQ(QSGETHEADERLESSDEFAULTS(type, &shape), expected) << t.name;
        EXPECT_EQ(bool(t.wFlags & SMPTYPE_NEEDS_SHAPE), type == SMP_TYPE_RAW || type == SMP_TYPE_VOX) << t.name;
    }

    const struct Case {
        const char *what;
        uint16_t type;
        // Runs after the defaults are loaded, so a case names just the fields it changes. The
        // lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*choose)(SMPHEADERLESS &); // over the type's defaults
        int16_t code;
        uint32_t rate;
        uint16_t channels, bits, format, flags;
    } cases[] = {
        {"raw defaults", SMP_TYPE_RAW, [](SMPHEADERLESS &) {}, 0, 22050, 1, 8, SMP_FMT_8BIT_UNSIGNED, 0},
        {"VOX defaults", SMP_TYPE_VOX, [](SMPHEADERLESS &) {}, 0, 8000, 1, 16, SMP_FMT_DIALOGIC_ADPCM, 0},
        {"raw 8-bit signed", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wSigned = 1; s.wBigEndian = 1; }, 0, 22050, 1, 8,
         SMP_FMT_8BIT_SIGNED, 0},
        {"raw 16-bit", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wBitsPerSample = 16; }, 0, 22050, 1, 16,
         SMP_FMT_16BIT_UNSIGNED, 0},
        {"raw 16-bit signed big-endian stereo at an odd offset", SMP_TYPE_RAW,
         [](SMPHEADERLESS &s) {
             // Replaces the whole record by position, so the values depend on the field order of
             // SMPHEADERLESS. The offset of 1 is what brings in SMPCONV_ODD_BYTE_OFFSET; an offset
             // of 2 is refused in a later case.
             s = {44100, 2, 16, 1, 1, 1, 0};
         },
         0, 44100, 2, 16, SMP_FMT_16BIT_SIGNED_BE, SMPCONV_ODD_BYTE_OFFSET},
        {"raw 16-bit unsigned big-endian", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wBitsPerSample = 16; s.wBigEndian = 1; },
         0, 22050, 1, 16, SMP_FMT_16BIT_UNSIGNED_BE, 0},
        // VOX is 4-bit Dialogic ADPCM whatever a raw description would add.
        {"VOX stereo at 6000", SMP_TYPE_VOX,
         [](SMPHEADERLESS &s) {
             // Rate and channel count are kept, while the 8 bits, sign and byte order are ignored:
             // the result is still 16 bits with Dialogic ADPCM.
             s = {6000, 2, 8, 1, 1, 0, 0};
         },
         0, 6000, 2, 16, SMP_FMT_DIALOGIC_ADPCM, 0},
        {"raw 12-bit", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wBitsPerSample = 12; }, SMPCONV_ERR_UNKNOWN_TYPE, 0, 0, 0, 0, 0},
        {"raw three channels", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wChannels = 3; }, SMPCONV_ERR_UNKNOWN_TYPE, 0, 0, 0, 0, 0},
        {"raw two bytes in", SMP_TYPE_RAW, [](SMPHEADERLESS &s) { s.wOffset = 2; }, SMPCONV_ERR_UNKNOWN_TYPE, 0, 0, 0, 0, 0},
        {"VOX no channels", SMP_TYPE_VOX, [](SMPHEADERLESS &s) { s.wChannels = 0; }, SMPCONV_ERR_UNKNOWN_TYPE, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SMPHEADERLESS shape{};
        ASSERT_EQ(QSGETHEADERLESSDEFAULTS(c.type, &shape), 0);
        c.choose(shape);
        SAMPLEFILEINFO info{};
        info.wFileType = 0xFFFF; // a failed description leaves the record alone
        // Starts with an unrelated flag set, to show that the call adds its own bits and doesn't
        // overwrite the caller's.
        uint16_t flags = SMPCONV_ADPCM_NO_FACT;
        ASSERT_EQ(QSDESCRIBEHEADERLESS(c.type, &shape, &info, &flags), c.code);
        // On failure both outputs must keep the values set above. The zeros in the failing rows
        // are fillers, since the loop moves on before comparing them.
        if (c.code) {
            EXPECT_EQ(info.wFileType, 0xFFFF);
            EXPECT_EQ(flags, SMPCONV_ADPCM_NO_FACT);
            continue;
        }
        EXPECT_EQ(info.wFileType, c.type);
        EXPECT_EQ(info.dwSampleRate, c.rate);
        EXPECT_EQ(info.wChannels, c.channels);
        EXPECT_EQ(info.wBitsPerSample, c.bits);
        EXPECT_EQ(info.wDataFormat, c.format);
        EXPECT_EQ(flags, SMPCONV_ADPCM_NO_FACT | c.flags) << "the caller's flags stay";
    }

    SMPHEADERLESS shape{};
    SAMPLEFILEINFO info{};
    // The type is checked even though the shape is all zeros and no flags pointer is given; a WAVE
    // file describes itself and takes no description.
    EXPECT_EQ(QSDESCRIBEHEADERLESS(SMP_TYPE_WAVE, &shape, &info, nullptr), SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(QSGETHEADERLESSDEFAULTS(SMP_TYPE_COUNT, &shape), SMPCONV_ERR_UNKNOWN_TYPE);
    ASSERT_EQ(QSGETHEADERLESSDEFAULTS(SMP_TYPE_RAW, &shape), 0);
    // An odd offset is the case that has a flag to report, so it is the one where a null flags
    // pointer matters. The call must still succeed, though the caller then isn't told about the
    // offset through flags.
    shape.wOffset = 1;
    EXPECT_EQ(QSDESCRIBEHEADERLESS(SMP_TYPE_RAW, &shape, &info, nullptr), 0) << "flags may be left out";
}
