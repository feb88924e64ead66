// The OAuth client's message and comment listings, pictures and refused replies against the peer.
#include "OAuthClientFixture.h"

#include "foundation/PvLibUtils.h"

#include <QCryptographicHash>

using namespace pvtest::oauth;

namespace {

// Builds one page of messages; both %1 markers take the same id, so "m1" gives the text "t m1". An
// empty list still gives a well-formed document with a bare root element, which is how the cases
// below script the page that ends a listing. Ids go in unescaped and so must be plain text.
QString xmlMessages(const QStringList& ids)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><direct_messages>");
    for (const QString& id : ids)
        body += QStringLiteral("<direct_message><id>%1</id><text>t %1</text></direct_message>").arg(id);
    return body + QStringLiteral("</direct_messages>");
}

// Comment counterpart of xmlMessages, with the same rules: ids are inserted unescaped, and an
// empty list leaves just the root element.
QString xmlComments(const QStringList& ids)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><comments>");
    for (const QString& id : ids)
        body += QStringLiteral("<comment><id>%1</id><text>c %1</text></comment>").arg(id);
    return body + QStringLiteral("</comments>");
}

// Joins the objects with commas so that none trails: "m1" and "m2" give a two-element array, and
// an empty list gives "[]", the page that ends a JSON listing.
QString jsonMessages(const QStringList& ids)
{
    QStringList items;
    for (const QString& id : ids)
        items << QStringLiteral(R"({"id": "%1", "text": "t %1"})").arg(id);
    return u'[' + items.join(u',') + u']';
}

// Takes a flat list of id, time, id, time. The times matter because the client has to send the
// last one back to ask for the next page.
QString tencentMessages(const QStringList& idsAndTimes)
{
    QString body = QStringLiteral("<root><ret>0</ret><msg>ok</msg><data>");
    // Steps over pairs; the test on i + 1 keeps an empty list from being indexed and leaves out an
    // id that has no time after it.
    for (qsizetype i = 0; i + 1 < idsAndTimes.size(); i += 2)
        body += QStringLiteral("<info><id>%1</id><text>x</text><timestamp>%2</timestamp></info>").arg(idsAndTimes[i], idsAndTimes[i + 1]);
    return body + QStringLiteral("</data></root>");
}

// One listing scenario. The rows are filled by position, so a new or moved field means changing
// each row of the table.
struct ListCase {
    const char* name;
    // Chooses GetComments over GetDirectMessages, and with it the request type that run() fills
    // in.
    bool comments;
    // Service code, used both for creating the client and for choosing the consumer key the peer
    // accepts.
    int code;
    const char* kind;
    const char* url; // path and query template; the path alone is scripted
    // Bodies in the order they are served, one per expected request. A client that asks once too
    // often finds no page scripted for it, and the extra request also shows up in the comparison
    // with sent.
    QStringList pages;
    // Reaches the request in the comments branch alone; a message case that set it would test
    // nothing.
    QString sinceId;
    // Largest number of items wanted; 0 sets no limit, as the cases that read all their pages
    // show.
    int count;
    QStringList expected;          // ids read
    // May name several parameters separated by commas; their values are then joined with "|" in
    // sent, as in "1|1700000005|m2".
    const char* param;             // the paging value of each request ...
    QStringList sent;              // ... as the peer saw it ("" when absent)
};

