// What the tests of the effect modules share: the module loaded as the editor loads it with its
// entries run on test documents, a script for the modal windows an effect opens (its dialog, the
// message boxes) and the steps that act on them, and a watch on the progress dialog's turns.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "orvel_module.h"
#include "platform/gui/module_loader.h"
#include "support/tests/test_document.h"
#include "support/ui_hooks.h"

namespace orvel::test {

using Entry = int16_t (*)(SampleDocument *);

class EffectModuleTest : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite with the module's file name.
    static void loadSuite(const char *file) {
        mod = loadModule(QString::fromLatin1(file)).release();
        ASSERT_NE(mod, nullptr);
        descriptor = mod->function<SModEnumFunctionsProc>("SModEnumFunctions")();
        handler = mod->function<SModEventHandlerProc>("EventHandler");
    }
    void SetUp() override {
        ASSERT_NE(descriptor, nullptr);
        handler(EVT_INIT, nullptr, 0, 0);
    }
    Entry entry(const char *name) const {
        auto e = mod->function<Entry>(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    int16_t run(const char *name, TestDocument &d, bool shift = false) {
        d->invokeFlags = shift ? 1 : 0;
        d->needsRepaint = d->positionsChanged = d->modified = 0;
        return entry(name)(d.get());
    }
    static void select(TestDocument &d, int32_t start, int32_t end, int channel = 2) {
        d->selStart = start;
        d->selEnd = end;
        d->selChannel = static_cast<uint16_t>(channel);
    }
    int16_t undo(TestDocument &d) { return DOUNDO(d.get(), nullptr); }

    ScratchDir dir;
    static inline LoadedModule *mod = nullptr;
    static inline SModDescriptor *descriptor = nullptr;
    static inline SModEventHandlerProc handler = nullptr;
};

// While it lives, counts the turns of the progress dialogs, answers Cancel at turn cancelAt (0:
// never) and keeps each new second status line shown.
class ProgressWatch {
public:
    explicit ProgressWatch(int cancelAt = 0) {
        current() = this;
        cancelAt_ = cancelAt;
        saved_ = support::uiHooks();
        support::uiHooks().progressYield = [](ProgressRecord *r) -> int16_t {
            ProgressWatch *w = current();
            const std::string line = r->line2 ? r->line2 : "";
            if (!line.empty() && (w->lines.empty() || w->lines.back() != line))
                w->lines.push_back(line);
            if (++w->yields == w->cancelAt_)
                return 0;
            return w->saved_.progressYield(r);
        };
    }
    ~ProgressWatch() {
        support::uiHooks() = saved_;
        current() = nullptr;
    }
    ProgressWatch(const ProgressWatch &) = delete;
    ProgressWatch &operator=(const ProgressWatch &) = delete;

    int yields = 0;
    std::vector<std::string> lines;

private:
    static ProgressWatch *&current() {
        static ProgressWatch *watch = nullptr;
        return watch;
    }
    int cancelAt_ = 0;
    support::UiHooks saved_;
};

// Deals with the next modal windows in order; each step gets the window and acts on it.
class Modals {
public:
    using Step = std::function<void(QWidget *)>;
    explicit Modals(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    int seen() const { return static_cast<int>(titles.size()); }
    QStringList titles, texts;

private:
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_ || next_ >= steps_.size())
            return;
        // Progress dialogs (their bar is control 102, neither a text nor a button) come and go on
        // their own.
        if (QWidget *bar = w->findChild<QWidget *>(QStringLiteral("102"));
            bar && !qobject_cast<QLabel *>(bar) && !qobject_cast<QAbstractButton *>(bar))
            return;
        last_ = w;
        titles << w->windowTitle();
        QStringList labels;
        for (QLabel *l : w->findChildren<QLabel *>())
            labels << l->text();
        texts << labels.join(QLatin1Char('\n'));
        // Acted on later, so that a box the step opens is seen by this timer too.
        QTimer::singleShot(0, w, [step = steps_[next_++], w] { step(w); });
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

inline void click(QWidget *w, const char *name) {
    if (auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name)))
        b->click();
}
// Message boxes: the buttons are found by their text.
inline Modals::Step pressText(const QString &text) {
    return [text](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == text) {
                b->click();
                return;
            }
    };
}
inline Modals::Step pressOk() { return pressText(QStringLiteral("OK")); }
inline Modals::Step setEdit(int id, const QString &text, bool ok = true) {
    return [=](QWidget *w) {
        w->findChild<QLineEdit *>(QString::number(id))->setText(text);
        if (ok)
            click(w, "1");
    };
}
inline Modals::Step setBar(int id, int position, bool ok = true) {
    return [=](QWidget *w) {
        w->findChild<QScrollBar *>(QString::number(id))->setValue(position);
        if (ok)
            click(w, "1");
    };
}

} // namespace orvel::test
