// The work area's microblog pages: latest and archived messages, scheduled statuses, connections,
// and the commands that relay them to the view that owns the frame.
#include "notes/framNoteList.h"

#include "microblog_ui/dmMicroBlogList.h"

int TframNoteList::CurrentPage() const { return 0; }
void TframNoteList::SetSimpleMessageView(bool) {}
void TframNoteList::SetLayoutChoiceEnabled(bool) {}
void TframNoteList::SetLayoutChoice(int) {}
TPvLkNoteMicroBlogListInfoRec TframNoteList::GetSelectedListInfo() const { return {}; }
void TframNoteList::FilterMicroBlogLists(std::uint16_t) {}
void TframNoteList::ShowList(const TPvLkNoteMicroBlogListInfoRec&, const TPvLkMicroBlogFocusFriendFilterInfoRec&, bool, int) {}
void TframNoteList::ApplyFocusFriendFilter(const TPvLkMicroBlogFocusFriendFilterInfoRec&) {}
void TframNoteList::SetMessageViewMode(int, int, int) {}
void TframNoteList::GoToMessage(int) {}
void TframNoteList::ShowMoreMessages(int, int) {}
void TframNoteList::ShowConnections(int, int) {}
void TframNoteList::PurgeArchive(int) {}
bool TframNoteList::IsStatusThreadBusy() const { return false; }
bool TframNoteList::IsFocusedMessageOwn() const { return false; }
TPvLkMicroBlogPostArray TframNoteList::GetSelectedPosts() { return {}; }
QStringList TframNoteList::GetSelectedStatusLinks() { return {}; }
void TframNoteList::OpenSelectedStatusLinks() {}
void TframNoteList::ForwardToMicroblog() {}
void TframNoteList::SetFollowerCountHint(int) {}
void TframNoteList::RetweetMessage() {}
void TframNoteList::ReplyMessage() {}
void TframNoteList::DirectMessage() {}
void TframNoteList::FocusMessage() {}
void TframNoteList::ReplyToFriend(int) {}
void TframNoteList::DirectMessageFriend(int) {}
void TframNoteList::FocusFriend(int) {}
void TframNoteList::FollowFriend() {}
void TframNoteList::UnfollowFriend() {}
void TframNoteList::OpenFriendHomepage(int) {}
void TframNoteList::RemoveFriend(std::int32_t, const QString&) {}
void TframNoteList::CancelAllScheduledStatuses() {}
void TframNoteList::CancelSelectedScheduledStatuses() {}
void TframNoteList::UpdateMessageRow(const TPvQjNoteInfoRec&) {}
void TframNoteList::DeleteStatusRow(std::int32_t, const QString&) {}
void TframNoteList::DeleteStatusRowById(std::int32_t) {}
