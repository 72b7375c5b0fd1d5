/*
 * Builds real documents on disk for the tests and reads their sound back for comparison. A
 * ScratchDir comes first, since it supplies the directory and sets ORVEL_WINDIR; a TestDocument
 * then writes the TmpDir setting, has its files made and fills the data file through setWords.
 * Tests change the document through the library and read it with words(), which flushes the cache
 * before it looks at the file. Clip files are written and read without a TestDocument.
 */
#include "test_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/endian.h"
#include "platform/file_io.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace orvel::test {

ScratchDir::ScratchDir() {
    static int serial = 0;
    auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "orvel";
    for (char &c : name)
        if (c == '/') c = '_';
    // The process id keeps parallel runs apart and the serial keeps directories within one process
    // apart. Slashes, as in parameterized test names, are replaced above so that the name stays a
    // single path component.
    path_ = fs::temp_directory_path() /
            ("orvellib_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
    ::setenv("ORVEL_WINDIR", path_.c_str(), 1);
}

ScratchDir::~ScratchDir() {
    ::unsetenv("ORVEL_WINDIR");
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScratchDir::setTmpDir(const std::string &dir) const {
    orvel::writePrivateProfileString("Orvel 2.0", "TmpDir", dir, "QSSOUND.INI");
}

MessageRecorder::MessageRecorder(int16_t answer) : saved_(support::uiHooks()) {
    static MessageRecorder *current = nullptr;
    static int16_t currentAnswer = ORVEL_IDOK;
    current = this;
    currentAnswer = answer;
    // The lambda captures nothing and reads the statics, so messages go to the recorder built
    // last. saved_ was copied before this assignment and holds the earlier hooks for the
    // destructor.
    support::uiHooks().messageBox = [](const support::MessageRequest &r) -> int16_t {
        current->ids.push_back(r.id);
        current->texts.push_back(r.text);
        EXPECT_EQ(r.caption, "Orvel 2.0");
        return currentAnswer;
    };
}

MessageRecorder::~MessageRecorder() { support::uiHooks() = saved_; }

TestDocument::TestDocument(const fs::path &dir, uint16_t channels, const Words &words) : cache_(ORVEL_CACHE_SIZE) {
    doc_.fileType = 5;
    doc_.rate = 22050;
    doc_.channels = channels;
    doc_.bitsPerSample = 16;
    doc_.storedBits = 16;
    doc_.selChannel = channels == 2 ? 2 : 0;
    doc_.cursorPos = -1;
    doc_.selStart = -1;
    doc_.selEnd = -1;
    // This is 307,200,000 bytes, far above any sound built here; tests of the limit lower it
    // themselves.
    doc_.undoBufferSize = 300000u * 1024u;
    doc_.undoMenuFlags = 1;
    doc_.cacheBuffer = cache_.data();
    doc_.cacheSize = ORVEL_CACHE_SIZE;
    doc_.cacheEnd = ORVEL_CACHE_SIZE - 1;
    std::string d = dir.string() + "/";
    orvel::writePrivateProfileString("Orvel 2.0", "TmpDir", d, "QSSOUND.INI");
    // ASSERT macros return from the function and cannot be used in a constructor, so failure
    // throws. The destructor does not run then.
    if (MAKETMPNAMES(0, &doc_, "Orvel 2.0") != 0) throw std::runtime_error("MAKETMPNAMES failed");
    setWords(words);
}

TestDocument::~TestDocument() { CLEANUPFILES(0, &doc_, "OrvelFrame", 0); }

void TestDocument::setWords(const Words &words) {
    std::vector<uint8_t> bytes(words.size() * 2);
    for (std::size_t i = 0; i < words.size(); ++i) putLE16(&bytes[2 * i], static_cast<uint16_t>(words[i]));
    // Through the store, which keeps what it knows of the sound (its peak summary) in step.
    doc_.cacheDirty = 0;
    // A short write counts as failure too. ASSERT_EQ then returns at once, leaving the old lengths
    // in the document.
    ASSERT_EQ(ORVELWITHDATAFILE(&doc_, 1, [](int fd, void *param) -> int16_t {
        const auto &b = *static_cast<std::vector<uint8_t> *>(param);
        return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, b.data(), b.size(), 0) == static_cast<ssize_t>(b.size()) ? 0 : -1;
    }, &bytes), 0);
    doc_.sampleWords = static_cast<uint32_t>(words.size());
    doc_.frames = doc_.sampleWords / doc_.channels;
    // The cache must not count as dirty here, or reloading it could write old words over the new
    // content.
    doc_.cacheDirty = 0;
    ReadSampleWord(&doc_, 0, 0, 1);
}

// Reads the file without flushing, so words still waiting in the cache are not in the result.
std::vector<uint8_t> TestDocument::fileBytes() const {
    std::ifstream in(doc_.dataFileName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Words TestDocument::words() {
    FlushSampleCache(&doc_);
    auto bytes = fileBytes();
    Words out(doc_.sampleWords);
    // A longer file is accepted and its extra bytes are ignored. With a shorter one the missing
    // words stay zero, and the loop's second condition keeps reads inside the buffer.
    EXPECT_GE(bytes.size(), out.size() * 2) << "the data file is shorter than the document says";
    for (std::size_t i = 0; i < out.size() && 2 * i + 1 < bytes.size(); ++i)
        out[i] = static_cast<int16_t>(getLE16(&bytes[2 * i]));
    return out;
}

void writeClip(const std::string &path, uint16_t channels, const Words &words, uint32_t rate, uint16_t bitsPerSample) {
    SampleDocument h{};
    h.rate = rate;
    h.channels = channels;
    // Only the header takes this value; the words that follow are 16-bit whatever it says.
    h.bitsPerSample = bitsPerSample;
    h.storedBits = 16;
    h.sampleWords = static_cast<uint32_t>(words.size());
    h.frames = h.sampleWords / channels;
    h.selStart = -1;
    std::vector<uint8_t> bytes(ORVEL_CLIP_HEADER_SIZE + words.size() * 2);
    orvelClipHeaderWrite(&h, bytes.data());
    for (std::size_t i = 0; i < words.size(); ++i)
        putLE16(&bytes[ORVEL_CLIP_HEADER_SIZE + 2 * i], static_cast<uint16_t>(words[i]));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Clip readClip(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Clip clip;
    // A missing file reads as empty, so it also ends here with a zeroed header and no words.
    if (bytes.size() < ORVEL_CLIP_HEADER_SIZE) return clip;
    orvelClipHeaderRead(bytes.data(), &clip.header);
    for (std::size_t at = ORVEL_CLIP_HEADER_SIZE; at + 1 < bytes.size(); at += 2)
        clip.words.push_back(static_cast<int16_t>(getLE16(&bytes[at])));
    return clip;
}

Words ramp(std::size_t n, int start, int step) {
    Words w(n);
    // Values wrap when narrowed to 16 bits: in ramp(50000) the word at index 32768 is -32768.
    for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<int16_t>(start + static_cast<int>(i) * step);
    return w;
}

int ProgressProbe::starts = 0;
int ProgressProbe::blocks = 0;
int ProgressProbe::cancelAt = 0;
std::vector<int32_t> ProgressProbe::values;

void ProgressProbe::reset(int cancelAtBlock) {
    starts = blocks = 0;
    cancelAt = cancelAtBlock;
    values.clear();
}

int16_t ProgressProbe::callback(int16_t op, int32_t value) {
    values.push_back(value);
    if (op == ORVEL_PROGRESS_START) {
        ++starts;
        return 1;
    }
    ++blocks;
    // Returning 0 asks for cancellation. With cancelAt 2 the start call and first block return 1
    // and the second block returns 0.
    return cancelAt != 0 && blocks == cancelAt ? 0 : 1;
}

} // namespace orvel::test
