/*
 * Checks the compressor against the expander by writing files to a temporary folder, packing them,
 * expanding them and comparing the bytes. Besides the round trip, the tests feed the expander a
 * file that was never packed, a missing one, and images whose content and header length disagree.
 * Each expansion gets a destination name of its own, because the destination must not exist yet.
 */
#include "setup/szdd.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <random>

using namespace orvel::setup;

namespace {

// A file that cannot be opened reads as empty, so the round trip of the empty input relies on
// expandFile()'s own result to show success.
std::vector<uint8_t> readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string &path, const std::vector<uint8_t> &data) {
    // Binary mode keeps the bytes as they are. The stream closes on return, so the file is
    // complete before the next step reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Data that exercises literals, short and long matches, overlapping runs and matches that reach
// back the whole ring.
std::vector<uint8_t> mixedData(std::size_t size) {
    // The fixed seed and the standard's exact definition of this generator give the same bytes on
    // every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<uint8_t> d;
    while (d.size() < size) {
        switch (rng() % 4) {
        case 0:
            // Random bytes seldom match anything earlier and so come out mostly as literals.
            for (int i = 0; i < 50; ++i) d.push_back(static_cast<uint8_t>(rng()));
            break;
        case 1:
            // One value 300 times over: a match can overlap the bytes it is still producing.
            d.insert(d.end(), 300, static_cast<uint8_t>(rng()));
            break;
        case 2:
            if (d.size() > 4095) d.insert(d.end(), d.end() - 4095, d.end() - 4095 + 40);
            break;
        default:
            for (const char *s = "RIFF....WAVEfmt "; *s; ++s) d.push_back(static_cast<uint8_t>(*s));
        }
    }
    // The last round can overshoot by up to 299 bytes, so the data is cut to the exact size asked
    // for.
    d.resize(size);
    return d;
}

TEST(Szdd, LibmspackExpandsOurFilesByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    // From the smallest to the largest: nothing at all, a single byte, a long run of blanks, and
    // mixed data many times longer than the ring. SZDD starts with its ring full of blanks, so the
    // run can match before anything has been written.
    const std::vector<std::vector<uint8_t>> inputs = {{}, {'x'}, std::vector<uint8_t>(10000, ' '), mixedData(200000)};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string plain = base + "in" + std::to_string(i) + ".bin";
        const std::string packed = base + "in" + std::to_string(i) + ".bi_";
        const std::string back = base + "out" + std::to_string(i);
        writeAll(plain, inputs[i]);
        std::string error;
        ASSERT_TRUE(compressFile(plain, packed, &error)) << error;
        EXPECT_EQ(expandedSize(packed), static_cast<long long>(inputs[i].size()));
        ASSERT_TRUE(expandFile(packed, back, &error)) << error;
        EXPECT_EQ(readAll(back), inputs[i]) << "input " << i;
        // The two smallest inputs are left out because the 14-byte header alone makes them grow.
        if (inputs[i].size() > 1000) {
            EXPECT_LT(readAll(packed).size(), inputs[i].size() / 2);
        }
    }
}

TEST(Szdd, NotACompressedFileIsReported) {
    QTemporaryDir dir;
    const std::string plain = dir.filePath("plain").toStdString();
    // These are 14 bytes, as many as the header has, so the file is refused for what it contains
    // and not for being too short.
    writeAll(plain, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'});
    std::string error;
    EXPECT_FALSE(expandFile(plain, dir.filePath("out").toStdString(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(expandedSize(plain), -1);
    EXPECT_FALSE(expandFile(dir.filePath("missing").toStdString(), dir.filePath("out2").toStdString(), &error));
}

TEST(Szdd, AFileThatDoesNotExpandToItsHeadersLengthIsDamaged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<uint8_t> data = mixedData(60000);
    const std::vector<uint8_t> packed = szddCompress(data, 'n');
    auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> p = packed;
        // The length is stored at offsets 10 to 13, lowest byte first: 60001 is 0xEA61 and becomes
        // 61 EA 00 00.
        for (int i = 0; i < 4; ++i) p[10 + i] = static_cast<uint8_t>(length >> (8 * i));
        return p;
    };
    // In the first two cases the header still promises 60000 bytes but the data is short. In the
    // last two the data is whole and the header is wrong by one, in each direction.
    const struct {
        const char *what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"cut to half its length", {packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)}},
        {"cut by one byte", {packed.begin(), packed.end() - 1}},
        {"a header that promises more", withLength(60001)},
        {"a header that promises less", withLength(59999)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string source = dir.filePath("bad" + QString::number(i)).toStdString();
        writeAll(source, cases[i].image);
        std::string error;
        EXPECT_FALSE(expandFile(source, source + ".out", &error)) << cases[i].what;
        // The wording is checked because other failures, such as a destination that cannot be
        // written, also return false.
        EXPECT_NE(error.find("is damaged"), std::string::npos) << cases[i].what << ": " << error;
    }
}

} // namespace
