// Every message of the catalogue, and the editor's question with a long file name, is shown in
// full: the text item of the box holds all its lines at the desktop font and at twice its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "controls/label/labelctl.h"
#include "orvellib.h"
#include "platform/gui/dialog_builder.h"

namespace {

constexpr int kTextItem = 3019;

struct Shown {
    bool seen = false;
    QString text;
    bool fits = false;
};

// Runs show() with a timer that inspects the box it opens and presses its first button.
template <typename Show> Shown inspect(Show show) {
    Shown result;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        poll.stop();
        result.seen = true;
        if (auto *label = orvel::dialogItem<QLabel>(box, kTextItem)) {
            result.text = label->text();
            // The lines the label needs at its width, and no word wider than that width.
            const QFontMetrics fm(label->font());
            const QRect needed = fm.boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                                 Qt::TextWordWrap | Qt::TextExpandTabs, label->text());
            result.fits = needed.height() <= label->height() && needed.width() <= label->width();
        }
        if (auto *button = box->findChild<QPushButton *>())
            button->click();
        else
            box->close();
    });
    poll.start(0);
    show();
    return result;
}

class MessageCatalogue : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved_ = QApplication::font();
        QFont font = saved_;
        font.setPointSizeF(font.pointSizeF() * GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST_P(MessageCatalogue, EveryMessageIsShownInFull) {
    int shown = 0;
    for (int id = 5000; id <= 5100; ++id) {
        const Shown s = inspect([id] { ORVELMESSAGEBOX(0, 0, static_cast<uint16_t>(id), ORVEL_MB_ICONINFORMATION); });
        if (!s.seen || s.text.isEmpty())
            continue; // no message of that number
        ++shown;
        EXPECT_TRUE(s.fits) << id << ": " << s.text.toStdString();
    }
    EXPECT_GT(shown, 40);
}

TEST_P(MessageCatalogue, TheSaveQuestionWithALongFileNameIsShownInFull) {
    for (const std::string name : {std::string("mono.wav"), std::string("rehearsal of the fourth of december, second take, left channel only.wav"),
                                  std::string(20, 'n') + ".aiff"}) {
        const std::string text = "Save sound " + name + " ?";
        const Shown s = inspect([&] {
            QSMESSAGEBOX(0, text.c_str(), "Orvel 2.0", ORVEL_MB_YESNOCANCEL | ORVEL_MB_ICONQUESTION);
        });
        ASSERT_TRUE(s.seen);
        EXPECT_TRUE(s.fits) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Scale, MessageCatalogue, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "x"; });

} // namespace
