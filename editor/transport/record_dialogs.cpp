// The "NEW" and "RECORDINTO" dialogs with their time estimate, rate check and level monitor.
#include "record_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <filesystem>
#include <memory>

#include "editor/ruler_toolbar/data_format.h"
#include "editor/core/editor_state.h"
#include "editor/core/focus_return.h"
#include "platform/mmsystem/mmsystem.h"
#include "editor/core/help_topic.h"
#include "controls/meter/gaugectl.h"
#include "orvellib.h"
#include "editor/settings/settings.h"
#include "wave_devices.h"
#include "platform/gui/window_message.h"

namespace orvel::editor {

namespace {

// The level monitor's completion, posted to its dialog.
constexpr uint32_t UM_LEVELBUFFERDONE = 0x2607;
// Help contexts: File > New's format, and both recording dialogs.
constexpr int kNewWindowHelp = 109, kRecordHelp = 110;
// Messages sent to the meters: the first carries a level in wParam, the other two a pointer to a
// colour table in lParam.
constexpr uint32_t kMeterLevel = 0x402;
constexpr uint32_t kMeterLit = 0x407;
constexpr uint32_t kMeterUnlit = 0x408;

// Lets a unique_ptr own an opened record device. Recording is closed before the memory goes, as
// the device may still be filling its buffers.
struct MonitorDeleter {
    void operator()(WAVEDEVICE *d) const {
        WAVECLOSERECORD(d);
        FREEWAVEDEVICE(d);
    }
};

uint64_t freeKilobytes() { return freeTemporaryBytes() / 1024; }

// Builds the meter colours by level: 1 to 11 green, 12 to 14 yellow, 15 red, at half brightness
// when unlit. Entry 0 and those from 16 up stay 0.
std::array<uint32_t, 32> colourTable(bool lit) {
    std::array<uint32_t, 32> t{};
    // Red sits in the lowest byte, so yellow (255, 255, 0) gives 0x00FFFF.
    auto rgb = [](int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; };
    for (int level = 1; level <= 15; ++level) {
        uint32_t c = level <= 11 ? (lit ? rgb(0, 255, 0) : rgb(0, 128, 0))
                     : level <= 14 ? (lit ? rgb(255, 255, 0) : rgb(128, 128, 0))
                                   : (lit ? rgb(255, 0, 0) : rgb(128, 0, 0));
        t[size_t(level)] = c;
    }
    return t;
}

// Shared by both dialogs: the meters, the monitor and its messages.
class RecordDialog : public QDialog, public MessageWindow {
public:
    RecordDialog(QWidget *owner, uint16_t inputDevice) : QDialog(owner), inputDevice_(inputDevice) {}
    // The monitor posts to this dialog, so it is closed while the dialog still exists.
    ~RecordDialog() override { stopMonitor(); }

    // Each finished buffer is measured, shown on the meters and queued again, which keeps the
    // monitor running without a timer.
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override {
        if (msg != UM_LEVELBUFFERDONE)
            return 0;
        int left = 0, right = 0;
        auto *header = reinterpret_cast<WAVEHDR *>(lParam);
        // A completion with another wParam, without a header, or arriving after the monitor was
        // stopped is not measured. The levels then stay 0, so the meters drop to nothing.
        const bool measure = wParam == 1 && monitor_ && header;
        if (measure)
            measureLevels(header->lpData, header->dwBytesRecorded, monitorChannels_, monitorBits_, left, right);
        if (meters_[0])
            sendMessage(meters_[0], kMeterLevel, static_cast<WParam>(left), 1);
        if (meters_[1])
            sendMessage(meters_[1], kMeterLevel, static_cast<WParam>(right), 1);
        // Requeued only after measuring, since the device may overwrite the samples as soon as it
        // has the buffer back.
        if (measure)
            RECORDNEXTBUFFER(monitor_.get());
        return 0;
    }

    bool monitoring() const { return monitor_ != nullptr; }

