// WAVEIO's ring, counters and completion messages, over the virtual wave devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/mmsystem/mmsystem.h"
#include "waveio.h"
#include "platform/gui/window_message.h"

using namespace orvel;

namespace {

// Runs the play and record ring against the virtual wave devices and checks the messages and
// counters that result. The fixture's open points a record's completions at receiver, and
// virtualHold and virtualRelease decide when held buffers finish. Completions are posted as queued
// Qt calls, so they reach receiver.got only while a test runs the event loop. They pile up there
// in order of arrival until a test clears them.
constexpr uint16_t kDone = 0x2600;

struct Receiver : QWidget, MessageWindow {
    struct Message {
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Message> got;
    LResult message(uint32_t msg, WParam w, LParam l) override {
        if (msg == kDone)
            got.push_back({w, l});
        return 0;
    }
};

// Freeing does not close the device, so a test that opened one closes it before the pointer goes
// out of scope.
struct DeviceDeleter {
    void operator()(WAVEDEVICE *d) const { FREEWAVEDEVICE(d); }
};
using Device = std::unique_ptr<WAVEDEVICE, DeviceDeleter>;

// One channel of 16 bits is 2 bytes a frame, and 8000 frames a second make 16000 bytes a second.
PCMWAVEFORMAT format16Mono() { return {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16}; }

class WaveIo : public ::testing::Test {
protected:
    void SetUp() override {
        // The hold and the played bytes belong to the virtual device, not to the fixture, so they
        // would carry over from the test before.
        mm::virtualHold(false);
        mm::virtualClearPlayed();
    }
    void TearDown() override { mm::virtualHold(false); }

    Device open(uint16_t count, uint32_t size, uint32_t total, bool play) {
        Device d(ALLOCWAVEDEVICE(count, size));
        d->wDeviceID = WAVE_MAPPER;
        d->hwndNotify = windowHandle(&receiver);
        d->wNotifyMsg = kDone;
        // The opening calls leave both counters alone, so they are set here. dwBytesToQueue falls
        // as buffers are handed over, dwBytesPending as they finish.
        d->dwBytesPending = d->dwBytesToQueue = total;
        auto f = format16Mono();
        EXPECT_EQ(play ? WAVEOPENPLAY(d.get(), &f) : WAVEOPENRECORD(d.get(), &f), 0u);
        return d;
    }

    // Plays through the ring as the editor does: prime, then one more buffer per wParam 1. The
    // device lets one buffer finish at a time, so every completion sees a known state.
    void playToEnd(WAVEDEVICE *d, uint8_t fill) {
        mm::virtualHold(true);
        uint8_t value = fill;
        for (uint16_t i = 0; i < d->wNumBuffers; ++i) {
            // Each buffer gets its own fill value, so the played bytes show which buffers were
            // heard and in what order.
            std::memset(GETWAVEPREBUFFPTR(d), value++, d->dwBufferSize);
            if (PLAYNEXTBUFFER(d) == 0)
                break;
        }
        size_t handled = 0;
        // An lParam of 0 means no bytes are pending, which marks the last completion of a play.
        while (receiver.got.empty() || receiver.got.back().lParam != 0) {
            const size_t before = receiver.got.size();
            mm::virtualRelease(1);
            while (receiver.got.size() == before)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            for (; handled < receiver.got.size(); ++handled)
                if (receiver.got[handled].wParam == 1) {
                    // wParam 1 says bytes are still to be queued. The ring runs in order, so the
                    // next buffer is the one that has just finished and may be overwritten.
                    std::memset(GETWAVEPREBUFFPTR(d), value++, d->dwBufferSize);
                    PLAYNEXTBUFFER(d);
                }
        }
        WAVECLOSEPLAY(d);
    }

    Receiver receiver;
};

TEST_F(WaveIo, VersionAndRingOfAtLeastTwo) {
    EXPECT_EQ(GETWAVEIODLLVERSION(), 0x0201);
    for (uint16_t count : {0, 1}) {
        Device d(ALLOCWAVEDEVICE(count, 512));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->wNumBuffers, 2);
        EXPECT_EQ(d->dwBufferSize, 512u);
        EXPECT_NE(d->buffers[1].lpBuffer, nullptr);
    }
    Device d(ALLOCWAVEDEVICE(4, 64));
    EXPECT_EQ(WAVECLOSEPLAY(d.get()), 0);
    EXPECT_EQ(WAVECLOSERECORD(d.get()), 0);
}

TEST_F(WaveIo, TransfersQueueWholeBuffersAndAnExactRemainder) {
    struct Case {
        uint32_t total;
        std::vector<uintptr_t> wParams;
        std::vector<intptr_t> lParams;
    };
    // In the last case 1290 bytes take six buffers. Priming three leaves 522 to queue, and the
    // refills bring that to 266, 10 and 0, so the first three completions carry 1 and the rest 0.
    // The pending bytes fall by 256 each time, from 1034 to 10, then to 0.
    const Case cases[] = {
        {3 * 256, {0, 0, 0}, {512, 256, 0}},        // k whole buffers: the k-th carries 0
        {100, {0}, {0}},                            // less than one buffer: one completion
        {5 * 256 + 10, {1, 1, 1, 0, 0, 0}, {1034, 778, 522, 266, 10, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        receiver.got.clear();
        mm::virtualClearPlayed();
        Device d = open(3, 256, c.total, true);
        playToEnd(d.get(), 1);
        ASSERT_EQ(receiver.got.size(), c.wParams.size());
        for (size_t i = 0; i < c.wParams.size(); ++i) {
            EXPECT_EQ(receiver.got[i].wParam, c.wParams[i]) << i;
            EXPECT_EQ(receiver.got[i].lParam, c.lParams[i]) << i;
        }
        std::string played = mm::virtualPlayed();
        ASSERT_EQ(played.size(), c.total); // the last buffer plays only its remainder
        EXPECT_EQ(played.front(), 1);
        // The last fill value equals the number of buffers, rounded up: (1290 + 255) / 256 is 6,
        // and 100 bytes give 1.
        EXPECT_EQ(played.back(), static_cast<char>((c.total + 255) / 256));
        EXPECT_EQ(d->wFlags, 0);
        EXPECT_EQ(d->dwBytesToQueue, 0u);
        EXPECT_EQ(PLAYNEXTBUFFER(d.get()), 0); // nothing left: changes nothing
        EXPECT_EQ(d->wQueued, 0);
    }
}

TEST_F(WaveIo, PrimingReportsFreeEntriesAndACloseLeavesNoCompletionBehind) {
    mm::virtualHold(true);
    Device d = open(4, 128, 100000, true);
    EXPECT_EQ(PLAYNEXTBUFFER(d.get()), 3);
    EXPECT_EQ(PLAYNEXTBUFFER(d.get()), 2);
    EXPECT_EQ(d->wNextBuffer, 2);
    EXPECT_EQ(d->dwBytesToQueue, 100000u - 256);
    // Two buffers finish and are posted, but the caller closes before it reads its queue.
    mm::virtualRelease(2);
    // The callback lowers wQueued after it posts, so 0 here proves both messages are posted. The
    // loop runs no events, which keeps them undelivered until after the close.
    while (d->wQueued != 0)
        QThread::yieldCurrentThread();
    EXPECT_EQ(WAVECLOSEPLAY(d.get()), 0);
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    // The events did run, but each found its play closed and was dropped.
    EXPECT_TRUE(receiver.got.empty());
    EXPECT_EQ(d->wFlags, 0);
}

TEST_F(WaveIo, StoppingARecordingReturnsEveryBufferTheLastWithZero) {
    mm::virtualHold(true);
    // The length is far more than four buffers can use up, so the final 0 can come only from the
    // stop and not from the byte count.
    Device d = open(4, 128, 2000000000u, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RECORDNEXTBUFFER(d.get()), 0);
    EXPECT_EQ(d->wQueued, 4);
    EXPECT_EQ(WAVECLOSERECORD(d.get()), 0);
    QApplication::processEvents();
    // Unlike a play, a recording still delivers its completions after the close, so the caller
    // gets all four buffers back.
    ASSERT_EQ(receiver.got.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(receiver.got[i].wParam, i == 3 ? 0u : 1u);
        EXPECT_EQ(reinterpret_cast<WAVEHDR *>(receiver.got[i].lParam), &d->buffers[i].header);
    }
}

TEST_F(WaveIo, ARecordingOfAFixedLengthEndsWithTheRecordedBytes) {
    std::string path = ::testing::TempDir() + "/waveio_in_" + std::to_string(getpid()) + ".raw";
    std::string bytes(300, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    mm::virtualSetInputFile(path);
    // 300 bytes in buffers of 128 arrive as 128, 128 and 44, hence the three messages expected
    // below.
    Device d = open(2, 128, 300, false);
    RECORDNEXTBUFFER(d.get());
    RECORDNEXTBUFFER(d.get());
    std::string got;
    size_t handled = 0;
    while (receiver.got.empty() || receiver.got.back().wParam != 0) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (; handled < receiver.got.size(); ++handled) {
            auto *h = reinterpret_cast<WAVEHDR *>(receiver.got[handled].lParam);
            // Copied before the buffer is queued again, since recording would then write over it.
            got.append(reinterpret_cast<char *>(h->lpData), h->dwBytesRecorded);
            if (receiver.got[handled].wParam == 1)
                RECORDNEXTBUFFER(d.get());
        }
    }
    WAVECLOSERECORD(d.get());
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(receiver.got.size(), 3u);
    remove(path.c_str());
    // The input file is a setting of the virtual device and would otherwise still name the removed
    // file in a later test.
    mm::virtualSetInputFile("");
}

} // namespace

int main(int argc, char **argv) {
    // The last argument 0 keeps a platform already chosen in the environment, while the 1 below
    // forces the virtual devices. Both are set before QApplication is built, which reads the
    // platform, and receiver, being a QWidget, needs that application to exist.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ORVEL_AUDIO", "virtual", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
