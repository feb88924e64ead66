// Direct messages and comments through the mapper: a message goes only to a named recipient in
// the form each service reads, received and sent messages merge with the newest first, and the
// comment listing, reply and removal reach their cells and convert the answers.
#include "MapperFixture.h"

using namespace pvtest::mapper;

namespace {

// The two dates are exactly one day apart, which leaves no doubt about which message is newer.
const QString kDate1 = QStringLiteral("Wed Aug 27 13:08:45 +0000 2008");
const QString kDate2 = QStringLiteral("Thu Aug 28 13:08:45 +0000 2008");

// Gives a bare element without the XML declaration, so that it can stand inside a list. A test
// that uses it as a whole reply puts the declaration in front.
QString xmlMessage(const QString& id, const QString& date = {})
{
    // The text is escaped twice. After the XML parser one &amp; is left, and the service's
    // conversion decides whether the caller sees that or a plain ampersand.
    return QStringLiteral("<direct_message><id>%1</id><text>m %1 &amp;amp;</text><created_at>%2</created_at>"
                          "<sender><id>s%1</id><screen_name>from</screen_name></sender></direct_message>")
        .arg(id, date);
}

// With no ids the result is a well-formed list without messages, which serves as the page after
// the last one.
QString xmlMessages(const QStringList& ids, const QString& date = {})
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><direct_messages>");
    for (const QString& id : ids)
        body += xmlMessage(id, date);
    return body + QStringLiteral("</direct_messages>");
}

QString xmlComment(const QString& id)
{
    // The status id is built from the comment id, so comment c2 belongs to status sc2 and a test
    // can tell that each comment kept its own status. The date is the same for all comments.
    return QStringLiteral("<comment><id>%1</id><text>c %1</text><created_at>%2</created_at>"
                          "<user><id>u1</id><screen_name>n</screen_name></user>"
                          "<status><id>s%1</id><text>t</text></status></comment>")
        .arg(id, kDate1);
}

class MapperMessages : public MapperPeer {
protected:
};

