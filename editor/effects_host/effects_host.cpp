#include "effects_host.h"

#include "editor/core/commands.h"
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/frame_messages.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "editor/ruler_toolbar/frame_panels.h"
#include "platform/gui/menu_helpers.h"
#include "orvellib.h"
#include "platform/profile.h"
#include "editor/settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <cstring>

namespace orvel::editor {

namespace {

constexpr int kMaxModules = 19;
constexpr uint16_t kMsgCannotLoad = 5012;
constexpr uint16_t kMsgIllegalLibrary = 5013;

EffectsHost *g_host = nullptr;

QString menuText(const char *text) { return QString::fromLocal8Bit(text).left(SMOD_MENU_TEXT_MAX); }

QList<QAction *> itemsOf(const QWidget *menu) { return menu->actions(); }

// Items whose letter the host chose; it may move it to give a later item one.
constexpr char kHostLettered[] = "orvelHostLettered";

// Where the "&" of the text's mnemonic stands, or -1.
qsizetype mnemonicIndex(const QString &t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '&')
            return t[i + 1] == '&' ? -1 : i;
    return -1;
}

QChar letterAt(const QString &text, qsizetype i) {
    const QChar up = text[i].toUpper();
    return up >= 'A' && up <= 'Z' ? up : QChar();
}

// The letters that follow the first "&" of each item: the mnemonics already taken.
QString takenMnemonics(const QList<QAction *> &items) {
    QString taken;
    for (const QAction *a : items)
        if (const qsizetype i = mnemonicIndex(a->text()); i >= 0)
            taken += a->text()[i + 1].toUpper();
    return taken;
}

// Makes letter free by moving the item that holds it, if the host lettered it, to another letter
// of its own text, moving at most `moves` such items in a chain; false when no chain does it.
bool freeLetter(const QList<QAction *> &items, QChar letter, QString &visited, int moves) {
    QAction *holder = nullptr;
    for (QAction *a : items)
        if (const qsizetype i = mnemonicIndex(a->text()); i >= 0 && a->text()[i + 1].toUpper() == letter)
            holder = a;
    if (!holder)
        return true;
    if (moves == 0 || !holder->property(kHostLettered).toBool() || visited.contains(letter))
        return false;
    visited += letter;
    QString plain = holder->text();
    plain.remove(mnemonicIndex(plain), 1);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar up = letterAt(plain, i);
        if (!up.isNull() && up != letter && !visited.contains(up) && freeLetter(items, up, visited, moves - 1)) {
            holder->setText(plain.left(i) + '&' + plain.mid(i));
            return true;
        }
    }
    return false;
}

// The first letter of the text not yet taken. When every letter is taken, one is made free by
// moving the letters of items the host lettered itself, as few as will do, so that every item
// can be reached.
QString mnemonicFor(const QList<QAction *> &items, const QString &text) {
    const QString taken = takenMnemonics(items);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar up = letterAt(text, i);
        if (!up.isNull() && !taken.contains(up))
            return text.left(i) + '&' + text.mid(i);
    }
    for (int moves = 1; moves <= 26; ++moves)
        for (qsizetype i = 0; i < text.size(); ++i) {
            QString visited;
            const QChar up = letterAt(text, i);
            if (!up.isNull() && freeLetter(items, up, visited, moves))
                return text.left(i) + '&' + text.mid(i);
        }
    return text;
}

QAction *findItem(const QWidget *menu, const QString &text, bool popup) {
    for (QAction *a : itemsOf(menu))
        if (!a->isSeparator() && (a->menu() != nullptr) == popup && menuTextWithoutMnemonic(a->text()).left(SMOD_MENU_TEXT_MAX) == text)
            return a;
    return nullptr;
}

