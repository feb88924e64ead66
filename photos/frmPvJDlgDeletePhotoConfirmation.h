#pragma once
// The Yes/No questions of deleting photos: a message and two choices on a light panel.
#include "core/ui/frmPvQjDialog.h"

#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// What both photo delete questions share: the message, two choices, "&Yes" (6) and "&No" (7).
class TfrmPvJPhotoDeleteQuestion : public TfrmPvQjDialog {
    Q_OBJECT
public:
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    QWidget* pnlBackground = nullptr;
    QLabel* lblMessage = nullptr;
    QRadioButton* rbOption1 = nullptr;
    QRadioButton* rbOption2 = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

protected:
    // Choices are button captions: "&&" shows one ampersand.
    TfrmPvJPhotoDeleteQuestion(QWidget* parent, const QString& caption, const QString& option1, const QString& option2,
                               bool secondChecked);
    // Shows the message modally; 6 or 7.
    int Run(const QString& message);
};

class TfrmPvJDlgDeletePhotoConfirmation : public TfrmPvJPhotoDeleteQuestion {
    Q_OBJECT
public:
    explicit TfrmPvJDlgDeletePhotoConfirmation(QWidget* parent = nullptr);
    // The text is shown as it stands (titles with "&" keep it); returns 6 (Yes) or 7 (No).
    int Execute(const QString& text);
    // "Delete local photo only" is chosen.
    bool LocalOnly() const;
};
