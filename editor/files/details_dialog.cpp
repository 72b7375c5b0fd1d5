/*
 * Edits a sound's text details in a modal dialog, working on copies until OK. The rows carry the
 * mark and the emptiness flag as item data: the delegate draws them, the click filter and a double
 * click flip the mark, and the marks are read back from the rows on OK. One line edit serves all
 * rows, so its text must be stored in the working copy before another row is shown and once more
 * after OK. Row number, tag index and text index are the same number throughout.
 */
#include "details_dialog.h"

#include "editor/core/commands.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/gui/menu_helpers.h"
#include "editor/core/help_topic.h"
#include "sample_document.h"
#include "editor/core/text_details.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

constexpr int kDetailsHelp = 102;
constexpr int kMarkWidth = 18; // a click this near the left edge toggles the mark
constexpr int kMarkRole = Qt::UserRole + 1;
constexpr int kEmptyRole = Qt::UserRole + 2;

// One line: the mark, the tag, the label in its own column, "(Empty)" at the right.
class DetailLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole row itself instead of calling the base class, which would print the
    // tab-separated text as one string. The check changes the pen, so the painter's state is saved
    // first and restored at the end.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const bool selected = o.state & QStyle::State_Selected;
        p->save();
        p->fillRect(o.rect, selected ? o.palette.highlight() : o.palette.base());
        p->setPen(selected ? o.palette.highlightedText().color() : o.palette.text().color());
        const QRect r = o.rect;
        // The mark: a 16-pixel check.
        const QRect box(r.left() + 1, r.top() + (r.height() - 12) / 2, 12, 12);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, hence
        // the -1: the frame stays within the 12 by 12 box.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (index.data(kMarkRole).toBool()) {
            QPen pen = p->pen();
            pen.setWidth(2);
            p->setPen(pen);
            p->drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
            p->drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 2);
        }
        const int tagLeft = r.left() + kMarkWidth;
        // Five wide letters in the row's font give the tag column its width, so the labels line up
        // whatever tag stands before them.
        const int labelLeft = tagLeft + o.fontMetrics.horizontalAdvance(QStringLiteral("MMMMM"));
        const QStringList parts = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\t'));
        // value() gives an empty string for a part that is not there, so a row without a tab still
        // draws.
        p->drawText(QRect(tagLeft, r.top(), labelLeft - tagLeft, r.height()), Qt::AlignVCenter | Qt::AlignLeft, parts.value(0));
        p->drawText(QRect(labelLeft, r.top(), r.right() - labelLeft, r.height()), Qt::AlignVCenter | Qt::AlignLeft, parts.value(1));
        if (index.data(kEmptyRole).toBool())
            p->drawText(r.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("(Empty)"));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // A height of 18 leaves 3 pixels above and below the 12-pixel box.
        return {std::max(s.width(), 320), std::max(s.height(), 18)};
    }
};

// Toggles the mark on a click at the left edge.
class MarkClickFilter : public QObject {
public:
    // The list is the parent and deletes the filter with itself, so the filter does not outlive
    // the list it points to.
    explicit MarkClickFilter(QListWidget *list) : QObject(list), list_(list) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Positions 0 to 17 belong to the mark; at 18 the tag text begins.
            if (e->position().x() < kMarkWidth)
                if (QListWidgetItem *item = list_->itemAt(e->position().toPoint()))
                    item->setData(kMarkRole, !item->data(kMarkRole).toBool());
        }
        // The press goes on to the list, so a click on the mark selects the row as well.
        return false;
    }

private:
    QListWidget *list_;
};

} // namespace

// The document must not be null. Details, marks and switches are written back after OK, whether or
// not anything was edited.
bool runDetailsDialog(QWidget *owner, SampleDocument *doc) {
    TextDetails work = documentDetails(doc);
    auto marks = detailMarks();
    const auto &tags = detailTags();

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DETAILSDLG"));
    dialog.setWindowTitle(QStringLiteral("Details"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("817"));
    list->setItemDelegate(new DetailLineDelegate(list));
    list->setMinimumHeight(200);
    // Row i stands for tag i in the tags, texts and marks alike; sorting the list or inserting
    // rows would break the lookups by row below.
    for (int i = 0; i < kDetailCount; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("%1\t%2").arg(QLatin1String(tags[i].tag), QLatin1String(tags[i].label)), list);
        item->setData(kMarkRole, marks[static_cast<size_t>(i)]);
        item->setData(kEmptyRole, work.texts[static_cast<size_t>(i)].empty());
    }
    // The filter sits on the viewport, not the list, because mouse presses arrive there and
    // itemAt() expects viewport coordinates.
    list->viewport()->installEventFilter(new MarkClickFilter(list));
    layout->addWidget(list);

    auto *contentsLabel = new QLabel(QStringLiteral("&Contents"), &dialog);
    auto *contents = new QLineEdit(&dialog);
    contents->setObjectName(QStringLiteral("409"));
    contentsLabel->setBuddy(contents);
    layout->addWidget(contentsLabel);
    layout->addWidget(contents);
    auto *description = new QLabel(&dialog);
    description->setObjectName(QStringLiteral("414"));
    description->setWordWrap(true);
    description->setMinimumHeight(description->fontMetrics().lineSpacing() * 3);
    description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(description);

    auto *switches = new QHBoxLayout;
    auto *inFile = new QCheckBox(QStringLiteral("Save &In File"), &dialog);
    inFile->setObjectName(QStringLiteral("416"));
    inFile->setChecked(saveDetailsInFile());
    auto *asDefault = new QCheckBox(QStringLiteral("Save as &Default"), &dialog);
    asDefault->setObjectName(QStringLiteral("419"));
    switches->addWidget(inFile);
    switches->addWidget(asDefault);
    layout->addLayout(switches);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    addHelpButton(buttons, kDetailsHelp);
    layout->addWidget(buttons);

    // No row is shown yet; until one is, storeEdit has nothing to store.
    int selected = -1;
    auto storeEdit = [&] {
        if (selected < 0)
            return;
        work.set(selected, contents->text().toStdString());
        // The flag is taken from the stored text after set(), so "(Empty)" follows what the
        // working copy really holds.
        list->item(selected)->setData(kEmptyRole, work.texts[static_cast<size_t>(selected)].empty());
    };
    auto show = [&](int row) {
        if (row < 0 || row == selected)
            return;
        // The old row's text must be stored while selected still names that row; the other way
        // round it would land in the new row.
        storeEdit();
        selected = row;
        contents->setText(QString::fromStdString(work.texts[static_cast<size_t>(row)]));
        description->setText(QString::fromLatin1(tags[static_cast<size_t>(row)].description));
        contents->setFocus();
    };
    // Connected before setCurrentRow(0) below, whose signal fills the edit and the description for
    // the first row.
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, show);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog,
                     [](QListWidgetItem *item) { item->setData(kMarkRole, !item->data(kMarkRole).toBool()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    list->setCurrentRow(0);

    // Cancel leaves everything as it was: the texts are in the working copy and the marks in the
    // dialog's own items.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A change of row stores the row being left, so the text of the row still shown at OK has to
    // be fetched here.
    storeEdit();
    saveDetailsInFile() = inFile->isChecked();
    for (int i = 0; i < kDetailCount; ++i)
        detailMarks()[static_cast<size_t>(i)] = list->item(i)->data(kMarkRole).toBool();
    documentDetails(doc) = work;
    doc->modified = 1;
    // A document may have no window; it then just stays flagged as modified.
    if (DocumentWindow *w = windowOf(doc))
        w->showModifiedMark();
    if (FrameWindow *frame = editor().frame) {
        enableMenuItem(frame->documentMenu(), CmdSave, true);
        enableMenuItem(frame->documentMenu(), CmdSaveAs, true);
    }
    // The box starts unchecked each time the dialog opens. It governs the default texts alone; the
    // marks and the in-file switch have been taken over already.
    if (asDefault->isChecked()) {
        defaultDetails() = work;
        writeDefaultDetails();
    }
    return true;
}

} // namespace orvel::editor
