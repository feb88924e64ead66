// The facade and the client without OAuth against the loopback peer: methods, bodies, the Basic
// line (UTF-8), paging with its guard, and the outcomes read from each service's reply.
#include "OAuthClientFixture.h"

#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogApi.h"

#include <QCryptographicHash>
#include <functional>

using namespace pvtest::oauth;

namespace {

// Each constant carries spaces, separators or non-ASCII text, so a missed or doubled encoding step
// changes what the peer logs.
const QString kLogin = QStringLiteral("用户 a");
const QString kPassword = QStringLiteral("pw&:中");
const QString kText = QStringLiteral("a&b=c%d+e 中文");
const QString kOdd = QStringLiteral("u&x=1 中");

// Adds to the OAuth fixture what the clients without OAuth need: a facade per service code, URLs
// on a kind's own port, and a short way to script replies.
class GeneralClient : public OAuthClient {
protected:
    void SetUp() override
    {
        OAuthClient::SetUp();
        // Writes the store file again with the host values and this key. The key ends in &, so
        // sending it unescaped would split the form pair.
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")),
                                       {{QStringLiteral("Follow5ApiKey"), QStringLiteral("k-7&")}});
    }
    static pv::IntfPtr<IPvMicroBlogApi> facade(int code)
    {
        pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
        api->SetMicroBlogType(code);
        return api;
    }
    static QString at(const char* kind, const QString& path)
    {
        return MicroBlogPeer::instance().address(QString::fromLatin1(kind)) + path;
    }
    // Replies scripted for the same method and path are handed out in the order they were given,
    // one per request; the paging tests rely on that.
    static void script(const char* kind, const char* method, const char* path, const QString& body, int status = 200)
    {
        MicroBlogPeer::instance().reply(QString::fromLatin1(kind), QString::fromLatin1(method), QString::fromLatin1(path),
                                        body, QJsonObject{{"status", status}});
    }
};

// The "unsupported" answer to PrepareLogin tells the two clients apart without any traffic, so the
// empty log matters as much as the code. It includes codes outside the known range, -1 and 16,
// which also get the client without OAuth.
TEST_F(GeneralClient, TheFacadeChoosesTheClientByServiceCode)
{
    // The client without OAuth does not sign in: it answers "unsupported" and sends nothing.
    for (int code : {-1, 0, 2, 4, 5, 6, 7, 14, 15, 16}) {
        SCOPED_TRACE(code);
        MicroBlogPeer::instance().reset();
        auto api = facade(code);
        TPvJMicroBlogPrepareLoginResultRec result;
        api->PrepareLogin(result);
        EXPECT_EQ(status(*api).ErrorCode, 128);
        EXPECT_EQ(status(*api).ErrorClass, QStringLiteral("PvUnSupportedMethod"));
        EXPECT_TRUE(requests().isEmpty());
    }
    for (int code : {1, 3, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(IsOAuthMicroBlogType(code));
    }
    for (int code : {0, 2, 4, 5, 6, 7, 14, 15}) {
        EXPECT_FALSE(IsOAuthMicroBlogType(code));
    }

    SCOPED_TRACE("no service set");
    // Before a service code is set the facade counts as cancelled and answers calls with 128. The
    // URL is a working one, so the empty log proves that the call stopped before sending.
    pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
    EXPECT_TRUE(api->GetCancelled());
    TPvMBMicroBlogUpdateStatusRec request;
    request.Url = at("jiwai", QStringLiteral("/statuses/update.xml"));
    TPvMBMicroBlogUpdateStatusResultRec result;
    api->UpdateStatus(request, result);
    EXPECT_FALSE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorCode, 128);
    EXPECT_TRUE(requests().isEmpty());
}

// The status belongs to the latest call: the first reply fails with 97, the second succeeds and
// brings the code back to 0. A failure sticks within one call's replies, but not from one facade
// call to the next.
TEST_F(GeneralClient, TheFacadeKeepsTheClientsStatusOfTheLastCall)
{
    auto api = facade(2);
    script("jiwai", "GET", "/statuses/show/1.xml", QStringLiteral("<?xml version=\"1.0\"?><hash><error>gone</error></hash>"));
    script("jiwai", "GET", "/statuses/show/1.xml", QStringLiteral("<?xml version=\"1.0\"?><status><id>1</id><text>x</text></status>"));
    TPvMBMicroBlogShowStatusRec request;
    request.Url = at("jiwai", QStringLiteral("/statuses/show/1.xml"));
    TPvMBMicroBlogShowStatusResultRec result;
    api->ShowStatus(request, result);
    EXPECT_FALSE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorMessage, QStringLiteral("gone"));
    EXPECT_EQ(status(*api).ErrorCode, 97);
    TPvMBMicroBlogShowStatusResultRec again;
    api->ShowStatus(request, again);
    EXPECT_TRUE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorCode, 0);
    EXPECT_EQ(again.Status.Id, QStringLiteral("1"));
}

