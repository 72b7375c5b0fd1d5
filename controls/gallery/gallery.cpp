// orvel_gallery [--box STYLE] [--quit MS]: every control in its kinds and states, and buttons that
// open the message box in each style. With --box the message box of that style (decimal or 0x
// hex) opens at start, so a screenshot shows it over the gallery; --quit ends the program after
// MS milliseconds (a smoke test of start and exit).
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/gdi_helpers.h"
#include "controls/label/labelctl.h"
#include "platform/gui/module_loader.h"
#include "platform/gui/window_message.h"

namespace {

using namespace orvel;

// Message numbers of the loaded controls (their headers belong to their libraries).
constexpr uint32_t kGaugeSetLevel = 0x402;
// Passed as the window style when buttonGroup creates its PushCtl buttons.
constexpr uint32_t kPushTextDefault = 1, kPushBitmap = 10;

// The style serves twice: it is handed to the message box, and main compares it with the --box
// argument to find a matching sample.
struct BoxSample {
    const char *title;
    uint16_t style;
    const char *text;
};
// The index gives a sample's command number, 300 + index, and its place in the button grid.
// Reordering is harmless as long as boxGroup derives both from this table.
constexpr BoxSample kBoxes[] = {
    {"Hand", MB_YESNO | MB_ICONHAND, "Delete the selected range?"},
    {"Question", MB_YESNOCANCEL | MB_ICONQUESTION, "Save changes to SAMPLE.WAV?"},
    {"Exclamation", MB_OKCANCEL | MB_ICONEXCLAMATION, "This edit operation is larger than the Undo Buffer.\nYou will not be able to undo it."},
    {"Asterisk", MB_OK | MB_ICONASTERISK, "The recording is complete."},
    {"Bomb", MB_ABORTRETRYIGNORE | MB_ICONBOMB | MB_DEFBUTTON2, "An unknown error has occurred.\nThe operation could not be completed.\nTry again?"},
    {"Plain", MB_OK, "No Data in the Clipboard."},
};

// Stands in for a control that could not be created, so the group builders always get a widget to
// lay out and need no null test.
QWidget *missing(const QString &what, QWidget *parent) {
    auto *l = new QLabel(QStringLiteral("%1 is not available").arg(what), parent);
    l->setStyleSheet("color: #800000;");
    return l;
}

// A group whose PushCtl children report their clicks through WM_COMMAND.
class CommandGroup : public QGroupBox, public MessageWindow {
public:
    CommandGroup(const QString &title, QWidget *parent, std::function<void(uint16_t)> onCommand)
        : QGroupBox(title, parent), onCommand_(std::move(onCommand)) {}
    // Other messages are dropped with the same answer, 0.
    LResult message(uint32_t msg, WParam wParam, LParam) override {
        if (msg == WM_COMMAND)
            onCommand_(commandId(wParam));
        return 0;
    }

private:
    // The callback holds a pointer to the gallery; the group is the gallery's child and so does
    // not outlive it.
    std::function<void(uint16_t)> onCommand_;
};

// The gallery window; buttons of the loaded button class report here through WM_COMMAND.
class Gallery : public QWidget, public MessageWindow {
public:
    // Building the groups also fills bar_ and meters_, which step() animates from the timer once
    // the event loop runs.
    Gallery() {
        setWindowTitle("Orvel 2.0 - Control Gallery");
        QPalette p = palette();
        p.setColor(QPalette::Window, lightGrey());
        p.setColor(QPalette::Button, lightGrey());
        setPalette(p);
        setAutoFillBackground(true);

        auto *grid = new QGridLayout(this);
        grid->addWidget(labelGroup(), 0, 0, 1, 2);
        grid->addWidget(buttonGroup(), 1, 0);
        grid->addWidget(meterGroup(), 1, 1);
        grid->addWidget(envelopeGroup(), 2, 0);
        grid->addWidget(boxGroup(), 2, 1);

        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { step(); });
        timer->start(120);
    }

    // Answers 0 and does nothing; the message box buttons are served by CommandGroup instead.
    LResult message(uint32_t, WParam, LParam) override { return 0; }

