// Hostile replies: the XML-RPC reader, the feed readers and the reply documents refuse document types,
// nesting and size past the reply limits, naming the limit, and walk what they accept without recursion.
#include "foundation/PvInputLimits.h"
#include "web_service_base/PvAtomEntry.h"
#include "photo_service/clients/PvPhotoReplyXml.h"
#include "photo_service/clients/PvRSSParser.h"
#include "web_service_base/PvXmlRpc.h"

#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Small limits for one test, the stored ones again afterwards.
class ReplyLimits : public ::testing::Test {
protected:
    // Runs after a failed check too, so a small limit set by one test can't reach the next.
    void TearDown() override { pv::ResetInputLimits(); }
    // Each call starts from a fresh TPvInputLimits and replaces both values. A size given to one
    // call therefore doesn't carry over: limit(depth) alone puts the size back to 64 MiB.
    static void limit(std::int32_t depth, std::int64_t size = std::int64_t(64) * 1024 * 1024)
    {
        pv::TPvInputLimits l;
        l.ReplyDepth = depth;
        l.ReplySize = size;
        pv::SetInputLimits(l);
    }
};

QString repeat(const QString& part, int n)
{
    return part.repeated(n);
}

// The deepest element nesting of a text.
int depthOf(const QString& text)
{
    QXmlStreamReader r(text);
    // With namespace processing on, an undeclared prefix such as media: is an error that ends the
    // loop. The nesting after it would go uncounted and the result would be too small.
    r.setNamespaceProcessing(false);
    int depth = 0, deepest = 0;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement)
            deepest = std::max(deepest, ++depth);
        else if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return deepest;
}

// An XML declaration is valid only at the very start of a document, so each builder below puts
// this first.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\"?>");

QString rpcReply(const QString& value)
{
    return kDecl + QStringLiteral("<methodResponse><params><param><value>%1</value></param></params></methodResponse>")
                       .arg(value);
}

// Each level adds three elements of depth (array, data, value). Inside rpcReply, which opens four,
// six levels around a <string> come to 4 + 18 + 1 = 23.
QString nestedArrays(int levels, const QString& inner)
{
    return repeat(QStringLiteral("<array><data><value>"), levels) + inner +
           repeat(QStringLiteral("</value></data></array>"), levels);
}

// Three elements of depth per level here too: struct, member and value. The name is a sibling of
// the value and adds nothing.
QString nestedStructs(int levels, const QString& inner)
{
    return repeat(QStringLiteral("<struct><member><name>m</name><value>"), levels) + inner +
           repeat(QStringLiteral("</value></member></struct>"), levels);
}

// The faultCode and faultString members sit in the innermost struct, under the given number of
// wrapping structs whose one member is x. Depth is 3 + 3 * levels + 4, so 25 for six levels.
QString nestedFault(int levels)
{
    return kDecl + QStringLiteral("<methodResponse><fault><value>") +
           repeat(QStringLiteral("<struct><member><name>x</name><value>"), levels) +
           QStringLiteral("<struct><member><name>faultCode</name><value><int>7</int></value></member>"
                          "<member><name>faultString</name><value><string>deep</string></value></member></struct>") +
           repeat(QStringLiteral("</value></member></struct>"), levels) +
           QStringLiteral("</value></fault></methodResponse>");
}

// An entity of 40 characters referenced 50 times: the expansion the readers must never do.
QString entityBomb(const QString& root, const QString& body)
{
    // The two-argument arg() fills root and entity text in one go. The body must carry a %1 of its
    // own, which takes the 50 references; expanded they would make 2000 characters.
    return kDecl + QStringLiteral("<!DOCTYPE %1 [<!ENTITY e \"%2\">]>").arg(root, QString(40, QLatin1Char('e'))) +
           body.arg(repeat(QStringLiteral("&e;"), 50));
}

} // namespace