// In Help and Effects new items go in front of the last two (a separator and About or Loop
// Sample); elsewhere at the end.
QAction *insertionPoint(const QMenu *popup, const QString &popupTitle) {
    const QList<QAction *> items = popup->actions();
    if ((popupTitle == QLatin1String("&Help") || popupTitle == QLatin1String("Effe&cts")) && items.size() >= 2)
        return items[items.size() - 2];
    return nullptr;
}

// The active document with the window's cursor, selection and view start, its cache written back.
SampleDocument *prepareActiveDocument() {
    EditorState &ed = editor();
    SampleDocument *doc = ed.activeDocument;
    DataWindow *data = ed.activeDataWindow;
    if (!doc || !data)
        return doc;
    FlushSampleCache(doc);
    const DataView &v = data->view();
    doc->cursorPos = v.cursorPos;
    doc->selStart = v.hasSelection ? v.selStart : -1;
    doc->selEnd = v.hasSelection ? v.selEnd : -1;
    doc->viewStart = v.firstFrame;
    return doc;
}

} // namespace

EffectsHost *effectsHost() { return g_host; }
void setEffectsHost(EffectsHost *host) { g_host = host; }

QString withMnemonic(const QMenu *menu, const QString &text) { return mnemonicFor(menu->actions(), text); }
QString withMnemonic(const QMenuBar *bar, const QString &text) { return mnemonicFor(bar->actions(), text); }

bool addModuleMenuItem(QMenuBar *bar, const SModEntry &entry, int commandId) {
    if (!bar || !entry.menuName || !entry.itemName)
        return false;
    const QString menuName = menuText(entry.menuName);
    QMenu *popup = nullptr;
    QString popupTitle;
    if (QAction *top = findItem(bar, menuName, true)) {
        popup = top->menu();
        popupTitle = top->text();
    } else {
        // A menu of its own, before Window and Help.
        popupTitle = withMnemonic(bar, menuName);
        popup = new QMenu(popupTitle, bar);
        const QList<QAction *> tops = bar->actions();
        QAction *before = tops.size() >= 2 ? tops[tops.size() - 2] : nullptr;
        bar->insertMenu(before, popup)->setProperty(kHostLettered, true);
        popupTitle = QString(); // created menus take their items at the end
    }
    QAction *before = insertionPoint(popup, popupTitle);
    const QString item = menuText(entry.itemName);
    if (entry.subItemName) {
        QMenu *sub = nullptr;
        if (QAction *a = findItem(popup, item, true)) {
            sub = a->menu();
        } else {
            sub = new QMenu(withMnemonic(popup, item), popup);
            popup->insertMenu(before, sub)->setProperty(kHostLettered, true);
        }
        const QString subItem = menuText(entry.subItemName);
        if (findItem(sub, subItem, false))
            return false;
        QAction *a = sub->addAction(withMnemonic(sub, subItem));
        a->setProperty(kHostLettered, true);
        a->setData(commandId);
        return true;
    }
    if (findItem(popup, item, false))
        return false;
    auto *a = new QAction(withMnemonic(popup, item), popup);
    a->setProperty(kHostLettered, true);
    a->setData(commandId);
    popup->insertAction(before, a);
    return true;
}

EffectsHost::~EffectsHost() { freeModules(); }

void EffectsHost::freeModules() {
    // In load order; the library goes with its row.
    for (ModuleRow &row : modules_)
        row.library.reset();
    modules_.clear();
    commands_.clear();
    wantsPlayPosition_ = false;
}

