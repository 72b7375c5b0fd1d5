/*
 * Checks the rounding arithmetic, the menu lookups and the dialog templates. The dialog tests
 * share one hand-built byte image: the first parses it and cuts it short at every length, the
 * second adds two controls to the parsed result and runs a real TemplateDialog from it. That
 * second test records each WM_COMMAND its procedure receives, and its steps depend on one another,
 * because the recorded list and the control states carry over until they are cleared or changed.
 */
#include "platform/gui/dialog_builder.h"
#include "platform/gui/gdi_helpers.h"
#include "platform/gui/menu_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace orvel;

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsFailures) {
    const struct {
        int32_t a, b, c, result;
    } cases[] = {
        {10, 1, 4, 3},     {-10, 1, 4, -3},  {10, -1, 4, -3},  {-10, -1, 4, 3},  {9, 1, 4, 2},
        {7, 1, 2, 4},      {-7, 1, 2, -4},   {10, 1, -4, -3},  {1, 1, 0, -1},
        {std::numeric_limits<int32_t>::max(), 2, 2, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::max(), 2, 1, -1},
        {100000, 100000, 1000, 10000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MenuHelpers, ItemsByIdAndPopupsByText) {
    QMenuBar bar;
    QMenu *file = bar.addMenu("&File");
    QMenu *edit = bar.addMenu("&Edit");
    // The doubled & is a literal one, so this pop-up is found below as "Recent & Old". It sits
    // inside File, which makes the lookups of it and of item 151 go through nested menus.
    QMenu *recent = file->addMenu("&Recent && Old");
    addMenuCommand(file, "&Open...", 101);
    addMenuCommand(recent, "One", 151);
    addMenuCommand(edit, "&Undo\tCtrl+Z", 200);

    EXPECT_EQ(findPopupMenu(&bar, "Edit"), edit);
    EXPECT_EQ(findPopupMenu(&bar, "&file"), file);
    EXPECT_EQ(findPopupMenu(&bar, "Recent & Old"), recent);
    EXPECT_EQ(findPopupMenu(&bar, "View"), nullptr);
    EXPECT_EQ(menuTextWithoutMnemonic("Save &As...\tF12"), "Save As...");
    EXPECT_EQ(findMenuItemByText(&bar, "undo"), findMenuItem(&bar, 200));
    EXPECT_EQ(findMenuItemByText(&bar, "One"), findMenuItem(&bar, 151));

    ASSERT_NE(findMenuItem(&bar, 151), nullptr);
    EXPECT_EQ(findMenuItem(&bar, 151)->text(), "One");
    // The returned value is the state before the call: 1 here because a new item is enabled, then
    // 0 two lines down because this call grayed it.
    EXPECT_EQ(grayMenuItem(&bar, 200), 1);
    EXPECT_FALSE(findMenuItem(&bar, 200)->isEnabled());
    EXPECT_EQ(enableMenuItem(&bar, 200, true), 0);
    EXPECT_EQ(checkMenuItem(&bar, 151, true), 0);
    EXPECT_TRUE(findMenuItem(&bar, 151)->isChecked());
    EXPECT_EQ(enableMenuItem(&bar, 999, true), -1);
}

// A little-endian byte image of a 16-bit dialog template.
struct TemplateBytes {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    // The low byte goes first: 3019 is 0x0BCB and is stored as CB 0B. u32 puts the low half first
    // in the same way.
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void str(const char *s) {
        while (*s)
            u8(static_cast<uint8_t>(*s++));
        u8(0);
    }
    void rect(int x, int y, int cx, int cy) { u16(x), u16(y), u16(cx), u16(cy); }
};

TemplateBytes twoItemTemplate() {
    TemplateBytes t;
    // The sum of WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME and DS_SETFONT. The
    // last one is why a point size and a font face follow the caption.
    t.u32(0x90C800C0); // with DS_SETFONT
    t.u8(2);
    t.rect(10, 20, 160, 60);
    t.str("");
    t.str("");
    t.str("Caption");
    t.u16(8);
    t.str("Helv");
    t.rect(8, 8, 100, 8);
    t.u16(3019);
    t.u32(0x50000000);
    // WS_CHILD and WS_VISIBLE; the OK button below adds WS_TABSTOP and a low bit of 1, which makes
    // it the default button.
    t.u8(0x82);
    t.str("Some text");
    t.u8(0);
    t.rect(60, 40, 28, 14);
    t.u16(1);
    t.u32(0x50010001);
    t.u8(0x80);
    t.str("OK");
    // The count of creation data bytes that follow. The parser has to read past them although the
    // test expects nothing from them.
    t.u8(2);
    t.u8(0xAA), t.u8(0xBB); // creation data
    return t;
}

TEST(DialogBuilder, ParsesTheByteTemplateAndRejectsTruncation) {
    TemplateBytes t = twoItemTemplate();
    auto parsed = parseDialogTemplate(t.b.data(), t.b.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->caption, "Caption");
    EXPECT_EQ(parsed->rect, QRect(10, 20, 160, 60));
    EXPECT_EQ(parsed->pointSize, 8);
    EXPECT_EQ(parsed->fontFace, "Helv");
    ASSERT_EQ(parsed->items.size(), 2u);
    EXPECT_EQ(parsed->items[0].className, "static");
    EXPECT_EQ(parsed->items[0].id, 3019);
    EXPECT_EQ(parsed->items[0].text, "Some text");
    EXPECT_EQ(parsed->items[1].className, "button");
    EXPECT_EQ(parsed->items[1].style, 0x50010001u);
    EXPECT_EQ(parsed->items[1].rect, QRect(60, 40, 28, 14));
    // Every proper prefix must be refused, even the one that lacks only the final creation data
    // byte.
    for (size_t cut = 0; cut < t.b.size(); ++cut)
        EXPECT_FALSE(parseDialogTemplate(t.b.data(), cut)) << cut;
}

TEST(DialogBuilder, ControlsCarryTheirIdsAndReportCommands) {
    TemplateBytes t = twoItemTemplate();
    auto parsed = parseDialogTemplate(t.b.data(), t.b.size());
    ASSERT_TRUE(parsed);
    // The 3 in the low style bits makes this button a check box, which the QCheckBox cast further
    // down relies on.
    parsed->items.push_back({QRect(8, 30, 50, 10), 105, WS_CHILD | WS_VISIBLE | 3, "button", "F&ramed"});
    parsed->items.push_back({QRect(8, 44, 50, 10), 257, WS_CHILD, "edit", "12"});

    // Declared before the dialog because its procedure holds references to both variables and
    // already runs inside the constructor.
    std::vector<std::pair<uint16_t, uint16_t>> commands;
    bool initialised = false;
    TemplateDialog dlg(*parsed, nullptr, [&](TemplateDialog &d, uint32_t msg, WParam w, LParam) {
        if (msg == WM_INITDIALOG) {
            // The controls must exist before WM_INITDIALOG arrives, so looking one up here checks
            // that order.
            initialised = d.item(3019) != nullptr;
            return true;
        }
        if (msg == WM_COMMAND) {
            commands.emplace_back(commandId(w), commandNotify(w));
            if (commandId(w) == IDOK)
                d.endDialog(IDOK);
            return true;
        }
        return false;
    });
    EXPECT_TRUE(initialised);
    EXPECT_EQ(dlg.windowTitle(), "Caption");
    // The template's position of 10, 20 plays no part; only its 160 by 60 units set the size.
    EXPECT_EQ(dlg.size(), dialogUnitsToPixels(QRect(0, 0, 160, 60), dlg.baseUnits()).size());
    EXPECT_EQ(dialogItemText(&dlg, 3019), "Some text");
    ASSERT_NE(dialogItem<QPushButton>(&dlg, 1), nullptr);
    EXPECT_TRUE(dialogItem<QPushButton>(&dlg, 1)->isDefault());
    EXPECT_EQ(dialogItem<QPushButton>(&dlg, 1)->geometry(), dialogUnitsToPixels(QRect(60, 40, 28, 14), dlg.baseUnits()));
    EXPECT_FALSE(dialogItem(&dlg, 257)->isVisibleTo(&dlg)); // no WS_VISIBLE

    bool ok = true;
    EXPECT_EQ(dialogItemInt(&dlg, 257, &ok), 12);
    EXPECT_TRUE(ok);
    // A leading number is not enough: the whole text must be an integer, so "12x" gives 0 and
    // clears ok.
    setDialogItemText(&dlg, 257, "12x");
    EXPECT_EQ(dialogItemInt(&dlg, 257, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(setDialogItemInt(&dlg, 257, -40));
    EXPECT_EQ(dialogItemText(&dlg, 257), "-40");
    EXPECT_TRUE(enableDialogItem(&dlg, 257, false));
    EXPECT_FALSE(dialogItem(&dlg, 257)->isEnabled());
    EXPECT_FALSE(enableDialogItem(&dlg, 4242, false));
    ASSERT_FALSE(commands.empty());
    // Setting the number to -40 changed the edit's text and so sent EN_CHANGE; disabling the
    // control afterwards added no command.
    EXPECT_EQ(commands.back(), std::make_pair(uint16_t(257), EN_CHANGE));
    commands.clear();

    // Checking from code sends no command, which the count of exactly two after the two clicks
    // below confirms.
    checkDialogButton(&dlg, 105, true);
    EXPECT_TRUE(isDialogButtonChecked(&dlg, 105));
    // The box was checked just before, so this click turns it off and reports BN_CLICKED.
    dialogItem<QCheckBox>(&dlg, 105)->click();
    EXPECT_FALSE(isDialogButtonChecked(&dlg, 105));
    dialogItem<QPushButton>(&dlg, 1)->click();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], std::make_pair(uint16_t(105), BN_CLICKED));
    EXPECT_EQ(commands[1], std::make_pair(uint16_t(1), BN_CLICKED));
    // The procedure answered the OK click with endDialog, whose code becomes the dialog's result.
    EXPECT_EQ(dlg.result(), IDOK);

    // Escape and the close button arrive as IDCANCEL unless the procedure keeps WM_CLOSE.
    commands.clear();
    dlg.show();
    dlg.close();
    // The procedure returns false for WM_CLOSE, so closing falls back to a single IDCANCEL
    // command.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, IDCANCEL);
}

} // namespace