// One write operation and what the peer should have received for it: the form pairs, and whether
// the Basic line was sent.
struct WriteCase {
    const char* name;
    int code;
    const char* kind;
    const char* method; // "" when nothing may be sent
    std::function<void(IPvMicroBlogApi&, const QString& url)> run;
    QMap<QString, QString> form; // expected form pairs
    bool basic;
    bool success;
};

TEST_F(GeneralClient, WritesSendTheirBodiesWithTheBasicLine)
{
    const QString statusXml = QStringLiteral("<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>");
    const QString messageXml = QStringLiteral("<?xml version=\"1.0\"?><direct_message><id>m9</id><text>x</text></direct_message>");
    // Returns the request as a closure. It captures by value because the two arguments are
    // references to temporaries that are gone when the closure runs.
    const auto update = [](const QString& replyTo, const QString& source) {
        return [=](IPvMicroBlogApi& api, const QString& url) {
            TPvMBMicroBlogUpdateStatusRec r;
            r.LoginName = kLogin;
            r.Password = kPassword;
            r.Url = url;
            r.Text = kText;
            r.InReplyToStatusId = replyTo;
            r.SourcePart = source;
            TPvMBMicroBlogUpdateStatusResultRec result;
            api.UpdateStatus(r, result);
        };
    };
    const auto message = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogDirectMessagessRec r;
        r.LoginName = kLogin;
        r.Password = kPassword;
        r.Url = url;
        r.Recipient = kOdd;
        r.Text = kText;
        TPvMBMicroBlogDirectMessagesResultRec result;
        api.SendDirectMessage(r, result);
    };
    // The source part is given as "source=pv&" and has to arrive as the single pair source=pv,
    // with no empty pair from the trailing &. The Digu row lists no pairs because its text is
    // checked separately below.
    const WriteCase cases[] = {
        {"Jiwai status with its reply id", 2, "jiwai", "POST", update(kOdd, QStringLiteral("source=pv&")),
         {{"status", kText}, {"in_reply_to_status_id", kOdd}, {"source", "pv"}}, true, true},
        {"Digu status encoded twice", 5, "digu", "POST", update(QStringLiteral("7"), {}),
         {}, true, true},
        {"Follow5 status with its key", 7, "follow5", "POST", update({}, {}),
         {{"status", kText}, {"api_key", "k-7&"}}, true, true},
        {"Renren: an empty body", 15, "renren", "POST", update({}, {}), {}, true, true},
        {"Zuosa message", 4, "zuosa", "POST", message, {{"user", kOdd}, {"text", kText}}, true, true},
        {"Huotu message", 6, "huotu", "POST", message, {{"content", kText}, {"message", "0"}, {"receiveUserId", kOdd}}, true, true},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log and unused replies, so the single entry asserted below belongs to this
        // row.
        peer.reset();
        const QString path = QStringLiteral("/w.xml");
        // Codes 4 and 6 send direct messages and get a message reply; the others update a status
        // and get a status reply.
        script(c.kind, "POST", "/w.xml", QString(c.code == 4 || c.code == 6 ? messageXml : statusXml));
        auto api = facade(c.code);
        c.run(*api, at(c.kind, path));
        EXPECT_EQ(status(*api).Success, c.success) << status(*api).ErrorMessage.toStdString();
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject entry = log[0].toObject();
        EXPECT_EQ(entry["method"].toString(), QString::fromLatin1(c.method));
        // Comparing login and password with their spaces and Chinese characters shows that both
        // were encoded as UTF-8.
        EXPECT_EQ(entry["basic"].toString(), c.basic ? kLogin + u':' + kPassword : QString());
        const QJsonObject form = entry["form"].toObject();
        // The peer's form parsing undoes one encoding, the line below undoes the other. A plus
        // sign of the text itself is still %2B at that point, so replacing + by a space touches
        // only encoded spaces.
        if (c.code == 5) {
            // The text arrives encoded once more: one decoding gives the form-encoded text.
            EXPECT_EQ(QUrl::fromPercentEncoding(form["content"].toString().replace(u'+', u' ').toUtf8()), kText);
            EXPECT_EQ(form["digu_id"].toString(), QStringLiteral("7"));
            continue;
        }
        // Comparing the sizes first catches extra pairs, which the loop over the expected ones
        // would miss. For Renren both sizes are 0.
        EXPECT_EQ(form.size(), c.form.size()) << entry["body"].toString().toStdString();
        for (auto it = c.form.begin(); it != c.form.end(); ++it)
            EXPECT_EQ(form[it.key()].toString(), it.value()) << it.key().toStdString();
    }
}

