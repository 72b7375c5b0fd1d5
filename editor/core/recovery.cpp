/*
 * Offers the sounds left behind by dead editors and turns termination signals into an orderly end.
 * At the start each leftover is asked about in turn and, on Yes, rebuilt as an edited document
 * without a file name in a window of its own. A signal travels from the handler through a socket
 * pair to a notifier in the event loop, which closes the frame or, on a platform without a user,
 * sets the flag that keepUnsavedSounds reports.
 */
#include "recovery.h"

#include "document_record.h"
#include "document_window.h"
#include "editor_state.h"
#include "editor/settings/settings.h"
#include "orvellib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace orvel::editor {

namespace {

bool keepSounds = false;
// The handler writes to end 1 and the notifier reads end 0; -1 means the pair has not been made
// yet.
int signalPipe[2] = {-1, -1};

// A signal may interrupt any code, so only the async-signal-safe write is called here; the real
// work waits for the event loop.
extern "C" void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

QString describe(const OrvelLeftover &item) {
    const QString name = item.name[0] ? QFileInfo(QString::fromLocal8Bit(item.name)).fileName() : QStringLiteral("(untitled)");
    // sampleWords counts the samples of all channels: 1764000 words in stereo at 44100 Hz give
    // 20.0 s. A rate of 0 shows 0.0 instead of dividing by it.
    const double seconds = item.rate ? double(item.sampleWords) / item.channels / item.rate : 0.0;
    return QStringLiteral("%1 (%2 Hz, %3-bit %4, %5 s)")
        .arg(name)
        .arg(item.rate)
        .arg(item.bitsPerSample)
        .arg(item.channels == 2 ? QStringLiteral("stereo") : QStringLiteral("mono"))
        .arg(seconds, 0, 'f', 1);
}

bool recover(const OrvelLeftover &item) {
    EditorState &ed = editor();
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr doc = CreateDocument(false);
    if (!doc)
        return false;
    if (ORVELRECOVERLEFTOVER(&item, doc.get()) != 0) {
        showMessageText(QStringLiteral("The sound %1 could not be recovered.").arg(describe(item)), ORVEL_MB_ICONSTOP);
        return false;
    }
    // Save asks for a name: the sound's file may have changed since.
    const QString name = QString::fromLocal8Bit(doc->sourceFileRef.pathName);
    doc->sourceFileRef.pathName[0] = '\0';
    doc->sourceFileRef.exists = 0;
    doc->selChannel = doc->channels == 2 ? 2 : 0;
    doc->contentState = ORVEL_CONTENT_EDITED;
    doc->modified = 1;
    // Must be set while doc still owns the record, since the next line moves it away. If no window
    // comes of it, the previous document becomes active again.
    ed.activeDocument = doc.get();
    DocumentWindow *window = CreateDocumentWindow(std::move(doc));
    if (!window) {
        ed.activeDocument = previous;
        return false;
    }
    SetSampleTitle(window);
    if (!name.isEmpty())
        window->setWindowTitle(QStringLiteral("%1 (recovered)").arg(QFileInfo(name).fileName()));
    return true;
}

} // namespace

int offerLeftoverSounds() {
    std::vector<OrvelLeftover> list(64);
    // One start offers at most 64 sounds. The clamp turns a negative result into an empty list.
    const int16_t found = ORVELFINDLEFTOVERS(editor().settings.tmpDirSetting.c_str(), list.data(),
                                             static_cast<int16_t>(list.size()));
    list.resize(static_cast<size_t>(std::clamp<int16_t>(found, 0, static_cast<int16_t>(list.size()))));
    int opened = 0;
    for (const OrvelLeftover &item : list) {
        const QString text = QStringLiteral("Orvel ended without closing the sound %1.\n\n"
                                            "Recover it into a new window? No discards it.")
                                 .arg(describe(item));
        switch (showMessageText(text, ORVEL_MB_YESNOCANCEL | ORVEL_MB_ICONQUESTION)) {
        case ORVEL_IDYES:
            opened += recover(item) ? 1 : 0;
            break;
        case ORVEL_IDNO:
            ORVELDISCARDLEFTOVER(&item);
            break;
        default: // asked again at the next start
            break;
        }
    }
    return opened;
}

void endOnTerminationSignals(QWidget *frame) {
    // A second call keeps the existing pair. When the pair cannot be made, no handler is installed
    // and the signals keep the action they had.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, frame);
    QObject::connect(notifier, &QSocketNotifier::activated, frame, [frame] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
            frame->close(); // as the user would: each unsaved sound asks
            return;
        }
        // Nobody to ask: unsaved sounds stay in their working files for the next start.
        keepSounds = true;
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool keepUnsavedSounds() { return keepSounds; }

} // namespace orvel::editor
