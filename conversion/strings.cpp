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

// Error -N has text N; data format f is 200 + f. The name of file type t (100 + t) is its row's
// in the type table.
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
    {220, "24 Bit Signed"},
    {221, "24 Bit Signed Motorola"},
    {222, "32 Bit Signed"},
    {223, "32 Bit Signed Motorola"},
    {224, "32 Bit Float"},
    {225, "32 Bit Float Motorola"},
    {226, "64 Bit Float"},
    {227, "64 Bit Float Motorola"},
};

} // namespace

extern "C" {

uint16_t QSSMPCNVDLLVERSION(void) { return 0x200; }

// Copies as much of the text as fits with its terminator and returns the characters copied.
int16_t QSGETSMPCNVSTRING(int16_t id, char *buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    const char *text = nullptr;
    if (id >= 100 && id < 100 + SMP_TYPE_COUNT) {
        text = smpconv::typeEntry(static_cast<uint16_t>(id - 100))->name;
    } else {
        for (const StringEntry &s : kStrings)
            if (s.id == id) text = s.text;
    }
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

// The instance handle of the original load entry has no counterpart here: the string table and
// the header templates are compiled in.
int16_t LIBMAIN(void) { return 1; }
int16_t WEP(int16_t) { return 1; }

} // extern "C"
