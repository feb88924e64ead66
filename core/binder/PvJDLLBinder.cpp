/*
 * Loads shared libraries into a process-wide cache and calls their factory exports. Loading and
 * binding are separate: LoadServiceLibrary fills the cache, while BindLibraryExport looks among
 * the modules present in the process and turns to the cache only for a deferred name. One mutex
 * guards the cached handles, the deferred names and the folder. Interfaces handed out run code
 * inside these modules, so they must be released before FreeServiceLibraries closes the handles.
 */
#include "core/binder/PvJDLLBinder.h"

#include "platform/LibraryExport.h"

#include <QDebug>
#include <QFileInfo>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct LibraryCache {
    std::mutex mutex;
    // In order of loading, one entry per name and one open handle per entry; FreeServiceLibraries
    // relies on both.
    TPvJDLLInfoArray items;
    struct Deferred {
        QString name;
        std::function<void()> beforeLoad;
    };
    QList<Deferred> deferred; // loaded at their first bind
    QString folder;           // empty: the program's folder
};

LibraryCache& cache()
{
    static LibraryCache c;
    return c;
}

// Resolves the running binary through /proc, so a program started by a symlink gives the folder of
// the real file. An unreadable link gives an empty string.
QString programFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? QString() : QString::fromStdString(exe.parent_path().string());
}

QString libraryFileName(const QString& name)
{
    return QStringLiteral("lib%1.so").arg(name);
}

// A bare library name: never a path that could point the loader elsewhere.
bool isPlainName(const QString& name)
{
    // A NUL would cut the name short once the path reaches dlopen as a C string.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

[[noreturn]] void raiseNotLoaded(const QString& name)
{
    throw pv::Exception(QStringLiteral("%1 cannot be loaded.").arg(name));
}

struct ModuleSearch {
    std::string fileName; // "lib<name>.so"
    std::string path;     // the loaded module's path when found
};

// Callback of dl_iterate_phdr: 0 goes on to the next module, 1 stops the walk. It compares the
// whole file name after the last slash, so "libA.so" does not match "libA.so.1".
int findModule(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    const char* name = info->dlpi_name;
    // The main program is listed with an empty name.
    if (!name || !*name)
        return 0;
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    if (search->fileName != base)
        return 0;
    search->path = name;
    return 1;
}

// Closes a handle opened only to look at a module.
struct HandleCloser {
    void* handle;
    ~HandleCloser()
    {
        if (handle)
            dlclose(handle);
    }
};

// Loads under the cache's lock.
void* loadLocked(LibraryCache& c, const QString& FileName)
{
    // A cached name returns its handle without another dlopen, which keeps one dlclose per entry
    // enough.
    for (const TPvJDLLInfoRec& rec : c.items) {
        if (rec.FileName == FileName)
            return rec.Handle;
    }
    if (!isPlainName(FileName))
        raiseNotLoaded(FileName);
    const QString folder = c.folder.isEmpty() ? programFolder() : c.folder;
    const QString path = folder + QLatin1Char('/') + libraryFileName(FileName);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning().noquote() << "dlopen:" << QString::fromLocal8Bit(dlerror());
        raiseNotLoaded(FileName);
    }
    c.items.append({handle, FileName});
    // A name loaded directly no longer waits for a first bind, so its beforeLoad is dropped unrun.
    c.deferred.removeIf([&](const LibraryCache::Deferred& d) { return d.name == FileName; });
    return handle;
}

std::string loadedModulePath(const QString& LibraryName)
{
    ModuleSearch search{libraryFileName(LibraryName).toStdString(), {}};
    dl_iterate_phdr(findModule, &search);
    return search.path;
}

} // namespace

void* LoadServiceLibrary(const QString& FileName)
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    return loadLocked(c, FileName);
}

