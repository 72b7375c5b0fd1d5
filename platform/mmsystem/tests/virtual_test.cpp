// The wave service's device worker, through the deterministic virtual back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mm_test_support.h"

using namespace orvel::mm;
using orvel::mm::test::Completions;
using orvel::mm::test::pcm;

namespace {

// Runs during static initialisation, before main starts the tests, so the back end is selected
// before the first wave call. The comma operator turns the setenv call into a constant that SetUp
// can check.
const bool chosen = (setenv("ORVEL_AUDIO", "virtual", 1), true);

// A set of equal buffers with their headers, each buffer filled with its own number starting at 1,
// so a byte of the output tells which buffer it came from. The headers point into memory, so a
// copy of a Ring would still point at the buffers of the first one.
struct Ring {
    std::vector<std::vector<uint8_t>> memory;
    std::vector<WAVEHDR> headers;
    Ring(int count, uint32_t size) : memory(count), headers(count) {
        for (int i = 0; i < count; ++i) {
            memory[i].assign(size, static_cast<uint8_t>(i + 1));
            headers[i] = WAVEHDR{};
            headers[i].lpData = memory[i].data();
            headers[i].dwBufferLength = size;
        }
    }
};

// The virtual device's state belongs to the process and outlives each test, so hold and played
// bytes are put back before every test.
class VirtualWave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chosen);
        virtualHold(false);
        virtualClearPlayed();
    }
    // Also runs after a failed ASSERT, so a test that stops early does not leave the device held
    // for the next one.
    void TearDown() override { virtualHold(false); }
};

TEST_F(VirtualWave, ListsOneDeviceEachWayAndAnswersCapabilities) {
    EXPECT_STREQ(backendName(), "virtual");
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    WAVEOUTCAPS out{};
    ASSERT_EQ(waveOutGetDevCaps(0, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Virtual Output");
    EXPECT_EQ(out.dwFormats & WAVE_FORMAT_4S16, WAVE_FORMAT_4S16);
    EXPECT_EQ(waveOutGetDevCaps(1, &out, sizeof out), MMSYSERR_BADDEVICEID);
    WAVEOUTCAPS mapper{};
    // The mapper answers although it is not an index below the device count; index 1 above is
    // refused because the only device is 0.
    EXPECT_EQ(waveOutGetDevCaps(WAVE_MAPPER, &mapper, sizeof mapper), MMSYSERR_NOERROR);
    EXPECT_STREQ(mapper.szPname, "");
}

TEST_F(VirtualWave, PlaysBuffersInOrderAndCountsPosition) {
    Completions c;
    HWAVEOUT h = 0;
    auto f = pcm(2, 16, 22050);
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, Completions::callback, reinterpret_cast<uintptr_t>(&c), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // 400 bytes are 100 frames of 4 bytes, so three buffers bring the position and the played data
    // to 1200 bytes.
    Ring ring(3, 400);
    for (auto &hdr : ring.headers) {
        ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    }
    c.waitFor(3);
    ASSERT_EQ(c.done.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.done[i], &ring.headers[i]);
        EXPECT_EQ(c.messages[i], uint32_t(WOM_DONE));
        EXPECT_TRUE(ring.headers[i].dwFlags & WHDR_DONE);
        EXPECT_FALSE(ring.headers[i].dwFlags & WHDR_INQUEUE);
    }
    MMTIME t{TIME_BYTES, 0};
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.cb, 1200u);
    std::string played = virtualPlayed();
    ASSERT_EQ(played.size(), 1200u);
    EXPECT_EQ(played[0], 1);
    // Byte 400 is the first of the second buffer and byte 1199 the last of the third, so these
    // checks catch a wrong order as well as a wrong length.
    EXPECT_EQ(played[400], 2);
    EXPECT_EQ(played[1199], 3);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(VirtualWave, HeldDeviceKeepsBuffersUntilResetReturnsThemAllAndCloseRefusesWhileQueued) {
    // The hold comes before the first write, otherwise the device could take buffers before the
    // test has looked at them.
    virtualHold(true);
    Completions c;
    HWAVEOUT h = 0;
    auto f = pcm(1, 8, 8000);
    ASSERT_EQ(waveOutOpen(&h, 0, &f, Completions::callback, reinterpret_cast<uintptr_t>(&c), CALLBACK_FUNCTION), 0u);
    Ring ring(4, 100);
    WAVEHDR unprepared{};
    // A header that did not go through waveOutPrepareHeader is refused and not queued, so it does
    // not count among the four completions below.
    EXPECT_EQ(waveOutWrite(h, &unprepared, sizeof unprepared), WAVERR_UNPREPARED);
    for (auto &hdr : ring.headers) {
        waveOutPrepareHeader(h, &hdr, sizeof hdr);
        waveOutWrite(h, &hdr, sizeof hdr);
    }
    // One release lets one transfer through. A frame is one byte here, so the position moves to
    // 100 while three buffers stay queued.
    virtualRelease(1);
    c.waitFor(1);
    // The refused close leaves the handle valid, and the calls below go on using it.
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &ring.headers[3], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    MMTIME t{TIME_BYTES, 0};
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.cb, 100u);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // Reset returns when every buffer is back, in the order they were written.
    ASSERT_EQ(c.count(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.done[i], &ring.headers[i]);
    // Reset also sets the position back to zero, although 100 bytes were played.
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.cb, 0u);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
    // The three buffers that reset returned did not reach the device, so only the released one was
    // heard.
    EXPECT_EQ(virtualPlayed().size(), 100u);
}