bool EffectsHost::registerModule(std::unique_ptr<LoadedModule> library, QMenuBar *documentMenu) {
    auto enumerate = library->function<SModEnumFunctionsProc>("SModEnumFunctions");
    SModDescriptor *d = enumerate ? enumerate() : nullptr;
    if (!d || !d->entries || std::memcmp(d->signature, SMOD_SIGNATURE, SMOD_SIGNATURE_SIZE) != 0)
        return false;
    for (int i = 0; i < d->entryCount; ++i) {
        SModEntry &e = d->entries[i];
        if (commands_.size() >= SMOD_MAX_COMMANDS)
            break; // the status-line help and the command numbers end at 1028
        auto proc = library->function<SModEntryProc>(e.procName);
        if (!proc)
            continue;
        const int id = SMOD_FIRST_COMMAND + static_cast<int>(commands_.size());
        if (!addModuleMenuItem(documentMenu, e, id))
            continue;
        e.commandId = static_cast<uint16_t>(id);
        commands_.push_back({proc, d->hInstance, e.helpStringId});
    }
    ModuleRow row;
    row.handler = library->function<SModEventHandlerProc>("EventHandler");
    row.flags = d->flags;
    row.library = std::move(library);
    if (row.flags & SMOD_WANTS_PLAYPOS)
        wantsPlayPosition_ = true;
    modules_.push_back(std::move(row));
    return true;
}

void EffectsHost::loadModules(QMenuBar *documentMenu) {
    for (int n = 1; n <= kMaxModules; ++n) {
        const std::string key = QStringLiteral("Extender%1").arg(n, 2, 10, QLatin1Char('0')).toStdString();
        const std::string value = getPrivateProfileString(kSettingsSection, key, "EndList", kSettingsFile, 255);
        if (value == "EndList")
            break;
        if (value == "NIL")
            continue;
        std::unique_ptr<LoadedModule> library = loadModule(QString::fromLocal8Bit(value.c_str()));
        if (!library) {
            showCatalogueMessage(kMsgCannotLoad, ORVEL_MB_ICONSTOP);
            continue;
        }
        if (!registerModule(std::move(library), documentMenu))
            showCatalogueMessage(kMsgIllegalLibrary, ORVEL_MB_ICONSTOP);
    }
    if (documentMenu)
        documentMenu->update();
}

void EffectsHost::broadcast(int event, uintptr_t wParam, int32_t lParam) {
    SampleDocument *doc = prepareActiveDocument();
    // A copy of the handlers: a module's answer may show a window that sends further events.
    std::vector<SModEventHandlerProc> handlers;
    for (const ModuleRow &row : modules_)
        if (row.handler && (event != EVT_PLAYPOS || (row.flags & SMOD_WANTS_PLAYPOS)))
            handlers.push_back(row.handler);
    for (SModEventHandlerProc h : handlers)
        h(static_cast<int16_t>(event), doc, wParam, lParam);
}

void EffectsHost::broadcastPlayPosition(int32_t position) {
    if (wantsPlayPosition_ && position >= 0)
        broadcast(EVT_PLAYPOS, 0, position);
}

bool EffectsHost::dispatch(int id) {
    const int index = id - SMOD_FIRST_COMMAND;
    if (index < 0 || index >= static_cast<int>(commands_.size()))
        return false;
    runEffect(commands_[static_cast<size_t>(index)]);
    return true;
}

