/*
 * Runs a modal dialog that lists templates by title, lets the user delete one, or picks one as the
 * basis for a new article or task. The constructor builds the widgets and fills the list from the
 * template data module; SetMode then adapts captions and buttons through PrepareMode and shows the
 * dialog. A create action ends in chooseTemplate, which leaves the picked id and the article/task
 * choice in FTemplateId and FCreateArticle for the caller to read after mrOk. Selection changes
 * and reloads go through UpdatePreviewState, which keeps the buttons in step with the list.
 */
#include "editor/frmPvJDlgSelectTemplate.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor/dmTemplate.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

namespace {
// Item data role holding the template's database id, so a row is identified by id and not by its
// title or position.
constexpr int kIdRole = Qt::UserRole + 1;
}

// Without a data module of its own the dialog falls back to the global dmTemplate. That may also
// be null, which is why later uses test m_data.
TfrmPvJDlgSelectTemplate::TfrmPvJDlgSelectTemplate(QWidget* parent, TdmTemplate* data)
    : TfrmPvQjDialog(parent), m_data(data ? data : dmTemplate)
{
    setWindowTitle(QStringLiteral("Select Template"));
    auto makeAction = [this](const QString& caption, const char* name) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    acClose = makeAction(QStringLiteral("&Close"), "acClose");
    acNewTemplate = makeAction(QStringLiteral("&New..."), "acNewTemplate");
    acEditTemplate = makeAction(QStringLiteral("&Edit..."), "acEditTemplate");
    acDeleteTemplate = makeAction(QStringLiteral("&Delete"), "acDeleteTemplate");
    acNewArticleFromTemplate = makeAction(QStringLiteral("Create &Article From Selected Template..."), "acNewArticleFromTemplate");
    acNewTaskFromSelectedTemplate = makeAction(QStringLiteral("Create &Task From Selected Template..."), "acNewTaskFromSelectedTemplate");
    acInsertTemplate = makeAction(QStringLiteral("&Insert"), "acInsertTemplate");
    acFirstPage = makeAction(QStringLiteral("<<"), "acFirstPage");
    acPreviousPage = makeAction(QStringLiteral("<"), "acPreviousPage");
    acNextPage = makeAction(QStringLiteral(">"), "acNextPage");
    acLastPage = makeAction(QStringLiteral(">>"), "acLastPage");

    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(acClose, &QAction::triggered, this, [this] { close(); });
    connect(acEditTemplate, &QAction::triggered, this, [this] { UpdatePreviewState(); });
    connect(acDeleteTemplate, &QAction::triggered, this, [this] { acDeleteTemplateExecute(); });
    connect(acNewArticleFromTemplate, &QAction::triggered, this, [this] { chooseTemplate(true); });
    connect(acNewTaskFromSelectedTemplate, &QAction::triggered, this, [this] { chooseTemplate(false); });
    connect(acInsertTemplate, &QAction::triggered, this, [this] { SetModalResult(mrOk); });

    auto* root = new QVBoxLayout(this);
    auto* list = new QGroupBox(QStringLiteral("Template List"), this);
    list->setObjectName(QStringLiteral("gbTemplateList"));
    auto* listLayout = new QVBoxLayout(list);
    cxgTemplateList = new QListWidget(list);
    cxgTemplateList->setObjectName(QStringLiteral("cxgTemplateList"));
    listLayout->addWidget(cxgTemplateList);
    auto* listButtons = new QHBoxLayout();
    auto* btnNewTemplate = new pv::ActionButton(acNewTemplate, list);
    btnNewTemplate->setObjectName(QStringLiteral("btnNewTemplate"));
    auto* btnEdit = new pv::ActionButton(acEditTemplate, list);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete = new pv::ActionButton(acDeleteTemplate, list);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    listButtons->addWidget(btnNewTemplate);
    listButtons->addWidget(btnEdit);
    listButtons->addWidget(btnDelete);
    listButtons->addStretch(1);
    listLayout->addLayout(listButtons);
    root->addWidget(list, 1);
    // The preview's caption stays unformatted until previews exist.
    gbPreview = new QGroupBox(QStringLiteral("Page %d of %d"), this);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    root->addWidget(gbPreview);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    // A plain button, not an ActionButton, because the action it stands for depends on
    // FCreateArticle. Its caption and enabled state therefore have to be set by hand in
    // PrepareMode and updateActions.
    cxbtnCreate = new QPushButton(acNewArticleFromTemplate->text(), this);
    cxbtnCreate->setObjectName(QStringLiteral("cxbtnCreate"));
    // FCreateArticle is read at the click, so a mode set after construction still picks the right
    // action.
    connect(cxbtnCreate, &QPushButton::clicked, this,
            [this] { (FCreateArticle ? acNewArticleFromTemplate : acNewTaskFromSelectedTemplate)->trigger(); });
    btnCancel = new pv::ActionButton(acCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnClose = new pv::ActionButton(acClose, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Shown only by PrepareMode in setup mode, where it takes the place of Cancel.
    btnClose->hide();
    bottom->addWidget(cxbtnCreate);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);

    connect(cxgTemplateList, &QListWidget::currentRowChanged, this, [this] { UpdatePreviewState(); });
    connect(cxgTemplateList, &QListWidget::itemDoubleClicked, this, [this] { acEditTemplate->trigger(); });
    // Must come after the widgets and actions are built: filling the list runs UpdatePreviewState,
    // which touches the preview box, the create button and the paging actions.
    ReloadList();
    InitThemeClient();
}

// Rebuilds the list from the data module and selects the first row, so an earlier selection is not
// kept. A null or inactive module gives an empty list.
void TfrmPvJDlgSelectTemplate::ReloadList()
{
    cxgTemplateList->clear();
    if (m_data && m_data->active()) {
        pv::DataCursor& rows = m_data->cdsTemplate();
        for (int i = 0; i < rows.recordCount(); ++i) {
            // Passing the list as parent appends the item and hands it to the list, which deletes
            // it on clear().
            auto* item = new QListWidgetItem(rows.valueAt(i, rows.fieldIndex(QStringLiteral("PQZJTP_TEMPLATE_TITLE"))).toString(),
                                             cxgTemplateList);
            item->setData(kIdRole, rows.valueAt(i, rows.fieldIndex(QStringLiteral("PQZJTP_ID"))).toInt());
        }
    }
    if (cxgTemplateList->count() > 0)
        cxgTemplateList->setCurrentRow(0);
    // Needed for an empty list, where no row is selected above to bring the buttons up to date.
    UpdatePreviewState();
}

// Returns 0 when there is no current row, so 0 cannot serve as a real template id here.
int TfrmPvJDlgSelectTemplate::currentId() const
{
    const QListWidgetItem* item = cxgTemplateList->currentItem();
    return item ? item->data(kIdRole).toInt() : 0;
}

void TfrmPvJDlgSelectTemplate::updateActions()
{
    const bool any = cxgTemplateList->count() > 0;
    acOk->setEnabled(any);
    acEditTemplate->setEnabled(any);
    acDeleteTemplate->setEnabled(any);
    cxbtnCreate->setEnabled(any);
}

void TfrmPvJDlgSelectTemplate::UpdatePreviewState()
{
    updateActions();
    const bool selected = currentId() != 0;
    for (QAction* a : {acFirstPage, acPreviousPage, acNextPage, acLastPage})
        a->setEnabled(selected);
    if (!selected)
        gbPreview->setTitle(QStringLiteral("No Selected Template"));
}

// Expects a freshly built dialog: the insert branch sets only the title and relies on the button
// visibility left by the constructor.
void TfrmPvJDlgSelectTemplate::PrepareMode(bool setup, bool createArticle)
{
    FCreateArticle = createArticle;
    acNewArticleFromTemplate->setText(QStringLiteral("Create &Entry From Selected Template..."));
    acNewArticleFromTemplate->setToolTip(QStringLiteral("Create Entry From Selected Template..."));
    // Copied after the action is renamed, since the button does not follow it. With setup false
    // and createArticle true it reads "Create &Entry From Selected Template..."; with both false
    // it keeps the task wording.
    cxbtnCreate->setText((FCreateArticle ? acNewArticleFromTemplate : acNewTaskFromSelectedTemplate)->text());
    if (setup) {
        setWindowTitle(QStringLiteral("Template Setup"));
        cxbtnCreate->hide();
        cxbtnCreate->setFocusPolicy(Qt::NoFocus);
        btnCancel->hide();
        btnClose->show();
        btnClose->setDefault(true);
    } else {
        setWindowTitle(QStringLiteral("Insert Template"));
    }
}

int TfrmPvJDlgSelectTemplate::SetMode(bool setup, bool createArticle)
{
    PrepareMode(setup, createArticle);
    return ShowModal();
}

// Stores the choice before closing with mrOk, so the caller finds both fields set when ShowModal
// returns. FTemplateId is 0 if no row was current.
void TfrmPvJDlgSelectTemplate::chooseTemplate(bool createArticle)
{
    FTemplateId = currentId();
    FCreateArticle = createArticle;
    SetModalResult(mrOk);
}

void TfrmPvJDlgSelectTemplate::acDeleteTemplateExecute()
{
    const QListWidgetItem* item = cxgTemplateList->currentItem();
    if (item && m_data &&
        AskYesNo(QStringLiteral("Do you want to delete \"%1\"?").arg(item->text()), this) == kMrYes) {
        const int id = item->data(kIdRole).toInt();
        // Errors are reported here because an exception must not leave a slot and pass through
        // Qt's event loop.
        try {
            if (!m_data->DeleteTemplate(id))
                ShowWarningMessage(QStringLiteral("The template \"%1\" no longer exists.").arg(item->text()), this);
        } catch (const pv::Exception& e) {
            ShowErrorMessage(e.message(), this);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
        // Runs after a failed delete too, so the list again matches the data. It destroys the
        // item, so neither item nor its text may be used beyond this point.
        ReloadList();
    }
    UpdatePreviewState();
}
