#pragma once
// The verification-code window. Queue mode: one long-lived non-modal window of the hub that shows the
// codes the services ask for one at a time and hands each answer to OnCaptchaAuthenticationAction.
// Single mode: a modal dialog for one code; a blog code given there that the service refuses is
// asked again in a one-code dialog with the new picture. Required mode: a modal dialog for the hub's pending
// captcha record (a new account's sign-in).
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "task_hub/dmQeTaskManagerPhoto.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QGroupBox;

// One queued request; Picture is a newer picture the service sent for it (shown instead of the file).
class TPvJVerificationCodeItem {
public:
    explicit TPvJVerificationCodeItem(const TPvJQeTaskVerificationCodeInfoRec& request) : Request(request) {}
    TPvJQeTaskVerificationCodeInfoRec Request;
    QByteArray Picture;
};

// The queue of requests; owns its items. Every operation holds the module's lock.
class TPvJVerificationCodeList {
public:
    using CountEvent = std::function<void(int index, int count)>;
    using CurrentEvent = std::function<void(int index, int count, const TPvJVerificationCodeItem& item)>;
    using RequestEvent = std::function<void(const TPvJQeTaskVerificationCodeInfoRec& request)>;

    // The module's lock, shared by every queue.
    static std::recursive_mutex& Lock();

    // Appends; raises OnItemAdded(current index, count); returns the item's index.
    int Add(std::unique_ptr<TPvJVerificationCodeItem> item);
    // Each request in turn, answered cancelled through OnCancelRequest, then deleted.
    void CancelAll();
    // Deletes the current item, selects the one now in its place (or the last) and raises OnItemRemoved.
    void RemoveCurrent();
    void SelectFirst();
    void SelectLast();
    // Wrap around at either end.
    void SelectNext();
    void SelectPrior();
    // Raises OnCurrentChanged; an index outside the queue selects nothing.
    void Select(int index);
    int GetCount() const;
    int CurrentIndex() const;
    // The item at index, or null.
    TPvJVerificationCodeItem* Item(int index) const;
    // The index of the request of that task, or -1.
    int IndexOfTask(std::int32_t taskId) const;

    CountEvent OnItemAdded;
    CountEvent OnItemRemoved;
    CurrentEvent OnCurrentChanged;
    RequestEvent OnCancelRequest;

private:
    int m_current = -1;
    std::vector<std::unique_ptr<TPvJVerificationCodeItem>> m_items;
};

