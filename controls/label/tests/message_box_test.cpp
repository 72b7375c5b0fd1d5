/*
 * Tests the message box and the dialog template calls from outside. The box tests go through
 * runBox, which queues a callback, opens the modal box and lets the callback inspect it and press
 * a button or key while it is open. Values are copied out of the open box and compared once it has
 * returned. The template tests build a byte template through a handle, then compare the bytes with
 * a written-out layout or feed them to the parser.
 */
#include "controls/label/labelctl.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/gui/dialog_builder.h"

namespace {

using namespace orvel;

// Runs the box; act sees it open (as the active modal window) and presses something.
int16_t runBox(const char *text, const char *caption, uint16_t style, std::function<void(QDialog *)> act) {
    // QSMESSAGEBOX blocks until the box ends, so the callback has to be queued first. The zero
    // timer fires from the box's own event loop, when the dialog is already the active modal
    // widget.
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
        if (d->isVisible()) // a test that failed to end the box must not hang the run
            d->done(-99);
    });
    return QSMESSAGEBOX(0, text, caption, style);
}

// The button ids from left to right.
std::vector<int> buttonIds(QDialog *d) {
    // findChildren follows the object tree, not the screen, so the buttons are sorted by x to get
    // the order a user sees.
    auto buttons = d->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    std::vector<int> ids;
    // Each button carries its id as a decimal object name; a name that is not a number would show
    // up as 0.
    for (auto *b : buttons)
        ids.push_back(b->objectName().toInt());
    return ids;
}

void press(QDialog *d, int id) {
    auto *b = dialogItem<QPushButton>(d, id);
    // A fatal failure leaves only this helper. The box is then still open, and runBox ends it with
    // -99, so the result check fails too.
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

TEST(MessageBox, ButtonsIconsAndDefaultsByStyle) {
    // In most rows the pressed button differs from the default one, so a box that returned its
    // default whatever was clicked would fail. With MB_ABORTRETRYIGNORE and MB_DEFBUTTON3, for
    // example, Ignore is the default but Retry is pressed and expected back.
    const struct {
        uint16_t style;
        std::vector<int> ids;
        bool icon;
        int defaultId, pressed;
    } cases[] = {
        {MB_OK, {IDOK}, false, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, true, IDOK, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, false, IDIGNORE, IDRETRY},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, false, IDNO, IDYES},
        {MB_YESNO | MB_ICONHAND, {IDYES, IDNO}, true, IDYES, IDNO},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, false, IDRETRY, IDRETRY}, // no third: the first
        {0x0F | 0x60, {IDOK}, false, IDOK, IDOK},                                   // unknown: OK, no icon
        {MB_ICONBOMB, {IDOK}, true, IDOK, IDOK},
    };
    for (const auto &c : cases) {
        std::vector<int> ids;
        bool icon = false;
        int defaultId = 0;
        const int16_t result = runBox("Text", "Title", c.style, [&](QDialog *d) {
            ids = buttonIds(d);
            // The icon is a label with id 3001 that exists only when the style asks for a known
            // icon, so its presence is the test.
            icon = dialogItem<QLabel>(d, 3001) != nullptr;
            // defaultId stays 0 when no button is the default, which matches no row of the table.
            for (int id : ids)
                if (dialogItem<QPushButton>(d, id)->isDefault())
                    defaultId = id;
            // This ends the box, so everything read from its widgets has to be read before it.
            press(d, c.pressed);
        });
        EXPECT_EQ(ids, c.ids) << std::hex << c.style;
        EXPECT_EQ(icon, c.icon) << std::hex << c.style;
        EXPECT_EQ(defaultId, c.defaultId) << std::hex << c.style;
        EXPECT_EQ(result, c.pressed) << std::hex << c.style;
    }
}

TEST(MessageBox, TextsCaptionAndIconPixels) {
    QString title, texts, message;
    QImage icon;
    // The low digit 3 selects Yes, No and Cancel, and 0x50 selects the icon. The null caption is
    // what makes the title "Error" below.
    runBox("Something went wrong.", nullptr, 0x53, [&](QDialog *d) {
        title = d->windowTitle();
        // The texts are joined from left to right with a bar after each, so one comparison covers
        // wording, mnemonics and order.
        for (int id : buttonIds(d))
            texts += dialogItem<QPushButton>(d, id)->text() + "|";
        message = dialogItem<QLabel>(d, 3019)->text();
        icon = dialogItem<QLabel>(d, 3001)->pixmap().toImage();
        press(d, IDCANCEL);
    });
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(texts, "&Yes|&No|Cancel|");
    EXPECT_EQ(message, "Something went wrong.");
    // The size is asserted first, because the pixel read below needs an image that reaches (12,
    // 22).
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_LT(qGray(icon.pixel(12, 22)), 60); // the bomb's black body
}

