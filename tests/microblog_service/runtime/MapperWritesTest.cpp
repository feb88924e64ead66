// Replies, retweets, pictures and the sign-in through the mapper: each write reaches its cell with
// the text and ids the service reads, replies tell whether they went out as comments, and the
// sign-in hands the token pairs through.
#include "MapperFixture.h"

#include <QCryptographicHash>

using namespace pvtest::mapper;

namespace {

// Runs each write of a mapper against a scripted peer and checks both ends of it: the result
// record the caller gets and the request the peer logged. A table case that expects a request
// clears the peer, scripts one answer for the expected path, makes one call and then reads the
// log, so the clearing has to come first for the log size to mean anything. Calls that must be
// refused are told by a failure together with an empty log. The sign-in test chains two calls,
// handing the request pair of the first to the second.
class MapperWrites : public MapperPeer {
protected:
    // Whether some value of the request's form (or of its multipart parts) equals text.
    static bool sent(const QJsonObject& entry, const QString& text)
    {
        // A request logged without a form gives an empty object here, so the loop falls through to
        // the parts. Values are compared whole: a text with a prefix such as the Sohu one does not
        // count as the bare text.
        const QJsonObject form = entry["form"].toObject();
        for (auto it = form.begin(); it != form.end(); ++it)
            if (it.value().toString() == text)
                return true;
        // A part that has no value reads as an empty string, so this must not be asked about an
        // empty text: any such part would match it.
        for (const auto& part : entry["parts"].toArray())
            if (part.toObject()["value"].toString() == text)
                return true;
        return false;
    }
};

TEST_F(MapperWrites, RepliesGoToTheirCellAndTellHowTheyWentOut)
{
    // The id, the user name and the nick name all differ, if only by a capital letter, so the Sohu
    // row shows which one is used: the text names Bob, the nick name, and not bob.
    const TPvJMBMUserNameInfoRec bob{QStringLiteral("77"), QStringLiteral("bob"), QStringLiteral("Bob")};
    struct Case {
        const char* name;
        int code;
        const char* statusId;
        const char* commentId;
        const char* path;
        QString reply;
        const char* text; // as sent
        // 2 when the reply went out through a comment path and 0 when it went out as a plain
        // status. The two Sina rows give both values for one service, decided by whether a status
        // id is given.
        std::uint8_t kind;
    };
    const Case cases[] = {
        {"Sina Weibo replies to a status as a comment", 8, "s1", "", "/statuses/comment.xml", xmlStatus(QStringLiteral("c1")),
         "hi & 中", 2},
        {"Sina Weibo without a status posts a plain status", 8, "", "", "/statuses/update.xml", xmlStatus(QStringLiteral("n1")),
         "hi & 中", 0},
        {"Sohu Weibo names the user whose comment it answers", 12, "s1", "c1", "/statuses/comment.json",
         QStringLiteral(R"({"id": "c1", "text": "x"})"), "回复@Bob：hi & 中", 2},
        {"Jiwai replies with a status", 2, "s1", "", "/statuses/update.xml", xmlStatus(QStringLiteral("r1")), "hi & 中", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous row scripted and logged, so that the single log entry expected
        // below belongs to this row.
        resetPeer();
        script(peerKind(c.code), "POST", QString::fromLatin1(c.path), c.reply);
        auto m = mapper(c.code);
        TPvLkMBMUpdateReplierStatusRec request{{}, bob, QString::fromLatin1(c.statusId), QString::fromLatin1(c.commentId),
                                               QStringLiteral("hi & 中")};
        TPvLkMBMUpdateReplierStatusResultRec result;
        m->UpdateReplierStatus(request, result);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_FALSE(result.Status.Id.isEmpty());
        EXPECT_EQ(result.Kind, c.kind);
        // The scripted answer for this row holds only an id and a text, so these three fields
        // cannot come from the service: the mapper has to fill them from the request.
        if (c.code == 12) {
            EXPECT_EQ(result.Status.InReplyToStatusId, QStringLiteral("s1"));
            EXPECT_EQ(result.Status.InReplyToUserId, QStringLiteral("77"));
            EXPECT_EQ(result.Status.InReplyToNickName, QStringLiteral("Bob"));
        }
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["path"].toString(), QString::fromLatin1(c.path));
        // The expected text holds characters outside Latin-1 and is read as UTF-8, while the paths
        // and ids of the table are plain ASCII.
        EXPECT_TRUE(sent(log[0].toObject(), QString::fromUtf8(c.text))) << QJsonDocument(log[0].toObject()).toJson().toStdString();
        // The row without a status has nothing to look for, and an empty text is no valid question
        // to sent. The row of service 12 is left out as well.
        if (*c.statusId && c.code != 12)
            EXPECT_TRUE(sent(log[0].toObject(), QString::fromLatin1(c.statusId)));
        expectAuthorised(c.code, log[0].toObject());
    }
}

TEST_F(MapperWrites, RetweetsNameTheForwardedStatus)
{
    struct Case {
        const char* name;
        int code;
        const char* path;
        // Tells where the id is looked for: false means the expected path already carries it, so
        // comparing the path is enough.
        bool idInForm;
    };
    const Case cases[] = {
        {"Twitter: the status in the path, encoded", 1, "/1/statuses/retweet/s%2F1.xml", false},
        {"Sina Weibo: the status in the form", 8, "/statuses/repost.xml", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), "POST", QString::fromLatin1(c.path), xmlStatus(QStringLiteral("rt1")));
        auto m = mapper(c.code);
        TPvLkMBMUpdateRetweetStatusResultRec result;
        // The slash in the id makes the encoding visible. In Twitter's path s/1 has to become
        // s%2F1, as a bare slash would start a new path segment, while the Sina form gives it back
        // as s/1.
        m->UpdateRetweetStatus({{}, {}, QStringLiteral("s/1"), QStringLiteral("look")}, result);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(result.Status.Id, QStringLiteral("rt1"));
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["path"].toString(), QString::fromLatin1(c.path));
        if (c.idInForm)
            EXPECT_TRUE(sent(log[0].toObject(), QStringLiteral("s/1")));
        expectAuthorised(c.code, log[0].toObject());
    }

    struct Refused {
        const char* name;
        int code;
        const char* id;
        // 128 is the code of a service that does not support the call. A missing status id also
        // fails but leaves the code at 0, so the code alone does not tell a failure.
        int errorCode;
    };
    const Refused refused[] = {
        {"Follow5 forwards nothing", 7, "s1", 128},
        {"Plurk forwards nothing", 13, "s1", 128},
        {"no status to forward", 8, "", 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        TPvLkMBMUpdateRetweetStatusResultRec result;
        m->UpdateRetweetStatus({{}, {}, QString::fromLatin1(c.id), QStringLiteral("look")}, result);
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, c.errorCode);
        // No answer was scripted for these rows; the empty log shows that the refusal came before
        // a request was made.
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MapperWrites, APictureGoesOutAsAMultipartBody)
{
    // The length is passed with the signature, and the content mixes a byte above 127, line ends
    // and control bytes, 308 bytes in all. Handling the picture as text anywhere on the way would
    // change it.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x02');
    const QString path = m_folder.file(QStringLiteral("p.png"));
    ASSERT_TRUE(pvtest::writeFile(path, picture));
    // Taken over the same bytes that were written to the file, so a part with this hash arrived
    // unchanged.
    const QString sha1 = QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex());
    struct Case {
        const char* name;
        int code;
        const char* path;
    };
    const Case cases[] = {
        {"Sina Weibo", 8, "/statuses/upload.xml"},
        {"Fanfou", 3, "/photos/upload.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), "POST", QString::fromLatin1(c.path), xmlStatus(QStringLiteral("p1")));
        auto m = mapper(c.code);
        ASSERT_TRUE(m->IsPictureUploadSupported());
        TPvLkMBMUpdateStatusWithPicResultRec result;
        m->UpdateStatusWithPic({{}, {}, QStringLiteral("see 中"), path, QStringLiteral("p.png"), QStringLiteral("image/png")}, result);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(result.Status.Id, QStringLiteral("p1"));
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        // The type is checked only on the part whose hash matches. Without the flag a request with
        // no such part, or with no parts at all, would pass the loop unnoticed.
        bool file = false;
        for (const auto& part : log[0].toObject()["parts"].toArray()) {
            if (part.toObject()["sha1"].toString() == sha1) {
                file = true;
                EXPECT_EQ(part.toObject()["type"].toString(), QStringLiteral("image/png"));
            }
        }
        EXPECT_TRUE(file);
        expectAuthorised(c.code, log[0].toObject());
    }

    // A trace lasts until its block ends, here the whole test, so a failure in the missing picture
    // step below prints both messages.
    SCOPED_TRACE("a service without picture uploads sends nothing");
    resetPeer();
    auto jiwai = mapper(2);
    EXPECT_FALSE(jiwai->IsPictureUploadSupported());
    TPvLkMBMUpdateStatusWithPicResultRec result;
    // The picture at this path exists, so the refusal can only come from the service and not from
    // the file.
    jiwai->UpdateStatusWithPic({{}, {}, QStringLiteral("x"), path, QStringLiteral("p.png"), QStringLiteral("image/png")}, result);
    EXPECT_EQ(status(*jiwai).ErrorCode, 128);
    EXPECT_TRUE(requests().isEmpty());

    SCOPED_TRACE("a missing picture fails clearly");
    // Sina does take pictures, as the table above shows, so this failure comes from the file that
    // was never written. The peer is not cleared again: its log is still empty from the step
    // before.
    auto sina = mapper(8);
    sina->UpdateStatusWithPic({{}, {}, QStringLiteral("x"), m_folder.file(QStringLiteral("gone.png")), QStringLiteral("gone.png"),
                               QStringLiteral("image/png")},
                              result);
    EXPECT_TRUE(sina->HasFailed());
    EXPECT_FALSE(status(*sina).ErrorMessage.isEmpty());
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(MapperWrites, TheSignInHandsTheTokenPairsThrough)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // The secret stands before the token here and after it in the next answer, so the pair has to
    // be read by name and not by position.
    peer.reply(QStringLiteral("sina"), QStringLiteral("GET"), QStringLiteral("/oauth/request_token"),
               QStringLiteral("oauth_token_secret=rts&oauth_token=rt"));
    peer.reply(QStringLiteral("sina"), QStringLiteral("GET"), QStringLiteral("/oauth/access_token"),
               QStringLiteral("oauth_token=at%2B1&oauth_token_secret=ats%3D"));
    TPvLkMBMMicroBlogInfoRec info = account(8);
    // The sign-in starts without a token pair, so what Login returns cannot be taken from the
    // account.
    info.OAuthToken.clear();
    info.OAuthTokenSecret.clear();
    auto m = NewMicroBlogMapper();
    m->SetMicroBlogInfo(info);
    TPvLkMBMPrepareLoginResultRec prepared;
    m->PrepareLogin({}, prepared);
    ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
    EXPECT_EQ(prepared.RequestToken, QStringLiteral("rt"));
    EXPECT_EQ(prepared.RequestTokenSecret, QStringLiteral("rts"));
    EXPECT_TRUE(prepared.AuthorizeUrl.contains(QStringLiteral("oauth_token=rt")));
    TPvLkMBMLoginResultRec login;
    m->Login({prepared.RequestToken, prepared.RequestTokenSecret, QStringLiteral("12 34")}, login);
    ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
    // The peer sends the values percent-encoded: at%2B1 must come out as at+1 and ats%3D as ats=.
    // A plus sign decoded once more would turn into a space.
    EXPECT_EQ(login.AccessToken, QStringLiteral("at+1"));
    EXPECT_EQ(login.AccessTokenSecret, QStringLiteral("ats="));
    const QJsonArray log = requests();
    ASSERT_EQ(log.size(), 2);
    // The second log entry is the exchange made by Login. The space in the code must survive
    // encoding and signing.
    EXPECT_EQ(log[1].toObject()["oauth"].toObject()["oauth"].toObject()["oauth_verifier"].toString(), QStringLiteral("12 34"));
    for (const auto& entry : log)
        EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());

    SCOPED_TRACE("a service without OAuth has no sign-in: nothing is sent");
    resetPeer();
    auto jiwai = mapper(2);
    TPvLkMBMPrepareLoginResultRec none;
    jiwai->PrepareLogin({}, none);
    EXPECT_TRUE(jiwai->HasFailed());
    EXPECT_EQ(status(*jiwai).ErrorCode, 128);
    EXPECT_TRUE(none.RequestToken.isEmpty());
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace
