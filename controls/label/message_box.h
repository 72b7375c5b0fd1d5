// The message box's layout and icons, shared by QSMESSAGEBOX and its tests.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace orvel {

constexpr int kMessageIconId = 3001;
constexpr int kMessageTextId = 3019;

struct MessageBoxButton {
    int id;
    const char *text;
};

// Everything in dialog units.
struct MessageBoxLayout {
    QRect box;
    QString iconName; // empty without an icon
    QRect icon;
    QRect text;
    int lines = 0;
    std::vector<MessageBoxButton> buttons;
    std::vector<QRect> buttonRects;
    int defaultButton = 0; // index into buttons
};

MessageBoxLayout layoutMessageBox(const QString &text, const QString &caption, uint16_t style, const QFont &font,
                                  QSize screen);

// "ICONHAND", "ICONQUESTION", "ICONEXCLAMATION", "ICONASTERISK", "ICONBOMB": drawn here, 32 × 32.
QPixmap messageBoxIcon(const QString &name);

} // namespace orvel
