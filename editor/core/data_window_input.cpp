// The data window's selection and cursor: the mouse (selecting, channel choice, extending with the
// right button, dragging onto another window), the keys, select all, and the reports of every
// change to the frame and the effect modules.
#include "data_window.h"

#include "commands.h"
#include "document_window.h"
#include "drag_options.h"
#include "editor_state.h"
#include "effect_events.h"
#include "frame_messages.h"
#include "platform/gui/gdi_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace orvel::editor {

namespace {

bool stereo(const DataView &v) { return v.channels == 2; }

// Walks up from the innermost widget under the point, so a hit on a child of a data window, such
// as a scroll bar, still finds that window. Gives null when the point is over no data window of
// this application.
DataWindow *dataWindowAt(const QPoint &globalPos) {
    for (QWidget *w = QApplication::widgetAt(globalPos); w; w = w->parentWidget())
        if (auto *data = qobject_cast<DataWindow *>(w))
            return data;
    return nullptr;
}

// The maximised state belongs to the MDI sub-window around the document window, not to the data
// window itself. Without such a parent the answer is false.
bool maximized(const DataWindow *data) {
    auto *docWindow = qobject_cast<DocumentWindow *>(data->parentWidget());
    QMdiSubWindow *sub = docWindow ? docWindow->subWindow() : nullptr;
    return sub && sub->isMaximized();
}

} // namespace

// ---- Selection and cursor ---------------------------------------------------------------------------

void DataWindow::reportSelection() {
    // The message carries a pointer to this local array, so it has to be sent, not posted: the
    // receiver must read the two ends before the function returns. Without a selection both ends
    // are -1.
    int32_t range[2] = {view_.selStart, view_.selEnd};
    sendMessage(frameWidget(), FWM_SHOWSELECTION, 0, reinterpret_cast<LParam>(range));
}

void DataWindow::reportCursor() { sendMessage(frameWidget(), FWM_SHOWCURSOR, 0, view_.cursorPos); }

// Takes the ends in either order, cuts them to the sound and leaves the cursor on the last
// selected frame. With 1000 frames, (1200, 900) becomes 900..999 with the cursor at 999. A range
// wholly outside the sound, such as (-1, -1), or a sound without frames clears the selection
// instead, and the cursor then stays where it was.
void DataWindow::setSelection(int32_t start, int32_t end) {
    if (start > end)
        std::swap(start, end);
    const int32_t frames = lastFrame();
    if (frames <= 0 || end < 0 || start >= frames) {
        clearSelection();
        return;
    }
    start = std::max(start, 0);
    end = std::min(end, frames - 1);
    showSelection(start, end);
    setCursorFrame(end);
}

// Takes an ordered selection inside the sound: the record, the changed columns, the status fields.
void DataWindow::showSelection(int32_t start, int32_t end) {
    // The old range and its visibility are read before the record is overwritten, because
    // repaintSelectionChange gets them as arguments and finds the new state in view_. The cursor
    // is left alone here; callers that want it moved do so themselves.
    const int32_t oldStart = view_.selStart, oldEnd = view_.selEnd;
    const bool oldShown = view_.hasSelection && view_.selectionShown;
    view_.selStart = start;
    view_.selEnd = end;
    view_.hasSelection = true;
    view_.document->selStart = start;
    view_.document->selEnd = end;
    repaintSelectionChange(oldStart, oldEnd, oldShown);
    reportSelection();
}

// Marks "no selection" with -1 in both the view and the document record, which have to agree
// because the effect events hand out the document. Calling it without a selection is allowed and
// still reports to the frame.
void DataWindow::clearSelection() {
    const int32_t oldStart = view_.selStart, oldEnd = view_.selEnd;
    const bool oldShown = view_.hasSelection && view_.selectionShown;
    view_.hasSelection = false;
    view_.selStart = view_.selEnd = -1;
    view_.document->selStart = view_.document->selEnd = -1;
    repaintSelectionChange(oldStart, oldEnd, oldShown);
    reportSelection();
}

