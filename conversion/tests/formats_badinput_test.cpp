// Damaged files: every reader, given every cut of a good file, an empty file and scrambled
// copies, answers with one of its codes and never with success over an unfilled record.
#include <gtest/gtest.h>

#include <random>

#include "format_images.h"

using namespace fmtimg;

namespace {

// type both selects the sample file in goodFile and is the file type a successful read must
// report.
struct Reader {
    const char *name;
    int16_t (*read)(int, SAMPLEFILEINFO *);
    uint16_t type;
};
// Test names show the case, not the bytes of the record.
void PrintTo(const Reader &c, std::ostream *os) { *os << c.name; }

// A good file of each type: saved through the engine where the type is writable.
Bytes goodFile(const Reader &r) {
    switch (r.type) {
    case SMP_TYPE_NEXT: return nextFile(3, 8000, 2, Bytes(64, 7));
    case SMP_TYPE_MAC: return macBinary("sfil", "x", {}, resourceFork("snd ", sndResource(0xAC440000, Bytes(64, 9))));
    case SMP_TYPE_ORVEL: {
        // The rate goes to offset 18, the channels to 22 and the count of 16-bit words to 28.
        // Zeros fill the header up to 1510, and the 64 data bytes match the 32 words stated.
        testimg::ByteWriter w;
        w.zeros(18).le32(8000).le16(1).zeros(4).le32(32).zeros(1510 - 32).zeros(64);
        return w.take();
    }
    case SMP_TYPE_VOC:
        // Several kinds of block in one file, so that cuts and changed bytes fall inside each of
        // them.
        return vocFile({vocExtended(0xD2C0, 0, 1), vocSound(0, 0, Bytes(20, 1)), vocSound(131, 1, Bytes(20, 0x35)),
                        vocSilence(3, 131), vocBlock(2, Bytes(9, 0x53))});
    default: break;
    }
    // These two types are saved here as 16-bit, the other types that reach this point as 8-bit.
    uint16_t bits = r.type == SMP_TYPE_SMPVISION || r.type == SMP_TYPE_ATARI ? 16 : 8;
    Converted saved = convert(testimg::toLE16(testimg::windowedSine(64, 1, 0.05, 20000)), workingSource(11025, 1),
                              record(r.type, 0, 1, bits, SMP_FMT_DEFAULT, 0));
    // An ASSERT cannot be used in a function that returns a value, so a failed save is noted here
    // and the read of the uncut file then stops the test.
    EXPECT_EQ(saved.rc, 0) << r.name;
    return saved.out;
}

// A damaged file may still read successfully, but then the type, channels and width must hold
// usable values. A failed ASSERT leaves just this helper, so the caller's loop goes on.
void expectCodeOrFilled(const Reader &r, const Bytes &image, const std::string &what) {
    ReadResult result = readHeader(r.read, image);
    ASSERT_LE(result.rc, 0) << r.name << " " << what;
    if (result.rc != 0) return;
    const SAMPLEFILEINFO &i = result.info;
    EXPECT_EQ(i.wFileType, r.type) << r.name << " " << what;
    EXPECT_TRUE(i.wChannels == 1 || i.wChannels == 2) << r.name << " " << what;
    EXPECT_TRUE(i.wBitsPerSample == 8 || i.wBitsPerSample == 16) << r.name << " " << what;
}

class BadInput : public ::testing::TestWithParam<Reader> {};

TEST_P(BadInput, CutEmptyAndScrambledFiles) {
    const Reader &r = GetParam();
    const Bytes good = goodFile(r);
    // The undamaged file has to read first; otherwise a reader that refuses everything would pass.
    ReadResult whole = readHeader(r.read, good);
    ASSERT_EQ(whole.rc, 0) << r.name;

    EXPECT_LT(readHeader(r.read, {}).rc, 0) << r.name << " empty";
    // Cuts go byte by byte up to 300, where headers lie, then in steps of 41 to limit the work on
    // long files. The full length is not among them.
    for (std::size_t cut = 0; cut < good.size(); cut += cut < 300 ? 1 : 41)
        expectCodeOrFilled(r, Bytes(good.begin(), good.begin() + cut), "cut at " + std::to_string(cut));

    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        Bytes scrambled = good;
        // Changes stay within the first 200 bytes, to hit headers more often than samples. The
        // four positions may coincide.
        const std::size_t span = std::min<std::size_t>(scrambled.size(), 200);
        for (int k = 0; k < 4; ++k) scrambled[random() % span] = static_cast<uint8_t>(random());
        expectCodeOrFilled(r, scrambled, "round " + std::to_string(round));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, BadInput,
    ::testing::Values(Reader{"Qsr", QSREADQSRINFO, SMP_TYPE_QSR}, Reader{"Next", QSREADNEXTINFO, SMP_TYPE_NEXT},
                      Reader{"SoundTool", QSREADSNDTOOLINFO, SMP_TYPE_SNDTOOL},
                      Reader{"Voc", QSREADVOCINFO, SMP_TYPE_VOC}, Reader{"Svx", QSREADSVXINFO, SMP_TYPE_SVX},
                      Reader{"Mac", QSREADMACINFO, SMP_TYPE_MAC}, Reader{"CovoxV8", QSREADV8INFO, SMP_TYPE_V8},
                      Reader{"SampleVision", QSREADSMPVISIONINFO, SMP_TYPE_SMPVISION},
                      Reader{"AdLib", QSREADADLIBSMPINFO, SMP_TYPE_ADLIB},
                      Reader{"Atari", QSREADATARIDIGINFO, SMP_TYPE_ATARI},
                      Reader{"Orvel", QSREADORVELINFO, SMP_TYPE_ORVEL}, Reader{"Aiff", QSREADAIFFINFO, SMP_TYPE_AIFF},
                      Reader{"Sounder", QSREADSOUNDERINFO, SMP_TYPE_SOUNDER}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
