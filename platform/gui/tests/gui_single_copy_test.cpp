#include "single_copy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUuid>
#include <QWidget>

namespace {

TEST(SingleCopy, ALaterStartBringsTheFirstCopyForward) {
    const QString name = QStringLiteral("orvel-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QWidget window;
    orvel::SingleCopy first(name);
    ASSERT_FALSE(first.otherCopyRuns());
    first.setWindow(&window);
    ASSERT_FALSE(window.isVisible());

    orvel::SingleCopy second(name);
    EXPECT_TRUE(second.otherCopyRuns());
    while (!window.isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(window.isMinimized());

    orvel::SingleCopy unrelated(name + QStringLiteral("-other"));
    EXPECT_FALSE(unrelated.otherCopyRuns());
}

} // namespace
