// The posts of an article and the word counter.
#include "editor/PvLkBlogPostList.h"
#include "editor/PvQjArticleTaskWordCounter.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// One list runs through every step, so each check depends on what the steps before it left.
TEST(BlogPostList, AddFindDeleteAndWholeRecords)
{
    auto list = pv::makeIntf<TPvLkBlogPostList>();
    const double before = pv::Now();
    // Add returns the new post's index, and a repeated pair is stored again rather than merged,
    // which the deletion below relies on.
    EXPECT_EQ(list->Add(10, 3), 0);
    EXPECT_EQ(list->Add(10, 4), 1);
    EXPECT_EQ(list->Add(10, 3), 2);

    pv::IntfPtr<IPvLkBlogPostInfo> post;
    list->GetItem(0, post);
    EXPECT_EQ(post->GetPostStatus(), -1);
    EXPECT_TRUE(post->GetFlag2());
    EXPECT_TRUE(post->GetFlag3());
    EXPECT_FALSE(post->GetIsPage());
    EXPECT_EQ(post->GetPostPropertyId(), 0);
    EXPECT_GE(post->GetPostDateTime(), before);
    // GetItem hands out the list's own post, not a copy: the id set here is what the search below
    // finds.
    post->SetPostPropertyId(77);

    list->FindByPostPropertyId(77, post);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->GetBlogListId(), 3);
    // The pointer still holds the post found before, so a failed search has to clear it.
    list->FindByPostPropertyId(78, post);
    EXPECT_FALSE(post);

    // Only the first post of a blog list goes.
    list->DeleteByBlogList(3);
    EXPECT_EQ(list->GetCount(), 2);
    list->FindByBlogList(3, post);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->GetPostPropertyId(), 0);
    list->DeleteByBlogList(99);
    EXPECT_EQ(list->GetCount(), 2);

    // GetPostProperties appends, so the record already in the array stays in front: 1 + 2 posts =
    // 3.
    TPvQjPostPropertiesArray records(1);
    records[0].ArticleId = 555;
    list->GetPostProperties(records);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].ArticleId, 555);
    EXPECT_EQ(records[1].BlogListId, 4);
    // SetPostProperties replaces the content instead of adding to it: two records go in, and index
    // 2 is out of range afterwards.
    records.removeFirst();
    records[0].IsPage = true;
    list->SetPostProperties(records);
    list->GetItem(0, post);
    EXPECT_TRUE(post->GetIsPage());
    EXPECT_THROW(list->GetItem(2, post), pv::Exception);
    EXPECT_THROW(list->GetItem(-1, post), pv::Exception);
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(WordCounter, Counts)
{
    struct Case {
        QString text;
        int words, nonAsian, asian, withSpaces, withoutSpaces;
    };
    // A line break ends a word but counts as no character; a tab counts in both totals and ends no
    // word. Words is nonAsian plus asian, so "ab中文cd" gives 2 + 2 = 4.
    const Case cases[] = {
        {QString(), 0, 0, 0, 0, 0},
        {QStringLiteral("a b"), 2, 2, 0, 3, 2},
        {QStringLiteral("a\nb"), 2, 2, 0, 2, 2},
        {QStringLiteral("a\r\nb"), 2, 2, 0, 2, 2},
        {QStringLiteral("a\tb"), 1, 1, 0, 3, 3},
        {QStringLiteral("  hello,   world!  "), 2, 2, 0, 19, 12},
        {QStringLiteral("我爱北京"), 4, 0, 4, 4, 4},                  // each Chinese character is a word
        {QStringLiteral("ab中文cd"), 4, 2, 2, 6, 6},                  // an Asian character ends a word
        {QStringLiteral("日本語 한국어"), 6, 0, 6, 7, 6},
        {QStringLiteral("caf\u00e9 na\u00efve"), 2, 2, 0, 10, 9},
        {QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\xA0\x80\x80x"), 2, 2, 0, 4, 3}, // surrogate pairs are one character
    };
    auto counter = pv::makeIntf<TPvQjArticleTaskWordCounter>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TPvQjWordCountRec r;
        // The leftover value shows that Count sets the field afresh instead of adding to it.
        r.Words = 99;
        counter->Prepare();
        counter->Count(c.text, r);
        EXPECT_EQ(r.Words, c.words);
        EXPECT_EQ(r.NonAsianWords, c.nonAsian);
        EXPECT_EQ(r.AsianChars, c.asian);
        EXPECT_EQ(r.CharsWithSpaces, c.withSpaces);
        EXPECT_EQ(r.CharsWithoutSpaces, c.withoutSpaces);
    }
}

} // namespace
