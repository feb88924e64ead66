#include "publishing/frmPvJWizardLinkArchive.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmPvJWizardLinkArchive::TfrmPvJWizardLinkArchive(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardLinkArchive"));
    setWindowTitle(QStringLiteral("Link Library"));
    resize(560, 360);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Choose a published entry to link to:"), this));
    lvLinks = new QTreeWidget(this);
    lvLinks->setObjectName(QStringLiteral("lvLinks"));
    lvLinks->setColumnCount(2);
    lvLinks->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Address")});
    lvLinks->setRootIsDecorated(false);
    lvLinks->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    root->addWidget(lvLinks, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // OK closes only with a chosen link.
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, [this] {
        if (Accept())
            SetModalResult(mrOk);
    });
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(lvLinks, &QTreeWidget::itemDoubleClicked, acOk, &QAction::trigger);
    InitThemeClient();
}

namespace frmPvJWizardLinkArchiveLocal {
// Text blobs come back as bytes.
QString columnString(const QVariant& v)
{
    return (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString()).trimmed();
}
} // namespace frmPvJWizardLinkArchiveLocal

QList<TPvJLinkArchiveRec> TfrmPvJWizardLinkArchive::LoadLinks()
{
    QList<TPvJLinkArchiveRec> links;
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return links;
    const QList<QVariantList> rows = dmQessikDB->Select(
        QStringLiteral("select A.PQZJAR_ARTICLE_TITLE, P.PQZJPP_PERMALINK from PV_QZJ_POST_PROPERTY P "
                       "join PV_QZJ_ARTICLE A on A.PQZJAR_ID = P.PQZJPP_PQZJAR_ID where P.PQZJPP_PERMALINK is not null "
                       "order by P.PQZJPP_POST_DATE desc nulls last, P.PQZJPP_POST_TIME desc nulls last, P.PQZJPP_ID desc"));
    for (const QVariantList& row : rows) {
        const QString address = frmPvJWizardLinkArchiveLocal::columnString(row.value(1));
        if (!address.isEmpty())
            links.append({frmPvJWizardLinkArchiveLocal::columnString(row.value(0)), address});
    }
    return links;
}

void TfrmPvJWizardLinkArchive::Prepare(const QList<TPvJLinkArchiveRec>& links)
{
    lvLinks->clear();
    for (const TPvJLinkArchiveRec& link : links)
        new QTreeWidgetItem(lvLinks, {link.Title, link.Address});
    if (lvLinks->topLevelItemCount() > 0)
        lvLinks->setCurrentItem(lvLinks->topLevelItem(0));
    acOk->setEnabled(lvLinks->topLevelItemCount() > 0);
}

int TfrmPvJWizardLinkArchive::Execute()
{
    Prepare(LoadLinks());
    return ShowModal();
}

bool TfrmPvJWizardLinkArchive::Accept()
{
    const QTreeWidgetItem* item = lvLinks->currentItem();
    if (!item) {
        ShowInfoMessage(QStringLiteral("Please choose a link."), this);
        return false;
    }
    ChosenTitle = item->text(0);
    ChosenAddress = item->text(1);
    return true;
}

bool TfrmPvJWizardLinkArchive::Run(QWidget* owner, QString& address, QString& title)
{
    auto* wizard = new TfrmPvJWizardLinkArchive(owner);
    if (wizard->Execute() != mrOk)
        return false;
    address = wizard->ChosenAddress;
    title = wizard->ChosenTitle;
    return true;
}
