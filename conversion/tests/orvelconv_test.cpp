// orvelconv as a program: info lines and exit codes, convert options, the library's texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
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

// shell: commands run first in the same shell (limits, traps).
Outcome orvelconv(const TempDir &dir, const std::string &args, const std::string &shell = "") {
    const std::string out = dir.path("stdout"), err = dir.path("stderr");
    const int raw = std::system((shell + std::string(ORVELCONV_PATH) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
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
                      "stored-length: 400\n"
                      "frames: 100\n"
                      "duration: 0.005 s\n");

    WaveImage cvsd = WaveImage::pcm(1, 8, Bytes(10, 0xD5));
    cvsd.tag = 5;
    Outcome unsupported = orvelconv(dir, "info " + q(dir.write("cvsd.wav", cvsd.build())));
    EXPECT_EQ(unsupported.status, 3);
    EXPECT_NE(unsupported.out.find("result: 1\n"), std::string::npos);
    EXPECT_NE(unsupported.out.find("format: 9 IBM CVSD\n"), std::string::npos);

    Outcome unknown = orvelconv(dir, "info " + q(dir.write("text.txt", Bytes(300, 'x'))));
    EXPECT_EQ(unknown.status, 4);
    EXPECT_NE(unknown.out.find("result: -1\ntype: none\n"), std::string::npos);

    Outcome missing = orvelconv(dir, "info " + q(dir.path("missing.wav")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "orvelconv: " + dir.path("missing.wav") + ": No such file or directory\n");

    // A header that announces more than the file holds: the lines, then the shortfall.
    Bytes cut = WaveImage::pcm(1, 8, Bytes(400, 0x80)).build();
    cut.resize(64);
    Outcome shortFile = orvelconv(dir, "info " + q(dir.write("cut.wav", cut)));
    EXPECT_EQ(shortFile.status, 5);
    EXPECT_NE(shortFile.out.find("data-length: 400\n"), std::string::npos);
    EXPECT_EQ(shortFile.err, "orvelconv: " + dir.path("cut.wav") + ": the header announces 400 bytes of data but the file holds 20\n");

    // Usage errors take one line and point at the help.
    for (const char *args : {"info", "frobnicate x", "convert", "convert --bits 12 a b"}) {
        Outcome u = orvelconv(dir, args);
        EXPECT_EQ(u.status, 2) << args;
        EXPECT_EQ(std::count(u.err.begin(), u.err.end(), '\n'), 1) << args;
        EXPECT_NE(u.err.find("(see 'orvelconv --help')"), std::string::npos) << args;
    }
    for (const char *args : {"-h", "--help"}) {
        Outcome h = orvelconv(dir, args);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.out.rfind("usage: orvelconv info FILE\n", 0), 0u);
    }
    Outcome version = orvelconv(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "orvelconv 2.00 (conversion library 2.00)\n");
}

TEST(Orvelconv, InfoRefusesWhatIsNotAFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With no writer at the other end, opening to read would wait for ever.
    Outcome r = orvelconv(dir, "info " + q(fifo));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvelconv: " + fifo + ": not a regular file (a FIFO or socket is not read)\n");
    Outcome d = orvelconv(dir, "info " + q(dir.path("")));
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find(": is a directory\n"), std::string::npos);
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
    const std::string text = dir.write("t.txt", Bytes(50, 't'));
    const struct {
        std::string args;
        std::string text;
    } cases[] = {
        {"convert --to 9 " + q(src) + " " + q(dir.path("o.voc")),
         dir.path("o.voc") + ": The output file type does not support 16 bit data."},
        {"convert --to 2 " + q(src) + " " + q(dir.path("o.au")),
         dir.path("o.au") + ": there is no writer for NeXT/Sun files; they can be read but not written"},
        {"convert " + q(text) + " " + q(dir.path("o.wav")),
         text + ": not a sound file of a type that can be detected; name its type with --from"},
        {"convert " + q(dir.path("none.wav")) + " " + q(dir.path("o.wav")), dir.path("none.wav") + ": No such file or directory"},
        {"convert " + q(src) + " " + q(dir.path("no/dir/o.wav")), dir.path("no/dir/o.wav") + ": No such file or directory"},
        {"convert " + q(src) + " " + q(src), src + ": is the source file; name another destination"},
    };
    for (const auto &c : cases) {
        Outcome r = orvelconv(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, "orvelconv: " + c.text + "\n") << c.args;
    }
    // A refused conversion leaves no file; the source named twice is left whole.
    EXPECT_FALSE(std::filesystem::exists(dir.path("o.voc")));
    EXPECT_EQ(readFile(src).size(), 444u);

    // A short source keeps what was converted, under a header that says how much there is.
    Bytes cut = WaveImage::pcm(1, 8, Bytes(100, 0x90)).build();
    cut[40] = 200;
    Outcome shortRun = orvelconv(dir, "convert " + q(dir.write("cut.wav", cut)) + " " + q(dir.path("cut-out.wav")));
    EXPECT_EQ(shortRun.status, 1);
    EXPECT_EQ(shortRun.err, "orvelconv: " + dir.path("cut.wav") +
                                ": cut short: its data ends before its header says; kept the 100 bytes converted from it\n");
    EXPECT_EQ(readFile(dir.path("cut-out.wav")), WaveImage::pcm(1, 8, Bytes(100, 0x90)).build());

    EXPECT_EQ(orvelconv(dir, "convert --bits 12 " + q(src) + " " + q(dir.path("x.wav"))).status, 2);
    EXPECT_EQ(orvelconv(dir, "convert --to 16 " + q(src) + " " + q(dir.path("x.wav"))).status, 2);
    EXPECT_EQ(orvelconv(dir, "convert " + q(src)).status, 2);
}

