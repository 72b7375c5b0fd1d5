// The 1510-byte image of a document record that heads the clipboard file (and a working file of
// type 14). Offsets are those of the record as it was laid out with 16-bit handles; only the
// format, length and selection fields mean anything to a reader, the rest is written as zeros
// apart from the file names, which help when looking at a stray clipboard file.
#include <cstring>

#include "platform/endian.h"
#include "orvellib.h"

namespace {

constexpr std::size_t kFileType = 16;
constexpr std::size_t kRate = 18;
constexpr std::size_t kChannels = 22;
constexpr std::size_t kBitsPerSample = 24;
constexpr std::size_t kStoredBits = 26;
constexpr std::size_t kSampleWords = 28;
constexpr std::size_t kFrames = 32;
constexpr std::size_t kSelChannel = 42;
constexpr std::size_t kCursorPos = 48;
constexpr std::size_t kSelStart = 52;
constexpr std::size_t kSelEnd = 56;
constexpr std::size_t kViewStart = 60;
constexpr std::size_t kDataFileName = 164;
constexpr std::size_t kNameSize = 256;

} // namespace

using namespace orvel;

extern "C" {

ORVEL_EXPORT void orvelClipHeaderWrite(const SampleDocument *doc, uint8_t image[ORVEL_CLIP_HEADER_SIZE]) {
    std::memset(image, 0, ORVEL_CLIP_HEADER_SIZE);
    putLE16(image + kFileType, doc->fileType);
    putLE32(image + kRate, doc->rate);
    putLE16(image + kChannels, doc->channels);
    putLE16(image + kBitsPerSample, doc->bitsPerSample);
    putLE16(image + kStoredBits, doc->storedBits);
    putLE32(image + kSampleWords, doc->sampleWords);
    putLE32(image + kFrames, doc->frames);
    putLE16(image + kSelChannel, doc->selChannel);
    putLE32(image + kCursorPos, static_cast<uint32_t>(doc->cursorPos));
    putLE32(image + kSelStart, static_cast<uint32_t>(doc->selStart));
    putLE32(image + kSelEnd, static_cast<uint32_t>(doc->selEnd));
    putLE32(image + kViewStart, static_cast<uint32_t>(doc->viewStart));
    // dataFileName, cutFileName and undoFileName follow one another; keep room for the NUL.
    const char *names[] = {doc->dataFileName, doc->cutFileName, doc->undoFileName};
    for (std::size_t i = 0; i < 3; ++i)
        std::memcpy(image + kDataFileName + i * kNameSize, names[i], strnlen(names[i], kNameSize - 1));
}

ORVEL_EXPORT void orvelClipHeaderRead(const uint8_t image[ORVEL_CLIP_HEADER_SIZE], SampleDocument *doc) {
    doc->fileType = getLE16(image + kFileType);
    doc->rate = getLE32(image + kRate);
    doc->channels = getLE16(image + kChannels);
    doc->bitsPerSample = getLE16(image + kBitsPerSample);
    doc->storedBits = getLE16(image + kStoredBits);
    doc->sampleWords = getLE32(image + kSampleWords);
    doc->frames = getLE32(image + kFrames);
    doc->selChannel = getLE16(image + kSelChannel);
    doc->cursorPos = static_cast<int32_t>(getLE32(image + kCursorPos));
    doc->selStart = static_cast<int32_t>(getLE32(image + kSelStart));
    doc->selEnd = static_cast<int32_t>(getLE32(image + kSelEnd));
    doc->viewStart = static_cast<int32_t>(getLE32(image + kViewStart));
}

} // extern "C"
