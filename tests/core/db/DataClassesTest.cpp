/*
 * Checks the data objects that jobs, streams and emoticons are passed around in. Job data is saved
 * as lines of "Name=value" text and loaded into a fresh object, so the tests cover both the exact
 * text and what comes back from it. They also fix what happens to unknown names, duplicates, line
 * breaks and malformed numbers. The last two tests follow reference-counted objects that own a Qt
 * object and use QPointer to see when that object is deleted.
 */
#include "common/TestSupport.h"
#include "core/db/PvQjDataClasses.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

using namespace pvtest;

TEST(JobData, PublishPostKeysRoundTrip)
{
    TPvJQeTaskPublishBlogPostDataInfo out;
    out.ErrorType = 3;
    out.BriefMessage = QStringLiteral("Refused");
    out.DetailedMessage = QStringLiteral("Server said: nö");
    out.BlogSignature.Id = 12;
    out.BlogSignature.Size = 2;
    out.DefaultPingbackBlogList = -5;
    out.Publish = true;
    out.UseForPing = false;
    out.Permalink = QStringLiteral("https://example.test/a=b");
    // Stale goes into the general value list but belongs to no field. SaveToText writes only the
    // object's own keys, so it is missing from the expected text.
    out.SetText(QStringLiteral("Stale"), QStringLiteral("gone after saving"));
    const QString text = out.SaveToText();
    // The text is compared literally, since it is the stored format. The order of the keys is
    // fixed, lines end in CR LF, true is written as -1 and false as 0, and BlogSignatureText
    // carries the signature's Id.
    EXPECT_EQ(text, QStringLiteral("ErrorType=3\r\nBriefMessage=Refused\r\nDetailedMessage=Server said: nö\r\n"
                                   "BlogSignatureSize=2\r\nBlogSignatureText=12\r\nDefaultPingbackBlogList=-5\r\n"
                                   "Publish=-1\r\nUseForPing=0\r\nPermalink=https://example.test/a=b\r\n"));

    TPvJQeTaskPublishBlogPostDataInfo in;
    in.LoadFromText(text);
    EXPECT_EQ(in.ErrorType, 3);
    EXPECT_EQ(in.BriefMessage, out.BriefMessage);
    EXPECT_EQ(in.DetailedMessage, out.DetailedMessage);
    EXPECT_EQ(in.BlogSignature.Id, 12);
    EXPECT_EQ(in.BlogSignature.Size, 2);
    EXPECT_EQ(in.DefaultPingbackBlogList, -5);
    EXPECT_TRUE(in.Publish);
    EXPECT_FALSE(in.UseForPing);
    EXPECT_EQ(in.Permalink, out.Permalink); // only the first "=" separates
}

TEST(JobData, LineBreaksInAValueStayInsideIt)
{
    // An error text from a server must not cut its value nor plant pairs of its own.
    TPvJQeTaskPublishBlogPostDataInfo out;
    // The value contains both kinds of line break, followed by text that looks like real pairs.
    // Written as it is, it would load as a second Permalink and a second Publish.
    out.DetailedMessage = QStringLiteral("HTTP 500\r\nPermalink=https://evil.test/\nPublish=0");
    out.Permalink = QStringLiteral("https://mine.test/post");
    out.Publish = true;
    const QString text = out.SaveToText();
    // The first test's text has nine lines. BriefMessage is empty here and is left out, which
    // gives eight. Each break that escaped from the value would add one more.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 8); // one line per stored key

    TPvJQeTaskPublishBlogPostDataInfo in;
    in.LoadFromText(text);
    // The CR LF in the value comes back as a plain LF, so a round trip keeps the lines but not the
    // kind of break.
    EXPECT_EQ(in.DetailedMessage, QStringLiteral("HTTP 500\nPermalink=https://evil.test/\nPublish=0"));
    EXPECT_EQ(in.Permalink, out.Permalink);
    EXPECT_TRUE(in.Publish);
}