    // Starts the level monitor in the given format; false after a message when it cannot.
    bool startMonitor(uint16_t channels, uint16_t bits, uint32_t rate) {
        if (inputDevice_ == kNoDevice)
            return false;
        // A quarter of a second per buffer, rounded down to a multiple of 4 so that frames stay
        // whole. Stereo, 16 bits at 22050 Hz is 88200 bytes a second, a quarter of which is 22050,
        // rounded to 22048. A tiny rate could round to 0, hence the minimum of 4 below.
        uint32_t size = (uint32_t(channels) * bits * rate / 8) / 4 & ~3u;
        WAVEDEVICE *d = ALLOCWAVEDEVICE(2, size ? size : 4);
        if (!d) {
            SHOWLOWMEMORY(editor().instance, 5024);
            return false;
        }
        d->wDeviceID = inputDevice_;
        d->hwndNotify = orvel::windowHandle(this);
        d->wNotifyMsg = UM_LEVELBUFFERDONE;
        // A byte total large enough to outlast any ordinary level check: at 88200 bytes a second
        // it is over six hours.
        d->dwBytesPending = d->dwBytesToQueue = 2000000000u;
        PCMWAVEFORMAT f{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8,
                        static_cast<uint16_t>(channels * bits / 8), bits};
        if (MMRESULT r = WAVEOPENRECORD(d, &f)) {
            // Freed by hand because monitor_ does not own the device yet, and its deleter would
            // also try to close a recording that never opened.
            FREEWAVEDEVICE(d);
            showCatalogueMessage(r == WAVERR_BADFORMAT ? 5025 : r == MMSYSERR_ALLOCATED ? 5029 : 5006, ORVEL_MB_ICONSTOP);
            return false;
        }
        // The format is kept for message(), which needs it to read the buffers, so it is set
        // before the first one is queued.
        monitorChannels_ = channels;
        monitorBits_ = bits;
        monitor_.reset(d);
        // Both buffers go in, so one can record while the other is being measured.
        RECORDNEXTBUFFER(d);
        RECORDNEXTBUFFER(d);
        return true;
    }

    // Does nothing when no monitor runs, so accept(), done() and the destructor can each call it.
    void stopMonitor() { monitor_.reset(); }

protected:
    // The two meters stand upright side by side, their labels below them.
    void makeMeters(QWidget *parent, QGridLayout *grid, int row) {
        // The number i fixes both the column and the names: meters 307 and 308, labels 310 and 311
        // in the row below. meters_ only borrows the widgets; their Qt parent owns them.
        for (int i = 0; i < 2; ++i) {
            // 15 elements from the bottom up, switching colour at 12.
            QWidget *meter = createWindow(QStringLiteral("GaugeCtl"), parent, 15u | (12u << GAUGE_STYLE_SWITCH_SHIFT) | GAUGE_STYLE_VERTICAL,
                                          307 + i, QString());
            if (!meter) {
                meter = new QWidget(parent); // the meter library is not loaded (tests)
                meter->setObjectName(QString::number(307 + i));
            }
            meter->setMinimumSize(14, 120);
            grid->addWidget(meter, row, i, Qt::AlignHCenter);
            meters_[size_t(i)] = meter;
            auto *label = new QLabel(i == 0 ? QStringLiteral("L") : QStringLiteral("R"), parent);
            label->setObjectName(QString::number(310 + i));
            grid->addWidget(label, row + 1, i, Qt::AlignHCenter);
        }
    }
    // Needs makeMeters() to have run, as it sends to both meters.
    void colourMeters() {
        // Static, because the meters are handed bare pointers to these tables, which must not die
        // with this call.
        static const auto lit = colourTable(true), unlit = colourTable(false);
        for (QWidget *m : meters_) {
            sendMessage(m, kMeterLit, 1, reinterpret_cast<LParam>(lit.data()));
            sendMessage(m, kMeterUnlit, 1, reinterpret_cast<LParam>(unlit.data()));
        }
    }
    // OK, Cancel and Escape all end up here, so the input device is released before the dialog
    // closes, whichever way that happens.
    void done(int r) override {
        stopMonitor();
        QDialog::done(r);
    }
    // Escape and the close button cancel: QDialog's own reject ends with 0, which is OK here.
    void reject() override { done(-1); }

