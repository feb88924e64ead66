// Find and replace, the read-more marker and bookmarks of the rich-text engine.
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjRVEditorShared.h"

#include "editor/PvQjEditorContent.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

using namespace pvrveditor;

// ---- Find and replace ----

namespace {
QTextDocument::FindFlags FindFlagsOf(const TPvQjSearchOptionsRec& options)
{
    QTextDocument::FindFlags flags;
    if (options.MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.WholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (!options.Down)
        flags |= QTextDocument::FindBackward;
    return flags;
}
} // namespace

// Runs one search, selects a hit and returns a code: 0 for a hit, 3 or 2 for a miss going down or
// up when the text is the one searched last and Found is set, and 1 for other misses.
int TPvQjRVEditor::SearchOnce(const QString& text, const TPvQjSearchOptionsRec& options, bool raise)
{
    // When the caret holds a selection, Qt searches on from beyond it, so repeating a search moves
    // past the current hit.
    QTextCursor c = Cursor();
    // Continued keeps a repeated search from jumping back to the edge and finding the first hit
    // again.
    if (options.FromEdge && !options.Continued)
        c.movePosition(options.Down ? QTextCursor::Start : QTextCursor::End);
    const QTextDocument::FindFlags flags = FindFlagsOf(options);
    const QTextCursor found = text.isEmpty() ? QTextCursor() : Document()->find(text, c, flags);
    int code;
    if (!found.isNull()) {
        Control()->setTextCursor(found);
        m_find.Found = true;
        code = 0;
    } else if (text == m_find.SearchText && m_find.Found) {
        code = options.Down ? 3 : 2;
    } else {
        code = 1;
    }
    // Stored only now, because the branch above compares text with the previous search.
    m_find.SearchText = text;
    m_find.Options = options;
    if (raise && m_onSearchResult)
        m_onSearchResult(code);
    return code;
}

void TPvQjRVEditor::FindText(const QString& text, const TPvQjSearchOptionsRec& options)
{
    // The handler is the only way to report the result, so without one no search is made and the
    // caret stays where it is.
    if (!m_onSearchResult || !Control())
        return;
    SearchOnce(text, options, true);
}

void TPvQjRVEditor::FindNext()
{
    TPvQjSearchOptionsRec o = m_find.Options;
    // Cleared in a copy: the next search must go on from the caret instead of starting again at
    // the edge.
    o.FromEdge = false;
    FindText(m_find.SearchText, o);
}

// For a single replacement, the selection is replaced only if it already is the searched text, and
// then the next hit is selected. The first call thus usually just finds, and the next one
// replaces.
void TPvQjRVEditor::ReplaceText(const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options)
{
    if (!Control() || text.isEmpty())
        return;
    QTextCursor c = Cursor();
    const auto matches = [&](const QString& s) {
        return options.MatchCase ? s == text : s.toLower() == text.toLower();
    };
    int count = 0;
    c.beginEditBlock();
    if (c.hasSelection() && matches(c.selectedText())) {
        c.insertText(replacement);
        ++count;
        Control()->setTextCursor(c);
    }
    if (!options.ReplaceAll) {
        c.endEditBlock();
        FindText(text, options);
        return;
    }
    // One pass to the edge: each search starts after the last replacement, so a replacement
    // holding the search text is never searched again.
    const QTextDocument::FindFlags flags = FindFlagsOf(options);
    // Read again, since the replacement above may have moved the caret.
    QTextCursor from = Cursor();
    if (options.FromEdge && !options.Continued && count == 0)
        from.movePosition(options.Down ? QTextCursor::Start : QTextCursor::End);
    else if (!options.Down)
        from.setPosition(from.selectionStart());
    while (true) {
        QTextCursor found = Document()->find(text, from, flags);
        if (found.isNull())
            break;
        // Kept before the insertion, which leaves the cursor behind the new text. Replacing "a" at
        // 5 with "aa" going down continues at 7; going up, it continues from 5.
        const int start = found.selectionStart();
        found.insertText(replacement);
        ++count;
        from = found;
        if (!options.Down)
            from.setPosition(start);
    }
    // The block was opened before the first replacement, so one undo takes them all back.
    c.endEditBlock();
    if (count > 0)
        m_find.Found = true;
    m_find.SearchText = text;
    m_find.Options = options;
    if (m_onReplaceAllDone)
        m_onReplaceAllDone(count);
}

// ---- Read-more marker and bookmarks ----

void TPvQjRVEditor::InsertObject(int objectType, const QString& tag, int kind)
{
    QTextCharFormat f;
    f.setObjectType(objectType);
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, kind);
    Cursor().insertText(QString(QChar::ObjectReplacementCharacter), f);
}

// On success, marker selects exactly the one character of the first marker, so removing the
// selection removes nothing else. On failure, marker is left as it was.
bool TPvQjRVEditor::FindReadMore(QTextCursor& marker) const
{
    if (!Control())
        return false;
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.charFormat().objectType() == PvObjReadMore &&
                frag.charFormat().stringProperty(PvPropItemName) == PvQjIntroTag) {
                marker = QTextCursor(Document());
                marker.setPosition(frag.position());
                marker.setPosition(frag.position() + 1, QTextCursor::KeepAnchor);
                return true;
            }
        }
    return false;
}

