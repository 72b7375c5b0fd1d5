// Conversions on two threads at once, or one run from another's progress callback on the same
// thread, give the bytes they give one after the other: the codec states, the ADPCM formats, the
// mu-law scaling and the VOC and 8SVX block readers belong to each conversion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "format_images.h"
#include "smpconv.h"
#include "test_images.h"

using namespace testimg;

namespace {

// Run from the progress callback of every conversion on this thread (the callback has no
// parameter to carry it); not while it runs, so what it converts is not interrupted in turn.
thread_local std::function<void(int16_t code)> tDuringProgress;

int16_t progressHook(int16_t code, int32_t) {
    if (tDuringProgress) {
        std::function<void(int16_t)> run = std::move(tDuringProgress);
        tDuringProgress = nullptr;
        run(code);
        tDuringProgress = std::move(run);
    }
    return 1;
}

// Converts image (of type from) to type to with the given width, channels and format; the
// destination file's bytes, or empty on failure.
Bytes convert(const Bytes &image, uint16_t from, uint16_t to, uint16_t bits, uint16_t channels, uint16_t format) {
    MemFile in(image), out;
    SAMPLEFILEINFO src{}, dst{};
    src.wFileType = from;
    src.lpfnProgress = progressHook;
    if (from == SMP_TYPE_VOX) {
        src.dwSampleRate = 8000;
        src.wBitsPerSample = 16;
        src.wChannels = 1;
    }
    dst.wFileType = to;
    dst.wBitsPerSample = bits;
    dst.wChannels = channels;
    dst.wDataFormat = format;
    if (QSCONVERTSAMPLEFD(in.fd(), &src, out.fd(), &dst, 0, 0) != SMPCONV_OK) return {};
    return out.contents();
}

// There and back through a format that keeps state between blocks.
Bytes roundTrip(const Bytes &wave, uint16_t type, uint16_t bits, uint16_t channels, uint16_t format) {
    const Bytes there = convert(wave, SMP_TYPE_WAVE, type, bits, channels, format);
    Bytes back = convert(there, type, SMP_TYPE_RAW, 16, channels, SMP_FMT_16BIT_SIGNED);
    back.insert(back.end(), there.begin(), there.end());
    return back;
}

Bytes nextMulaw(const std::vector<int16_t> &codes) {
    ByteWriter w;
    w.text(".snd").be32(24).be32(static_cast<uint32_t>(codes.size())).be32(1).be32(8000).be32(1);
    for (int16_t c : codes) w.u8(static_cast<uint8_t>(c));
    return w.take();
}

struct Job {
    std::string name;
    std::function<Bytes()> run;
};

// IMA ADPCM codes as a WAVE file of the given block align; any bytes decode.
Bytes imaWave(const Bytes &codes, uint16_t blockAlign) {
    WaveImage w;
    w.tag = 0x11;
    w.channels = 2;
    w.bits = 4;
    w.blockAlign = blockAlign;
    w.fmtExtra = ByteWriter().le16(2).le16(static_cast<uint16_t>((blockAlign - 8) / 8 * 8 + 1)).take();
    w.data = codes;
    return w.build();
}

// A stereo 8SVX file: the left half of the body, then the right.
Bytes stereoSvx(const Bytes &left, const Bytes &right) {
    fmtimg::SvxImage svx;
    svx.between.push_back({"CHAN", ByteWriter().be32(6).take()});
    svx.body = left;
    svx.body.insert(svx.body.end(), right.begin(), right.end());
    return svx.build();
}

Bytes bytesOf(const std::vector<int16_t> &samples) {
    Bytes b;
    for (int16_t s : samples) b.push_back(static_cast<uint8_t>(s >> 8));
    return b;
}

// The rate decides the Microsoft ADPCM block align, so two rates give the two conversions
// different formats as well as different samples.
std::vector<Job> jobs(uint32_t seed, int amplitude, uint32_t rate = 22050) {
    constexpr std::size_t kFrames = 120000; // several blocks, so the threads interleave
    const Bytes mono = WaveImage::pcm(1, 16, toLE16(noise(kFrames, seed, amplitude))).build();
    const Bytes stereo = WaveImage::pcm(2, 16, toLE16(noise(2 * kFrames, seed + 1, amplitude)), rate).build();
    const Bytes eight = WaveImage::pcm(1, 8, bytesOf(noise(kFrames, seed + 2, amplitude))).build();
    const Bytes ima = imaWave(bytesOf(noise(kFrames, seed + 4, 32767)), rate > 11025 ? 2048 : 512);
    const Bytes svx = stereoSvx(bytesOf(noise(kFrames, seed + 5, amplitude)), bytesOf(noise(kFrames, seed + 6, amplitude)));
    // A mu-law range that differs between the two threads, so a shared scaling would show.
    std::vector<int16_t> codes = noise(kFrames, seed + 3, 127);
    for (int16_t &c : codes) c = static_cast<int16_t>((c & 0x3F) + (amplitude > 20000 ? 0x80 : 0xC0));
    const Bytes mulaw = nextMulaw(codes);
    return {
        {"Dialogic VOX", [=] { return roundTrip(mono, SMP_TYPE_VOX, 16, 1, SMP_FMT_DIALOGIC_ADPCM); }},
        {"Yamaha Ad Lib", [=] { return roundTrip(mono, SMP_TYPE_ADLIB, 16, 1, SMP_FMT_YAMAHA_ADPCM); }},
        {"Microsoft ADPCM WAVE", [=] { return roundTrip(stereo, SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM); }},
        {"VOC", [=] { return roundTrip(eight, SMP_TYPE_VOC, 8, 1, SMP_FMT_DEFAULT); }},
        {"mu-law to 8 bit", [=] { return convert(mulaw, SMP_TYPE_NEXT, SMP_TYPE_RAW, 8, 1, SMP_FMT_8BIT_UNSIGNED); }},
        {"IMA ADPCM WAVE", [=] { return convert(ima, SMP_TYPE_WAVE, SMP_TYPE_RAW, 16, 2, SMP_FMT_16BIT_SIGNED); }},
        {"stereo 8SVX", [=] { return convert(svx, SMP_TYPE_SVX, SMP_TYPE_RAW, 16, 2, SMP_FMT_16BIT_SIGNED); }},
    };
}

} // namespace