    uint16_t inputDevice_;
    std::array<QWidget *, 2> meters_{};
    // Owns the open record device; null means that no monitoring is going on.
    std::unique_ptr<WAVEDEVICE, MonitorDeleter> monitor_;
    uint16_t monitorChannels_ = 1, monitorBits_ = 8;
};

// Nine characters with leading zeros and two decimals: 12.5 gives 000012.50.
QString secondsText(double s) { return QString::asprintf("%09.2f", s); }

// The dialog for a new window's format, also used to record into a new window. The mode decides
// the texts, whether the level side can be opened, and whether the choice becomes the default for
// later.
class NewDialog : public RecordDialog {
public:
    // The format supplies the starting choice and receives the result, so the caller's object must
    // outlive the dialog.
    NewDialog(QWidget *owner, NewDialogMode mode, RecordFormat &format, uint16_t inputDevice)
        : RecordDialog(owner, inputDevice), mode_(mode), format_(format) {
        const bool rec = mode == NewDialogMode::Record;
        setWindowTitle(rec ? QStringLiteral("Record To New Window") : QStringLiteral("New Window"));
        auto *outer = new QHBoxLayout(this);
        auto *left = new QWidget(this);
        auto *grid = new QGridLayout(left);
        outer->addWidget(left);
        auto radio = [&](int id, const char *text, int row, int col) {
            auto *b = new QRadioButton(QString::fromLatin1(text), left);
            b->setObjectName(QString::number(id));
            grid->addWidget(b, row, col);
            return b;
        };
        bit8_ = radio(329, "8 Bit", 0, 0);
        bit16_ = radio(330, "16 Bit", 1, 0);
        mono_ = radio(313, "Mono", 0, 1);
        stereo_ = radio(314, "Stereo", 1, 1);
        // The four radio buttons share one parent, where Qt would let only one of them be checked.
        // Two groups make size and channels independent choices.
        auto *group1 = new QButtonGroup(this);
        group1->addButton(bit8_);
        group1->addButton(bit16_);
        auto *group2 = new QButtonGroup(this);
        group2->addButton(mono_);
        group2->addButton(stereo_);
        (format.bits == 16 ? bit16_ : bit8_)->setChecked(true);
        (format.channels == 2 ? stereo_ : mono_)->setChecked(true);
        // Connected once every control the estimate reads exists.
        for (QButtonGroup *g : {group1, group2})
            connect(g, &QButtonGroup::buttonToggled, this, [this] { updateEstimate(); });
        auto *rateLabel = new QLabel(QStringLiteral("&Rate (Hz)"), left);
        rateLabel->setObjectName(QStringLiteral("312"));
        grid->addWidget(rateLabel, 2, 0);
        rate_ = new QComboBox(left);
        rate_->setObjectName(QStringLiteral("351"));
        rate_->setEditable(true);
        rateLabel->setBuddy(rate_);
        for (const auto &r : rateList(editor().settings))
            rate_->addItem(QString::fromStdString(r));
        // Set after the list is filled, because adding the first entry to an empty combo box puts
        // that entry in the edit field.
        rate_->setEditText(QString::asprintf("%u", format.rate));
        grid->addWidget(rate_, 2, 1);
        // An entry picked from the list is checked at once; typed text waits for accept().
        // checkRateText() gives 0 for a good rate, otherwise the number of the message to show.
        connect(rate_, &QComboBox::activated, this, [this](int index) {
            uint32_t r;
            if (int m = checkRateText(rate_->itemText(index), r))
                showCatalogueMessage(static_cast<uint16_t>(m), ORVEL_MB_ICONSTOP);
        });
        auto *timeLabel = new QLabel(rec ? QStringLiteral("Maximum Record Time") : QStringLiteral("Maximum Editing Time"), left);
        timeLabel->setObjectName(QStringLiteral("339"));
        grid->addWidget(timeLabel, 3, 0);
        time_ = new QLabel(left);
        time_->setObjectName(QStringLiteral("340"));
        time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(time_, 3, 1);
        auto *seconds = new QLabel(QStringLiteral("Seconds"), left);
        seconds->setObjectName(QStringLiteral("805"));
        grid->addWidget(seconds, 3, 2);
        auto button = [&](int id, const char *text, int row, int col) {
            auto *b = new QPushButton(QString::fromLatin1(text), left);
            b->setObjectName(QString::number(id));
            // Keeps Enter with OK, the one button made default: Qt would otherwise make a focused
            // push button the default.
            b->setAutoDefault(false);
            grid->addWidget(b, row, col);
            return b;
        };
        auto *ok = button(309, "OK", 4, 0);
        ok->setDefault(true);
        auto *cancel = button(2, "Cancel", 4, 1);
        connectHelpTopic(button(413, "&Help", 4, 2), rec ? kRecordHelp : kNewWindowHelp);
        level_ = button(306, "Level >>", 5, 0);
        level_->setVisible(rec);
        level_->setEnabled(rec);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
        // The meters side, shown by "Level >>".
        meterSide_ = new QWidget(this);
        auto *meterGrid = new QGridLayout(meterSide_);
        makeMeters(meterSide_, meterGrid, 0);
        check_ = new QPushButton(QStringLiteral("Check"), meterSide_);
        check_->setObjectName(QStringLiteral("316"));
        check_->setEnabled(false);
        meterGrid->addWidget(check_, 2, 0, 1, 2);
        outer->addWidget(meterSide_);
        meterSide_->hide();
        // Opens the meter side for good: the button disables itself and nothing hides the side
        // again. Check becomes usable only now that its meters can be seen.
        connect(level_, &QPushButton::clicked, this, [this] {
            colourMeters();
            meterSide_->show();
            level_->setEnabled(false);
            check_->setEnabled(true);
        });
        connect(check_, &QPushButton::clicked, this, [this] { toggleMonitor(); });
        // Connected last, since filling the rate box above changes its text before time_ exists.
        // The call that follows shows the first estimate.
        connect(rate_, &QComboBox::editTextChanged, this, [this] { updateEstimate(); });
        updateEstimate();
    }

