#include "main_window/framPluginOptions.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    cxgPluginList->setHeaderLabels({tr("Enabled"), tr("Plugin")});
    cxgPluginList->header()->setStretchLastSection(true);
    root->addWidget(cxgPluginList, 1);

    auto* action = new QPushButton(tr("&Action"), this);
    auto* menu = new QMenu(action);
    menu->addAction(tr("&Select All"), this, [this] { SelectAll(true); });
    menu->addAction(tr("&Unselect All"), this, [this] { SelectAll(false); });
    action->setMenu(menu);
    auto* row = new QHBoxLayout();
    row->addWidget(action);
    row->addStretch(1);
    root->addLayout(row);
}

void TframPluginOptions::LoadPluginList()
{
    QStringList enabled = DefaultEnabledList();
    if (OnLoadEnabledList)
        OnLoadEnabledList(enabled);
    cxgPluginList->clear();
    if (PluginFolder.isEmpty())
        return;
    const QDir folder(PluginFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*.pvjp")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QTreeWidgetItem(cxgPluginList);
        item->setText(1, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, enabled.contains(name, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TframPluginOptions::EnabledNames() const
{
    QStringList names;
    for (int i = 0; i < cxgPluginList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = cxgPluginList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            names << item->text(1);
    }
    return names;
}

void TframPluginOptions::SavePluginList()
{
    if (OnSaveEnabledList)
        OnSaveEnabledList(EnabledNames());
}

void TframPluginOptions::SelectAll(bool enabled)
{
    for (int i = 0; i < cxgPluginList->topLevelItemCount(); ++i)
        cxgPluginList->topLevelItem(i)->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
}