// Adds a table-driven run to the client fixture: script the peer, list once, then compare both the
// ids read and the paging values the peer received.
class OAuthListing : public OAuthClient {
protected:
    void run(const ListCase& c)
    {
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        // All rows run inside one test and share the peer, so each starts from a reset one. The
        // reset has to come before the keys and replies are set, and the log compared at the end
        // must hold this row's requests alone.
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        const QString url = QString::fromLatin1(c.url);
        // Replies are queued under the path without its query: "/direct_messages.xml?page=%d" is
        // scripted as "/direct_messages.xml", so successive pages share one queue although their
        // queries differ. The request itself keeps the whole template for the client to fill in.
        for (const QString& body : c.pages)
            peer.reply(kind, QStringLiteral("GET"), url.left(url.indexOf(u'?')), body);
        auto api = client(c.code);
        QStringList ids;
        if (c.comments) {
            TPvMBMicroBlogGetCommentsRec request;
            request.Url = peer.address(kind) + url;
            request.SinceId = c.sinceId;
            request.Count = c.count;
            TPvMBMicroBlogGetCommentsResultRec result;
            api->GetComments(request, result);
            for (const auto& item : result.Comments)
                ids << item.Comment.Id;
        } else {
            TPvMBMicroBlogGetDirectMessagesRec request;
            request.Url = peer.address(kind) + url;
            request.Count = c.count;
            TPvMBMicroBlogGetDirectMessagesResultRec result;
            api->GetDirectMessages(request, result);
            for (const auto& item : result.Messages)
                ids << item.Id;
        }
        // Running out of pages is a normal end, so the status has to be a success even when the
        // last reply held no items.
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(ids, c.expected);
        // Rebuilds one string per request from the peer's log. A parameter that is absent reads as
        // an empty string, which is why the first NetEase request is expected as "". Comparing the
        // whole list also checks the number and order of requests.
        QStringList sent;
        for (const auto& entry : requests()) {
            const QJsonObject query = entry.toObject()["query"].toObject();
            QStringList values;
            for (const QString& param : QString::fromLatin1(c.param).split(u','))
                values << query[param].toString();
            sent << values.join(u'|');
            // The query changes with each page, so each request needs a signature of its own;
            // reusing the first page's would fail here.
            EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());
        }
        EXPECT_EQ(sent, c.sent);
    }
};

// Covers the ways a listing ends. An empty page or one repeating the last ends it; a count of 3
// over pages of two keeps m1 to m3 and asks for no third page; the since id c3 heads the second
// page, so neither c3 nor c4 is kept. For Tencent Weibo the second request carries the time and id
// of the first page's last item, 1700000005 and m2, and a reply without data is an end, not an
// error.
TEST_F(OAuthListing, MessagesAndCommentsPageUntilAPageAddsNothing)
{
    const ListCase cases[] = {
        {"messages by page", false, 1, "twitter", "/direct_messages.xml?page=%d",
         {xmlMessages({"m1", "m2"}), xmlMessages({"m3", "m4"}), xmlMessages({})}, {}, 0,
         {"m1", "m2", "m3", "m4"}, "page", {"1", "2", "3"}},
        {"messages cut at the count", false, 8, "sina", "/direct_messages.xml?page=%d",
         {xmlMessages({"m1", "m2"}), xmlMessages({"m3", "m4"})}, {}, 3, {"m1", "m2", "m3"}, "page", {"1", "2"}},
        {"a page repeating the last one ends the list", false, 3, "fanfou", "/direct_messages.xml?page=%d",
         {xmlMessages({"m1", "m2"}), xmlMessages({"m1", "m2"})}, {}, 0, {"m1", "m2"}, "page", {"1", "2"}},
        {"Tencent Weibo: page flag, page time and last id", false, 10, "tencent",
         "/private/recv?format=xml&pageflag=%d&pagetime=%s&lastid=%s",
         {tencentMessages({"m1", "1700000009", "m2", "1700000005"}), tencentMessages({"m3", "1700000001"}),
          QStringLiteral("<root><ret>0</ret><msg>have no tweet</msg></root>")},
         {}, 0, {"m1", "m2", "m3"}, "pageflag,pagetime,lastid",
         {"0|0|0", "1|1700000005|m2", "1|1700000001|m3"}},
        {"NetEase Weibo: since the last message read", false, 11, "netease", "/direct_messages.json?count=2",
         {jsonMessages({"m1", "m2"}), jsonMessages({"m3"}), jsonMessages({})}, {}, 0, {"m1", "m2", "m3"}, "since_id",
         {"", "m2", "m3"}},
        {"comments stop at the since id", true, 8, "sina", "/comments_timeline.xml?page=%d",
         {xmlComments({"c1", "c2"}), xmlComments({"c3", "c4"})}, QStringLiteral("c3"), 0, {"c1", "c2"}, "page", {"1", "2"}},
        {"Sohu Weibo's comments are XML", true, 12, "sohu", "/comments_timeline.xml?page=%d",
         {xmlComments({"c1", "c2"}), xmlComments({})}, {}, 0, {"c1", "c2"}, "page", {"1", "2"}},
    };
    for (const auto& c : cases) {
        // Names the row in any failure reported from run(), whose own line numbers are the same
        // for all rows.
        SCOPED_TRACE(c.name);
        run(c);
    }
}

