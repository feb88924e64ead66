/*
 * Builds a small modal form that asks for one name and hands it back through Execute. Acceptance
 * runs through okExecute, which tests the text before it sets the modal result that Execute is
 * waiting for.
 */
#include "publishing/frmPvJDlgAddCategory.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmPvJDlgAddCategory::TfrmPvJDlgAddCategory(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgAddCategory"));
    setWindowTitle(tr("Add Category"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblCategoryName = new QLabel(tr("Category Name:"), this);
    lblCategoryName->setObjectName(QStringLiteral("lblCategoryName"));
    cxedCategoryName = new QLineEdit(this);
    cxedCategoryName->setObjectName(QStringLiteral("cxedCategoryName"));
    cxedCategoryName->setMaxLength(50);
    cxedCategoryName->setMinimumWidth(240);
    lblCategoryName->setBuddy(cxedCategoryName);
    row->addWidget(lblCategoryName);
    row->addWidget(cxedCategoryName, 1);
    root->addLayout(row);
    AddOkCancelRow(root, btnOk, btnCancel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // OK closes only with a name.
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgAddCategory::okExecute);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    InitThemeClient();
}

void TfrmPvJDlgAddCategory::okExecute()
{
    // Trimming serves the test alone: a field of three spaces is turned down, while " News "
    // passes and keeps its spaces.
    if (cxedCategoryName->text().trimmed().isEmpty()) {
        ShowInfoMessage(tr("Please enter your %1.").arg(tr("Category Name")), this);
        cxedCategoryName->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

bool TfrmPvJDlgAddCategory::Execute(QString& Name)
{
    // Any result but OK leaves the caller's Name as it was; it is written only after this test.
    if (ShowModal() != mrOk)
        return false;
    Name = cxedCategoryName->text();
    return true;
}
