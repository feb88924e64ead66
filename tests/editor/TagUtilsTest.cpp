/*
 * Checks the tag texts that describe pictures, links, emoticons and videos as name=value pairs
 * joined by a bar. A tag object keeps the pairs of the tag it last built or loaded, and the
 * getters read from those, so a test can build a tag and query it without loading it again. Older
 * bracketed forms go through the same loaders and come out as pairs. Most checks run from tables
 * of cases on one reused object, which therefore also shows that a load leaves nothing behind from
 * the tag before.
 */
#include "editor/PvQjEditorTagUtils.h"

#include <gtest/gtest.h>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Reads the pairs by index and not by name, so that a comparison also notices a wrong order, a
// repeated name or a pair too many.
Pairs PairsOf(TPvQjEditorTagUtilsClass& t)
{
    Pairs out;
    for (int i = 0; i < t.GetCount(); ++i)
        out.append({t.GetName(i), t.GetValueFromIndex(i)});
    return out;
}

// Fills only the fields the picture tags here depend on. The kind is narrowed to one byte, so it
// has to lie within 0 to 255.
TPvQjArticlePictureRec Picture(int kind, int id, int photoId, const QString& file, TPvQjHTMLPropertiesArray props)
{
    TPvQjArticlePictureRec r;
    r.Id = id;
    r.Info.Kind = std::uint8_t(kind);
    r.Info.PhotoId = photoId;
    r.Info.LocalFile = file;
    r.Info.Properties = props;
    return r;
}

TEST(TagUtils, PictureTagsBuildInOrderAndReadBack)
{
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    // The fixed pairs come first, then the properties in the order given. The space in "a b.jpg"
    // needs no quotes.
    const QString text = t->BuildPictureTag(Picture(0, 7, 12, QStringLiteral("C:\\a.jpg"),
                                                    {{"src", "/pics/a b.jpg"}, {"width", "300"}}));
    EXPECT_EQ(text, QStringLiteral("pvttype=imgLocalAlbum|pvtversion=1|pvtpid=7|pvtdbpid=12|pvtpfile=C:\\a.jpg|"
                                   "src=/pics/a b.jpg|width=300"));
    ASSERT_TRUE(t->LoadPictureTag(text));
    EXPECT_EQ(t->GetTagType(), ttImgLocalAlbum);
    EXPECT_EQ(t->GetPictureId(), 7);
    EXPECT_EQ(t->GetPhotoId(), 12);
    // The category is worked out from the text passed in, not from the tag loaded before.
    EXPECT_EQ(t->GetItemCategory(text), 1);
}

TEST(TagUtils, KindsMapToTypesAndBack)
{
    // kindBack is the kind read from the finished tag. It differs from kind for a kind without a
    // type name: 3 writes an empty type and comes back as 0.
    struct Case {
        int kind;
        const char* type;
        int kindBack;
    };
    const Case cases[] = {{0, "imgLocalAlbum", 0}, {1, "imgOnlineAlbum", 1}, {2, "imgWebLink", 2},
                          {3, "", 0},              {4, "imgLocalLink", 4},   {7, "imgInvalid", 7}};
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        t->BuildPictureTag(Picture(c.kind, 1, 0, QString(), {}));
        // Nothing is loaded here: building leaves the new pairs in the object, so its type and
        // kind can be read at once.
        EXPECT_EQ(t->GetString(QStringLiteral("pvttype")), QString::fromLatin1(c.type));
        EXPECT_EQ(t->GetPictureKind(), c.kindBack);
    }
    // Kind 3 has no type: read back as type 0, kind 0; and it is still a picture tag only by legacy.
    EXPECT_FALSE(t->LoadPictureTag(t->BuildPictureTag(Picture(3, 1, 0, QString(), {}))));
    EXPECT_EQ(t->GetTagType(), ttNone);
}

