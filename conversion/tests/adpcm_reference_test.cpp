// The Microsoft and IMA ADPCM codecs against plain one-sample-at-a-time versions of themselves:
// the fast loops must give the same bytes and samples for every input, including damaged headers,
// extreme coefficients from a file, odd block sizes and blocks cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion/codecs/codecs.h"

namespace smpconv {
namespace {

namespace plain {

// Indexed by the low four bits of the signed code, so entries 8 to 15 belong to codes -8 to -1. In
// 256ths, codes near zero shrink the delta (230), while +7 multiplies it by about 2.4 (614) and -8
// by 3 (768).
constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};

// What one channel carries from sample to sample: sample1 is the latest output and sample2 the one
// before it. The default delta equals the floor that advance() keeps, so code() has a nonzero
// divisor.
struct Channel {
    int32_t coef1 = 0, coef2 = 0, delta = 16, sample1 = 0, sample2 = 0;
};

// The sum needs 64 bits: with both coefficients and both samples at -32768 it is 2^31, one more
// than an int32_t holds. After the shift it is 8388608, which fits. The shift rounds down, so a
// sum of -1 predicts -1, not 0.
int32_t predict(const Channel &c) {
    return static_cast<int32_t>((int64_t{c.sample1} * c.coef1 + int64_t{c.sample2} * c.coef2) >> 8);
}

// Shared by decoder and encoder, so both follow the same state. The order matters: the new sample
// uses the old delta, and sample1 must move to sample2 before it is replaced.
int32_t advance(Channel &c, int32_t prediction, int32_t n) {
    const int32_t v = std::clamp(prediction + n * c.delta, -32768, 32767);
    // The upper limit, 2796202, keeps the next multiplication by up to 768 inside 32 bits. A delta
    // of 100 with code 7 becomes 61400 >> 8 = 239; a negative delta from a damaged header ends at
    // the floor of 16 after one code.
    c.delta = std::clamp((c.delta * kAdaptation[n & 15]) >> 8, 16, INT32_MAX / 768);
    c.sample2 = c.sample1;
    c.sample1 = v;
    return v;
}

// Division truncates toward zero: a difference of 47 at delta 16 gives code 2, not 3. The delta
// must not be zero, which holds for the encoder's states because they start at 16 or more and
// advance() keeps them there.
int32_t code(const Channel &c, int32_t prediction, int32_t sample) {
    return std::clamp((sample - prediction) / c.delta, -8, 7);
}

// Walks the data block by block and returns interleaved samples. Each block holds, for all
// channels in turn, the pair indices, deltas, sample1 values and sample2 values, then the codes.
// An unusable format gives an empty result.
std::vector<int16_t> decode(const MsAdpcmFormat &f, const std::vector<uint8_t> &in) {
    std::vector<int16_t> out;
    const std::size_t h = f.channels, header = 7 * h;
    const unsigned numCoef = std::min<unsigned>(f.numCoef, 32);
    if (h < 1 || h > kMsAdpcmMaxChannels || f.blockAlign < header || numCoef == 0)
        return out;
    // The block's frame count includes the two frames stored whole in the header. The test keeps
    // the unsigned subtraction from wrapping when the format claims fewer than two.
    const std::size_t codeFrames = f.samplesPerBlock > 2 ? f.samplesPerBlock - 2 : 0;
    // The position never passes the end of the data, since a full block advances by bytes that are
    // there and a short one leaves the loop. The unsigned difference therefore cannot wrap, and a
    // remainder shorter than a header is ignored.
    for (std::size_t pos = 0; in.size() - pos >= header; pos += f.blockAlign) {
        const uint8_t *b = in.data() + pos;
        const std::size_t blockBytes = std::min<std::size_t>(f.blockAlign, in.size() - pos);
        std::vector<Channel> ch(h);
        for (std::size_t c = 0; c < h; ++c) {
            // An index at or beyond the count falls back to pair 0 instead of reading outside the
            // usable pairs.
            const unsigned index = b[c] < numCoef ? b[c] : 0;
            ch[c].coef1 = f.coef[index][0];
            ch[c].coef2 = f.coef[index][1];
            // The cast restores the sign: bytes FF FF mean -1, not 65535. Zero and negative deltas
            // are accepted here, as decoding multiplies by the delta but does not divide by it.
            ch[c].delta = static_cast<int16_t>(b[h + 2 * c] | b[h + 2 * c + 1] << 8);
            ch[c].sample1 = static_cast<int16_t>(b[3 * h + 2 * c] | b[3 * h + 2 * c + 1] << 8);
            ch[c].sample2 = static_cast<int16_t>(b[5 * h + 2 * c] | b[5 * h + 2 * c + 1] << 8);
        }
        // The header stores the newer sample first, but output runs in time order, so sample2 goes
        // out before sample1.
        for (std::size_t c = 0; c < h; ++c)
            out.push_back(static_cast<int16_t>(ch[c].sample2));
        for (std::size_t c = 0; c < h; ++c)
            out.push_back(static_cast<int16_t>(ch[c].sample1));
        // Dividing by the channel count before multiplying back drops an incomplete frame: three
        // channels with 4 code bytes have 8 codes, which make 2 frames, so 6 codes are used.
        const std::size_t count = std::min(codeFrames, (blockBytes - header) * 2 / h) * h;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned byte = b[header + i / 2];
            const unsigned nibble = i % 2 == 0 ? byte >> 4 : byte & 15;
            Channel &c = ch[i % h];
            // Flipping bit 3 and subtracting 8 sign-extends the nibble: 15 becomes 7 - 8 = -1, 8
            // becomes -8 and 7 stays 7.
            out.push_back(static_cast<int16_t>(advance(c, predict(c), static_cast<int32_t>(nibble ^ 8) - 8)));
        }
        if (blockBytes < f.blockAlign)
            break;
    }
    return out;
}

// Each channel tries every coefficient pair by coding the whole block with it, keeps the one with
// the smallest error, and only then are header and codes written. At least two frames are
// required, because the header stores two and the size calculation subtracts them.
std::vector<uint8_t> encodeBlock(const MsAdpcmFormat &f, const int16_t *in, std::size_t frames) {
    const std::size_t h = f.channels;
    const unsigned numCoef = std::min<unsigned>(f.numCoef, 32);
    std::vector<uint8_t> out(7 * h + (frames - 2) * h / 2);
    std::vector<Channel> ch(h);
    for (std::size_t c = 0; c < h; ++c) {
        int64_t bestError = 0;
        for (unsigned k = 0; k < numCoef; ++k) {
            Channel t;
            t.coef1 = f.coef[k][0];
            t.coef2 = f.coef[k][1];
            // The starting delta is estimated from at most three predictions, fewer in a block
            // under five frames and none when only the two header frames exist.
            const std::size_t terms = std::min<std::size_t>(frames, 5) - 2;
            int64_t sum = 0;
            for (std::size_t j = 0; j < terms; ++j) {
                const int64_t p = (int64_t{in[(j + 1) * h + c]} * t.coef1 + int64_t{in[j * h + c]} * t.coef2) >> 8;
                sum += std::abs(p - in[(j + 2) * h + c]);
            }
            // A quarter of the mean absolute prediction error: errors adding up to 1200 over three
            // terms give 1200 / 12 = 100. The cap of 32767 lets the value fit the signed 16-bit
            // header field, and no terms means 16 rather than a division by zero.
            t.delta = terms ? static_cast<int32_t>(std::clamp<int64_t>(sum / (4 * int64_t(terms)), 16, 32767)) : 16;
            t.sample2 = in[c];
            t.sample1 = in[h + c];
            // The trial run changes t, while the header and the final coding pass need the state
            // from before the first code.
            const Channel start = t;
            int64_t error = 0;
            for (std::size_t i = 2; i < frames; ++i) {
                const int32_t s = in[i * h + c];
                const int32_t p = predict(t);
                const int64_t d = advance(t, p, code(t, p, s)) - s;
                // Each square is divided before it is added, so small misses vanish: a difference
                // of 11 adds 121 / 128 = 0, one of 12 adds 1. Dividing the total instead could
                // choose another pair.
                error += d * d / 128;
            }
            // The strict comparison leaves a tie with the lowest index, which the bytes compared
            // in the tests depend on.
            if (k == 0 || error < bestError) {
                bestError = error;
                ch[c] = start;
                out[c] = static_cast<uint8_t>(k);
            }
        }
    }
    for (std::size_t c = 0; c < h; ++c) {
        const int32_t words[3] = {ch[c].delta, ch[c].sample1, ch[c].sample2};
        for (int w = 0; w < 3; ++w) {
            out[(1 + 2 * w) * h + 2 * c] = static_cast<uint8_t>(words[w]);
            out[(1 + 2 * w) * h + 2 * c + 1] = static_cast<uint8_t>(words[w] >> 8);
        }
    }
    // Rounding down to an even number of codes matches the size of out. A mono block of 5 frames
    // has 3 codes but one code byte, so the last code is not written, although its error counted
    // in the choice above.
    for (std::size_t i = 0; i < (frames - 2) * h / 2 * 2; ++i) {
        Channel &c = ch[i % h];
        const int32_t s = in[2 * h + i];
        const int32_t p = predict(c);
        const int32_t n = code(c, p, s);
        // The state moves on with the decoded value, not the input sample, so later predictions
        // are the ones the decoder will make.
        advance(c, p, n);
        // Two codes share a byte, high nibble first; OR works because out starts zeroed. The mask
        // turns -2 into 14.
        out[7 * h + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? (n & 15) << 4 : n & 15);
    }
    return out;
}

std::vector<uint8_t> encode(const MsAdpcmFormat &f, const std::vector<int16_t> &in) {
    std::vector<uint8_t> out;
    const std::size_t h = f.channels;
    // A block takes no more frames than its bytes can carry. Mono with 301 bytes holds 2 + 294 x 2
    // = 590 frames, so a claimed 9999 becomes 590.
    const std::size_t perBlock = std::min<std::size_t>(f.samplesPerBlock, 2 + (f.blockAlign - 7 * h) * 2 / h);
    // A single frame left at the end is dropped, since a block header needs two.
    for (std::size_t frame = 0; in.size() / h - frame >= 2;) {
        const std::size_t n = std::min(in.size() / h - frame, perBlock);
        std::vector<uint8_t> block = encodeBlock(f, in.data() + frame * h, n);
        // Full blocks are padded so that the decoder finds the next header at a multiple of the
        // block align: 60 stereo frames take 14 + 58 = 72 bytes and get 5 zeros to reach 77. A
        // shorter tail stays unpadded.
        if (n == perBlock)
            block.resize(f.blockAlign, 0);
        out.insert(out.end(), block.begin(), block.end());
        frame += n;
    }
    return out;
}

} // namespace plain

