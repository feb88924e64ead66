// Spelling of the rich-text engine: the underline as typed, the Spell Check and Thesaurus dialogs and
// the popup's Ignore All and Add to Dictionary.
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjSpelling.h"
#include "editor/frmPvQjDlgSpellCheck.h"

#include <QTextEdit>

// Can be called again at any time, since marks that already exist are kept. Turning editing off
// deletes them, and the repaint wipes the waves still on screen.
void TPvQjRVEditor::AttachSpelling(bool editable)
{
    if (!Control())
        return;
    QTextDocument* doc = Control()->document();
    if (!editable) {
        delete TPvQjSpellMarks::Of(doc);
        Control()->viewport()->update();
        return;
    }
    PvQjUnderlineMisspelt(Control(), doc);
}

void TPvQjRVEditor::SpellCheck()
{
    if (!Control())
        return;
    QTextEdit* view = Control();
    // The dialog starts from the start of the selection and hands back cursors, which are shown in
    // the view and scrolled to.
    TfrmPvQjDlgSpellCheck::Run(view, view->document(), view->textCursor().selectionStart(),
                               [view](const QTextCursor& c) {
                                   view->setTextCursor(c);
                                   view->ensureCursorVisible();
                               });
}

void TPvQjRVEditor::Thesaurus()
{
    if (!Control())
        return;
    QTextEdit* view = Control();
    TfrmPvQjDlgThesaurus::Run(view, view->textCursor(), [view](const QTextCursor& c) { view->setTextCursor(c); });
}

void TPvQjRVEditor::IgnoreAllMisspelled(const QString& word)
{
    TPvQjSpeller::Instance().IgnoreAll(word);
}

void TPvQjRVEditor::AddToDictionary(const QString& word)
{
    QString error;
    // A failure concerns the word list file only. The word is already accepted for this session,
    // so the user is warned and nothing is undone.
    if (!TPvQjSpeller::Instance().AddToDictionary(word, &error))
        ShowWarningMessage(error, Control());
}
