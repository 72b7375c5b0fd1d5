/*
 * Paints the tick strip and its labels. Each paint asks labels() for the texts, which in turn asks
 * the data window for the frame under every major tick. No position is kept here, so the ruler
 * messages need only request a repaint.
 */
#include "ruler.h"

#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "position_format.h"

#include <QPainter>

namespace orvel::editor {

namespace {
const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);
} // namespace

Ruler::Ruler(QWidget *parent, DataWindow *data) : QWidget(parent), data_(data) {
    setObjectName(QString::fromLatin1(kRulerClass));
    setProperty("windowClass", QString::fromLatin1(kRulerClass));
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // widget; its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LResult Ruler::message(uint32_t msg, WParam, LParam) {
    switch (msg) {
    case RWM_LAYOUT:
    case RWM_REDRAW:
    case RWM_VIEWMOVED:
        // update() only queues a paint, so several messages in a row end in one redraw.
        update();
        return 0;
    default:
        return 0;
    }
}

QStringList Ruler::labels() const {
    QStringList out;
    const SampleDocument *doc = data_ ? data_->document() : nullptr;
    if (!doc)
        return out;
    const PositionParams params = positionParams(*doc, editor().settings.smpteFormat);
    for (int x = 0; x < width(); x += kMajorSpacing) {
        const LResult frame = sendMessage(data_, DWM_PIXELTOFRAME, 0, x);
        // A negative answer is raised to 0 before the cast, since -1 would turn into 4294967295.
        out << QString::fromStdString(formatPosition(static_cast<uint32_t>(std::max<LResult>(frame, 0)), params, true));
    }
    return out;
}

void Ruler::paintEvent(QPaintEvent *) {
    const int w = width(), h = height();
    QPainter p(this);
    p.fillRect(rect(), kFace);
    // The upper part with its border, and the band along the bottom.
    p.setPen(kShadow);
    p.drawRect(QRect(1, 1, w - 3, h - 15 - 1));
    p.fillRect(QRect(1, h - 12, w - 2, 12), kFace);
    p.setPen(Qt::black);
    p.drawLine(0, h - 1, w - 1, h - 1);
    // The 3-D edge: white highlight at the top and left, grey at the right.
    p.setPen(Qt::white);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 2);
    p.setPen(kShadow);
    p.drawLine(w - 1, 0, w - 1, h - 2);

    // Small enough that the labels stay clear of the minor ticks below them.
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    const QStringList texts = labels();
    const int minorStep = kMajorSpacing / kMinorDivisions;
    // This steps exactly as labels() does, so texts[i] belongs to tick i: a width of 250 gives x
    // 0, 100 and 200.
    for (int i = 0, x = 0; x < w; ++i, x += kMajorSpacing) {
        p.setPen(Qt::black);
        p.drawLine(x, h - 15, x, 1);
        p.setPen(Qt::white);
        p.drawLine(x + 1, h - 15, x + 1, 1);
        for (int k = 1; k <= kMinorDivisions; ++k) {
            const int mx = x + k * minorStep;
            p.setPen(Qt::black);
            p.drawLine(mx, h - 17, mx, h - 15);
            p.setPen(Qt::white);
            p.drawLine(mx + 1, h - 17, mx + 1, h - 15);
        }
        // Without a document the list is empty and the ticks stand unlabelled.
        if (i < texts.size()) {
            p.setPen(Qt::black);
            p.drawText(QRect(x + 3, 0, kMajorSpacing - 4, h - 17), Qt::AlignLeft | Qt::AlignTop, texts[i]);
        }
    }
}

} // namespace orvel::editor
