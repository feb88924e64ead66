// The editor window's plain rules: title states and caption, the save question, the publication date
// check, command state by mode and caret item, preview zoom and pages.
#include "editor/PvQjArticleTaskIntf.h"
#include "editor_window/PvJEditorWindowRules.h"

#include <gtest/gtest.h>

using namespace pvew;

namespace {

// The second column says whether the title box is being left. An empty box turns into the
// placeholder only then, and a title of blanks counts as empty. Captions keep 30 characters: 30
// letters stay whole, while 31 are cut to 30 and get three dots.
TEST(EditorWindowRules, TitleStatesCaptionsAndQuestion)
{
    struct Case {
        QString text;
        bool leaving;
        TitleState state;
        QString caption;
    } cases[] = {
        {"", false, TitleState::Empty, "[Enter Title Here] - Parvane Jotara"},
        {"", true, TitleState::Placeholder, "[Enter Title Here] - Parvane Jotara"},
        {"   ", true, TitleState::Placeholder, "[Enter Title Here] - Parvane Jotara"},
        {"Rain", false, TitleState::Entered, "Rain - Parvane Jotara"},
        {QString(30, 'a'), false, TitleState::Entered, QString(30, 'a') + " - Parvane Jotara"},
        {QString(31, 'b'), false, TitleState::Entered, QString(30, 'b') + "... - Parvane Jotara"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleStateOf(c.text, c.leaving), c.state) << c.text.toStdString();
        EXPECT_EQ(EditorCaption(c.text), c.caption) << c.text.toStdString();
    }
    // Both states without a real title count as missing, whether or not the placeholder is on
    // display.
    EXPECT_TRUE(IsTitleMissing(TitleState::Placeholder));
    EXPECT_TRUE(IsTitleMissing(TitleState::Empty));
    EXPECT_FALSE(IsTitleMissing(TitleState::Entered));
    EXPECT_EQ(SaveChangesQuestion("Rain", TitleState::Entered), "Do you want to save changes made to \"Rain\"?");
    // Without a title there is nothing to quote, so the question speaks of this entry.
    EXPECT_EQ(SaveChangesQuestion("", TitleState::Placeholder), "Do you want to save changes made to this entry?");
}

TEST(EditorWindowRules, PublicationDateBefore1970BecomesToday)
{
    // Dates are day numbers with the time as the fraction, and 25569 is 1 January 1970. So 25568
    // is replaced by today, 25569 is the first day kept, and 45000.5 keeps its noon.
    const double today = 46000.0;
    EXPECT_EQ(CheckedPublicationDate(25568.0, true, today), today);
    EXPECT_EQ(CheckedPublicationDate(25569.0, true, today), 25569.0);
    EXPECT_EQ(CheckedPublicationDate(45000.5, true, today), 45000.5);
    // With the flag off, even a valid date gives way to today.
    EXPECT_EQ(CheckedPublicationDate(45000.0, false, today), today);
}

TEST(EditorWindowRules, CommandStateByModeAndCaretItem)
{
    TPvQjEditorEditModeRec entry;
    entry.View = 1;
    // Each command has one bit, eight to a byte. Command 25 is byte 3, bit 1, and command 43 below
    // is byte 5, bit 3. Part1 hides commands and Part2 disables them.
    entry.Part1[25 / 8] |= 1 << (25 % 8); // Page Break hidden
    entry.Part2[43 / 8] |= 1 << (43 % 8); // Hyperlink disabled
    TPvJEditorCommandState s;
    s.SetMode(&entry);
    EXPECT_FALSE(s.IsActionEnabled(15)) << "nothing works until the view is active";
    // From here on the mode record and the caret item decide; before this call the answer was no
    // for command 15 whatever they said.
    s.SetEditorActive(true);

    // The last column is the state apart from visibility. Command 25 has true there but is hidden,
    // so the check below expects it to be disabled.
    struct Case {
        std::uint8_t caret;
        int command;
        bool visible, enabled;
    } cases[] = {
        {0, 15, true, true},  {0, 25, false, true}, {0, 43, true, false}, {0, 60, true, true},
        {4, 15, true, false}, {4, 10, true, false}, {4, 32, true, false}, {4, 12, true, true},
        {4, 44, true, true},  {5, 16, true, false}, {6, 15, true, true},
    };
    for (const Case& c : cases) {
        // Each call replaces the former caret item, so rows do not affect each other. Item 4
        // disables 15, 10 and 32 but leaves 12 and 44, and item 6 leaves 15 enabled again.
        s.SetCaretItem(c.caret, true);
        EXPECT_EQ(s.IsCommandVisible(c.command), c.visible) << int(c.caret) << " " << c.command;
        EXPECT_EQ(s.IsActionEnabled(c.command), c.visible && c.enabled) << int(c.caret) << " " << c.command;
    }

    // Cut and Copy follow the selection; template preview always copies, print preview never.
    struct CopyCase {
        std::uint8_t caret, mode;
        bool cut, copy;
    } copies[] = {
        {0, 1, false, false}, {1, 1, true, true}, {2, 4, true, true}, {3, 4, false, false},
        {0, 3, false, true},  {1, 2, true, false}, {6, 1, false, false},
    };
    for (const CopyCase& c : copies) {
        s.SetCaretItem(c.caret, true);
        EXPECT_EQ(s.IsCutEnabled(), c.cut) << int(c.caret);
        EXPECT_EQ(s.IsCopyEnabled(c.mode), c.copy) << int(c.caret) << " mode " << int(c.mode);
    }
    // Outside the entry mode the caret kind is not kept, only the copy flag.
    s.SetCaretItem(0, true);
    s.SetCaretItem(4, false);
    // The item stays at the 0 set just before, although 4 was passed. The copy flag did change, as
    // the next check shows.
    EXPECT_EQ(s.CaretItem(), 0);
    EXPECT_TRUE(s.SelectionCanCopy());
}

// Accepts the two named modes in any letter case and percentages from 10 to 500, both ends
// included, with or without the percent sign.
TEST(EditorWindowRules, PreviewZoomTexts)
{
    struct Case {
        QString text;
        bool ok;
        int mode, percent;
        QString shown;
    } cases[] = {
        {"150%", true, 2, 150, "150%"}, {"page width", true, 1, 100, "Page Width"},
        {"FULL PAGE", true, 0, 100, "Full Page"}, {"10", true, 2, 10, "10%"}, {"500%", true, 2, 500, "500%"},
        {"5", false, 1, 100, "Page Width"}, {"501", false, 1, 100, "Page Width"}, {"abc", false, 1, 100, "Page Width"},
        {"", false, 1, 100, "Page Width"},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so a rejected text must leave the initial state: mode 1,
        // page width, at 100 percent. The named modes report 100 to the engine as well.
        TPvJPreviewZoom z;
        EXPECT_EQ(z.Apply(c.text), c.ok) << c.text.toStdString();
        EXPECT_EQ(z.Mode, c.mode) << c.text.toStdString();
        EXPECT_EQ(z.EnginePercent(), c.percent) << c.text.toStdString();
        EXPECT_EQ(z.Text(), c.shown) << c.text.toStdString();
    }
}

TEST(EditorWindowRules, PreviewPages)
{
    // First needs a page before the current one and Last a page after it, while the page box only
    // needs more than one page. Page 1 of 3 gives no First, but Last and the box.
    struct Case {
        int page, count;
        bool first, last, box;
    } cases[] = {{1, 1, false, false, false}, {1, 3, false, true, true}, {2, 3, true, true, true}, {3, 3, true, false, true}};
    for (const Case& c : cases) {
        TPvJPreviewPages p{c.page, c.count};
        EXPECT_EQ(p.FirstEnabled(), c.first);
        EXPECT_EQ(p.LastEnabled(), c.last);
        EXPECT_EQ(p.PageBoxEnabled(), c.box);
    }
    // The two leading blanks belong to the text.
    EXPECT_EQ((TPvJPreviewPages{2, 5}.StatusText()), "  Page 2 of 5");
}

} // namespace