TEST_F(MapperMessages, ADirectMessageGoesToItsRecipientAsTheServiceNamesIt)
{
    // Id, handle and display name all differ, so the "user" value in the form shows which of them
    // was sent. The handle has a space that the form encoding must keep.
    const TPvJMBMUserNameInfoRec to{QStringLiteral("77"), QStringLiteral("bo b"), QStringLiteral("Bob")};
    struct Case {
        const char* name;
        int code;
        const char* path;
        QString reply;
        const char* recipient; // the form's "user" value
        const char* text;      // the message text read back
    };
    // The last column shows the text decoding. Twitter's doubly escaped ampersand comes back as a
    // plain one, while Jiwai's stops after the XML parser and stays &amp;. Sohu's JSON is escaped
    // once and comes back plain.
    const Case cases[] = {
        {"Twitter by login handle", 1, "/1/direct_messages/new.xml", QStringLiteral("<?xml version=\"1.0\"?>") + xmlMessage("m1"),
         "bo b", "m m1 &"},
        {"Sohu Weibo by user id", 12, "/direct_messages/new.json", QStringLiteral(R"({"id": "m1", "text": "m m1 &amp;"})"), "77",
         "m m1 &"},
        {"Jiwai by login handle", 2, "/direct_messages/new.xml", QStringLiteral("<?xml version=\"1.0\"?>") + xmlMessage("m1"),
         "bo b", "m m1 &amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each row, as the check below expects exactly one request.
        resetPeer();
        script(peerKind(c.code), "POST", QString::fromLatin1(c.path), c.reply);
        auto m = mapper(c.code);
        TPvLkMBMSendDirectMessageResultRec result;
        m->SendDirectMessage({{}, to, QStringLiteral("hi & 中"), {}}, result);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(result.Message.Id, QStringLiteral("m1"));
        EXPECT_EQ(result.Message.Text, QString::fromLatin1(c.text));
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject form = log[0].toObject()["form"].toObject();
        // The peer logs the form decoded, so the values are compared in plain form.
        EXPECT_EQ(form["user"].toString(), QString::fromLatin1(c.recipient));
        // The ampersand would end the field early if the text went out unencoded, and the Chinese
        // character checks the UTF-8 encoding.
        EXPECT_EQ(form["text"].toString(), QStringLiteral("hi & 中"));
        expectAuthorised(c.code, log[0].toObject());
    }

    struct Refused {
        const char* name;
        int code;
        TPvJMBMUserNameInfoRec to;
        int errorCode;
    };
    // The first row still has an id and a display name, but Twitter is addressed by the handle and
    // that is blank, so the call is refused with code 0. The other two have a full recipient and
    // fail with 128 for lack of the operation.
    const Refused refused[] = {
        {"no recipient: nothing is sent", 1, {QStringLiteral("77"), {}, QStringLiteral("Bob")}, 0},
        {"Follow5 sends no direct messages", 7, to, 128},
        {"Sina Weibo sends no direct messages", 8, to, 128},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        TPvLkMBMSendDirectMessageResultRec result;
        m->SendDirectMessage({{}, c.to, QStringLiteral("hi"), {}}, result);
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, c.errorCode);
        // The result record must stay blank after a refusal, so that a caller can't take it for a
        // sent message.
        EXPECT_TRUE(result.Message.Id.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MapperMessages, ReceivedAndSentMessagesMergeWithTheNewestFirst)
{
    struct Case {
        const char* name;
        int code;
        const char* received;
        const char* sent;
        int count;
        QStringList ids;
    };
    // The received r1 is dated 27 August and the sent s1 28 August. With count 0 both come back,
    // r1 before s1; with count 1 the later s1 is the one kept, although it comes from the second
    // list.
    const Case cases[] = {
        {"Twitter, all of them", 1, "/1/direct_messages.xml", "/1/direct_messages/sent.xml", 0, {"r1", "s1"}},
        {"Twitter, a count of one keeps the newest", 1, "/1/direct_messages.xml", "/1/direct_messages/sent.xml", 1, {"s1"}},
        {"Jiwai", 2, "/direct_messages.xml", "/direct_messages/sent.xml", 0, {"r1", "s1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        const QString kind = peerKind(c.code);
        // Each path is scripted twice, first with one message and then with an empty list, so a
        // mapper that asks for a further page finds the end.
        script(kind, "GET", QString::fromLatin1(c.received), xmlMessages({QStringLiteral("r1")}, kDate1));
        script(kind, "GET", QString::fromLatin1(c.received), xmlMessages({}));
        script(kind, "GET", QString::fromLatin1(c.sent), xmlMessages({QStringLiteral("s1")}, kDate2));
        script(kind, "GET", QString::fromLatin1(c.sent), xmlMessages({}));
        auto m = mapper(c.code);
        TPvLkMBMGetDirectMessagesRec request;
        request.Count = c.count;
        TPvLkMBMGetDirectMessagesResultRec result;
        m->GetDirectMessages(request, result);
        ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        QStringList ids;
        for (const auto& message : result.Messages)
            ids << message.Id;
        EXPECT_EQ(ids, c.ids);
        // The newest id is the same in all rows, so it depends neither on the count nor on which
        // list the message came from.
        EXPECT_EQ(result.NewestId, QStringLiteral("s1"));
        // The number of requests is left open here, since it depends on the paging, but each one
        // made must be authorised.
        for (const auto& entry : requests())
            expectAuthorised(c.code, entry.toObject());
    }

    SCOPED_TRACE("a failed inbox is reported and the outbox is not asked");
    resetPeer();
    // The inbox answers 401 with a body that is not XML. The outbox is scripted to succeed, so a
    // mapper that asked it anyway would show up in the log.
    script(QStringLiteral("jiwai"), "GET", QStringLiteral("/direct_messages.xml"), QStringLiteral("no"), 401);
    script(QStringLiteral("jiwai"), "GET", QStringLiteral("/direct_messages/sent.xml"), xmlMessages({QStringLiteral("s1")}));
    auto m = mapper(2);
    TPvLkMBMGetDirectMessagesResultRec result;
    m->GetDirectMessages({}, result);
    EXPECT_TRUE(m->HasFailed());
    // A failed inbox must not leave a partial result that looks like a complete listing.
    EXPECT_TRUE(result.Messages.isEmpty());
    // Checks the path of each request instead of the count, so asking the inbox more than once
    // would be accepted.
    for (const auto& entry : requests())
        EXPECT_EQ(entry.toObject()["path"].toString(), QStringLiteral("/direct_messages.xml"));
}

TEST_F(MapperMessages, MessagesAndCommentsAreRemovedByTheirIds)
{
    SCOPED_TRACE("Zuosa removes a message named in its query");
    script(QStringLiteral("zuosa"), "POST", QStringLiteral("/direct_messages/destroy.xml"),
           QStringLiteral("<?xml version=\"1.0\"?>") + xmlMessage(QStringLiteral("m/1")));
    // Service 4 takes the id in the query and keeps a fixed path, so the slash in m/1 has to
    // arrive there unchanged.
    auto zuosa = mapper(4);
    TPvLkMBMDestroyDirectMessasgeResultRec removed;
    zuosa->DestroyDirectMessasge({{}, QStringLiteral("m/1")}, removed);
    EXPECT_FALSE(zuosa->HasFailed()) << status(*zuosa).ErrorMessage.toStdString();
    // Deleted is the result's own flag beside the message; the refused cases below expect it to
    // stay 0.
    EXPECT_EQ(removed.Deleted, 1);
    EXPECT_EQ(removed.Message.Id, QStringLiteral("m/1"));
    QJsonArray log = requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["query"].toObject()["id"].toString(), QStringLiteral("m/1"));
    expectAuthorised(4, log[0].toObject());

    SCOPED_TRACE("Sina Weibo removes a comment by the encoded id in its path");
    resetPeer();
    // The slash in the id c/1 has to become %2F, or it would add a segment to the path. The reply
    // is scripted for the encoded path.
    script(QStringLiteral("sina"), "POST", QStringLiteral("/statuses/comment_destroy/c%2F1.xml"),
           QStringLiteral("<?xml version=\"1.0\"?>") + xmlComment(QStringLiteral("c1")));
    auto sina = mapper(8);
    TPvLkMBMDeleteCommentResultRec deleted;
    sina->DeleteComment({{}, QStringLiteral("c/1")}, deleted);
    EXPECT_FALSE(sina->HasFailed()) << status(*sina).ErrorMessage.toStdString();
    EXPECT_EQ(deleted.Deleted, 1);
    log = requests();
    ASSERT_EQ(log.size(), 1);
    expectAuthorised(8, log[0].toObject());

    struct Refused {
        const char* name;
        int code;
        // Picks the call: true removes a comment, false a direct message.
        bool comment;
        const char* id;
        int errorCode;
    };
    // Services 4 and 8 support the removal and fail with code 0 for the empty id. Services 7 and 1
    // get a usable id and fail with 128, as they lack the operation.
    const Refused refused[] = {
        {"a message without an id", 4, false, "", 0},
        {"a comment without an id", 8, true, "", 0},
        {"Follow5 removes no messages", 7, false, "1", 128},
        {"Twitter removes no comments", 1, true, "1", 128},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        if (c.comment) {
            TPvLkMBMDeleteCommentResultRec r;
            m->DeleteComment({{}, QString::fromLatin1(c.id)}, r);
            EXPECT_EQ(r.Deleted, 0);
        } else {
            TPvLkMBMDestroyDirectMessasgeResultRec r;
            m->DestroyDirectMessasge({{}, QString::fromLatin1(c.id)}, r);
            EXPECT_EQ(r.Deleted, 0);
        }
        // Read after either branch, so one set of checks covers both kinds of removal.
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, c.errorCode);
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MapperMessages, CommentsAreListedAndAnswered)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    SCOPED_TRACE("Sina Weibo lists the comments with the newest comment's id");
    // The listing has c2 before c1 and both carry the same date, so the date can't be what makes
    // c2 the newest id expected below.
    script(QStringLiteral("sina"), "GET", QStringLiteral("/statuses/comments_timeline.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><comments>") + xmlComment(QStringLiteral("c2")) + xmlComment(QStringLiteral("c1"))
               + QStringLiteral("</comments>"));
    auto sina = mapper(8);
    TPvLkMBMGetCommentsRec list;
    list.Count = 2;
    // c0 is older than both scripted comments. The peer does not filter by it; the test checks
    // that it travels as since_id.
    list.SinceId = QStringLiteral("c0");
    TPvLkMBMGetCommentsResultRec comments;
    sina->GetComments(list, comments);
    // ASSERT stops the test here, as the checks below index into the list.
    ASSERT_FALSE(sina->HasFailed()) << status(*sina).ErrorMessage.toStdString();
    ASSERT_EQ(comments.Comments.size(), 2);
    EXPECT_EQ(comments.NewestId, QStringLiteral("c2"));
    EXPECT_EQ(comments.Comments[0].Status.Id, QStringLiteral("sc2"));
    QJsonArray log = requests();
    ASSERT_EQ(log.size(), 1);
    QJsonObject query = log[0].toObject()["query"].toObject();
    // The count was set as a number, but query values are logged as text, hence the string "2".
    EXPECT_EQ(query["count"].toString(), QStringLiteral("2"));
    EXPECT_EQ(query["since_id"].toString(), QStringLiteral("c0"));
    // The source parameter is the consumer key of the service, not the Source text that account()
    // sets.
    EXPECT_EQ(query["source"].toString(), consumerKey(8));
    expectAuthorised(8, log[0].toObject());

    SCOPED_TRACE("Sina Weibo answers a comment");
    // The same mapper is used again. The reset touches the peer alone and clears the log, so the
    // next count starts from zero.
    resetPeer();
    script(QStringLiteral("sina"), "POST", QStringLiteral("/statuses/reply.xml"),
           QStringLiteral("<?xml version=\"1.0\"?>") + xmlComment(QStringLiteral("c9")));
    TPvLkMBMReplyCommentResultRec replied;
    // The status id comes before the id of the comment being answered. They travel as "id" and
    // "cid", and swapping them would attach the answer to the wrong place, so both are checked.
    sina->ReplyComment({{}, QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("thanks & 中")}, replied);
    ASSERT_FALSE(sina->HasFailed()) << status(*sina).ErrorMessage.toStdString();
    // The outer Comment is the whole converted record, the inner one the comment within it; the
    // status stands beside it, as in the listing.
    EXPECT_EQ(replied.Comment.Comment.Id, QStringLiteral("c9"));
    log = requests();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject form = log[0].toObject()["form"].toObject();
    EXPECT_EQ(form["id"].toString(), QStringLiteral("s1"));
    EXPECT_EQ(form["cid"].toString(), QStringLiteral("c1"));
    EXPECT_EQ(form["comment"].toString(), QStringLiteral("thanks & 中"));
    expectAuthorised(8, log[0].toObject());

    struct Refused {
        const char* name;
        int code;
        const char* statusId;
        int errorCode;
    };
    // The third row uses Sina Weibo, which does answer comments, so its refusal comes from the
    // empty status id and has code 0.
    const Refused refused[] = {
        {"Twitter answers no comments", 1, "s1", 128},
        {"Jiwai lists no comments", 2, "s1", 128},
        {"an answer to no status", 8, "", 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        TPvLkMBMReplyCommentResultRec r;
        m->ReplyComment({{}, QString::fromLatin1(c.statusId), QStringLiteral("c1"), QStringLiteral("x")}, r);
        TPvLkMBMGetCommentsResultRec listed;
        // The listing is tried just for services without comments. Sina Weibo would send a request
        // for it and replace the status of the refused answer. In the 128 rows the checks below
        // therefore see the outcome of the listing, the later of the two calls.
        if (c.errorCode == 128) {
            m->GetComments({}, listed);
            EXPECT_TRUE(listed.Comments.isEmpty());
        }
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, c.errorCode);
        // Covers both calls in the 128 rows: neither the answer nor the listing may reach the
        // peer.
        EXPECT_TRUE(requests().isEmpty());
    }
}

} // namespace
