// Sharing, printing, web search and the template preview of the editor window.
#include "editor_window/frmPvJRichTextEditorParts.h"
#include "task_hub/dmQeTaskManager.h"

// ---- sharing and printing ----

TPvJEditorShareServices& TfrmPvJRichTextEditor::ShareServices()
{
    // One set of services serves all editor windows and is created on first use. A callback may be
    // empty, so test it before calling it.
    static TPvJEditorShareServices services;
    return services;
}

void TfrmPvJRichTextEditor::SetBloggingVisible(bool visible)
{
    m_bloggingVisible = visible;
    for (QWidget* group : m_blogGroups)
        group->setVisible(visible);
    if (m_archive) {
        // A tool box keeps its items: the archive's goes off, and away from it when it was open.
        const int archive = m_infoPane->indexOf(m_archive);
        // Takes the first other enabled item, counting from 0, and does so before the archive's
        // item is disabled below. With the archive at 2 and item 0 disabled, item 1 is opened.
        if (!visible && m_infoPane->currentIndex() == archive)
            for (int i = 0; i < m_infoPane->count(); ++i)
                if (i != archive && m_infoPane->isItemEnabled(i)) {
                    m_infoPane->setCurrentIndex(i);
                    break;
                }
        m_infoPane->setItemEnabled(archive, visible);
    }
    Action(QStringLiteral("acPublish"))->setVisible(visible);
}

// The tip set here has a second reader: ShareArticle shows it as its message when no publishing
// service is installed, so the reason has to stay in the tip.
void TfrmPvJRichTextEditor::UpdateShareCommand()
{
    QAction* publish = Action(QStringLiteral("acPublish"));
    const bool available = bool(ShareServices().PublishArticle);
    publish->setEnabled(available && m_task);
    publish->setToolTip(available ? QStringLiteral("Share")
                                  : QStringLiteral("Sharing is not available yet: no blog publishing service is installed."));
    UpdateCommentBrowserCommand();
}

void TfrmPvJRichTextEditor::UpdateSyncCommentCommand()
{
    QAction* sync = Action(QStringLiteral("acSyncComment"));
    if (!sync || !dmQeTaskManager)
        return;
    // Stays false without a task, without properties or for an entry that is still new, because
    // comments are requested by the stored article id.
    bool saved = false;
    if (m_task) {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        saved = p && !p->IsNew();
    }
    sync->setEnabled(saved);
    sync->setToolTip(QStringLiteral("Sync Comment"));
    sync->setStatusTip(QString());
}

// Tests the entry again instead of relying on the command's enabled state, which is only as recent
// as the last UpdateSyncCommentCommand.
void TfrmPvJRichTextEditor::SyncComments()
{
    if (!m_task || !dmQeTaskManager)
        return;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    if (!p || p->IsNew())
        return;
    QString reason;
    // A true result means that the synchronization has started, not that it is done, hence the
    // busy bar. A refusal puts its reason in the same status line with the bar hidden.
    if (!dmQeTaskManager->SyncComments(p->GetArticleId(), reason)) {
        ShowPublishProgress(reason, false);
        return;
    }
    ShowPublishProgress(QStringLiteral("Comment synchronization in progress..."), true);
}

// Sharing and printing hand over the article id, so the stored entry has to match the window
// first. A stored, unmodified entry passes at once; otherwise the result is that of SaveArticle.
// The two words fill the question: "printing" and "print" give "before printing it" and "save and
// print it now".
bool TfrmPvJRichTextEditor::SaveBeforeHandOver(IPvQjArticleTaskProperties& p, const QString& option,
                                               const QString& doing, const QString& verb)
{
    if (!p.IsNew() && !m_modified)
        return true;
    // Without dmOptions this stays false, so the question is asked each time.
    bool noAsk = false;
    if (dmOptions)
        dmOptions->GetBoolOption(option, noAsk, false);
    if (!noAsk) {
        bool always = false;
        const QString question =
            QStringLiteral("You need to save this entry before %1 it. Do you want to save and %2 it now?").arg(doing, verb);
        if (AskYesNoWithCheckBox(question, QStringLiteral("Always save before %1").arg(doing), always, this, true) != kMrYes)
            return false;
        // Reached only after Yes: a tick in the box is not stored when the user declines.
        if (dmOptions)
            dmOptions->SetBoolOption(option, always);
    }
    return SaveArticle();
}

