/*
 * Packs data into the SZDD format and expands such files through libmspack. Packing is done here:
 * szddCompress writes a 14-byte header, then groups of one flag byte and up to eight items, each a
 * literal byte or a reference into a 4096-byte ring. compressFile wraps it with file reading and
 * writing. expandFile leaves decoding to the library but checks the resulting size against the
 * header, and expandedSize reads that promised length without expanding anything.
 */
#include "szdd.h"

#include <mspack.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>

namespace orvel::setup {
namespace {

constexpr uint8_t kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::size_t kWindow = 4096;
constexpr std::size_t kWindowStart = kWindow - 16; // where the expander starts writing
// A match length is stored less 3 in four bits, so the longest is 3 + 15 = 18.
constexpr std::size_t kMinMatch = 3, kMaxMatch = 18;
constexpr std::size_t kMaxChain = 128; // enough for distribution files, bounded for big binaries

// Reads three bytes, so the caller must make sure they exist. The mask keeps the result within the
// 4096 entries of head; different triples may share a value, and the byte comparison in the search
// sorts them out.
uint32_t hash3(const uint8_t *p) { return ((p[0] << 8) ^ (p[1] << 4) ^ p[2]) & 0xFFF; }

} // namespace

std::vector<uint8_t> szddCompress(const std::vector<uint8_t> &data, char missing) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back('A');
    out.push_back(static_cast<uint8_t>(missing));
    const uint32_t length = static_cast<uint32_t>(data.size());
    // The length goes out lowest byte first, the order in which expandedSize puts it together
    // again.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));

    // Hash chains over the last 4095 bytes: a match may reach back no further, or the expander
    // would already have overwritten its start in the ring.
    std::vector<int64_t> head(4096, -1), prev(data.size(), -1);
    auto insert = [&](std::size_t at) {
        // The last two positions cannot start a three-byte match, and hashing them would read past
        // the end.
        if (at + kMinMatch > data.size()) return;
        auto h = hash3(&data[at]);
        prev[at] = head[h];
        head[h] = static_cast<int64_t>(at);
    };

    std::size_t pos = 0;
    while (pos < data.size()) {
        // The flag byte is filled in while its items are written. Its index is kept, not a
        // pointer, because out may reallocate as it grows.
        const std::size_t flagsAt = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && pos < data.size(); ++bit) {
            std::size_t bestLength = 0, bestFrom = 0;
            if (pos + kMinMatch <= data.size()) {
                const std::size_t limit = std::min(kMaxMatch, data.size() - pos);
                std::size_t chain = 0;
                for (int64_t cand = head[hash3(&data[pos])]; cand >= 0 && chain < kMaxChain;
                     cand = prev[static_cast<std::size_t>(cand)], ++chain) {
                    const std::size_t from = static_cast<std::size_t>(cand);
                    // Chains run from the newest position to older ones, so once one is too far
                    // back the rest are too.
                    if (pos - from >= kWindow) break;
                    // The comparison may run past pos into bytes not yet coded. For "aaaaaa" the
                    // first "a" is a literal and the other five are one match from offset 0, which
                    // works because the expander copies byte by byte.
                    std::size_t n = 0;
                    while (n < limit && data[from + n] == data[pos + n]) ++n;
                    if (n > bestLength) {
                        bestLength = n;
                        bestFrom = from;
                        if (n == limit) break;
                    }
                }
            }
            // A reference costs two bytes, so shorter matches are written as literals.
            if (bestLength >= kMinMatch) {
                // Input offset 0 lies at ring position 4080, and later offsets wrap at 4096. A
                // match of length 5 from offset 1000 gives 5080 - 4096 = 984, or 0x3D8, stored as
                // 0xD8 and then 0x32: the high ring bits, then 5 - 3.
                const std::size_t ring = (kWindowStart + bestFrom) & (kWindow - 1);
                out.push_back(static_cast<uint8_t>(ring & 0xFF));
                out.push_back(static_cast<uint8_t>(((ring >> 4) & 0xF0) | (bestLength - kMinMatch)));
                // Positions inside the match are entered as well, so later matches can start in
                // its middle.
                for (std::size_t i = 0; i < bestLength; ++i) insert(pos + i);
                pos += bestLength;
            } else {
                // A set bit marks a literal and a clear one a match, beginning with the lowest
                // bit.
                out[flagsAt] |= static_cast<uint8_t>(1u << bit);
                out.push_back(data[pos]);
                insert(pos);
                ++pos;
            }
        }
    }
    return out;
}

bool compressFile(const std::string &source, const std::string &destination, std::string *error) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + source;
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header keeps the last character of the source path, the one compressedSourceName
    // replaces with "_".
    const char missing = source.empty() ? '\0' : source.back();
    auto packed = szddCompress(data, missing);
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(packed.data()), static_cast<std::streamsize>(packed.size()));
    // Closing flushes the buffer, so the test must follow it to catch a late write error; it also
    // catches a failed open.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + destination;
        return false;
    }
    return true;
}

bool expandFile(const std::string &source, const std::string &destination, std::string *error) {
    std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor *)> d(mspack_create_szdd_decompressor(nullptr),
                                                                           mspack_destroy_szdd_decompressor);
    if (!d) {
        if (error) *error = "out of memory";
        return false;
    }
    msszddd_header *h = d->open(d.get(), source.c_str());
    if (!h) {
        if (error) *error = source + " is not a compressed distribution file";
        return false;
    }
    // The length is copied now because close() frees the header. Closing before rc is tested
    // releases it on failure as well.
    const long long expected = h->length;
    const int rc = d->extract(d.get(), h, destination.c_str());
    d->close(d.get(), h);
    if (rc != MSPACK_ERR_OK) {
        if (error) *error = (rc == MSPACK_ERR_OPEN || rc == MSPACK_ERR_WRITE) ? "cannot write " + destination
                                                                              : source + " is damaged";
        return false;
    }
    // The expander stops quietly where the data ends, so a file cut short (or with a wrong
    // header) expands "successfully": only the length the header promises tells.
    struct stat st {};
    if (::stat(destination.c_str(), &st) != 0) {
        if (error) *error = "cannot write " + destination;
        return false;
    }
    if (static_cast<long long>(st.st_size) != expected) {
        if (error) *error = source + " is damaged";
        return false;
    }
    return true;
}

long long expandedSize(const std::string &source) {
    std::ifstream in(source, std::ios::binary);
    std::array<uint8_t, 14> header{};
    if (!in.read(reinterpret_cast<char *>(header.data()), header.size())) return -1;
    if (!std::equal(std::begin(kMagic), std::end(kMagic), header.begin())) return -1;
    // Each byte is widened before shifting, so lengths of 2 GiB and more stay positive. Bytes
    // 0x10, 0x27, 0, 0 give 10000.
    return static_cast<long long>(header[10]) | (static_cast<long long>(header[11]) << 8) |
           (static_cast<long long>(header[12]) << 16) | (static_cast<long long>(header[13]) << 24);
}

} // namespace orvel::setup
