#pragma once
// "Error Details": the whole error of a failed job's alert, or of any error record, in a read-only
// text; "&Retry" only where a caller shows it.
#include "task_hub/PvQjAlertInfo.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmPvJWizardAlertDetails : public QDialog {
public:
    explicit TfrmPvJWizardAlertDetails(QWidget* parent = nullptr);

    // Fills the page by the alert's kind and shows it modally: 1 when "&Retry" was pressed, else 0.
    int ShowAlertDetails(const TPvQjAlertInfoRec& alert);
    int ShowErrorInfo(const TPvJErrorInfoRec& error);
    // The page picture; a caller may fill it before showing.
    QImage& GetNewPostPicture() { return m_picture; }

    // The fill-in steps of the two above, without showing.
    void PrepareAlertDetails(const TPvQjAlertInfoRec& alert);
    void PrepareErrorInfo(const TPvJErrorInfoRec& error);

    QLabel* lblPageMainTitle = nullptr;
    QLabel* lblPageDescription = nullptr;
    QLabel* imgNewPost = nullptr;
    QLabel* lblDetails = nullptr;
    QPlainTextEdit* mmoDetails = nullptr;
    QPushButton* btnRetry = nullptr;
    QPushButton* btnClose = nullptr;

private:
    int Run();

    QImage m_picture;
};
