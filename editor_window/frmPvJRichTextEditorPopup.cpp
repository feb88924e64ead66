// The editor view's popup menus (text, table, picture, emoticon, with the spelling items) and the
// picture context tab with its resize, alignment and properties commands.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "editor/PvQjArticleTaskPictureItem.h"
#include "editor/PvQjSpelling.h"
#include "editor/frmPvJDlgPictureProperties.h"

#include <QImageReader>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// Suggestions shown at the top of the popup; the rest go under "More".
constexpr int kTopSuggestions = 5;

} // namespace

// Makes the shared actions first and then the menus that show them. Cut, Copy and Paste are single
// objects placed in all three popups, so enabling or disabling one changes it in each.
// ContextPopup later picks the menu to show.
void TfrmPvJRichTextEditor::BuildPopupMenus()
{
    using Op = void (IPvQjArticleTaskUI::*)();
    // Covers the task commands that take no argument and return nothing, which is all the Op type
    // can hold. The name is both the object name and the key in m_actions, and later lookups use
    // the same strings.
    auto popup = [this](const QString& name, const QString& caption, Op op) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        m_actions.insert(name, a);
        // op is captured by value because this lambda runs long after popup has returned. The task
        // is read at trigger time, so the action works on whichever task the window has then.
        connect(a, &QAction::triggered, this, [this, op] {
            Run([&] {
                ((*m_task).*op)();
                // Reached only if the command did not throw.
                m_task->RefreshView();
            });
        });
        return a;
    };
    QAction* cut = popup(QStringLiteral("acPopupCut"), QStringLiteral("Cu&t"), &IPvQjArticleTaskUI::Cut);
    QAction* copy = popup(QStringLiteral("acPopupCopy"), QStringLiteral("&Copy"), &IPvQjArticleTaskUI::Copy);
    QAction* paste = popup(QStringLiteral("acPopupPaste"), QStringLiteral("&Paste"), &IPvQjArticleTaskUI::Paste);
    m_numbered[4].append(cut);
    m_numbered[5].append(copy);
    m_numbered[6].append(paste);
    QAction* font = popup(QStringLiteral("acPopupFont"), QStringLiteral("&Font..."), &IPvQjArticleTaskUI::ShowFontDialog);
    QAction* paragraph =
        popup(QStringLiteral("acPopupParagraph"), QStringLiteral("&Paragraph..."), &IPvQjArticleTaskUI::ShowParagraphDialog);
    QAction* bullets = popup(QStringLiteral("acPopupBulletNumbering"), QStringLiteral("Bullets and &Numbering"),
                             &IPvQjArticleTaskUI::ShowBulletsNumberingDialog);
    QAction* quote = popup(QStringLiteral("dxblbQuoteIt"), QStringLiteral("Quote"), &IPvQjArticleTaskUI::ApplyQuote);
    // Wired by hand because EditHyperlink takes an argument, which the popup helper cannot pass.
    QAction* insertLink = new QAction(QStringLiteral("&Insert"), this);
    insertLink->setObjectName(QStringLiteral("acPopupInsertHyperlink"));
    m_actions.insert(insertLink->objectName(), insertLink);
    connect(insertLink, &QAction::triggered, this, [this] { Run([&] { m_task->EditHyperlink(255); }); });
    QAction* removeLink =
        popup(QStringLiteral("acPopupRemoveHyperlink"), QStringLiteral("&Remove"), &IPvQjArticleTaskUI::RemoveHyperlink);

    QAction* rowAbove = popup(QStringLiteral("acPopupRowAbove"), QStringLiteral("Row &Above"), &IPvQjArticleTaskUI::InsertRowAbove);
    QAction* rowBelow = popup(QStringLiteral("acPopupRowBelow"), QStringLiteral("Row &Below"), &IPvQjArticleTaskUI::InsertRowBelow);
    QAction* colLeft = popup(QStringLiteral("acPopupInsertColLeft"), QStringLiteral("Column to the &Left"),
                             &IPvQjArticleTaskUI::InsertColumnLeft);
    QAction* colRight = popup(QStringLiteral("acPopupInsertColRight"), QStringLiteral("Column to the &Right"),
                              &IPvQjArticleTaskUI::InsertColumnRight);
    QAction* deleteRow = popup(QStringLiteral("acPopupDeleteRow"), QStringLiteral("&Row"), &IPvQjArticleTaskUI::DeleteRows);
    QAction* deleteColumn =
        popup(QStringLiteral("acPopupDeleteColumn"), QStringLiteral("&Column"), &IPvQjArticleTaskUI::DeleteColumns);
    QAction* merge = popup(QStringLiteral("acPopupMergeCell"), QStringLiteral("&Merge Cell"), &IPvQjArticleTaskUI::MergeCells);
    // EnableTableCommands finds this action by the same string, so the two spellings must stay
    // identical.
    QAction* split = popup(QStringLiteral("acPopupSpliCell"), QStringLiteral("S&plit Cell"), &IPvQjArticleTaskUI::SplitCells);

    QAction* pictureProperties = new QAction(QStringLiteral("&Properties"), this);
    pictureProperties->setObjectName(QStringLiteral("acPopupPictureProperties"));
    m_actions.insert(pictureProperties->objectName(), pictureProperties);
    // False asks for the full properties; EditPictureProperties then chooses between the wizard
    // and the dialog.
    connect(pictureProperties, &QAction::triggered, this, [this] { EditPictureProperties(false); });

    // Spelling items: filled for the misspelt word under the caret when the popup opens.
    m_ignoreAll = new QAction(QStringLiteral("Ignore All"), this);
    m_ignoreAll->setObjectName(QStringLiteral("dxblbIgnoreAllMissSpelled"));
    // The word is read when the item is chosen, not when the action is made. PrepareSpellingItems
    // sets it each time a popup is prepared.
    connect(m_ignoreAll, &QAction::triggered, this, [this] {
        if (!m_misspelt.isEmpty())
            Run([&] { m_task->IgnoreAllMisspelled(m_misspelt); });
    });
    m_addToDictionary = new QAction(QStringLiteral("Add to Dictionary"), this);
    m_addToDictionary->setObjectName(QStringLiteral("dxblbAddTopDict"));
    connect(m_addToDictionary, &QAction::triggered, this, [this] {
        if (!m_misspelt.isEmpty())
            Run([&] { m_task->AddToDictionary(m_misspelt); });
    });

    m_popupText = new QMenu(this);
    m_popupText->setObjectName(QStringLiteral("pmEditor"));
    // Added first as an anchor: the spelling items are inserted before it and everything else is
    // appended after it. The menu thus starts with More, Ignore All and Add to Dictionary.
    m_spellingSeparator = m_popupText->addSeparator();
    m_moreSuggestions = new QMenu(QStringLiteral("More"), m_popupText);
    m_moreSuggestions->setObjectName(QStringLiteral("pmMoreSuggestions"));
    m_popupText->insertMenu(m_spellingSeparator, m_moreSuggestions);
    m_popupText->insertAction(m_spellingSeparator, m_ignoreAll);
    m_popupText->insertAction(m_spellingSeparator, m_addToDictionary);
    for (QAction* a : {cut, copy, paste})
        m_popupText->addAction(a);
    m_popupText->addSeparator();
    for (QAction* a : {font, paragraph, bullets, quote})
        m_popupText->addAction(a);
    QMenu* links = m_popupText->addMenu(QStringLiteral("&Hyperlink"));
    links->addAction(insertLink);
    links->addAction(removeLink);
    m_popupText->addSeparator();
    m_tableInsert = m_popupText->addMenu(QStringLiteral("&Insert"));
    m_tableInsert->setObjectName(QStringLiteral("pmTableInsert"));
    for (QAction* a : {rowAbove, rowBelow, colLeft, colRight})
        m_tableInsert->addAction(a);
    m_tableDelete = m_popupText->addMenu(QStringLiteral("&Delete"));
    m_tableDelete->setObjectName(QStringLiteral("pmTableDelete"));
    m_tableDelete->addAction(deleteRow);
    m_tableDelete->addAction(deleteColumn);
    m_tableCell = m_popupText->addMenu(QStringLiteral("C&ell"));
    m_tableCell->setObjectName(QStringLiteral("pmTableCell"));
    m_tableCell->addAction(merge);
    m_tableCell->addAction(split);
    m_tableCell->addSeparator();
    m_cellAlignment = new QActionGroup(this);
    // The order is the code: the index is sent to the task and is also how ContextPopup finds the
    // action to tick. Middle is index 2, so it sends (2 << 8) + 8 = 520.
    static const char* alignments[] = {"Default", "Top", "Middle", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_tableCell->addAction(QString::fromLatin1(alignments[i]));
        a->setObjectName(QStringLiteral("acCellAlign%1").arg(QString::fromLatin1(alignments[i])));
        a->setCheckable(true);
        // An action group is exclusive by default, so ticking one alignment clears the others.
        m_cellAlignment->addAction(a);
        // Property 8 is the cell's vertical alignment, its value in the next byte.
        connect(a, &QAction::triggered, this, [this, i] { Run([&] { m_task->SetTableProperty((i << 8) + 8); }); });
    }
    // The table commands act on the table at the caret: outside one they are disabled.
    for (QMenu* m : {m_tableInsert, m_tableDelete, m_tableCell})
        m->setEnabled(false);
    // Disabling a submenu greys its entry but leaves the actions inside enabled, so Split Cell is
    // switched off on its own as well.
    split->setEnabled(false);

    m_popupPicture = new QMenu(this);
    m_popupPicture->setObjectName(QStringLiteral("pmPicture"));
    for (QAction* a : {cut, copy, paste})
        m_popupPicture->addAction(a);
    m_popupPicture->addSeparator();
    m_popupPicture->addAction(pictureProperties);
    // Reuses the window's existing hyperlink action, which must have been made before this method
    // runs.
    m_popupPicture->addAction(Action(QStringLiteral("acHyperlink")));
    m_popupEmoticon = new QMenu(this);
    m_popupEmoticon->setObjectName(QStringLiteral("pmEmoticon"));
    for (QAction* a : {cut, copy, paste})
        m_popupEmoticon->addAction(a);
}

