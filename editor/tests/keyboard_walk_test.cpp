// The keyboard through the whole frame, with the effect modules loaded: every menu item has a
// mnemonic of its own, and every dialog the menus open has no mnemonic twice, no label showing
// an "&", every input control within reach of Tab (sliders moved by the arrow and page keys),
// and is ended by Escape as by Cancel; so is every message box.
#include "edit_test_support.h"
#include "sound_files.h"

#include "editor/settings/settings.h"

#include "editor/core/data_window.h"
#include "editor/effects_host/effects_host.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/menu_helpers.h"
#include "platform/gui/module_loader.h"
#include "smpconv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "help/help_window.h"
#include "help/orvel_help.h"

#include <functional>
#include <set>
#include <tuple>

namespace orvel::editor::test {
namespace {

QString modulePath(const char *name) { return QDir(programDirectory()).filePath(QStringLiteral("lib%1.so").arg(name)); }

// The letter Alt takes with this text, upper case; null when the text has none.
QChar mnemonicOf(const QString &text) {
    const QString keys = QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
    return keys.isEmpty() ? QChar() : keys.back().toUpper();
}

// Whether the text has an "&" that marks no mnemonic, so that it would be drawn.
bool hasBareAmpersand(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
            else
                return true;
        }
    return false;
}

// Every item of the menu bar and its pop-ups: a mnemonic, and none twice in one menu.
void checkMenu(const QWidget *menu, const QString &path, QStringList &problems) {
    QMap<QChar, QString> taken;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString name = path + menuTextWithoutMnemonic(a->text());
        const QChar m = mnemonicOf(a->text().section('\t', 0, 0));
        if (m.isNull())
            problems << name + ": no mnemonic";
        else if (taken.contains(m))
            problems << name + ": Alt+" + m + " is also " + taken[m];
        else
            taken[m] = name;
        if (a->menu())
            checkMenu(a->menu(), name + " > ", problems);
    }
}

bool shown(const QWidget *w, const QWidget *dialog) { return w->isVisibleTo(dialog) && w->isEnabled(); }

// Controls the user changes: buttons, edits, lists, sliders, and the controls of our own window
// classes. The scroll bars and header of a list belong to the list, the edit of a combo box to it.
bool isInputControl(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QHeaderView *>(w) || (qobject_cast<const QLineEdit *>(w) && qobject_cast<const QComboBox *>(parent)) ||
        (qobject_cast<const QScrollBar *>(w) && parent && parent->objectName().startsWith(QLatin1String("qt_scrollarea"))))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) ||
           (dynamic_cast<const MessageWindow *>(w) && !qobject_cast<const QDialog *>(w) && w->children().isEmpty());
}

// A radio button counts as reached when any button of its group was: Tab enters the group, the
// arrows move inside it.
const QObject *tabStopOf(const QWidget *w) {
    if (auto *r = qobject_cast<const QRadioButton *>(w); r && r->autoExclusive())
        return r->parent();
    return w;
}

QString nameOf(const QWidget *w) {
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// What is wrong with the keyboard in one open dialog or box.
QStringList checkDialog(QWidget *dialog) {
    QStringList problems;
    const QString where = dialog->windowTitle() + ": ";
    QMap<QChar, QString> taken;
    auto claim = [&](const QString &text, const QString &name) {
        const QChar m = mnemonicOf(text);
        if (m.isNull())
            return;
        if (taken.contains(m))
            problems << where + name + " and " + taken[m] + " share Alt+" + m;
        else
            taken[m] = name;
    };
    std::vector<QWidget *> inputs;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            claim(b->text(), nameOf(w));
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            claim(g->title(), g->title());
        else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->buddy())
                claim(l->text(), l->text());
            else if (l->textFormat() != Qt::RichText && hasBareAmpersand(l->text()))
                problems << where + "label \"" + l->text() + "\" shows its \"&\"";
        }
        if (shown(w, dialog) && isInputControl(w))
            inputs.push_back(w);
    }

    // Tab round the dialog, twice over, from wherever the focus starts.
    std::set<const QObject *> reached;
    if (!dialog->isAncestorOf(QApplication::focusWidget())) {
        dialog->activateWindow();
        QApplication::processEvents();
    }
    for (size_t i = 0; i < 2 * inputs.size() + 4; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        reached.insert(tabStopOf(focus));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (QWidget *w : inputs)
        if (!reached.count(tabStopOf(w)))
            problems << where + nameOf(w) + " is never reached with Tab";

    // Sliders take the arrow and page keys once they have the focus.
    for (QWidget *w : inputs)
        if (auto *s = qobject_cast<QAbstractSlider *>(w)) {
            s->setFocus(Qt::TabFocusReason);
            const int start = s->value();
            bool line = false, page = false;
            for (auto key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
                QTest::keyClick(s, key);
                line = line || s->value() != start;
                s->setValue(start);
            }
            for (auto key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
                QTest::keyClick(s, key);
                page = page || s->value() != start;
                s->setValue(start);
            }
            if (!line || !page)
                problems << where + nameOf(w) + " does not move with the arrow and page keys";
        }
    return problems;
}