// Returns true only if the service reports a start. The tests for service, account and lock come
// before the save, so a refused share neither asks to save nor stores anything.
bool TfrmPvJRichTextEditor::ShareArticle(bool toOneBlog, std::int32_t blogListId)
{
    if (!m_task)
        return false;
    const TPvJEditorShareServices& services = ShareServices();
    if (!services.PublishArticle) {
        ShowInfoMessage(Action(QStringLiteral("acPublish"))->toolTip(), this);
        return false;
    }
    // Gated only while the community journal is configured; without it nothing could be shared.
    if (services.CommunityAccountExists && !services.CommunityAccountExists()) {
        if (services.AskSetUpCommunityAccount)
            services.AskSetUpCommunityAccount(this);
        // Ends here even if the account has just been set up; the user starts sharing again.
        return false;
    }
    if (Action(QStringLiteral("acLock"))->isChecked()) {
        ShowWarningMessage(
            QStringLiteral("This entry has already been locked. In order to post it, you have to unlock it first."), this);
        return false;
    }
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    if (!SaveBeforeHandOver(*p, QStringLiteral("PUB_SAVE_NO_ASK"), QStringLiteral("sharing"), QStringLiteral("share")))
        return false;
    // Stays empty unless a single blog was asked for; the service tells the two cases apart by the
    // !toOneBlog argument.
    QList<std::int32_t> targets;
    if (toOneBlog)
        targets.append(blogListId);
    // Naming one blog overrides the draft mark: with acDraft checked this is true for one blog and
    // false otherwise.
    const bool publish = toOneBlog || !Action(QStringLiteral("acDraft"))->isChecked();
    bool started = false;
    try {
        // Id, type and title are read after the save step, so they are the values p holds once a
        // new entry has been stored.
        started = services.PublishArticle(this, p->GetArticleId(), !toOneBlog, targets, publish, p->GetArticleType(),
                                          p->GetTitle());
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
        return false;
    }
    if (started) {
        // The pane may be hidden and the item disabled, so both are put right before the item is
        // made current.
        m_infoPane->setVisible(true);
        m_infoPane->setItemEnabled(4, true);
        m_infoPane->setCurrentIndex(4);
    }
    return started;
}

void TfrmPvJRichTextEditor::ShowPublishProgress(const QString& text, bool busy)
{
    m_publishStatus->setText(text);
    // A range of 0 to 0 makes Qt show a moving busy bar without a percentage. When idle the bar is
    // set to full and hidden, while the text stays.
    m_progress->setRange(0, busy ? 0 : 100);
    m_progress->setValue(busy ? 0 : 100);
    m_progress->setVisible(busy);
}

// Reacts to the step from some jobs to none. For the reports 2, 1, 0 the last call sees 1 before
// and 0 now, and closes the window if the option asks for it. The close is queued, so it runs
// after the caller's notification has returned.
void TfrmPvJRichTextEditor::PublishJobsChanged(int running)
{
    if (m_destroying)
        return;
    // Read before the field is overwritten, as the test for closing needs the old count.
    const int before = m_runningJobs;
    m_runningJobs = std::max(running, 0);
    // Once the last job ended the window says again where the entry is published.
    ShowPublishProgress(m_runningJobs > 0 || !m_archive ? QString() : pvew::PublishedStateText(m_archive->GetPublishedCount()),
                        m_runningJobs > 0);
    // Only the end of this window's last job closes it, not a count of 0 reported at binding.
    if (before > 0 && m_runningJobs == 0 && PvQjFileStorage &&
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).GetCloseEditorAfterPublish() != 0)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