// Switches the three table submenus together, and Split Cell separately because its own enabled
// state does not follow the submenu.
void TfrmPvJRichTextEditor::EnableTableCommands(bool inTable)
{
    // The null tests here and below let the method run before the popup menus are built.
    for (QMenu* m : {m_tableInsert, m_tableDelete, m_tableCell})
        if (m)
            m->setEnabled(inTable);
    if (QAction* split = Action(QStringLiteral("acPopupSpliCell")))
        split->setEnabled(inTable);
}

// Returns null when the current page has no QTextEdit. A QPlainTextEdit is not a QTextEdit, so a
// page holding only the source view gives null too.
QTextEdit* TfrmPvJRichTextEditor::EntryView() const
{
    // A tab bar with no current tab reports -1, which max() turns into page 0. An index past the
    // end of the list yields a null container.
    const int index = m_modeTabs ? m_modeTabs->currentIndex() : 0;
    QWidget* container = m_containers.value(std::max(0, index));
    return container ? container->findChild<QTextEdit*>() : nullptr;
}

// Chooses the menu by kind: 0 to 3 and 6 give the text popup, 4 the picture popup, 5 the emoticon
// popup, and anything higher gives null. Link, spelling and alignment states are refreshed on each
// call because the menus are reused.
QMenu* TfrmPvJRichTextEditor::ContextPopup(std::uint8_t kind)
{
    if (!m_task || !m_popupText)
        return nullptr;
    // Stays false if the query throws, which leaves Remove disabled.
    bool link = false;
    Run([&] { link = m_task->HasHyperlink(); });
    Action(QStringLiteral("acPopupRemoveHyperlink"))->setEnabled(link);
    QTextEdit* view = EntryView();
    // Called for each kind, even those without spelling items: the null cursor passed for a
    // picture or emoticon clears the word and suggestions left by the previous popup.
    PrepareSpellingItems(m_popupText, m_moreSuggestions, m_spellingSeparator,
                         (kind <= 3 || kind == 6) && view ? view->textCursor() : QTextCursor(), nullptr);
    switch (kind) {
    case 4:
        return m_popupPicture;
    case 5:
        return m_popupEmoticon;
    case 6: {
        // Starting from 0 means that a failed query ticks Default.
        std::uint8_t tableKind = 0, alignment = 0;
        Run([&] { m_task->GetTableState(tableKind, alignment); });
        // The group holds four actions, so larger values are held at index 3: an alignment of 7
        // would tick Bottom.
        if (QAction* a = m_cellAlignment->actions().value(std::min<int>(alignment, 3)))
            a->setChecked(true);
        return m_popupText;
    }
    default:
        return kind <= 3 ? m_popupText : nullptr;
    }
}