// Runs what opens a modal window and acts on each window that comes up: act gets it and ends it.
// Returns the number of windows seen.
int withModals(const std::function<void()> &open, const std::function<void(QWidget *)> &act) {
    int seen = 0;
    QPointer<QWidget> last;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        ++seen;
        act(modal);
        if (modal->isVisible()) {
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->done(-99); // one the test could not end: the walk goes on
        }
    });
    timer.start();
    open();
    QApplication::processEvents();
    return seen;
}

// Escape on the window's focus, as the user presses it; the dialog's result, or -99 when it stayed.
int pressEscape(QWidget *modal) {
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
    auto *d = qobject_cast<QDialog *>(modal);
    return modal->isVisible() || !d ? -99 : d->result();
}

QAbstractButton *cancelButton(QWidget *modal) {
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(modal) && (b->objectName() == QLatin1String("2") || b->text() == QLatin1String("Cancel")))
            return b;
    return nullptr;
}

class KeyboardWalk : public EditFixture {
protected:
    void TearDown() override {
        EditFixture::TearDown();
        setEffectsHost(nullptr);
        host.reset();
    }
    void startWithModules() {
        const char *modules[] = {"orvelfx", "orvelfxx", "orveltb"};
        for (int i = 0; i < 3; ++i)
            writeSettingLine(QStringLiteral("Extender%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                             modulePath(modules[i]).toLocal8Bit().constData());
        start();
        host = std::make_unique<EffectsHost>();
        startEffectsHost(*host, *frame);
        ASSERT_EQ(host->moduleCount(), 3);
    }
    // A stereo WAVE file opened as the user opens it, so that every item that needs one is enabled.
    DocumentWindow *openWave() {
        SoundShape shape;
        shape.channels = 2;
        shape.frames = 4000;
        const std::string path = writeSound(dir, "take.wav", SMP_TYPE_WAVE, shape);
        EXPECT_TRUE(editor().openFile && editor().openFile(QString::fromStdString(path)));
        return editor().activeDocumentWindow;
    }
    static void selectFrames(DocumentWindow *w, int32_t start, int32_t end) {
        const int32_t range[2] = {start, end};
        sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    }
    // Every enabled item of the menu bar whose text ends in "...", by path.
    static void dialogItems(const QWidget *menu, const QString &path, std::vector<std::pair<QString, QAction *>> &out) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString name = path + menuTextWithoutMnemonic(a->text());
            if (a->menu())
                dialogItems(a->menu(), name + " > ", out);
            else if (name.endsWith(QLatin1String("...")))
                out.emplace_back(name, a);
        }
    }

    std::unique_ptr<EffectsHost> host;
};

