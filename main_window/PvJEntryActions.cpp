#include "main_window/PvJEntryActions.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include <QAction>
#include <QDate>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace {

template <class F>
void reportFailures(QWidget* parent, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), parent);
    }
}

} // namespace

TfrmPvJDlgOpenEntry::TfrmPvJDlgOpenEntry(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open Entry"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 480);
}

bool TfrmPvJDlgOpenEntry::Fill()
{
    m_list->clear();
    if (!dmQessikDB)
        return false;
    const auto rows = dmQessikDB->Select(QStringLiteral("select PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_DATE from PV_QZJ_ARTICLE "
                                                        "order by PQZJAR_ARTICLE_DATE desc, PQZJAR_ID desc"));
    for (const auto& row : rows) {
        const QString title = row.value(1).toString();
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(row.value(2).toDate().toString(Qt::ISODate),
                                                                      title.isEmpty() ? QStringLiteral("(no title)") : title),
                                         m_list);
        item->setData(Qt::UserRole, row.value(0).toInt());
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    return true;
}

std::int32_t TfrmPvJDlgOpenEntry::SelectedId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void PvJAddEntryActions(QMenu* fileMenu, QWidget* parent)
{
    TfrmPvJRichTextEditor::Register();
    QAction* newEntry = fileMenu->addAction(QStringLiteral("New Entry"));
    newEntry->setObjectName(QStringLiteral("acNewEntry"));
    QObject::connect(newEntry, &QAction::triggered, parent, [parent] {
        reportFailures(parent, [] {
            if (dmArticleManagerUtils)
                dmArticleManagerUtils->NewArticle();
        });
    });
    QAction* openEntry = fileMenu->addAction(QStringLiteral("Open Entry"));
    openEntry->setObjectName(QStringLiteral("acOpenEntry"));
    QObject::connect(openEntry, &QAction::triggered, parent, [parent] {
        reportFailures(parent, [parent] {
            TfrmPvJDlgOpenEntry dialog(parent);
            if (!dialog.Fill() || dialog.exec() != QDialog::Accepted || dialog.SelectedId() == 0)
                return;
            if (dmArticleManagerUtils)
                dmArticleManagerUtils->OpenArticle(dialog.SelectedId());
        });
    });
}