TEST_F(ReplyLimits, XmlRpcRepliesAtALimitReadAndPastItAreRefusedNamingIt)
{
    // Each case is parsed four times: at its exact depth, one below it, at its exact size, and one
    // below that. The content check runs on the first parse.
    struct Case {
        const char* name;
        QString reply;
        std::function<void(IPvRpcResult&)> check; // what a reply within the limits reads as
    };
    const Case cases[] = {
        {"arrays", rpcReply(nestedArrays(6, QStringLiteral("<string>in&amp;ner</string>"))),
         [](IPvRpcResult& r) {
             // GetArray() already yields the outermost of the six arrays, so five steps down reach
             // the innermost, whose one item is the string.
             IPvRpcArray* a = r.GetArray();
             for (int i = 1; i < 6; ++i)
                 a = a->GetItem(0)->GetArray();
             EXPECT_EQ(a->GetItem(0)->GetText(), QStringLiteral("in&ner"));
         }},
        {"structs", rpcReply(nestedStructs(6, QStringLiteral("<int>5</int>"))),
         [](IPvRpcResult& r) {
             IPvRpcStruct* s = r.GetStruct();
             for (int i = 1; i < 6; ++i)
                 s = s->GetKey(QStringLiteral("m"))->GetStruct();
             EXPECT_EQ(s->GetKey(QStringLiteral("m"))->GetInteger(), 5);
         }},
        {"fault members", nestedFault(6),
         [](IPvRpcResult& r) {
             EXPECT_EQ(r.GetErrorCode(), QStringLiteral("7"));
             EXPECT_EQ(r.GetErrorMessage(), QStringLiteral("deep"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Measured from the text instead of written down, so changing a builder can't leave a
        // stale number here.
        const int depth = depthOf(c.reply);
        limit(depth);
        c.check(*TPvXmlRpcParser::Parse(c.reply, true));
        limit(depth - 1);
        try {
            TPvXmlRpcParser::Parse(c.reply, true);
            ADD_FAILURE() << "accepted past the depth";
        } catch (const EPvXmlRpcError& e) {
            // The message must carry the limit in force, not the depth of the reply: a reply 23
            // deep read under 22 has to say "of 22".
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Reply Depth\" of %1").arg(depth - 1)))
                << e.message().toStdString();
        }
        // A depth of 100 is well above the deepest case, 25, so a refusal here can come only from
        // the size. The size is that of the QString, in UTF-16 units, which equals the byte count
        // for these plain ASCII texts.
        limit(100, c.reply.size());
        EXPECT_NO_THROW(TPvXmlRpcParser::Parse(c.reply, true));
        limit(100, c.reply.size() - 1);
        try {
            TPvXmlRpcParser::Parse(c.reply, true);
            ADD_FAILURE() << "accepted past the size";
        } catch (const EPvXmlRpcError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("\"Reply Size\""))) << e.message().toStdString();
        }
    }
}

TEST_F(ReplyLimits, XmlRpcDocumentTypesAndDeepRepliesAreRefusedUnderTheDefaults)
{
    // No limit is set here, so the defaults apply, with a depth of 100. The second reply declares
    // no entity: a bare document type is enough for a refusal. The nested ones are 30004, 30004
    // and 60007 deep.
    const QString replies[] = {
        entityBomb(QStringLiteral("methodResponse"),
                   QStringLiteral("<methodResponse><params><param><value><string>%1</string></value></param>"
                                  "</params></methodResponse>")),
        kDecl + QStringLiteral("<!DOCTYPE methodResponse><methodResponse><params/></methodResponse>"),
        rpcReply(nestedArrays(10000, QStringLiteral("x"))),
        rpcReply(nestedStructs(10000, QStringLiteral("x"))),
        nestedFault(20000),
    };
    for (const QString& reply : replies) {
        // The nested replies run to hundreds of thousands of characters or more, so the trace
        // shows just the start.
        SCOPED_TRACE(reply.left(80).toStdString());
        try {
            TPvXmlRpcParser::Parse(reply, true);
            ADD_FAILURE() << "accepted";
        } catch (const EPvXmlRpcError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("document type")) ||
                        e.message().contains(QLatin1String("\"Reply Depth\" of 100")))
                << e.message().toStdString();
        }
    }
}

