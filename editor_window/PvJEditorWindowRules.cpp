/*
 * Decides what the editor window shows, accepts and enables, without touching a widget. The free
 * functions check or normalise a value from their arguments alone. TPvJEditorCommandState combines
 * the edit mode's two bit sets, the caret item's kind, the copy flag and the active flag into an
 * answer per command. It keeps only a pointer to the mode record, so the record must stay alive as
 * long as it is set.
 */
#include "editor_window/PvJEditorWindowRules.h"

#include "editor/PvQjArticleTaskIntf.h"
#include "publishing/dmBlogArchive.h"

#include <QSet>

namespace pvew {

int PublishedBlogCount(const QList<TPvQjPostPropertyInfoRec>& posts)
{
    // A set, so several posts to one blog count once: shown posts in lists 3, 3 and 7 give 2.
    QSet<std::int32_t> blogLists;
    for (const TPvQjPostPropertyInfoRec& post : posts)
        if (TdmBlogArchive::LoadedStateOf(post.PostStatus, false) >= 0)
            blogLists.insert(post.BlogListId);
    return int(blogLists.size());
}

QString PublishedStateText(int blogCount)
{
    return blogCount > 0 ? QStringLiteral("This entry is published to %1 blog").arg(blogCount)
                         : QStringLiteral("This entry is not published yet");
}

std::uint8_t InsertPictureActionOf(qint64 value)
{
    // Higher bits are ignored: 0x103 has the low byte 3 and so gives 5.
    const auto code = std::uint8_t(value & 0xFF);
    switch (code) {
    case 1:
    case 2:
    case 4:
    case 5: return code;
    case 3: return 5;
    default: return 0;
    }
}

std::int16_t SearchServiceOf(qint64 value)
{
    return std::int16_t(value & 0xFFFF) == 1 ? 1 : 0;
}

TitleState TitleStateOf(const QString& text, bool leaving)
{
    if (!text.trimmed().isEmpty())
        return TitleState::Entered;
    return leaving ? TitleState::Placeholder : TitleState::Empty;
}

QString EditorCaption(const QString& title)
{
    // Trimming only decides whether the placeholder is used; the title itself is shown untrimmed.
    // One of 31 characters is cut to 30 plus the three dots.
    QString shown = title.trimmed().isEmpty() ? kTitlePlaceholder : title;
    if (shown.size() > 30)
        shown = shown.left(30) + QStringLiteral("...");
    return QStringLiteral("%1 - %2").arg(shown, kProductName);
}

QString SaveChangesQuestion(const QString& title, TitleState state)
{
    if (state == TitleState::Entered)
        return QStringLiteral("Do you want to save changes made to \"%1\"?").arg(title);
    return QStringLiteral("Do you want to save changes made to this entry?");
}

double CheckedPublicationDate(double date, bool valid, double today)
{
    // Day 25569 itself, 1970-01-01, is kept; 25568.5 becomes today.
    return (!valid || date < 25569.0) ? today : date;
}

bool FontSizeOf(const QString& text, int& size)
{
    // Set before the checks, so the caller gets 0 whenever the result is false.
    size = 0;
    if (text.isEmpty())
        return true;
    if (text == QLatin1String("(Default)")) {
        size = -1;
        return true;
    }
    // Zero falls below the range, so "abc", "12.5" and a text of blanks are all refused by the one
    // test below.
    const int value = text.trimmed().toInt(); // 0 when not a number
    if (value < 1 || value > 1638)
        return false;
    size = value;
    return true;
}

QChar BookmarkNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == ':' ||
        u == '_')
        return c;
    return u == ' ' ? QChar(u'_') : QChar();
}

QString BookmarkNameOf(const QString& typed)
{
    QString name;
    // Characters outside the ASCII set vanish without a substitute: "Été 1" gives "t_1".
    for (QChar c : typed)
        if (const QChar kept = BookmarkNameChar(c); !kept.isNull())
            name += kept;
    return name;
}

QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts two by two; a last caption without a pattern is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        const qsizetype paren = caption.indexOf(QLatin1String(" ("));
        // Cuts a pattern already in the caption so that it does not appear twice: "Text
        // (*.txt)|*.txt;*.text" gives "Text (*.txt *.text)".
        if (paren > 0)
            caption.truncate(paren);
        filters << QStringLiteral("%1 (%2)").arg(caption, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

bool TPvJEditorCommandState::InSet(const std::uint8_t (&set)[7], int command)
{
    // The seven bytes hold 56 bits, one per command from 0 to 55, lowest bit first: command 13 is
    // bit 5 of byte 1. The range test comes first because any other number would read outside the
    // array.
    return command >= 0 && command <= kMaxModeCommand && (set[command / 8] & (1u << (command % 8))) != 0;
}

bool TPvJEditorCommandState::IsPictureDisabled(int command)
{
    switch (command) {
    case 7: case 8: case 9: case 10: case 11: case 13: case 14:
    case 15: case 16: case 17: case 18: case 19: case 20: case 32:
        return true;
    default:
        return false;
    }
}

bool TPvJEditorCommandState::CanCopyFor(std::uint8_t kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 5;
}

void TPvJEditorCommandState::SetCaretItem(std::uint8_t kind, bool keepKind)
{
    // The copy flag follows every call, but without keepKind the earlier kind stays and goes on
    // deciding which commands IsCommandEnabled refuses.
    m_canCopy = CanCopyFor(kind);
    if (keepKind)
        m_caretKind = kind;
}

bool TPvJEditorCommandState::IsCommandVisible(int command) const
{
    // A set bit in Part1 hides the command; without a mode everything is visible.
    return command > kMaxModeCommand || !m_mode || !InSet(m_mode->Part1, command);
}

bool TPvJEditorCommandState::IsCommandEnabled(int command) const
{
    // A set bit in Part2 disables the command, even when the caret item would allow it.
    if (command <= kMaxModeCommand && m_mode && InSet(m_mode->Part2, command))
        return false;
    // Kinds 4 and 5 can be copied, yet they switch off the commands that IsPictureDisabled lists.
    if ((m_caretKind == 4 || m_caretKind == 5) && IsPictureDisabled(command))
        return false;
    return true;
}

bool TPvJEditorCommandState::IsActionEnabled(int command) const
{
    return m_editorActive && IsCommandVisible(command) && IsCommandEnabled(command);
}

bool TPvJEditorCommandState::IsCutEnabled() const
{
    return m_editorActive && IsCommandVisible(4) && m_canCopy;
}

bool TPvJEditorCommandState::IsCopyEnabled(std::uint8_t modeView) const
{
    // Modes 1 and 4 depend on the editor's selection. Mode 3 allows copying whatever the editor's
    // state, and other modes refuse it.
    if (modeView == 1 || modeView == 4)
        return m_editorActive && IsCommandVisible(5) && m_canCopy;
    return modeView == 3;
}

bool TPvJPreviewZoom::Apply(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("Page Width"), Qt::CaseInsensitive) == 0) {
        Mode = 1;
        return true;
    }
    if (t.compare(QStringLiteral("Full Page"), Qt::CaseInsensitive) == 0) {
        Mode = 0;
        return true;
    }
    bool ok = false;
    // The percent sign is optional, so "75", "75%" and "75 %" all give 75. Mode and Percent are
    // written only after the range test, which leaves the setting as it was on a refusal.
    const int value = QString(t).remove(QLatin1Char('%')).trimmed().toInt(&ok);
    if (!ok || value < 10 || value > 500)
        return false;
    Mode = 2;
    Percent = value;
    return true;
}

QString TPvJPreviewZoom::Text() const
{
    if (Mode == 0)
        return QStringLiteral("Full Page");
    if (Mode == 1)
        return QStringLiteral("Page Width");
    return QStringLiteral("%1%").arg(Percent);
}

QString TPvJPreviewPages::StatusText() const
{
    return QStringLiteral("  Page %1 of %2").arg(Page).arg(Count);
}

} // namespace pvew
