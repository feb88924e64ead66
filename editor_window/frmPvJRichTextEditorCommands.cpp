// The editor window's command handlers: importing, exporting, inserting pictures and videos,
// the word count, the publish broadcasts and the title that follows the entry date.
#include "editor_window/frmPvJRichTextEditorParts.h"
#include "platform/widgets/CommandIcons.h"
#include "publishing/frmBlogCommentBrowser.h"


bool TfrmPvJRichTextEditor::ImportFrom(const QString& fileName)
{
    if (!m_task)
        return false;
    if (!QFileInfo(fileName).isReadable()) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" cannot be read.").arg(fileName), this);
        return false;
    }
    bool done = false;
    // The file goes into the entry's text: its editing mode first.
    if (ActiveMode() != 1)
        ActivateEditMode(1);
    Run([&] {
        QString title;
        double modified = 0;
        {
            LoadingScope loading(m_loading, true);
            done = m_task->ImportFile(fileName, true, title, modified);
            // A title the user typed stays.
            if (done && m_titleState != pvew::TitleState::Entered && !title.trimmed().isEmpty())
                SetTitleText(title);
        }
        // Marked after the loading flag is gone, or the imported text is lost on close.
        if (done)
            SetModified(true);
        else
            ShowErrorMessage(QStringLiteral("Error Importing file."), this);
        m_task->RefreshView();
    });
    return done;
}

bool TfrmPvJRichTextEditor::ExportTo(const QString& fileName, int filterIndex)
{
    if (!m_task)
        return false;
    bool done = false;
    Run([&] {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        p->SetTitle(m_titleState == pvew::TitleState::Entered ? m_title->text() : QString());
        done = m_task->ExportToFile(fileName, std::max(filterIndex, 1), true);
        if (!done)
            ShowErrorMessage(QStringLiteral("The entry could not be exported to \"%1\".").arg(fileName), this);
        m_task->RefreshView();
    });
    return done;
}

void TfrmPvJRichTextEditor::ShowWordCount()
{
    Run([&] { m_task->ShowWordCount(this); });
}

void TfrmPvJRichTextEditor::InsertPicture(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" does not exist.").arg(fileName), this);
        return;
    }
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Sources = {fileName};
    selection.Height = selection.Width = -1;
    Run([&] { m_task->InsertPictureSelection(selection, true); });
}

bool TfrmPvJRichTextEditor::InsertPictureFrom(std::uint8_t startPage)
{
    if (!m_task)
        return false;
    TPvQjInsertPictureSelectionRec selection;
    if (!TfrmPvJWizardInsertAlbumPicture::Execute(this, startPage, selection))
        return false;
    return InsertPictureSelection(selection);
}

bool TfrmPvJRichTextEditor::InsertPictureSelection(const TPvQjInsertPictureSelectionRec& selection)
{
    if (!m_task)
        return false;
    bool done = false;
    Run([&] {
        m_task->InsertPictureSelection(selection, true);
        m_task->RefreshView();
        done = true;
    });
    if (!done)
        return false;
    // The inserted picture is the caret's item: it is selected and its tools show.
    m_commands.SetCaretItem(4, ActiveMode() == 1);
    if (ActiveMode() == 1) {
        EnableTableCommands(false);
        ShowPictureContext(true);
    }
    UpdateCommandState();
    const qsizetype count = selection.Kind == 0 ? selection.PhotoIds.size() : selection.Sources.size();
    if (selection.ShowProperties && count == 1)
        ShowPicturePropertiesDialog(false);
    return true;
}

bool TfrmPvJRichTextEditor::InsertVideo()
{
    if (!m_task)
        return false;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    // Embed HTML only goes into HTML entries.
    const bool embedAllowed = p->GetArticleType() == 1;
    TPvJValidateVideoResultRec result;
    bool inserted = false;
    {
        TfrmPvJWizardInsertVideo wizard(this);
        inserted = wizard.Execute(result, embedAllowed);
    }
    if (!inserted)
        return false;
    TPvJInsertVideoRec video;
    video.Reserved = result.InputKind == 1 ? 1 : 0;
    video.MovieURL = result.PlayerURL;
    video.Text = result.EmbedHTML;
    video.Height = result.Height;
    video.Width = result.Width;
    bool done = false;
    Run([&] {
        m_task->InsertVideo(video);
        done = true;
    });
    return done;
}