MsAdpcmFormat format(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock) {
    return {.channels = channels, .blockAlign = blockAlign, .samplesPerBlock = samplesPerBlock};
}

// A file's own coefficient set, drawn over the whole 16-bit range, the extremes included.
MsAdpcmFormat withFileCoefs(MsAdpcmFormat f, std::mt19937 &rng, unsigned count) {
    std::uniform_int_distribution<int> any(-32768, 32767);
    f.numCoef = static_cast<uint16_t>(count);
    for (unsigned k = 0; k < count; ++k) {
        // Pair 0 is always both extremes, so the widest prediction sum can occur, and damaged
        // indices land on this pair too.
        f.coef[k][0] = static_cast<int16_t>(k == 0 ? -32768 : any(rng));
        f.coef[k][1] = static_cast<int16_t>(k == 0 ? -32768 : any(rng));
    }
    return f;
}

// Formats with whole and odd block sizes, more frames per block than the block holds and fewer,
// one to three channels, standard and file coefficients.
std::vector<MsAdpcmFormat> formats(std::mt19937 &rng) {
    std::vector<MsAdpcmFormat> v = {
        msAdpcmWriterFormat(1, 8000),  msAdpcmWriterFormat(1, 44100), msAdpcmWriterFormat(2, 44100),
        msAdpcmWriterFormat(2, 11025), msAdpcmWriterFormat(3, 22050), format(1, 11, 10),
        format(1, 301, 9999),          format(2, 77, 60),             format(2, 1024, 500),
        format(1, 256, 2),             format(2, 15, 3),              format(3, 101, 40),
    };
    v.push_back(withFileCoefs(format(1, 129, 250), rng, 3));
    v.push_back(withFileCoefs(format(2, 513, 1000), rng, 9));
    return v;
}

