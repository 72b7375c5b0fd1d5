/*
 * Checks how a module name turns into a file name, where that file is looked for and how its
 * exports are found. The first two tests work on names and paths alone, while the last two go
 * through loadModule and depend on what lies on disk.
 */
#include "platform/gui/module_loader.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace orvel;

TEST(ModuleLoader, MapsSystemNamesToSharedObjects) {
    // C:\ORVEL\OrvelFx.dll loses its folder, goes to lower case and trades .dll for lib and .so; a
    // name that is already a shared object keeps its form, version suffix included.
    const struct {
        const char *name, *file;
    } cases[] = {
        {"pushctl.dll", "libpushctl.so"},       {"SHAPECTL.DLL", "libshapectl.so"},
        {"C:\\ORVEL\\OrvelFx.dll", "liborvelfx.so"}, {"gaugectl", "libgaugectl.so"},
        {"liblabelctl.so", "liblabelctl.so"},   {"/opt/x/libfoo.so.2", "libfoo.so.2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(moduleFileName(c.name), c.file) << c.name;
}

TEST(ModuleLoader, LooksBesideTheProgramThenInLib) {
    const QDir dir(programDirectory());
    const QStringList paths = moduleSearchPaths("SETUPCTL.DLL");
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], dir.filePath("libsetupctl.so"));
    EXPECT_EQ(paths[1], QDir::cleanPath(dir.filePath("../lib/libsetupctl.so")));
    // An absolute path is not searched for: it is the only candidate.
    EXPECT_EQ(moduleSearchPaths("/abs/libx.so"), QStringList{"/abs/libx.so"});
}

TEST(ModuleLoader, LoadsByDllNameAndFindsExportsIgnoringCase) {
    QString error;
    auto module = loadModule("GUI_TEST_MODULE.DLL", &error);
    ASSERT_TRUE(module) << error.toStdString();
    // The library exports PROBEVALUE, so this lookup succeeds only when case is ignored.
    auto probe = module->function<int (*)()>("ProbeValue");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 42);
    auto mixed = module->function<int (*)()>("MixedProbe");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed(), 7);
    EXPECT_EQ(module->symbol("NoSuchExport"), nullptr);
}

TEST(ModuleLoader, MissingLibraryReportsWhy) {
    QString error;
    EXPECT_EQ(loadModule("nosuchlib.dll", &error), nullptr);
    // The message names the library as the caller wrote it.
    EXPECT_TRUE(error.contains("nosuchlib.dll"));
}

} // namespace
