#pragma once
// Finds the plug-ins of the program's plug-in folder, keeps which ones the user enabled, loads the
// enabled ones and hands their functions to subscribers. Each user makes its own manager. Only plain
// names of the plug-in folder are ever loaded, by absolute path; a broken, foreign or wrong-version
// library is left out of the list, and when enabled is reported as failed while the others work.
#include "core/PvJEditorPluginHost.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

struct TPvPluginRow {
    QString DLL;
    QString Description;
    QString Developer;
    QString WebSite;
    QString Version;
    bool Enabled = false;
    QString Failure; // kept for callers; a listed plug-in is always usable, so it stays empty
};

class TPvPluginManager {
public:
    // pluginFolder: the program's plug-in folder; nothing outside it is loaded.
    explicit TPvPluginManager(const QString& pluginFolder);
    ~TPvPluginManager();
    TPvPluginManager(const TPvPluginManager&) = delete;
    TPvPluginManager& operator=(const TPvPluginManager&) = delete;

    // Editor windows get a manager of their own over the folder pluginFolder() names at their creation.
    static void RegisterEditorPluginHost(std::function<QString()> pluginFolder);
    // The folder registered above; empty while none is.
    static QString ProgramPluginFolder();

    // A name the manager accepts: letters, digits, "_", ".", "-", ending in ".pvjp".
    static bool IsPluginName(const QString& name);

    void ScanPlugins();
    void RegisterStringFunctions();
    void RegisterTextFunctions();
    void RegisterPhotoFunctions();
    // Frees the libraries and forgets their functions; the next register loads again.
    void UnloadPlugins();
    void LoadEnabledList();
    void SaveEnabledList();
    void SelectAll();
    void UnselectAll();
    // An index outside the function list or of another category leaves Result unchanged.
    void CallStringFunction(int Index, const QString& Input, QString& Result);
    // False when the index does not name a picture effect or the effect failed; the result file is
    // inside OutputFolder(), which only the owner may open.
    bool CallImageFunction(int Index, const TPvPluginImageRec& Image, TPvPluginImageRec& Result);
    QString OutputFolder();

    QList<TPvPluginRow>& Rows() { return m_rows; }
    QStringList EnabledNames() const { return m_enabled; }
    // The list LoadEnabledList starts from (its handler may keep it).
    void SetEnabledNames(const QStringList& names) { m_enabled = names; }
    QStringList FailedNames() const { return m_failed; }
    int FunctionCount() const;

    std::function<void(const TPvFunctionPointer&)> OnRegisterStringFunction;
    std::function<void(const TPvFunctionPointer&)> OnRegisterTextFunction;
    std::function<void(const TPvFunctionPointer&)> OnRegisterPhotoFunction;
    std::function<void(const QStringList&)> OnSaveEnabledList;
    std::function<void(QStringList&)> OnLoadEnabledList;
    // The failed names with their reasons; without it a failure raises.
    std::function<void(const QStringList&)> OnLoadFailed;

private:
    struct Library;
    struct Function;
    void LoadPlugins();
    void RegisterFunctions(Library& library, unsigned categories);

    QString m_folder;
    QList<TPvPluginRow> m_rows;
    QStringList m_enabled;
    QStringList m_failed;
    QList<std::shared_ptr<Library>> m_loaded;
    QList<Function> m_functions;
    bool m_isLoaded = false;
    std::unique_ptr<class QTemporaryDir> m_output;
};