TEST(Orvelconv, HeaderlessSourcesWithoutOptionsTakeTheDefaultsTheHelpStates) {
    TempDir dir;
    const std::string help = orvelconv(dir, "--help").out;
    EXPECT_NE(help.find("rate of a raw or VOX source (default 22050, VOX 8000)"), std::string::npos) << help;
    EXPECT_NE(help.find("width of a raw source (default 8)"), std::string::npos);
    EXPECT_NE(help.find("channels of a raw or VOX source (default 1)"), std::string::npos);

    // Raw: 8-bit unsigned mono at 22050.
    const Bytes bytes = {0x80, 0x81, 0x7F, 0x00};
    Outcome r = orvelconv(dir, "convert --from 0 " + q(dir.write("s.raw", bytes)) + " " + q(dir.path("raw.wav")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path("raw.wav")), WaveImage::pcm(1, 8, bytes, 22050).build());

    // VOX: mono at 8000; the options a raw source takes change only what VOX has.
    const std::string vox = dir.write("s.vox", Bytes(10, 0x08));
    for (const char *options : {"", "--raw-bits 8 --raw-signed --odd-offset "}) {
        r = orvelconv(dir, "convert --from 10 " + std::string(options) + q(vox) + " " + q(dir.path("vox.wav")));
        ASSERT_EQ(r.status, 0) << r.err;
        Outcome info = orvelconv(dir, "info " + q(dir.path("vox.wav")));
        EXPECT_NE(info.out.find("rate: 8000\nchannels: 1\nbits: 16\ndata-length: 40\n"), std::string::npos) << info.out;
    }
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

namespace {

// The names in a folder.
std::vector<std::string> listing(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Orvelconv, AFailedOrKilledConversionLeavesTheDestinationAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("out"));
    const std::string src = dir.write("s.wav", WaveImage::pcm(2, 16, toLE16(noise(100000, 5))).build());
    const std::string text = dir.write("t.txt", Bytes(5000, 't'));
    const Bytes old(1234, 0x5A);
    const std::string dest = dir.path("out/keep.svx");
    const struct {
        const char *what;
        std::string args, shell;
        int status;
        std::string says = ""; // the message, when it matters here
    } cases[] = {
        {"refused", "convert --to 7 --bits 8 " + q(src) + " " + q(dest), "", 1}, // stereo into 8SVX
        {"source not of the type", "convert --from 5 --to 7 " + q(text) + " " + q(dest), "", 1},
        // The write that fails says why.
        {"past the size limit", "convert --to 0 " + q(src) + " " + q(dest), "ulimit -f 100; trap '' XFSZ; ", 1,
         "orvelconv: " + dest + ": Error writing file. File too large.\n"},
        // Past the size limit the kernel ends the converter mid-write, as a kill would.
        {"killed", "convert --to 0 " + q(src) + " " + q(dest), "ulimit -f 100; ", 128 + SIGXFSZ},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(dest);
        dir.write("out/keep.svx", old);
        Outcome r = orvelconv(dir, c.args, c.shell);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (!c.says.empty())
            EXPECT_EQ(r.err, c.says) << c.what;
        EXPECT_EQ(readFile(dest), old) << c.what;
        EXPECT_EQ(listing(dir.path("out")), std::vector<std::string>{"keep.svx"}) << c.what;
    }

    // Through a link the linked file is what counts, and a refusal leaves both alone.
    std::filesystem::create_symlink(dest, dir.path("out/link.svx"));
    EXPECT_EQ(orvelconv(dir, "convert --to 7 --bits 8 " + q(src) + " " + q(dir.path("out/link.svx"))).status, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("out/link.svx")));
    EXPECT_EQ(readFile(dest), old);
    // A good conversion replaces the linked file whole and keeps the link.
    ASSERT_EQ(orvelconv(dir, "convert --to 7 --bits 8 --channels 1 " + q(src) + " " + q(dir.path("out/link.svx"))).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("out/link.svx")));
    EXPECT_GT(readFile(dest).size(), 50000u); // 50,000 frames of 8-bit mono and the header

    // A device is never written or removed.
    Outcome device = orvelconv(dir, "convert " + q(src) + " /dev/null");
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.err, "orvelconv: /dev/null: not a regular file; only a file is written\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A Microsoft ADPCM WAVE without "fact" converts as info shows it: its length comes from "data".
TEST(Orvelconv, AnAdpcmWaveWithoutFactConverts) {
    TempDir dir;
    const std::string src = dir.write("adpcm.wav", msAdpcmWithoutFact(2).build());
    EXPECT_EQ(orvelconv(dir, "info " + q(src)).status, 0);
    Outcome r = orvelconv(dir, "convert " + q(src) + " " + q(dir.path("pcm.wav")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path("pcm.wav")).size(), 44u + 1000 * 2);
}

TEST(Orvelconv, AnOutputThatWouldNotFitTheDiskIsRefusedBeforeWriting) {
    TempDir dir;
    const std::string small = dir.path("small");
    std::filesystem::create_directory(small);
    // A small disk of its own; where the system lets nobody mount one, there is nothing to show.
    if (std::system(("mount -t tmpfs -o size=160k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
    } unmount{small};
    // 100 KB of 8-bit data become 200 KB of 16-bit data.
    const std::string src = dir.write("s.wav", WaveImage::pcm(1, 8, Bytes(100000, 0x90)).build());
    Outcome r = orvelconv(dir, "convert --bits 16 " + q(src) + " " + q(small + "/o.wav"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("orvelconv: " + small + "/o.wav: not enough room: the output needs about "), std::string::npos) << r.err;
    EXPECT_TRUE(listing(small).empty());
    EXPECT_EQ(orvelconv(dir, "convert --bits 8 " + q(src) + " " + q(small + "/o.wav")).status, 0);
}