TEST(JobData, ReadingValues)
{
    struct Case {
        const char* text;
        bool publish;
        QString permalink;
        std::int32_t pingback;
    };
    // Besides the values, the cases show that lines may end in LF or CR LF, that unknown names are
    // skipped and that the first of two equal names wins. In the last case nothing matches, so the
    // fields keep their defaults.
    const Case cases[] = {
        {"Publish=True\nPermalink=a", true, QStringLiteral("a"), 0},
        {"Publish=5\r\nUnknown=x\r\nDefaultPingbackBlogList=7", true, QString(), 7}, // non-zero counts as true
        {"Publish=false\nPermalink=first\nPermalink=second", false, QStringLiteral("first"), 0},
        {"publish=-1\nPERMALINK=x", false, QString(), 0}, // names match exactly
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        TPvJQeTaskPublishBlogPostDataInfo d;
        d.LoadFromText(QString::fromUtf8(k.text));
        EXPECT_EQ(d.Publish, k.publish);
        EXPECT_EQ(d.Permalink, k.permalink);
        EXPECT_EQ(d.DefaultPingbackBlogList, k.pingback);
    }
}

// Pairs are read in text order and each is stored at once. When one raises, the object is left
// half filled: BriefMessage is set and DetailedMessage is not. A caller that catches the exception
// must not take the object as loaded.
TEST(JobData, MalformedNumbersRaiseAfterTheEarlierPairs)
{
    // A number has to be valid as a whole, so 12x is refused and not read as 12. The same holds
    // for a word that is no known truth value and for an empty number.
    for (const char* text : {"BriefMessage=kept\nErrorType=12x\nDetailedMessage=not reached",
                             "BriefMessage=kept\nPublish=yes\nDetailedMessage=not reached",
                             "BriefMessage=kept\nBlogSignatureText=\nDetailedMessage=not reached"}) {
        SCOPED_TRACE(text);
        TPvJQeTaskPublishBlogPostDataInfo d;
        // An empty value is a line "Name=" that a name/value list still carries.
        EXPECT_THROW(d.LoadFromText(QString::fromUtf8(text)), pv::Exception);
        EXPECT_EQ(d.BriefMessage, QStringLiteral("kept"));
        EXPECT_TRUE(d.DetailedMessage.isEmpty());
    }
}

TEST(JobData, ValueListBehaviour)
{
    TPvJQeTaskSpecializeDataInfo d;
    d.SetText(QStringLiteral("A"), QStringLiteral("1"));
    d.SetInt(QStringLiteral("B"), -7);
    d.SetBool(QStringLiteral("C"), true);
    // A name occurs once in the list. Setting A again changes its value and keeps its place in
    // front of B.
    d.SetText(QStringLiteral("A"), QStringLiteral("2")); // replaces in place
    EXPECT_EQ(d.Values.Text(), QStringLiteral("A=2\r\nB=-7\r\nC=-1\r\n"));
    d.SetText(QStringLiteral("B"), QString()); // an empty value removes the name
    EXPECT_EQ(d.Values.Text(), QStringLiteral("A=2\r\nC=-1\r\n"));
    // The base keeps only its own keys; an empty message is not written.
    EXPECT_EQ(d.SaveToText(), QStringLiteral("ErrorType=0\r\n"));

    TPvJQeTaskBlogPostCommentDataInfo comment;
    comment.ServerCommentId = QStringLiteral("c-17");
    comment.DBBlogListId = 4;
    TPvJQeTaskBlogPostCommentDataInfo back;
    // The object is loaded from text alone, so a field that SaveToText forgot would show up here
    // with its default value.
    back.LoadFromText(comment.SaveToText());
    EXPECT_EQ(back.ServerCommentId, QStringLiteral("c-17"));
    EXPECT_EQ(back.DBBlogListId, 4);

    // A status job keeps its target and texts, so a scheduled reply survives a restart.
    TPvJQeTaskPublishMicrologPostDataInfo micro;
    micro.Text1 = QStringLiteral("u-9");
    micro.Text2 = QStringLiteral("line one\nline two"); // breaks come back as LF
    micro.ReplyToPostId = QStringLiteral("s-123");
    micro.StatusKind = 2;
    micro.BriefMessage = QStringLiteral("b");
    TPvJQeTaskPublishMicrologPostDataInfo microBack;
    microBack.LoadFromText(micro.SaveToText());
    EXPECT_EQ(microBack.Text1, micro.Text1);
    EXPECT_EQ(microBack.Text2, micro.Text2);
    EXPECT_EQ(microBack.ReplyToPostId, micro.ReplyToPostId);
    EXPECT_EQ(microBack.StatusKind, 2);
    EXPECT_EQ(microBack.BriefMessage, QStringLiteral("b"));
}