// The spelling items show only for a misspelt word at the caret: its suggestions on top (the rest
// under "More"), Ignore All and Add to Dictionary. A null caret hides them.
void TfrmPvJRichTextEditor::PrepareSpellingItems(QMenu* menu, QMenu* more, QAction* separator, const QTextCursor& caret,
                                                 QPlainTextEdit* source)
{
    // Cleared before any early return, so Ignore All and Add to Dictionary cannot act on a word
    // from an earlier popup.
    m_misspelt.clear();
    // Deleting an action also takes it out of the menus showing it. The text and source popups
    // share this list, so preparing one removes the suggestions of the other.
    for (QAction* a : m_suggestionActions)
        delete a;
    // The pointers are dangling after the loop; left in the list, they would be deleted again next
    // time.
    m_suggestionActions.clear();
    more->clear();
    // Everything is hidden first and shown again only once a misspelt word is found, so the return
    // below leaves no spelling items visible.
    for (QAction* a : {m_ignoreAll, m_addToDictionary, separator, more->menuAction()})
        a->setVisible(false);
    QTextCursor word;
    if (caret.isNull() || !PvQjMisspeltWordAt(caret, TPvQjSpeller::Instance(), word))
        return;
    m_misspelt = word.selectedText();
    const QStringList suggestions = TPvQjSpeller::Instance().Suggestions(m_misspelt);
    // Taken once, after the old suggestions are gone and before new ones go in. Inserting each
    // before this same item keeps the speller's order; looking it up inside the loop would reverse
    // them.
    QAction* first = menu->actions().value(0);
    for (int i = 0; i < suggestions.size(); ++i) {
        const QString s = suggestions[i];
        auto* a = new QAction(s, this);
        a->setObjectName(QStringLiteral("dxblbSpellSuggestions"));
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        // The word cursor is copied, and a QTextCursor follows edits to its document. The QPointer
        // becomes null if the source view is destroyed before the item is chosen.
        connect(a, &QAction::triggered, this, [this, s, source = QPointer<QPlainTextEdit>(source), word] {
            // The source view replaces its selection: the misspelt word, wherever the caret is in it.
            if (source)
                source->setTextCursor(word);
            Run([&] {
                m_task->AutoCorrectWord(s, false);
                m_task->RefreshView();
            });
        });
        // With eight suggestions, indexes 0 to 4 go at the top of the menu and 5 to 7 under More.
        if (i < kTopSuggestions)
            menu->insertAction(first, a);
        else
            more->addAction(a);
        // Recorded so that the next call can delete it.
        m_suggestionActions.append(a);
    }
    // Exactly five suggestions all fit on top, so More stays hidden.
    more->menuAction()->setVisible(suggestions.size() > kTopSuggestions);
    for (QAction* a : {m_ignoreAll, m_addToDictionary, separator})
        a->setVisible(true);
}

