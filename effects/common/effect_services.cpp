/*
 * Takes an effect from its entry to its end: settings, checks and messages, the undo journal, the
 * work under a progress dialog, and the cleanup. beginEntry comes first because it is the one that
 * tests for a null document, and the journal has to be recorded before any sample changes. The
 * work then runs through forEachBlock or runInProgress, and either finishEffect keeps the journal
 * for Undo or abandonEffect puts the sound back. ModuleState is shared by all of this; its
 * separators must be filled in before readSettings parses numbers with them.
 */
#include "effects/common/effect_services.h"

#include "controls/label/labelctl.h"
#include "help/orvel_help.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/menu_helpers.h"
#include "platform/profile.h"
#include "support/gui/progress_run.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdio>

namespace orvel::fx {

// The cache holds the data file's little-endian words; they are used in place.
static_assert(std::endian::native == std::endian::little, "the cache's words are read in place");

ModuleState &module() {
    static ModuleState state;
    return state;
}

namespace {

// An open modal dialog is preferred, so that a message box raised from it belongs to it; next come
// the focused widget's window and the active window. With none of these the result is 0.
uintptr_t focusOwner() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::focusWidget() ? QApplication::focusWidget()->window() : QApplication::activeWindow();
    return reinterpret_cast<uintptr_t>(w);
}

} // namespace

// Later sources override earlier ones: the defaults of Separators, the C locale, then WIN.INI. An
// empty string at any stage leaves the previous character, as with the "C" locale, whose
// thousands_sep is empty. Only the first character of a longer separator is used.
numfmt::Separators readSeparators() {
    numfmt::Separators sep;
    if (const lconv *lc = std::localeconv()) {
        if (lc->decimal_point && lc->decimal_point[0])
            sep.decimal = lc->decimal_point[0];
        if (lc->thousands_sep && lc->thousands_sep[0])
            sep.thousands = lc->thousands_sep[0];
    }
    // The value found so far is passed as the default, so a missing key keeps it.
    const std::string d = getPrivateProfileString("intl", "sDecimal", std::string(1, sep.decimal), "WIN.INI", 9);
    const std::string t = getPrivateProfileString("intl", "sThousand", std::string(1, sep.thousands), "WIN.INI", 9);
    if (!d.empty())
        sep.decimal = d[0];
    if (!t.empty())
        sep.thousands = t[0];
    return sep;
}

void readSettings() {
    ModuleState &m = module();
    EffectSettings &s = m.settings;
    const auto text = [](const char *key, const char *def) {
        return getPrivateProfileString(kSection, key, def, kSettingsFile, 79);
    };
    uint16_t volume = 0;
    // A value that does not parse or is out of range is replaced by the default, not clamped: a
    // stored Volume of 250 becomes 50, not 200. The other two settings follow the same rule.
    s.volume = numfmt::parseUInt(text("Volume", "50"), volume, m.separators) && volume <= 200 ? volume : 50;
    int32_t offset = 0;
    s.dcOffset = numfmt::parseLong(text("DCOffset", "0"), offset, m.separators) && offset >= -32768 && offset <= 32767
                     ? offset
                     : 0;
    double seconds = 0;
    s.silence = numfmt::parseReal(text("Silence", "1.0"), seconds, m.separators) && seconds >= 0 && seconds <= 600.0
                    ? seconds
                    : 1.0;
}

void writeSetting(const char *key, const std::string &value) {
    writePrivateProfileString(kSection, std::string(key), value, kSettingsFile);
}

int16_t fxMessage(const char *text, uint16_t style) {
    QWidget *focus = QApplication::focusWidget();
    // The focus widget is noted before the box opens, because the box takes the focus, and it gets
    // the focus back afterwards.
    const int16_t pressed = QSMESSAGEBOX(focusOwner(), text, module().caption, style);
    if (focus)
        focus->setFocus();
    return pressed;
}

bool needSelection(const SampleDocument *doc) {
    // selEnd equal to selStart passes; a negative start or an end before the start counts as no
    // selection.
    if (doc->selStart >= 0 && doc->selEnd >= doc->selStart)
        return true;
    fxMessage("Select an area to perform the effect.", kInfo);
    return false;
}

bool shiftRun(const SampleDocument *doc) { return (doc->invokeFlags & 1) != 0; }


int16_t runInProgress(const SampleDocument *doc, const char *caption, const char *text,
                      const std::function<int16_t(ProgressCallback)> &op) {
    orvel::support::ProgressRun run(caption, text);
    // An effect must tell a cancel from a failure, and some operations report a cancel as a
    // plain failure.
    run.setCancelOverridesResult(true);
    return run.run(doc->frameWindow, op);
}

void setProgressLine2(const char *text) { orvel::support::ProgressRun::setLine2(text); }