QString EffectsHost::helpText(int id) const {
    const int index = id - SMOD_FIRST_COMMAND;
    if (index < 0 || index >= static_cast<int>(commands_.size()) || id > SMOD_FIRST_COMMAND + SMOD_MAX_COMMANDS - 1)
        return {};
    const CommandRow &row = commands_[static_cast<size_t>(index)];
    if (row.helpString == 0)
        return {};
    char text[80] = {};
    ORVELLOADSTRING(row.instance, row.helpString, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

void EffectsHost::runEffect(const CommandRow &row) {
    EditorState &ed = editor();
    SampleDocument *doc = ed.activeDocument;
    DataWindow *data = ed.activeDataWindow;
    if (!doc || !data) {
        row.entry(nullptr);
        return;
    }
    prepareActiveDocument();
    doc->needsRepaint = doc->positionsChanged = doc->needsRelayout = 0;
    doc->invokeFlags = shiftHeld() ? SMOD_INVOKE_SHIFT : 0;
    const uint16_t wasModified = doc->modified;

    row.entry(doc);

    if (ed.frame) {
        if (QWidget *t = ed.frame->toolBar())
            t->repaint();
        if (QWidget *s = ed.frame->statusBar())
            s->repaint();
    }
    if (doc->modified != wasModified && ed.frame) {
        // Save follows the modified mark; Save As stays available for a sound with data.
        enableMenuItem(ed.frame->documentMenu(), CmdSave, doc->modified != 0);
        enableMenuItem(ed.frame->documentMenu(), CmdSaveAs, true);
    }
    // The module may have left any clean block cached; start again from the file.
    doc->cacheDirty = 0;
    doc->cacheStart = 0;
    doc->cacheEnd = -1;
    ReadSampleWord(doc, 0, 0, 1);
    if (ed.frame)
        ed.frame->updateTransportButtons();

    const uint16_t channels = std::max<uint16_t>(doc->channels, 1);
    // Only a changed layout is sent: the message also resets the selected channel.
    if (data->view().channels != channels)
        sendMessage(data, DWM_SETCHANNELS, channels, 1);
    doc->frames = doc->sampleWords / channels;
    if (doc->contentState == ORVEL_CONTENT_EMPTY && doc->sampleWords != 0)
        doc->contentState = ORVEL_CONTENT_EDITED;

    if (doc->positionsChanged) {
        if (doc->selStart == -1 && doc->selEnd == -1) {
            sendMessage(data, DWM_SETSELECTION, 0, 0);
        } else {
            const int32_t range[2] = {doc->selStart, doc->selEnd};
            sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
        }
        if (doc->cursorPos != data->view().cursorPos)
            sendMessage(data, DWM_SETCURSOR, 0, std::max<int32_t>(doc->cursorPos, 0));
        data->documentChanged(doc->needsRelayout != 0);
        sendMessage(data, DWM_SETFIRSTFRAME, 0, doc->viewStart);
        if (doc->contentState != ORVEL_CONTENT_EMPTY && data->view().cursorPos > static_cast<int32_t>(doc->frames) + 1)
            sendMessage(data, DWM_SETCURSOR, 0, 0);
        postMessage(ed.frame, FWM_SHOWSELECTION);
        postMessage(ed.frame, FWM_SHOWCURSOR);
    } else if (doc->needsRepaint) {
        // Only the samples changed: the window stays where the user left it.
        data->samplesChanged();
    }
    // Resampling and inserting change the length, whatever else the module asked for.
    showLengthField(doc);
}

void startEffectsHost(EffectsHost &host, FrameWindow &frame) {
    setEffectsHost(&host);
    host.loadModules(frame.documentMenu());
    frame.setEffectsRouter([&host](int id) { return host.dispatch(id); });
    editor().eventSinks.push_back([&host](int event, SampleDocument *, uintptr_t wParam, intptr_t lParam) {
        host.broadcast(event, wParam, static_cast<int32_t>(lParam));
    });
    broadcastEffectEvent(EVT_INIT, nullptr, frame.documentMenuHandle());
}

int writeDefaultExtenderKeys(const QString &programDir) {
    if (getPrivateProfileString(kSettingsSection, "Extender01", "", kSettingsFile) != "")
        return 0;
    int n = 0;
    for (const char *name : {"orvelfx", "orvelfxx", "orveltb"}) {
        const QString path = QDir(programDir).filePath(QStringLiteral("lib%1.so").arg(QLatin1String(name)));
        if (!QFileInfo::exists(path))
            continue;
        ++n;
        const std::string key = QStringLiteral("Extender%1").arg(n, 2, 10, QLatin1Char('0')).toStdString();
        writePrivateProfileString(kSettingsSection, key, QFileInfo(path).absoluteFilePath().toStdString(), kSettingsFile);
    }
    if (n > 0)
        writePrivateProfileString(kSettingsSection, QStringLiteral("Extender%1").arg(n + 1, 2, 10, QLatin1Char('0')).toStdString(),
                                  std::string("EndList"), kSettingsFile);
    return n;
}

} // namespace orvel::editor