// The counterpart of EntryView for mode 4, with the same fallback to page 0. In other modes it
// returns null, which makes SourcePopup return null as well.
QPlainTextEdit* TfrmPvJRichTextEditor::SourceView() const
{
    if (ActiveMode() != 4)
        return nullptr;
    QWidget* container = m_containers.value(std::max(0, m_modeTabs ? m_modeTabs->currentIndex() : 0));
    return container ? container->findChild<QPlainTextEdit*>() : nullptr;
}

// Builds its menu on first use and keeps it, then refreshes the spelling items and enabled states
// on each call. BuildPopupMenus must have run before, since the spelling and clipboard actions are
// borrowed from it.
QMenu* TfrmPvJRichTextEditor::SourcePopup()
{
    QPlainTextEdit* source = SourceView();
    if (!m_task || !source)
        return nullptr;
    if (!m_popupSource) {
        m_popupSource = new QMenu(this);
        m_popupSource->setObjectName(QStringLiteral("pmSource"));
        // The same anchor arrangement as in the text popup, which PrepareSpellingItems relies on
        // to place suggestions above the other items.
        m_sourceSpellingSeparator = m_popupSource->addSeparator();
        m_sourceMoreSuggestions = new QMenu(QStringLiteral("More"), m_popupSource);
        m_popupSource->insertMenu(m_sourceSpellingSeparator, m_sourceMoreSuggestions);
        // Ignore All and Add to Dictionary are the text popup's actions, shown in both menus.
        m_popupSource->insertAction(m_sourceSpellingSeparator, m_ignoreAll);
        m_popupSource->insertAction(m_sourceSpellingSeparator, m_addToDictionary);
        for (const char* name : {"acPopupCut", "acPopupCopy", "acPopupPaste"})
            m_popupSource->addAction(Action(QString::fromLatin1(name)));
        m_popupSource->addSeparator();
        m_popupSource->addAction(Action(QStringLiteral("acSelectAll")));
        m_popupSource->addSeparator();
        m_popupSource->addAction(Action(QStringLiteral("acSourceEditorWordWrap")));
    }
    // Passing the source view makes a chosen suggestion select the misspelt word there before the
    // correction runs.
    PrepareSpellingItems(m_popupSource, m_sourceMoreSuggestions, m_sourceSpellingSeparator, source->textCursor(), source);
    // The clipboard commands follow the source view's own selection and read-only state.
    const bool selected = source->textCursor().hasSelection();
    const bool editable = !source->isReadOnly();
    // Cut needs a selection and an editable view. In a read-only view with text selected, Copy is
    // the only one of the three left enabled.
    Action(QStringLiteral("acPopupCut"))->setEnabled(selected && editable);
    Action(QStringLiteral("acPopupCopy"))->setEnabled(selected);
    Action(QStringLiteral("acPopupPaste"))->setEnabled(editable);
    Action(QStringLiteral("acSelectAll"))->setEnabled(true);
    return m_popupSource;
}

