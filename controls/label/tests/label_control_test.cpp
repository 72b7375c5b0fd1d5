/*
 * Exercises the label control from outside, creating it by class name, driving it with messages
 * and reading the results through Qt properties or the pixels of a grabbed image. Most cases share
 * a fixture whose parent widget owns the labels and records the commands they pass up. The dialog
 * case queues its clicks before opening the modal style dialog, because the opening call does not
 * return until the dialog ends. The last case loads the installer's library as a module and checks
 * where its control behaves the same and where it lacks something.
 */
#include "controls/label/labelctl.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gui/dialog_builder.h"
#include "platform/gui/module_loader.h"
#include "platform/gui/window_message.h"

namespace {

using namespace orvel;

// Serves both as a Qt parent and as a message target, so a WM_COMMAND forwarded by a label ends up
// in commands, where a test can inspect it.
struct CommandSink : QWidget, MessageWindow {
    std::vector<WParam> commands;
    LResult message(uint32_t msg, WParam w, LParam) override {
        if (msg == WM_COMMAND)
            commands.push_back(w);
        return 0;
    }
};

class LabelTest : public ::testing::Test {
protected:
    // The default width of 102 leaves 100 pixels inside the bar's outline, so fill width and
    // percentage are the same number wherever the division is exact. The label belongs to parent,
    // so tests do not delete it.
    QWidget *make(uint32_t style, QSize size = QSize(102, 20)) {
        QWidget *w = createWindow("LabelCtl", &parent, style, 102, "", QRect(QPoint(0, 0), size));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Properties are looked up by name at run time; a name that does not exist reads as 0 instead
    // of failing to compile, so these strings must match the Q_PROPERTY names.
    static int prop(QWidget *w, const char *name) { return w->property(name).toInt(); }
    // grab() renders the widget on the spot without showing it, so a test need not wait for a
    // queued update.
    static QImage shot(QWidget *w) { return w->grab().toImage(); }
    CommandSink parent;
};

TEST_F(LabelTest, StartsFromStyleAndDefaults) {
    // 0xC03 combines the framed flag 0x800, the indented flag 0x400 and kind 3, the bar.
    QWidget *bar = make(0xC03);
    EXPECT_EQ(prop(bar, "kind"), LABEL_KIND_BAR);
    EXPECT_TRUE(bar->property("indented").toBool());
    EXPECT_TRUE(bar->property("framed").toBool());
    EXPECT_EQ(prop(bar, "range"), 20);
    EXPECT_EQ(prop(bar, "value"), 15);
    EXPECT_EQ(prop(bar, "percent"), 75);
    EXPECT_EQ(bar->objectName(), "102");
    QWidget *text = make(LABEL_KIND_TEXT);
    EXPECT_EQ(text->property("text").toString(), "Test Text");
    // The placeholder needs just 10 bytes with its terminator, so the minimum of 80 applies.
    EXPECT_EQ(prop(text, "textBufferSize"), 80);
    EXPECT_FALSE(text->property("framed").toBool());
}

TEST_F(LabelTest, MessagesChangeTheState) {
    QWidget *w = make(LABEL_KIND_FRAME);
    sendMessage(w, LABEL_SETKIND, 0x06, 1); // only the low two bits count
    EXPECT_EQ(prop(w, "kind"), LABEL_KIND_BITMAP);
    sendMessage(w, LABEL_SETINDENTED, 1, 0);
    sendMessage(w, LABEL_SETFRAMED, 1, 0);
    EXPECT_TRUE(w->property("indented").toBool());
    EXPECT_TRUE(w->property("framed").toBool());
    sendMessage(w, LABEL_SETRANGE, 400, 0);
    sendMessage(w, LABEL_SETVALUE, 100, 0);
    EXPECT_EQ(prop(w, "percent"), 25);

    const std::string longText(120, 'x');
    sendMessage(w, LABEL_SETTEXT, 1, reinterpret_cast<LParam>(longText.c_str()));
    EXPECT_EQ(w->property("text").toString().size(), 120); // not cut at 79
    EXPECT_EQ(prop(w, "textBufferSize"), 121);
    // A null pointer gives an empty text, not the placeholder, which is used only at construction.
    sendMessage(w, LABEL_SETTEXT, 1, 0);
    EXPECT_EQ(w->property("text").toString(), "");

    QFont big("DejaVu Sans", 30);
    sendMessage(w, WM_SETFONT, reinterpret_cast<WParam>(&big), 1);
    EXPECT_EQ(w->font().pointSize(), 30);

    // The label does not handle commands itself; the parent must receive the same wParam exactly
    // once.
    sendMessage(w, WM_COMMAND, makeCommandWParam(5, 1), 0);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], makeCommandWParam(5, 1));
}

TEST_F(LabelTest, BarWidthAndTextFollowValueAndRange) {
    const struct {
        int range, value, barWidth, percent;
    } cases[] = {{20, 5, 25, 25}, {0, 7, 100, 100}, {20, 20, 100, 100}, {20, 30, 100, 100}, {200, 1, 0, 0}};
    QWidget *bar = make(0x003);
    for (const auto &c : cases) {
        sendMessage(bar, LABEL_SETRANGE, c.range, 0);
        sendMessage(bar, LABEL_SETVALUE, c.value, 0);
        EXPECT_EQ(prop(bar, "barWidth"), c.barWidth) << c.value << "/" << c.range;
        EXPECT_EQ(prop(bar, "percent"), c.percent) << c.value << "/" << c.range;
    }
}

// With 5 of 20 the fill starts at column 1 and is 25 pixels wide, so column 27 is already
// background. The sampled points keep clear of the percentage text in the middle.
TEST_F(LabelTest, PaintsTheBarAndTheBevel) {
    QWidget *bar = make(0xC03);
    sendMessage(bar, LABEL_SETRANGE, 20, 0);
    sendMessage(bar, LABEL_SETVALUE, 5, 0);
    QImage img = shot(bar);
    const QColor red(255, 0, 0), grey(192, 192, 192);
    EXPECT_EQ(img.pixelColor(3, 3), red);        // inside the filled quarter
    EXPECT_EQ(img.pixelColor(24, 16), red);      // its last column
    EXPECT_EQ(img.pixelColor(27, 16), grey);     // past it
    EXPECT_EQ(img.pixelColor(98, 3), grey);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(128, 128, 128)); // sunken: grey top-left
    EXPECT_EQ(img.pixelColor(101, 19), QColor(Qt::white));

    sendMessage(bar, LABEL_SETINDENTED, 0, 0);
    sendMessage(bar, LABEL_SETRANGE, 0, 0);
    img = shot(bar);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white)); // raised
    EXPECT_EQ(img.pixelColor(98, 3), red);              // range 0: a full bar

    sendMessage(bar, LABEL_SETFRAMED, 0, 0);
    img = shot(bar);
    EXPECT_EQ(img.pixelColor(0, 0), grey); // only the frame colour without the bevel
    // The percentage text sits in the middle.
    bool dark = false;
    // Pure red has a qGray value of 87 and the background 192, so a limit of 60 is passed only by
    // the black text and not by the full red bar behind it.
    for (int x = 30; x < 72; ++x)
        for (int y = 2; y < 18; ++y)
            dark |= qGray(img.pixel(x, y)) < 60;
    EXPECT_TRUE(dark);
}