// Signals the encoder meets: noise, sines, silence, full-scale steps and clicks.
std::vector<int16_t> signal(int kind, std::size_t samples, std::mt19937 &rng) {
    std::vector<int16_t> v(samples);
    std::uniform_int_distribution<int> any(-32768, 32767);
    // The index counts interleaved samples, so the channels of one frame get different values. The
    // steps change every 37 samples, an odd number, and can fall in the middle of a frame.
    for (std::size_t i = 0; i < samples; ++i) {
        switch (kind) {
        case 0: v[i] = static_cast<int16_t>(any(rng)); break;
        case 1: v[i] = static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.013) + 9000 * std::sin(i * 0.41))); break;
        case 2: v[i] = 0; break;
        case 3: v[i] = (i / 37) % 2 ? 32767 : -32768; break;
        default: v[i] = static_cast<int16_t>(i % 97 == 0 ? any(rng) : (i % 5) * 3); break;
        }
    }
    return v;
}

TEST(MsAdpcmReference, DecodingMatchesThePlainDecoder) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const MsAdpcmFormat &f : formats(rng)) {
        // Random bytes (damaged indices, negative and huge deltas), then valid streams of each
        // signal; each cut at a few lengths, a partial last block and a part header included.
        std::vector<std::vector<uint8_t>> streams(1, std::vector<uint8_t>(9 * f.blockAlign + 37));
        for (uint8_t &b : streams[0])
            b = static_cast<uint8_t>(byte(rng));
        for (int kind = 0; kind < 5; ++kind)
            streams.push_back(plain::encode(f, signal(kind, 6000 / f.channels * f.channels, rng)));
        for (const auto &stream : streams) {
            // The third length ends one byte short of the second block's header, so only the first
            // block decodes; the fourth ends exactly on a block boundary.
            for (std::size_t cut : {stream.size(), stream.size() - 3, std::size_t{f.blockAlign} + 7u * f.channels - 1,
                                    std::size_t{f.blockAlign} * 2}) {
                const std::vector<uint8_t> data(stream.begin(), stream.begin() + std::min(cut, stream.size()));
                // Two samples per byte is an upper bound, because a code byte gives two and seven
                // header bytes give only two. Shrinking to the returned count makes the comparison
                // check the length as well.
                std::vector<int16_t> got(2 * data.size() + 16);
                got.resize(msAdpcmDecode(f, data.data(), data.size(), got.data()));
                ASSERT_EQ(got, plain::decode(f, data)) << f.channels << " ch, align " << f.blockAlign << ", "
                                                       << f.samplesPerBlock << " per block, " << data.size() << " bytes";
            }
        }
    }
}

