/*
 * Draws and drives a small control that shows a bevelled frame, a line of text, a pixmap or a
 * percentage bar. State changes arrive through message(), which stores the new field and then, if
 * asked, requests a repaint; paintEvent() later reads the fields and draws according to kind_.
 * percent() and barWidth() derive the bar's caption and fill from the same two fields, so both
 * treat a zero range as full. The control owns bitmap_ throughout, and the message that replaces
 * it settles whether the old pixmap is deleted or handed to the sender.
 */
#include "label_control.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "platform/gui/dialog_builder.h"
#include "platform/gui/gdi_helpers.h"
#include "labelctl.h"

namespace orvel {

namespace {

// The library's own picture for a bitmap label that was given none: a small waveform on grey.
QPixmap *defaultBitmap() {
    auto *pm = new QPixmap(32, 32);
    pm->fill(lightGrey());
    QPainter p(pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(2, 2, 28, 28), Qt::black);
    QPainterPath wave;
    wave.moveTo(3, 16);
    // The swing fades from 10 pixels at x = 3 to about 1.3 at x = 29, where the factor is 1 - 26 /
    // 30, so the curve stays inside the black square.
    for (int x = 3; x <= 29; ++x)
        wave.lineTo(x, 16 - 10 * std::sin((x - 3) * 0.6) * (1.0 - (x - 3) / 30.0));
    p.setPen(QPen(QColor(0, 255, 0), 1.5));
    p.drawPath(wave);
    return pm;
}

} // namespace

LabelControl::LabelControl(QWidget *parent, uint32_t style, int id, const QString &text)
    : QWidget(parent), kind_(style & LABEL_STYLE_KIND_MASK),
      // The text given at creation wins over the placeholder the control starts with.
      text_(text.isEmpty() ? QByteArray("Test Text") : text.toUtf8()), bitmap_(defaultBitmap()),
      indented_(style & LABEL_STYLE_INDENTED), framed_(style & LABEL_STYLE_FRAMED) {
    setObjectName(QString::number(id));
    // Counts UTF-8 bytes plus a terminator, but never under 80: the 9 bytes of "Test Text" still
    // give 80, while 120 bytes give 121.
    textBufferSize_ = std::max<int>(80, static_cast<int>(text_.size()) + 1);
    setCursor(Qt::ArrowCursor);
}

LabelControl::~LabelControl() { delete bitmap_; }

// A zero range is answered before the division, and values at or above the range stop at 100. The
// division truncates: 15 of 20 gives 75, 1 of 200 gives 0.
int LabelControl::percent() const {
    if (range_ == 0 || value_ >= range_)
        return 100;
    return value_ * 100 / range_;
}

// One pixel on each side is left for the outline, so a width of 102 gives 100 to fill and 5 of 20
// fills 25. Widths under 2 give 0 rather than a negative size.
int LabelControl::barWidth() const {
    const int full = std::max(0, width() - 2);
    if (range_ != 0 && value_ < range_)
        return full * value_ / range_;
    return full;
}

void LabelControl::repaintIf(LParam lParam) {
    if (lParam)
        update();
}

// Only swaps the pointers; the caller must delete the returned pixmap or pass it on. A zero handle
// leaves bitmap_ null, which paintEvent() checks for.
QPixmap *LabelControl::replaceBitmap(WParam handle) {
    QPixmap *old = bitmap_;
    bitmap_ = reinterpret_cast<QPixmap *>(handle);
    return old;
}

LResult LabelControl::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case LABEL_SETINDENTED:
        indented_ = wParam != 0;
        repaintIf(lParam);
        return 0;
    case LABEL_SETKIND:
        kind_ = static_cast<int>(wParam & LABEL_STYLE_KIND_MASK);
        repaintIf(lParam);
        return 0;
    case LABEL_SETFRAMED:
        framed_ = wParam != 0;
        repaintIf(lParam);
        return 0;
    case LABEL_SETBITMAP:
        // Handing the control its own bitmap again must not delete the one it keeps.
        if (QPixmap *old = replaceBitmap(wParam); old != bitmap_)
            delete old;
        if (lParam)
            repaint();
        return 0;
#ifndef ORVEL_SETUPCTL
    case LABEL_SETBITMAPKEEP: {
        QPixmap *old = replaceBitmap(wParam);
        if (lParam)
            repaint();
        return static_cast<LResult>(reinterpret_cast<uintptr_t>(old));
    }
#endif
    case LABEL_SETFONT:
    case WM_SETFONT:
        if (const auto *font = reinterpret_cast<const QFont *>(wParam))
            setFont(*font);
        else
            setFont(parentWidget() ? parentWidget()->font() : QApplication::font());
        repaintIf(lParam);
        return 0;
    // The parameters trade roles here: lParam carries the string, so wParam is the repaint flag.
    // textBufferSize_ only grows, so a shorter text later leaves it unchanged.
    case LABEL_SETTEXT: {
        const char *s = reinterpret_cast<const char *>(lParam);
        text_ = s ? QByteArray(s) : QByteArray();
        // The buffer grows to hold a long text rather than cutting it.
        if (text_.size() + 1 > textBufferSize_)
            textBufferSize_ = static_cast<int>(text_.size()) + 1;
        if (wParam)
            update();
        return 0;
    }
    case LABEL_SETRANGE:
        range_ = static_cast<uint16_t>(wParam);
        repaintIf(lParam);
        return 0;
    case LABEL_SETVALUE:
        value_ = static_cast<uint16_t>(wParam);
        repaintIf(lParam);
        return 0;
    case WM_COMMAND:
        return sendMessage(parentWidget(), msg, wParam, lParam);
    default:
        return 0;
    }
}

void LabelControl::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect r = rect();
    switch (kind_) {
    case LABEL_KIND_FRAME:
        drawBevel(p, r, indented_);
        return;
    case LABEL_KIND_TEXT: {
        p.fillRect(r, lightGrey());
        if (framed_)
            drawBevel(p, r, indented_);
        const int lineHeight = fontMetrics().height();
        p.setPen(Qt::black);
        p.drawText(QRect(0, (height() - lineHeight) / 2, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                   text());
        return;
    }
    case LABEL_KIND_BITMAP:
        p.fillRect(r, backgroundColour_);
        if (bitmap_)
            p.drawPixmap(0, 0, *bitmap_);
        if (framed_)
            drawBevel(p, r, indented_);
        return;
    case LABEL_KIND_BAR:
    default: {
        p.setPen(frameColour_);
        p.setBrush(backgroundColour_);
        // Qt draws a one-pixel outline one column and row beyond the rectangle's size, so it is
        // shrunk by one to keep the right and bottom edges visible.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.fillRect(QRect(1, 1, barWidth(), std::max(0, height() - 2)), barColour_);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("%1 %").arg(percent()));
        if (framed_)
            drawBevel(p, r, indented_);
        return;
    }
    }
}

} // namespace orvel