    void showBox(const BoxSample &b) {
        QSMESSAGEBOX(orvel::windowHandle(this), b.text, "Orvel 2.0", b.style);
    }

private:
    // The size is fixed so that the layouts cannot stretch a sample. The replacement label is
    // returned before that and keeps its natural size, as its text may need more room.
    QWidget *control(const char *cls, QWidget *parent, uint32_t style, int id, const QString &text, QSize size) {
        QWidget *w = createWindow(cls, parent, style, id, text);
        if (!w)
            return missing(QStringLiteral("\"%1\"").arg(cls), parent);
        w->setFixedSize(size);
        return w;
    }

    static QWidget *captioned(QWidget *w, const QString &caption) {
        // The box is created under the widget's present parent, so this must come before the
        // widget is moved into the box.
        auto *box = new QWidget(w->parentWidget());
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        w->setParent(box);
        v->addWidget(w, 0, Qt::AlignHCenter);
        v->addWidget(new QLabel(caption, box), 0, Qt::AlignHCenter);
        return box;
    }

    QGroupBox *labelGroup() {
        auto *g = new QGroupBox("LabelCtl", this);
        auto *h = new QHBoxLayout(g);
        const struct {
            uint32_t style;
            const char *caption;
        } kinds[] = {
            {LABEL_KIND_FRAME, "frame, raised"},
            {LABEL_KIND_FRAME | LABEL_STYLE_INDENTED, "frame, indented"},
            {LABEL_KIND_TEXT | LABEL_STYLE_FRAMED, "text, framed"},
            {LABEL_KIND_TEXT | LABEL_STYLE_FRAMED | LABEL_STYLE_INDENTED, "text, indented"},
            {LABEL_KIND_BITMAP | LABEL_STYLE_FRAMED | LABEL_STYLE_INDENTED, "bitmap"},
        };
        int id = 100;
        for (const auto &k : kinds) {
            QSize size = (k.style & LABEL_STYLE_KIND_MASK) == LABEL_KIND_BITMAP ? QSize(34, 34) : QSize(110, 26);
            QWidget *w = control("LabelCtl", g, k.style, id++, (k.style & 3) == LABEL_KIND_TEXT ? "Working..." : "", size);
            h->addWidget(captioned(w, k.caption));
        }
        // Kept in bar_ because step() goes on changing its value; the bars and labels beside it
        // stay as they are made.
        bar_ = control("LabelCtl", g, 0xC03, 102, "", QSize(180, 22));
        h->addWidget(captioned(bar_, "percentage bar (0xC03)"));
        QWidget *full = control("LabelCtl", g, 0x803, 103, "", QSize(120, 22));
        // Shows the edge case of a percentage bar whose range is zero, where a value has no share
        // of the range.
        sendMessage(full, LABEL_SETRANGE, 0, 1);
        h->addWidget(captioned(full, "range 0"));
        return g;
    }

    QGroupBox *buttonGroup() {
        auto *g = new QGroupBox("PushCtl", this);
        auto *h = new QHBoxLayout(g);
        h->addWidget(captioned(control("PushCtl", g, 0, 201, "Play", QSize(64, 28)), "text"));
        h->addWidget(captioned(control("PushCtl", g, kPushTextDefault, 202, "Record", QSize(64, 28)), "default"));
        QWidget *off = control("PushCtl", g, 0, 203, "Stop", QSize(64, 28));
        // Disabled through Qt after creation, not by a style bit.
        off->setEnabled(false);
        h->addWidget(captioned(off, "disabled"));
        h->addWidget(captioned(control("PushCtl", g, kPushBitmap, 204, "", QSize(40, 28)), "bitmap"));
        return g;
    }

    QGroupBox *meterGroup() {
        auto *g = new QGroupBox("GaugeCtl", this);
        auto *h = new QHBoxLayout(g);
        // 20 elements switching colour at 14; then the same standing, indented.
        meters_.push_back(control("GaugeCtl", g, 20 | (14 << 5), 401, "", QSize(220, 16)));
        // The low five bits carry the element count and the bits from 5 up the switching point: 16
        // | (12 << 5) is 400 before the two flags are added. The counts 20 and 16 are repeated in
        // step() and must change together.
        meters_.push_back(control("GaugeCtl", g, 16 | (12 << 5) | 0x0800 | 0x0400, 402, "", QSize(24, 180)));
        h->addWidget(captioned(meters_[0], "horizontal"));
        h->addWidget(captioned(meters_[1], "vertical, indented"));
        return g;
    }