TEST(MsAdpcmReference, EncodingMatchesThePlainEncoder) {
    std::mt19937 rng(1216);
    for (const MsAdpcmFormat &f : formats(rng)) {
        for (int kind = 0; kind < 5; ++kind) {
            // Two frames make a block of only a header and five a short block. With 500 frames per
            // block, 1001 leaves one frame over, which must be dropped.
            for (std::size_t frames : {std::size_t{2}, std::size_t{5}, std::size_t{1001}, std::size_t{4097}}) {
                const std::vector<int16_t> in = signal(kind, frames * f.channels, rng);
                std::vector<uint8_t> got(msAdpcmEncodedBytes(f, frames) + 16);
                got.resize(msAdpcmEncode(f, in.data(), frames, got.data()));
                ASSERT_EQ(got, plain::encode(f, in)) << f.channels << " ch, align " << f.blockAlign << ", "
                                                     << f.samplesPerBlock << " per block, signal " << kind << ", "
                                                     << frames << " frames";
            }
        }
    }
}

namespace plain {

// Each block opens with 4 bytes per channel holding a first sample and a step index. Codes follow
// in groups of 4 bytes per channel, 8 samples each, which are put back into interleaved order.
std::vector<int16_t> imaDecode(const ImaAdpcmFormat &f, const std::vector<uint8_t> &in) {
    static const int kStep[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // Chosen by the code without its sign bit: magnitudes 0 to 3 lower the step index by one, 4 to
    // 7 raise it by 2 to 8.
    static const int kMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::vector<int16_t> out;
    const std::size_t h = f.channels, header = 4 * h;
    if (h < 1 || h > 2 || f.blockAlign < header)
        return out;
    // The extra one is the sample in the header: a mono block of 256 bytes has 63 groups, so 63 x
    // 8 + 1 = 505 frames.
    const std::size_t perBlock = std::min<std::size_t>(f.samplesPerBlock, (f.blockAlign - header) / header * 8 + 1);
    for (std::size_t pos = 0; in.size() - pos >= header; pos += f.blockAlign) {
        const uint8_t *b = in.data() + pos;
        const std::size_t blockBytes = std::min<std::size_t>(f.blockAlign, in.size() - pos);
        int sample[2], index[2];
        for (std::size_t c = 0; c < h; ++c) {
            sample[c] = static_cast<int16_t>(b[4 * c] | b[4 * c + 1] << 8);
            index[c] = std::min<int>(b[4 * c + 2], 88);
            out.push_back(static_cast<int16_t>(sample[c]));
        }
        // Only whole groups are decoded. Stereo with 300 frames per block gives 299 / 8 = 37
        // groups, hence 297 frames.
        const std::size_t groups = std::min((perBlock - 1) / 8, (blockBytes - header) / header);
        const std::size_t first = out.size();
        out.resize(first + groups * 8 * h);
        for (std::size_t g = 0; g < groups; ++g)
            for (std::size_t c = 0; c < h; ++c)
                for (std::size_t j = 0; j < 8; ++j) {
                    const unsigned byte = b[header + g * 4 * h + 4 * c + j / 2];
                    // The low nibble comes first here, the reverse of the Microsoft layout.
                    const unsigned code = j % 2 == 0 ? byte & 15 : byte >> 4;
                    const int step = kStep[index[c]];
                    // Each part is shifted on its own, and the truncation is part of the result:
                    // step 7 with code 7 gives 0 + 7 + 3 + 1 = 11, whereas 15 x 7 / 8 in one go
                    // would give 13.
                    int d = step >> 3;
                    if (code & 4) d += step;
                    if (code & 2) d += step >> 1;
                    if (code & 1) d += step >> 2;
                    sample[c] = std::clamp(sample[c] + ((code & 8) ? -d : d), -32768, 32767);
                    index[c] = std::clamp(index[c] + kMove[code & 7], 0, 88);
                    out[first + (g * 8 + j) * h + c] = static_cast<int16_t>(sample[c]);
                }
        if (blockBytes < f.blockAlign)
            break;
    }
    return out;
}

} // namespace plain

TEST(ImaAdpcmReference, DecodingMatchesThePlainDecoder) {
    std::mt19937 rng(1612);
    std::uniform_int_distribution<int> byte(0, 255);
    // Whole and odd block sizes, fewer frames per block than the block holds, a block of only its
    // header and one too big to decode side by side.
    const ImaAdpcmFormat formats[] = {{1, 256, 505}, {2, 2048, 2041}, {1, 1024, 2041}, {2, 37, 100},
                                      {1, 41, 60},   {2, 520, 300},   {1, 4, 1},       {2, 9000, 17977}};
    for (const ImaAdpcmFormat &f : formats) {
        std::vector<uint8_t> stream(9 * f.blockAlign + 45);
        for (uint8_t &b : stream)
            b = static_cast<uint8_t>(byte(rng));
        // Quiet stretches keep the step indices low, so that small steps are met as well as the
        // large ones random codes climb to.
        for (std::size_t i = 0; i < stream.size(); i += 3)
            stream[i] &= 0x33;
        // Three bytes past the fourth block are less than any header, so that cut must decode just
        // like the exact four blocks.
        for (std::size_t cut : {stream.size(), stream.size() - 5, std::size_t{4} * f.blockAlign + 3,
                                std::size_t{4} * f.blockAlign}) {
            const std::vector<uint8_t> data(stream.begin(), stream.begin() + cut);
            std::vector<int16_t> got(2 * data.size() + 16);
            got.resize(imaAdpcmDecode(f, data.data(), data.size(), got.data()));
            ASSERT_EQ(got, plain::imaDecode(f, data))
                << f.channels << " ch, align " << f.blockAlign << ", " << f.samplesPerBlock << " per block, "
                << data.size() << " bytes";
        }
    }
}

} // namespace
} // namespace smpconv
