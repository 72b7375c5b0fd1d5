// Sound files for the opening and display tests, written by the conversion library's own writers
// from a known signal, plus the types it only reads, built as byte images.
#pragma once

#include "editor_test_support.h"
#include "editor/files/loader.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::editor::test {

struct SoundShape {
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t frames = 1000;
};

// The interleaved 16-bit samples every written file starts from: a slow ramp per channel,
// different in each channel.
std::vector<int16_t> testSignal(const SoundShape &shape);

// Writes shape's signal as a file of fileType (format: SMP_FMT_DEFAULT for the type's own) through
// QSCONVERTSAMPLEFILE; returns the path, or "" when the library refused.
std::string writeSound(const std::filesystem::path &dir, const std::string &name, int fileType, const SoundShape &shape,
                       uint16_t format = 0xFFFF);
// Raw bytes as a file.
std::string writeBytes(const std::filesystem::path &dir, const std::string &name, const std::vector<uint8_t> &bytes);

// Acts on the next modal dialog of the given object name once it is up (a dialog runs its own
// loop, so the action is set up before the command that shows it).
class ModalAction {
public:
    ModalAction(const QString &dialogName, std::function<void(QWidget *)> action);
    ~ModalAction();
    bool done() const { return done_; }

private:
    QString name_;
    std::function<void(QWidget *)> action_;
    bool done_ = false;
    class QTimer *timer_;
};

// A window fixture with the file commands installed and quiet settings (no grid lines).
class ViewFixture : public EditorFixture {
protected:
    void startEditor();
    // Opens path with the type detected; the window or null.
    DocumentWindow *open(const std::string &path);
    // Makes the drawing area of a document window exactly width x height pixels.
    static void sizeDrawingArea(DocumentWindow *w, int width, int height);
    static DataWindow *dataOf(DocumentWindow *w) { return w->dataWindow(); }
};

} // namespace orvel::editor::test