void TPvQjRVEditor::InsertReadMoreTag()
{
    // Any earlier marker goes first, so inserting again moves the marker instead of adding
    // another.
    RemoveReadMoreTag();
    QTextCursor c = Cursor();
    c.beginEditBlock();
    InsertObject(PvObjReadMore, PvQjIntroTag, ikReadMore);
    c.endEditBlock();
}

bool TPvQjRVEditor::RemoveReadMoreTag()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return false;
    // Taken before the removal, which shifts everything behind the marker by one: with the marker
    // at 10, a caret at 15 becomes 14, and one at 10 stays.
    int pos = Cursor().position();
    if (marker.selectionStart() < pos)
        --pos;
    marker.removeSelectedText();
    QTextCursor c(Document());
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and allows 3.
    c.setPosition(qMin(pos, Document()->characterCount() - 1));
    Control()->setTextCursor(c);
    return true;
}

bool TPvQjRVEditor::ReadMoreTagExists()
{
    QTextCursor marker;
    return FindReadMore(marker);
}

// Returns true when the marker has just been made visible; false means either that it is now
// hidden or that there is none.
bool TPvQjRVEditor::ToggleReadMoreMarker()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return false;
    // The whole format is copied and changed, because type and name must survive for FindReadMore
    // to know the marker again.
    QTextCharFormat f = marker.charFormat();
    const bool wasHidden = f.boolProperty(PvPropMarkerHidden);
    f.setProperty(PvPropMarkerHidden, !wasHidden);
    marker.setCharFormat(f);
    if (wasHidden)
        SelectTextBeforeReadMore();
    return wasHidden;
}

void TPvQjRVEditor::SelectTextBeforeReadMore()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return;
    // A new cursor stands at 0, so moving it with the anchor kept selects everything up to the
    // marker.
    QTextCursor c(Document());
    c.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
    Control()->setTextCursor(c);
    Control()->viewport()->update();
}

// Finds the first bookmark of that name in document order. Names are not kept unique, so renaming,
// deleting and going to a bookmark all act on that first one.
bool TPvQjRVEditor::FindBookmark(const QString& name, QTextCursor& at) const
{
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.objectType() != PvObjBookmark)
                continue;
            // A fragment may hold several neighbouring bookmarks with equal formats.
            if (f.stringProperty(PvPropItemName) == name) {
                at = QTextCursor(Document());
                at.setPosition(frag.position());
                at.setPosition(frag.position() + 1, QTextCursor::KeepAnchor);
                return true;
            }
        }
    return false;
}

bool TPvQjRVEditor::GetCurrentBookmark(QString& name)
{
    QTextCursor c = Cursor();
    // A cursor reports the format of the character before it. The first probe therefore sees a
    // bookmark just left of the caret and the second one just right of it: at 4, characters 3 and
    // 4.
    for (int pos : {c.position(), c.position() + 1}) {
        QTextCursor probe(Document());
        probe.setPosition(qMin(pos, Document()->characterCount() - 1));
        const QTextCharFormat f = probe.charFormat();
        if (f.objectType() == PvObjBookmark) {
            name = f.stringProperty(PvPropItemName);
            return true;
        }
    }
    return false;
}

void TPvQjRVEditor::InsertBookmark(const QString& name)
{
    if (name.isEmpty())
        return;
    InsertObject(PvObjBookmark, name, ikBookmark);
}

void TPvQjRVEditor::RenameBookmark(const QString& oldName, const QString& newName)
{
    QTextCursor at;
    if (!FindBookmark(oldName, at))
        return;
    QTextCharFormat f = at.charFormat();
    f.setProperty(PvPropItemName, newName);
    at.setCharFormat(f);
}

void TPvQjRVEditor::DeleteBookmark(const QString& name)
{
    QTextCursor at;
    if (FindBookmark(name, at))
        at.removeSelectedText();
}

void TPvQjRVEditor::GoToBookmark(const QString& name)
{
    QTextCursor at;
    if (!FindBookmark(name, at))
        return;
    // Drops the selection, so the caret stands before the bookmark and typing does not overwrite
    // it.
    at.setPosition(at.selectionStart());
    Control()->setTextCursor(at);
}

void TPvQjRVEditor::GetBookmarks(QStringList& names)
{
    // Cleared before the check, so without a control the caller gets an empty list and not its old
    // one.
    names.clear();
    if (!Control())
        return;
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Neighbouring bookmarks with the same name share a fragment, so a name is added for
            // each character: two of them side by side are listed twice.
            if (frag.charFormat().objectType() == PvObjBookmark)
                for (int i = 0; i < frag.length(); ++i)
                    names << frag.charFormat().stringProperty(PvPropItemName);
        }
}