// ---- picture context ----

void TfrmPvJRichTextEditor::BuildPictureTools()
{
    // Each drop-down is an action and a menu made under the same name, joined when the groups are
    // added at the end.
    QAction* resize = MakeAction(QStringLiteral("acPictureResize"), QStringLiteral("Resize"), 0);
    m_resizeMenu = MakeDropDown(QStringLiteral("acPictureResize"));
    m_resizeHeader = m_resizeMenu->addSection(QStringLiteral("Dimensions:"));
    // Positions in this group double as size codes: 0 Small, 1 Medium, 2 Large, 3 Original and 4
    // Custom. Custom must therefore be added last, because the tick below is set by position.
    auto* sizes = new QActionGroup(this);
    static const std::pair<const char*, const char*> sizeButtons[] = {
        {"dxblbSmallPicture", "Small"}, {"dxblbMediumPicture", "Medium"}, {"dxblbLargePicture", "Large"},
        {"dxblbOriginalPicture", "Original"}};
    for (int code = 0; code < 4; ++code) {
        QAction* a = m_resizeMenu->addAction(QString::fromLatin1(sizeButtons[code].second));
        a->setObjectName(QString::fromLatin1(sizeButtons[code].first));
        a->setCheckable(true);
        sizes->addAction(a);
        m_actions.insert(a->objectName(), a);
        connect(a, &QAction::triggered, this, [this, code] { ResizePicture(std::uint8_t(code)); });
    }
    QAction* custom = m_resizeMenu->addAction(QStringLiteral("Custom"));
    custom->setObjectName(QStringLiteral("dxblbCutomPicture"));
    custom->setCheckable(true);
    sizes->addAction(custom);
    m_actions.insert(custom->objectName(), custom);
    // True opens the size form, even for an album photo.
    connect(custom, &QAction::triggered, this, [this] { EditPictureProperties(true); });
    // Header and tick are brought up to date each time the menu opens, because the selected
    // picture or its size may have changed. With no picture selected they keep their last state.
    connect(m_resizeMenu, &QMenu::aboutToShow, this, [this, sizes] {
        const auto picture = SelectedPicture();
        if (!picture)
            return;
        TPvQjArticlePictureRec rec;
        picture->GetPicture(rec);
        m_resizeHeader->setText(QStringLiteral("Dimensions: %1 x %2").arg(rec.Info.Width).arg(rec.Info.Height));
        // Any size kind above 3 counts as Custom, so a kind of 7 ticks position 4.
        const int kind = picture->GetSizeKind() > 3 ? 4 : picture->GetSizeKind();
        if (QAction* a = sizes->actions().value(kind))
            a->setChecked(true);
    });

    QAction* alignment = MakeAction(QStringLiteral("acPictureContextPosition"), QStringLiteral("Picture Alignment"), 0);
    QMenu* alignMenu = MakeDropDown(QStringLiteral("acPictureContextPosition"));
    m_pictureAlignment = new QActionGroup(this);
    static const char* alignments[] = {"Default", "Left", "Right"};
    // Alignment codes are one higher than the index: Default is 1, Left 2 and Right 3.
    // ShowPictureContext uses 0 for no picture and relies on the same order.
    for (int i = 0; i < 3; ++i) {
        QAction* a = alignMenu->addAction(QString::fromLatin1(alignments[i]));
        a->setObjectName(QStringLiteral("acPictureAlign%1").arg(QString::fromLatin1(alignments[i])));
        a->setToolTip(a->text());
        a->setCheckable(true);
        m_pictureAlignment->addAction(a);
        m_actions.insert(a->objectName(), a);
        // The picture is looked up at trigger time, since the selection changes after the menu is
        // built.
        connect(a, &QAction::triggered, this, [this, i] {
            const auto picture = SelectedPicture();
            if (picture)
                Run([&] {
                    picture->SetAlignment(std::uint8_t(i + 1));
                    // Announced after the new alignment is set, so that whoever reacts finds the
                    // changed value.
                    picture->NotifyChanged();
                });
        });
    }
    QAction* properties = MakeAction(QStringLiteral("acPictutreContextProperties"), QStringLiteral("Properties"), 0);
    connect(properties, &QAction::triggered, this, [this] { EditPictureProperties(false); });
    m_pictureTab->addGroup(QStringLiteral("Size"))->addDropDownButton(resize, m_resizeMenu);
    m_pictureTab->addGroup(QStringLiteral("Position"))->addDropDownButton(alignment, alignMenu);
    pv::CommandBarGroup* others = m_pictureTab->addGroup(QStringLiteral("Others"));
    others->addLargeButton(properties);
    others->addLargeButton(Action(QStringLiteral("acHyperlink")));
}

