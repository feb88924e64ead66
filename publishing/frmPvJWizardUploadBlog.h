#pragma once
// "Publish Post": the modal wizard in which the user confirms a publish request (target blogs,
// primary blog, draft, signature, browser windows). It sends nothing itself: Execute returns the
// choices and the publish controller builds the request.
#include "core/ui/frmPvQjWizard.h"
#include "publishing/PvJBlogTaskController.h"

class TfrmPvJWizardUploadBlog : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardUploadBlog(QWidget* parent = nullptr);
    ~TfrmPvJWizardUploadBlog() override;

    // Shows the wizard modally. False (args unchanged) unless it ended with OK. On OK the draft mode
    // is the box's state: 0 checked, 1 unchecked, 2 grayed.
    bool Execute(TPvJPublishWizardArgs& args);
};
