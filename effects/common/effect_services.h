// The frame every effect goes through: the module's state and saved settings, its messages, the
// selection check, undo saving, the progress dialog, the wait cursor and the block loop over the
// document's cache. Built as a static library that each effect module links into its own copy
// (so each has its own state); the settings and their section are those of the basic module.
#pragma once

#include <cstdint>
#include <functional>

#include "numfmt/numfmt.h"
#include "orvel_module.h"
#include "orvellib.h"
#include "support/undo_guard.h"
#include "support/undo_recorder.h"
#include "sample_document.h"

class QScrollBar;
class QWidget;

namespace orvel::fx {

// Settings kept in module memory while it is loaded; volume, DC offset and silence length are
// also in the settings file.
struct EffectSettings {
    int volume = 50;           // percent, 0..200
    int32_t dcOffset = 0;      // -32768..32767
    int32_t threshold = 4096;  // distortion, 0..32767
    int32_t outputLevel = 32767;
    int fadeStart = 0, fadeEnd = 100; // custom fade, percent
    double silence = 1.0;      // seconds, 0..600
    int silencePosition = 2;   // 0 start of file, 1 end of file, 2 insertion point
    // The echoes: kept in module memory only.
    struct Echo {
        double seconds = 0.1;  // 0..5.0
        int feedback = 50;     // percent, 0..200
        bool multiple = false; // each echo echoed again
    } delay, preDelay;
    int flangeType = 0;        // 0 light, 1 medium, 2 heavy
    int flangeFeedback = 70;   // 70 + 10 x type
};

struct ModuleState {
    uintptr_t instance = 0;
    numfmt::Separators separators;
    uintptr_t helpOwner = 0; // the frame of the current call
    EffectSettings settings;
    const char *caption = "Effects";       // of the module's message boxes
    const char *helpFile = "ORVELFX.HLP"; // beside the module file
};
ModuleState &module();

// The settings file and the module's section in it.
inline constexpr const char *kSettingsFile = "QSSOUND.INI";
inline constexpr const char *kSection = "orvelfx.dll";
void readSettings();
void writeSetting(const char *key, const std::string &value);

// The locale's separators: section "intl" of WIN.INI, else the C library's locale.
numfmt::Separators readSeparators();

// Message boxes of the module: owner the focused window, the module's caption.
int16_t fxMessage(const char *text, uint16_t style);
inline constexpr uint16_t kInfo = 0x40, kStop = 0x10, kOkCancel = 0x01;

// "Select an area to perform the effect." when nothing is selected; false then.
bool needSelection(const SampleDocument *doc);

bool shiftRun(const SampleDocument *doc);

// The undo guard of an effect over n words from frame selStart: false when the effect must not
// run (the user cancelled, or the journal could not be written). The effect commits it when done;
// a failure or cancel in the middle puts the sound back from the journal, so a half-done effect
// never stays behind, and leaves nothing to undo.
orvel::UndoGuard saveUndoRange(SampleDocument *doc, const char *undoText, int32_t words);

// The journal of an effect that also changes the length: the words saved from startWord, and
// the entries that take the change of length back, written before the saved words (frames
// inserted at the start: removed first, so the words go back where they were) or after them
// (frames appended, a new length). An entry of type 0 is not written.
struct UndoPlan {
    int32_t startWord = 0;
    int32_t words = 0;
    UndoEntry before{0, 0, 0};
    UndoEntry after{0, 0, 0};
};
orvel::UndoGuard saveUndo(SampleDocument *doc, const char *undoText, const UndoPlan &plan);

// The module's side of recording a journal: its own questions and messages ("larger than the
// Undo Buffer", "An Undo error has occured"; a failure refuses the effect) and the "Creating Undo
// Buffer" dialog.
orvel::UndoRecorder::Hooks undoRecorderHooks();
// The undo guard of any change: its journal recorded with hooks, put back in the "Restoring Data"
// dialog when the change fails.
orvel::UndoGuard beginUndo(SampleDocument *doc, orvel::UndoChange change, orvel::UndoRecorder::Hooks hooks);

// Steps 1 and 2 of every entry: a record to work on (else a beep), its frame kept as the help
// owner.
bool beginEntry(SampleDocument *doc);
// The document's values changed: redraw, modified, the cache written back.
void changedValues(SampleDocument *doc);
// The end of an effect whose work failed or was cancelled after its undo data were saved: the
// sound is put back. Returns -1.
int16_t abandonEffect(orvel::UndoGuard &undo);
// The end of an effect that did its work: the journal stays for Undo.
void finishEffect(SampleDocument *doc, orvel::UndoGuard &undo);

// Runs op(callback) inside the progress dialog (caption, status line) owned by the frame and
// returns its result: ORVEL_CANCELLED after Cancel, -1 when no dialog could be made.
int16_t runInProgress(const SampleDocument *doc, const char *caption, const char *text,
                      const std::function<int16_t(ProgressCallback)> &op);

// The second status line of the progress dialog that runs now (a work routine going through
// several stages names them there). The dialog keeps the pointer: the text must outlive it.
void setProgressLine2(const char *text);

// SAMPLEMODIFY in the progress dialog.
int16_t runSampleModify(SampleDocument *doc, int16_t operation, int32_t start, int32_t frames, int16_t channel,
                        int16_t value, int32_t value2, const char *caption, const char *text);
// INSERTSPACEINTMPFILE in the progress dialog ("Insert Space", "Working...").
int16_t insertSpace(SampleDocument *doc, int32_t word, int32_t words);

// Mouse captured to the frame and the wait cursor while it lives.
class Busy {
public:
    explicit Busy(const SampleDocument *doc);
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    bool active_ = false;
};

// Visits frames [first, first + frames) block by block in the document's cache buffer: fn gets
// the words of whole frames (stereo interleaved) and their count, and may change them when
// writing is set (the block then goes back to the data file). Reports blocks through callback
// (may be null). 0, ORVEL_CANCELLED, or ORVEL_ERR_DATA_READ / _WRITE.
using BlockFn = std::function<void(int16_t *words, long frames)>;
int16_t forEachBlock(SampleDocument *doc, int32_t first, int32_t frames, bool writing, const BlockFn &fn,
                     ProgressCallback callback);

// Opens the module's help file at its contents (context 0) or at a dialog's context number, in
// the process's help window (the editor's, when the module runs in it).
void openHelp(int context);
// F1 in the dialog opens its context.
void setDialogHelp(QWidget *dialog, int context);

// A scroll bar that holds a dialog's value: Tab reaches it and the arrow and page keys move it.
// Home and End give the far ends the other way round (Home the largest position), as the
// module's bars have always answered those keys.
void keyboardValueBar(QScrollBar *bar);

// Grays or enables the items of the module's entries in the menu bar that holds them (the
// document's, else menuBar, the one the host named at start).
void enableEntryItems(const SampleDocument *doc, uintptr_t menuBar, const SModEntry *entries, int count, bool enabled);

// Loads the cache so that it holds the frame; the words of that frame in the buffer, or null
// when the data file could not be read (or a dirty cache not written).
int16_t *cacheAt(SampleDocument *doc, int32_t frame);

} // namespace orvel::fx