// One call, the scripted reply and the value read from it. An errorCode above 0 has to match
// exactly; -1 only asks for a failure, whatever its code.
struct OutcomeCase {
    const char* name;
    int code;
    const char* kind;
    const char* method; // "" when nothing may be sent
    QString reply;
    int httpStatus;
    std::function<int(IPvMicroBlogApi&, const QString& url)> run; // the outcome field
    int outcome;
    int errorCode; // 0: success
};

// Outcome and status are separate answers. For Jiwai an empty 200 reply gives relation 5, already
// followed, together with a failed status, while a 503 gives 2. For Digu an unreadable number
// gives 2 with a successful status. Callers therefore have to look at both.
TEST_F(GeneralClient, OutcomesAreReadFromEachServicesReply)
{
    const QString userXml = QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>u</screen_name></user>");
    // The closures reduce each result record to one int, so relations and yes-or-no results fit
    // the same table. In the rows 4 means now following, 5 already following and 2 neither.
    const auto follow = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogFriendShipCreateRec r;
        r.LoginName = kLogin;
        r.Password = kPassword;
        r.Url = url;
        TPvMBMicroBlogFriendShipCreateResultRec result;
        api.FriendShipCreate(r, result);
        return int(result.Relation);
    };
    const auto destroy = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogDestroyStatusRec r;
        r.LoginName = kLogin;
        r.Url = url;
        TPvMBMicroBlogDestroyStatusResultRec result;
        api.DestroyStatus(r, result);
        return int(result.Deleted);
    };
    const auto showUser = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogShowUserRec r;
        r.Url = url;
        TPvMBMicroBlogShowUserResultRec result;
        api.ShowUser(r, result);
        return int(result.UserFound);
    };
    const auto verify = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogVerifyCredentialsRec r;
        r.LoginName = kLogin;
        r.Password = kPassword;
        r.Url = url;
        TPvMBMicroBlogVerifyCredentialsResultRec result;
        api.VerifyCredentials(r, result);
        return int(result.Verified);
    };
    const auto deleteComment = [](IPvMicroBlogApi& api, const QString& url) {
        TPvMBMicroBlogDeleteCommentRec r;
        r.Url = url;
        TPvMBMicroBlogDeleteCommentResultRec result;
        api.DeleteComment(r, result);
        return int(result.Deleted);
    };
    const QString root2 = QStringLiteral("<?xml version=\"1.0\"?><result>2</result>");
    // The same 401 reads differently by call: showing a user fails with the transfer's
    // refused-credentials code, while verifying an account turns it into 109. A reply without a
    // user id gives 96.
    const OutcomeCase cases[] = {
        {"Jiwai follows", 2, "jiwai", "POST", userXml, 200, follow, 4, 0},
        {"Jiwai: an empty answer is a user already followed", 2, "jiwai", "POST", QString(), 200, follow, 5, -1},
        {"Jiwai: a failed transfer is no answer", 2, "jiwai", "POST", QString(), 503, follow, 2, -1},
        {"Digu: value 2 is already following", 5, "digu", "GET", root2, 200, follow, 5, 0},
        {"Digu: no number", 5, "digu", "GET", QStringLiteral("<?xml version=\"1.0\"?><result>x</result>"), 200, follow, 2, 0},
        {"Follow5 refuses", 7, "follow5", "POST", QStringLiteral("<?xml version=\"1.0\"?><result>false</result>"), 200, follow, 2, 0},
        {"Renren sends nothing", 15, "renren", "", QString(), 200, follow, 2, -1},
        {"Follow5 deletes", 7, "follow5", "GET", QStringLiteral("<?xml version=\"1.0\"?><result>true</result>"), 200, destroy, 1, 0},
        {"Zuosa deletes", 4, "zuosa", "POST", QStringLiteral("<?xml version=\"1.0\"?><status><id>1</id></status>"), 200, destroy, 1, 0},
        {"Renren cannot delete", 15, "renren", "", QString(), 200, destroy, 0, -1},
        {"a profile", 7, "follow5", "GET", userXml, 200, showUser, 1, 0},
        {"no user in the reply", 7, "follow5", "GET", QStringLiteral("<?xml version=\"1.0\"?><user><name>x</name></user>"), 200,
         showUser, 0, 96},
        {"an unauthorised reader fails", 7, "follow5", "GET", QStringLiteral("nope"), 401, showUser, 0,
         PvInetErrorCode::CredentialsRefused},
        {"verified", 2, "jiwai", "GET", userXml, 200, verify, 1, 0},
        {"name or password refused", 2, "jiwai", "GET", QStringLiteral("no"), 401, verify, 0, 109},
        {"comments are never deleted here", 2, "jiwai", "", QString(), 200, deleteComment, 0, -1},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        // Rows with an empty method script nothing, as the client has to refuse before it sends;
        // the log check below then expects no entry.
        if (*c.method)
            script(c.kind, c.method, "/o.xml", c.reply, c.httpStatus);
        auto api = facade(c.code);
        EXPECT_EQ(c.run(*api, at(c.kind, QStringLiteral("/o.xml"))), c.outcome);
        const auto s = status(*api);
        EXPECT_EQ(s.Success, c.errorCode == 0) << s.ErrorMessage.toStdString();
        if (c.errorCode > 0) {
            EXPECT_EQ(s.ErrorCode, c.errorCode);
        }
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), *c.method ? 1 : 0);
        if (*c.method) {
            EXPECT_EQ(log[0].toObject()["method"].toString(), QString::fromLatin1(c.method));
        }
    }
}