// True means that the print call returned without an exception. Unlike ShareArticle this has no
// lock test, so a locked entry can be printed.
bool TfrmPvJRichTextEditor::PrintArticle(bool quickPrint)
{
    if (!m_task || !dmArticleManagerUtils)
        return false;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    if (!SaveBeforeHandOver(*p, QStringLiteral("PRINT_SAVE_NO_ASK"), QStringLiteral("printing"), QStringLiteral("print")))
        return false;
    try {
        dmArticleManagerUtils->PrintArticle(p->GetArticleId(), p->GetTitle(), quickPrint, false);
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
        return false;
    }
    return true;
}

// ---- web search ----

void TfrmPvJRichTextEditor::BuildSearchBox()
{
    m_searchBox = new TframWebSearchTextBox(m_titleBar);
    m_searchBox->setObjectName(QStringLiteral("framTitleSearch"));
    m_searchService = pvew::SearchServiceOf(TPvJSearchManager().GetDefaultSearchEngine());
    m_searchBox->SetSearchEngine(m_searchService);
    // Under the engine icon: the engine of the active box, and the default service of every window.
    m_engineMenu = new QMenu(this);
    m_engineMenu->setObjectName(QStringLiteral("pmSearchEngine"));
    QMenu* defaults = new QMenu(QStringLiteral("Default Search Service"), m_engineMenu);
    defaults->setObjectName(QStringLiteral("pmDefaultSearchService"));
    m_searchDefaults = new QActionGroup(this);
    for (const std::int16_t service : {std::int16_t(0), std::int16_t(1)}) {
        const QString name = PvJSearchEngineInfo(service).Name;
        // The box is looked up at the click, not captured, because this one menu also serves the
        // boxes in the search tabs.
        connect(m_engineMenu->addAction(name), &QAction::triggered, this, [this, service] {
            if (TframWebSearchTextBox* box = ActiveSearchBox())
                box->SetSearchEngine(service);
        });
        QAction* a = defaults->addAction(name);
        // The action group is exclusive by default, so ticking one service clears the other.
        a->setCheckable(true);
        a->setData(service);
        m_searchDefaults->addAction(a);
        connect(a, &QAction::triggered, this, [this, service] { SetDefaultSearchService(service); });
    }
    m_engineMenu->addMenu(defaults);
    // QMenu::popup takes global screen coordinates, so x and y have to arrive as such.
    m_searchBox->OnEngineMenu = [this](int x, int y) { m_engineMenu->popup(QPoint(x, y)); };
    m_searchBox->OnSearch = [this](const QString& text, const TPvJSearchEngineInfoRec& e) {
        OpenSearchTab(text, std::int16_t(e.Engine));
    };
    m_titleBar->layout()->setContentsMargins(0, 0, 0, 4);
    m_titleBar->layout()->addWidget(m_searchBox);
}

// Returns null for blank text and while the window is being destroyed; otherwise the new tab is
// current and its search has been sent.
TframSearchBrowser* TfrmPvJRichTextEditor::OpenSearchTab(const QString& text, std::int16_t engine)
{
    if (text.trimmed().isEmpty() || m_destroying)
        return nullptr;
    auto* frame = new TframSearchBrowser(m_pages);
    const int index = m_pages->addTab(frame, text);
    // A search for a new page opens another tab through this same method; any other search stays
    // in the frame and only renames its tab.
    frame->OnSearch = [this, frame](int, const QString& keyword, bool newPage, const TPvJSearchEngineInfoRec& e) {
        if (newPage) {
            OpenSearchTab(keyword, std::int16_t(e.Engine));
            return;
        }
        // Looked up each time, since closing an earlier tab shifts the positions. The test below
        // leaves out -1, for a frame no longer in the tabs, and page 0, which is not a search tab.
        const int at = m_pages->indexOf(frame);
        if (at > 0)
            m_pages->setTabText(at, keyword);
    };
    frame->OnClose = [this, frame](int) {
        // Closed once the frame's own click has returned.
        QMetaObject::invokeMethod(
            this, [this, frame] { CloseSearchTab(m_pages->indexOf(frame)); }, Qt::QueuedConnection);
    };
    if (frame->framWebSearchTextBox)
        frame->framWebSearchTextBox->OnEngineMenu = [this](int x, int y) { m_engineMenu->popup(QPoint(x, y)); };
    m_pages->tabBar()->setVisible(true);
    m_pages->setCurrentIndex(index);
    frame->InitializeBrowser(index);
    frame->Search(text, engine);
    return frame;
}

