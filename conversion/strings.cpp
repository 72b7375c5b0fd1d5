// The library's string table (error texts, type names, data format names), its version and its
// load and exit entries.
#include <algorithm>
#include <cstring>

#include "smpconv_internal.h"

namespace {

struct StringEntry {
    int16_t id;
    const char *text;
};

// Error -N has text N; file type t is 100 + t; data format f is 200 + f.
constexpr StringEntry kStrings[] = {
    {1, "Couldn't open file."},
    {2, "Couldn't find a valid header."},
    {3, "Error in file seek."},
    {4, "Missing IFF tag."},
    {5, "Missing 8SVX tag."},
    {6, "Missing VHDR tag."},
    {7, "Missing RIFF tag."},
    {8, "Missing WAVE tag."},
    {9, "Missing FMT  tag."},
    {10, "Missing DATA  tag."},
    {11, "No Data in FMT."},
    {12, "Error reading file."},
    {13, "Missing VOC tag."},
    {14, "Bad VOC ID."},
    {15, "Bad Magic value."},
    {16, "Unknown file type."},
    {17, "Error writing file."},
    {18, "Couldn't allocate sufficient memory."},
    {19, "Error opening <From> file."},
    {20, "Error opening <To> file."},
    {21, "Missing resource fork."},
    {22, "Missing data fork."},
    {23, "No resources in file."},
    {24, "No data in file."},
    {25, "Illegal sample rate."},
    {26, "The output file type does not support 16 bit data."},
    {27, "The output file type does not support Stereo data."},
    {28, "The output file type does not support ADPCM data."},
    {29, "The output file type does not support 8 Bit data."},
    {30, "The output file type does not support Mono data."},
    {31, "Missing fact tag."},
    {32, "Missing fact data."},
    {33, "User Cancel."},
    {34, "The fact field doesn't match the amount of stored data."},

    {100, "Raw Data"},
    {101, "Brantel Resource"},
    {102, "NeXT/Sun"},
    {103, "dsound (Sounder)"},
    {104, "SoundTool"},
    {105, "Microsoft RIFF Wave"},
    {106, "Creative Labs VOC"},
    {107, "Amiga AIFF 8SVX"},
    {108, "Macintosh Resource"},
    {109, "Covox V8"},
    {110, "Dialogic VOX"},
    {111, "Sample Vision"},
    {112, "Ad Lib Sample"},
    {113, "Atari Sound Designer 1"},
    {114, "Orvel"},
    {115, "Macintosh AIFF"},

    {200, "8 Bit Unsigned"},
    {201, "8 Bit Signed"},
    {202, "Ulaw"},
    {203, "16 Bit Signed"},
    {204, "Creative Labs 4 Bit Packed"},
    {205, "Creative Labs 2.6 Bit Packed"},
    {206, "Creative Labs 2 Bit Packed"},
    {207, "16 Bit Unsigned"},
    {208, "Microsoft ADPCM"},
    {209, "IBM CVSD"},
    {210, "Alaw"},
    {211, "OKI ADPCM"},
    {212, "DVI ADPCM"},
    {213, "DIGISTD"},
    {214, "DIGIFIX"},
    {215, "Unknown Wave Format"},
    {216, "Yamaha ADPCM"},
    {217, "Dialogic ADPCM"},
    {218, "16 Bit Signed Motorola"},
    {219, "16 Bit Unsigned Motorola"},
};

} // namespace

extern "C" {

uint16_t QSSMPCNVDLLVERSION(void) { return 0x200; }

// Copies as much of the text as fits with its terminator and returns the characters copied.
int16_t QSGETSMPCNVSTRING(int16_t id, char *buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    for (const StringEntry &s : kStrings) {
        if (s.id != id) continue;
        std::size_t n = std::min<std::size_t>(std::strlen(s.text), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, s.text, n);
        buffer[n] = '\0';
        return static_cast<int16_t>(n);
    }
    buffer[0] = '\0';
    return 0;
}

// The instance handle of the original load entry has no counterpart here: the string table and
// the header templates are compiled in.
int16_t LIBMAIN(void) { return 1; }
int16_t WEP(int16_t) { return 1; }

} // extern "C"