// Returns an empty pointer when there is no task, no selected item, an item of another kind, or an
// error, which Run has already reported. Callers must test the result before using it.
pv::IntfPtr<IPvQjArticleTaskPictureItem> TfrmPvJRichTextEditor::SelectedPicture()
{
    pv::IntfPtr<IPvQjArticleTaskPictureItem> picture;
    if (!m_task)
        return picture;
    Run([&] {
        pv::IntfPtr<IPvQjArticleTaskItem> item;
        m_task->GetSelectedPictureItem(item);
        // The kind is checked before asking for the picture interface, so other items leave the
        // result empty.
        if (item && item->GetItemKind() == 2)
            picture = pv::queryInterface<IPvQjArticleTaskPictureItem>(item);
    });
    return picture;
}

// Codes 0 to 3 are the menu's fixed sizes. Only code 3, the original size, is checked against the
// memory limit, because it alone uses the picture's full dimensions here.
void TfrmPvJRichTextEditor::ResizePicture(std::uint8_t code)
{
    const auto picture = SelectedPicture();
    if (!picture)
        return;
    TPvQjArticlePictureRec rec;
    picture->GetPicture(rec);
    // A picture whose full size would not fit in memory cannot be shown at it: say so, change nothing.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Counts four bytes a pixel, and a limit of 0 means none. Under a 256 MB limit (268435456
    // bytes), a 10000 x 8000 picture needs 320000000 bytes and is refused. The 64-bit casts keep
    // the product from overflowing an int.
    if (code == 3 && limit > 0 && qint64(rec.Info.OriginalWidth) * rec.Info.OriginalHeight * 4 > limit) {
        ShowErrorMessage(QStringLiteral("The picture is too large to be shown at %1 x %2 pixels; its size is unchanged.")
                             .arg(rec.Info.OriginalWidth)
                             .arg(rec.Info.OriginalHeight),
                         this);
        return;
    }
    Run([&] {
        picture->SetSizeKind(code);
        m_task->RefreshView();
    });
}

