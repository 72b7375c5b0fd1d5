// Small documents the tests build themselves: a temporary directory standing for both the
// Windows directory and TmpDir, a SampleDocument with its cache buffer and files, and a message
// hook that records which messages were shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvellib.h"
#include "support/ui_hooks.h"

namespace orvel::test {

using Words = std::vector<int16_t>;

// A fresh directory under the system's temporary directory, removed at the end; sets
// ORVEL_WINDIR to it while it lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    // Writes TmpDir into QSSOUND.INI, section "Orvel 2.0".
    void setTmpDir(const std::string &dir) const;

private:
    std::filesystem::path path_;
};

// Records the ids of the messages shown while it lives and answers with a fixed button.
class MessageRecorder {
public:
    explicit MessageRecorder(int16_t answer = ORVEL_IDOK);
    ~MessageRecorder();
    std::vector<uint16_t> ids;
    std::vector<std::string> texts;

private:
    support::UiHooks saved_;
};

// A document with its files in dir (made by MAKETMPNAMES) and its own cache buffer.
class TestDocument {
public:
    TestDocument(const std::filesystem::path &dir, uint16_t channels, const Words &words = {});
    ~TestDocument();
    TestDocument(const TestDocument &) = delete;
    TestDocument &operator=(const TestDocument &) = delete;

    SampleDocument *operator->() { return &doc_; }
    SampleDocument *get() { return &doc_; }
    // Replaces the data file's content and the lengths, and reloads the cache.
    void setWords(const Words &words);
    // The document's sound: sampleWords words read from the data file (after a flush).
    Words words();
    // Every byte of the data file, whatever the document's length.
    std::vector<uint8_t> fileBytes() const;

private:
    SampleDocument doc_{};
    std::vector<uint8_t> cache_;
};

// Writes a clipboard file: the 1510-byte header for the given format, then the words.
void writeClip(const std::string &path, uint16_t channels, const Words &words, uint32_t rate = 22050,
               uint16_t bitsPerSample = 16);
// The clip's header fields and words.
struct Clip {
    SampleDocument header{};
    Words words;
};
Clip readClip(const std::string &path);

// A ramp of n words: start, start + step, ...
Words ramp(std::size_t n, int start = 0, int step = 1);

// Counts progress calls and cancels at a chosen op-1 call (0 = never).
struct ProgressProbe {
    static int starts;
    static int blocks;
    static int cancelAt;
    static std::vector<int32_t> values;
    static void reset(int cancelAtBlock = 0);
    static int16_t callback(int16_t op, int32_t value);
};

} // namespace orvel::test
