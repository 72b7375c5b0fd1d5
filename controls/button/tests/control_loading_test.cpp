// The three control libraries as the editor and the effect modules get them: loaded by their
// old file names, their class usable by name while loaded and gone once unloaded.
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/gui/module_loader.h"
#include "platform/gui/window_message.h"

using namespace orvel;

namespace {

TEST(ControlLibraries, LoadingByFileNameRegistersTheClassAndUnloadingRemovesIt) {
    struct Case {
        const char *file, *className, *infoExport;
    };
    for (const Case c : {Case{"pushctl.dll", "PushCtl", "QsBtnInfo"}, Case{"gaugectl.dll", "GaugeCtl", "QsMeterInfo"},
                         Case{"SHAPECTL.DLL", "OrvelEnvelope", "EnvelopeInfo"}}) {
        ASSERT_FALSE(isWindowClassRegistered(c.className)) << c.className;
        QString error;
        auto module = loadModule(c.file, &error);
        ASSERT_NE(module, nullptr) << c.file << ": " << error.toStdString();
        EXPECT_TRUE(isWindowClassRegistered(c.className)) << c.className;
        EXPECT_NE(module->symbol(c.infoExport), nullptr) << c.infoExport;
        {
            QWidget parent;
            QWidget *w = createWindow(QString(c.className).toLower(), &parent, 10, 771, "Record");
            ASSERT_NE(w, nullptr) << c.className;
            EXPECT_EQ(w->objectName(), "771");
            EXPECT_NE(dynamic_cast<MessageWindow *>(w), nullptr) << "answers its private messages";
        }
        module.reset();
        EXPECT_FALSE(isWindowClassRegistered(c.className)) << c.className;
    }
}

} // namespace
