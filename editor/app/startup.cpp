#include "startup.h"

#include "editor/ruler_toolbar/data_format.h"
#include "editor/transport/transport.h"

#include "editor/core/commands.h"
#include "editor/core/document_window.h"
#include "editor/core/edit_commands.h"
#include "editor/core/editor_state.h"
#include "editor/core/effect_events.h"
#include "editor/effects_host/effects_host.h"
#include "editor/core/frame_window.h"
#include "editor/ruler_toolbar/frame_panels.h"
#include "editor/files/loader.h"
#include "editor/files/temp_storage_dialog.h"
#include "platform/gui/module_loader.h"
#include "orvellib.h"
#include "editor/core/recovery.h"
#include "editor/settings/settings.h"
#include "single_instance.h"
#include "editor/ruler_toolbar/status_commands.h"
#include "editor/core/view_commands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace orvel::editor {

namespace {

// The instance handle: any stable non-zero value identifies the editor to the support library.
const char kInstanceTag = 0;

const char *lookupEditorString(uint16_t id) { return editorString(id); }

// The block used to convert 16-bit words for 8-bit play, twice the size of one play buffer; the
// wave device record joins it when the streaming library is built in.
std::vector<uint8_t> allocatePlayBuffer(const Settings &s) {
    return std::vector<uint8_t>(static_cast<size_t>(s.waveBufferSizeKb) * 1024 * 2);
}

void changeToLastDirectory(const std::string &lastDir) {
    if (!lastDir.empty() && QFileInfo(QString::fromStdString(lastDir)).isDir())
        QDir::setCurrent(QString::fromStdString(lastDir));
}

} // namespace

EditorSession::~EditorSession() {
    frame.reset();
    // Every window of the modules' classes went with the frame.
    if (effectsHost() == effects.get())
        setEffectsHost(nullptr);
    effects.reset();
    gaugeCtl.reset();
    pushCtl.reset();
}

void installCommands(FrameWindow *frame) {
    frame->attachInstruments(frameInstruments());
    // A module's command pressed on the effects toolbox shows the help of its menu item.
    setCommandHintSource([](int id) {
        const EffectsHost *host = effectsHost();
        return host ? host->helpText(id) : QString();
    });
    // The New dialog chooses the empty sound's format; with Shift the last one is taken as it is.
    frame->setCommandHandler(CmdNew, [frame](int) {
        if (shiftHeld() || runNewWindowDialog(frame, inputDevice()) == 0)
            newDocument();
    });
    frame->setCommandHandler(CmdTempStorage, [frame](int) { runTemporaryStorageDialog(frame); });
    installFileCommands(frame);
    installViewCommands(frame);
    installEditCommands(frame);
    installStatusCommands(frame);
    installDataFormatCommands(frame);
    installTransport(frame);
    // The transport shows its position, the recorded length and the disk bar in the instruments.
    TransportHooks &hooks = transportHooks();
    hooks.showPosition = [](int32_t frame) { showPositionField(frame); };
    hooks.showLength = [](uint32_t frames) { showRecordedLength(frames); };
    hooks.diskBar = [](bool shown, uint64_t range) {
        if (shown)
            showDiskBar(static_cast<uint32_t>(std::min<uint64_t>(range, UINT32_MAX)));
        else
            hideDiskBar();
    };
    hooks.diskBarPosition = [](uint64_t position) {
        setDiskBarPosition(static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX)));
    };
}

bool startEditor(EditorSession &session, const QString &file, const QStringList &controlLibraries) {
    resetEditorState();
    EditorState &ed = editor();
    ed.instance = reinterpret_cast<uintptr_t>(&kInstanceTag);
    ed.programDir = programDirectory();
    ORVELREGISTERSTRINGS(ed.instance, lookupEditorString);

    ed.settings = readSettings(ed.programDir.toStdString());
    numfmt::setSeparators(readNumberSeparators());
    changeToLastDirectory(ed.settings.lastDir);

    try {
        session.playBuffer = allocatePlayBuffer(ed.settings);
    } catch (const std::bad_alloc &) {
        showCatalogueMessage(5024, ORVEL_MB_ICONSTOP);
        return false;
    }

    session.pushCtl = loadModule(controlLibraries.value(0));
    if (!session.pushCtl) {
        showCatalogueMessage(ORVEL_MSG_LOW_MEMORY, ORVEL_MB_ICONSTOP);
        return false;
    }
    session.frame = std::make_unique<FrameWindow>();
    installCommands(session.frame.get());
    session.frame->show();
    session.frame->activateWindow();

    session.gaugeCtl = loadModule(controlLibraries.value(1));
    if (!session.gaugeCtl) {
        showCatalogueMessage(ORVEL_MSG_LOW_MEMORY, ORVEL_MB_ICONSTOP);
        session.frame.reset();
        return false;
    }
    // The effect modules add their items to the document menu bar and hear every event from now on.
    session.effects = std::make_unique<EffectsHost>();
    startEffectsHost(*session.effects, *session.frame);

    ed.helpPath = QDir(ed.programDir).filePath(QStringLiteral("orvel.hlp"));
    ed.clipboardFile = clipboardFilePath(ed.settings);
    // Another editor using the same folder keeps its clip; the lock taken here tells the
    // others that this one runs.
    ORVELCLAIMCLIPFILE(QFile::encodeName(ed.clipboardFile).constData());
    endOnTerminationSignals(session.frame.get());
    offerLeftoverSounds();

    if (!file.isEmpty()) {
        writeSetting("AssocFile", QFileInfo(file).absoluteFilePath().toStdString());
        postMessage(session.frame.get(), FWM_OPENASSOCFILE);
    }
    return true;
}

int runEditor(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvel"));
    const QStringList args = QApplication::arguments();
    const QString file = args.size() > 1 ? args.at(1) : QString();

    // Another copy takes the file and comes to the front; this one ends.
    if (handOverToRunningCopy(file))
        return 0;
    InstanceServer server;
    server.listen();

    // A fresh user finds the effect modules built beside the program, as the installer would list them.
    writeDefaultExtenderKeys(programDirectory());
    EditorSession session;
    if (!startEditor(session, file))
        return 1;
    return app.exec();
}

} // namespace orvel::editor
