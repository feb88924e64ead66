// The source view's spelling underline with the real en-US dictionary: the marks are made by the
// program's copy of the speller, the view in the library paints them.
#include "EditViewFixture.h"
#include "editor/PvQjSpelling.h"
#include "../../editor/SpellUnderlineSupport.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Red pixels of the source view in the band under the first occurrence of word.
int RedUnder(QPlainTextEdit* view, const QString& word)
{
    QTextCursor c = view->document()->find(word);
    const QRect end = view->cursorRect(c);
    c.setPosition(c.selectionStart());
    return edtest::RedPixelsUnder(view->viewport(), view->cursorRect(c), end);
}

TEST(HTMLSourceSpelling, MisspeltWordsOfTheSourceAreUnderlinedAndIgnoreAllTakesThemAway)
{
    ASSERT_TRUE(TPvQjSpeller::Instance().IsAvailable()) << "hunspell-en-us is installed by scripts/setup";
    htmltest::Shown s(QStringLiteral("<p>A Zorblat boat</p>"), false);
    QWidget sourceHost;
    sourceHost.resize(500, 300);
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    s.ed->CreateSourceView(&sourceHost, handle, w, h);
    auto* source = qobject_cast<QPlainTextEdit*>(handle);
    ASSERT_NE(source, nullptr);
    sourceHost.show();
    ASSERT_TRUE(source->toPlainText().contains("A Zorblat boat")) << source->toPlainText().toStdString();
    EXPECT_EQ(RedUnder(source, "Zorblat"), 0) << "nothing underlined before spelling is attached";

    PvQjUnderlineMisspelt(source, source->document());
    EXPECT_GT(RedUnder(source, "Zorblat"), 3);
    EXPECT_EQ(RedUnder(source, "boat"), 0);

    TPvQjSpeller::Instance().IgnoreAll("Zorblat");
    EXPECT_EQ(RedUnder(source, "Zorblat"), 0);
    for (QTextBlock b = source->document()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
}

} // namespace
