// A frame with a sound of known words, for the transport tests.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "editor/core/data_window.h"
#include "editor/core/document_record.h"
#include "editor/core/document_window.h"
#include "editor/tests/editor_test_support.h"
#include "orvellib.h"
#include "editor/transport/transport.h"
#include "platform/gui/window_message.h"

namespace orvel::editor::test {

class TransportFixture : public EditorFixture {
protected:
    void startWithBuffers(int kb, int count) {
        writeSettingLine("WaveBufferSize", std::to_string(kb).c_str());
        writeSettingLine("WaveBuffers", std::to_string(count).c_str());
        startFrame();
    }

    // A new window holding words (interleaved when stereo).
    DocumentWindow *sound(const std::vector<int16_t> &words, uint16_t channels, uint16_t bits, uint32_t rate = 8000) {
        DocumentWindow *w = newDocument();
        SampleDocument *doc = w->document();
        doc->channels = channels;
        doc->bitsPerSample = bits;
        doc->rate = rate;
        EXPECT_EQ(ORVELWRITEWORDS(doc, 0, static_cast<int32_t>(words.size()), words.data()), 0);
        doc->sampleWords = static_cast<uint32_t>(words.size());
        doc->frames = doc->sampleWords / channels;
        doc->contentState = 2;
        w->dataWindow()->documentChanged(true);
        return w;
    }

    static std::vector<int16_t> words(const SampleDocument *doc) {
        std::vector<int16_t> w(doc->sampleWords);
        ORVELREADWORDS(const_cast<SampleDocument *>(doc), 0, static_cast<int32_t>(w.size()), w.data());
        return w;
    }

    static std::string bytesOf(const std::vector<int16_t> &w, size_t from = 0, size_t count = SIZE_MAX) {
        count = std::min(count, w.size() - from);
        return std::string(reinterpret_cast<const char *>(w.data() + from), count * 2);
    }

    // Runs script as soon as a play, a recording or a modal dialog runs (or, given when, as soon as
    // that holds), from inside its loop, as a user acting while it runs.
    static void duringLoop(std::function<void()> script, std::function<bool()> when = nullptr) {
        auto *timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [timer, script, when] {
            if (when ? !when() : !isPlaying() && !isRecording() && !QApplication::activeModalWidget())
                return;
            timer->stop();
            timer->deleteLater();
            script();
        });
        timer->start();
    }

    static void press(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
    }
};

} // namespace orvel::editor::test