void TfrmPvJRichTextEditor::CloseSearchTab(int index)
{
    // Page 0 is never closed here, and the -1 that indexOf gives for an unknown frame is ignored
    // as well.
    if (index <= 0 || index >= m_pages->count())
        return;
    QWidget* page = m_pages->widget(index);
    // QTabWidget::removeTab only takes the page out without deleting it, so the pointer is fetched
    // beforehand and the page deleted afterwards.
    m_pages->removeTab(index);
    delete page;
    // With one page left there is nothing to switch between: going from 3 pages to 2 keeps the
    // bar, from 2 to 1 hides it.
    m_pages->tabBar()->setVisible(m_pages->count() > 1);
}

// ---- template preview ----

bool TfrmPvJRichTextEditor::ApplyTemplate()
{
    if (!m_task)
        return false;
    QString location;
    bool builtInPage = true;
    // A false result means that the focused template still has to be downloaded. Without a
    // template tree the empty location and the built-in page are used.
    if (m_templateTree && !m_templateTree->GetFocusedTemplate(location, builtInPage)) {
        TPvLkFocusedBlogList node;
        m_templateTree->GetFocusedBlogList(node);
        if (AskYesNo(QStringLiteral("Blog template of \"%1\" has not been downloaded yet, do you want to download it now?").arg(node.Name),
                     this) != kMrYes)
            return false;
        if (PvJDownloadBlogTemplate(this, m_templateTree->GetFocusedAccountId(), node.Id) != mrOk)
            return false;
        // Starts over after the download so that location and builtInPage are read afresh from the
        // tree.
        return ApplyTemplate();
    }
    // Set as the last step of the work below, so it stays false if that work is cut short.
    bool done = false;
    Run([&] {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        // The title box's text counts only in the Entered state; in any other state the properties
        // get an empty title.
        p->SetTitle(m_titleState == pvew::TitleState::Entered ? m_title->text().trimmed() : QString());
        p->SetTags(ChosenTags());
        m_task->BuildPreviewHTML(location, builtInPage);
        done = true;
    });
    // Remembered only after the preview was built, so a declined download or a failed build does
    // not change the stored template.
    if (done && m_templateTree && dmOptions)
        dmOptions->SetIntOption(QStringLiteral("DEF_TEMPLATE"), m_templateTree->GetFocusedId());
    return done;
}

// Copies the tree's focused node to the popup's text and id. ChooseTemplate relies on that id as
// the choice to return to.
void TfrmPvJRichTextEditor::ShowTemplateNode()
{
    TPvLkFocusedBlogList node;
    m_templateTree->GetFocusedBlogList(node);
    m_templateBoxId = node.Id;
    m_templatePopup->setText(node.Name);
}

void TfrmPvJRichTextEditor::ChooseTemplate()
{
    // Has to be read before ShowTemplateNode overwrites it. If 12 was shown and 15 is picked, this
    // holds 12; when the template cannot be applied, the tree goes back to 12 and the second
    // ShowTemplateNode restores text and id.
    const int remembered = m_templateBoxId;
    ShowTemplateNode();
    m_templatePopup->CloseUp();
    if (!ApplyTemplate()) {
        m_templateTree->LocateBlogList(remembered);
        ShowTemplateNode();
    }
}
