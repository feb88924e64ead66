/*
 * Drives search and replace through the editor's public calls and checks three things: the codes
 * sent to the search handler, the caret or selection left behind, and the resulting text. A search
 * starts from the caret unless FromEdge is set, so steps within a test build on each other and
 * their order matters. Handlers are set before the call they observe, because results arrive
 * through them and not as return values.
 */
#include "EditorTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

// Four of these arguments can sit side by side as bare booleans, so mind the order: edge,
// direction, continued, replace all, match case.
TPvQjSearchOptionsRec Options(bool fromEdge, bool down, bool continued, bool replaceAll = false, bool matchCase = false)
{
    TPvQjSearchOptionsRec o;
    o.FromEdge = fromEdge;
    o.Down = down;
    o.Continued = continued;
    o.ReplaceAll = replaceAll;
    o.MatchCase = matchCase;
    return o;
}

TEST(FindReplace, SearchResultCodes)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("xx abc yy ABC"), false);
    // Position 5 lies inside the first "abc" (3 to 5). A search that did run would select it and
    // leave the caret at 6.
    e.setCursor(5);
    // Without a handler nothing moves and nothing is remembered.
    e.ed->FindText(QStringLiteral("abc"), Options(true, true, false));
    EXPECT_EQ(e.cursor().position(), 5);

    QList<int> codes;
    e.ed->SetOnSearchResult([&](std::int32_t code) { codes << code; });
    struct Step {
        const char* text;
        TPvQjSearchOptionsRec options;
        int code;
        int selectionStart;
    };
    // The steps share one caret. With case matched, "abc" is found at 3 and the next search down
    // skips "ABC" at 10 and gives 3. A text that is absent gives 1. Upwards in any case the
    // matches are 10, then 3, then code 2.
    const Step steps[] = {
        {"abc", Options(true, true, false, false, true), 0, 3},
        {"abc", Options(false, true, false, false, true), 3, -1},  // passed the end
        {"zzz", Options(false, true, false), 1, -1},
        {"abc", Options(true, false, false), 0, 10},               // up from the end, any case
        {"abc", Options(false, false, false), 0, 3},
        {"abc", Options(false, false, false), 2, -1},              // passed the start
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        // Emptied for each step, so the comparison also proves that a search reports exactly once.
        codes.clear();
        e.ed->FindText(QString::fromLatin1(s.text), s.options);
        ASSERT_EQ(codes, QList<int>{s.code});
        if (s.selectionStart >= 0)
            EXPECT_EQ(e.cursor().selectionStart(), s.selectionStart);
    }
    // F3 finds the next one down.
    e.ed->FindText(QStringLiteral("abc"), Options(true, true, false));
    codes.clear();
    // The key repeats the remembered search: the call above selected the match at 3, so this one
    // reaches 10.
    QTest::keyClick(e.edit(), Qt::Key_F3);
    EXPECT_EQ(codes, QList<int>{0});
    EXPECT_EQ(e.cursor().selectionStart(), 10);
}

// The pass must not search its own output: replacing "a" with "aa" would otherwise go on without
// end. It gives 3 replacements, not more.
TEST(FindReplace, ReplaceAllIsOnePassAndOneUndoStep)
{
    struct Case {
        const char* doc;
        const char* find;
        const char* with;
        bool fromEdge;
        int count;
        const char* result;
    };
    const Case cases[] = {
        {"a b a b a", "a", "aa", true, 3, "aa b aa b aa"},       // replacement holds the search text
        {"cat Cat cAT", "cat", "dog", true, 3, "dog dog dog"},
        {"one two one", "", "x", true, 0, "one two one"},         // empty search replaces nothing
        {"xyz", "q", "r", true, 0, "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        Engine e;
        e.ed->InsertText(QString::fromLatin1(c.doc), false);
        // Starts at -1, so a handler that is not called cannot be mistaken for a count of 0.
        int done = -1;
        e.ed->SetOnReplaceAllDone([&](std::int32_t n) { done = n; });
        e.ed->ReplaceText(QString::fromLatin1(c.find), QString::fromLatin1(c.with), Options(c.fromEdge, true, false, true));
        EXPECT_EQ(e.doc()->toPlainText(), QString::fromLatin1(c.result));
        if (*c.find)
            EXPECT_EQ(done, c.count);
        if (c.count > 0) {
            // A single Undo has to bring back the whole text, however many matches were replaced.
            e.ed->Undo();
            EXPECT_EQ(e.doc()->toPlainText(), QString::fromLatin1(c.doc));
        }
    }

    // From the caret: the selected match and those after it, not those before.
    Engine e;
    e.ed->InsertText(QStringLiteral("abc abc abc abc"), false);
    // Selects the second "abc" with the caret at its end. Starting at the caret alone would skip
    // it and count 2 instead of 3.
    e.setCursor(7, 4);
    int done = -1;
    e.ed->SetOnReplaceAllDone([&](std::int32_t n) { done = n; });
    e.ed->ReplaceText(QStringLiteral("abc"), QStringLiteral("X"), Options(false, true, false, true));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("abc X X X"));
}

TEST(FindReplace, SingleReplaceReplacesTheSelectionAndSelectsTheNext)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("red red red"), false);
    QList<int> codes;
    e.ed->SetOnSearchResult([&](std::int32_t code) { codes << code; });
    // Selects the first match, which is what the single replace then acts on.
    e.ed->FindText(QStringLiteral("red"), Options(true, true, false));
    e.ed->ReplaceText(QStringLiteral("red"), QStringLiteral("blue"), Options(false, true, false));
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("blue red red"));
    // "blue" is one character longer than "red", so the next match now starts at 5 instead of 4.
    EXPECT_EQ(e.cursor().selectionStart(), 5);
    EXPECT_EQ(codes.last(), 0);
}

} // namespace