    // A bad rate brings a message and keeps the dialog open with the rate box focused. Until the
    // rate has passed, neither the settings nor the caller's format is changed.
    void accept() override {
        stopMonitor();
        uint32_t rate = 0;
        if (int m = checkRateText(rate_->currentText(), rate)) {
            showCatalogueMessage(static_cast<uint16_t>(m), ORVEL_MB_ICONSTOP);
            rate_->setFocus();
            return;
        }
        Settings &s = editor().settings;
        rememberUserRate(s, rate);
        // The only place the caller's format is written, so cancelling leaves it as it was.
        format_ = {static_cast<uint16_t>(stereo_->isChecked() ? 2 : 1), static_cast<uint16_t>(bit16_->isChecked() ? 16 : 8), rate};
        // Only a new window's format is remembered as the default; the format of a recording is
        // handed back to the caller alone.
        if (mode_ == NewDialogMode::NewWindow) {
            s.newChannels = format_.channels;
            s.newBits = format_.bits;
            s.newRate = rate;
            writeIntSetting("NewChannels", s.newChannels);
            writeIntSetting("NewBits", s.newBits);
            writeIntSetting("NewRate", static_cast<long>(s.newRate));
        }
        // Here 0 means OK and -1 means cancelled, unlike QDialog's own accepted and rejected
        // codes.
        done(0);
    }

private:
    // The sample size plays no part, as the estimate counts two bytes per sample even for 8 bits.
    // The rate begins at 0, so text that sets no rate shows a time of zero.
    void updateEstimate() {
        uint32_t rate = 0;
        checkRateText(rate_->currentText(), rate);
        time_->setText(secondsText(maximumRecordSeconds(freeKilobytes(), stereo_->isChecked() ? 2 : 1, rate)));
    }
    // The format controls are locked while monitoring because the device was opened in one fixed
    // format. They are unlocked again on stopping, and also when the monitor could not start.
    void toggleMonitor() {
        const std::array<QWidget *, 5> controls = {mono_, stereo_, bit8_, bit16_, rate_};
        if (!monitoring()) {
            for (auto *c : controls)
                c->setEnabled(false);
            // The rate to monitor at when the text does not supply one.
            uint32_t rate = 22050;
            checkRateText(rate_->currentText(), rate);
            if (startMonitor(stereo_->isChecked() ? 2 : 1, bit16_->isChecked() ? 16 : 8, rate)) {
                check_->setText(QStringLiteral("Stop"));
                return;
            }
            for (auto *c : controls)
                c->setEnabled(true);
            return;
        }
        stopMonitor();
        for (auto *c : controls)
            c->setEnabled(true);
        check_->setText(QStringLiteral("Check"));
    }

