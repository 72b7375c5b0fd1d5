// orvelconv over every file type: "info" names each detected type, and "convert" writes every
// writable combination of type, width and channels and refuses the others with the library's
// code and text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "format_images.h"

using namespace fmtimg;
using testimg::TempDir;

namespace {

// Runs the orvelconv program as a separate process and judges it by its exit code and printed
// text. The convert tests write a working file, run the tool once for each combination and compare
// the result with a table of expected codes, then pass files that were written back through the
// info command. The info test feeds prepared images straight to that command. Expected wording is
// mostly fetched from the library by number, so those checks follow its string table.
struct ToolRun {
    int exit;
    std::string out;
};

// Arguments go through the shell, so callers quote paths with q. Standard error is merged into the
// output because the tests search one string for both reports and refusals. An exit of -1 means
// that the pipe could not be opened or the process did not end normally.
ToolRun orvelconv(const std::string &arguments) {
    std::string command = std::string(ORVELCONV_PATH) + " " + arguments + " 2>&1";
    ToolRun r{-1, {}};
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    // A line longer than the buffer arrives in pieces, which are joined again in out.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.out += buffer;
    int status = ::pclose(pipe);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One table serves three uses: a negated error code gives its message, 100 plus a type gives the
// type's name, and 200 plus a format gives the format's name. AIFF, type 15, is text 115.
std::string libraryText(int id) {
    char text[128] = {};
    QSGETSMPCNVSTRING(static_cast<int16_t>(id), text, sizeof text);
    return text;
}

// Single quotes keep the shell from interpreting the path, which must itself contain none.
std::string q(const std::string &path) { return "'" + path + "'"; }

// What a conversion from 16-bit stereo working data should give, by the library's destination
// rules: 0 or the refusing code.
int16_t expectedCode(uint16_t type, uint16_t bits, uint16_t channels) {
    // Tests whether the type under examination is in a list of type numbers.
    auto in = [type](std::initializer_list<uint16_t> types) {
        for (uint16_t t : types)
            if (t == type) return true;
        return false;
    };
    // The order of the checks matters, since the first match decides the code. Type 14 at 8 bits
    // is refused for its width and at 16 bits for having no writer; type 3 in 16-bit stereo
    // reports the width, not the channels.
    if (bits == 8 && in({10, 11, 14})) return SMPCONV_ERR_NO_8BIT;
    if (bits == 16 && in({3, 4, 7, 9})) return SMPCONV_ERR_NO_16BIT;
    if (channels == 2 && in({3, 4, 7, 9, 10, 11})) return SMPCONV_ERR_NO_STEREO;
    if (in({2, 8, 14})) return SMPCONV_ERR_OPEN;
    // The Atari header has no channel field: stereo would read back as mono.
    if (channels == 2 && type == SMP_TYPE_ATARI) return SMPCONV_ERR_NO_STEREO;
    return 0;
}

TEST(OrvelconvConvert, WritesEveryWritableCombinationAndRefusesTheRest) {
    TempDir dir;
    const std::string source =
        dir.write("source.raw", testimg::toLE16(testimg::windowedSine(2000, 2, 0.01, 20000)));
    // Each type is tried in four combinations that share one destination name, so a later run
    // replaces the file of an earlier one.
    for (uint16_t type = 0; type < SMP_TYPE_COUNT; ++type)
        for (uint16_t bits : {8, 16})
            for (uint16_t channels : {1, 2}) {
                const std::string dest = dir.path("dest" + std::to_string(type));
                ToolRun r = orvelconv("convert --from 0 --raw-bits 16 --raw-channels 2 --raw-signed --rate 22050 --to " +
                                  std::to_string(type) + " --bits " + std::to_string(bits) + " --channels " +
                                  std::to_string(channels) + " " + q(source) + " " + q(dest));
                int16_t code = expectedCode(type, bits, channels);
                SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(bits) + " bit, " +
                             std::to_string(channels) + " channels");
                // A refused run stops here, before info is called, because the destination may
                // still hold the file of an earlier combination.
                if (code != 0) {
                    EXPECT_EQ(r.exit, 1) << r.out;
                    // A type without a writer says so rather than that a file could not be opened.
                    const std::string text = code == SMPCONV_ERR_OPEN ? "there is no writer for " + libraryText(100 + type)
                                                                      : libraryText(-code);
                    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
                    continue;
                }
                ASSERT_EQ(r.exit, 0) << r.out;
                // Info cannot detect these three types from their contents, so a successful
                // conversion is all that is checked for them.
                if (type == SMP_TYPE_RAW || type == SMP_TYPE_VOX || type == SMP_TYPE_SOUNDER) continue;
                ToolRun info = orvelconv("info " + q(dest));
                EXPECT_EQ(info.exit, 0) << info.out;
                // The name is matched together with the number, since "type: 1" alone would also
                // be found in "type: 10".
                EXPECT_NE(info.out.find("type: " + std::to_string(type) + " " + libraryText(100 + type)), std::string::npos)
                    << info.out;
                EXPECT_NE(info.out.find("channels: " + std::to_string(channels)), std::string::npos) << info.out;
                EXPECT_NE(info.out.find("bits: " + std::to_string(bits)), std::string::npos) << info.out;
            }
}

// Named encodings: those a type's header can state are written and read back as such; the
// others are refused by the destination checks or by the writer.
TEST(OrvelconvConvert, NamedFormatsPerType) {
    TempDir dir;
    const std::string source = dir.write("source.raw", testimg::toLE16(testimg::windowedSine(500, 1, 0.02, 20000)));
    // A code of 0 means that the file must be written and then reported with the same format. The
    // remaining rows must be refused with that code. Little-endian AIFF is among them, although
    // the reader accepts such data in an AIFC file.
    struct Case {
        uint16_t type, bits, format;
        int16_t code;
    } cases[] = {
        {SMP_TYPE_QSR, 8, SMP_FMT_8BIT_SIGNED, 0},
        {SMP_TYPE_QSR, 16, SMP_FMT_16BIT_UNSIGNED, 0},
        {SMP_TYPE_QSR, 16, SMP_FMT_16BIT_SIGNED_BE, 0},
        {SMP_TYPE_QSR, 16, SMP_FMT_16BIT_UNSIGNED_BE, 0},
        {SMP_TYPE_ADLIB, 16, SMP_FMT_YAMAHA_ADPCM, 0},
        {SMP_TYPE_AIFF, 16, SMP_FMT_YAMAHA_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_AIFF, 16, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_UNKNOWN_TYPE},
        {SMP_TYPE_ATARI, 16, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_UNKNOWN_TYPE},
        {SMP_TYPE_SVX, 8, SMP_FMT_8BIT_UNSIGNED, SMPCONV_ERR_UNKNOWN_TYPE},
        {SMP_TYPE_VOC, 8, SMP_FMT_8BIT_SIGNED, SMPCONV_ERR_UNKNOWN_TYPE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", format " + std::to_string(c.format));
        const std::string dest = dir.path("named" + std::to_string(c.type));
        ToolRun r = orvelconv("convert --from 0 --raw-bits 16 --raw-signed --rate 8000 --to " + std::to_string(c.type) +
                              " --bits " + std::to_string(c.bits) + " --format " + std::to_string(c.format) + " " +
                              q(source) + " " + q(dest));
        if (c.code != 0) {
            // The exit code is 1 whichever check refuses, so the message is what tells the reasons
            // apart.
            EXPECT_EQ(r.exit, 1) << r.out;
            EXPECT_NE(r.out.find(libraryText(-c.code)), std::string::npos) << r.out;
            continue;
        }
        ASSERT_EQ(r.exit, 0) << r.out;
        ToolRun info = orvelconv("info " + q(dest));
        EXPECT_NE(info.out.find("format: " + std::to_string(c.format) + " " + libraryText(200 + c.format)),
                  std::string::npos)
            << info.out;
    }
}

// The read-only types and the recognised-but-refused answer of info.
TEST(OrvelconvInfo, NamesTheReadOnlyTypesAndRecognisedRefusals) {
    TempDir dir;
    // The exit codes form a scale: 0 for a file that can be read, 3 for a type that is recognised
    // but whose encoding is refused, and 4 when no type is found. The line need only occur
    // somewhere in the output. With exit 3 the type is still printed, so detection has to keep it
    // after the refusal.
    struct Case {
        const char *name;
        Bytes image;
        int exit;
        std::string line;
    } cases[] = {
        {"next.au", nextFile(1, 8000, 1, Bytes(100, 0xFF)), 0, "type: 2 NeXT/Sun"},
        {"mac.bin", macBinary("sfil", "x", {}, resourceFork("snd ", sndResource(0x56EE8BA3, Bytes(50, 128)))), 0,
         "type: 8 Macintosh Resource"},
        {"compressed.8svx", SvxImage{.compression = 1, .body = Bytes(10)}.build(), 3, "type: 7 Amiga AIFF 8SVX"},
        {"aifc.aifc", AiffImage{.form = "AIFC", .compression = "ima4", .data = Bytes(34)}.build(), 3,
         "type: 15 Macintosh AIFF"},
        {"headerless.raw", Bytes(1000, 0x42), 4, "type: none"},
    };
    for (const Case &c : cases) {
        ToolRun r = orvelconv("info " + q(dir.write(c.name, c.image)));
        EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.name << "\n" << r.out;
    }
}

} // namespace