orvel::UndoRecorder::Hooks undoRecorderHooks() {
    orvel::UndoRecorder::Hooks hooks;
    hooks.acceptTooLarge = [](SampleDocument *) {
        return fxMessage("This effect is larger than the Undo Buffer. You will not be able to undo it.",
                         kOkCancel | kInfo) == ORVEL_IDOK;
    };
    // The box only informs: whatever is pressed, the answer is false and the effect is refused.
    hooks.acceptFailure = [](SampleDocument *, int16_t) {
        fxMessage("An Undo error has occured. Check your disk space to see if it may be full.", kStop);
        return false;
    };
    // UNDOSTARTPROC: the words the effect will change go to the journal.
    hooks.withProgress = [](SampleDocument *d, const orvel::UndoRecorder::Operation &write) {
        return runInProgress(d, "Undo", "Creating Undo Buffer", write);
    };
    return hooks;
}

orvel::UndoGuard beginUndo(SampleDocument *doc, orvel::UndoChange change, orvel::UndoRecorder::Hooks hooks) {
    orvel::UndoGuard::Hooks guard;
    // Replaying cannot be cancelled halfway (the journal would apply twice), so it runs to the
    // end; the dialog only shows that the editor is busy.
    guard.restore = [](SampleDocument *d) {
        return runInProgress(d, "Undo", "Restoring Data", [&](ProgressCallback cb) { return DOUNDO(d, cb); });
    };
    // Repaints and flushes but, unlike changedValues, does not set modified.
    guard.refresh = [](SampleDocument *d) {
        d->needsRepaint = 1;
        FlushSampleCache(d);
    };
    return orvel::UndoRecorder::begin(doc, std::move(change), std::move(hooks), std::move(guard));
}

orvel::UndoGuard saveUndo(SampleDocument *doc, const char *undoText, const UndoPlan &plan) {
    // The order of the entries matters, so before, the saved words and after are appended in
    // exactly that sequence. The middle entry is written even when plan.words is 0.
    orvel::UndoChange change{{}, plan.words, undoText};
    if (plan.before.type != 0)
        change.entries.push_back(plan.before);
    change.entries.push_back(
        {ORVEL_UNDO_OVERWRITTEN, static_cast<uint32_t>(plan.startWord), static_cast<uint32_t>(plan.words)});
    if (plan.after.type != 0)
        change.entries.push_back(plan.after);
    return beginUndo(doc, std::move(change), undoRecorderHooks());
}

bool beginEntry(SampleDocument *doc) {
    if (!doc) {
        QApplication::beep();
        return false;
    }
    module().helpOwner = doc->frameWindow;
    return true;
}

void changedValues(SampleDocument *doc) {
    doc->needsRepaint = 1;
    doc->modified = 1;
    FlushSampleCache(doc);
}

int16_t abandonEffect(orvel::UndoGuard &undo) {
    undo.fail(true);
    return -1;
}

void finishEffect(SampleDocument *doc, orvel::UndoGuard &undo) {
    undo.commit();
    changedValues(doc);
}

orvel::UndoGuard saveUndoRange(SampleDocument *doc, const char *undoText, int32_t words) {
    UndoPlan plan;
    // Only the start is converted from frames to words: stereo frame 100 becomes word 200. The
    // words argument must already count words of all channels.
    plan.startWord = doc->selStart * static_cast<int32_t>(doc->channels);
    plan.words = words;
    return saveUndo(doc, undoText, plan);
}

int16_t runSampleModify(SampleDocument *doc, int16_t operation, int32_t start, int32_t frames, int16_t channel,
                        int16_t value, int32_t value2, const char *caption, const char *text) {
    // MODIFYSTARTPROC
    return runInProgress(doc, caption, text, [&](ProgressCallback cb) {
        return SAMPLEMODIFY(doc, operation, start, frames, channel, value, value2, cb);
    });
}

int16_t insertSpace(SampleDocument *doc, int32_t word, int32_t words) {
    // INSERTSTARTPROC
    return runInProgress(doc, "Insert Space", "Working...",
                         [&](ProgressCallback cb) { return INSERTSPACEINTMPFILE(doc, word, words, cb); });
}

Busy::Busy(const SampleDocument *doc) {
    // Without an application object there is no cursor to change, and active_ stays false so that
    // the destructor restores nothing. Qt stacks override cursors, so nested Busy objects each
    // take back their own.
    if (!qApp)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    active_ = true;
}

Busy::~Busy() {
    if (active_)
        QApplication::restoreOverrideCursor();
}

