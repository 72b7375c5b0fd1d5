// The wave devices by name and the "Wave Devices" dialog.
#include "wave_devices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "editor/core/editor_state.h"
#include "platform/mmsystem/mmsystem.h"
#include "editor/core/help_topic.h"
#include "orvellib.h"
#include "platform/gui/dialog_builder.h"
#include "editor/settings/settings.h"

namespace orvel::editor {

namespace {

// These two texts are list entries and also the values stored in the settings. deviceFromSetting()
// compares against them exactly, so changing one would make values already stored stop matching.
constexpr const char *kNone = "-- None --";
constexpr const char *kMapper = "Wave Mapper";
constexpr int kWaveDevicesHelp = 113;

uint32_t deviceCount(bool output) { return output ? mm::waveOutGetNumDevs() : mm::waveInGetNumDevs(); }

// The caps start zeroed, so a query that fills nothing in yields an empty name.
// deviceListEntries() relies on that for its fallback.
QString deviceName(bool output, uint32_t device) {
    if (output) {
        WAVEOUTCAPS caps{};
        mm::waveOutGetDevCaps(device, &caps, sizeof caps);
        return QString::fromLocal8Bit(caps.szPname);
    }
    WAVEINCAPS caps{};
    mm::waveInGetDevCaps(device, &caps, sizeof caps);
    return QString::fromLocal8Bit(caps.szPname);
}

} // namespace

uint16_t deviceFromSetting(bool output, const QString &value) {
    // The mapper (ALSA's default) stands on its own: a system whose only PCM is its default one
    // still plays and records through it.
    const uint32_t count = deviceCount(output);
    if (value == QLatin1String(kNone))
        return kNoDevice;
    if (value == QLatin1String(kMapper))
        return kWaveMapper;
    // The loop does not stop at the first match: if devices 0 and 2 share the wanted name, the
    // result is 2. A stored device that is no longer present leaves the mapper chosen.
    uint16_t found = kWaveMapper;
    for (uint32_t i = 0; i < count; ++i)
        if (deviceName(output, i) == value)
            found = static_cast<uint16_t>(i);
    return found;
}

// The order is a contract with entryOf() and the dialog's accept(): row 0 is none, row 1 the
// mapper, and device i sits in row i + 2.
QStringList deviceListEntries(bool output) {
    QStringList list{QString::fromLatin1(kNone)};
    const uint32_t count = deviceCount(output);
    QString mapper = deviceName(output, WAVE_MAPPER);
    list << (mapper.isEmpty() ? QString::fromLatin1(kMapper) : mapper);
    for (uint32_t i = 0; i < count; ++i)
        list << deviceName(output, i);
    return list;
}

namespace {

// Row of a device in deviceListEntries(): device 3 is row 5. Both special values must be tested
// before the addition, since they are not device indexes.
int entryOf(uint16_t device) { return device == kNoDevice ? 0 : device == kWaveMapper ? 1 : device + 2; }

// The dialog edits its own copies, sizeKb_ and count_, and writes settings only in accept(), so
// Cancel has nothing to restore. choice_ refers to the caller's object, which must outlive the
// dialog.
class WaveDevicesDialog : public QDialog {
public:
    WaveDevicesDialog(QWidget *owner, uint16_t out, uint16_t in, WaveDeviceChoice &choice) : QDialog(owner), choice_(choice) {
        setObjectName(QStringLiteral("WAVEDEVICESDLG"));
        setWindowTitle(QStringLiteral("Wave Devices"));
        const Settings &s = editor().settings;
        sizeKb_ = s.waveBufferSizeKb;
        count_ = s.waveBuffers;
        auto *grid = new QGridLayout(this);
        auto list = [&](int labelId, const char *text, int id, bool output, uint16_t device, int row) {
            auto *label = new QLabel(QString::fromLatin1(text), this);
            label->setObjectName(QString::number(labelId));
            auto *combo = new QComboBox(this);
            combo->setObjectName(QString::number(id));
            combo->addItems(deviceListEntries(output));
            combo->setCurrentIndex(entryOf(device));
            label->setBuddy(combo);
            grid->addWidget(label, row, 0);
            grid->addWidget(combo, row, 1, 1, 2);
            return combo;
        };
        out_ = list(209, "&Output", 210, true, out, 0);
        in_ = list(211, "&Input", 212, false, in, 1);
        auto *group = new QGroupBox(QStringLiteral("Buffering"), this);
        group->setObjectName(QStringLiteral("215"));
        auto *g = new QGridLayout(group);
        auto *alignLabel = new QLabel(QStringLiteral("Buffer Alignment (kb)"), group);
        alignLabel->setObjectName(QStringLiteral("205"));
        align_ = new QComboBox(group);
        align_->setObjectName(QStringLiteral("206"));
        for (int kb : {2, 4, 8, 16, 32})
            align_->addItem(QString::asprintf("%d", kb), kb);
        // A stored size that is not among the five gives index -1, so no row is selected while
        // sizeKb_ keeps its value. The change handlers are connected further down, so filling in
        // the controls does not trigger them.
        align_->setCurrentIndex(align_->findData(sizeKb_));
        g->addWidget(alignLabel, 0, 0);
        g->addWidget(align_, 0, 1);
        auto *countLabel = new QLabel(QStringLiteral("Memory Buffer Size"), group);
        countLabel->setObjectName(QStringLiteral("213"));
        bar_ = new QScrollBar(Qt::Horizontal, group);
        bar_->setObjectName(QStringLiteral("214"));
        bar_->setRange(2, 32);
        bar_->setSingleStep(1);
        bar_->setPageStep(2);
        bar_->setValue(std::clamp(count_, 2, 32));
        keyboardScrollBar(bar_);
        total_ = new QLabel(group);
        total_->setObjectName(QStringLiteral("216"));
        total_->setAlignment(Qt::AlignCenter);
        g->addWidget(countLabel, 1, 0);
        g->addWidget(bar_, 1, 1);
        g->addWidget(total_, 2, 0, 1, 2);
        preload_ = new QCheckBox(QStringLiteral("Preload All"), group);
        preload_->setObjectName(QStringLiteral("217"));
        preload_->setChecked(s.preloadAllBuffers);
        g->addWidget(preload_, 3, 0, 1, 2);
        grid->addWidget(group, 2, 0, 1, 3);
        auto button = [&](int id, const char *text, int col) {
            auto *b = new QPushButton(QString::fromLatin1(text), this);
            b->setObjectName(QString::number(id));
            grid->addWidget(b, 3, col);
            return b;
        };
        auto *ok = button(1, "OK", 0);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        connect(button(2, "Cancel", 1), &QPushButton::clicked, this, [this] { done(-1); });
        connectHelpTopic(button(413, "&Help", 2), kWaveDevicesHelp);
        connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
            count_ = v;
            showTotal();
        });
        connect(align_, &QComboBox::currentIndexChanged, this, [this](int index) {
            const int s = align_->itemData(index).toInt();
            // An index of -1 has no item data and converts to 0, which must not reach the
            // division.
            if (s <= 0)
                return;
            // The total memory stays about the same.
            count_ = std::clamp(sizeKb_ * count_ / s, 2, 32);
            sizeKb_ = s;
            // Moving the bar runs its own handler, but Qt sends no valueChanged when the count
            // stays the same. The explicit showTotal() covers that case, where only the size has
            // changed.
            bar_->setValue(count_);
            showTotal();
        });
        showTotal();
    }

