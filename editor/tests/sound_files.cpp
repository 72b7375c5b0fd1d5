/*
 * Builds the sound files and the window handling that the view tests share. A computed signal is
 * written as headerless 16-bit data and converted by the library into the wanted type, so tests
 * can predict the samples. The rest drives the user interface: a timer acts on modal dialogs from
 * inside their own loop, and the fixture starts the frame, opens documents and sizes them.
 */
#include "sound_files.h"

#include "editor/core/drag_options.h"
#include "smpconv.h"
#include "editor/core/view_commands.h"

#include <QMdiSubWindow>
#include <QTimer>

#include <fstream>

namespace fs = std::filesystem;

namespace orvel::editor::test {

// Each frame adds 61, wrapping at 60000: frame 0 gives -30000, frame 983 gives 29963 and frame 984
// starts over at -29976. Channels after the first are negated, which still fits 16 bits.
std::vector<int16_t> testSignal(const SoundShape &shape) {
    std::vector<int16_t> samples(static_cast<size_t>(shape.frames) * shape.channels);
    for (uint32_t f = 0; f < shape.frames; ++f)
        for (uint16_t c = 0; c < shape.channels; ++c)
            samples[f * shape.channels + c] = static_cast<int16_t>((static_cast<int32_t>(f * 61) % 60000 - 30000) * (c ? -1 : 1));
    return samples;
}

std::string writeBytes(const fs::path &dir, const std::string &name, const std::vector<uint8_t> &bytes) {
    const fs::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string writeSound(const fs::path &dir, const std::string &name, int fileType, const SoundShape &shape, uint16_t format) {
    const std::vector<int16_t> samples = testSignal(shape);
    std::vector<uint8_t> raw;
    // Split by hand, low byte first, so the file is the same whatever the host's byte order.
    for (int16_t s : samples) {
        raw.push_back(static_cast<uint8_t>(s & 0xFF));
        raw.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    const std::string sourcePath = writeBytes(dir, name + ".raw16", raw);
    SAMPLEFILEINFO source{};
    source.wFileType = SMP_TYPE_RAW;
    source.wDataFormat = SMP_FMT_16BIT_SIGNED;
    source.wBitsPerSample = 16;
    source.wChannels = shape.channels;
    source.dwSampleRate = shape.rate;
    SAMPLEFILEINFO dest{};
    dest.wFileType = static_cast<uint16_t>(fileType);
    dest.wDataFormat = format;
    dest.wBitsPerSample = shape.bits;
    dest.wChannels = shape.channels;
    dest.dwSampleRate = shape.rate;
    const std::string path = (dir / name).string();
    const int16_t r = QSCONVERTSAMPLEFILE(sourcePath.c_str(), &source, path.c_str(), &dest, 0, 0);
    fs::remove(sourcePath);
    return r == 0 ? path : std::string();
}

ModalAction::ModalAction(const QString &dialogName, std::function<void(QWidget *)> action)
    : name_(dialogName), action_(std::move(action)), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (done_ || !modal || modal->objectName() != name_)
            return;
        // Set before the action runs: the action may spin an event loop, where the timer would
        // fire again and repeat it.
        done_ = true;
        action_(modal);
    });
    timer_->start(0);
}

// Deleting the timer also drops its connection, so the lambda cannot run with a dangling this.
ModalAction::~ModalAction() { delete timer_; }

void ViewFixture::startEditor() {
    writeSettingLine("GridLines", "Off");
    startFrame();
    installFileCommands(frame.get());
    installViewCommands(frame.get());
    frame->resize(900, 700);
    QApplication::processEvents();
}

DocumentWindow *ViewFixture::open(const std::string &path) {
    DocumentWindow *w = openDocumentFile(QString::fromStdString(path));
    QApplication::processEvents();
    return w;
}

void ViewFixture::sizeDrawingArea(DocumentWindow *w, int width, int height) {
    QMdiSubWindow *sub = w->subWindow();
    // Each pass adds the remaining difference: a 640 wide window with a 600 wide area grows to 740
    // for a width of 700. Repeating corrects for surroundings that change with the size.
    for (int i = 0; i < 3; ++i) {
        const DataView &v = w->dataWindow()->view();
        sub->resize(sub->width() + width - v.clientWidth, sub->height() + height - v.clientHeight);
        QApplication::processEvents();
    }
}

} // namespace orvel::editor::test
