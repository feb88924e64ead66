#pragma once
// "My Comment": adds or changes one trackback or pingback of the entry, typed in or found at the
// target post's permalink through the task hub. Pages: 0 the method, 1 the permalink, 2 Pingback,
// 3 TrackBack, 4 discovery running, 5 what discovery found. The entry reaches the list only when
// Finish takes it, so Cancel leaves the list as it was.
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/dmQeTaskManagerBlog.h"

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStandardItemModel;
class TdmArticlePingServer;

class TfrmPvJWizardMyCommentSetup : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum Page { pgMain, pgPermalink, pgPingback, pgTrackBack, pgProgress, pgResult };
    // The methods of page 0.
    enum Method { mtTrackBack = 0, mtPingback = 1, mtAutoDiscovery = 2, mtNone = -1 };

    explicit TfrmPvJWizardMyCommentSetup(QWidget* parent = nullptr);
    ~TfrmPvJWizardMyCommentSetup() override;

    // Shown modally; the modal result.
    int ExecuteAdd(TdmArticlePingServer& entries);
    int ExecuteEdit(TdmArticlePingServer& entries);
    // The pages as Execute leaves them, without showing the wizard.
    void PrepareAdd(TdmArticlePingServer& entries);
    void PrepareEdit(TdmArticlePingServer& entries);

    // A discovery result as the hub reports it; results of other requests are ignored.
    void PingAutoDiscoveryComplete(const TPvLkAutoDiscoverPingURLCompleteRec& result);
    // The request id of the discovery running, 0 when none.
    std::int32_t DiscoveryTaskId() const { return m_discoveryTaskId; }
    bool Editing() const { return m_editing; }
    // Starts discovery at the permalink and returns its request id (0 when it could not start); the
    // hub's GetPingAutoDiscovery unless set.
    std::function<std::int32_t(const QString& permalink)> StartDiscovery;

    QRadioButton* rbTrackBack = nullptr;
    QRadioButton* rbPingback = nullptr;
    QRadioButton* rbAutoDiscovery = nullptr;
    QLabel* lblTrackBack = nullptr;
    QLabel* lblPingback = nullptr;
    QWidget* cxtsPermalink = nullptr;
    QLineEdit* edPermalink = nullptr;
    QWidget* cxtsPingback = nullptr;
    QLineEdit* edPingbackURL = nullptr;
    QLineEdit* edTargetURL = nullptr;
    QWidget* cxtsTrackBack = nullptr;
    QLineEdit* edTrackBackURL = nullptr;
    QWidget* cxtsProgress = nullptr;
    QProgressBar* aniIdentifying = nullptr;
    QLabel* lblIdentifying = nullptr;
    QWidget* cxtsResult = nullptr;
    QRadioButton* rbFoundTrackBack = nullptr;
    QRadioButton* rbFoundPingback = nullptr;
    QLabel* lblFoundTrackBack = nullptr;
    QLabel* lblFoundPingback = nullptr;
    // Filled by nothing; kept with the form.
    QStandardItemModel* cdsPingURL = nullptr;

protected:
    // A double click on a method or result button acts as Next.
    void done(int result) override;

private:
    void acNextExecute();
    void acBackExecute();
    void showPage(int page);
    void nextFromMain();
    void nextFromPermalink();
    void nextFromResult();
    void finishPingback();
    void finishTrackBack();
    bool store(TPvLkArticlePingServerInfoRec entry, QLineEdit* focus);
    void subscribeHub();
    void unsubscribeHub();

    TdmArticlePingServer* m_entries = nullptr;
    TPvLkArticlePingServerInfoRec m_entry;
    bool m_editing = false;
    int m_lastMethod = mtNone;
    bool m_subscribed = false;
    std::int32_t m_discoveryTaskId = 0;
    QString m_foundPingback;
    QString m_foundTrackBack;
};