// The size form goes straight to the dialog for any picture. Full properties go to the wizard for
// an album photo and to the dialog for the rest.
void TfrmPvJRichTextEditor::EditPictureProperties(bool sizeForm)
{
    const auto picture = SelectedPicture();
    if (!picture)
        return;
    TPvQjArticlePictureRec rec;
    picture->GetPicture(rec);
    // A picture from a photo album is chosen again in the insert-picture wizard, in its place.
    const bool albumPhoto = (rec.Info.Kind == 0 || rec.Info.Kind == 1) && rec.Info.PhotoId > 0;
    if (!sizeForm && albumPhoto) {
        // Filled with the current photo so that the wizard can start from it. The same record is
        // then handed to InsertPictureSelection with the wizard's outcome.
        TPvQjInsertPictureSelectionRec selection;
        selection.PhotoIds = {rec.Info.PhotoId};
        selection.Sources = {rec.Info.Source};
        selection.Kind = rec.Info.Kind;
        // False ends the command with the picture left as it was.
        if (!TfrmPvJWizardInsertAlbumPicture::ExecuteAgain(this, selection))
            return;
        InsertPictureSelection(selection);
        return;
    }
    ShowPicturePropertiesDialog(sizeForm);
}

// Returns true only when the dialog was accepted. The attributes are compared across the dialog,
// and the cleaned set is written back to the same picture.
bool TfrmPvJRichTextEditor::ShowPicturePropertiesDialog(bool sizeForm)
{
    const auto picture = SelectedPicture();
    if (!picture)
        return false;
    // Must be read before the dialog opens: the dialog is given the picture item itself, so the
    // old attributes could not be read from it afterwards.
    TPvQjArticlePictureRec before;
    picture->GetPicture(before);
    TfrmPvJDlgPictureProperties dialog(this);
    const int result = sizeForm ? dialog.ShowPictureSize(picture.get()) : dialog.ShowPictureProperties(picture.get());
    if (result != kMrOk)
        return false;
    TPvQjArticlePictureRec after;
    picture->GetPicture(after);
    // Only the attribute list is replaced; the other fields keep what the picture held after the
    // dialog.
    after.Info.Properties = PvQjCleanPictureAttributes(before.Info.Properties, after.Info.Properties);
    Run([&] {
        // The order matters: the record is stored, then the change is announced, then the view is
        // redrawn from the new state.
        picture->SetPicture(after);
        picture->NotifyChanged();
        m_task->RefreshView();
    });
    return true;
}

// Shows or hides the Picture Tools tab and, when shown, ticks the alignment of the selected
// picture. RunPictureFunction also calls it after putting a new picture in place.
void TfrmPvJRichTextEditor::ShowPictureContext(bool shown)
{
    // Read before the visibility changes, since afterwards it could not tell a first appearance
    // from a repeated call.
    const bool was = m_bar->isContextVisible(QStringLiteral("Picture Tools"));
    m_bar->setContextVisible(QStringLiteral("Picture Tools"), shown);
    if (!shown)
        return;
    // Jumps to the picture tab only when it has just appeared. Selecting another picture while it
    // is visible leaves the user on the current tab.
    if (!was)
        m_bar->setCurrentTabIndex(int(m_bar->tabs().indexOf(m_pictureTab)));
    // The gallery shows the picture's alignment: 1 Default, 2 Left, 3 Right, else none.
    const auto picture = SelectedPicture();
    const int alignment = picture ? picture->GetAlignment() : 0;
    // An alignment of 3 ticks index 2, Right. Checked actions that do not match are cleared, so a
    // value of 0 leaves no tick.
    for (int i = 0; i < 3; ++i)
        m_pictureAlignment->actions()[i]->setChecked(alignment == i + 1);
}
