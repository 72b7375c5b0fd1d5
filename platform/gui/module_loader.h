// Loading libraries by the names the system uses for them: "pushctl.dll" or "SHAPECTL.DLL" means
// libpushctl.so / libshapectl.so beside the program, then in ../lib. Exports are looked up as
// given, then upper-cased, as the system's export lookup ignores case.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "orvel_export.h"

namespace orvel {

// "SHAPECTL.DLL", "c:\orvel\orvelfx.dll" -> "libshapectl.so", "liborvelfx.so"; a name that is
// already a shared-object file name ("libfoo.so", "x.so.1") is kept.
ORVEL_EXPORT QString moduleFileName(const QString &name);

// The folder of the running program (from /proc/self/exe).
ORVEL_EXPORT QString programDirectory();

// Where loadModule looks, in order: an absolute Linux path as given; else the mapped file name
// beside the program, then in ../lib.
ORVEL_EXPORT QStringList moduleSearchPaths(const QString &name);

// A loaded library. Windows of a class the library registered run its code: destroy them before
// the library is unloaded.
class ORVEL_EXPORT LoadedModule {
public:
    ~LoadedModule(); // unloads the library
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    // The export, as named or upper-cased; null when the library has neither.
    void *symbol(const char *name) const;
    template <typename F> F function(const char *name) const { return reinterpret_cast<F>(symbol(name)); }

    const QString &path() const { return path_; }

private:
    friend std::unique_ptr<LoadedModule> loadModule(const QString &, QString *);
    LoadedModule(void *handle, QString path) : handle_(handle), path_(std::move(path)) {}
    void *handle_;
    QString path_;
};

// Loads the library; null when no candidate loads (error then holds the loader's reason).
ORVEL_EXPORT std::unique_ptr<LoadedModule> loadModule(const QString &name, QString *error = nullptr);

} // namespace orvel