TEST_F(VirtualWave, PausedOutputTakesNothingUntilRestarted) {
    Completions c;
    HWAVEOUT h = 0;
    auto f = pcm(1, 16, 8000);
    ASSERT_EQ(waveOutOpen(&h, 0, &f, Completions::callback, reinterpret_cast<uintptr_t>(&c), CALLBACK_FUNCTION), 0u);
    // Pausing before the writes makes the zero position and zero count certain, whatever the
    // timing of the worker.
    waveOutPause(h);
    Ring ring(2, 64);
    for (auto &hdr : ring.headers) {
        waveOutPrepareHeader(h, &hdr, sizeof hdr);
        waveOutWrite(h, &hdr, sizeof hdr);
    }
    MMTIME t{TIME_BYTES, 0};
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.cb, 0u);
    EXPECT_EQ(c.count(), 0u);
    waveOutRestart(h);
    c.waitFor(2);
    // Both buffers of 64 bytes are played after the restart, 128 in all.
    EXPECT_EQ(virtualPlayed().size(), 128u);
    EXPECT_EQ(waveOutClose(h), 0u);
}

TEST_F(VirtualWave, RecordsFromAFileAndResetReturnsPartlyFilledBuffers) {
    std::string path = ::testing::TempDir() + "/orvel_virtual_in_" + std::to_string(getpid()) + ".raw";
    std::string bytes;
    // Because 7 is odd, the sequence runs through all 256 byte values before it repeats. The 600
    // bytes fill the first buffer of 400 and half of the second.
    for (int i = 0; i < 600; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    FILE *file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    virtualSetInputFile(path);

    Completions c;
    HWAVEIN h = 0;
    auto bad = pcm(2, 16, 44100);
    // Two channels of 16 bits need 4 bytes per frame, so a block size of 3 contradicts the rest of
    // the record.
    bad.nBlockAlign = 3;
    EXPECT_EQ(waveInOpen(&h, 0, &bad, nullptr, 0, CALLBACK_FUNCTION), WAVERR_BADFORMAT);
    auto f = pcm(2, 16, 44100);
    ASSERT_EQ(waveInOpen(&h, 0, &f, Completions::callback, reinterpret_cast<uintptr_t>(&c), CALLBACK_FUNCTION), 0u);
    Ring ring(3, 400);
    for (auto &hdr : ring.headers) {
        waveInPrepareHeader(h, &hdr, sizeof hdr);
        waveInAddBuffer(h, &hdr, sizeof hdr);
    }
    EXPECT_EQ(c.count(), 0u); // nothing before the start
    waveInStart(h);
    // How far the other two buffers have got at this moment depends on timing, so the test checks
    // their return and order but not their lengths.
    c.waitFor(1);
    EXPECT_EQ(ring.headers[0].dwBytesRecorded, 400u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(ring.memory[0].data()), 400), bytes.substr(0, 400));
    waveInReset(h);
    ASSERT_EQ(c.count(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.done[i], &ring.headers[i]);
    EXPECT_EQ(c.messages[2], uint32_t(WIM_DATA));
    EXPECT_EQ(waveInClose(h), 0u);
    remove(path.c_str());
    // The device state outlives the test, so the path of the deleted file must not stay in it.
    virtualSetInputFile("");
}

} // namespace
