/*
 * Turns a Windows-style module name into Linux library paths, opens the first candidate that loads
 * and looks up its exports. The name is mapped to a file name, then to paths beside the program
 * and in ../lib. A LoadedModule owns the handle and closes it when destroyed, so pointers obtained
 * from symbol must not be used after that.
 */
#include "module_loader.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <filesystem>

namespace orvel {

QString moduleFileName(const QString &name) {
    // Windows-style paths name the folder the original installation used; only the file counts.
    QString base = name;
    const qsizetype cut = std::max(base.lastIndexOf('/'), base.lastIndexOf('\\'));
    if (cut >= 0)
        base = base.mid(cut + 1);
    if (base.endsWith(".so", Qt::CaseInsensitive) || base.contains(".so."))
        return base;
    if (base.endsWith(".dll", Qt::CaseInsensitive) || base.endsWith(".drv", Qt::CaseInsensitive) ||
        base.endsWith(".exe", Qt::CaseInsensitive))
        base.chop(4);
    // Linux file names are usually case-sensitive, so differently cased spellings of a module must
    // end in one name. Shared-object names returned above keep their case.
    base = base.toLower();
    if (!base.startsWith("lib"))
        base.prepend("lib");
    return base + ".so";
}

QString programDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return QDir::currentPath();
    return QString::fromStdString(exe.parent_path().string());
}

QStringList moduleSearchPaths(const QString &name) {
    if (name.startsWith('/'))
        return {name};
    const QString file = moduleFileName(name);
    const QDir dir(programDirectory());
    return {dir.filePath(file), QDir::cleanPath(dir.filePath("../lib/" + file))};
}

LoadedModule::~LoadedModule() {
    if (handle_)
        dlclose(handle_);
}

void *LoadedModule::symbol(const char *name) const {
    if (!name)
        return nullptr;
    if (void *p = dlsym(handle_, name))
        return p;
    QByteArray upper = QByteArray(name).toUpper();
    return dlsym(handle_, upper.constData());
}

std::unique_ptr<LoadedModule> loadModule(const QString &name, QString *error) {
    QString reason = QStringLiteral("no file for \"%1\"").arg(name);
    for (const QString &candidate : moduleSearchPaths(name)) {
        if (!QFileInfo::exists(candidate))
            continue;
        // RTLD_NOW resolves functions at load time, so a missing one fails here with a reason and
        // not at a later call; RTLD_LOCAL keeps the library's symbols from serving libraries
        // loaded after it.
        void *handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            return std::unique_ptr<LoadedModule>(new LoadedModule(handle, candidate));
        // A later failure replaces an earlier one, so the caller gets the reason of the last
        // existing candidate.
        reason = QString::fromLocal8Bit(dlerror());
    }
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace orvel
