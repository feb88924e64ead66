#pragma once
// A downloaded microblog message as the note store takes it, for the store's and the notes data's tests.
#include "companion/PvQjDBTask/IPvQjDBTask.h" // with the note store's records

namespace pvtest {

// Sender "me" is the account itself (an own note); the post is dated `minute` minutes into a fixed day.
inline TPvQjNoteInfoRec downloadedMessage(std::int32_t accountId, std::int32_t hostId, const QString& serverId, const QString& text,
                                          std::uint8_t postType, const QString& sender, int minute, const QString& receiver = {})
{
    TPvQjNoteInfoRec note;
    note.Content = text;
    note.OwnNote = sender == QLatin1String("me");
    TPvLkMicroBlogPostRec post;
    post.ServerPostId = serverId;
    post.AccountId = accountId;
    post.HostId = hostId;
    post.PostType = postType;
    post.PostHTMLContent = QStringLiteral("<p>%1</p>").arg(text);
    post.Sender.UserId = QStringLiteral("u-") + sender;
    post.Sender.Username = sender;
    post.Sender.DisplayName = sender.toUpper();
    if (!receiver.isEmpty()) {
        post.Receiver.UserId = QStringLiteral("u-") + receiver;
        post.Receiver.Username = receiver;
    }
    post.PostDateTime = 46000.0 + minute / 1440.0;
    post.Source.Name = QStringLiteral("web");
    note.Posts.append(post);
    return note;
}

} // namespace pvtest