TEST(MessageBox, OnlyAButtonOrEscapeEndsIt) {
    bool stillOpen = false;
    const int16_t result = runBox("Close me", "Orvel 2.0", MB_YESNO, [&](QDialog *d) {
        QTest::keyClick(d, Qt::Key_F4, Qt::AltModifier);
        d->close(); // the window manager's close
        // Taken before Return is pressed, since Return ends the box and would make it invisible in
        // any case.
        stillOpen = d->isVisible();
        // MB_YESNO names no default, so the first button has it and Return gives IDYES.
        QTest::keyClick(d, Qt::Key_Return); // the default button
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDYES);
}

// Escape is Cancel where there is one; a box with one button takes it as that button; a box
// with several answers and no Cancel stays open (-99: ended by the test).
TEST(MessageBox, EscapeIsCancelOrTheOnlyButton) {
    // The second column is what runBox returns. With MB_YESNO, Escape leaves the box visible, so
    // runBox closes it with -99; with MB_OKCANCEL, Escape itself ends it with IDCANCEL.
    const struct {
        uint16_t style;
        int result;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONASTERISK, IDOK},
        {MB_ICONBOMB, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_YESNO, -99},
        {MB_ABORTRETRYIGNORE, -99},
    };
    for (const auto &c : cases) {
        const int16_t result = runBox("Select an area to perform the effect.", "Effects", c.style, [](QDialog *d) {
            // A typed key goes to the widget with the focus, normally a button, and reaches the
            // dialog only if that widget ignores it. The dialog is the fallback when nothing has
            // the focus.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : d, Qt::Key_Escape);
        });
        EXPECT_EQ(result, c.result) << std::hex << c.style;
    }
}

TEST(MessageBox, HeightFollowsTheLines) {
    // Opens a box just to measure it. It presses OK, so the style must be one that has an OK
    // button.
    auto heightOf = [](const char *text, uint16_t style) {
        int h = 0;
        QSize base;
        runBox(text, "Orvel 2.0", style, [&](QDialog *d) {
            h = d->height();
            press(d, IDOK);
        });
        return h;
    };
    // Expected heights are worked out in dialog units and converted with the application font's
    // base units, so the test does not depend on the font installed.
    const QSize base = dialogBaseUnits(QApplication::font());
    auto unitsTall = [&](int du) { return dialogUnitsToPixels(QRect(0, 0, 0, du), base).height(); };
    EXPECT_EQ(heightOf("one\ntwo\nthree", MB_OK), unitsTall(3 * 8 + 38));
    EXPECT_EQ(heightOf("one", MB_OK), unitsTall(8 + 38));
    // The icon is taller than one line: it sets the height.
    const int iconUnits = (32 * 8 + base.height() - 1) / base.height();
    EXPECT_EQ(heightOf("one", MB_OK | MB_ICONASTERISK), unitsTall(iconUnits + 38));
    // A line far wider than the screen's share counts as several.
    EXPECT_GT(heightOf(std::string(400, 'w').c_str(), MB_OK), unitsTall(2 * 8 + 38));
}

// Reads the template bytes of a handle.
std::vector<uint8_t> bytesOf(DLGTEMPLATEHANDLE h) {
    // The bytes are copied, so the result stays usable after the handle is freed. A handle that
    // cannot be locked gives an empty vector.
    uint32_t size = 0;
    const uint8_t *p = LOCKDIALOGTEMPLATE(h, &size);
    return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
}

TEST(DialogTemplate, ExactByteLayout) {
    DLGTEMPLATEHANDLE h = CREATEDIALOGHEADER(0x90C80080, 0, 0x0102, -2, 200, 60, "", nullptr, "Cap");
    ASSERT_NE(h, 0u);
    // Numbers are stored low byte first: four bytes of style, one count byte, then x, y, width and
    // height in two bytes each, here 0x0102, -2, 200 and 60. Three zero-terminated strings follow,
    // and a null string is stored like an empty one, as a single zero. The count byte already
    // reads 1 before an item is added.
    const std::vector<uint8_t> header = {0x80, 0x00, 0xC8, 0x90, 1,    0x02, 0x01, 0xFE, 0xFF,
                                         200,  0,    60,   0,    0,    0,    'C',  'a',  'p', 0};
    EXPECT_EQ(bytesOf(h), header);
    // The two calls cover both ways to name an item: a small kind number, which brings its own
    // class and style, and a full style with an explicit class.
    ASSERT_EQ(CREATEDIALOGITEM(h, 3019, 21, 0, 8, 9, 100, 8, "Hi", 0), 1);
    ASSERT_EQ(CREATEDIALOGITEM(h, 0x1234, 0x50010003, DLGCLASS_BUTTON, 1, 2, 3, 4, nullptr, 5), 1);
    ASSERT_EQ(ENDDIALOGHEADER(h), 1);
    std::vector<uint8_t> expected = header;
    // After two items the count byte is the only header byte that has changed.
    expected[4] = 2;
    // An item is its rectangle in four 16-bit numbers, a 16-bit id, a 32-bit style, a class byte,
    // the zero-terminated text and one last byte. 3019 is 0x0BCB and so appears as CB 0B; the
    // final argument 5 ends the second item.
    const std::vector<uint8_t> items = {
        8, 0, 9, 0, 100, 0, 8, 0, 0xCB, 0x0B, 0x00, 0x00, 0x00, 0x50, 0x82, 'H', 'i', 0, 0,
        1, 0, 2, 0, 3, 0, 4, 0, 0x34, 0x12, 0x03, 0x00, 0x01, 0x50, 0x80, 0, 5};
    expected.insert(expected.end(), items.begin(), items.end());
    EXPECT_EQ(bytesOf(h), expected);
    FREEDIALOGTEMPLATE(h);
    EXPECT_EQ(LOCKDIALOGTEMPLATE(h, nullptr), nullptr);
}

TEST(DialogTemplate, ItemKindsMapToClassAndStyle) {
    // The last row uses a number outside the known kinds and expects the same class and style as
    // kind 21.
    const struct {
        uint32_t kind;
        uint8_t classCode;
        uint32_t style;
    } cases[] = {
        {0, 0x80, 0x50010002}, {1, 0x82, 0x50000003}, {2, 0x82, 0x50000004}, {3, 0x82, 0x50000007},
        {4, 0x82, 0x50000000}, {5, 0x81, 0x50B101C4}, {6, 0x83, 0x50A00003}, {7, 0x84, 0x50000001},
        {8, 0x84, 0x50000000}, {9, 0x80, 0x50010007}, {10, 0x80, 0x50010000}, {11, 0x80, 0x50010004},
        {12, 0x80, 0x50010001}, {13, 0x80, 0x50010022}, {14, 0x80, 0x50010006}, {15, 0x81, 0x50810005},
        {16, 0x81, 0x50810006}, {17, 0x81, 0x50810000}, {18, 0x83, 0x50A00001}, {19, 0x82, 0x50000001},
        {20, 0x82, 0x50000002}, {21, 0x82, 0x50000000}, {99, 0x82, 0x50000000},
    };
    for (const auto &c : cases) {
        DLGTEMPLATEHANDLE h = CREATEDIALOGHEADER(0, 0, 0, 0, 10, 10, "", "", "");
        ASSERT_EQ(CREATEDIALOGITEM(h, 1, c.kind, 0, 0, 0, 1, 1, "", 0), 1);
        ENDDIALOGHEADER(h);
        const std::vector<uint8_t> b = bytesOf(h);
        // This comes to 16, the offset of the first item. Its style starts 10 bytes further on,
        // after the rectangle and the id, and its class byte 14 bytes on.
        const size_t item = 4 + 1 + 8 + 3; // header with three empty strings
        const uint32_t style = b[item + 10] | b[item + 11] << 8 | b[item + 12] << 16 | uint32_t(b[item + 13]) << 24;
        EXPECT_EQ(b[item + 14], c.classCode) << c.kind;
        EXPECT_EQ(style, c.style) << c.kind;
        // Reading the bytes back through the parser shows that writer and reader agree on where an
        // item ends.
        auto parsed = parseDialogTemplate(b.data(), b.size());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->items.size(), 1u);
        FREEDIALOGTEMPLATE(h);
    }
}

TEST(DialogTemplate, FailuresReleaseTheTemplate) {
    // Handle 0 and a handle that was never given out are both refused with 0.
    EXPECT_EQ(CREATEDIALOGITEM(0, 1, 10, 0, 0, 0, 1, 1, "", 0), 0);
    EXPECT_EQ(ENDDIALOGHEADER(12345), 0);
    DLGTEMPLATEHANDLE h = CREATEDIALOGHEADER(0, 0, 0, 0, 10, 10, "", "", "");
    // Fills the template to 255 items, the largest number one byte can hold.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(CREATEDIALOGITEM(h, uint16_t(i), 10, 0, 0, 0, 1, 1, "", 0), 1);
    EXPECT_EQ(CREATEDIALOGITEM(h, 999, 10, 0, 0, 0, 1, 1, "", 0), 0); // the count is one byte
    // The refused item has released the whole template, so the handle is dead and the caller has
    // nothing left to free.
    EXPECT_EQ(LOCKDIALOGTEMPLATE(h, nullptr), nullptr);
    EXPECT_EQ(ENDDIALOGHEADER(h), 0);
}

} // namespace