// Ids run from first to first + count - 1: xmlStatuses(4, 3) holds 4, 5 and 6. A count of 0 gives
// a list without entries, which serves as the end page.
QString xmlStatuses(int first, int count)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><statuses>");
    for (int i = first; i < first + count; ++i)
        body += QStringLiteral("<status><id>%1</id><text>t</text></status>").arg(i);
    return body + QStringLiteral("</statuses>");
}

// The nick fills id, name and screen_name alike, so leaving out the own account works whichever of
// them is compared.
QString xmlUserPage(const QStringList& nicks)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><users>");
    for (const QString& nick : nicks)
        body += QStringLiteral("<user><id>%1</id><name>%1</name><screen_name>%1</screen_name></user>").arg(nick);
    return body + QStringLiteral("</users>");
}

// Covers the ways a listing ends: an empty page, the wanted count, a template without a page
// marker, a page with nothing new, a page of a single user, and the upper bound on rounds. Request
// counts are checked too, since one request too many would go unnoticed in the results.
TEST_F(GeneralClient, ListingsPageUntilTheyEndAndStopAtTheGuard)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    struct Case {
        const char* name;
        QString templ;
        QStringList pages;
        int count;
        int statuses;
        int requests;
    };
    // A count of 0 sets no limit: 3 + 3 + 0 statuses take three requests. With a count of 4 the
    // second page is fetched and its surplus cut, 6 down to 4. In the third row a second page is
    // scripted but must stay unrequested. In the last one the ids 1 to 3 come again, add nothing
    // and end the listing.
    const Case cases[] = {
        {"pages until an empty one", QStringLiteral("/s.xml?page=%d"), {xmlStatuses(1, 3), xmlStatuses(4, 3), xmlStatuses(0, 0)}, 0, 6, 3},
        {"cut at the count", QStringLiteral("/s.xml?page=%d"), {xmlStatuses(1, 3), xmlStatuses(4, 3)}, 4, 4, 2},
        {"one page without a page marker", QStringLiteral("/s.xml"), {xmlStatuses(1, 3), xmlStatuses(4, 3)}, 0, 3, 1},
        {"a repeated page adds nothing and ends", QStringLiteral("/s.xml?page=%d"), {xmlStatuses(1, 3), xmlStatuses(1, 3)}, 0, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        for (const QString& page : c.pages)
            script("zuosa", "GET", "/s.xml", page);
        auto api = facade(4);
        TPvMBMicroBlogGetUserStatusRec request;
        request.LoginName = kLogin;
        request.Password = kPassword;
        request.Url = at("zuosa", c.templ);
        request.Count = c.count;
        TPvMBMicroBlogGetUserStatusResultRec result;
        api->GetUserStatus(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Statuses.size(), c.statuses);
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), c.requests);
        for (int i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].toObject()["basic"].toString(), kLogin + u':' + kPassword);
            // Pages count from 1, so the request at index 0 has to ask for page=1.
            if (c.templ.contains(QStringLiteral("%d"))) {
                EXPECT_EQ(log[i].toObject()["query"].toObject()["page"].toString(), QString::number(i + 1));
            }
        }
    }

    SCOPED_TRACE("friends: the account itself is left out; a page of one user ends the list");
    peer.reset();
    // The first page has three users including the own login, so two remain. The second has one
    // user and ends the list: a, b and c after two requests.
    script("follow5", "GET", "/f.xml", xmlUserPage({QStringLiteral("a"), kLogin, QStringLiteral("b")}));
    script("follow5", "GET", "/f.xml", xmlUserPage({QStringLiteral("c")}));
    auto api = facade(7);
    TPvMBMicroBlogGetFriendsRec friends;
    friends.LoginName = kLogin;
    friends.Password = kPassword;
    friends.Url = at("follow5", QStringLiteral("/f.xml?page=%d"));
    TPvMBMicroBlogGetFriendsResultRec users;
    api->GetFriends(friends, users);
    EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    QStringList ids;
    for (const auto& u : users.Users)
        ids << u.User.Id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(requests().size(), 2);

    SCOPED_TRACE("a search that never ends stops at the guard");
    peer.reset();
    // The first reply is served once, the second has repeat set and answers the requests after it.
    // In the status listing above a page without new ids ends the paging, so reaching the guard
    // takes a fresh id on each page, for which {n} stands in the repeated body.
    script("digu", "GET", "/search.xml", xmlStatuses(1, 1));
    MicroBlogPeer::instance().reply(QStringLiteral("digu"), QStringLiteral("GET"), QStringLiteral("/search.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>{n}</id></status></statuses>"),
                                    QJsonObject{{"repeat", true}});
    auto searcher = facade(5);
    TPvMBMicroBlogSearchRec search;
    search.Url = at("digu", QStringLiteral("/search.xml?q=x&page=%d"));
    TPvMBMicroBlogSearchResultRec found;
    searcher->Search(search, found);
    EXPECT_FALSE(status(*searcher).Success);
    // The count in the message is one above the number of requests: round 501 is refused before
    // anything is sent, so the peer has seen 500.
    EXPECT_EQ(status(*searcher).ErrorMessage, QStringLiteral("MicroBlog Search Circle Count: 501"));
    EXPECT_EQ(requests().size(), 500);
}

