/*
 * Shows the plugins as a flat list with check boxes on an options page and hands the checked names
 * to a save hook. RegisterOptionPage describes the page: its create step makes the frame and sets
 * the folder, the hooks and the optional address, its load step fills the list through a new
 * plugin manager, and its save step collects the checked rows. Folder and load hook must be set
 * before LoadPluginList, which passes them to the manager. Until saving, a changed tick exists in
 * the list alone.
 */
#include "main_window/framPluginOptions.h"
#include "core/frmPvQjOptions.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJOptionPages.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"

#include "core/PvPluginManager.h"
#include "main_window/dmApplicationMain.h"
#include "foundation/PvLinkOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The order must match the header labels set in the constructor. colDLL is more than display:
// EnabledNames reads the saved names from it.
enum PluginColumn { colEnabled, colDescription, colDeveloper, colDLL, colWebSite, colVersion };
}

TframPluginOptions::TframPluginOptions(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framPluginOptions"));
    auto* root = new QVBoxLayout(this);
    lblNote = new QLabel(tr("Plugin settings will be effective only for new editors."), this);
    root->addWidget(lblNote);
    cxgPluginList = new QTreeWidget(this);
    cxgPluginList->setObjectName(QStringLiteral("cxgPluginList"));
    cxgPluginList->setRootIsDecorated(false);
    cxgPluginList->setHeaderLabels(
        {tr("Enabled"), tr("Description"), tr("Developer"), tr("Plugin"), tr("WebSite"), tr("Version")});
    cxgPluginList->header()->setStretchLastSection(true);
    root->addWidget(cxgPluginList, 1);

    auto* action = new QPushButton(tr("&Action"), this);
    auto* menu = new QMenu(action);
    menu->addAction(tr("&Select All"), this, [this] { SelectAll(true); });
    menu->addAction(tr("&Unselect All"), this, [this] { SelectAll(false); });
    action->setMenu(menu);
    // "more" is a fixed link target that just makes the label clickable. The click handler reads
    // the real address from m_moreAddress, so it can be set or changed after construction.
    lblGetMorePlugins = new QLabel(QStringLiteral("<a href=\"more\">%1</a>").arg(tr("Get more plugins")), this);
    lblGetMorePlugins->setObjectName(QStringLiteral("lblGetMorePlugins"));
    lblGetMorePlugins->setVisible(false);
    connect(lblGetMorePlugins, &QLabel::linkActivated, this, [this] {
        if (m_moreAddress.isEmpty())
            return;
        // A set hook replaces the normal opening entirely, so the address then does not go through
        // OpenURL.
        if (OnOpenAddress) {
            OnOpenAddress(m_moreAddress);
            return;
        }
        // The program's one way to open an address, which takes only web and mail addresses.
        if (dmApplicationMain)
            dmApplicationMain->OpenURL(m_moreAddress);
        else
            pv::openOutsideLink(m_moreAddress);
    });
    auto* row = new QHBoxLayout();
    row->addWidget(action);
    row->addStretch(1);
    row->addWidget(lblGetMorePlugins);
    root->addLayout(row);
}

// The manager exists only after LoadPluginList, so a page that was created but not loaded has
// nothing to unload.
TframPluginOptions::~TframPluginOptions()
{
    if (m_manager)
        m_manager->UnloadPlugins();
}

// Blanks are cut first, so an address of blanks alone hides the link just like an empty one.
void TframPluginOptions::SetGetMorePluginsAddress(const QString& address)
{
    m_moreAddress = address.trimmed();
    lblGetMorePlugins->setVisible(!m_moreAddress.isEmpty());
}