void TfrmPvJRichTextEditor::PublishFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (m_destroying || !m_task)
        return;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    if (msg == MSG_BROADCAST_COMMENT_SYNC_DONE && wParam == id) {
        ShowPublishProgress(lParam <= 0 ? QStringLiteral("No new comment") : QStringLiteral("%1 new comment found").arg(lParam),
                            false);
    } else if (msg == MSG_BROADCAST_PUBLISH_COMPLETE && lParam == id && wParam) {
        const auto& done = *reinterpret_cast<const TPvLkPublishBlogCompleteRec*>(wParam);
        {
            LoadingScope loading(m_loading, true);
            m_slug->setText(done.Slug);
        }
        // The post row as the blog service stored it: a later save writes the rows back, so a stale
        // row would lose the post's id on the blog.
        if (done.Value > 0)
            p->ReloadPostProperty(done.Value);
        // The post of that blog list takes the publication time and the categories it went out with,
        // and the category pane ticks them.
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        if (pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList())
            posts->FindByBlogList(done.BlogListId, post);
        if (post)
            post->SetPostDateTime(done.PublicationTime);
        QList<TdmArticleBlogInfoUtils::TCategoryPair> categories;
        for (const TPvLkCategoryRec& c : done.Categories)
            categories.append({c.Id, c.Name});
        if (post || !categories.isEmpty())
            m_categories->SetBlogListCategories(done.BlogListId, categories);
        if (m_archive) {
            m_archive->Refresh();
            if (m_runningJobs == 0)
                m_publishStatus->setText(pvew::PublishedStateText(m_archive->GetPublishedCount()));
        }
    }
}

void TfrmPvJRichTextEditor::TitleFromEntryDate(bool dateChanged)
{
    if (m_loading || !dmOptions)
        return;
    int kind = 1;
    bool sync = true;
    bool withTime = false;
    dmOptions->GetIntOption(QStringLiteral("DEF_ARTICLE_TITLE"), kind, 1);
    dmOptions->GetBoolOption(QStringLiteral("SYNCTITLEWITHDATE"), sync, true);
    dmOptions->GetBoolOption(QStringLiteral("USE_TIME_IN_DATE"), withTime, false);
    // Titles made from the date follow it; a time change matters only when the title shows the time.
    if (kind != 1 || !sync || (!dateChanged && !withTime))
        return;
    const QLocale locale;
    QString text = locale.toString(m_writtenDate->date(), QLocale::ShortFormat);
    const QTime time = m_timeCheck->isChecked() ? m_writtenTime->time() : QTime(0, 0);
    if (withTime && time != QTime(0, 0))
        text += u' ' + locale.toString(time, QLocale::LongFormat);
    SetTitleText(text);
}

// ---- commands built here: Read-More tag, Note, picture sources, comments, the search tabs' popup ----