// Sends a picture from a file on disk and checks the multipart body part by part: text first, then
// the image, then a fixed closing field. The order is part of the check, as the parts are read by
// index.
TEST_F(GeneralClient, DiguPicturesGoAsMultipartBodies)
{
    // A GIF signature followed by 500 filler bytes, 506 in all. The signature's length is passed
    // explicitly, and the filler is not printable, so treating the picture as text would show in
    // the hash.
    const QByteArray picture = QByteArray("GIF89a", 6) + QByteArray(500, '\x01');
    const QString path = m_folder.file(QStringLiteral("p.gif"));
    ASSERT_TRUE(pvtest::writeFile(path, picture));
    script("digu", "POST", "/upload.xml", QStringLiteral("<?xml version=\"1.0\"?><status><id>s5</id><text>x</text></status>"));
    auto api = facade(5);
    TPvMBMicroBlogUpdateStatusWithPicRec request;
    request.LoginName = kLogin;
    request.Password = kPassword;
    request.Url = at("digu", QStringLiteral("/upload.xml"));
    request.Text = QStringLiteral("hello");
    request.PicturePath = path;
    request.PictureFileName = QStringLiteral("p.gif");
    request.ContentType = QStringLiteral("image/gif");
    TPvMBMicroBlogUpdateStatusWithPicResultRec result;
    api->UpdateStatusWithPic(request, result);
    EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    EXPECT_EQ(result.Status.Id, QStringLiteral("s5"));
    const QJsonArray log = requests();
    ASSERT_EQ(log.size(), 1);
    const QJsonArray parts = log[0].toObject()["parts"].toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject()["name"].toString(), QStringLiteral("content"));
    EXPECT_EQ(parts[0].toObject()["value"].toString(), QStringLiteral("hello"));
    EXPECT_EQ(parts[1].toObject()["name"].toString(), QStringLiteral("image0"));
    EXPECT_EQ(parts[1].toObject()["type"].toString(), QStringLiteral("image/gif"));
    // The peer logs a SHA-1 of the part instead of its bytes, which keeps binary data out of the
    // JSON log and still shows a changed or missing byte.
    EXPECT_EQ(parts[1].toObject()["sha1"].toString(),
              QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex()));
    EXPECT_EQ(parts[2].toObject()["value"].toString(), QStringLiteral("xiexiezhichi"));
    EXPECT_EQ(log[0].toObject()["basic"].toString(), kLogin + u':' + kPassword);
}

}  // namespace
