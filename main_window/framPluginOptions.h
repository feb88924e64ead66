#pragma once
// Option page "Plugin": the plug-in libraries of the program's plug-in folder, each enabled or not.
// The enabled list is read and written through the two handlers its owner sets.
#include "core/ui/PvWidgets.h"

#include <QStringList>
#include <functional>

class QLabel;
class QTreeWidget;

class TframPluginOptions : public pv::Frame {
    Q_OBJECT
public:
    explicit TframPluginOptions(QWidget* Owner = nullptr);

    // The enabled names when no list was ever stored.
    static QStringList DefaultEnabledList() { return {QStringLiteral("PvPhotoPlugin.pvjp")}; }

    // Lists the plug-ins of PluginFolder, ticked when their name is in the enabled list.
    void LoadPluginList();
    // Stores the ticked names, in row order.
    void SavePluginList();
    void SelectAll(bool enabled);
    QStringList EnabledNames() const;

    QString PluginFolder;
    std::function<void(QStringList& list)> OnLoadEnabledList;
    std::function<void(const QStringList& list)> OnSaveEnabledList;

    QLabel* lblNote = nullptr;
    QTreeWidget* cxgPluginList = nullptr;
};
