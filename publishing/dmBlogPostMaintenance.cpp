#include "publishing/dmBlogPostMaintenance.h"

TdmBlogPostMaintenance* dmBlogPostMaintenance = nullptr;

struct TdmBlogPostMaintenance::Impl {};

TdmBlogPostMaintenance::TdmBlogPostMaintenance() : d(std::make_unique<Impl>()) {}
TdmBlogPostMaintenance::~TdmBlogPostMaintenance() = default;
void TdmBlogPostMaintenance::LoadData() { ++LoadCount; }
void TdmBlogPostMaintenance::LoadData(const pv::IntfPtr<IPvQjDBTask>&) { ++LoadCount; }
void TdmBlogPostMaintenance::NotifyPostPropertyChanged(const TPvQjDBBlogPostRec&) {}
void TdmBlogPostMaintenance::CommentDeleted(std::int32_t) {}
void TdmBlogPostMaintenance::RefreshCommentStatistic(std::int32_t) {}
void TdmBlogPostMaintenance::NotifyCommentCountsAdded(const TPvJCommentCountsRec&) {}
void TdmBlogPostMaintenance::SetCommentStatus(std::int32_t, std::uint8_t) {}
void TdmBlogPostMaintenance::NotifyCommentTaskStatus(std::int32_t, std::int16_t) {}
void TdmBlogPostMaintenance::AttachObserver(TPvJBlogPostObserver*) {}
void TdmBlogPostMaintenance::DetachObserver(TPvJBlogPostObserver*) {}
