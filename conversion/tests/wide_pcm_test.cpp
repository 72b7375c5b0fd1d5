// The block loops for 24-bit and 32-bit float samples against the one-sample reference
// conversions, in place as the engine runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "conversion/codecs/wide_pcm.h"
#include "smpconv.h"

using smpconv::floatTo16;
using smpconv::roundTo16;
using smpconv::widePcmTo16;

namespace {

// Converts stored samples in place and returns the words.
std::vector<int16_t> convertInPlace(uint16_t format, std::vector<uint8_t> bytes, std::size_t samples) {
    widePcmTo16(format, bytes.data(), samples, reinterpret_cast<int16_t *>(bytes.data()));
    std::vector<int16_t> words(samples);
    std::memcpy(words.data(), bytes.data(), samples * sizeof(int16_t));
    return words;
}

} // namespace

TEST(WidePcm, TwentyFourBitBlocksRoundAsOneSampleDoes) {
    // Every upper word with low bytes either side of the rounding bit, in both byte orders, an odd
    // count so the last piece of the loop is short.
    std::vector<int32_t> values;
    for (int32_t word = -32768; word <= 32767; ++word)
        for (int32_t low : {0x00, 0x7F, 0x80, 0xFF}) values.push_back(word * 256 + low);
    values.push_back(0x7FFFFF);
    for (const bool bigEndian : {false, true}) {
        std::vector<uint8_t> bytes;
        for (int32_t v : values)
            for (int k = 0; k < 3; ++k) bytes.push_back(static_cast<uint8_t>(v >> (bigEndian ? 16 - 8 * k : 8 * k)));

        const std::vector<int16_t> got =
            convertInPlace(bigEndian ? SMP_FMT_24BIT_SIGNED_BE : SMP_FMT_24BIT_SIGNED, bytes, values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(got[i], roundTo16(values[i], 24))
                << "24-bit value " << values[i] << (bigEndian ? " big-endian" : "");
        EXPECT_EQ(got.back(), 32767) << "rounding up past the top clips";
    }
}

TEST(WidePcm, FloatBlocksGiveTheWordsOfTheDoubleConversion) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.99999994f, -1.0000001f, 2.0f, -3.5f, 1e30f, -1e30f,
                                 inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                 32767.5f / 32768, -32768.5f / 32768, 32766.5f / 32768};
    // Ties of every kind near zero and full scale, where rounding to even decides.
    for (int k = -40; k <= 40; ++k) {
        values.push_back((k + 0.5f) / 32768);
        values.push_back((32700 + k + 0.5f) / 32768);
        values.push_back(-(32700 + k + 0.5f) / 32768);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> audio(-1.2f, 1.2f);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(audio(random));
        const uint32_t bits = random(); // any pattern: NaNs with payloads, subnormals, huge values
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }

    for (const bool bigEndian : {false, true}) {
        std::vector<uint8_t> bytes;
        for (float f : values) {
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(b >> (bigEndian ? 24 - 8 * k : 8 * k)));
        }
        const std::vector<int16_t> got =
            convertInPlace(bigEndian ? SMP_FMT_FLOAT32_BE : SMP_FMT_FLOAT32, bytes, values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(got[i], floatTo16(values[i])) << "float " << values[i] << (bigEndian ? " big-endian" : "");
    }
}