// A later failure must not discard what was already read. The second reply sets no HTTP status of
// its own; the expected message is put together from its document, error code first, then a space
// and the error text.
TEST_F(OAuthListing, AFailedPageKeepsTheEarlierOnesAndReportsTheService)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("sina"), QStringLiteral("GET"), QStringLiteral("/direct_messages.xml"), xmlMessages({"m1", "m2"}));
    peer.reply(QStringLiteral("sina"), QStringLiteral("GET"), QStringLiteral("/direct_messages.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><hash><error_code>400</error_code><error>40013:too many</error></hash>"));
    auto api = client(8);
    TPvMBMicroBlogGetDirectMessagesRec request;
    request.Url = peer.address(QStringLiteral("sina")) + QStringLiteral("/direct_messages.xml?page=%d");
    TPvMBMicroBlogGetDirectMessagesResultRec result;
    api->GetDirectMessages(request, result);
    EXPECT_FALSE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorMessage, QStringLiteral("400 40013:too many"));
    // Both messages come from the first page, and the two requests show that the client neither
    // retried nor went on after the refusal.
    EXPECT_EQ(result.Messages.size(), 2);
    EXPECT_EQ(requests().size(), 2);
}

// The same reply is served again and again, with {n} in place of a fixed id. The ids have to
// differ between pages, since a page that repeats the last one would end the listing as a success
// before the guard is reached.
TEST_F(OAuthListing, MessagesThatNeverEndStopAtTheGuard)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/direct_messages.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><direct_messages><direct_message><id>{n}</id></direct_message></direct_messages>"),
               QJsonObject{{"repeat", true}});
    auto api = client(1);
    TPvMBMicroBlogGetDirectMessagesRec request;
    request.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/direct_messages.xml?page=%d");
    TPvMBMicroBlogGetDirectMessagesResultRec result;
    api->GetDirectMessages(request, result);
    const auto s = status(*api);
    EXPECT_FALSE(s.Success);
    // Only the start is compared, because the link that follows depends on the run. The count of
    // 501 matches the requests logged below: the guard stops the loop after the 501st reply.
    EXPECT_TRUE(s.ErrorMessage.startsWith(QStringLiteral("MicroBlog GetDirectMessages Circle Count: 501; Link: ")))
        << s.ErrorMessage.left(200).toStdString();
    // The message quotes a link, and the signature must not leak into error text that may be shown
    // or logged.
    EXPECT_FALSE(s.ErrorMessage.contains(QStringLiteral("oauth_signature")));
    // Unlike a refused page, which keeps the earlier messages, reaching the guard leaves the
    // result empty.
    EXPECT_TRUE(result.Messages.isEmpty());
    EXPECT_EQ(requests().size(), 501);
}

// A refused request's error document is read for the service's own message.
TEST_F(OAuthClient, RefusedRepliesAreReadForTheServicesMessage)
{
    // The body doubles as the trace label, so it should differ from row to row.
    struct Case {
        int code;
        const char* kind;
        int httpStatus;
        const char* body;
        const char* message; // the status's message, or its start
    };
    // Twitter's document has no error code, so its message is the error text alone; Sina's has
    // one, which goes in front: "400 40025:repeated text".
    const Case cases[] = {
        {1, "twitter", 403,
         "<?xml version=\"1.0\"?><hash><request>/statuses/update.xml</request><error>Status is a duplicate.</error></hash>",
         "Status is a duplicate."},
        {8, "sina", 400, "<?xml version=\"1.0\"?><hash><error_code>400</error_code><error>40025:repeated text</error></hash>",
         "400 40025:repeated text"},
        // No document: the transport's own failure stays.
        {1, "twitter", 500, "<html>busy</html>", "HTTP 500"},
        // Tencent Weibo's refusals are not read as documents.
        {10, "tencent", 403, "<?xml version=\"1.0\"?><hash><error>no</error></hash>", "HTTP 403"},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        // The status option makes the peer answer with that HTTP code while still sending the
        // body, so the client has both a transport failure and a document to choose from.
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"), QString::fromUtf8(c.body),
                   QJsonObject{{"status", c.httpStatus}});
        auto api = client(c.code);
        TPvMBMicroBlogUpdateStatusRec request;
        request.Url = peer.address(kind) + QStringLiteral("/statuses/update.xml");
        request.Text = QStringLiteral("again");
        TPvMBMicroBlogUpdateStatusResultRec result;
        api->UpdateStatus(request, result);
        const auto s = status(*api);
        EXPECT_FALSE(s.Success);
        // A prefix is enough because the transport's own message may go on after "HTTP 500".
        EXPECT_TRUE(s.ErrorMessage.startsWith(QString::fromUtf8(c.message))) << s.ErrorMessage.toStdString();
        EXPECT_TRUE(result.Status.Id.isEmpty());
    }
}

