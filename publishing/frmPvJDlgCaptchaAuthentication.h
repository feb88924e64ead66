#pragma once
// The verification-code window. Queue mode: one long-lived non-modal window of the hub that shows the
// codes the services ask for one at a time and hands each answer to OnCaptchaAuthenticationAction.
// Single mode: a modal dialog for one code.
#include "task_hub/dmQeTaskManagerPhoto.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

class TfrmPvJDlgCaptchaAuthentication : public QDialog {
public:
    using Action = std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)>;

    explicit TfrmPvJDlgCaptchaAuthentication(QWidget* parent = nullptr);
    ~TfrmPvJDlgCaptchaAuthentication() override;

    // Queue mode: appends a copy of the request and shows the window (non-modal).
    void AddRequest(const TPvJQeTaskVerificationCodeInfoRec& request);
    // Single mode: 1 with Answer filled on OK, 0 otherwise, 3 when the dialog failed.
    std::uint8_t ExecuteSingle(const QString& pictureFile, std::int32_t stretchFlag, QString& answer, std::int32_t value);
    // The single mode's caption ("Captcha Validation" unless set).
    void SetSingleCaption(const QString& caption) { m_singleCaption = caption; }

    int GetCount() const { return m_queue.size(); }
    int CurrentIndex() const { return m_current; }
    // Answers the current request: 0 OK with the typed text, 1 ignored, 2 a new picture.
    void AnswerCurrent(int kind);
    // Queue mode: every queued request is answered cancelled.
    void CancelAll();
    void SelectNext();

    Action OnCaptchaAuthenticationAction;

    // The controls, for the program's tests of this window.
    QLineEdit* AnswerEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_groupOk; }
    QPushButton* IgnoreButton() const { return m_ignore; }
    QPushButton* NextButton() const { return m_next; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* StageLabel() const { return m_stage; }
    QLabel* TargetLabel() const { return m_target; }
    QLabel* Picture() const { return m_picture; }

    // Single mode: Cancel; the other modes close through the close query (the window hides).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void okPressed();
    void ignorePressed();
    void select(int index);
    void removeCurrent();
    void showPicture(const QString& fileName, std::int32_t stretchFlag);
    void updateCount();

    QList<TPvJQeTaskVerificationCodeInfoRec> m_queue;
    int m_current = -1;
    bool m_single = false;
    QString m_singleCaption = QStringLiteral("Captcha Validation");
    QLabel* m_target = nullptr;
    QLabel* m_stage = nullptr;
    QLabel* m_count = nullptr;
    QGroupBox* m_group = nullptr;
    QLabel* m_picture = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_groupOk = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_next = nullptr;
    QCheckBox* m_stayOnTop = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_queueRow = nullptr;
};