    NewDialogMode mode_;
    // Refers to the caller's format and is written by accept().
    RecordFormat &format_;
    QRadioButton *bit8_ = nullptr, *bit16_ = nullptr, *mono_ = nullptr, *stereo_ = nullptr;
    QComboBox *rate_ = nullptr;
    QLabel *time_ = nullptr;
    QPushButton *level_ = nullptr, *check_ = nullptr;
    QWidget *meterSide_ = nullptr;
};

// The dialog for recording into an existing document. The format is the document's own, so there
// is nothing to choose, only the time left and the level to check.
class RecordIntoDialog : public RecordDialog {
public:
    RecordIntoDialog(QWidget *owner, SampleDocument *doc, const QString &title, uint16_t inputDevice)
        : RecordDialog(owner, inputDevice), doc_(doc) {
        setWindowTitle(QStringLiteral("Record"));
        auto *grid = new QGridLayout(this);
        auto *dest = new QLabel(QStringLiteral("Destination Window:"), this);
        grid->addWidget(dest, 0, 0);
        auto *name = new QLabel(title, this);
        name->setObjectName(QStringLiteral("318"));
        grid->addWidget(name, 0, 1);
        auto *timeLabel = new QLabel(QStringLiteral("Maximum Record Time"), this);
        timeLabel->setObjectName(QStringLiteral("339"));
        grid->addWidget(timeLabel, 1, 0);
        // Worked out once: the format cannot change here, and the free space is not read again
        // while the dialog is open.
        auto *time = new QLabel(secondsText(maximumRecordSeconds(freeKilobytes(), doc->channels, doc->rate)), this);
        time->setObjectName(QStringLiteral("340"));
        grid->addWidget(time, 1, 1);
        auto *seconds = new QLabel(QStringLiteral("Seconds"), this);
        seconds->setObjectName(QStringLiteral("805"));
        grid->addWidget(seconds, 1, 2);
        auto *group = new QGroupBox(QStringLiteral("Level"), this);
        auto *meterGrid = new QGridLayout(group);
        makeMeters(group, meterGrid, 0);
        grid->addWidget(group, 2, 0, 1, 3);
        // The meters are visible from the start, so they get their colours now rather than on a
        // button press as in the other dialog.
        colourMeters();
        auto button = [&](int id, const char *text, int col) {
            auto *b = new QPushButton(QString::fromLatin1(text), this);
            b->setObjectName(QString::number(id));
            b->setAutoDefault(false);
            grid->addWidget(b, 3, col);
            return b;
        };
        auto *ok = button(309, "OK", 0);
        ok->setDefault(true);
        auto *cancel = button(2, "Cancel", 1);
        connectHelpTopic(button(413, "&Help", 2), kRecordHelp);
        check_ = button(316, "Check", 3);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
        // One button starts and stops the monitor. Its text changes to Stop only if the start
        // succeeded, so after a failure it still offers Check.
        connect(check_, &QPushButton::clicked, this, [this] {
            if (monitoring()) {
                stopMonitor();
                check_->setText(QStringLiteral("Check"));
            } else if (startMonitor(doc_->channels, doc_->bitsPerSample == 16 ? 16 : 8, doc_->rate)) {
                check_->setText(QStringLiteral("Stop"));
            }
        });
    }
    void accept() override {
        stopMonitor();
        done(0);
    }

private:
    // Borrowed from the caller and read whenever the monitor starts, so it must outlive the
    // dialog.
    SampleDocument *doc_;
    QPushButton *check_;
};

} // namespace

namespace {

// Runs a record dialog and gives the keys back: to the window that had them, and the frame is
// made active again either way, since with no sound open none of its controls held them and the
// desktop would keep them once the dialog is gone.
int runRecordDialog(QWidget *owner, RecordDialog &dialog, const char *name) {
    // Created before the dialog opens and kept until this function returns, so it spans the whole
    // exec().
    FocusReturn focus;
    dialog.setObjectName(QString::fromLatin1(name));
    const int result = dialog.exec();
    if (owner && owner->isVisible())
        owner->window()->activateWindow();
    return result;
}

} // namespace

// Returns 0 for OK, with the choice in format, or -1 when cancelled.
int runNewDialog(QWidget *owner, NewDialogMode mode, RecordFormat &format, uint16_t inputDevice) {
    NewDialog dialog(owner, mode, format, inputDevice);
    return runRecordDialog(owner, dialog, "NEW");
}

// The format here is a local copy of the saved defaults, so the caller finds the new choice in the
// settings, where accept() puts it.
int runNewWindowDialog(QWidget *owner, uint16_t inputDevice) {
    const Settings &s = editor().settings;
    RecordFormat format{static_cast<uint16_t>(s.newChannels), static_cast<uint16_t>(s.newBits), s.newRate};
    return runNewDialog(owner, NewDialogMode::NewWindow, format, inputDevice);
}

int runRecordIntoDialog(QWidget *owner, SampleDocument *doc, const QString &title, uint16_t inputDevice) {
    RecordIntoDialog dialog(owner, doc, title, inputDevice);
    return runRecordDialog(owner, dialog, "RECORDINTO");
}

// Returns 0 when the folder cannot be found or queried, which makes the dialogs show no time at
// all instead of failing.
uint64_t freeTemporaryBytes() {
    // The folder the working files really go to (TmpDir, else $TMPDIR, else /var/tmp).
    char dir[4096];
    if (ORVELTMPDIR(editor().settings.tmpDir.c_str(), dir, sizeof dir) != 0)
        return 0;
    std::error_code ec;
    // The error_code form reports trouble through ec, where the other form would throw.
    const auto info = std::filesystem::space(dir, ec);
    return ec ? 0 : info.available;
}

// Divides the free bytes by two bytes per sample and channel. With 1000 KB free, mono at 8000 Hz
// gives 1024000 / 16000 = 64 seconds. A zero rate or channel count gives 0 rather than a division
// by zero.
double maximumRecordSeconds(uint64_t freeKb, uint16_t channels, uint32_t rate) {
    if (!channels || !rate)
        return 0;
    return double(freeKb) * 1024.0 / (2.0 * rate * channels);
}

// Finds the largest magnitude in each channel and scales it to the meters' 0 to 15. An empty
// buffer gives 0 for both.
void measureLevels(const uint8_t *data, uint32_t bytes, uint16_t channels, uint16_t bits, int &left, int &right) {
    int peak[2] = {0, 0};
    // The most negative value counts as 0. Its magnitude of 128 would scale to 16, which the mask
    // below turns into 0, hiding the other peaks in the buffer.
    auto magnitude = [](int v, int most) { return v == most ? 0 : std::abs(v); };
    if (bits == 8) {
        for (uint32_t i = 0; i < bytes; ++i) {
            // 8-bit samples are unsigned around 128, and flipping the top bit makes them signed:
            // 0xC0 becomes 64, which is level 8.
            int v = static_cast<int8_t>(data[i] ^ 0x80);
            int &p = peak[channels == 2 ? i % 2 : 0];
            p = std::max(p, magnitude(v, -128));
        }
    } else {
        // The bound drops an odd byte at the end, so no half sample is read.
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            int v = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
            // Samples alternate between channels, so the sample number i / 2 picks the peak: byte
            // 4 starts sample 2, which belongs to channel 0.
            int &p = peak[channels == 2 ? (i / 2) % 2 : 0];
            p = std::max(p, magnitude(v, -32768));
        }
    }
    // Brings either size to the same scale: 127 / 8 and 32767 / 2048 both give 15.
    const int divisor = bits == 8 ? 8 : 2048;
    left = (peak[0] / divisor) & 0xF;
    // Mono shows its single level on both meters.
    right = channels == 2 ? (peak[1] / divisor) & 0xF : left;
}

} // namespace orvel::editor
