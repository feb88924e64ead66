/*
 * Checks the string list through its public calls: name and value access, splitting and joining of
 * text, quoting, sorted insertion with its duplicate rules, and the errors for a bad index. The
 * tests share no state, but inside a test the steps build on each other, so a changed line or an
 * inserted step shifts the indexes and counts expected further down.
 */
#include "platform/Exception.h"
#include "platform/StringList.h"

#include <gtest/gtest.h>

namespace {

using pv::TStringList;

TEST(StringList, NameValuePairs)
{
    TStringList l(QStringList{"a=1", "B=2", "plain", "d=e=f", " spaced = x"});
    EXPECT_EQ(l.IndexOfName("b"), 1) << "names ignore letter case";
    EXPECT_EQ(l.IndexOfName("plain"), -1) << "a line without '=' has no name";
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Names(3), "d");
    EXPECT_EQ(l.Values("D"), "e=f") << "the value is everything after the first '='";
    EXPECT_EQ(l.ValueFromIndex(4), " x");
    EXPECT_EQ(l.Values(" spaced "), " x");
    EXPECT_EQ(l.Values("missing"), "");

    // The name lookup ignores case, so this finds "a=1", but the whole line is rewritten with the
    // caller's spelling: "A=9".
    l.SetValue("A", "9");
    EXPECT_EQ(l[0], "A=9");
    l.SetValue("b", "");
    EXPECT_EQ(l.Count(), 4) << "an empty value removes the line";
    EXPECT_EQ(l.IndexOfName("b"), -1);
    l.SetValue("missing", "");
    EXPECT_EQ(l.Count(), 4);
    // No line has this name, so the pair goes to the end instead of replacing anything.
    l.SetValue("New", "v");
    EXPECT_EQ(l[l.Count() - 1], "New=v");
    l.AddPair("Publish", "-1");
    EXPECT_EQ(l.Values("publish"), "-1");
    l.SetValueFromIndex(0, "10");
    EXPECT_EQ(l[0], "A=10");

    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOfName("a"), -1);
    EXPECT_EQ(l.IndexOfName("A"), 0);
}

TEST(StringList, TextLineEndings)
{
    TStringList l;
    // CR LF, LF and CR each count as one break, and the break at the end closes "d" without
    // starting a fifth, empty line.
    l.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b", "c", "d"}));
    l.SetText("a\n\nb");
    EXPECT_EQ(l.ToStringList(), (QStringList{"a", "", "b"}));
    EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
    l.SetText("\n\r");
    EXPECT_EQ(l.ToStringList(), (QStringList{"", ""})) << "LF then CR are two line breaks";
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
}

TEST(StringList, CommaTextQuoting)
{
    struct Case {
        QStringList items;
        const char* text;
    };
    // A single empty item is written as a pair of quotes, because an empty text already stands for
    // an empty list. Between other items an empty one needs no quotes.
    const Case cases[] = {
        {{"a", "b c", "d\"e", "", "f,g"}, "a,\"b c\",\"d\"\"e\",,\"f,g\""},
        {{""}, "\"\""},
        {{}, ""},
        {{"one"}, "one"},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l(c.items);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(back.ToStringList(), c.items);
    }
    struct ReadCase {
        const char* text;
        QStringList items;
    };
    // These texts are only read, since writing the items back would give a different text: the
    // unclosed "open comes back without its quote.
    const ReadCase reads[] = {
        {"a b, c", {"a", "b", "c"}}, // blanks separate items too
        {"a,", {"a", ""}},
        {"  \"x, y\" ,z", {"x, y", "z"}},
        {"\"open", {"open"}},
        {"\"a\"b", {"a", "b"}},
    };
    for (const ReadCase& r : reads) {
        SCOPED_TRACE(r.text);
        TStringList l;
        l.SetCommaText(r.text);
        EXPECT_EQ(l.ToStringList(), r.items);
    }
    TStringList strict;
    strict.SetDelimiter('|');
    // Strict mode leaves the delimiter as the only separator, so "x y" stays one item and is
    // written without quotes.
    strict.SetStrictDelimiter(true);
    strict.SetDelimitedText("x y|z");
    EXPECT_EQ(strict.ToStringList(), (QStringList{"x y", "z"}));
    EXPECT_EQ(strict.DelimitedText(), "x y|z");
}

TEST(StringList, SortedListsAndDuplicates)
{
    TStringList l;
    l.SetSorted(true);
    l.Add("b");
    l.Add("a");
    EXPECT_EQ(l.Add("B"), 1) << "dupIgnore returns the existing line";
    EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(l.IndexOf("A"), 0);
    EXPECT_THROW(l.Insert(0, "z"), pv::EStringListError);

    l.SetDuplicates(pv::TDuplicates::dupError);
    try {
        l.Add("A");
        ADD_FAILURE();
    } catch (const pv::EStringListError& e) {
        EXPECT_EQ(e.message(), "String list does not allow duplicates");
    }
    l.SetDuplicates(pv::TDuplicates::dupAccept);
    l.Add("A");
    EXPECT_EQ(l.Count(), 3);

    TStringList u(QStringList{"c", "A", "b"});
    // Turning sorting on orders the lines already present, here without regard to case.
    u.SetSorted(true);
    EXPECT_EQ(u.ToStringList(), (QStringList{"A", "b", "c"}));
    u.SetCaseSensitive(true);
    EXPECT_EQ(u.IndexOf("a"), -1);

    TStringList unsorted;
    unsorted.SetDuplicates(pv::TDuplicates::dupError);
    unsorted.Add("x");
    EXPECT_NO_THROW(unsorted.Add("x")) << "duplicates matter only to a sorted list";
}

TEST(StringList, BadIndexRaises)
{
    TStringList l(QStringList{"a"});
    try {
        l.Delete(5);
        ADD_FAILURE();
    } catch (const pv::EStringListError& e) {
        EXPECT_EQ(e.message(), "List index out of bounds (5)");
    }
    EXPECT_THROW(l.Names(-1), pv::EStringListError);
    EXPECT_THROW(l.Insert(2, "x"), pv::EStringListError);
    // An index equal to the count is accepted and appends; with one line, 2 was already too far.
    l.Insert(1, "b");
    EXPECT_EQ(l.Count(), 2);
}

} // namespace
