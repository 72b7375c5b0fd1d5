/*
 * Prepares documents, clips and dialog answers for the edit tests, and checks results in the files
 * on disk instead of asking the editor for them. fillSound and writeClip put known words in,
 * soundWords and readClip take them out, and framesOf and concat build the expected lists. A
 * ModalScript has to exist before the command that opens its dialogs, because its timer runs
 * inside that command's modal loop.
 */
#include "edit_test_support.h"

#include "platform/gui/dialog_builder.h"
#include "platform/endian.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

#include <unistd.h>

namespace orvel::editor::test {

// Words are interleaved by frame: two stereo frames from first = 100 give 200, 201, 202, 203.
Words ramp(int64_t frames, int channels, int64_t first) {
    Words w;
    w.reserve(static_cast<size_t>(frames * channels));
    for (int64_t f = first; f < first + frames; ++f)
        for (int c = 0; c < channels; ++c)
            w.push_back(rampWord(f, c));
    return w;
}

Words soundWords(const SampleDocument *doc) {
    // The list starts zeroed, so a short data file leaves zeros at its end; the failure is not
    // fatal and the caller still gets a full-length list.
    Words w(doc->sampleWords);
    std::ifstream in(doc->dataFileName, std::ios::binary);
    in.read(reinterpret_cast<char *>(w.data()), static_cast<std::streamsize>(2 * w.size()));
    if (in.gcount() != static_cast<std::streamsize>(2 * w.size()))
        ADD_FAILURE() << "the data file is shorter than the sound";
    return w;
}

void fillSound(DocumentWindow *w, int channels, const Words &words, uint32_t rate) {
    SampleDocument *doc = w->document();
    doc->channels = static_cast<uint16_t>(channels);
    sendMessage(w->dataWindow(), DWM_SETCHANNELS, static_cast<WParam>(channels), 0);
    // Through the store, which keeps what it knows of the sound (its peak summary) in step.
    doc->cacheDirty = 0;
    // The lambda captures nothing, so the words travel through param, which it only reads.
    // Truncating to 0 before the write keeps no tail of a longer earlier sound, and a partial
    // write counts as failure.
    ORVELWITHDATAFILE(doc, 1, [](int fd, void *param) -> int16_t {
        const auto &w = *static_cast<const Words *>(param);
        const auto bytes = static_cast<ssize_t>(2 * w.size());
        return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, w.data(), static_cast<size_t>(bytes), 0) == bytes ? 0 : -1;
    }, const_cast<Words *>(&words));
    // sampleWords counts the words of both channels together: 1000 stereo words make 500 frames.
    doc->sampleWords = static_cast<uint32_t>(words.size());
    doc->frames = doc->sampleWords / static_cast<uint32_t>(channels);
    doc->rate = rate;
    doc->bitsPerSample = 16;
    doc->contentState = ORVEL_CONTENT_LOADED;
    doc->cacheDirty = 0;
    ReadSampleWord(doc, 0, 0, 1);
}

void writeClip(const Words &words, int channels, uint32_t rate, int bits) {
    SampleDocument hdr{};
    hdr.rate = rate;
    hdr.channels = static_cast<uint16_t>(channels);
    hdr.bitsPerSample = static_cast<uint16_t>(bits);
    // Stays 16 whatever bits says, since the words written below are 16-bit; bits changes only
    // what the header declares.
    hdr.storedBits = 16;
    hdr.sampleWords = static_cast<uint32_t>(words.size());
    hdr.frames = hdr.sampleWords / static_cast<uint32_t>(channels);
    hdr.selStart = hdr.selEnd = -1;
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    orvelClipHeaderWrite(&hdr, image);
    std::ofstream out(clipFilePath().toStdString(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image), sizeof image);
    out.write(reinterpret_cast<const char *>(words.data()), static_cast<std::streamsize>(2 * words.size()));
}