// An array's text is each element's text and a blank, an inner array's once more unescaped; a value
// built in code may nest far deeper than any reply and still reads in one pass.
TEST_F(ReplyLimits, NestedArrayTextsReadInOnePass)
{
    pv::IntfPtr<IPvRpcArray> inner = PvXmlRpc::NewArray();
    inner->AddItemString(QStringLiteral("c&amp;amp;d"));
    inner->AddItemArray(PvXmlRpc::NewArray().get());
    pv::IntfPtr<IPvRpcArray> outer = PvXmlRpc::NewArray();
    outer->AddItemString(QStringLiteral("a&amp;amp;b"));
    outer->AddItemArray(inner.get());
    outer->AddItemString(QStringLiteral("e"));
    pv::IntfPtr<IPvRpcResult> value = PvXmlRpc::NewResult();
    value->SetArray(outer.get());
    // The first item is unescaped once, to "a&amp;b", and gets its blank. The inner array's text
    // is first "c&amp;d xml parse error ", the empty array reading as "xml parse error"; unescaped
    // again as an item it becomes "c&d xml parse error " and gets another blank, hence the two
    // before "e".
    EXPECT_EQ(value->GetString(), QStringLiteral("a&amp;b c&d xml parse error  e "));
    // GetText() unescapes the finished text once more, which turns "a&amp;b" into "a&b" and leaves
    // "c&d" as it is.
    EXPECT_EQ(value->GetText(), QStringLiteral("a&b c&d xml parse error  e "));
    // One boolean item is enough to make the whole array's text throw, although the items before
    // it can be read.
    outer->AddItemBoolean(true);
    EXPECT_THROW(value->GetString(), EPvXmlRpcError);

    constexpr int kLevels = 100000;
    // Holds a pointer to every array, innermost first, both to build the nesting and to take it
    // apart again.
    std::vector<pv::IntfPtr<IPvRpcArray>> chain;
    chain.reserve(kLevels);
    chain.push_back(PvXmlRpc::NewArray());
    chain.back()->AddItemString(QStringLiteral("leaf"));
    for (int i = 1; i < kLevels; ++i) {
        chain.push_back(PvXmlRpc::NewArray());
        // The new array is already at the back, so the one it has to wrap is second to last.
        chain.back()->AddItemArray(chain[chain.size() - 2].get());
    }
    pv::IntfPtr<IPvRpcResult> deep = PvXmlRpc::NewResult();
    deep->SetArray(chain.back().get());
    const QString text = deep->GetText();
    // Each array adds one blank after its single item: three levels would give "leaf" and three
    // blanks, 7 characters, and 100000 levels give 100004.
    EXPECT_EQ(text.size(), 4 + kLevels);
    EXPECT_TRUE(text.startsWith(QLatin1String("leaf ")));
    // Taken apart from the top, so that no release cascades down the chain.
    deep->Clear();
    // The chain still has its own pointer to the next inner array when an outer one lets go of it,
    // so clearing drops a reference and destroys nothing further down.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->Clear();
}

namespace {

// Each reader of reply documents, with the way it refuses: the message it gives, or empty when it
// read the text.
struct FeedReader {
    const char* name;
    // An empty string stands for success, so a refusal has to come with a message. Each call
    // builds a new parser or document, and nothing is left over from an earlier read.
    std::function<QString(const QString&)> read;
};

const FeedReader kFeedReaders[] = {
    {"atom feed",
     [](const QString& text) {
         TPvLkPicasaXML feed;
         QString error;
         if (feed.LoadText(text, &error))
             return QString();
         // Nothing of the refused reply is kept.
         EXPECT_TRUE(feed.GetEntries().isEmpty());
         // The nested feeds are full of <entry> elements, so a partly loaded tree would show up in
         // the saved text.
         EXPECT_FALSE(feed.SaveText().contains(QLatin1String("entry")));
         return error;
     }},
    {"rss feed",
     [](const QString& text) {
         TPvRSSParser parser;
         try {
             // A plain false, as opposed to the exception, fails the test at this point; the empty
             // string returned next would otherwise pass for a successful read.
             EXPECT_TRUE(parser.Parse(text));
             return QString();
         } catch (const pv::EInputLimit& e) {
             EXPECT_TRUE(parser.GetRSS20().GetItems().empty());
             EXPECT_TRUE(parser.GetRSS10().GetItems().empty());
             return e.message();
         }
     }},
    {"reply document",
     [](const QString& text) {
         QDomDocument doc;
         try {
             // This reader takes bytes, which is why the feed tests measure sizes in UTF-8.
             EXPECT_TRUE(PvPhotoReply::LoadDocument(doc, text.toUtf8()));
             return QString();
         } catch (const pv::EInputLimit& e) {
             EXPECT_TRUE(doc.documentElement().isNull());
             return e.message();
         }
     }},
};

// The head goes into the channel ahead of the item, so a reader meets it before the nesting. With
// at least one level the depth is 3 + levels: rss, channel and item, then the entries, 11 for
// eight.
QString nestedFeed(int levels, const QString& head = QString())
{
    return kDecl + QStringLiteral("<rss><channel>") + head + QStringLiteral("<item><title>t</title>") +
           repeat(QStringLiteral("<entry>"), levels) + repeat(QStringLiteral("</entry>"), levels) +
           QStringLiteral("</item></channel></rss>");
}

} // namespace

TEST_F(ReplyLimits, FeedsAtALimitReadAndPastItAreRefusedNamingIt)
{
    // Undeclared prefixes before the nesting must not end the check early.
    const QString feeds[] = {nestedFeed(8), nestedFeed(8, QStringLiteral("<media:content url=\"u\"/>"))};
    for (const FeedReader& reader : kFeedReaders) {
        for (const QString& feed : feeds) {
            SCOPED_TRACE(std::string(reader.name) + " " + feed.toStdString());
            const int depth = depthOf(feed);
            limit(depth);
            EXPECT_EQ(reader.read(feed), QString());
            limit(depth - 1);
            EXPECT_TRUE(reader.read(feed).contains(QStringLiteral("\"Reply Depth\" of %1").arg(depth - 1)));
            limit(100, feed.toUtf8().size());
            EXPECT_EQ(reader.read(feed), QString());
            limit(100, feed.toUtf8().size() - 1);
            EXPECT_TRUE(reader.read(feed).contains(QLatin1String("\"Reply Size\"")));
        }
    }
}

TEST_F(ReplyLimits, FeedDocumentTypesAndDeepFeedsAreRefusedUnderTheDefaults)
{
    const QString feeds[] = {
        entityBomb(QStringLiteral("rss"), QStringLiteral("<rss><channel><title>%1</title></channel></rss>")),
        entityBomb(QStringLiteral("feed"), QStringLiteral("<feed><entry><title>%1</title></entry></feed>")),
        nestedFeed(60000),
    };
    // Every reader gets every feed, whatever its root element, since the refusal must not depend
    // on the format a reader expects. The nested feed is 60003 deep.
    for (const FeedReader& reader : kFeedReaders) {
        for (const QString& feed : feeds) {
            SCOPED_TRACE(std::string(reader.name) + " " + feed.left(80).toStdString());
            const QString error = reader.read(feed);
            EXPECT_TRUE(error.contains(QLatin1String("document type")) ||
                        error.contains(QLatin1String("\"Reply Depth\" of 100")))
                << error.toStdString();
        }
    }
}

// Searches of a reply document follow its links, not the stack.
TEST_F(ReplyLimits, ReplySearchesWalkDeepDocumentsWithoutRecursion)
{
    constexpr int kLevels = 100000;
    // Built from the bottom up: appending below a deep element costs the DOM its depth each time.
    QDomDocument doc;
    // chain[0] is the deep target, and each later element is the parent of the one before it.
    std::vector<QDomElement> chain{doc.createElement(QStringLiteral("target"))};
    chain.reserve(kLevels + 1);
    for (int i = 0; i < kLevels; ++i) {
        QDomElement parent = doc.createElement(QStringLiteral("n"));
        parent.appendChild(chain.back());
        chain.push_back(parent);
    }
    QDomElement root = doc.createElement(QStringLiteral("root"));
    root.appendChild(chain.back());
    // A second target directly under the root, placed after the deep branch, lets the searches
    // below tell document order and subtree bounds apart.
    root.appendChild(doc.createElement(QStringLiteral("target")));
    doc.appendChild(root);
    // Compares nodes, not tag names: the deep target comes first in document order, while a search
    // level by level would return the shallow one.
    EXPECT_EQ(PvPhotoReply::First(root, QStringLiteral("target")), chain.front());
    EXPECT_EQ(PvPhotoReply::All(root, QStringLiteral("target")).size(), 2);
    // Starting halfway down, the walk must stop at its own start element. If it climbed past it to
    // the siblings above, it would find the shallow target as well and return 2.
    EXPECT_EQ(PvPhotoReply::All(chain[kLevels / 2], QStringLiteral("target")).size(), 1);
    EXPECT_TRUE(PvPhotoReply::First(root, QStringLiteral("missing")).isNull());
    // Taken apart from the top, so that no release cascades down the chain.
    root.removeChild(chain.back());
    // Stops at 1 because chain[0] has no child to remove. The handles in the chain keep each
    // detached element alive until the vector goes.
    for (size_t i = chain.size() - 1; i > 0; --i)
        chain[i].removeChild(chain[i - 1]);
}