class TfrmPvJDlgCaptchaAuthentication : public QDialog {
public:
    using Action = std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)>;

    explicit TfrmPvJDlgCaptchaAuthentication(QWidget* parent = nullptr);
    ~TfrmPvJDlgCaptchaAuthentication() override;

    // Queue mode: appends a copy of the request and shows the window (non-modal).
    void AddRequest(const TPvJQeTaskVerificationCodeInfoRec& request);
    // Single mode: 1 with Answer filled on OK, 0 otherwise, 3 when the dialog failed.
    std::uint8_t ExecuteSingle(const QString& pictureFile, std::int32_t stretchFlag, QString& answer, std::int32_t value);
    // Single mode: a blog code just answered here, whose verdict is awaited. A refused one is asked
    // again with the service's new picture and answered through OnCaptchaAuthenticationAction
    // (cancelled when the user cancels); an accepted one is forgotten.
    void AwaitVerdict(const TPvJQeTaskVerificationCodeInfoRec& request);
    // The single mode's caption ("Captcha Validation" unless set).
    void SetSingleCaption(const QString& caption) { m_singleCaption = caption; }

    // Required mode: the hub's pending record, its picture shown from the record's bytes.
    void SetRequiredRecord(const TPvLkCaptchaRequireRec& record);
    const TPvLkCaptchaRequireRec& RequiredRecord() const { return m_required; }
    // Shows the record modally: QDialog::Accepted when a code was typed (or the service accepted
    // it), Rejected otherwise, also when its picture cannot be read (then nothing is shown).
    int ExecuteRequired();
    void GetAnswerText(QString& text) const;

    // The service's verdict on a code given here: OK again, a refused code's new picture shown,
    // an accepted one ends the required mode with OK. Main thread.
    void VerificationCodeChecked(const TPvLkVerificationCheckedRec& checked);
    // The blog manager whose verdicts reach the open dialogs (on the main thread, whichever thread
    // the manager reports on). The hub's bound manager: the service asked it.
    static void BindBlogManager(const pv::IntfPtr<IPvLkBlogManager>& manager);
    // Hands a verdict to the dialog it concerns, on the main thread; any thread.
    static void DeliverVerificationCodeChecked(const TPvLkVerificationCheckedRec& checked);

    int GetCount() const { return m_list.GetCount(); }
    int CurrentIndex() const { return m_list.CurrentIndex(); }
    bool IsRequiredMode() const { return m_requiredMode; }
    // Answers the current request: 0 OK with the typed text, 1 ignored, 2 a new picture.
    void AnswerCurrent(int kind);
    // Queue mode: every queued request is answered cancelled.
    void CancelAll();
    void SelectNext();

    Action OnCaptchaAuthenticationAction;

    // The controls, for the program's tests of this window.
    QLineEdit* AnswerEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_groupOk; }
    QPushButton* DialogOkButton() const { return m_ok; }
    QPushButton* IgnoreButton() const { return m_ignore; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CloseButton() const { return m_close; }
    QCheckBox* StayOnTopBox() const { return m_stayOnTop; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* StageLabel() const { return m_stage; }
    int StageIconIndex() const { return m_stageIconIndex; }
    QLabel* TargetLabel() const { return m_target; }
    QLabel* Picture() const { return m_picture; }

    // Single and required modes: Cancel; queue mode closes through the close query (the window hides).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The dialog a verdict concerns: the queue that asked for that task, else a running required mode.
    static void dispatchVerificationCodeChecked(const TPvLkVerificationCheckedRec& checked);
    bool awaitsVerdict(std::int32_t taskId) const;
    void okPressed();
    void ignorePressed();
    // UI handlers report what they raise; nothing reaches Qt.
    template <class F>
    void guarded(F&& f);
    void currentChanged(int index, int count, const TPvJVerificationCodeItem& item);
    void itemRemoved(int index, int count);
    void cancelRequest(const TPvJQeTaskVerificationCodeInfoRec& request);
    void showPicture(const QString& fileName, std::int32_t stretchFlag);
    void showPictureData(const QByteArray& bytes, std::int32_t stretchFlag);
    void setPicture(const QPixmap& picture, std::int32_t stretchFlag);
    void updateCount(int index, int count);
    void setOkEnabled(bool enabled);
    void layoutForOneCode();
    // The one-code modal run: 1 with answer on OK, 0 otherwise.
    std::uint8_t execSingle(const QPixmap& picture, std::int32_t stretchFlag, QString& answer);
    // A refused one-code answer: asked again in a window of its own (this one may be asking another
    // code right now), then answered.
    void askSingleAgain(TPvJQeTaskVerificationCodeInfoRec request, const QByteArray& picture);

    TPvJVerificationCodeList m_list;
    TPvJQeTaskVerificationCodeInfoRec m_currentRequest;
    TPvLkCaptchaRequireRec m_required;
    bool m_single = false;
    bool m_requiredMode = false;
    // blog codes answered here whose verdict has not come: a refused one comes back with a new picture
    // (queued again in queue mode, asked again in single mode)
    QHash<std::int32_t, TPvJQeTaskVerificationCodeInfoRec> m_awaitingVerdict;
    QString m_singleCaption = QStringLiteral("Captcha Validation");
    int m_stageIconIndex = 0;
    QLabel* m_target = nullptr;
    QLabel* m_stageIcon = nullptr;
    QLabel* m_stage = nullptr;
    QLabel* m_count = nullptr;
    QGroupBox* m_group = nullptr;
    QLabel* m_picture = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_groupOk = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_next = nullptr;
    QCheckBox* m_stayOnTop = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_queueRow = nullptr;
};