void DataWindow::setCursorFrame(int32_t frame) {
    const int32_t old = view_.cursorPos;
    // The upper limit is the frame count itself, not the last index, so the cursor can stand
    // behind the last frame: with 1000 frames, positions 0 to 1000 are valid. An empty sound
    // leaves only 0.
    view_.cursorPos = std::clamp(frame, 0, std::max(lastFrame(), 0));
    view_.document->cursorPos = view_.cursorPos;
    // Two one-pixel strips are repainted, the column the cursor leaves and the one it enters.
    // Positions scrolled out of the drawing area are skipped.
    for (int32_t f : {old, view_.cursorPos}) {
        const int column = columnOfFrame(f);
        if (column >= 0 && column < view_.clientWidth)
            update(QRect(column, 0, 1, view_.clientHeight));
    }
    reportCursor();
}

void DataWindow::moveCursor(int32_t frame, bool intoView) {
    setCursorFrame(frame);
    // Uses the stored position, which setCursorFrame has limited to the sound, not the frame
    // passed in.
    if (intoView)
        ensureVisible(view_.cursorPos);
}

void DataWindow::selectAll() {
    if (stereo(view_)) {
        // Channel value 2 stands for both channels, so selecting the whole sound also widens a
        // one-channel choice.
        view_.document->selChannel = 2;
        updateBand();
        canvas_ = QImage(); // the band changed: redraw the inversion from the column cache
        update();
    }
    if (lastFrame() > 0) {
        setSelection(0, lastFrame() - 1);
        broadcastEffectEvent(EventSelectionChanged, view_.document);
    }
    // Sent even for an empty sound. The last argument is 1 here and after a selection made with
    // the mouse, and 0 after a plain click.
    postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 1);
}

// The selection from the anchor to frame, while the mouse moves.
void DataWindow::selectToFrame(int32_t frame) {
    // Both ends are inclusive and the anchor may lie on either side: anchor 500 and frame 300 give
    // 300..500. The cursor does not follow during the drag; mouseReleaseEvent places it once at
    // the end.
    frame = std::clamp(frame, 0, std::max(lastFrame() - 1, 0));
    showSelection(std::min(view_.anchorFrame, frame), std::max(view_.anchorFrame, frame));
}

// ---- Mouse ------------------------------------------------------------------------------------------

void DataWindow::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int32_t frames = lastFrame();
    if (event->button() == Qt::LeftButton) {
        // Decided before setFocus, because taking the focus can run focusInEvent and change the
        // state tested here. The result is kept in a member because the release needs it too.
        activatingClick_ = focusedByPress_ || editor().activeDataWindow != this;
        focusedByPress_ = false;
        setFocus(Qt::MouseFocusReason);
        // A gesture of the other button is still running, and its anchor and mode must not be
        // overwritten.
        if (view_.mouseMode != MouseIdle)
            return;
        view_.pressPoint = pos;
        view_.moved = false;
        // Dragging needs a second document to drop on, and a maximised window would cover it. When
        // either condition fails, a press inside the selection starts a new selection like a press
        // elsewhere.
        const bool canDrag = !maximized(this) && editor().openDocuments > 1;
        if (view_.hasSelection) {
            // These are the visible columns of the selection. A start scrolled off to the left is
            // replaced by the first visible frame. A selection that ends before the view gets
            // right = -1, which no x can satisfy together with left, since left is at least 0.
            const int left = std::max(0, columnOfFrame(std::max(view_.selStart, view_.firstFrame)));
            const int right = view_.selEnd < view_.firstFrame ? -1 : columnOfFrame(view_.selEnd);
            if (canDrag && pos.x() >= left && pos.x() <= right) {
                view_.mouseMode = MousePressedInSelection;
                return;
            }
            if (activatingClick_)
                return; // the click only brought the window forward
            clearSelection();
        } else if (activatingClick_) {
            return;
        }
        if (stereo(view_)) {
            const int h = view_.clientHeight;
            // The height picks the channel: the top quarter gives 0, the bottom quarter 1, the
            // middle half both. At a height of 200, y = 49 gives 0, y = 50 to 150 gives 2 and y =
            // 151 gives 1.
            view_.document->selChannel = pos.y() > h * 3 / 4 ? 1 : pos.y() < h / 4 ? 0 : 2;
            updateBand();
        } else {
            view_.document->selChannel = 0;
        }
        const int32_t f = std::clamp(frameAtColumn(std::max(pos.x(), 0)), 0, std::max(frames - 1, 0));
        view_.anchorFrame = f;
        view_.anchorX = columnOfFrame(f);
        view_.lastX = pos.x();
        // Shows the pressed frame as a range in the frame window while the record still has no
        // selection. A real one appears with the first horizontal movement; a plain click replaces
        // this report through clearSelection.
        int32_t range[2] = {f, f};
        sendMessage(frameWidget(), FWM_SHOWSELECTION, 0, reinterpret_cast<LParam>(range));
        view_.mouseMode = MouseSelecting;
        update();
    } else if (event->button() == Qt::RightButton) {
        if (!view_.hasSelection || view_.mouseMode != MouseIdle || pos.y() < view_.bandTop || pos.y() >= view_.bandBottom)
            return;
        view_.pressPoint = pos;
        const int32_t f = std::clamp(frameAtColumn(std::max(pos.x(), 0)), 0, std::max(frames - 1, 0));
        // The sum is formed in 64 bits because two large frame positions can exceed 32 bits. For
        // the selection 100..300 the middle is 200: a click at 150 anchors 300 and gives 150..300,
        // a click at 250 anchors 100 and gives 100..250.
        const int64_t middle = (static_cast<int64_t>(view_.selStart) + view_.selEnd) / 2;
        view_.anchorFrame = f <= middle ? view_.selEnd : view_.selStart;
        view_.moved = true; // an adjusted selection stays
        view_.mouseMode = MouseAdjusting;
        selectToFrame(f);
        update();
    }
}