// Follows each pixmap's owner: the default picture passes to the test, which deletes it, while
// blue and green pass to the control. The test must not delete those two, as the control frees
// blue on replacement and green when it is destroyed.
TEST_F(LabelTest, BitmapsAreOwnedOrHandedBack) {
    QWidget *w = make(LABEL_KIND_BITMAP, QSize(40, 30));
    auto *blue = new QPixmap(10, 10);
    blue->fill(Qt::blue);
    const LResult old = sendMessage(w, LABEL_SETBITMAPKEEP, reinterpret_cast<WParam>(blue), 1);
    ASSERT_NE(old, 0); // the library's own picture, now ours
    delete reinterpret_cast<QPixmap *>(old);
    QImage img = shot(w);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
    // The pixmap is drawn unscaled at the top left corner, so beyond its 10 by 10 pixels the
    // background shows.
    EXPECT_EQ(img.pixelColor(20, 20), QColor(192, 192, 192));

    auto *green = new QPixmap(10, 10);
    green->fill(Qt::green);
    EXPECT_EQ(sendMessage(w, LABEL_SETBITMAP, reinterpret_cast<WParam>(green), 1), 0); // blue is deleted
    EXPECT_EQ(shot(w).pixelColor(5, 5), QColor(Qt::green));
    sendMessage(w, LABEL_SETBITMAP, reinterpret_cast<WParam>(green), 1); // the same one again
    EXPECT_EQ(shot(w).pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(LabelTest, DialogEditorRecords) {
    // The record is released with free(), not delete, and the custom deleter does so even when an
    // assertion leaves the test early.
    std::unique_ptr<CTLINFO, decltype(&std::free)> info(QSSTATICINFO(), &std::free);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->wVersion, 100);
    EXPECT_EQ(info->wCtlTypes, 1);
    EXPECT_STREQ(info->szClass, "LabelCtl");
    EXPECT_STREQ(info->szTitle, "Qs Static Control");
    EXPECT_EQ(info->Type[0].wWidth, 33);
    EXPECT_EQ(info->Type[0].wHeight, 20);
    EXPECT_EQ(info->Type[0].dwStyle, 0x40000000u);
    EXPECT_STREQ(info->Type[0].szDescr, "QsStatic");
    char flags[32];
    // The result is the length without the terminator: "0x50000c03" has 10 characters.
    EXPECT_EQ(QSSTATICFLAGS(0x50000C03, flags, sizeof flags), 10);
    EXPECT_STREQ(flags, "0x50000c03");
}

TEST_F(LabelTest, StyleDialogEditsKindFlagsAndId) {
    CTLSTYLE style{};
    style.wId = 7;
    style.dwStyle = 0x50000000 | LABEL_KIND_TEXT | LABEL_STYLE_INDENTED;
    // Must be queued before QSSTATICSTYLE is called, since that call blocks in the dialog's own
    // event loop; the zero timer fires once that loop is running.
    QTimer::singleShot(0, [] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "QsStatic Control Style...");
        EXPECT_EQ(dialogItem<QLineEdit>(d, 257)->text(), "7");
        EXPECT_TRUE(isDialogButtonChecked(d, 102));
        EXPECT_TRUE(isDialogButtonChecked(d, 106));
        dialogItem<QLineEdit>(d, 257)->setText("42");
        // Button 104 is kind 3, the bar; the next two clicks tick Framed and untick Indented,
        // which was set at the start. OK then writes everything back.
        dialogItem<QRadioButton>(d, 104)->click();
        dialogItem<QCheckBox>(d, 105)->click();
        dialogItem<QCheckBox>(d, 106)->click();
        dialogItem<QPushButton>(d, IDOK)->click();
    });
    // Null callbacks exercise the decimal path both ways: id 7 is shown as "7" and the typed "42"
    // is stored as 42.
    EXPECT_EQ(QSSTATICSTYLE(nullptr, &style, nullptr, nullptr), 1);
    EXPECT_EQ(style.wId, 42);
    EXPECT_EQ(style.dwStyle, 0x50000000u | LABEL_KIND_BAR | LABEL_STYLE_FRAMED);
}

TEST(SetupCtl, SameControlUnderItsOwnClassWithoutTheLaterAdditions) {
    // Kept loaded for the rest of the run: its class stays registered.
    static std::unique_ptr<LoadedModule> setupctl = loadModule("SETUPCTL.DLL");
    ASSERT_TRUE(setupctl);
    EXPECT_EQ(setupctl->symbol("QSMESSAGEBOX"), nullptr);
    EXPECT_EQ(setupctl->symbol("CreateDialogHeader"), nullptr);
    EXPECT_NE(setupctl->symbol("QsStaticInfo"), nullptr);
    QWidget parent;
    QWidget *w = createWindow("QsStatic", &parent, 0x803, 5, "", QRect(0, 0, 50, 10));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("kind").toInt(), LABEL_KIND_BAR);
    auto *pm = new QPixmap(4, 4);
    // In this build the message falls to the default branch, which returns 0 and leaves the pixmap
    // alone, so the test still owns pm and deletes it.
    EXPECT_EQ(sendMessage(w, LABEL_SETBITMAPKEEP, reinterpret_cast<WParam>(pm), 0), 0); // not known here
    delete pm;
    // The range is still its initial 20, so a value of 10 reads as 50 percent.
    sendMessage(w, LABEL_SETVALUE, 10, 0);
    EXPECT_EQ(w->property("percent").toInt(), 50);
}

} // namespace