void DeferServiceLibrary(const QString& FileName, std::function<void()> BeforeLoad)
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    if (!isPlainName(FileName))
        raiseNotLoaded(FileName);
    for (const TPvJDLLInfoRec& rec : c.items) {
        if (rec.FileName == FileName)
            return;
    }
    // A library that is missing stops start-up now, not at its first use.
    const QString folder = c.folder.isEmpty() ? programFolder() : c.folder;
    if (!QFileInfo(folder + QLatin1Char('/') + libraryFileName(FileName)).isFile())
        raiseNotLoaded(FileName);
    // The first registration stands; a later BeforeLoad for the same name is discarded.
    for (const LibraryCache::Deferred& d : c.deferred) {
        if (d.name == FileName)
            return;
    }
    c.deferred.append({FileName, std::move(BeforeLoad)});
}

void FreeServiceLibraries()
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    // Backwards, so a library closes before those loaded ahead of it, which it may use.
    for (qsizetype i = c.items.size() - 1; i >= 0; --i)
        dlclose(c.items[i].Handle);
    c.items.clear();
    c.deferred.clear();
}

void BindLibraryExport(const QString& LibraryName, const QString& ExportName, pv::IntfPtr<IInterface>& Intf)
{
    // Emptied first, so the caller holds no old result if anything below throws.
    Intf = nullptr;
    if (!isPlainName(LibraryName))
        raiseNotLoaded(LibraryName);
    std::string path = loadedModulePath(LibraryName);
    if (path.empty()) {
        LibraryCache& c = cache();
        std::lock_guard lk(c.mutex);
        const auto waiting = std::find_if(c.deferred.begin(), c.deferred.end(),
                                          [&](const LibraryCache::Deferred& d) { return d.name == LibraryName; });
        if (waiting != c.deferred.end()) {
            // The callback is taken out before it runs, so a failed load followed by another bind
            // does not run it twice. It runs with the cache's mutex held, and that mutex is not
            // recursive: a callback that loads or defers a library would block forever.
            if (auto before = std::exchange(waiting->beforeLoad, {}))
                before();
            // Removes the entry that waiting points to, so waiting must not be used after this.
            loadLocked(c, LibraryName);
            path = loadedModulePath(LibraryName);
        }
    }
    if (path.empty())
        raiseNotLoaded(LibraryName);
    // RTLD_NOLOAD: only a module already in the process is opened.
    HandleCloser module{dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)};
    // Opening a loaded module still adds a reference to it, which HandleCloser gives back on
    // return or throw.
    if (!module.handle)
        raiseNotLoaded(LibraryName);

    void* symbol = dlsym(module.handle, ExportName.toUtf8().constData());
    // dlsym also searches the module's dependencies: the export must be the module's own.
    link_map* owner = nullptr;
    link_map* self = nullptr;
    Dl_info info{};
    // A module has one link_map, so comparing the pointers tells whether the symbol's module is
    // the opened one. A failed lookup on either side counts as a missing export.
    if (symbol && (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
                   dlinfo(module.handle, RTLD_DI_LINKMAP, &self) != 0 || owner != self))
        symbol = nullptr;
    if (!symbol)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(ExportName));

    // Stays null when the export hands out nothing, which leaves Intf empty.
    IInterface* raw = nullptr;
    reinterpret_cast<TPvFactoryExport>(symbol)(&raw);
    Intf = pv::IntfPtr<IInterface>::adopt(raw);
}

namespace pv {

QString serviceLibraryFolder()
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    return c.folder.isEmpty() ? programFolder() : c.folder;
}

void setServiceLibraryFolder(const QString& folder)
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    // Affects later loads only; cached libraries keep their handles.
    c.folder = folder;
}

TPvJDLLInfoArray loadedServiceLibraries()
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    return c.items;
}

QStringList deferredServiceLibraries()
{
    LibraryCache& c = cache();
    std::lock_guard lk(c.mutex);
    QStringList names;
    for (const LibraryCache::Deferred& d : c.deferred)
        names << d.name;
    return names;
}

} // namespace pv