    QGroupBox *envelopeGroup() {
        auto *g = new QGroupBox("OrvelEnvelope", this);
        auto *h = new QHBoxLayout(g);
        // Style 0 lacks the tab stop bit, so this envelope takes the focus by a click and not by
        // Tab.
        h->addWidget(control("OrvelEnvelope", g, 0, 501, "", QSize(300, 120)));
        return g;
    }

    QGroupBox *boxGroup() {
        auto *g = new CommandGroup("QSMESSAGEBOX", this, [this](uint16_t id) {
            // Accepts 300 to 305 for the six samples; the check keeps any other command number
            // from indexing past the table.
            if (id >= 300 && id < 300 + std::size(kBoxes))
                showBox(kBoxes[id - 300]);
        });
        auto *grid = new QGridLayout(g);
        for (size_t i = 0; i < std::size(kBoxes); ++i) {
            QWidget *b = createWindow("PushCtl", g, 0, int(300 + i), kBoxes[i].title);
            if (b) {
                b->setFixedSize(96, 26);
            } else {
                // Without the PushCtl class an ordinary Qt button opens the same box, so the boxes
                // stay reachable when that library fails to load.
                auto *qb = new QPushButton(kBoxes[i].title, g);
                // The index is captured by value because the loop variable is gone by the time of
                // the click.
                connect(qb, &QPushButton::clicked, this, [this, i] { showBox(kBoxes[i]); });
                b = qb;
            }
            // Three to a row: sample 4 goes to row 1, column 1.
            grid->addWidget(b, int(i / 3), int(i % 3));
        }
        return g;
    }

    void step() {
        ++tick_;
        if (bar_) {
            sendMessage(bar_, LABEL_SETRANGE, 100, 0);
            // The remainder keeps the value within 0 to 100: tick 50 gives 100, and tick 51 gives
            // 102 % 101 = 1.
            sendMessage(bar_, LABEL_SETVALUE, (tick_ * 2) % 101, 1);
        }
        for (size_t i = 0; i < meters_.size(); ++i) {
            const int count = i == 0 ? 20 : 16;
            // The sine swings the level between 0.15 and 0.95 of the count, so it never exceeds
            // the elements there are. With 20 elements it runs from 3 to at most 19 and crosses
            // the colour switch at 14. The index makes the second meter swing faster, 0.55 against
            // 0.35 radians a tick.
            const int level = static_cast<int>(count * (0.55 + 0.4 * std::sin(tick_ * (0.35 + 0.2 * i))));
            postMessage(meters_[i], kGaugeSetLevel, level, 0);
        }
    }

    QWidget *bar_ = nullptr;
    std::vector<QWidget *> meters_;
    // Starts part way, so the first step already shows the bar at 31 * 2 = 62.
    int tick_ = 30;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Loaded before the gallery and unloaded after it: their windows' code lives in them.
    std::vector<std::unique_ptr<LoadedModule>> modules;
    for (const char *name : {"pushctl.dll", "gaugectl.dll", "SHAPECTL.DLL"}) {
        QString error;
        // A library that fails to load costs only a warning; its controls then appear as "not
        // available" labels.
        if (auto m = loadModule(name, &error))
            modules.push_back(std::move(m));
        else
            qWarning("%s", qPrintable(error));
    }
    Gallery gallery;
    gallery.show();
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf("--box");
    if (at >= 0 && at + 1 < args.size()) {
        bool ok = false;
        // Base 0 lets Qt read the prefix: 0x means hex, a leading 0 octal, anything else decimal.
        // Text that is no number clears ok and the option is ignored.
        const uint16_t style = static_cast<uint16_t>(args[at + 1].toUInt(&ok, 0));
        // The delay lets the event loop start and the gallery appear before the box opens over it.
        if (ok)
            QTimer::singleShot(300, &gallery, [&gallery, style] {
                // The style must match a sample exactly to bring that sample's text; otherwise a
                // general text is shown with the style as given.
                for (const auto &b : kBoxes)
                    if (b.style == style)
                        return gallery.showBox(b);
                gallery.showBox({"", style, "A message in this style."});
            });
    }
    const qsizetype quit = args.indexOf("--quit");
    // An argument that is no number converts to 0, so the program then ends as soon as the event
    // loop runs.
    if (quit >= 0 && quit + 1 < args.size())
        QTimer::singleShot(args[quit + 1].toInt(), &app, [] {
            // A message box open at that moment ends first.
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->done(0);
            QApplication::quit();
        });
    return app.exec();
}
