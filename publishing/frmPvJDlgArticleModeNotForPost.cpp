#include "publishing/frmPvJDlgArticleModeNotForPost.h"

TfrmPvJDlgArticleModeNotForPost::TfrmPvJDlgArticleModeNotForPost(QWidget* parent) : TfrmPvQjDialog(parent) {}
TfrmPvJDlgArticleModeNotForPost::~TfrmPvJDlgArticleModeNotForPost() = default;
int TfrmPvJDlgArticleModeNotForPost::Execute(TPvLkArticleToPostArray&) { return 2; }