    // Escape and the close box answer as Cancel does, not with OK's code.
    void reject() override { done(-1); }

    // Applies the choice in steps: the device settings, then the buffering if it changed, then
    // preloading. A failed allocation affects the buffering alone; the rest is still saved and the
    // dialog still closes as OK.
    void accept() override {
        Settings &s = editor().settings;
        auto choose = [](QComboBox *combo, std::string &setting, const char *key) {
            const int k = combo->currentIndex();
            // The inverse of entryOf(): row 5 is device 3. A combo box with no current row reports
            // -1 and counts as none.
            uint16_t device = k <= 0 ? kNoDevice : k == 1 ? kWaveMapper : static_cast<uint16_t>(k - 2);
            // The mapper's row may show the system's own name for it, so the fixed text is stored
            // in its place; deviceFromSetting() looks for that text.
            QString text = k == 1 ? QString::fromLatin1(kMapper) : combo->currentText();
            // For none, the written setting keeps "-- None --", and only the copy in memory is
            // cleared further down. An empty stored value would be read back as the mapper.
            setting = text.toStdString();
            writeSetting(key, setting);
            return device;
        };
        const uint16_t out = choose(out_, s.waveOut, "WaveOut");
        const uint16_t in = choose(in_, s.waveIn, "WaveIn");
        choice_.out = out;
        choice_.in = in;
        // The frame enables Play and Record by these values: none is remembered as empty.
        if (out == kNoDevice)
            s.waveOut.clear();
        if (in == kNoDevice)
            s.waveIn.clear();
        if (sizeKb_ != s.waveBufferSizeKb || count_ != s.waveBuffers) {
            // The device in use is left alone here. The new one waits in choice_ until
            // chooseWaveDevices() swaps it in, so for a moment both are allocated.
            WAVEDEVICE *d = ALLOCWAVEDEVICE(static_cast<uint16_t>(count_), static_cast<uint32_t>(sizeKb_) * 1024);
            if (d) {
                choice_.device.reset(d);
                // The buffering settings change only once the allocation has succeeded, so they
                // keep describing the device in use if it fails.
                s.waveBuffers = count_;
                s.waveBufferSizeKb = sizeKb_;
                writeIntSetting("WaveBuffers", count_);
                writeIntSetting("WaveBufferSize", sizeKb_);
            } else {
                SHOWLOWMEMORY(editor().instance, 5024);
            }
        }
        s.preloadAllBuffers = preload_->isChecked();
        writeSwitch("PreloadAllBuffers", s.preloadAllBuffers);
        // Ends with 0 where QDialog::accept() would give 1, because chooseWaveDevices() takes
        // every result but 0 as cancelled.
        done(0);
    }

private:
    // For example, four buffers of 16 kb show as "64 kb".
    void showTotal() { total_->setText(QString::asprintf("%ld kb", long(sizeKb_) * count_)); }

    WaveDeviceChoice &choice_;
    int sizeKb_, count_;
    QComboBox *out_, *in_, *align_;
    QScrollBar *bar_;
    QLabel *total_;
    QCheckBox *preload_;
};

} // namespace

int runWaveDevicesDialog(QWidget *owner, uint16_t out, uint16_t in, WaveDeviceChoice &choice) {
    WaveDevicesDialog dialog(owner, out, in, choice);
    return dialog.exec();
}

} // namespace orvel::editor