// The input holds pairs of description and patterns, split by bars. In Qt's form the patterns
// stand in brackets with blanks between them, and two semicolons separate the filters. A
// description without brackets, such as HTML, gets them added.
TEST(EditorWindowRules, FileFiltersForTheDialog)
{
    EXPECT_EQ(QtFileFilter("Supported (*.txt;*.rtf)|*.txt;*.rtf|Text Files (*.txt)|*.txt"),
              "Supported (*.txt *.rtf);;Text Files (*.txt)");
    EXPECT_EQ(QtFileFilter("HTML|*.htm;*.html"), "HTML (*.htm *.html)");
    EXPECT_EQ(QtFileFilter(""), "");
}

// Sizes from 1 to 1638 are accepted, and blanks around the number are ignored. Two texts are valid
// without being numbers: an empty one gives 0 and the default entry gives -1.
TEST(EditorWindowRules, FontSizeTexts)
{
    struct Case {
        QString text;
        bool ok;
        int size;
    } cases[] = {{"0", false, 0},   {"1639", false, 0}, {"abc", false, 0}, {"-3", false, 0}, {"1638", true, 1638},
                 {"1", true, 1},     {" 12 ", true, 12}, {"", true, 0},     {"(Default)", true, -1}};
    for (const Case& c : cases) {
        // Starts at a value no row expects, which shows that a rejected text sets the size to 0
        // and does not leave it alone.
        int size = 99;
        EXPECT_EQ(FontSizeOf(c.text, size), c.ok) << c.text.toStdString();
        EXPECT_EQ(size, c.size) << c.text.toStdString();
    }
}

