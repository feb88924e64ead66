#pragma once
// "Aritcles Locked": shown before publishing entries that carry the publish lock. OK unlocks every
// listed entry in the database; the draft and lock flags the menu set are left in the records.
#include "core/ui/frmPvQjDialog.h"
#include "core/db/PvJPublishRequest.h"

class TfrmPvJDlgArticleModeNotForPost : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgArticleModeNotForPost(QWidget* parent = nullptr);
    ~TfrmPvJDlgArticleModeNotForPost() override;

    // The modal result: 1 OK (entries unlocked), 2 Cancel. articles comes back with the draft flags
    // as the dialog's menu left them and every lock cleared on OK.
    int Execute(TPvLkArticleToPostArray& articles);
};