TEST_F(KeyboardWalk, EveryMenuItemHasAMnemonicOfItsOwn) {
    startWithModules();
    QStringList problems;
    checkMenu(frame->plainMenu(), QStringLiteral("(no window) "), problems);
    checkMenu(frame->documentMenu(), QString(), problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(KeyboardWalk, EveryDialogOfTheMenusTakesTheKeyboardAndEscapeIsCancel) {
    startWithModules();
    DocumentWindow *w = openWave();
    ASSERT_TRUE(w);
    writeClip(ramp(100, 2), 2); // the clipboard's items are enabled too
    std::vector<std::pair<QString, QAction *>> items;
    dialogItems(frame->documentMenu(), QString(), items);
    ASSERT_GE(items.size(), 20u);

    // What a dialog could change: the sound, the windows, the settings file.
    auto state = [&] {
        QFile settings(QString::fromStdString((dir / kSettingsFile).string()));
        settings.open(QIODevice::ReadOnly);
        return std::make_tuple(soundWords(w->document()), documentCount(), settings.readAll());
    };
    QStringList problems, opened;
    for (const auto &[name, action] : items) {
        if (!action->isEnabled())
            continue;
        selectFrames(w, 1000, 1999);
        const auto before = state();
        bool ended = false;
        QString title;
        const int seen = withModals([&] { action->trigger(); }, [&](QWidget *modal) {
            title = modal->windowTitle();
            problems << checkDialog(modal);
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
            ended = !modal->isVisible();
        });
        // A command that opened a window without asking (New) leaves it to the walk to close.
        for (DocumentWindow *other : documentWindows())
            if (other != w)
                other->destroyWindow();
        QApplication::processEvents();
        if (seen == 0)
            continue;
        opened << title;
        if (!ended) {
            problems << name + ": Escape does not end \"" + title + "\"";
            continue;
        }
        const auto escaped = state();
        if (escaped != before)
            problems << name + ": Escape changed something";
        // The same window again, ended with its Cancel button where it has one: the same outcome.
        selectFrames(w, 1000, 1999);
        withModals([&] { action->trigger(); }, [&](QWidget *modal) {
            if (QAbstractButton *b = cancelButton(modal))
                b->click();
        });
        if (state() != escaped)
            problems << name + ": Cancel does what Escape does not";
    }
    for (const char *must : {"Volume", "Custom Fade", "Delay/Echo", "Flange", "Graphic Fade", "Noise Gate"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(must))) << must << " was not opened: " << opened.join(", ").toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

QAbstractButton *helpButton(QWidget *modal) {
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(modal) && QString(b->text()).remove(QLatin1Char('&')) == QLatin1String("Help"))
            return b;
    return nullptr;
}

QString helpPage() { return help::helpWindow() ? help::helpWindow()->currentPage() : QString(); }

// Every dialog of the menus, the editor's and the modules', has a Help button that opens a topic
// of its own, and F1 anywhere in it opens the same; the help window outlives the dialog.
TEST_F(KeyboardWalk, EveryDialogOfTheMenusHasHelpOnItsOwnTopic) {
    startWithModules();
    DocumentWindow *w = openWave();
    ASSERT_TRUE(w);
    writeClip(ramp(100, 2), 2);
    std::vector<std::pair<QString, QAction *>> items;
    dialogItems(frame->documentMenu(), QString(), items);
    // Dialogs that only tell or confirm something have no topic.
    const QStringList without = {"Help > About...", "Edit > Clipboard > Info...", "File > Delete..."};
    QStringList problems;
    std::map<QString, QString> pageOf; // page -> the item that opened it
    for (const auto &[name, action] : items) {
        if (!action->isEnabled() || without.contains(name))
            continue;
        selectFrames(w, 1000, 1999);
        QString byButton, byF1, title;
        withModals([&] { action->trigger(); }, [&](QWidget *modal) {
            title = modal->windowTitle();
            if (QAbstractButton *help = helpButton(modal)) {
                if (help::helpWindow())
                    help::helpWindow()->showPage(QStringLiteral("orvel.html"));
                // A message instead of the help would wait for an answer: give it one.
                QTimer::singleShot(200, modal, [&, modal] {
                    if (QWidget *box = QApplication::activeModalWidget(); box && box != modal) {
                        problems << name + ": Help says \"" + dialogItemText(box, 3019) + "\"";
                        pressEscape(box);
                    }
                });
                help->click();
                byButton = helpPage();
                help::helpWindow()->showPage(QStringLiteral("orvel.html"));
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_F1);
                byF1 = helpPage();
            }
            pressEscape(modal);
        });
        for (DocumentWindow *other : documentWindows())
            if (other != w)
                other->destroyWindow();
        QApplication::processEvents();
        if (title.isEmpty())
            continue;
        if (byButton.isEmpty() || byButton == QLatin1String("orvel.html"))
            problems << name + ": \"" + title + "\" has no Help of its own";
        else if (byF1 != byButton)
            problems << name + ": F1 opens " + byF1 + ", Help " + byButton;
        else if (!pageOf.emplace(byButton, name).second)
            problems << name + " and " + pageOf[byButton] + " share " + byButton;
    }
    EXPECT_GE(pageOf.size(), 20u);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_EQ(help::helpWindow()->parentWidget(), nullptr) << "the help stays when the dialogs are gone";
}

// Without a selection the effects answer with a one-button box: Escape ends each of them, and the
// keys after it reach the window.
TEST_F(KeyboardWalk, EscapeEndsTheOneButtonBoxes) {
    startWithModules();
    DocumentWindow *w = openWave();
    ASSERT_TRUE(w);
    QStringList problems, texts;
    auto escapeFrom = [&](QAction *a) {
        ASSERT_TRUE(a);
        sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, 0);
        withModals([&] { a->trigger(); }, [&](QWidget *box) {
            texts << dialogItemText(box, 3019);
            problems << checkDialog(box);
            if (pressEscape(box) != 1)
                problems << a->text() + ": Escape does not end \"" + dialogItemText(box, 3019) + "\"";
        });
    };
    escapeFrom(findMenuItemByText(frame->documentMenu(), QStringLiteral("Flip")));
    escapeFrom(findMenuItemByText(frame->documentMenu(), QStringLiteral("Set...")));
    EXPECT_EQ(texts.value(0), QStringLiteral("Select an area to perform the effect."));
    EXPECT_EQ(texts.value(1), QStringLiteral("Select an area to perform the effect."));
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

} // namespace
} // namespace orvel::editor::test
