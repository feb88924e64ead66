/*
 * Lists, loads and calls the plug-in libraries of one folder. ScanPlugins opens a library just
 * long enough to copy its description into a row, while the register methods load the enabled
 * ones, ask them for their function names and report what they find with an index into the
 * manager's function list. The call methods take that index and jump to the stored address, so it
 * is valid until UnloadPlugins, which drops addresses and libraries together. The enabled list
 * must be set before either path. An editor window reaches its own manager through a host object
 * made by the registered factory.
 */
#include "core/PvPluginManager.h"

#include "platform/PvPluginAbi.h"
#include "platform/Exception.h"
#include "core/ui/HourglassCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace {

// Makes a deep copy, so the text outlives the library that owns it; null becomes an empty string.
QString Copy(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// A loaded library that passed the version check, freed with the object.
struct Handle {
    void* h = nullptr;
    // error must be empty on entry, since any text in it at the end closes the library again.
    // Afterwards h is null exactly when error is set.
    explicit Handle(const QString& path, QString& error)
    {
        // RTLD_NOW resolves the library's undefined symbols here, so an incomplete one fails at
        // load and not in the middle of a call; RTLD_LOCAL keeps its symbols from resolving those
        // of libraries loaded later.
        h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            error = QStringLiteral("not a loadable library");
            return;
        }
        auto version = reinterpret_cast<PvPluginAbiVersionFn>(dlsym(h, "PvPluginAbiVersion"));
        if (!version) {
            error = QStringLiteral("not a plug-in");
        } else if (const std::uint32_t v = version(); v != kPvPluginAbiVersion) {
            error = QStringLiteral("plug-in version %1, %2 expected").arg(v).arg(kPvPluginAbiVersion);
        }
        if (!error.isEmpty()) {
            dlclose(h);
            h = nullptr;
        }
    }
    ~Handle()
    {
        if (h)
            dlclose(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void* symbol(const char* name) const { return h ? dlsym(h, name) : nullptr; }
};

} // namespace

struct TPvPluginManager::Library {
    QString name;
    std::unique_ptr<Handle> handle;
};

struct TPvPluginManager::Function {
    std::uint8_t category = 0;
    void* address = nullptr;
};

TPvPluginManager::TPvPluginManager(const QString& pluginFolder) : m_folder(pluginFolder) {}

TPvPluginManager::~TPvPluginManager()
{
    UnloadPlugins();
}

bool TPvPluginManager::IsPluginName(const QString& name)
{
    // No slash can match, so a name cannot point out of the folder. The ending is case-sensitive
    // and needs something before it: "a.pvjp" passes, ".pvjp" and "a.PVJP" do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+\\.pvjp")));
    return pattern.match(name).hasMatch() && name != QLatin1String("..pvjp");
}

int TPvPluginManager::FunctionCount() const
{
    return int(m_functions.size());
}

void TPvPluginManager::ScanPlugins()
{
    // The old rows go first, so a rescan drops ticks that were not saved and takes Enabled from
    // m_enabled again.
    m_rows.clear();
    if (m_folder.isEmpty())
        return;
    const QDir folder(m_folder);
    for (const QString& name :
         folder.entryList({QStringLiteral("*.pvjp")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // A file that cannot be loaded or does not describe itself is no plug-in: it is left out.
        if (!IsPluginName(name))
            continue;
        QString failure;
        Handle lib(folder.absoluteFilePath(name), failure);
        auto describe = reinterpret_cast<PvDescribePluginFn>(lib.symbol("PvDescribePlugin"));
        if (!failure.isEmpty() || !describe)
            continue;
        // Zeroed first, so that a field the plug-in leaves alone is null and ends up as an empty
        // string.
        PvPluginDescription d{};
        d.Size = sizeof d;
        if (describe(&d) != 0)
            continue;
        TPvPluginRow row;
        row.DLL = name;
        row.Description = Copy(d.Description);
        row.Developer = Copy(d.Developer);
        row.WebSite = Copy(d.WebSite);
        row.Version = Copy(d.Version);
        row.Enabled = m_enabled.contains(name, Qt::CaseInsensitive);
        m_rows.append(row);
    }
}

// Opens the enabled libraries once and carries on past a failure, noting it with its reason, as in
// "x.pvjp (not a plug-in)". Further calls do nothing until UnloadPlugins resets m_isLoaded.
void TPvPluginManager::LoadPlugins()
{
    if (m_isLoaded)
        return;
    m_failed.clear();
    const QDir folder(m_folder);
    for (const QString& name : std::as_const(m_enabled)) {
        QString error;
        // Names come from a user file: only plain names, only from the plug-in folder.
        if (!IsPluginName(name) || m_folder.isEmpty()) {
            error = QStringLiteral("not a plug-in name");
        } else {
            auto lib = std::make_shared<Library>();
            lib->name = name;
            lib->handle = std::make_unique<Handle>(folder.absoluteFilePath(name), error);
            // Tested here so that a library without this entry point counts as failed; otherwise
            // RegisterFunctions would throw and stop the libraries after it.
            if (error.isEmpty() && !lib->handle->symbol("PvRegisterFunctionNames"))
                error = QStringLiteral("a function in it cannot be loaded");
            if (error.isEmpty())
                m_loaded.append(lib);
        }
        if (!error.isEmpty())
            m_failed.append(QStringLiteral("%1 (%2)").arg(name, error));
    }
    // Set before failures are reported: even if the throw below ends this call, the next register
    // call works with the libraries that did load instead of trying them all again.
    m_isLoaded = true;
    if (!m_failed.isEmpty()) {
        if (OnLoadFailed)
            OnLoadFailed(m_failed);
        else
            throw pv::Exception(QStringLiteral("%1 cannot be loaded.").arg(m_failed.join(QStringLiteral(", "))));
    }
}

// Bit n of categories asks for category n, so 0b0011 covers 0 and 1. For a chosen category the
// plug-in is asked for index 0, 1, 2 and so on until it returns non-zero or an empty name.
void TPvPluginManager::RegisterFunctions(Library& library, unsigned categories)
{
    auto names = reinterpret_cast<PvRegisterFunctionNamesFn>(library.handle->symbol("PvRegisterFunctionNames"));
    if (!names)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("PvRegisterFunctionNames")));
    for (std::uint8_t category = 0; category < 4; ++category) {
        if (!(categories & (1u << category)))
            continue;
        for (std::int32_t index = 0; index < 10000; ++index) {
            PvPluginFunctionEntry e{};
            e.Size = sizeof e;
            if (names(&e, category, index) != 0)
                break;
            const QString name = Copy(e.FunctionName);
            if (name.isEmpty())
                break;
            TPvFunctionPointer f;
            f.Category = category;
            f.FunctionName = name;
            f.Caption = Copy(e.Caption);
            f.Hint = Copy(e.Hint);
            f.LargeImageFile = Copy(e.LargeImageFile);
            f.SmallImageFile = Copy(e.SmallImageFile);
            f.Flags[0] = e.Flags[0];
            f.Flags[1] = e.Flags[1];
            f.GroupId = Copy(e.GroupId);
            f.GroupCaption = Copy(e.GroupCaption);
            f.GroupHint = Copy(e.GroupHint);
            f.GroupLargeImageFile = Copy(e.GroupLargeImageFile);
            f.GroupSmallImageFile = Copy(e.GroupSmallImageFile);
            void* address = library.handle->symbol(name.toUtf8().constData());
            if (!address)
                continue; // named but not exported
            // One list serves all libraries and categories, and the new entry's position is its
            // Index: with two functions present, the next gets 2. Callers pass this number back
            // later, so single entries may not be removed or reordered.
            m_functions.append({category, address});
            f.Index = int(m_functions.size()) - 1;
            const auto& event = category <= 1 ? OnRegisterStringFunction
                                : category == 2 ? OnRegisterTextFunction
                                                : OnRegisterPhotoFunction;
            if (event)
                event(f);
        }
    }
}

void TPvPluginManager::RegisterStringFunctions()
{
    LoadPlugins();
    for (const auto& lib : std::as_const(m_loaded))
        RegisterFunctions(*lib, 0b0011);
}

void TPvPluginManager::RegisterTextFunctions()
{
    LoadPlugins();
    for (const auto& lib : std::as_const(m_loaded))
        RegisterFunctions(*lib, 0b0100);
}

void TPvPluginManager::RegisterPhotoFunctions()
{
    LoadPlugins();
    for (const auto& lib : std::as_const(m_loaded))
        RegisterFunctions(*lib, 0b1000);
}

void TPvPluginManager::UnloadPlugins()
{
    // The function addresses die with their libraries.
    m_functions.clear();
    // Libraries are released in reverse order of loading; the reasons in m_failed stay until the
    // next load.
    while (!m_loaded.isEmpty())
        m_loaded.removeLast();
    m_isLoaded = false;
}

void TPvPluginManager::LoadEnabledList()
{
    if (OnLoadEnabledList)
        OnLoadEnabledList(m_enabled);
}

// The list is rebuilt from the rows, so ScanPlugins must have run: a name without a row drops out.
// Without a handler m_enabled stays as it is.
void TPvPluginManager::SaveEnabledList()
{
    if (!OnSaveEnabledList)
        return;
    m_enabled.clear();
    for (const TPvPluginRow& row : std::as_const(m_rows))
        if (row.Enabled)
            m_enabled.append(row.DLL);
    OnSaveEnabledList(m_enabled);
}

void TPvPluginManager::SelectAll()
{
    for (TPvPluginRow& row : m_rows)
        row.Enabled = true;
}

void TPvPluginManager::UnselectAll()
{
    for (TPvPluginRow& row : m_rows)
        row.Enabled = false;
}

// Category 0 is called without input and category 1 with Input; a null answer empties Result.
void TPvPluginManager::CallStringFunction(int Index, const QString& Input, QString& Result)
{
    if (Index < 0 || Index >= m_functions.size())
        return;
    const Function& f = m_functions.at(Index);
    pv::HourglassCursor busy;
    if (f.category == 0)
        Result = Copy(reinterpret_cast<PvStringFunction0>(f.address)());
    else if (f.category == 1)
        Result = Copy(reinterpret_cast<PvStringFunction1>(f.address)(reinterpret_cast<const char16_t*>(Input.utf16())));
}

// Made on first use and reused by later calls. QTemporaryDir deletes the folder along with the
// manager, so result files must be read or copied before then.
QString TPvPluginManager::OutputFolder()
{
    if (!m_output) {
        m_output = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pvjp-XXXXXX")));
        if (!m_output->isValid())
            throw pv::Exception(QStringLiteral("No folder for plug-in results can be made."));
        QFile::setPermissions(m_output->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return m_output->path();
}

bool TPvPluginManager::CallImageFunction(int Index, const TPvPluginImageRec& Image, TPvPluginImageRec& Result)
{
    if (Index < 0 || Index >= m_functions.size())
        return false;
    const Function& f = m_functions.at(Index);
    if (f.category != 2 && f.category != 3)
        return false;
    pv::HourglassCursor busy;
    // Kept in a local because the plug-in receives a pointer into its buffer, which must last
    // through the call.
    const QString folder = OutputFolder();
    PvPluginImage in{sizeof(PvPluginImage), reinterpret_cast<const char16_t*>(Image.FileName.utf16()), Image.Height,
                     Image.Width};
    PvPluginImage out{};
    out.Size = sizeof out;
    if (reinterpret_cast<PvImageFunction>(f.address)(&in, reinterpret_cast<const char16_t*>(folder.utf16()), &out) != 0)
        return false;
    // Only a file the effect wrote into our folder is taken.
    const QFileInfo result(Copy(out.FileName));
    // Canonical paths have links and ".." resolved. For the folder /tmp/pvjp-ab,
    // /tmp/pvjp-ab/out.png is taken, while a file in a subfolder, a link to a file elsewhere or a
    // null name is refused.
    if (!result.exists() || result.canonicalPath() != QFileInfo(folder).canonicalFilePath())
        return false;
    Result = {result.canonicalFilePath(), out.Height, out.Width};
    return true;
}

namespace {

// An editor window's view of its own manager.
class TPvEditorPluginHost final : public IPvJEditorPluginHost {
public:
    // The callbacks capture this, so the host must stay at one address. As OnLoadFailed is set on
    // the manager, failed libraries are reported to the window's handler and do not raise from
    // LoadPlugins.
    explicit TPvEditorPluginHost(const QString& folder) : m_folder(folder), m_manager(folder)
    {
        // The window sets its events after creation: forward through them as they are at call time.
        m_manager.OnRegisterStringFunction = [this](const TPvFunctionPointer& f) {
            if (OnStringFunction)
                OnStringFunction(f);
        };
        m_manager.OnRegisterTextFunction = [this](const TPvFunctionPointer& f) {
            if (OnPictureFunction)
                OnPictureFunction(f);
        };
        m_manager.OnLoadEnabledList = [this](QStringList& list) {
            if (OnLoadEnabledList)
                OnLoadEnabledList(list);
        };
        m_manager.OnLoadFailed = [this](const QStringList& failed) {
            if (OnLoadFailed)
                OnLoadFailed(failed);
        };
    }
    void LoadEnabledList() override { m_manager.LoadEnabledList(); }
    void RegisterStringFunctions() override { m_manager.RegisterStringFunctions(); }
    void RegisterPictureFunctions() override { m_manager.RegisterTextFunctions(); }
    void CallStringFunction(int index, const QString& input, QString& result) override
    {
        m_manager.CallStringFunction(index, input, result);
    }
    bool CallImageFunction(int index, const TPvPluginImageRec& image, TPvPluginImageRec& result) override
    {
        return m_manager.CallImageFunction(index, image, result);
    }
    void UnloadPlugins() override { m_manager.UnloadPlugins(); }
    QString Folder() const { return m_folder; }

private:
    QString m_folder;
    TPvPluginManager m_manager;
};

} // namespace

QString TPvPluginManager::ProgramPluginFolder()
{
    // The folder lives with the installed factory: uninstalling it forgets the folder too.
    const std::unique_ptr<IPvJEditorPluginHost> host = PvJNewEditorPluginHost();
    const auto* own = dynamic_cast<const TPvEditorPluginHost*>(host.get());
    return own ? own->Folder() : QString();
}

void TPvPluginManager::RegisterEditorPluginHost(std::function<QString()> pluginFolder)
{
    // The folder function runs for each new host, so a changed folder reaches windows opened later
    // while existing hosts keep theirs. Without a function the folder is empty and nothing is
    // listed or loaded.
    PvJSetEditorPluginHostFactory([pluginFolder = std::move(pluginFolder)]() -> std::unique_ptr<IPvJEditorPluginHost> {
        return std::make_unique<TPvEditorPluginHost>(pluginFolder ? pluginFolder() : QString());
    });
}
