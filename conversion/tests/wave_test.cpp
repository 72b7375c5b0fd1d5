// The RIFF WAVE reader and writer on byte images built here.
#include <gtest/gtest.h>

#include <cstring>

#include "conversion/codecs/codecs.h"
#include "platform/endian.h"
#include "smpconv.h"
#include "test_images.h"

using namespace testimg;

namespace {

// Outcome of one header read; rest stays empty unless code is 0.
struct ReadResult {
    int16_t code;
    SAMPLEFILEINFO info;
    Bytes rest; // what follows the handle's position
};

// Reads the header through a zeroed info, then continues on the same descriptor without seeking,
// so rest shows exactly where QSREADWAVEINFO left the position.
ReadResult readWave(const Bytes &image, uint16_t flags = 0) {
    MemFile f(image);
    ReadResult r{};
    r.code = QSREADWAVEINFO(f.fd(), &r.info, 0, flags);
    if (r.code == 0) {
        // A single read of at most 4096 bytes: an image whose rest is compared must stay below
        // that, or its tail is missing from rest. The largest one compared here is 786 bytes.
        uint8_t buf[4096];
        ssize_t n = ::read(f.fd(), buf, sizeof buf);
        // A failed read returns -1 and counts as no bytes, so the pointer range stays valid.
        r.rest.assign(buf, buf + (n > 0 ? n : 0));
    }
    return r;
}

WaveImage pcm(uint16_t channels, uint16_t bits, Bytes data) { return WaveImage::pcm(channels, bits, std::move(data), 11025); }

// Leaves fact unset, so a test that wants a length from "fact" must add it. The block align and
// samples per block go into the header without being checked against each other, which the tests
// of damaged formats rely on.
WaveImage msAdpcm(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock, Bytes data) {
    WaveImage w;
    w.tag = 2;
    w.channels = channels;
    w.bits = 4;
    w.blockAlign = blockAlign;
    w.fmtExtra = msAdpcmFmtExtra(samplesPerBlock);
    w.data = std::move(data);
    return w;
}

} // namespace

// All four variants hold the same six data bytes, so the same expectations fit each; a chunk
// skipped by the wrong length would show up in rest.
TEST(WaveReader, ReadsPcmAndLeavesTheHandleAtTheData) {
    const Bytes data = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char *name;
        WaveImage image;
    };
    WaveImage withList = pcm(2, 16, data);
    // The body is 8 + 4 + 3 = 15 bytes, "ab" being filled to 3 with a zero, so a pad byte follows
    // and "data" is found only if the reader skips that too.
    withList.between = {{"LIST", ByteWriter().text("INFOISFT").le32(3).text("ab", 3).data()}};
    WaveImage oddChunkFirst = pcm(2, 16, data);
    oddChunkFirst.before = {{"junk", {9, 9, 9}}};
    WaveImage fmt18 = pcm(2, 16, data);
    // An extra size of zero and nothing after it: 16 + 2 = 18 bytes.
    fmt18.fmtExtra = {0, 0};
    WaveImage fmt20 = pcm(2, 16, data); // an extra size of 2 with its two bytes
    fmt20.fmtExtra = {2, 0, 0xAA, 0xBB};
    for (const Case &c : {Case{"list between", withList}, Case{"odd chunk before fmt", oddChunkFirst},
                          Case{"fmt of 18", fmt18}, Case{"fmt of 20", fmt20}}) {
        SCOPED_TRACE(c.name);
        ReadResult r = readWave(c.image.build());
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.info.wFileType, SMP_TYPE_WAVE);
        EXPECT_EQ(r.info.wDataFormat, SMP_FMT_16BIT_SIGNED);
        EXPECT_EQ(r.info.wFormatTag, 1);
        EXPECT_EQ(r.info.wChannels, 2);
        EXPECT_EQ(r.info.wBitsPerSample, 16);
        EXPECT_EQ(r.info.dwSampleRate, 11025u);
        EXPECT_EQ(r.info.dwDataLength, 6u);
        EXPECT_EQ(r.info.dwStoredLength, 6u);
        EXPECT_EQ(r.rest, data);
    }
    ReadResult eight = readWave(pcm(1, 8, {0x80}).build());
    ASSERT_EQ(eight.code, 0);
    EXPECT_EQ(eight.info.wDataFormat, SMP_FMT_8BIT_UNSIGNED);
}

// Each image departs from a readable one in a single respect where possible, and the code tells
// which check refused it. The extensible PCM case must succeed: it shows that its refused
// neighbours fail for their channels, sub-format or GUID and not for the tag 0xFFFE.
TEST(WaveReader, RefusesBrokenAndUnsupportedFiles) {
    WaveImage noRiff = pcm(1, 8, {1});
    Bytes noRiffBytes = noRiff.build();
    std::memcpy(noRiffBytes.data(), "RIFX", 4);
    Bytes noWave = pcm(1, 8, {1}).build();
    std::memcpy(noWave.data() + 8, "WAVX", 4);
    Bytes noFmt = ByteWriter().text("RIFF").le32(16).text("WAVE").riffChunk("data", {1, 2}).take();
    // Both chunks are present and only their order is wrong; the expected code is the one for
    // missing data, not the one for a missing "fmt ".
    WaveImage dataFirst = pcm(1, 8, {1});
    dataFirst.dataFirst = true;
    // The chunk states 16 bytes, but the image ends after 4 of them, the tag and the channel
    // count.
    Bytes shortFmt = ByteWriter().text("RIFF").le32(20).text("WAVEfmt ").le32(16).le16(1).le16(1).take();
    WaveImage wide = pcm(1, 40, {1, 2, 3, 4, 5});
    WaveImage sixChannels = pcm(6, 16, {});
    // WAVE_FORMAT_EXTENSIBLE: its sub-format names the encoding.
    const auto extensible = [](uint16_t channels, uint16_t subTag, uint8_t guidByte8) {
        // Two frames of 24-bit samples: 3 bytes x 2 for each channel.
        WaveImage w = pcm(channels, 24, Bytes(6u * channels, 0));
        w.tag = 0xFFFE;
        // The first 12 bytes of the extra part; with the 12 of tail they make 24, of which the
        // size field counts the 22 after itself. The sub-format GUID starts at offset 8 with
        // subTag.
        w.fmtExtra = ByteWriter().le16(22).le16(24).le32(0).le16(subTag).le16(0).take();
        const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        w.fmtExtra.insert(w.fmtExtra.end(), tail, tail + 12);
        // Offset 10 is the first GUID byte after the 16-bit subTag. Zero leaves it as written
        // above; 0x55 changes this byte alone, so a reader that looked only at subTag would accept
        // the foreign GUID.
        w.fmtExtra[10] = guidByte8;
        return w.build();
    };

    struct Case {
        const char *name;
        Bytes image;
        int16_t code;
    } cases[] = {
        {"no RIFF", noRiffBytes, SMPCONV_ERR_NO_RIFF},
        {"no WAVE", noWave, SMPCONV_ERR_NO_WAVE},
        {"no fmt", noFmt, SMPCONV_ERR_NO_FMT},
        {"data before fmt", dataFirst.build(), SMPCONV_ERR_NO_DATA},
        {"fmt cut short", shortFmt, SMPCONV_ERR_FMT_EMPTY},
        {"40-bit", wide.build(), SMPCONV_ERR_UNKNOWN_TYPE},
        {"six channels", sixChannels.build(), SMPCONV_ERR_UNKNOWN_TYPE},
        {"extensible, six channels", extensible(6, 1, 0), SMPCONV_ERR_UNKNOWN_TYPE},
        {"extensible, mu-law sub-format", extensible(2, 7, 0), SMPCONV_ERR_UNKNOWN_TYPE},
        {"extensible, foreign GUID", extensible(2, 1, 0x55), SMPCONV_ERR_UNKNOWN_TYPE},
        {"extensible, PCM", extensible(2, 1, 0), SMPCONV_OK},
        {"empty file", {}, SMPCONV_ERR_NO_RIFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWave(c.image).code, c.code);
    }
}

// A refused tag still sets wDataFormat, so the caller can tell the user what the file holds. Tag
// 0x11 is refused in this 8-bit mono header, while 4-bit IMA files with proper blocks are read.
TEST(WaveReader, NamesTheFormatOfARefusedTag) {
    const struct {
        uint16_t tag;
        uint16_t format;
    } cases[] = {{5, SMP_FMT_IBM_CVSD}, {0x10, SMP_FMT_OKI_ADPCM}, {0x11, SMP_FMT_DVI_ADPCM}, {0, SMP_FMT_UNKNOWN_WAVE}};
    for (auto c : cases) {
        WaveImage w = pcm(1, 8, {1});
        w.tag = c.tag;
        ReadResult r = readWave(w.build());
        EXPECT_EQ(r.code, SMPCONV_ERR_UNKNOWN_TYPE) << c.tag;
        EXPECT_EQ(r.info.wDataFormat, c.format) << c.tag;
    }
    WaveImage mp3 = pcm(1, 8, {1});
    mp3.tag = 0x55;
    MemFile f(mp3.build());
    SAMPLEFILEINFO info{};
    // A marker set before the call. readWave starts from a zeroed info and could not show that the
    // field was left alone, hence the direct call.
    info.wDataFormat = 77;
    EXPECT_EQ(QSREADWAVEINFO(f.fd(), &info, 0, 0), SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(info.wDataFormat, 77); // an unnamed tag leaves the format alone
}

TEST(WaveReader, MicrosoftAdpcmLengthComesFromFactOrFromTheData) {
    // 1001 frames by "fact": the length keeps an even number of frames.
    WaveImage withFact = msAdpcm(2, 512, 500, Bytes(3 * 512, 0));
    // Fewer than the 3 x 500 = 1500 frames the blocks hold, so a length computed from the data
    // instead of "fact" would be noticed.
    withFact.fact = 1001;
    ReadResult r = readWave(withFact.build());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_MS_ADPCM);
    // The width after decoding; wStoredBits keeps the width of the codes in the file.
    EXPECT_EQ(r.info.wBitsPerSample, 16);
    EXPECT_EQ(r.info.wStoredBits, 4);
    EXPECT_EQ(r.info.dwDataLength, 1000u * 2 * 2);
    EXPECT_EQ(r.info.dwStoredLength, 3u * 512);
    // The accessor takes no handle, so the block shape is checked here, before the next read can
    // replace it.
    EXPECT_EQ(smpconv::msAdpcmDecodeFormat().blockAlign, 512);
    EXPECT_EQ(smpconv::msAdpcmDecodeFormat().samplesPerBlock, 500);

    // Without "fact": refused unless the caller accepts it; then the frames of the blocks, and of
    // a fragment as many as the decoder gets from it.
    const struct {
        uint32_t dataSize;
        uint32_t frames;
    } cases[] = {
        {3 * 256, 1500},
        {3 * 256 + 17, 1500 + 22}, // header and 10 code bytes: 2 + 20 frames
        {3 * 256 + 7, 1502},       // a bare header gives its two samples
        {3 * 256 + 5, 1500},       // less than a header gives nothing
        {5, 0},
    };
    for (auto c : cases) {
        // A whole mono block of 256 bytes gives 2 + (256 - 7) x 2 = 500 frames: two samples from
        // the 7-byte header and two from each code byte.
        WaveImage w = msAdpcm(1, 256, 500, Bytes(c.dataSize, 0));
        EXPECT_EQ(readWave(w.build()).code, SMPCONV_ERR_NO_FACT);
        ReadResult ok = readWave(w.build(), SMPCONV_ADPCM_NO_FACT);
        ASSERT_EQ(ok.code, 0) << c.dataSize;
        // Two bytes per mono frame: 785 data bytes give 1522 frames and a length of 3044.
        EXPECT_EQ(ok.info.dwDataLength, (c.frames & ~1u) * 2) << c.dataSize;
        EXPECT_EQ(ok.info.dwStoredLength, c.dataSize);
        EXPECT_EQ(ok.rest.size(), c.dataSize + (c.dataSize & 1)); // the data and its pad byte
    }
}

TEST(WaveReader, RefusesDamagedMicrosoftAdpcmFormats) {
    const struct {
        const char *name;
        uint16_t channels, blockAlign, samplesPerBlock;
    } cases[] = {
        {"zero block align", 1, 0, 500},
        {"block align under a header", 2, 14, 2},
        {"zero samples per block", 1, 256, 0},
        {"more samples than the block holds", 1, 256, 501},
        {"block beyond the buffer", 1, 8192, 16372},
    };
    // "fact" is present, so its absence cannot be the reason for refusal. A 256-byte mono block
    // holds 500 frames, which makes 501 one too many; 16372 does fit 8192 bytes, so there only the
    // block's size is at fault.
    for (auto c : cases) {
        WaveImage w = msAdpcm(c.channels, c.blockAlign, c.samplesPerBlock, Bytes(1024, 0));
        w.fact = 100;
        EXPECT_EQ(readWave(w.build()).code, SMPCONV_ERR_UNKNOWN_TYPE) << c.name;
    }
    WaveImage noCoefficients = msAdpcm(1, 256, 500, {});
    // Keeps the extra size, the samples per block and the coefficient count, and drops the
    // coefficients. This image has no "fact" either, so the expected code also shows that "fmt "
    // is checked first.
    noCoefficients.fmtExtra.resize(6);
    EXPECT_EQ(readWave(noCoefficients.build()).code, SMPCONV_ERR_FMT_EMPTY);

    // Assembled by hand because WaveImage writes "fact" from a 32-bit value, and this one needs a
    // body of only 2 bytes. The RIFF size of 0 does not keep the reader from getting that far.
    Bytes shortFact = ByteWriter()
                          .text("RIFF").le32(0).text("WAVE")
                          .riffChunk("fmt ", ByteWriter().le16(2).le16(1).le32(8000).le32(4000).le16(256).le16(4)
                                                 .bytes(msAdpcmFmtExtra(500)).take())
                          .riffChunk("fact", {1, 0})
                          .riffChunk("data", Bytes(256, 0))
                          .take();
    EXPECT_EQ(readWave(shortFact).code, SMPCONV_ERR_FACT_DATA);
}

// Each byte holds two 4-bit codes and each code becomes a 16-bit sample: 100 bytes give 200
// samples, 400 bytes. No "fact" is needed, unlike for Microsoft ADPCM.
TEST(WaveReader, YamahaAdpcmDecodesToFourTimesItsBytes) {
    WaveImage w = pcm(1, 4, Bytes(100, 0x77));
    w.tag = 0x20;
    w.fmtExtra = {2, 0, 0, 0};
    ReadResult r = readWave(w.build());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_YAMAHA_ADPCM);
    EXPECT_EQ(r.info.wBitsPerSample, 16);
    EXPECT_EQ(r.info.dwDataLength, 400u);
    EXPECT_EQ(r.info.dwStoredLength, 100u);
}