namespace {

// Counts blogs, not posts: two listed posts to blog 7 and one to blog 9 make 2. Posts whose state
// is not listed are left out, so four posts to four blogs can give 3.
TEST(EditorWindowRules, PublishedBlogCountAndDefaultsFromMessages)
{
    auto post = [](std::int32_t blogList, std::int16_t status) {
        TPvQjPostPropertyInfoRec p;
        p.BlogListId = blogList;
        p.PostStatus = status;
        return p;
    };
    struct Case {
        QList<TPvQjPostPropertyInfoRec> posts;
        int count;
        const char* text;
    } cases[] = {
        {{}, 0, "This entry is not published yet"},
        {{post(7, -1), post(8, 2)}, 0, "This entry is not published yet"}, // states the archive does not list
        {{post(7, 0), post(7, 163), post(9, 4)}, 2, "This entry is published to 2 blog"},
        {{post(7, 6), post(8, 110), post(9, 61), post(10, 12)}, 3, "This entry is published to 3 blog"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PublishedBlogCount(c.posts), c.count) << c.text;
        EXPECT_EQ(PublishedStateText(PublishedBlogCount(c.posts)), QString::fromLatin1(c.text));
    }

    // Pairs of stored value and expected action. Value 3 gives the same action as 5, and 6 and -1
    // fall back to 0. 0x105 gives 5, so the bits above the low byte do not count.
    const std::pair<qint64, int> pictures[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 5}, {6, 0}, {0x105, 5}, {-1, 0}};
    for (const auto& [value, code] : pictures)
        EXPECT_EQ(InsertPictureActionOf(value), code) << value;
    // Only 1 selects the other service, and 2 and -1 fall back to 0. In 0x10001 the high part is
    // ignored and the remaining 1 decides.
    const std::pair<qint64, int> services[] = {{0, 0}, {1, 1}, {2, 0}, {0x10001, 1}, {-1, 0}};
    for (const auto& [value, service] : services)
        EXPECT_EQ(SearchServiceOf(value), service) << value;
}

} // namespace