TEST(TagUtils, QuotingNamesAndValues)
{
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    t->SetString(QStringLiteral("title"), QStringLiteral("a|b \"q\" c"));
    t->SetString(QStringLiteral("alt"), QStringLiteral("x=y"));
    const QString text = t->GetTagText();
    // Quotes go around the whole pair, name included, and a quote inside is doubled. The bar or
    // quote in title calls for this, while the second equals sign in alt doesn't: a pair is split
    // at its first one, so "alt=x=y" reads back as x=y.
    EXPECT_EQ(text, QStringLiteral("\"title=a|b \"\"q\"\" c\"|alt=x=y"));
    auto back = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    back->SetTagText(text);
    EXPECT_EQ(back->GetString(QStringLiteral("TITLE")), QStringLiteral("a|b \"q\" c"));
    EXPECT_EQ(back->GetString(QStringLiteral("alt")), QStringLiteral("x=y"));
    // Names compare without case: the type key in capitals replaces the type pair in place.
    const QString pic = t->BuildPictureTag(Picture(0, 1, 0, QString(), {{"PVTTYPE", "imgWebLink"}}));
    // The pair keeps its place and the spelling pvttype; only its value is taken from the
    // property.
    EXPECT_TRUE(pic.startsWith(QStringLiteral("pvttype=imgWebLink|")));
    // An empty value removes the pair; a trailing separator adds an empty element.
    back->SetString(QStringLiteral("alt"), QString());
    EXPECT_EQ(back->GetCount(), 1);
    back->SetTagText(QStringLiteral("a=1|"));
    // "a=1|" splits into "a=1" and an empty text, and both are counted.
    EXPECT_EQ(back->GetCount(), 2);
}

TEST(TagUtils, HyperlinkTagsAndTargets)
{
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 255;
    link.Properties = {{"href", "http://x/"}, {"target", "_blank"}};
    // Link kind 255 writes no type pair, so the text starts with the properties. Kind 2 below puts
    // linkBookmark in front of the same properties.
    EXPECT_EQ(t->BuildHyperlinkTag(link), QStringLiteral("href=http://x/|target=_blank"));
    link.LinkKind = 2;
    EXPECT_EQ(t->BuildHyperlinkTag(link), QStringLiteral("pvttype=linkBookmark|href=http://x/|target=_blank"));

    struct Case {
        const char* href;
        const char* target;
        int kind;
    };
    const Case cases[] = {{"[PvLTO]http://o/p.jpg", "http://o/p.jpg", 4},
                          {"mailto://a@b", "mailto://a@b", 3},
                          {"mailto:a@b", "mailto:a@b", 3},
                          {"MailTo:a@b", "MailTo:a@b", 3},
                          {"#part", "#part", 2},
                          {"https://x", "https://x", 0},
                          {"https://x/#part", "https://x/#part", 0},
                          {"https://x/?to=mailto:a@b", "https://x/?to=mailto:a@b", 0},
                          {"", "", 0},
                          {"[pvlto]x", "[pvlto]x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // The type is linkURL in all cases, so the differing kinds can only come from the href.
        t->SetTagText(QStringLiteral("pvttype=linkURL|href=") + QString::fromLatin1(c.href));
        QString href;
        // 99 is not among the expected kinds, so a call that left kind unset would fail the
        // comparison.
        std::uint8_t kind = 99;
        t->GetHyperlinkTarget(href, kind);
        EXPECT_EQ(href, QString::fromLatin1(c.target));
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(TagUtils, LegacyConversions)
{
    struct Case {
        const char* text;
        int which; // 0 link, 1 emoticon, 2 picture
        Pairs expected;
    };
    // In "[U,1]target[PvLkAltText]Home" the letter U gives linkURL, the 1 gives target _blank, the
    // text up to the marker is the href and the rest the title. With 0 or no number there is no
    // target pair, and the unknown letter Q leaves the type empty but keeps the href. For
    // emoticons and pictures the digits after the opening word become the id or photoid, so
    // "[pic12]ab|cd|efg" gives 12, and its src is what follows the second bar.
    const Case cases[] = {
        {"[U,1]target[PvLkAltText]Home", 0,
         {{"type", "linkURL"}, {"target", "_blank"}, {"href", "target"}, {"title", "Home"}}},
        {"[B]#part", 0, {{"type", "linkBookmark"}, {"href", "#part"}}},
        {"[E,0]a@b", 0, {{"type", "linkEmail"}, {"href", "a@b"}}},
        {"[F]/a|b", 0, {{"type", "linkFile"}, {"href", "/a|b"}}},
        {"[Q]x", 0, {{"type", ""}, {"href", "x"}}},
        {"[emo12]", 1, {{"type", "emo"}, {"id", "12"}}},
        {"[emo3]|name=smile]", 1, {{"type", "emo"}, {"id", "3"}, {"name", "smile"}}},
        {"[emo", 1, {{"type", "emo"}}},
        {"[pic12]ab|cd|efg", 2, {{"type", "imgEmbed"}, {"photoid", "12"}, {"src", "efg"}}},
        {"[PIC5]xy|abcdef", 2, {{"type", "imgEmbed"}, {"photoid", "5"}, {"src", "|abcde"}}},
    };
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (c.which == 0)
            t->LoadHyperlinkTag(text);
        else if (c.which == 1)
            t->LoadEmoticonTag(text);
        else
            EXPECT_TRUE(t->LoadPictureTag(text));
        EXPECT_EQ(PairsOf(*t), c.expected);
    }
    // Short texts never read past their end.
    for (const char* s : {"[", "[U", "[U,", "[e", "[emo1", "[pic", "[pic1", "[pic1]", "[pic1]a", "[pic1]|", "x"}) {
        SCOPED_TRACE(s);
        // No result is compared: a text broken off at some point of the old forms only has to pass
        // through all three loaders without ending the run.
        t->LoadHyperlinkTag(QString::fromLatin1(s));
        t->LoadEmoticonTag(QString::fromLatin1(s));
        t->LoadPictureTag(QString::fromLatin1(s));
    }
    EXPECT_FALSE(t->LoadPictureTag(QStringLiteral("src=x")));
    EXPECT_FALSE(t->LoadPictureTag(QString()));
    // A refused load still empties the object, so no pairs of an earlier tag can be taken for the
    // new one.
    EXPECT_EQ(t->GetCount(), 0);
}

TEST(TagUtils, Booleans)
{
    struct Case {
        const char* text;
        int value; // -1 raises
    };
    // Six spellings are accepted, compared exactly: lower case, an empty text, another number or a
    // leading space raises.
    const Case cases[] = {{"Y", 1},  {"True", 1}, {"1", 1},     {"N", 0},    {"False", 0}, {"0", 0},
                          {"y", -1}, {"true", -1}, {"", -1}, {"2", -1}, {" 1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value < 0) {
            try {
                TPvQjEditorTagUtilsClass::TagTextToBool(QString::fromLatin1(c.text));
                // ADD_FAILURE records the miss and lets the loop go on, where FAIL would leave the
                // test at the first bad case.
                ADD_FAILURE() << "no exception";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Error converting string to boolean."));
            }
        } else {
            EXPECT_EQ(TPvQjEditorTagUtilsClass::TagTextToBool(QString::fromLatin1(c.text)), c.value == 1);
        }
    }
    // The second argument picks the spelling: 0 gives digits, 1 letters and 2 words, while 3 gives
    // an empty text.
    EXPECT_EQ(TPvQjEditorTagUtilsClass::BoolToTagText(true, 0), "1");
    EXPECT_EQ(TPvQjEditorTagUtilsClass::BoolToTagText(false, 1), "N");
    EXPECT_EQ(TPvQjEditorTagUtilsClass::BoolToTagText(true, 2), "True");
    EXPECT_EQ(TPvQjEditorTagUtilsClass::BoolToTagText(true, 3), "");
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    t->SetBoolean(QStringLiteral("flag"), true);
    EXPECT_EQ(t->GetTagText(), QStringLiteral("flag=1"));
    EXPECT_THROW(t->GetBoolean(QStringLiteral("missing")), EConvertError);
    // SetBoolean stores the digit form, so the same value reads as the integer 1. For a missing
    // name GetInteger returns its default, where GetBoolean raises.
    EXPECT_EQ(t->GetInteger(QStringLiteral("flag"), 5), 1);
    EXPECT_EQ(t->GetInteger(QStringLiteral("missing"), 5), 5);
}

TEST(TagUtils, VideoAndGuidTexts)
{
    auto t = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    // Height comes before width in the call as well as in the tag: 240 is the height and 320 the
    // width.
    EXPECT_EQ(t->BuildVideoTag(QStringLiteral("http://v/1"), 240, 320),
              QStringLiteral("pvttype=videoLink|pvtversion=1|videoURL=http://v/1|videoHeight=240|videoWidth=320"));
    EXPECT_EQ(t->GetVideoHeight(), 240);
    EXPECT_EQ(t->GetVideoWidth(), 320);
    // 32 hexadecimal digits and 4 hyphens make 36 characters, which leaves no room for braces;
    // with true the hyphens go too.
    EXPECT_EQ(NewGUIDText(false).size(), 36);
    EXPECT_EQ(NewGUIDText(true).size(), 32);
    EXPECT_NE(NewGUIDText(true), NewGUIDText(true));
}

} // namespace
