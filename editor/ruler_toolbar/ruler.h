// "OrvelRuler": the 26-pixel strip above a data window with a labelled tick every 100 pixels and
// ten divisions between them. Labels are the frame under each major tick, asked of the data
// window, in the document's status format; the ruler follows the data window's scroll and zoom.
#pragma once

#include <QStringList>
#include <QWidget>

#include "editor/core/ruler_messages.h"
#include "platform/gui/window_message.h"

namespace orvel::editor {

class DataWindow;

inline constexpr int kRulerHeightPixels = 26;

class Ruler : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    Ruler(QWidget *parent, DataWindow *data);

    // The messages of ruler_messages.h.
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // The labels of the major ticks from left to right, as they are drawn now.
    QStringList labels() const;

    static constexpr int kMajorSpacing = 100;
    static constexpr int kMinorDivisions = 10;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DataWindow *data_;
};

} // namespace orvel::editor
