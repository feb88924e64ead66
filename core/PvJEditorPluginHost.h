#pragma once
// The plug-in functions an editor window offers come from a host the program registers: the plug-in
// manager lives above this folder. Without a registered host the window shows no plug-in functions.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

// One registered function as its subscriber sees it (copied out of the plug-in at once).
struct TPvFunctionPointer {
    std::uint8_t Category = 0; // 0 insert text, 1 format text, 2 picture effect, 3 photo effect
    QString FunctionName, Caption, Hint, LargeImageFile, SmallImageFile;
    std::uint8_t Flags[2] = {0, 0}; // large form allowed; small form with text
    QString GroupId, GroupCaption, GroupHint, GroupLargeImageFile, GroupSmallImageFile;
    int Index = -1;
};

struct TPvPluginImageRec {
    QString FileName;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

// What a window asks of the plug-ins: its events, the enabled list, the functions by category.
class IPvJEditorPluginHost {
public:
    virtual ~IPvJEditorPluginHost() = default;

    std::function<void(const TPvFunctionPointer&)> OnStringFunction;  // categories 0 and 1
    std::function<void(const TPvFunctionPointer&)> OnPictureFunction; // category 2
    std::function<void(QStringList&)> OnLoadEnabledList;
    // The names (with reasons) of enabled plug-ins that cannot be loaded.
    std::function<void(const QStringList&)> OnLoadFailed;

    virtual void LoadEnabledList() = 0;
    virtual void RegisterStringFunctions() = 0;
    virtual void RegisterPictureFunctions() = 0;
    // An index that names no text function leaves result unchanged.
    virtual void CallStringFunction(int index, const QString& input, QString& result) = 0;
    // False when the effect failed or its result is not a file of the host's own output folder.
    virtual bool CallImageFunction(int index, const TPvPluginImageRec& image, TPvPluginImageRec& result) = 0;
    virtual void UnloadPlugins() = 0;
};

using TPvJEditorPluginHostFactory = std::function<std::unique_ptr<IPvJEditorPluginHost>()>;

// The program installs the factory once (an empty one uninstalls it).
void PvJSetEditorPluginHostFactory(TPvJEditorPluginHostFactory factory);
// A new host for one window; null while none is installed.
std::unique_ptr<IPvJEditorPluginHost> PvJNewEditorPluginHost();
