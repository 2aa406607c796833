#include "core/plugin_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <map>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace plugins {

namespace {

struct Entry {
    void* facility = nullptr;
    QString why;
};

std::map<std::string, Entry>& entries() {
    static std::map<std::string, Entry> all;
    return all;
}

// The folder of the library this code is linked into (the app module, or the tests' build of
// it), where the plugin folder sits beside it.
QString moduleDir() {
#ifndef _WIN32
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath();
}

}  // namespace

QString directory() {
    const QString set = qEnvironmentVariable("KAVREL_PLUGIN_DIR");
    if (!set.isEmpty()) return set;
    return QDir(moduleDir()).filePath(QStringLiteral("kavrel_plugins"));
}

void* load(const char* name) {
    auto found = entries().find(name);
    if (found != entries().end()) return found->second.facility;
    Entry entry;
    QLibrary library(QDir(directory()).filePath(QString::fromLatin1(name)));
    // A facility object outlives every screen that used it: the library is never unloaded.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        entry.why = library.errorString();
    } else if (auto entryPoint = reinterpret_cast<void* (*)()>(library.resolve("kavrel_plugin_facility"))) {
        entry.facility = entryPoint();
        if (!entry.facility) entry.why = QStringLiteral("the plugin gave no facility");
    } else {
        entry.why = library.errorString();
    }
    entries()[name] = entry;
    return entry.facility;
}

void* loaded(const char* name) {
    auto found = entries().find(name);
    return found == entries().end() ? nullptr : found->second.facility;
}

QString whyMissing(const char* name) {
    auto found = entries().find(name);
    return found == entries().end() ? QString() : found->second.why;
}

void resetForTest() { entries().clear(); }

}  // namespace plugins
