// Fixtures of the edit command tests: documents filled with known words, clips written straight
// into the clipboard file, and answers to the dialogs the commands open.
#pragma once

#include "editor_test_support.h"

#include "editor/core/clipboard.h"
#include "editor/core/commands.h"
#include "editor/core/edit_commands.h"
#include "orvellib.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvel::editor::test {

using Words = std::vector<int16_t>;

// A ramp that tells every word from every other: frame f of channel c is f * 2 + c, wrapped.
inline int16_t rampWord(int64_t frame, int channel) { return static_cast<int16_t>((frame * 2 + channel) % 30011); }
Words ramp(int64_t frames, int channels, int64_t first = 0);

// The sound's words as the data file holds them.
Words soundWords(const SampleDocument *doc);
// Fills a document with words (the frame count follows from its channels).
void fillSound(DocumentWindow *w, int channels, const Words &words, uint32_t rate = 22050);
// Writes a clip into the clipboard file.
void writeClip(const Words &words, int channels, uint32_t rate = 11025, int bits = 16);
// The clip file's header and words.
bool readClip(SampleDocument &hdr, Words &words);
// The selection in the record, as the data window would leave it before a command.
void select(SampleDocument *doc, int32_t start, int32_t end, int channel = 2);
// The words of frames [first, first + count) of a stereo or mono word list.
Words framesOf(const Words &w, int channels, int64_t first, int64_t count);
Words concat(std::initializer_list<Words> parts);

// Acts on the next modal windows in order: each step gets a new modal widget and returns true
// once it has dealt with it. The titles of the windows dealt with are kept.
class ModalScript {
public:
    using Step = std::function<bool(QWidget *modal)>;
    explicit ModalScript(std::vector<Step> steps);
    ~ModalScript();
    int done() const { return static_cast<int>(titles_.size()); }
    QStringList titles() const { return titles_; }
    // The message text of each window dealt with (empty for dialogs other than message boxes).
    QStringList texts() const { return texts_; }

private:
    void poll();
    std::vector<Step> steps_;
    QStringList titles_;
    QStringList texts_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Steps: press a button of a dialog with the given title; choose a radio button and press OK.
ModalScript::Step press(const QString &title, int button);
ModalScript::Step choose(const QString &title, int radio);

class EditFixture : public EditorFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new document filled with words (stereo when channels is 2).
    DocumentWindow *soundDocument(int channels, const Words &words, uint32_t rate = 22050);
    void run(int id) { frame->routeCommand(id); }
    void holdShift(bool held);
    // The frame with the edit commands in its router.
    void start();
};

// A catalogue text as the message box shows it.
QString catalogueText(uint16_t id);

} // namespace orvel::editor::test
