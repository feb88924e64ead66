#pragma once
// "My Comment": adds or changes one trackback or pingback of the entry. The entry reaches the list only
// when Finish takes it, so Cancel leaves the list as it was.
#include <QDialog>

class QLineEdit;
class QRadioButton;
class TdmArticlePingServer;

class TfrmPvJWizardMyCommentSetup : public QDialog {
public:
    explicit TfrmPvJWizardMyCommentSetup(QWidget* parent = nullptr);

    // Shown modally; the modal result.
    int ExecuteAdd(TdmArticlePingServer& entries);
    int ExecuteEdit(TdmArticlePingServer& entries);
    // The same without showing: fills the fields (an entry being configured keeps its kind).
    void PrepareAdd(TdmArticlePingServer& entries);
    void PrepareEdit(TdmArticlePingServer& entries);
    // Checks the fields and stores the entry; false (the form stays, the failing field focused) after
    // saying why.
    bool Finish();

    QRadioButton* rbTrackBack = nullptr;
    QRadioButton* rbPingback = nullptr;
    QLineEdit* edTrackBackURL = nullptr;
    QLineEdit* edPingbackURL = nullptr;
    QLineEdit* edTargetURL = nullptr;

private:
    void UpdateFields();

    TdmArticlePingServer* m_entries = nullptr;
    std::int32_t m_id = 0;
    bool m_editing = false;
};