namespace {

// The module's help file: beside the module file (whichever module this copy is linked into).
QString helpFilePath() {
    Dl_info info{};
    QString dir = QDir::currentPath();
    // The address of openHelp lies in this linked copy, so dladdr names the file of the module
    // that holds it. If the lookup fails, the current directory is used.
    if (dladdr(reinterpret_cast<void *>(&openHelp), &info) && info.dli_fname)
        dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir(dir).filePath(QString::fromLatin1(module().helpFile));
}

} // namespace

void openHelp(int context) {
    help::showHelp(helpFilePath(), context, QApplication::activeModalWidget());
}

void setDialogHelp(QWidget *dialog, int context) { help::setHelpTopic(dialog, helpFilePath(), context); }

void keyboardValueBar(QScrollBar *bar) {
    orvel::keyboardScrollBar(bar);
    // Qt emits actionTriggered after moving the slider position but before the value follows it,
    // so setting the position here replaces the end that Qt chose.
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar](int action) {
        if (action == QAbstractSlider::SliderToMinimum)
            bar->setSliderPosition(bar->maximum());
        else if (action == QAbstractSlider::SliderToMaximum)
            bar->setSliderPosition(bar->minimum());
    });
}

void enableEntryItems(const SampleDocument *doc, uintptr_t menuBar, const SModEntry *entries, int count, bool enabled) {
    const QWidget *bar = reinterpret_cast<const QWidget *>(menuBar);
    // The document's own menu takes precedence over menuBar; with neither, nothing is done.
    if (doc && doc->documentMenu)
        bar = reinterpret_cast<const QWidget *>(doc->documentMenu);
    if (!bar)
        return;
    for (int i = 0; i < count; ++i)
        if (entries[i].commandId != 0)
            enableMenuItem(bar, entries[i].commandId, enabled);
}

int16_t *cacheAt(SampleDocument *doc, int32_t frame) {
    const int64_t byte = 2LL * frame * doc->channels;
    // Rounds down to a multiple of four bytes. Stereo frames already lie on one, but mono frame 5
    // is at byte 10, so the cache should start at byte 8 and the returned pointer is two bytes
    // into the buffer.
    const int64_t wanted = byte & ~3LL;
    // The index of ReadSampleWord is a frame for stereo and a word for mono.
    ReadSampleWord(doc, frame, 0, 1);
    // The call above is made to load the cache, and its result shows here. The cache must start
    // exactly at wanted, not merely contain the frame, because forEachBlock counts a full block
    // from the returned pointer.
    if (doc->cacheStart != wanted || doc->cacheEnd < doc->cacheStart)
        return nullptr;
    return reinterpret_cast<int16_t *>(doc->cacheBuffer + (byte - doc->cacheStart));
}

// With no frames fn is not called, though the callback still gets its start report and the cache
// is still flushed. A cancel or an error leaves the blocks already visited changed, so a writing
// caller needs an undo guard to put them back.
int16_t forEachBlock(SampleDocument *doc, int32_t first, int32_t frames, bool writing, const BlockFn &fn,
                     ProgressCallback callback) {
    const int64_t frameBytes = 2LL * doc->channels;
    // A mono block may start two bytes into the buffer.
    const int64_t perBlock = std::max<int64_t>((doc->cacheSize - 2) / frameBytes, 1);
    const int64_t total = std::max<int32_t>(frames, 0);
    if (callback && !callback(ORVEL_PROGRESS_START, static_cast<int32_t>(total * frameBytes / doc->cacheSize)))
        return ORVEL_CANCELLED;
    FlushSampleCache(doc);
    // A cache still dirty after a flush means that the write failed, so the run stops before fn
    // changes anything.
    if (doc->cacheDirty)
        return ORVEL_ERR_DATA_WRITE;
    int64_t done = 0;
    while (done < total) {
        // Reports the bytes still to do, before each block, so a cancel takes effect between
        // blocks and never inside one.
        if (callback && !callback(ORVEL_PROGRESS_BLOCK, static_cast<int32_t>((total - done) * frameBytes))) {
            FlushSampleCache(doc);
            return ORVEL_CANCELLED;
        }
        int16_t *words = cacheAt(doc, static_cast<int32_t>(first + done));
        // If the previous block is still dirty, it was its write that failed; otherwise the new
        // data could not be read.
        if (!words)
            return doc->cacheDirty ? ORVEL_ERR_DATA_WRITE : ORVEL_ERR_DATA_READ;
        const int64_t n = std::min(perBlock, total - done);
        fn(words, static_cast<long>(n));
        // Marked after fn has run, so that loading the next block, or the flush after the loop for
        // the last one, writes the changes out.
        if (writing)
            doc->cacheDirty = 1;
        done += n;
    }
    FlushSampleCache(doc);
    return doc->cacheDirty ? ORVEL_ERR_DATA_WRITE : ORVEL_OK;
}

} // namespace orvel::fx
