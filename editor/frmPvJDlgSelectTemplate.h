#pragma once
// The template dialog: pick a template to create an entry or a task from, or manage the list
// (Template Setup). Creating, editing and previewing templates have no effect yet.
#include "core/ui/frmPvQjDialog.h"

class QAction;
class QGroupBox;
class QListWidget;
class QPushButton;
class TdmTemplate;
namespace pv {
class ActionButton;
}

class TfrmPvJDlgSelectTemplate : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // Lists the templates of the data module (the program's when none is given).
    explicit TfrmPvJDlgSelectTemplate(QWidget* parent = nullptr, TdmTemplate* data = nullptr);

    // Sets the dialog up for the mode, shows it modally and returns its modal result.
    int SetMode(bool setup, bool createArticle);
    // The set-up of SetMode without showing.
    void PrepareMode(bool setup, bool createArticle);
    void UpdatePreviewState();
    // Reads the template list again.
    void ReloadList();

    bool FCreateArticle = false;
    int FTemplateId = 0;

    QAction* acClose = nullptr;
    QAction* acNewTemplate = nullptr;
    QAction* acEditTemplate = nullptr;
    QAction* acDeleteTemplate = nullptr;
    QAction* acNewArticleFromTemplate = nullptr;
    QAction* acNewTaskFromSelectedTemplate = nullptr;
    QAction* acInsertTemplate = nullptr;
    QAction* acFirstPage = nullptr;
    QAction* acPreviousPage = nullptr;
    QAction* acNextPage = nullptr;
    QAction* acLastPage = nullptr;
    QListWidget* cxgTemplateList = nullptr;
    QGroupBox* gbPreview = nullptr;
    pv::ActionButton* btnDelete = nullptr;
    pv::ActionButton* btnCancel = nullptr;
    pv::ActionButton* btnClose = nullptr; // in place of Cancel in setup mode
    QPushButton* cxbtnCreate = nullptr;

private:
    void acDeleteTemplateExecute();
    void chooseTemplate(bool createArticle);
    void updateActions();
    int currentId() const;

    TdmTemplate* m_data;
};
