/*
 * Asks for a name and stays open until the name passes its checks. Execute stores kind, parent and
 * wording, then runs the dialog; OK and Enter both lead to acceptName, which refuses blank text,
 * consults the duplicate test of the kind and only then ends the dialog. The tests sit in one
 * table shared by all dialogs of the class. A kind without an entry gets no duplicate check, so
 * its test has to be set before the dialog is used.
 */
#include "article_library/frmPvJDlgRename.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleTag.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The widths of the columns the names are stored in: user categories 254, tags 200, the other
// names (collections, albums, media and blog groups) 50, so a name is never cut into another.
int renameLength(int kind)
{
    switch (kind) {
    case 2: return 254;
    case 3: return 200;
    default: return 50;
    }
}

// Built on the first call, so a test can be set at any time, even before the first dialog. The two
// built-in tests treat a name as free while their data module is null.
QHash<int, TfrmPvJDlgRename::DuplicateTest>& tests()
{
    static QHash<int, TfrmPvJDlgRename::DuplicateTest> map{
        {1,
         {[](std::int64_t parent, const QString& name) { return dmArticle && dmArticle->FindCollectionId(parent, name) != 0; },
          QStringLiteral("The collection name already exist. Please use another name.")}},
        {3,
         {[](std::int64_t, const QString& name) { return dmArticleTag && dmArticleTag->FindTagId(name) > 0; },
          QStringLiteral("The tag name already exist. Please use another name.")}},
    };
    return map;
}

} // namespace

void TfrmPvJDlgRename::SetDuplicateTest(int Kind, DuplicateTest Test)
{
    // Replaces an earlier test of the same kind, the built-in ones for 1 and 3 included.
    tests().insert(Kind, std::move(Test));
}

TfrmPvJDlgRename::TfrmPvJDlgRename(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgRename"));
    auto* root = new QVBoxLayout(this);
    lblName = new QLabel(tr("New Name:"), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(renameLength(0));
    lblName->setBuddy(edtName);
    chkDefaultProfile = new QCheckBox(tr("Set as default blog profile"), this);
    chkDefaultProfile->hide();
    root->addWidget(lblName);
    root->addWidget(edtName);
    root->addWidget(chkDefaultProfile);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // OK checks the name before the dialog may close.
    disconnect(acOk, &QAction::triggered, this, nullptr);
    // Has to follow the disconnect, which would drop this connection too.
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgRename::acceptName);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(edtName, &QLineEdit::returnPressed, acOk, &QAction::trigger);
    InitThemeClient();
}

int TfrmPvJDlgRename::Execute(const QString& Caption, const QString& Label, std::int64_t ParentId_, int Kind_, const QString& ThingName,
                              const QString& InitialText)
{
    setWindowTitle(Caption);
    lblName->setText(Label);
    // The limit comes before the text because setText cuts to the current limit: with 50 still
    // set, a category name of 120 characters would lose 70.
    edtName->setMaxLength(renameLength(Kind_));
    edtName->setText(InitialText);
    Kind = Kind_;
    ParentId = ParentId_;
    m_thingName = ThingName;
    // Set on every call, so a dialog used for kind 7 hides the box again for other kinds. The
    // caller reads the box itself.
    chkDefaultProfile->setVisible(Kind_ == 7);
    return ShowModal() == mrOk ? 1 : 2;
}

void TfrmPvJDlgRename::acceptName()
{
    // Trimming serves this test only: "  Work " passes and keeps its spaces in NewName.
    if (edtName->text().trimmed().isEmpty()) {
        ShowInfoMessage(tr("Please enter your %1.").arg(m_thingName), this);
        edtName->setFocus();
        return;
    }
    // Stored before the duplicate test, so NewName can hold a refused name; it counts only once
    // Execute has returned 1.
    NewName = edtName->text();
    const auto it = tests().constFind(Kind);
    if (it != tests().cend() && it->Exists && it->Exists(ParentId, NewName)) {
        ShowInfoMessage(it->Message, this);
        edtName->setFocus();
        return;
    }
    SetModalResult(mrOk);
}