TEST(Threads, TwoConversionsAtOnceGiveTheBytesOfOneAfterTheOther) {
    const std::vector<Job> a = jobs(11, 30000), b = jobs(97, 9000);
    std::vector<Bytes> expectA, expectB;
    for (const Job &j : a) expectA.push_back(j.run());
    for (const Job &j : b) expectB.push_back(j.run());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_FALSE(expectA[i].empty()) << a[i].name;
        ASSERT_NE(expectA[i], expectB[i]) << a[i].name; // the two threads' work differs
    }

    constexpr int kRounds = 3;
    std::vector<std::vector<Bytes>> gotA(kRounds), gotB(kRounds);
    // One thread runs the jobs forwards, the other backwards, so that every pair meets.
    std::thread first([&] {
        for (int r = 0; r < kRounds; ++r)
            for (const Job &j : a) gotA[r].push_back(j.run());
    });
    std::thread second([&] {
        for (int r = 0; r < kRounds; ++r)
            for (auto j = b.rbegin(); j != b.rend(); ++j) gotB[r].insert(gotB[r].begin(), j->run());
    });
    first.join();
    second.join();
    for (int r = 0; r < kRounds; ++r)
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(gotA[r][i] == expectA[i]) << a[i].name << ", round " << r;
            EXPECT_TRUE(gotB[r][i] == expectB[i]) << b[i].name << ", round " << r;
        }
}

TEST(Threads, AConversionRunFromAnothersProgressCallbackLeavesBothAlone) {
    // The second set differs in its formats too (rate, block aligns), so that shared state shows.
    const std::vector<Job> outer = jobs(11, 30000), inner = jobs(97, 9000, 8000);
    std::vector<Bytes> alone;
    for (const Job &j : inner) alone.push_back(j.run());
    for (const Job &o : outer) {
        const Bytes expected = o.run();
        ASSERT_FALSE(expected.empty()) << o.name;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // The inner job runs before the first block of each outer conversion and after its
            // second block: once it has left its formats and once its codecs are under way.
            std::vector<Bytes> got;
            int blocks = 0;
            tDuringProgress = [&](int16_t code) {
                blocks = code == 0 ? 0 : blocks + 1;
                if (blocks == 0 || blocks == 2) got.push_back(inner[i].run());
            };
            const Bytes interleaved = o.run();
            tDuringProgress = nullptr;
            EXPECT_TRUE(interleaved == expected) << o.name << " around " << inner[i].name;
            ASSERT_FALSE(got.empty());
            for (const Bytes &g : got) EXPECT_TRUE(g == alone[i]) << inner[i].name << " inside " << o.name;
        }
    }
}
