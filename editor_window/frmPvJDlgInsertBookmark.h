#pragma once
// The bookmark dialogs: insert (lists, adds, renames, deletes and jumps to the entry's bookmarks
// through the task), edit (renames one) and list (picks one name for a link).
#include "core/ui/frmPvQjDialog.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <functional>

class QBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmPvJDlgInsertBookmark : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgInsertBookmark(QWidget* parent = nullptr);
    ~TfrmPvJDlgInsertBookmark() override;

    // 1 after Add, 2 after Cancel.
    int Execute(const pv::IntfPtr<IPvQjArticleTaskUI>& task);
    // Fills the dialog as Execute does, without showing it.
    void Prepare(const pv::IntfPtr<IPvQjArticleTaskUI>& task);

    QLineEdit* edInsertBookmark = nullptr;
    QListWidget* lbInsertBookmark = nullptr;
    QAction* acAddBookmark = nullptr;
    QAction* acDeleteBookmark = nullptr;
    QAction* acEditBookmark = nullptr;
    QAction* acGoTo = nullptr;
    // A rename asks the edit dialog through this (tests answer it).
    std::function<bool(QString& name)> AskNewName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void NameChanged(const QString& text);
    void ListClicked();
    void UpdateActions();
    void Add();
    void Delete();
    void Edit();
    void GoTo();

    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
};

// The edit and list dialogs: OK closes only when their check of the name passes.
class TfrmPvJDlgBookmarkName : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // Owned by its caller (on the stack or held): it is not freed when it closes.
    explicit TfrmPvJDlgBookmarkName(QWidget* parent = nullptr);
    // Checks and takes the name; false (after saying why) when there is none.
    virtual bool Accept() = 0;

protected:
    void AddCheckedOkRow(QBoxLayout* root);
};

class TfrmPvJDlgEditBookmark : public TfrmPvJDlgBookmarkName {
    Q_OBJECT
public:
    explicit TfrmPvJDlgEditBookmark(QWidget* parent = nullptr);

    QString BookmarkName;
    QLineEdit* edTagName = nullptr;
    bool Accept() override;

protected:
    void showEvent(QShowEvent* e) override;
};

class TfrmPvJDlgListBookmark : public TfrmPvJDlgBookmarkName {
    Q_OBJECT
public:
    explicit TfrmPvJDlgListBookmark(QWidget* parent = nullptr);

    int Execute(const QStringList& names);
    void Prepare(const QStringList& names);
    bool Accept() override;
    QString ChosenName;

    QListWidget* lbBookmarks = nullptr;
    QLineEdit* edBookmark = nullptr;
};