// One upload scenario: what goes into the request, what the multipart body must hold, and how many
// requests the whole call takes.
struct PictureCase {
    const char* name;
    int code;
    const char* kind;
    const char* path;
    QString text;
    QString source;
    QString replyTo;
    QStringList fields;  // name=value of the text parts, in order
    const char* filePart;
    // Whether the OAuth header must carry a realm; false demands that it is absent, not merely
    // empty.
    bool realm;
    const char* reply;
    // Counts the upload and any follow-up: 2 for Tencent Weibo, which reads the status back, and
    // for NetEase Weibo, which publishes in a second call.
    int requests;
    const char* statusId;
};

TEST_F(OAuthClient, PicturesGoAsSignedMultipartBodies)
{
    // Holds separators, a percent sign, a plus, a space and non-ASCII letters, so text that is
    // encoded twice, or not at all where it should be, changes the value or breaks the signature.
    const QString text = QStringLiteral("a&b=c%d+e 中文");
    const QString encoded = TPvLibUtils::URLEncode(text, true);
    // The explicit lengths 8 and 6 fix the byte counts, giving 3014 in all. Zero bytes, line ends
    // and bytes that are not valid UTF-8 show up any step that treats the picture as text.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\0') + QByteArray("\xff\xfe end", 6);
    const QString path = m_folder.file(QStringLiteral("photo 1.png"));
    // Stops the test at once, since no upload below could succeed without the file.
    ASSERT_TRUE(pvtest::writeFile(path, picture));
    const QString statusXml = QStringLiteral("<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>");
    // Services differ in their text parts: Fanfou leaves out the status part when the text is
    // empty, Tencent Weibo sends jing and wei even when empty, NetEase Weibo sends no text with
    // the picture, and Sohu Weibo's value is the already encoded text.
    const PictureCase cases[] = {
        {"Twitter signs at the upload host without a realm", 1, "twitterupload", "/statuses/update_with_media.xml", text, {},
         QStringLiteral("s1"), {QStringLiteral("status=") + text, QStringLiteral("in_reply_to_status_id=s1")}, "media[]", false,
         "<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>", 1, "s9"},
        {"Fanfou: an empty text and no source give the photo alone", 3, "fanfou", "/photos/upload.xml", {}, {}, {}, {},
         "photo", true, "<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>", 1, "s9"},
        {"Fanfou with a source", 3, "fanfou", "/photos/upload.xml", text, QStringLiteral("src"), {},
         {QStringLiteral("status=") + text, QStringLiteral("source =src")}, "photo", true,
         "<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>", 1, "s9"},
        {"Sina Weibo", 8, "sina", "/statuses/upload.xml", text, {}, {}, {QStringLiteral("status=") + text}, "pic", true,
         "<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>", 1, "s9"},
        {"Tencent Weibo signs its text parts and reads the new status back", 10, "tencent", "/api/t/add_pic", text, {}, {},
         {QStringLiteral("format=xml"), QStringLiteral("content=") + text, QStringLiteral("clientip=127.0.0.1"), QStringLiteral("jing="),
          QStringLiteral("wei=")},
         "pic", true, "<root><ret>0</ret><msg>ok</msg><data><id>s9</id></data></root>", 2, "s9"},
        {"NetEase Weibo uploads, then publishes the text with the picture's address", 11, "netease", "/statuses/upload.json",
         text, {}, {}, {}, "pic", true, R"({"upload_image_url": "http://img.example/p 1.png"})", 2, "s9"},
        {"Sohu Weibo sends and signs the encoded text", 12, "sohu", "/statuses/upload.json", text, {}, {},
         {QStringLiteral("status=") + encoded}, "pic", false, R"({"id": "s9", "text": "x"})", 1, "s9"},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("POST"), QString::fromLatin1(c.path), QString::fromUtf8(c.reply));
        // The two follow-up replies are queued for all rows to keep the loop simple; the request
        // count checked below proves that the other services do not call them.
        peer.reply(QStringLiteral("tencent"), QStringLiteral("GET"), QStringLiteral("/api/t/show"),
                   QStringLiteral("<root><ret>0</ret><msg>ok</msg><data><id>s9</id><text>shown</text></data></root>"));
        peer.reply(QStringLiteral("netease"), QStringLiteral("POST"), QStringLiteral("/statuses/update.json"),
                   QStringLiteral(R"({"id": "s9", "text": "x"})"));
        auto api = client(c.code);
        TPvMBMicroBlogUpdateStatusWithPicRec request;
        request.Url = peer.address(kind) + QString::fromLatin1(c.path);
        request.Text = c.text;
        request.SourcePart = c.source;
        request.InReplyToStatusId = c.replyTo;
        request.PicturePath = path;
        request.PictureFileName = QStringLiteral("photo 1.png");
        request.ContentType = QStringLiteral("image/png");
        TPvMBMicroBlogUpdateStatusWithPicResultRec result;
        api->UpdateStatusWithPic(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Status.Id, QString::fromLatin1(c.statusId));
        const QJsonArray log = requests();
        // Has to be an assertion, because log[0] and, for two services, log[1] are read
        // afterwards. A failure here also ends the remaining rows.
        ASSERT_EQ(log.size(), c.requests);
        const QJsonObject upload = log[0].toObject();
        EXPECT_TRUE(upload["content_type"].toString().startsWith(QStringLiteral("multipart/form-data; boundary=")));
        const QJsonObject oauth = upload["oauth"].toObject();
        EXPECT_TRUE(oauth["valid"].toBool()) << QJsonDocument(upload).toJson().toStdString();
        EXPECT_EQ(oauth["realm"].isString(), c.realm);
        if (c.realm) {
            // The realm is expected as host and port without a scheme, and the port is the one the
            // peer listens on for this service.
            EXPECT_EQ(oauth["realm"].toString(), QStringLiteral("127.0.0.1:%1").arg(peer.port(kind)));
        }
        EXPECT_TRUE(oauth["header_names"].toArray().contains(QStringLiteral("oauth_token")));
        QStringList fields;
        QJsonObject file;
        // A part with a file name is the picture; the rest are collected in the order sent, so the
        // comparison also fixes their order.
        for (const auto& part : upload["parts"].toArray()) {
            const QJsonObject p = part.toObject();
            if (p.contains(QStringLiteral("filename")))
                file = p;
            else
                fields << p["name"].toString() + u'=' + p["value"].toString();
        }
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(file["name"].toString(), QString::fromLatin1(c.filePart));
        EXPECT_EQ(file["filename"].toString(), QStringLiteral("photo 1.png"));
        EXPECT_EQ(file["type"].toString(), QStringLiteral("image/png"));
        // Comparing digests keeps a failure readable and still catches a single changed byte.
        EXPECT_EQ(file["sha1"].toString(),
                  QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex()));
        if (c.code == 10) {
            // The id from the upload's reply must be the one asked for. The text "shown" occurs
            // only in the second reply, so finding it proves that the result comes from reading
            // the status back.
            EXPECT_EQ(log[1].toObject()["query"].toObject()["id"].toString(), QStringLiteral("s9"));
            EXPECT_EQ(result.Status.Text, QStringLiteral("shown"));
        }
        if (c.code == 11) {
            const QJsonObject update = log[1].toObject();
            // The picture's address follows the text directly, with no separator, and its space
            // arrives intact once the form is decoded.
            EXPECT_EQ(update["form"].toObject()["status"].toString(), text + QStringLiteral("http://img.example/p 1.png"));
            EXPECT_TRUE(update["oauth"].toObject()["valid"].toBool());
        }
    }
}

// No reply is scripted because none should be needed: the file is found missing before anything is
// sent, and the error names it so that the user can tell which picture failed.
TEST_F(OAuthClient, AMissingPictureFailsAndSendsNothing)
{
    auto api = client(8);
    TPvMBMicroBlogUpdateStatusWithPicRec request;
    request.Url = MicroBlogPeer::instance().address(QStringLiteral("sina")) + QStringLiteral("/statuses/upload.xml");
    request.Text = QStringLiteral("x");
    request.PicturePath = m_folder.file(QStringLiteral("gone.png"));
    TPvMBMicroBlogUpdateStatusWithPicResultRec result;
    api->UpdateStatusWithPic(request, result);
    EXPECT_FALSE(status(*api).Success);
    EXPECT_TRUE(status(*api).ErrorMessage.contains(QStringLiteral("gone.png")));
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace
