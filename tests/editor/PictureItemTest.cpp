// The picture item's sizes and alignment against the options of a real database, and the HTML
// attribute list it works on.
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "editor/PvQjArticleTaskPictureItem.h"
#include "editor/PvQjHTMLProperties.h"

#include <QFile>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Width and Height of the record are left alone here, so a test that later finds a displayed size
// knows the item put it there. Original sizes go width first, unlike the limits in setLimits.
TPvQjArticlePictureRec picture(int originalWidth, int originalHeight, TPvQjHTMLPropertiesArray props = {})
{
    TPvQjArticlePictureRec r;
    r.Info.OriginalWidth = originalWidth;
    r.Info.OriginalHeight = originalHeight;
    r.Info.Properties = props;
    return r;
}

// Reads through GetPicture, so it sees what the item hands out and not its inner state. A missing
// attribute and an emptied one both come back as an empty string; a test that must tell them apart
// has to walk the list itself, as PictureAlignment does.
QString attribute(IPvQjArticleTaskPictureItem* item, const QString& name)
{
    TPvQjArticlePictureRec r;
    item->GetPicture(r);
    TPvQjHTMLProperties p;
    p.Properties = r.Info.Properties;
    return p.GetValue(name);
}

// A signed-in database whose options the items read.
class PictureItem : public ::testing::Test {
protected:
    // SignIn returns 0 on success. A failed ASSERT in SetUp keeps the test body from running, so
    // the tests may use options without checking it again.
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        options = task->Options();
        ASSERT_TRUE(options);
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the option's
    // former value.
    void setOption(const char* code, int value)
    {
        TPvQjExecResultRec r;
        options->SetInteger(QString::fromLatin1(code), value, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    // Height comes before width in every pair: small, medium, large. For example (240, 240, 480,
    // 640, 768, 1024) makes the medium limit 640 wide and 480 high.
    void setLimits(int sh, int sw, int mh, int mw, int lh, int lw)
    {
        setOption("SHeight", sh), setOption("SWidth", sw), setOption("MHeight", mh);
        setOption("MWidth", mw), setOption("LHeight", lh), setOption("LWidth", lw);
    }
    pv::IntfPtr<TPvQjArticleTaskPictureItem> item(const TPvQjArticlePictureRec& r)
    {
        return pv::makeIntf<TPvQjArticleTaskPictureItem>(r, task.get());
    }

    // Members are destroyed in reverse order, so the options and the task let go of the database
    // before the temporary file goes. Keep file first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskOptions> options;
};

} // namespace

TEST(PictureFit, FitsIntoLimitsKeepingProportions)
{
    // Limits are given height first, originals width first. The smaller of the two ratios wins:
    // 800x600 into 400x400 gives 400/800 = 0.5 and 400/600 = 0.67, so 0.5 is used and the result
    // is 400 wide, 300 high, 50 %. The size comes from the unrounded ratio: 400x800 into a height
    // of 100 gives 0.125, hence a width of 50, while the reported percentage is 12.
    struct Case {
        int hLimit, wLimit, ow, oh;
        int h, w, percent;
    } cases[] = {
        {400, 400, 800, 600, 300, 400, 50},   // the width limit counts
        {300, 100, 500, 500, 300, 300, 60},   // square: only the height limit counts
        {100, 1000, 400, 800, 100, 50, 12},   // portrait: the height limit counts; 12.5 % rounds to even
        {0, 0, 640, 480, 0, 0, 0},            // limits of 0
        {240, 240, 0, 300, 240, 240, 0},      // no original width: the limits themselves
        {600, 600, 300, 200, 400, 600, 200},  // enlarges too, to the nearer limit
        {5, 5, 2, 2, 5, 5, 250},              // 2.5 x 2 = 5
        {1, 100, 4, 2, 1, 2, 50},             // 0.5 x 4 = 2
    };
    for (const auto& c : cases) {
        const auto r = TPvQjArticleTaskPictureItem::FitSize(c.hLimit, c.wLimit, c.ow, c.oh);
        EXPECT_EQ(r.Height, c.h) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.Width, c.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.HeightPercent, c.percent) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.WidthPercent, c.percent);
    }
    // Halves go to the even neighbour, unlike std::round, which would give 3 for 2.5 and -1 for
    // -0.5.
    EXPECT_EQ(PvRoundHalfEven(2.5), 2);
    EXPECT_EQ(PvRoundHalfEven(3.5), 4);
    EXPECT_EQ(PvRoundHalfEven(-0.5), 0);
}

TEST_F(PictureItem, PresetsFollowTheOptionsAndFindTheSizeKind)
{
    // With an 800x600 original these limits give four different sizes: 240x180, 400x300, 1024x768
    // and the original. A size therefore points to one kind, which the GetSizeKind checks below
    // rely on.
    setLimits(240, 240, 400, 400, 768, 1024);
    auto it = item(picture(800, 600));
    TPvQjPresetSizeInfoArray presets;
    it->GetPresetSizes(presets);
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(presets[1].Kind, 1);
    EXPECT_EQ(presets[1].Size.Width, 400);
    EXPECT_EQ(presets[1].Size.Height, 300);
    EXPECT_EQ(presets[1].Size.WidthPercent, 50);
    // The last entry is the original size at 100 %; the limits have no part in it.
    EXPECT_EQ(presets[3].Kind, 3);
    EXPECT_EQ(presets[3].Size.Width, 800);
    EXPECT_EQ(presets[3].Size.HeightPercent, 100);

    // 255 means that the size matches no preset, as here, where no size has been set yet.
    EXPECT_EQ(it->GetSizeKind(), 255);
    int changes = 0;
    // One call of SetSizeKind must give one notice, although it changes both the height and the
    // width attribute. The cast picks the same base pointer that the item passes as sender, so the
    // addresses can be compared.
    it->SetOnChanged([&](IPvQjArticleTaskItem* sender) {
        EXPECT_EQ(sender, static_cast<IPvQjArticleTaskItem*>(it.get()));
        ++changes;
    });
    it->SetSizeKind(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(it->GetSizeKind(), 1);
    EXPECT_EQ(attribute(it.get(), "height"), "300");
    EXPECT_EQ(attribute(it.get(), "width"), "400");
    it->SetSizeKind(3);
    EXPECT_EQ(it->GetSizeKind(), 3);
    EXPECT_EQ(attribute(it.get(), "width"), "800");
    // The arguments are kind, height, width: 123 ends up as the height. Kind 255 stores a size of
    // the user's own.
    it->SetSize(255, 123, 321);
    EXPECT_EQ(it->GetSizeKind(), 255);
    EXPECT_EQ(attribute(it.get(), "height"), "123");

    // A changed option shows in the next presets.
    setOption("MWidth", 200);
    // The same item is asked again, so the limits must be read at each call and not kept from its
    // creation. Medium is now 400 high and 200 wide: 200/800 = 0.25 gives 200x150.
    it->GetPresetSizes(presets);
    EXPECT_EQ(presets[1].Size.Width, 200);

    // Without an original width there is nothing to scale. The array still holds four entries from
    // the call above, so GetPresetSizes has to clear it and not just add nothing.
    auto none = item(picture(0, 600));
    none->GetPresetSizes(presets);
    EXPECT_TRUE(presets.isEmpty());
    EXPECT_EQ(none->GetSizeKind(), 255);
    EXPECT_EQ(none->GetItemKind(), 2);
    EXPECT_TRUE(pv::queryInterface<IPvQjArticleTaskGraphicItem>(pv::IntfPtr<IInterface>(none.get())));
}

// Limits never stored, or read without a database, take the values the preset-size dialog shows.
TEST_F(PictureItem, LimitsNeverStoredTakeTheDialogsDefaults)
{
    {
        // Qt's connection names are shared by the whole process, so this second connection needs a
        // name of its own beside the task's.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("options"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error)) << error.message.toStdString();
        QSqlQuery q(QSqlDatabase::database(c, false));
        EXPECT_TRUE(q.exec(QStringLiteral("delete from PV_QZJ_OPTIONS where PQZJO_CODE in "
                                          "('SHeight', 'SWidth', 'MHeight', 'MWidth', 'LHeight', 'LWidth')")));
        // A query keeps using its connection while it lives. Replacing it with an empty one
        // releases the connection before it is closed.
        q = QSqlQuery();
        pv::fb::closeConnection(c);
    }
    // The 1600x1200 original is larger than all three, so each is a reduction: by 0.15 to 240x180,
    // by 0.4 to 640x480 and by 0.64 to 1024x768.
    const QSize expected[3] = {{240, 180}, {640, 480}, {1024, 768}};
    // The cast gives both list entries one type; a bare nullptr would keep the compiler from
    // deducing the list's type.
    for (IPvQjDBTask* database : {task.get(), static_cast<IPvQjDBTask*>(nullptr)}) {
        SCOPED_TRACE(database ? "options not stored" : "no database");
        auto it = pv::makeIntf<TPvQjArticleTaskPictureItem>(picture(1600, 1200), database);
        TPvQjPresetSizeInfoArray presets;
        it->GetPresetSizes(presets);
        ASSERT_EQ(presets.size(), 4);
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(QSize(presets[kind].Size.Width, presets[kind].Size.Height), expected[kind]) << kind;
        // A new picture takes the small size unless told otherwise.
        it->ApplyDefaultSize();
        TPvQjArticlePictureRec r;
        it->GetPicture(r);
        EXPECT_EQ(QSize(r.Info.Width, r.Info.Height), expected[0]);
    }
}

TEST_F(PictureItem, DefaultSizeOfANewPicture)
{
    setLimits(240, 240, 480, 640, 768, 1024);
    // Condition 1 fits a picture only if it exceeds the chosen limit, condition 0 fits it
    // regardless. The fifth row: 640/300 = 2.13 and 480/1000 = 0.48, so 0.48 wins and gives
    // 144x480. The third row: 240/200 = 1.2 beats 240/100 = 2.4 and enlarges to 240x120. Kind 3
    // keeps the original size, however large.
    struct Case {
        int kind, condition, ow, oh;
        int w, h;
    } cases[] = {
        {0, 1, 1600, 1200, 240, 180}, // larger than small: fitted
        {0, 1, 200, 100, 200, 100},   // narrower than the small width: keeps its size
        {0, 0, 200, 100, 240, 120},   // always this size: enlarged
        {0, 1, 100, 200, 100, 200},   // portrait lower than the small height
        {1, 1, 300, 1000, 144, 480},  // portrait higher than medium: fitted to its height
        {3, 1, 5000, 4000, 5000, 4000},
    };
    for (const auto& c : cases) {
        // Both options are written for every row, so no row depends on the one before it.
        setOption("DefInsertPicSize", c.kind);
        setOption("DefInsertCondition", c.condition);
        auto it = item(picture(c.ow, c.oh));
        it->ApplyDefaultSize();
        TPvQjArticlePictureRec r;
        it->GetPicture(r);
        EXPECT_EQ(r.Info.Width, c.w) << c.kind << " " << c.ow << "x" << c.oh;
        EXPECT_EQ(r.Info.Height, c.h) << c.kind << " " << c.ow << "x" << c.oh;
    }
    // No original size: nothing changes, no size attributes appear.
    auto it = item(picture(0, 0));
    // The last row's options, kind 3 and condition 1, are still stored at this point.
    it->ApplyDefaultSize();
    EXPECT_TRUE(attribute(it.get(), "width").isEmpty());
}

TEST(PictureAlignment, AttributesAndTheAlignmentRead)
{
    // Two align entries on purpose: a list may hold a name twice, and emptying must leave both
    // entries in place.
    const TPvQjHTMLPropertiesArray withAlign{{"src", "a.png"}, {"align", "right"}, {"align", "top"}};
    // Setting and reading are not mirror images. Setting 1 empties an existing align, and an empty
    // align reads as 0; 1 is read when there is no align at all. Values without a word of their
    // own, such as 7, empty it too.
    struct Case {
        TPvQjHTMLPropertiesArray start;
        int set;
        const char* firstAlign; // nullptr: no align attribute
        int read;
    } cases[] = {
        {{}, 1, nullptr, 1},                // nothing to empty, none added
        {withAlign, 1, "", 0},              // every align value emptied
        {withAlign, 2, "left", 2},
        {{}, 3, "right", 3},
        {withAlign, 0, "", 0},
        {{{"align", "bottom"}}, 7, "", 0},
    };
    for (const auto& c : cases) {
        // Alignment lives in the attribute list alone, so no database is needed here.
        auto it = pv::makeIntf<TPvQjArticleTaskPictureItem>(picture(10, 10, c.start), nullptr);
        it->SetAlignment(std::uint8_t(c.set));
        TPvQjArticlePictureRec r;
        it->GetPicture(r);
        int aligns = 0;
        QString first;
        for (const auto& p : r.Info.Properties)
            if (p.Name == "align" && aligns++ == 0)
                first = p.Value;
        // An absent attribute and an empty value would both leave first empty, so the absent case
        // is checked by the count.
        if (c.firstAlign) {
            EXPECT_EQ(first, QString::fromLatin1(c.firstAlign)) << c.set;
        } else {
            EXPECT_EQ(aligns, 0);
        }
        if (c.set == 1 && !c.start.isEmpty()) {
            EXPECT_EQ(aligns, 2) << "names stay";
            EXPECT_EQ(r.Info.Properties.first().Value, "a.png");
        }
        EXPECT_EQ(it->GetAlignment(), c.read) << c.set;
    }
    // An align word other than left and right, here bottom, reads as 1, the same as no align.
    auto bottom = pv::makeIntf<TPvQjArticleTaskPictureItem>(picture(1, 1, {{"align", "bottom"}}), nullptr);
    EXPECT_EQ(bottom->GetAlignment(), 1);
}

TEST(HTMLProperties, ValuesAndLinkKinds)
{
    TPvQjHTMLProperties p;
    p.SetValue("href", "x");
    p.SetValue("Title", "t");
    p.SetValue("href", "y");
    p.SetValue("target", "");
    p.SetIntValue("border", 3);
    p.SetValue("width", "12px");
    // The second href replaced the first in its place and the empty target is stored as well,
    // which leaves href, Title, target, border and width.
    ASSERT_EQ(p.Properties.size(), 5);
    EXPECT_EQ(p.GetValue("href"), "y");
    EXPECT_EQ(p.GetValue("title"), "") << "names compare exactly";
    EXPECT_EQ(p.GetIntValue("border"), 3);
    // Text that is not wholly a number gives 0 instead of its leading digits.
    EXPECT_EQ(p.GetIntValue("width"), 0);
    EXPECT_EQ(p.GetIntValue("missing"), 0);
    TPvQjHTMLPropertiesArray out{{"keep", "1"}};
    p.AppendNonEmpty(out);
    // The entry already in the list stays in front. Of the five properties the empty target is
    // skipped: 1 + 4 = 5.
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0].Name, "keep");
    EXPECT_EQ(out[1].Name, "href");
    EXPECT_EQ(out[2].Name, "Title");

    // A plain path counts as a file link only if a file exists there, so a real one is created; it
    // may be empty. The folder itself, though it exists, gives 0.
    TempFolder folder;
    const QString existing = folder.file("note.txt");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QString target;
        int kind;
    } cases[] = {
        {"mailto:a@b.c", 3}, {"#top", 2},          {"file:///tmp/x", 1}, {existing, 1},
        {"a@b.c", 3},        {"http://x/y", 0},    {"MAILTO:a", 0},      {"", 0},
        {folder.path(), 0},  {"http://x/@me", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPvQjHTMLProperties::GetLinkKind(c.target), c.kind) << c.target.toStdString();
}