void DataWindow::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    switch (view_.mouseMode) {
    case MouseSelecting:
    case MouseAdjusting:
        // Just horizontal movement turns a click into a selection, so a hand that slips up or down
        // still makes a plain click. Once set, the flag stays set even if the mouse returns to the
        // column of the press.
        if (pos.x() != view_.pressPoint.x())
            view_.moved = true;
        view_.lastX = pos.x();
        if (view_.moved)
            selectToFrame(frameAtColumn(std::clamp(pos.x(), 0, std::max(view_.clientWidth - 1, 0))));
        // Outside the drawing area the timer takes over, because a mouse held still sends no
        // further move events. Coming back inside stops the scrolling.
        if (pos.x() < 0 || pos.x() >= view_.clientWidth)
            scrollTimer_->start();
        else
            scrollTimer_->stop();
        break;
    case MousePressedInSelection:
        // Until the mouse has travelled the platform's drag distance this may still be a click,
        // which mouseReleaseEvent handles differently. The fall through sets the drag cursor in
        // the same event that starts the drag.
        if ((pos - view_.pressPoint).manhattanLength() >= QApplication::startDragDistance())
            view_.mouseMode = MouseDragging;
        [[fallthrough]];
    case MouseDragging:
        if (view_.mouseMode == MouseDragging) {
            DataWindow *target = dataWindowAt(event->globalPosition().toPoint());
            // "CursorDrag" over a window that can take the selection, "CursorNoDrag" elsewhere.
            setCursor(target && target != this ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        }
        break;
    default:
        break;
    }
}

// While selecting outside the window the view follows the mouse; further out, faster.
void DataWindow::autoScroll() {
    // The gesture can end while the timer is still running, so the timer is stopped from here as
    // well.
    if (view_.mouseMode != MouseSelecting && view_.mouseMode != MouseAdjusting) {
        scrollTimer_->stop();
        return;
    }
    // The position is asked for directly because no mouse event comes with a timer tick. The step
    // is 4 pixels plus a quarter of the distance: at x = -40 the view moves 4 + 10 = 14 pixels.
    const int x = mapFromGlobal(QCursor::pos()).x();
    if (x < 0)
        scrollPixels(false, 4 + (-x) / 4);
    else if (x >= view_.clientWidth)
        scrollPixels(true, 4 + (x - view_.clientWidth) / 4);
    else
        return;
    // After the scroll the edge column shows another frame, so the selection grows although the
    // mouse has not moved.
    selectToFrame(frameAtColumn(std::clamp(x, 0, std::max(view_.clientWidth - 1, 0))));
}

void DataWindow::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int mode = view_.mouseMode;
    const bool left = event->button() == Qt::LeftButton;
    // The left button ends a press, a selection or a drag, the right button ends an adjustment.
    // Other releases, including the one after a double click, are ignored and leave the running
    // gesture alone.
    if ((left && mode != MousePressedInSelection && mode != MouseSelecting && mode != MouseDragging) || (!left && mode != MouseAdjusting))
        return;
    scrollTimer_->stop();
    view_.mouseMode = MouseIdle;
    // A click inside the selection that did not become a drag removes the selection, unless the
    // click served to bring the window forward.
    if (mode == MousePressedInSelection) {
        if (!activatingClick_)
            clearSelection();
        update();
        return;
    }
    if (mode == MouseDragging) {
        unsetCursor();
        finishDrag(event->globalPosition().toPoint());
        return;
    }
    if (view_.moved) {
        selectToFrame(frameAtColumn(std::clamp(pos.x(), 0, std::max(view_.clientWidth - 1, 0))));
        setCursorFrame(view_.selEnd);
        postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 1);
        broadcastEffectEvent(EventSelectionChanged, view_.document);
    } else {
        // A plain click: no selection, the cursor at the clicked frame.
        clearSelection();
        // The cursor goes to the frame of the press, not to that of the release.
        setCursorFrame(view_.anchorFrame);
        postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 0);
        broadcastEffectEvent(EventCursorMoved, view_.document);
    }
    update();
}

void DataWindow::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // Back to idle, so that the release following the double click returns early in
        // mouseReleaseEvent and does not clear the new selection.
        view_.mouseMode = MouseIdle;
        scrollTimer_->stop();
        selectAll();
    }
}

void DataWindow::finishDrag(const QPoint &globalPos) {
    DataWindow *target = dataWindowAt(globalPos);
    // Dropping on the source window or outside a data window changes nothing.
    if (target && target != this)
        dropSelection(this, target);
}

// ---- Keys -------------------------------------------------------------------------------------------

// Moves the cursor; the selection goes and the view follows.
void DataWindow::cursorKey(int32_t delta) {
    clearSelection();
    // Added in 64 bits, since the step can be as large as INT32_MAX, and limited to the sound
    // afterwards.
    const int64_t target = static_cast<int64_t>(view_.cursorPos) + delta;
    moveCursor(static_cast<int32_t>(std::clamp<int64_t>(target, 0, lastFrame())), true);
    broadcastEffectEvent(EventCursorMoved, view_.document);
}

// Shift with a movement key: the end of the selection at the cursor moves, the other stays.
void DataWindow::extendByKey(int32_t delta) {
    const int32_t frames = lastFrame();
    // Both are positions between frames, so an end after the selection is selEnd + 1. With
    // 100..199 and the cursor at 200, a step of 10 gives anchor 100, moving 210 and the selection
    // 100..209. With the cursor at 100, a step of -10 gives 90..199. The moving end may pass the
    // anchor; when the two meet, nothing remains selected.
    int32_t anchor, moving;
    if (!view_.hasSelection) {
        anchor = moving = view_.cursorPos;
    } else if (view_.cursorPos <= view_.selStart) {
        anchor = view_.selEnd + 1;
        moving = view_.selStart;
    } else {
        anchor = view_.selStart;
        moving = view_.selEnd + 1;
    }
    moving = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(moving) + delta, 0, frames));
    if (moving == anchor) {
        clearSelection();
    } else {
        showSelection(std::min(anchor, moving), std::max(anchor, moving) - 1);
    }
    moveCursor(moving, true);
    broadcastEffectEvent(EventSelectionChanged, view_.document);
}

