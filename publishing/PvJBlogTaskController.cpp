#include "publishing/PvJBlogTaskController.h"

TPvJBlogTaskController* PvJBlogTaskController = nullptr;

struct TPvJBlogTaskController::Impl {};

TPvJBlogTaskController::TPvJBlogTaskController() : d(std::make_unique<Impl>()) {}
TPvJBlogTaskController::~TPvJBlogTaskController() = default;
void TPvJBlogTaskController::Initialize(const TPvQjDBAuthenticateToken&) {}
bool TPvJBlogTaskController::PublishArticle(QWidget*, std::int32_t, const QString&, std::uint8_t, std::uint8_t,
                                            TPvJPublishTargetInfoArray&, TPvJPublishBlogListInfoArray&, std::uint8_t)
{
    return false;
}
bool TPvJBlogTaskController::ShowPublishWizard(QWidget*, TPvLkArticleToPostArray, std::uint8_t, TPvJPrimaryBlogRec&,
                                               TPvJPublishTargetInfoArray&, TPvJPublishBlogListInfoArray&, std::uint8_t)
{
    return false;
}
void TPvJBlogTaskController::DeleteArticlePosts(const TPvJArticleTitleInfoArray&) {}
void TPvJBlogTaskController::DeletePost(std::int32_t, std::int32_t) {}
bool TPvJBlogTaskController::FindRunningPostTask(std::int32_t, std::int32_t, TPvLkRunningPostTaskRec&) { return false; }
bool TPvJBlogTaskController::ConfirmRepublish(TPvJPublishTargetInfoArray&, TPvJPublishBlogListInfoArray&, const TPvLkArticleToPostArray&)
{
    return true;
}
bool TPvJBlogTaskController::ArticlesContainMedia(const TPvLkArticleToPostArray&) { return false; }
void TPvJBlogTaskController::Synchronize(std::int32_t) {}
IPvLkTaskList* TPvJBlogTaskController::GetTaskList() const { return nullptr; }
void TPvJBlogTaskController::HandleTaskStatusQuery(const TPvLkTaskKeyRec&, std::int32_t, std::uint8_t& result) { result = 2; }
void TPvJBlogTaskController::HandleTaskFinishedNotice(const TPvLkTaskKeyRec&, std::uint8_t) {}
