#pragma once
// Asks before shared posts are deleted whether only their local archive goes, or the posts on the
// web as well; it only collects the answer, the caller acts on it.
#include "core/ui/frmPvQjDialog.h"

class QLabel;
class QPushButton;
class QRadioButton;

class TfrmPvJDlgDeleteBlogConfirmation : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgDeleteBlogConfirmation(QWidget* parent = nullptr);

    // 6 after Yes, 7 after No (the default), 2 when closed any other way.
    int Execute(const QString& Message);
    // Only the local archive is to go.
    bool IsArchiveOnly() const;

    QWidget* pnBack = nullptr;
    QLabel* imgQuestion = nullptr;
    QLabel* lblMessage = nullptr;
    QRadioButton* rbLocalOnly = nullptr;
    QRadioButton* rbLocalWeb = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

protected:
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
};