void DataWindow::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    const int64_t s = view_.samplesPerPixel;
    // The arrows move by one column, the page keys by fifty, plus and minus by one frame at
    // whatever zoom; Ctrl multiplies by ten. At 1:64, Ctrl with Page Down moves 50 * 64 * 10 =
    // 32000 frames.
    const int64_t times = ctrl ? 10 : 1;
    const int32_t frames = lastFrame();
    // At the widest ratios fifty columns may span more frames than a position can count.
    auto step = [&](int64_t delta) {
        const auto d = static_cast<int32_t>(std::clamp<int64_t>(delta, -INT32_MAX, INT32_MAX));
        shift ? extendByKey(d) : cursorKey(d);
    };

    switch (event->key()) {
    case Qt::Key_Left: step(-s * times); break;
    case Qt::Key_Right: step(s * times); break;
    case Qt::Key_PageUp: step(-50 * s * times); break;
    case Qt::Key_PageDown: step(50 * s * times); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_Insert: step(-times); break;
    case Qt::Key_Equal:
    case Qt::Key_Plus: step(times); break;
    case Qt::Key_Home:
        if (shift) {
            // Without a selection the range ends just before the cursor. With the cursor at 0 that
            // gives -1, and nothing is selected.
            const int32_t end = view_.hasSelection ? view_.selEnd : view_.cursorPos - 1;
            scrollTo(0);
            if (end >= 0) {
                setSelection(0, end);
                broadcastEffectEvent(EventSelectionChanged, view_.document);
            }
            // Has to follow setSelection, which puts the cursor on the end of the range. At 0 the
            // cursor also tells extendByKey that the start is the moving end.
            setCursorFrame(0);
        } else {
            clearSelection();
            scrollTo(0);
            setCursorFrame(0);
        }
        break;
    case Qt::Key_End: {
        const int32_t start = view_.hasSelection ? view_.selStart : view_.cursorPos;
        if (shift && start < frames) {
            setSelection(start, frames - 1);
            broadcastEffectEvent(EventSelectionChanged, view_.document);
        } else if (!shift) {
            clearSelection();
        }
        // The end stands at three quarters of the width.
        scrollTo(std::max<int32_t>(0, frames - view_.clientWidth * 3 / 4 * s));
        setCursorFrame(frames);
        break;
    }
    case Qt::Key_Up: setZoomIndex(view_.zoomIndex - 1); break;
    case Qt::Key_Down: setZoomIndex(view_.zoomIndex + 1); break;
    case Qt::Key_Clear:
        if (!ctrl && view_.hasSelection) {
            // Jumps between the two ends: for 100..199 the cursor goes from 100 to 200, and from
            // elsewhere to 100.
            moveCursor(view_.cursorPos == view_.selStart ? view_.selEnd + 1 : view_.selStart, true);
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (stereo(view_)) {
            const bool backwards = shift || event->key() == Qt::Key_Backtab;
            uint16_t &channel = view_.document->selChannel;
            // Steps through 0, 1, 2 and round again. Backwards adds 2 instead of subtracting 1, so
            // the value does not go below zero before the remainder: 0 becomes 2, then 1.
            channel = static_cast<uint16_t>((channel + (backwards ? 2 : 1)) % 3);
            updateBand();
            canvas_ = QImage(); // the band changed: redraw the inversion from the column cache
            update();
        }
        break;
    case Qt::Key_F3:
        if (ctrl)
            sendMessage(this, DWM_REPAINT);
        break;
    case Qt::Key_Space:
        sendCommand(frameWidget(), CmdPlay);
        break;
    case Qt::Key_Escape:
        // The selection itself stays. The button release that follows finds the idle mode and
        // drops nothing.
        if (view_.mouseMode == MouseDragging || view_.mouseMode == MousePressedInSelection) {
            view_.mouseMode = MouseIdle;
            unsetCursor();
        }
        break;
    default:
        if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
            const int digit = event->key() - Qt::Key_0;
            if (keypad && digit == 5) { // the numeric-pad 5 is the Clear key
                if (!ctrl && view_.hasSelection)
                    moveCursor(view_.cursorPos == view_.selStart ? view_.selEnd + 1 : view_.selStart, true);
                break;
            }
            // The limit depends on the sound and the window, so it is brought up to date before
            // the digits are spread over it. With a limit of 12, key 1 gives index 0, key 4 gives
            // 3 * 12 / 9 = 4, key 7 gives 8 and key 0 gives 12.
            computeLargestZoom();
            const int largest = view_.largestZoomIndex;
            setZoomIndex(digit == 0 ? largest : MulDiv(digit - 1, largest, 9));
            break;
        }
        // The base class ignores an unhandled key, which lets it travel on to the parent;
        // returning here keeps accept() from undoing that.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace orvel::editor
