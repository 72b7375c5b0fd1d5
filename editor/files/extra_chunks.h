// The chunks of a WAVE file that the editor does not interpret (cue points, loops, instrument and
// broadcast data ...): finding them in the file a sound came from, copying them aside before the
// new file is written, and appending the copy to the new file.
#pragma once

#include <cstdint>

namespace orvel::editor {

// Results of copyExtraChunks and appendExtraChunks besides a byte count.
enum ExtraChunkError : int32_t {
    ExtraReadError = -1,   // a short read (the source is damaged, or the copy file)
    ExtraWriteError = -2,  // a short write, or a header that could not be written
    ExtraMemoryError = -3, // no memory for the buffer
};

// Whether the RIFF file holds a chunk other than "fmt ", "fact", "data" and, when infoKnown,
// a LIST of type "INFO". A file that is not RIFF gives false.
bool hasExtraChunks(int fd, bool infoKnown = true);
// Writes every such chunk, in file order, to copyFd: its header, its body and the pad byte after
// an odd body. Returns the bytes written or an ExtraChunkError.
int32_t copyExtraChunks(int fd, int copyFd, bool infoKnown = true);
// Writes the first count bytes of copyFd at the end of destFd and adds count to its RIFF size.
// Returns count or an ExtraChunkError.
int32_t appendExtraChunks(int copyFd, int32_t count, int destFd);

} // namespace orvel::editor
