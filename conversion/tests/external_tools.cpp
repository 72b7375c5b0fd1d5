/*
 * Shells out to other audio programs and calls this library's converter, so that a test can
 * compare the two decodes of one file. Both paths write 16-bit raw data into a temporary directory
 * and read it back as samples. Failures are recorded as non-fatal expectations, so the calling
 * test carries on with whatever was read.
 */
#include "external_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tools {

// The shell's own lookup answers through its exit status, so the program itself is not started.
bool installed(const std::string &program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string quoted(const std::string &path) { return "'" + path + "'"; }

std::vector<int16_t> theirDecode(const std::string &program, const testimg::TempDir &dir, const std::string &file,
                                 const std::string &inputOptions) {
    const std::string out = dir.path(program + "-decode.raw");
    std::string command;
    // The input options stand before the input file because ffmpeg and sox apply options to the
    // file that follows them.
    if (program == "ffmpeg")
        command = "ffmpeg -v error -y " + inputOptions + " -i " + quoted(file) + " -f s16le " + quoted(out);
    else if (program == "sndfile-convert")
        command = "sndfile-convert " + inputOptions + " -pcm16 -endian=little " + quoted(file) + " " + quoted(out);
    else // sox, without the dither it would add when narrowing
        command = "sox -D " + inputOptions + " " + quoted(file) + " -t raw -e signed -b 16 -L " + quoted(out);
    EXPECT_TRUE(run(command)) << command;
    return testimg::fromLE16(testimg::readFile(out));
}

std::vector<int16_t> ourDecodeAs(const std::string &file, SAMPLEFILEINFO source, uint16_t flags) {
    testimg::TempDir dir;
    SAMPLEFILEINFO dest{};
    // Channels and rate stay zero, which makes the conversion take them from the source.
    dest.wFileType = SMP_TYPE_RAW;
    dest.wBitsPerSample = 16;
    dest.wDataFormat = SMP_FMT_DEFAULT;
    EXPECT_EQ(QSCONVERTSAMPLEFILE(file.c_str(), &source, dir.path("ours.raw").c_str(), &dest, 0, flags), 0) << file;
    return testimg::fromLE16(testimg::readFile(dir.path("ours.raw")));
}

std::vector<int16_t> ourDecode(const std::string &file, SAMPLEFILEINFO *info) {
    SAMPLEFILEINFO source{};
    EXPECT_EQ(QSGETSAMPLETYPE(file.c_str(), &source), 0) << file;
    // Copied before converting, so the caller gets the record as detection left it.
    if (info) *info = source;
    return ourDecodeAs(file, source);
}

std::string firstMissing(std::initializer_list<const char *> programs) {
    for (const char *p : programs)
        if (!installed(p)) return p;
    return "";
}

} // namespace tools
