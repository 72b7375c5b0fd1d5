// orvelconv as a program: info lines and exit codes, convert options, the library's texts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "smpconv.h"
#include "test_images.h"

using namespace testimg;

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome orvelconv(const TempDir &dir, const std::string &args) {
    const std::string out = dir.path("stdout"), err = dir.path("stderr");
    const int raw = std::system((std::string(ORVELCONV_PATH) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    const Bytes o = readFile(out), e = readFile(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

std::string q(const std::string &path) { return "'" + path + "'"; }

Bytes dataOf(const Bytes &file, std::size_t header = 44) { return Bytes(file.begin() + header, file.end()); }

} // namespace

TEST(Orvelconv, InfoLinesAndExitCodes) {
    TempDir dir;
    Outcome ok = orvelconv(dir, "info " + q(dir.write("a.wav", WaveImage::pcm(2, 16, Bytes(400, 1)).build())));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "result: 0\n"
                      "type: 5 Microsoft RIFF Wave\n"
                      "format: 3 16 Bit Signed\n"
                      "rate: 22050\n"
                      "channels: 2\n"
                      "bits: 16\n"
                      "data-length: 400\n"
                      "stored-length: 400\n");

    WaveImage alaw = WaveImage::pcm(1, 8, Bytes(10, 0xD5));
    alaw.tag = 6;
    Outcome unsupported = orvelconv(dir, "info " + q(dir.write("alaw.wav", alaw.build())));
    EXPECT_EQ(unsupported.status, 3);
    EXPECT_NE(unsupported.out.find("result: 1\n"), std::string::npos);
    EXPECT_NE(unsupported.out.find("format: 10 Alaw\n"), std::string::npos);

    Outcome unknown = orvelconv(dir, "info " + q(dir.write("text.txt", Bytes(300, 'x'))));
    EXPECT_EQ(unknown.status, 4);
    EXPECT_NE(unknown.out.find("result: -1\ntype: none\n"), std::string::npos);

    Outcome missing = orvelconv(dir, "info " + q(dir.path("missing.wav")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Couldn't open file.\n");

    EXPECT_EQ(orvelconv(dir, "info").status, 2);
    EXPECT_EQ(orvelconv(dir, "frobnicate x").status, 2);
}

TEST(Orvelconv, ConvertsWithTheOptionsGiven) {
    TempDir dir;
    const std::vector<int16_t> samples = {0x1234, -0x2000, 0x7F00, 0x0100};
    const std::string src = dir.write("s.wav", WaveImage::pcm(2, 16, toLE16(samples)).build());

    // To 8-bit mono WAVE, left channel only.
    Outcome r = orvelconv(dir, "convert --bits 8 --channels 1 --mode 1 " + q(src) + " " + q(dir.path("m.wav")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dataOf(readFile(dir.path("m.wav"))), (Bytes{0x92, 0xFF}));

    // To raw and back, naming the raw form.
    ASSERT_EQ(orvelconv(dir, "convert --to 0 " + q(src) + " " + q(dir.path("w.raw"))).status, 0);
    EXPECT_EQ(readFile(dir.path("w.raw")), toLE16(samples));
    r = orvelconv(dir, "convert --from 0 --raw-bits 16 --raw-channels 2 --raw-signed --rate 8000 " +
                           q(dir.path("w.raw")) + " " + q(dir.path("back.wav")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path("back.wav")), WaveImage::pcm(2, 16, toLE16(samples), 8000).build());

    // Big-endian unsigned raw with an odd byte in front, to little-endian signed raw.
    const std::string be = dir.write("be.raw", Bytes{0xEE, 0x80, 0x01, 0x7F, 0xFF});
    r = orvelconv(dir, "convert --from 0 --raw-bits 16 --raw-big-endian --odd-offset --to 0 " + q(be) + " " +
                           q(dir.path("le.raw")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fromLE16(readFile(dir.path("le.raw"))), (std::vector<int16_t>{1, -1}));

    // Microsoft ADPCM by format code, from 8-bit data (the format implies 16 bits), read back by detection.
    const std::string longer = dir.write("long.wav", WaveImage::pcm(1, 8, Bytes(3000, 0x90)).build());
    ASSERT_EQ(orvelconv(dir, "convert --format 8 " + q(longer) + " " + q(dir.path("ad.wav"))).status, 0);
    Outcome adpcm = orvelconv(dir, "info " + q(dir.path("ad.wav")));
    EXPECT_NE(adpcm.out.find("format: 8 Microsoft ADPCM\n"), std::string::npos);
    EXPECT_NE(adpcm.out.find("data-length: 6000\n"), std::string::npos);
}

TEST(Orvelconv, FailuresShowTheLibraryText) {
    TempDir dir;
    const std::string src = dir.write("s.wav", WaveImage::pcm(2, 16, Bytes(400, 1)).build());
    const struct {
        std::string args;
        std::string text;
    } cases[] = {
        {"convert --to 6 " + q(src) + " " + q(dir.path("o.voc")), "The output file type does not support 16 bit data.\n"},
        {"convert --to 2 " + q(src) + " " + q(dir.path("o.au")), "Couldn't open file.\n"},
        {"convert " + q(dir.write("t.txt", Bytes(50, 't'))) + " " + q(dir.path("o.wav")), "Unknown file type.\n"},
        {"convert " + q(dir.path("none.wav")) + " " + q(dir.path("o.wav")), "Error opening <From> file.\n"},
        {"convert " + q(src) + " " + q(dir.path("no/dir/o.wav")), "Error opening <To> file.\n"},
        {"convert " + q(src) + " " + q(src), "Error opening <To> file.\n"},
    };
    for (const auto &c : cases) {
        Outcome r = orvelconv(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.text) << c.args;
    }
    // A refused conversion leaves no file; the source named twice is left whole.
    EXPECT_FALSE(std::filesystem::exists(dir.path("o.voc")));
    EXPECT_EQ(readFile(src).size(), 444u);

    // A short source keeps what was converted.
    Bytes cut = WaveImage::pcm(1, 8, Bytes(100, 0x90)).build();
    cut[40] = 200;
    Outcome shortRun = orvelconv(dir, "convert " + q(dir.write("cut.wav", cut)) + " " + q(dir.path("cut-out.wav")));
    EXPECT_EQ(shortRun.status, 1);
    EXPECT_EQ(shortRun.err, "Error reading file.\n");
    EXPECT_EQ(readFile(dir.path("cut-out.wav")).size(), 44u + 100);

    EXPECT_EQ(orvelconv(dir, "convert --bits 12 " + q(src) + " " + q(dir.path("x.wav"))).status, 2);
    EXPECT_EQ(orvelconv(dir, "convert --to 16 " + q(src) + " " + q(dir.path("x.wav"))).status, 2);
    EXPECT_EQ(orvelconv(dir, "convert " + q(src)).status, 2);
}

TEST(Orvelconv, TypeListingIsTheLibrarysTable) {
    TempDir dir;
    std::string expected = "file types (read: r, write: w, detected: d):\n";
    SMPTYPEINFO t{};
    for (uint16_t code = 0; QSGETSAMPLETYPEINFO(code, &t) == 0; ++code) {
        char line[128];
        std::snprintf(line, sizeof line, "  %2u  %c%c%c  %-5s %s\n", code, t.wFlags & SMPTYPE_HAS_READER ? 'r' : '-',
                      t.wFlags & SMPTYPE_HAS_WRITER ? 'w' : '-', t.wFlags & SMPTYPE_DETECTED ? 'd' : '-', t.extension,
                      t.name);
        expected += line;
    }
    Outcome types = orvelconv(dir, "types");
    EXPECT_EQ(types.status, 0);
    EXPECT_EQ(types.out, expected);
    EXPECT_NE(orvelconv(dir, "--help").out.find(expected), std::string::npos);
    // The codes it takes are the table's.
    const std::string src = dir.write("s.wav", WaveImage::pcm(1, 8, Bytes(40, 0x80)).build());
    EXPECT_EQ(orvelconv(dir, "convert --to " + std::to_string(SMP_TYPE_COUNT) + " " + q(src) + " " + q(dir.path("x"))).status, 2);
}
