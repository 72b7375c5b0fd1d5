// Running the independent audio programs (sox, ffmpeg, libsndfile's sndfile-convert) that the
// interoperation tests compare this library with: whether one is installed, running it quietly,
// and what it decodes a file to. The project's bootstrap installs all three.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "smpconv.h"
#include "test_images.h"

namespace tools {

bool installed(const std::string &program);
// Runs a shell command with its output discarded; true when it exits with 0.
bool run(const std::string &command);
// A path quoted for the shell (test paths hold no single quotes).
std::string quoted(const std::string &path);

// What a program ("sox", "ffmpeg" or "sndfile-convert") decodes a file to, as 16-bit signed
// samples, with the input options it needs for a headerless file. Fails the test when the
// program fails.
std::vector<int16_t> theirDecode(const std::string &program, const testimg::TempDir &dir, const std::string &file,
                                 const std::string &inputOptions = "");

// What this library decodes a file to: its header read as detection finds it (or as given),
// then a conversion to 16-bit raw data with the conversion flags. The record read is left in
// info when given.
std::vector<int16_t> ourDecode(const std::string &file, SAMPLEFILEINFO *info = nullptr);
std::vector<int16_t> ourDecodeAs(const std::string &file, SAMPLEFILEINFO source, uint16_t flags = 0);

// The first program of the list that is not installed, or "" when all are.
std::string firstMissing(std::initializer_list<const char *> programs);

} // namespace tools
