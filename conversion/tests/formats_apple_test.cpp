// NeXT/Sun files and Macintosh files in MacBinary form (AIFF data fork, SoundEdit, 'snd ').
#include <gtest/gtest.h>

#include "format_images.h"

using namespace fmtimg;
using testimg::ByteWriter;

namespace {

// dwDataLength is the size after decoding, while dwStoredLength is the size in the file. From 1000
// stored bytes, u-law doubles to 2000, 24-bit gives 333 whole samples or 666 bytes, and 64-bit
// floats give 125 samples or 250 bytes. Signed 8-bit data keeps its width, so its length stays
// 1000.
TEST(NextReader, EncodingsAndTheRealDataSize) {
    struct Case {
        uint32_t encoding;
        uint16_t format, bits;
        uint32_t dataLength;
    } cases[] = {{1, SMP_FMT_ULAW, 16, 2000},           {2, SMP_FMT_8BIT_SIGNED, 8, 1000},
                 {3, SMP_FMT_16BIT_SIGNED_BE, 16, 1000}, {4, SMP_FMT_24BIT_SIGNED_BE, 16, 666},
                 {5, SMP_FMT_32BIT_SIGNED_BE, 16, 500},  {6, SMP_FMT_FLOAT32_BE, 16, 500},
                 {7, SMP_FMT_FLOAT64_BE, 16, 250},       {27, SMP_FMT_ALAW, 16, 2000}};
    for (const Case &c : cases) {
        ReadResult r = readHeader(QSREADNEXTINFO, nextFile(c.encoding, 8000, 1, Bytes(1000, 0x55)));
        ASSERT_EQ(r.rc, 0) << c.encoding;
        EXPECT_EQ(r.info.wFileType, SMP_TYPE_NEXT);
        EXPECT_EQ(r.info.wDataFormat, c.format);
        EXPECT_EQ(r.info.wBitsPerSample, c.bits);
        EXPECT_EQ(r.info.wFormatTag, c.encoding);
        EXPECT_EQ(r.info.dwStoredLength, 1000u);
        EXPECT_EQ(r.info.dwDataLength, c.dataLength);
        EXPECT_EQ(r.position, 32);
    }
    // The stated size is 5000 but 600 bytes follow the header, so the length must come from the
    // file.
    EXPECT_EQ(readHeader(QSREADNEXTINFO, nextFile(3, 8000, 2, Bytes(600), 5000)).info.dwStoredLength, 600u)
        << "a header claiming more than the file";
    EXPECT_EQ(readHeader(QSREADNEXTINFO, nextFile(3, 8000, 2, Bytes(600), 0xFFFFFFFF)).info.dwStoredLength, 600u)
        << "a streamed file of unknown size";
    // An unlisted encoding and a count of four channels are both refused as an unknown type, not
    // as a damaged header.
    EXPECT_EQ(readHeader(QSREADNEXTINFO, nextFile(23, 8000, 1, Bytes(10))).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(readHeader(QSREADNEXTINFO, nextFile(3, 8000, 4, Bytes(10))).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // The magic is right here but the header is cut, which has a code of its own; the full-length
    // file with a wrong first byte gets the magic error instead.
    EXPECT_EQ(readHeader(QSREADNEXTINFO, Bytes{'.', 's', 'n', 'd', 0}).rc, SMPCONV_ERR_NO_HEADER);
    Bytes wrong = nextFile(3, 8000, 1, Bytes(10));
    wrong[0] = 'x';
    EXPECT_EQ(readHeader(QSREADNEXTINFO, wrong).rc, SMPCONV_ERR_BAD_MAGIC);
}

// Wider samples and A-law decode to 16-bit words; a sample cut by the end of the file is dropped.
TEST(NextReader, WideFloatAndAlawDataDecodes) {
    // Narrowing rounds and clips. 0x123480 lies halfway and becomes 0x1235, and 0x00008000 becomes
    // 1, while 0x7FFFFFFF would round past the top and stays 32767. The float 0.25 gives 8192 and
    // -1.0 gives -32768; the double 2.0 is clipped to 32767. The lone 0x7F ending the 24-bit data
    // is the cut sample.
    struct Case {
        uint32_t encoding;
        Bytes data;
        std::vector<int16_t> decoded;
    } cases[] = {
        {4, {0x12, 0x34, 0x80, 0x80, 0x00, 0x00, 0x7F}, {0x1235, -32768}},
        {5, {0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}, {32767, 1}},
        {6, {0x3E, 0x80, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00}, {8192, -32768}},
        {7, {0x40, 0x00, 0, 0, 0, 0, 0, 0}, {32767}},
        {27, {0xD5, 0x2A}, {8, -32256}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        // The source record names just the type, so the rate and encoding have to come from the
        // file's header.
        Converted out = convert(nextFile(c.encoding, 96000, 1, c.data), record(SMP_TYPE_NEXT, 0, 0, 0, 0, 0), workingDest());
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(testimg::fromLE16(out.out), c.decoded);
        EXPECT_EQ(out.dst.dwSampleRate, 96000u);
    }
}

// Seven bytes, an odd count that is no multiple of 128, so a data fork made of them needs 121
// bytes of padding before the resource fork.
const Bytes kSamples = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0x70, 0x60};

// The rate is 16.16 fixed point and is rounded to the nearest whole number: 0x56EE8BA3 is about
// 22254.55 and reads as 22255, while 0x2B7745D1 is about 11127.27 and reads as 11127.
TEST(MacReader, SndResourceAtEachMacintoshRate) {
    struct Case {
        uint32_t fixed, rate;
    } cases[] = {{0x15BBA2E8, 5564}, {0x1CFA2E8B, 7418}, {0x2B7745D1, 11127}, {0x56EE8BA3, 22255}, {0xAC440000, 44100}};
    for (const Case &c : cases) {
        Bytes image = macBinary("sfil", "movr", {}, resourceFork("snd ", sndResource(c.fixed, kSamples)));
        ReadResult r = readHeader(QSREADMACINFO, image);
        ASSERT_EQ(r.rc, 0) << c.rate;
        EXPECT_EQ(r.info.wFileType, SMP_TYPE_MAC);
        EXPECT_EQ(r.info.dwSampleRate, c.rate);
        EXPECT_EQ(r.info.dwDataLength, kSamples.size());
        EXPECT_EQ(r.info.wDataFormat, SMP_FMT_8BIT_UNSIGNED);
        // The handle must stand on the first sample inside the resource. With an empty data fork
        // that is 128 + 256 + 4 + 42 = 430: the MacBinary header, the start of the data area, the
        // resource length and the sound headers.
        EXPECT_EQ(Bytes(image.begin() + r.position, image.begin() + r.position + kSamples.size()), kSamples);
    }
}

TEST(MacReader, SoundEditFileReadsItsInfoResourceAndDataFork) {
    // The 2 is a rate code, not a rate; it stands for 11127 Hz.
    Bytes image = macBinary("FSSD", "SFX!", kSamples, resourceFork("INFO", soundEditInfo(1, 2, 7)));
    ReadResult r = readHeader(QSREADMACINFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.dwSampleRate, 11127u);
    EXPECT_EQ(r.info.wChannels, 1);
    EXPECT_EQ(r.info.dwDataLength, 7u);
    // wReserved1 is 1 for this form and 0 when the sound comes from a 'snd ' resource, so it tells
    // the two apart after reading.
    EXPECT_EQ(r.info.wReserved1, 1);
    // The samples are in the data fork, which starts right behind the 128-byte header.
    EXPECT_EQ(r.position, 128);

    // Three refusals follow, each with its own code: a rate code out of range, a nonzero value in
    // the field that must be zero, and an empty data fork although INFO announces 7 bytes.
    EXPECT_EQ(readHeader(QSREADMACINFO, macBinary("FSSD", "SFX!", kSamples, resourceFork("INFO", soundEditInfo(1, 5, 7)))).rc,
              SMPCONV_ERR_RATE);
    EXPECT_EQ(readHeader(QSREADMACINFO, macBinary("FSSD", "SFX!", kSamples, resourceFork("INFO", soundEditInfo(1, 1, 7, 3)))).rc,
              SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(readHeader(QSREADMACINFO, macBinary("FSSD", "SFX!", {}, resourceFork("INFO", soundEditInfo(1, 1, 7)))).rc,
              SMPCONV_ERR_NO_DATA_FORK);
}

// The file type alone does not select the INFO route; the creator must match too. With another
// creator the reader looks for 'snd ', so a file holding just INFO fails for want of a resource
// even though its data fork has samples.
TEST(MacReader, SoundEditTypeFromAnotherCreatorIsReadByItsSndResource) {
    Bytes withSnd = macBinary("FSSD", "XXXX", kSamples, resourceFork("snd ", sndResource(0x56EE8BA3, kSamples)));
    ReadResult r = readHeader(QSREADMACINFO, withSnd);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.dwSampleRate, 22255u);
    EXPECT_EQ(r.info.wReserved1, 0);
    Bytes infoOnly = macBinary("FSSD", "XXXX", kSamples, resourceFork("INFO", soundEditInfo(1, 1, 7)));
    EXPECT_EQ(readHeader(QSREADMACINFO, infoOnly).rc, SMPCONV_ERR_NO_RESOURCES);
}

TEST(MacReader, AiffInTheDataFork) {
    // bits keeps its default of 16. The result is still typed as a Macintosh file, with the rate,
    // channels and big-endian format taken from the AIFF inside.
    AiffImage aiff{.channels = 2, .rate = 32000, .data = Bytes(40, 3)};
    ReadResult r = readHeader(QSREADMACINFO, macBinary("AIFF", "XXXX", aiff.build(), {}));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, SMP_TYPE_MAC);
    EXPECT_EQ(r.info.dwSampleRate, 32000u);
    EXPECT_EQ(r.info.wChannels, 2);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_16BIT_SIGNED_BE);
}

TEST(MacReader, ReportsEachMissingPiece) {
    // Each image gets far enough to fail at one particular step. 0x56220000 is exactly 22050.0,
    // close to 22255 but not accepted for it. A fork that is absent and a fork without the wanted
    // resource have different codes. Command 0x0051 is 0x8051 without its top bit. The 300 letters
    // are long enough for a header and fail on content, while 100 bytes cannot fill the 128-byte
    // header.
    struct Case {
        const char *what;
        Bytes image;
        int16_t rc;
    } cases[] = {
        {"22050 is no Macintosh rate", macBinary("sfil", "x", {}, resourceFork("snd ", sndResource(0x56220000, kSamples))),
         SMPCONV_ERR_RATE},
        {"no resource fork", macBinary("sfil", "x", kSamples, {}), SMPCONV_ERR_NO_RESOURCE_FORK},
        {"SoundEdit without resources", macBinary("FSSD", "SFX!", kSamples, {}), SMPCONV_ERR_NO_RESOURCE_FORK},
        {"no 'snd '", macBinary("sfil", "x", {}, resourceFork("ICON", Bytes(32))), SMPCONV_ERR_NO_RESOURCES},
        {"no buffer command", macBinary("sfil", "x", {}, resourceFork("snd ", sndResource(0xAC440000, kSamples, 0x0051))),
         SMPCONV_ERR_NO_DATA_IN_FILE},
        {"extended sound header", macBinary("sfil", "x", {}, resourceFork("snd ", sndResource(0xAC440000, kSamples, 0x8051, 0xFF))),
         SMPCONV_ERR_UNKNOWN_TYPE},
        {"not MacBinary", Bytes(300, 'a'), SMPCONV_ERR_BAD_MAGIC},
        {"short", Bytes(100, 0), SMPCONV_ERR_READ},
    };
    for (const Case &c : cases) EXPECT_EQ(readHeader(QSREADMACINFO, c.image).rc, c.rc) << c.what;
}

} // namespace