// On a short file the result is false, but words already has the header's length, with zeros where
// nothing was read.
bool readClip(SampleDocument &hdr, Words &words) {
    if (!readClipHeader(hdr))
        return false;
    words.assign(hdr.sampleWords, 0);
    std::ifstream in(clipFilePath().toStdString(), std::ios::binary);
    in.seekg(ORVEL_CLIP_HEADER_SIZE);
    in.read(reinterpret_cast<char *>(words.data()), static_cast<std::streamsize>(2 * words.size()));
    return in.gcount() == static_cast<std::streamsize>(2 * words.size());
}

// end is the last selected frame, not one past it: 100 to 149 selects 50 frames. For a mono
// document the channel argument is ignored and 0 is stored.
void select(SampleDocument *doc, int32_t start, int32_t end, int channel) {
    doc->selStart = start;
    doc->selEnd = end;
    doc->cursorPos = end;
    doc->selChannel = static_cast<uint16_t>(doc->channels == 2 ? channel : 0);
}

// In stereo, first 300 and count 100 copy words 600 to 799. The range must lie inside w, as
// nothing here checks it.
Words framesOf(const Words &w, int channels, int64_t first, int64_t count) {
    return Words(w.begin() + first * channels, w.begin() + (first + count) * channels);
}

Words concat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(0);
}

ModalScript::~ModalScript() { timer_.stop(); }

void ModalScript::poll() {
    // The number of recorded titles is also the index of the next step, so polling goes idle once
    // the last step has succeeded.
    if (titles_.size() >= static_cast<qsizetype>(steps_.size()))
        return;
    QWidget *modal = QApplication::activeModalWidget();
    // last_ stops a dialog that is still closing from using up the next step too. As a QPointer it
    // turns null when the dialog is deleted, so a new one at the same address still counts as new.
    if (!modal || modal == last_ || !modal->isVisible())
        return;
    // Both are read before the step runs, because its click may close the dialog. A step that
    // returns false records nothing and is tried again on the next tick.
    const QString title = modal->windowTitle();
    const QString text = dialogItemText(modal, 3019);
    if (steps_[static_cast<size_t>(titles_.size())](modal)) {
        last_ = modal;
        titles_.append(title);
        texts_.append(text);
    }
}

ModalScript::Step press(const QString &title, int button) {
    return [title, button](QWidget *modal) {
        if (modal->windowTitle() != title)
            return false;
        auto *b = dialogItem<QPushButton>(modal, button);
        if (!b)
            return false;
        b->click();
        return true;
    };
}

ModalScript::Step choose(const QString &title, int radio) {
    return [title, radio](QWidget *modal) {
        if (modal->windowTitle() != title)
            return false;
        // Both controls are looked up before either is touched, so a false result leaves the
        // dialog unchanged for the next try.
        auto *r = dialogItem<QRadioButton>(modal, radio);
        auto *ok = dialogItem<QPushButton>(modal, 1);
        if (!r || !ok)
            return false;
        r->setChecked(true);
        ok->click();
        return true;
    };
}

void EditFixture::SetUp() {
    EditorFixture::SetUp();
    // Written after the base class has made the settings directory and before start() reads the
    // settings.
    writeSettingLine("NewBits", "16");
    // The platform clipboard outlives a test's frame.
    QGuiApplication::clipboard()->clear();
}

void EditFixture::TearDown() {
    holdShift(false);
    EditorFixture::TearDown();
}

DocumentWindow *EditFixture::soundDocument(int channels, const Words &words, uint32_t rate) {
    DocumentWindow *w = newDocument();
    if (w)
        fillSound(w, channels, words, rate);
    return w;
}

void EditFixture::start() { startFrame(); }

QString catalogueText(uint16_t id) { return QString::fromUtf8(orvelCatalogueText(id)); }

void EditFixture::holdShift(bool held) {
    if (held)
        editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    else
        editor().keyboardModifiers = nullptr;
}

} // namespace orvel::editor::test
