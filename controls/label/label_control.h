// The LabelCtl window: kind, bevel flags, text, font, bitmap and the percentage bar. Its state is
// readable through Qt properties so that tools and tests need no symbols from the library.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include "platform/gui/window_message.h"

namespace orvel {

class LabelControl : public QWidget, public MessageWindow {
    Q_OBJECT
    Q_PROPERTY(int kind READ kind)
    Q_PROPERTY(bool indented READ indented)
    Q_PROPERTY(bool framed READ framed)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(int textBufferSize READ textBufferSize)
    Q_PROPERTY(int range READ range)
    Q_PROPERTY(int value READ value)
    Q_PROPERTY(int percent READ percent)
    Q_PROPERTY(int barWidth READ barWidth)

public:
    LabelControl(QWidget *parent, uint32_t style, int id, const QString &text);
    ~LabelControl() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    int kind() const { return kind_; }
    bool indented() const { return indented_; }
    bool framed() const { return framed_; }
    QString text() const { return QString::fromUtf8(text_); }
    int textBufferSize() const { return textBufferSize_; }
    int range() const { return range_; }
    int value() const { return value_; }
    int percent() const;
    int barWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintIf(LParam lParam);
    QPixmap *replaceBitmap(WParam handle);

    int kind_;
    QByteArray text_;
    int textBufferSize_ = 80;
    QPixmap *bitmap_; // owned
    QColor barColour_{255, 0, 0};
    uint16_t range_ = 20;
    uint16_t value_ = 15;
    QColor frameColour_{192, 192, 192};
    QColor backgroundColour_{192, 192, 192};
    bool indented_;
    bool framed_;
};

} // namespace orvel