// The stream object owns the QIODevice given to it and is itself freed with its last reference.
// The test holds two references, drops one and then the other, and watches the device.
TEST(MemoryStream, OwnsItsStreamAndFollowsTheLastReference)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("avatar.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    QPointer<QIODevice> held;
    {
        auto stream = pv::makeIntf<TPvJMemoryStream>();
        pv::IntfPtr<IPvJMemoryStream> intf(stream.get());
        EXPECT_TRUE(intf->LoadFromFile(path));
        // After loading, the position is at the start, so a reader gets the whole content without
        // seeking first.
        EXPECT_EQ(intf->GetStream()->pos(), 0);
        EXPECT_EQ(intf->GetStream()->readAll(), QByteArray("PNGDATA"));
        // Loading a missing file empties the content and says so.
        EXPECT_FALSE(intf->LoadFromFile(folder.file(QStringLiteral("missing.png"))));
        EXPECT_EQ(intf->GetStream()->size(), 0);

        auto* other = new QBuffer;
        other->open(QIODevice::ReadWrite);
        intf->SetStream(other);
        EXPECT_EQ(intf->GetStream(), other);
        // The QPointer turns null when the buffer is deleted. It is declared outside the block so
        // that it can be asked after both references are gone.
        held = other;

        // A copy takes the bytes, not the stream.
        other->write("abc");
        // The source stands at position 3, its end, after the write. The copy must still contain
        // all three bytes and be ready to read from its start.
        auto copy = NewMemoryStreamCopy(other);
        EXPECT_NE(copy->GetStream(), other);
        EXPECT_EQ(copy->GetStream()->readAll(), QByteArray("abc"));
        EXPECT_EQ(other->pos(), 3); // the source keeps its position
        stream = nullptr;
        EXPECT_FALSE(held.isNull()); // intf still refers to it
    }
    EXPECT_TRUE(held.isNull()); // freed with the last reference
}

TEST(EmoticonInfo, CopiesTextsAndOwnsTheImage)
{
    // The pointer made by makeIntf is a temporary that ends with this statement, so info then
    // holds the only reference. That is why setting it to null below frees the object.
    pv::IntfPtr<IPvQjEmoticonInfo> info(pv::makeIntf<TPvQjEmoticonInfo>().get());
    TPvJEmoticonNameArray names{QStringLiteral(":)"), QStringLiteral("smile")};
    info->SetNames(names);
    info->SetId(9);
    info->SetFlags(3);
    info->SetNumber2(-1);
    // Changing the caller's array after the call must not reach the stored names.
    names[0] = QStringLiteral("changed");
    EXPECT_EQ(info->GetNames().first(), QStringLiteral(":)"));
    EXPECT_EQ(info->GetId(), 9);
    EXPECT_EQ(info->GetFlags(), 3);
    EXPECT_EQ(info->GetNumber2(), -1);

    QPointer<QBuffer> first = new QBuffer;
    QPointer<QBuffer> second = new QBuffer;
    // SetImage takes ownership, so the test never deletes the buffers. The object deletes an image
    // when it is replaced and when the object itself goes.
    info->SetImage(first);
    info->SetImage(second); // the previous image is freed
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(info->GetImage(), second.data());
    info = nullptr;
    EXPECT_TRUE(second.isNull());
}
