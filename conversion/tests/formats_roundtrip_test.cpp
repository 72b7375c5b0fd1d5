// Every writable type through the engine: a working-form sound saved as the type is detected as
// it, reads back with its rate and channels, and loads back to the same samples (8-bit types
// keep the high byte; Yamaha ADPCM stays close).
#include <gtest/gtest.h>

#include <cmath>

#include "format_images.h"

using namespace fmtimg;

namespace {

struct SaveCase {
    const char *name;
    uint16_t type, bits, channels, format;
    uint32_t rate, rateReadBack;
    int16_t detection; // what QSGETSAMPLETYPEFD says of the saved file
    bool lossy;        // ADPCM: compare by error, not exactly
};
// Test names show the case, not the bytes of the record.
void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }

class SaveAndLoad : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveAndLoad, KeepsTheSound) {
    const SaveCase &c = GetParam();
    std::vector<int16_t> signal = testimg::windowedSine(3001, c.channels, 0.013, 30000);
    Bytes working = testimg::toLE16(signal);

    Converted saved = convert(working, workingSource(c.rate, c.channels), record(c.type, 0, c.channels, c.bits, c.format, 0));
    ASSERT_EQ(saved.rc, 0);

    testimg::MemFile file(saved.out);
    SAMPLEFILEINFO detected{};
    EXPECT_EQ(QSGETSAMPLETYPEFD(file.fd(), &detected), c.detection);
    if (c.detection == 0) EXPECT_EQ(detected.wFileType, c.type);

    SAMPLEFILEINFO src{};
    src.wFileType = c.type;
    Converted loaded = convert(saved.out, src, workingDest());
    ASSERT_EQ(loaded.rc, 0);
    EXPECT_EQ(loaded.dst.dwSampleRate, c.rateReadBack);
    EXPECT_EQ(loaded.dst.wChannels, c.channels);
    std::vector<int16_t> back = testimg::fromLE16(loaded.out);
    if (c.lossy) {
        // Two codes per byte: an odd last sample has no byte of its own.
        ASSERT_EQ(back.size(), signal.size() & ~std::size_t{1});
        double err = 0;
        for (std::size_t i = 0; i < back.size(); ++i) err += std::pow(back[i] - signal[i], 2);
        EXPECT_LT(std::sqrt(err / back.size()), 600.0);
        return;
    }
    ASSERT_EQ(back.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        int16_t expected = c.bits == 8 ? static_cast<int16_t>(signal[i] & ~0xFF) : signal[i];
        ASSERT_EQ(back[i], expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WritableTypes, SaveAndLoad,
    ::testing::Values(
        SaveCase{"Qsr16Stereo", SMP_TYPE_QSR, 16, 2, SMP_FMT_16BIT_SIGNED, 44100, 44100, 0, false},
        SaveCase{"Qsr8Unsigned", SMP_TYPE_QSR, 8, 1, SMP_FMT_8BIT_UNSIGNED, 8000, 8000, 0, false},
        SaveCase{"Qsr16Motorola", SMP_TYPE_QSR, 16, 1, SMP_FMT_16BIT_UNSIGNED_BE, 8000, 8000, 0, false},
        SaveCase{"Sounder", SMP_TYPE_SOUNDER, 8, 1, SMP_FMT_DEFAULT, 11025, 11025, -1, false},
        SaveCase{"SoundTool", SMP_TYPE_SNDTOOL, 8, 1, SMP_FMT_DEFAULT, 22050, 22050, 0, false},
        SaveCase{"Voc", SMP_TYPE_VOC, 8, 1, SMP_FMT_DEFAULT, 22050, 22222, 0, false},
        SaveCase{"VocStereo", SMP_TYPE_VOC, 8, 2, SMP_FMT_DEFAULT, 44100, 44107, 0, false},
        SaveCase{"Svx", SMP_TYPE_SVX, 8, 1, SMP_FMT_DEFAULT, 16000, 16000, 0, false},
        SaveCase{"CovoxV8", SMP_TYPE_V8, 8, 1, SMP_FMT_DEFAULT, 11025, 11047, 0, false},
        SaveCase{"SampleVision", SMP_TYPE_SMPVISION, 16, 1, SMP_FMT_DEFAULT, 32000, 32000, 0, false},
        SaveCase{"AdLib8Stereo", SMP_TYPE_ADLIB, 8, 2, SMP_FMT_DEFAULT, 22050, 22050, 0, false},
        SaveCase{"AdLib16", SMP_TYPE_ADLIB, 16, 1, SMP_FMT_DEFAULT, 44100, 44100, 0, false},
        SaveCase{"AdLibYamaha", SMP_TYPE_ADLIB, 16, 1, SMP_FMT_YAMAHA_ADPCM, 22050, 22050, 0, true},
        SaveCase{"Atari8", SMP_TYPE_ATARI, 8, 1, SMP_FMT_DEFAULT, 12500, 12500, 0, false},
        SaveCase{"Atari16", SMP_TYPE_ATARI, 16, 1, SMP_FMT_DEFAULT, 25000, 25000, 0, false},
        SaveCase{"Aiff8Stereo", SMP_TYPE_AIFF, 8, 2, SMP_FMT_DEFAULT, 22050, 22050, 0, false},
        SaveCase{"Aiff16", SMP_TYPE_AIFF, 16, 1, SMP_FMT_DEFAULT, 48000, 48000, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// An odd number of data bytes gets one pad byte after it in the IFF types, and the VOC
// terminator follows the data.
TEST(SaveFinish, PadByteAndTerminator) {
    Bytes working = testimg::toLE16(std::vector<int16_t>(11, 0x1234));
    struct Case {
        uint16_t type;
        std::size_t header;
        std::size_t after;
    } cases[] = {{SMP_TYPE_SVX, 48, 1}, {SMP_TYPE_AIFF, 54, 1}, {SMP_TYPE_VOC, 32, 1}};
    for (const Case &c : cases) {
        Converted saved = convert(working, workingSource(22050, 1), record(c.type, 0, 0, 8, SMP_FMT_DEFAULT, 0));
        ASSERT_EQ(saved.rc, 0) << c.type;
        ASSERT_EQ(saved.out.size(), c.header + 11 + c.after) << c.type;
        EXPECT_EQ(saved.out.back(), 0);
    }
}

// An 8SVX file with a compressed body is recognised by detection but not converted.
TEST(SaveFinish, CompressedSvxIsRecognisedButRefused) {
    SvxImage image{.compression = 1, .body = Bytes(100, 1)};
    testimg::MemFile file(image.build());
    SAMPLEFILEINFO info{};
    EXPECT_EQ(QSGETSAMPLETYPEFD(file.fd(), &info), 1);
    EXPECT_EQ(info.wFileType, SMP_TYPE_SVX);
    SAMPLEFILEINFO src{};
    src.wFileType = SMP_TYPE_SVX;
    EXPECT_EQ(convert(image.build(), src, workingDest()).rc, SMPCONV_ERR_READ);
}

// The engine's -12 for a source whose header claims more than the file holds, after converting
// what is there; the VOC block reader and the IFF readers alike.
TEST(LoadShortFiles, ConvertWhatIsThereAndReportIt) {
    Bytes aiff = AiffImage{.data = Bytes(400, 1)}.build();
    aiff.resize(aiff.size() - 100);
    SAMPLEFILEINFO src{};
    src.wFileType = SMP_TYPE_AIFF;
    Converted a = convert(aiff, src, workingDest());
    EXPECT_EQ(a.rc, SMPCONV_ERR_READ);
    EXPECT_EQ(a.out.size(), 300u);

    Bytes voc = vocFile({vocSound(156, 0, Bytes(500, 0x90)), vocBlock(2, Bytes(500, 0x70))});
    src.wFileType = SMP_TYPE_VOC;
    Converted whole = convert(voc, src, workingDest());
    EXPECT_EQ(whole.rc, 0);
    EXPECT_EQ(whole.out.size(), 2000u);
}

} // namespace