TEST(WaveWriter, PcmHeaderFieldsAndRiffSizeOfOddData) {
    MemFile f;
    SAMPLEFILEINFO info{};
    info.dwDataLength = 11;
    info.dwSampleRate = 11025;
    info.wChannels = 1;
    info.wBitsPerSample = 8;
    info.wDataFormat = SMP_FMT_8BIT_UNSIGNED;
    ASSERT_EQ(QSWRITEWAVEINFO(f.fd(), &info), 0);
    const Bytes h = f.contents();
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
    // 36 header bytes after this field, 11 of data and 1 pad byte. The size in the "data" chunk
    // stays 11, without the pad.
    EXPECT_EQ(orvel::getLE32(&h[4]), 48u);
    EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(orvel::getLE32(&h[16]), 16u);
    EXPECT_EQ(orvel::getLE16(&h[20]), 1);
    EXPECT_EQ(orvel::getLE16(&h[22]), 1);
    EXPECT_EQ(orvel::getLE32(&h[24]), 11025u);
    EXPECT_EQ(orvel::getLE32(&h[28]), 11025u);
    EXPECT_EQ(orvel::getLE16(&h[32]), 1);
    EXPECT_EQ(orvel::getLE16(&h[34]), 8);
    EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
    EXPECT_EQ(orvel::getLE32(&h[40]), 11u);

    info.wDataFormat = SMP_FMT_8BIT_SIGNED;
    // A fresh file, since f already holds a header: a refusal must come before the first byte is
    // written.
    MemFile refused;
    EXPECT_EQ(QSWRITEWAVEINFO(refused.fd(), &info), SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_TRUE(refused.contents().empty());
}

// The samples per block follow from the block align: with a = blockAlign / channels, they are 2 +
// (a - 7) x 2. Stereo at 8000 has a = 128 and so 244.
TEST(WaveWriter, MicrosoftAdpcmBlockSizesByRateAndChannels) {
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t blockAlign, samplesPerBlock;
    } cases[] = {{1, 11025, 256, 500}, {1, 22050, 512, 1012}, {1, 44100, 1024, 2036},
                 {2, 11025, 512, 500}, {2, 22050, 1024, 1012}, {2, 8000, 256, 244}};
    for (auto c : cases) {
        SCOPED_TRACE(c.rate * c.channels);
        const uint32_t frames = 2 * c.samplesPerBlock + 11; // two whole blocks and 11 frames
        MemFile f;
        SAMPLEFILEINFO info{};
        // The length goes in as decoded 16-bit bytes; the writer derives the ADPCM size from it.
        info.dwDataLength = frames * 2 * c.channels;
        info.dwSampleRate = c.rate;
        info.wChannels = c.channels;
        info.wBitsPerSample = 16;
        info.wDataFormat = SMP_FMT_MS_ADPCM;
        ASSERT_EQ(QSWRITEWAVEINFO(f.fd(), &info), 0);
        const Bytes h = f.contents();
        // 12 for RIFF and WAVE, 8 + 50 for "fmt ", 8 + 4 for "fact" and 8 for the "data" header.
        ASSERT_EQ(h.size(), 90u);
        // The last, partial block. Its header carries 2 of the 11 frames, leaving 9: stereo takes
        // 14 header bytes and one byte a frame, 23 in all; mono takes 7 and two frames a byte,
        // rounded down, 11 in all.
        const uint32_t rest = c.channels == 2 ? 11 + 12 : 7 + (11 - 2) / 2;
        const uint32_t dataSize = 2u * c.blockAlign + rest;
        EXPECT_EQ(orvel::getLE32(&h[4]), dataSize + 82 + (dataSize & 1));
        EXPECT_EQ(orvel::getLE32(&h[16]), 50u);
        EXPECT_EQ(orvel::getLE16(&h[20]), 2);
        // Multiplied before dividing, and truncated: 256 x 11025 / 500 gives 5644.
        EXPECT_EQ(orvel::getLE32(&h[28]), c.blockAlign * c.rate / c.samplesPerBlock);
        EXPECT_EQ(orvel::getLE16(&h[32]), c.blockAlign);
        EXPECT_EQ(orvel::getLE16(&h[34]), 4);
        EXPECT_EQ(orvel::getLE16(&h[36]), 32);
        EXPECT_EQ(orvel::getLE16(&h[38]), c.samplesPerBlock);
        EXPECT_EQ(orvel::getLE16(&h[40]), 7);
        // The second value of the last of 7 coefficient pairs, at offset 68; the table then ends
        // at 70, where "fact" starts. The cast is needed because the field is read as unsigned.
        EXPECT_EQ(static_cast<int16_t>(orvel::getLE16(&h[42 + 4 * 6 + 2])), -232);
        EXPECT_EQ(std::memcmp(&h[70], "fact", 4), 0);
        // Counts frames, not samples over all channels, and includes the 11 of the partial block.
        EXPECT_EQ(orvel::getLE32(&h[78]), frames);
        EXPECT_EQ(std::memcmp(&h[82], "data", 4), 0);
        EXPECT_EQ(orvel::getLE32(&h[86]), dataSize);
        EXPECT_EQ(smpconv::msAdpcmEncodeFormat().samplesPerBlock, c.samplesPerBlock);
    }
}