void TframPluginOptions::LoadPluginList()
{
    // Each load starts with a new manager, so a changed PluginFolder or load hook takes effect at
    // the next load.
    m_manager = std::make_unique<TPvPluginManager>(PluginFolder);
    m_manager->OnLoadEnabledList = OnLoadEnabledList;
    // The defaults go in before the load hook runs, so they are there as the starting list when
    // nothing is read. The scan comes after both, and its rows are read last.
    m_manager->SetEnabledNames(DefaultEnabledList());
    m_manager->LoadEnabledList();
    m_manager->ScanPlugins();
    // Old rows go first, or a second load would show each plugin twice. Ticks changed but not
    // saved are lost here.
    cxgPluginList->clear();
    for (const TPvPluginRow& r : std::as_const(m_manager->Rows())) {
        auto* item = new QTreeWidgetItem(cxgPluginList);
        item->setText(colDescription, r.Description);
        item->setText(colDeveloper, r.Developer);
        item->setText(colDLL, r.DLL);
        item->setText(colWebSite, r.WebSite);
        item->setText(colVersion, r.Version);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(colEnabled, r.Enabled ? Qt::Checked : Qt::Unchecked);
    }
    // File names and versions are read whole; the description takes what is left.
    for (int column : {colEnabled, colDeveloper, colDLL, colWebSite, colVersion})
        cxgPluginList->resizeColumnToContents(column);
}

QStringList TframPluginOptions::EnabledNames() const
{
    QStringList names;
    for (int i = 0; i < cxgPluginList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = cxgPluginList->topLevelItem(i);
        if (item->checkState(colEnabled) == Qt::Checked)
            names << item->text(colDLL);
    }
    return names;
}

void TframPluginOptions::SavePluginList()
{
    if (OnSaveEnabledList)
        OnSaveEnabledList(EnabledNames());
}

// Changes the ticks alone; the stored list stays as it is until SavePluginList runs.
void TframPluginOptions::SelectAll(bool enabled)
{
    for (int i = 0; i < cxgPluginList->topLevelItemCount(); ++i)
        cxgPluginList->topLevelItem(i)->setCheckState(colEnabled, enabled ? Qt::Checked : Qt::Unchecked);
}

QStringList TframPluginOptions::DefaultEnabledList()
{
    return TfrmPvQjOptions::DefaultPluginEnabledList();
}

void TframPluginOptions::RegisterOptionPage()
{
    // The path is worked out at each call and not at registration, so a path controller created
    // later is still used. Being static, the lambda can be used inside the create function below
    // without a capture.
    static const auto pluginFolder = [] {
        return PvJAppPathController ? PvJAppPathController->GetPluginPath()
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/Plugin/");
    };
    // Editor windows make their own managers over the same folder.
    TPvPluginManager::RegisterEditorPluginHost(pluginFolder);
    TPvJOptionPageDef def;
    def.PageId = 19;
    def.Create = [](TfrmPvQjOptions&, QWidget* page) -> QWidget* {
        auto* frame = new TframPluginOptions(page);
        frame->PluginFolder = pluginFolder();
        if (PvAmbrel && PvAmbrel->AppOptions())
            frame->SetGetMorePluginsAddress(PvAmbrel->AppOptions()->ReadString(
                QStringLiteral("Services"), QStringLiteral("GetMorePluginsAddress"), QString()));
        // The path is fixed when the page is made, and both hooks hold their own copy because they
        // run after this function has returned. Without the file storage it is empty: loading then
        // leaves the list as it came, and saving writes nothing.
        const QString listFile = PvQjFileStorage ? PvQjFileStorage->FilePath(27) : QString();
        frame->OnLoadEnabledList = [listFile](QStringList& list) {
            if (!listFile.isEmpty())
                TfrmPvQjOptions::ReadPluginEnabledList(listFile, list);
        };
        frame->OnSaveEnabledList = [listFile](const QStringList& list) {
            if (!listFile.isEmpty())
                TfrmPvQjOptions::WritePluginEnabledList(listFile, list);
        };
        return frame;
    };
    // The cast relies on the create step above returning a TframPluginOptions; a change of the
    // frame's type there has to be made in both callbacks.
    def.Load = [](QWidget* frame) { static_cast<TframPluginOptions*>(frame)->LoadPluginList(); };
    def.Save = [](QWidget* frame) {
        static_cast<TframPluginOptions*>(frame)->SavePluginList();
        return true;
    };
    PvJRegisterOptionPage(std::move(def));
}
