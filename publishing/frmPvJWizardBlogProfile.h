#pragma once
// "Blog Group Setup": adds, configures and removes blog groups. Pages: 0 choose an action, 1 the
// group's name, 2 its blogs, 3 the existing groups (configure, or remove with a delete column).
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QModelIndex;
class QRadioButton;
class QTableView;
class TdmBlogListProfile;
class TframSelectBlogListTree;
class TPvJBlogListProfileDataController;
namespace frmPvJWizardBlogProfileLocal {
class GroupModel;
}

class TfrmPvJWizardBlogProfile : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum Page { pgChoose, pgName, pgBlogs, pgGroups };

    TfrmPvJWizardBlogProfile(QWidget* parent, TdmBlogListProfile* module);
    ~TfrmPvJWizardBlogProfile() override;

    // Mode 0 chooses an action, 1 starts with a new group's name. Shows the wizard modally.
    int Execute(int Mode);
    // The pages as Execute leaves them, without showing the wizard.
    void Prepare(int Mode);
    // Asks about and removes the group of a row of the groups grid (the delete button's work).
    void DeleteGroupOfRow(int row);
    bool RemoveMode() const { return m_action == 2; }

    QWidget* cxtsChoose = nullptr;
    QRadioButton* rbAddGroup = nullptr;
    QRadioButton* rbConfigureGroup = nullptr;
    QRadioButton* rbRemoveGroup = nullptr;
    QLabel* lblAddGroup = nullptr;
    QLabel* lblConfigureGroup = nullptr;
    QLabel* lblRemoveGroup = nullptr;
    QWidget* cxtsName = nullptr;
    QLabel* lblGroupName = nullptr;
    QLineEdit* edtGroupName = nullptr;
    QWidget* cxtsBlogs = nullptr;
    TframSelectBlogListTree* framTargetTree = nullptr;
    QWidget* cxtsGroups = nullptr;
    QTableView* grdGroups = nullptr;

    // Columns of the groups grid.
    static constexpr int colGroup = 0;
    static constexpr int colDelete = 1;

protected:

private:
    void acNextExecute();
    void acBackExecute();
    void showChoosePage();
    void showNamePage();
    void showBlogsPage();
    void showGroupsPage(bool remove);
    void nextFromName();
    void finish();
    void gridClicked(const QModelIndex& index);
    void gridDoubleClicked(const QModelIndex& index);

    TdmBlogListProfile* m_module = nullptr;
    TPvJBlogListProfileDataController* m_controller = nullptr;
    frmPvJWizardBlogProfileLocal::GroupModel* m_model = nullptr;
    int m_action = 0; // 0 add, 1 configure, 2 remove
    std::int64_t m_groupId = 0;
    bool m_startedWithName = false;
};