namespace {

const QString kNoReadMoreTag = QStringLiteral("There is no Read-More Tag in current entry.");
// Comment synchronisation and the comment browser come with the blog publishing services.
const QString kNoCommentServices =
    QStringLiteral("Comments are not available yet: no blog publishing service is installed.");

// Swallows the key presses the rule refuses.
class KeyRefusal : public QObject {
public:
    KeyRefusal(QObject* parent, std::function<bool(const QKeyEvent&)> refused) : QObject(parent), m_refused(std::move(refused)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::KeyPress && m_refused(*static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(const QKeyEvent&)> m_refused;
};

} // namespace

void TfrmPvJRichTextEditor::BuildEditorCommands()
{
    // Delete and Backspace would blank a part of the properties' dates and times.
    auto* noErase = new KeyRefusal(this, [](const QKeyEvent& key) {
        return key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace;
    });
    for (QWidget* box : std::initializer_list<QWidget*>{m_writtenDate, m_writtenTime, m_pubDate, m_pubTime})
        if (box)
            box->installEventFilter(noErase);
    // The font size box takes digits only: any other typed character is refused with a beep.
    if (QLineEdit* sizeText = m_fontSize->lineEdit())
        sizeText->installEventFilter(new KeyRefusal(sizeText, [](const QKeyEvent& key) {
            const QString text = key.text();
            const bool refused = !text.isEmpty() && text[0].unicode() >= 32 && !text[0].isDigit();
            if (refused)
                QApplication::beep();
            return refused;
        }));

    // Read-More tag (command 42): the split button inserts the tag, its menu removes and shows or hides it.
    QAction* tagButton = MakeAction(QStringLiteral("acIntroTagMenuButton"), QStringLiteral("Read-More Tag"), 42);
    tagButton->setCheckable(true);
    QAction* insertTag = MakeAction(QStringLiteral("acInsertIntroTag"), QStringLiteral("Insert"), 42);
    QAction* removeTag = MakeAction(QStringLiteral("acRemoveIntroTag"), QStringLiteral("Remove"), 42);
    QAction* showTag = MakeAction(QStringLiteral("acShowIntroTag"), QStringLiteral("Show/Hide"), 42);
    showTag->setCheckable(true);
    connect(tagButton, &QAction::triggered, this, [this, tagButton] {
        if (!m_task)
            return;
        Run([&] { m_task->InsertReadMoreTag(); });
        tagButton->setChecked(true);
    });
    connect(insertTag, &QAction::triggered, this, [this, showTag] {
        if (!m_task)
            return;
        Run([&] { m_task->InsertReadMoreTag(); });
        showTag->setChecked(true);
    });
    connect(removeTag, &QAction::triggered, this, [this] { RemoveReadMoreTag(); });
    connect(showTag, &QAction::triggered, this, [this] { ShowHideReadMoreTag(); });
    QMenu* tagMenu = MakeDropDown(QStringLiteral("acIntroTagMenuButton"));
    for (QAction* a : {insertTag, removeTag, showTag})
        tagMenu->addAction(a);

    // Note (command 47): the program's notes wizard picks the notes.
    QAction* note = MakeAction(QStringLiteral("acInsertNote"), QStringLiteral("Note"), 0);
    pv::SetCommandIcon(note, QStringLiteral("text-x-generic"));
    connect(note, &QAction::triggered, this, [this] {
        const auto& pick = ShareServices().PickNotes;
        if (!m_task || !pick)
            return;
        QStringList contents;
        if (pick(this, contents))
            InsertNotes(contents);
    });
    const bool notesAvailable = bool(ShareServices().PickNotes);
    const QString noteReason = notesAvailable ? QString() : QStringLiteral("Notes cannot be inserted: the notes are not available in this version.");
    note->setEnabled(notesAvailable);
    note->setToolTip(notesAvailable ? QStringLiteral("Note") : noteReason);
    note->setStatusTip(noteReason);

    // This window shows neither Note nor the Read-More Tag button in its Home tab; Note shows in the
    // Insert tab's Text group once the program has notes to pick, the only way to insert them.
    auto group = [this](const QString& tabCaption, const QString& groupCaption) -> pv::CommandBarGroup* {
        for (pv::CommandBarTab* tab : m_bar->tabs())
            if (tab->caption() == tabCaption && tab->context().isEmpty())
                for (pv::CommandBarGroup* g : tab->groups())
                    if (g->caption() == groupCaption)
                        return g;
        return nullptr;
    };
    if (pv::CommandBarGroup* homeInsert = group(QStringLiteral("Home"), QStringLiteral("Insert"))) {
        homeInsert->addLargeButton(note)->setVisible(false);
        homeInsert->addSplitButton(tagButton, tagMenu)->setVisible(false);
    }
    if (pv::CommandBarGroup* text = group(QStringLiteral("Insert"), QStringLiteral("Text")))
        text->addSmallButton(note)->setVisible(notesAvailable);

    // The picture button's direct sources, above the default action's menu.
    if (QMenu* pictureMenu = DropDown(QStringLiteral("acPicture"))) {
        static const struct {
            const char* name;
            const char* caption;
            std::uint8_t source;
        } sources[] = {{"dxblbInsertFromMain", "Show Insert Picture Wizard", 0},
                       {"dxblbInsertLocalPicture", "From File", 1},
                       {"dxblbInsertWebPicture", "From Web", 2},
                       {"dxblbInsertWebAlbumPicture", "From Web Album", 4},
                       {"dxblbInsertLocalAlbumPicture", "From Photo Tag", 5}};
        QAction* before = pictureMenu->actions().value(0);
        for (const auto& s : sources) {
            auto* a = new QAction(QString::fromLatin1(s.caption), this);
            a->setObjectName(QString::fromLatin1(s.name));
            m_actions.insert(a->objectName(), a);
            connect(a, &QAction::triggered, this, [this, source = s.source] { InsertPictureFrom(source); });
            pictureMenu->insertAction(before, a);
        }
        pictureMenu->insertSeparator(before);
    }

    // Comments of the shared entry: they need the publishing services.
    QAction* syncComment = MakeAction(QStringLiteral("acSyncComment"), QStringLiteral("Sync Comment"), 0);
    QAction* browseComment = MakeAction(QStringLiteral("acCommentBrowser"), QStringLiteral("Browse Comment"), 0);
    for (QAction* a : {syncComment, browseComment}) {
        a->setEnabled(false);
        a->setToolTip(kNoCommentServices);
        a->setStatusTip(kNoCommentServices);
    }
    // Sync Comment: the hub fetches the comments of the entry's posts; the end comes back as 2329.
    connect(syncComment, &QAction::triggered, this, [this] { SyncComments(); });
    // Browse Comment: the comment browser, modeless; on only for a saved entry.
    browseComment->setToolTip(QStringLiteral("Browse Comment"));
    browseComment->setStatusTip(QStringLiteral("Browse Comment"));
    connect(browseComment, &QAction::triggered, this, [this] {
        if (!m_task)
            return;
        auto* browser = new TfrmBlogCommentBrowser(this);
        browser->show();
    });
    // The "Blog" tab, which this window keeps hidden.
    pv::CommandBarTab* blog = m_bar->addTab(QStringLiteral("Blog"));
    m_blogGroups.append(blog->addGroup(QStringLiteral("Web Jotara")));
    static_cast<pv::CommandBarGroup*>(m_blogGroups.last())->addLargeButton(Action(QStringLiteral("acPublish")));
    pv::CommandBarGroup* tags = blog->addGroup(QStringLiteral("Read-More Tag"));
    for (QAction* a : {insertTag, removeTag, showTag})
        tags->addSmallButton(a);
    pv::CommandBarGroup* comments = blog->addGroup(QStringLiteral("Post Comment"));
    comments->addSmallButton(syncComment);
    comments->addSmallButton(browseComment);
    m_bar->setTabVisible(blog, false);

    // The search tabs' popup: Close Tab.
    QAction* closeTab = MakeAction(QStringLiteral("acCloseTab"), QStringLiteral("Close Tab"), 0);
    connect(closeTab, &QAction::triggered, this, [this] { CloseSearchTab(m_pages->currentIndex()); });
    m_popupTab = new QMenu(this);
    m_popupTab->setObjectName(QStringLiteral("pmTab"));
    m_popupTab->addAction(closeTab);
    m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pages->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowSearchTabPopup(at); });
}

void TfrmPvJRichTextEditor::RemoveReadMoreTag()
{
    if (!m_task)
        return;
    Run([&] {
        if (m_task->ReadMoreTagExists()) {
            if (AskYesNo(QStringLiteral("Do you want to remove the Read-More Tag from current entry?"), this) == kMrYes) {
                m_task->RemoveReadMoreTag();
                Action(QStringLiteral("acShowIntroTag"))->setChecked(false);
            }
        } else {
            ShowInfoMessage(kNoReadMoreTag, this);
        }
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::ShowHideReadMoreTag()
{
    if (!m_task)
        return;
    Run([&] {
        if (m_task->ReadMoreTagExists())
            m_task->ToggleReadMoreMarker();
        else
            ShowInfoMessage(kNoReadMoreTag, this);
    });
}

void TfrmPvJRichTextEditor::InsertNotes(const QStringList& contents)
{
    if (!m_task || contents.isEmpty())
        return;
    Run([&] {
        for (int i = 0; i < contents.size(); ++i)
            m_task->InsertText(contents[i], i > 0);
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::ShowSearchTabPopup(const QPoint& at)
{
    QTabBar* tabs = m_pages->tabBar();
    const int index = tabs->tabAt(at);
    if (index < 0)
        return;
    m_pages->setCurrentIndex(index);
    Action(QStringLiteral("acCloseTab"))->setEnabled(index > 0);
    m_popupTab->popup(tabs->mapToGlobal(at));
}

void TfrmPvJRichTextEditor::FontNameChosen(int index)
{
    if (m_loading || !m_task)
        return;
    // A cleared choice takes the last chosen font back.
    if (index < 0) {
        const QSignalBlocker block(m_fontName);
        m_fontName->setCurrentIndex(m_lastFontIndex);
        return;
    }
    m_lastFontIndex = index;
    Run([&] {
        m_task->SetFontName(index == 0 ? QString() : m_fontName->itemText(index));
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::FontSizeChosen(const QString& text)
{
    if (m_loading || !m_task)
        return;
    int size = 0;
    if (!pvew::FontSizeOf(text, size)) {
        ShowWarningMessage(pvew::kFontSizeRangeMessage, this);
        Run([&] { m_task->RefreshTextStyleState(); });
        return;
    }
    Run([&] {
        if (size == 0)
            m_task->RefreshTextStyleState(); // empty: show the selection's size again
        else
            m_task->SetFontSize(size);
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::UpdateCommentBrowserCommand()
{
    bool saved = false;
    if (m_task) {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        saved = p && !p->IsNew();
    }
    if (QAction* browse = Action(QStringLiteral("acCommentBrowser")))
        browse->setEnabled(saved);
}
