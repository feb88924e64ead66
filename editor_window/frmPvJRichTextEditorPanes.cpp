// The information pane of the editor window and its tag and category lists.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include <limits>

// Builds the pages of the information pane and turns what the user enters there into the entry's
// tags and categories. BuildInformationPane creates the controls page by page and calls
// BuildCategoryPane while it lays out the Tag page, so the categories land under the tag list.
// Additions end in MarkModified, and a blank name gets a message instead. With blog data present,
// the category chooser decides which category page is in front, and the page in front decides
// where a typed category goes. Page order matters, because RestoreLayout and the code here address
// pages by index.
void TfrmPvJRichTextEditor::BuildInformationPane()
{
    m_infoPane = new QToolBox(m_split);
    m_infoPane->setObjectName(QStringLiteral("nbInformation"));
    m_infoPane->setMinimumWidth(200);

    // "Properties" (7)
    auto* props = new QWidget(m_infoPane);
    auto* pf = new QFormLayout(props);
    m_writtenDate = new QDateEdit(props);
    m_writtenDate->setObjectName(QStringLiteral("deWrittenDate"));
    m_writtenDate->setCalendarPopup(true);
    m_writtenDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    pf->addRow(QStringLiteral("Written At"), m_writtenDate);
    // TitleFromEntryDate takes the time from the time box only while this is ticked; otherwise it
    // counts as 00:00 and stays out of the title.
    m_timeCheck = new QCheckBox(QStringLiteral("Time:"), props);
    m_timeCheck->setObjectName(QStringLiteral("chkTime"));
    m_writtenTime = new QTimeEdit(props);
    m_writtenTime->setObjectName(QStringLiteral("teWrittenTime"));
    m_writtenTime->setDisplayFormat(QStringLiteral("HH:mm"));
    pf->addRow(m_timeCheck, m_writtenTime);
    m_mood = new QToolButton(props);
    m_mood->setObjectName(QStringLiteral("btnChangeMood"));
    m_mood->setText(QStringLiteral("Change Mood"));
    pf->addRow(QStringLiteral("I am feeling:"), m_mood);
    m_weather = new QToolButton(props);
    m_weather->setObjectName(QStringLiteral("btnChangeWeather"));
    m_weather->setText(QStringLiteral("Change Weather"));
    pf->addRow(QStringLiteral("Weather"), m_weather);
    BuildMoodWeatherButton(m_mood, TdmArticleManagerUtils::kMoodGrid);
    BuildMoodWeatherButton(m_weather, TdmArticleManagerUtils::kWeatherGrid);
    m_temperature = new QSpinBox(props);
    m_temperature->setObjectName(QStringLiteral("seTemperature"));
    // Every value the column holds, so a stored temperature is never clipped on the way back.
    m_temperature->setRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    // The full 32-bit range makes the spin box ask for room for eleven characters (-2147483648),
    // so the cap keeps the row narrow.
    m_temperature->setMaximumWidth(90);
    m_unit = new QComboBox(props);
    m_unit->setObjectName(QStringLiteral("cbTemperatureUnit"));
    m_unit->addItems({QStringLiteral("°C"), QStringLiteral("°F")});
    auto* tempRow = new QHBoxLayout;
    tempRow->addWidget(m_temperature);
    tempRow->addWidget(m_unit);
    pf->addRow(QString(), tempRow);
    m_infoPane->addItem(props, QStringLiteral("Properties"));

    // "Tag" (1)
    auto* tagPage = new QWidget(m_infoPane);
    auto* tl = new QVBoxLayout(tagPage);
    // A box and its add button over the list of tags, then the entry's own categories.
    auto nameList = [this, tagPage, tl](QLineEdit*& entry, QListWidget*& list, const char* entryName,
                                        const char* listName, const QString& button, const QString& what) {
        auto* row = new QHBoxLayout;
        entry = new QLineEdit(tagPage);
        entry->setObjectName(QString::fromLatin1(entryName));
        auto* add = new QPushButton(button, tagPage);
        // Dropping the two-letter prefix pairs the button with its box: "edTagEntry" gives
        // "btnTagEntry".
        add->setObjectName(QStringLiteral("btn") + QString::fromLatin1(entryName).mid(2));
        row->addWidget(entry, 1);
        row->addWidget(add);
        tl->addLayout(row);
        list = new QListWidget(tagPage);
        list->setObjectName(QString::fromLatin1(listName));
        tl->addWidget(list, 1);
        // The window's own eventFilter sees the list's events before the list does.
        list->installEventFilter(this);
        QLineEdit* box = entry;
        QListWidget* names = list;
        // The handler runs long after this helper has returned, so it holds its own copies of the
        // pointers. The button and the Return key share it and behave the same.
        auto addName = [this, box, names, what] { AddNameFromEntry(box, names, what); };
        connect(add, &QPushButton::clicked, this, addName);
        connect(entry, &QLineEdit::returnPressed, this, addName);
    };
    nameList(m_tagEntry, m_tags, "edTagEntry", "lvTags", QStringLiteral("Add"), QStringLiteral("Tag Name"));
    BuildCategoryPane(tagPage, tl);
    m_infoPane->addItem(tagPage, QStringLiteral("Tag"));

    // "Post Properties" (5)
    auto* post = new QWidget(m_infoPane);
    auto* ppf = new QFormLayout(post);
    m_excerpt = new QPlainTextEdit(post);
    ppf->addRow(QStringLiteral("Excerpt:"), m_excerpt);
    m_pubCheck = new QCheckBox(QStringLiteral("Set Publication Time"), post);
    ppf->addRow(m_pubCheck);
    m_pubDate = new QDateEdit(post);
    m_pubDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Qt's own lower limit lies in 1752. With this one, neither typing nor setting a date brings
    // the box below 30 December 1899.
    m_pubDate->setMinimumDate(QDate(1899, 12, 30));
    ppf->addRow(QStringLiteral("Date:"), m_pubDate);
    m_pubTime = new QTimeEdit(post);
    m_pubTime->setDisplayFormat(QStringLiteral("HH:mm"));
    ppf->addRow(QStringLiteral("Time:"), m_pubTime);
    m_infoPane->addItem(post, QStringLiteral("Post Properties"));

    // "Attachment" (8)
    BuildAttachmentPane();

    // "Web Jotara Archive" (4)
    m_archive = new TframBlogArchive(m_infoPane);
    // Kind 0 goes straight to ShareArticle and drops the blog list id. Any other kind publishes a
    // draft: it asks first and keeps the id, so a Yes for list 12 ends in ShareArticle(true, 12).
    m_archive->OnPublishRequest = [this](int kind, std::int32_t blogListId) {
        if (kind == 0)
            ShareArticle(false, 0);
        else if (AskYesNo(QStringLiteral("Are you sure you want to publish this draft entry?"), this) == kMrYes)
            ShareArticle(true, blogListId);
    };
    // The archive's menu by the row's state, with the frame's own actions.
    m_archive->OnArchivePopup = [this](int kind) {
        // popup() returns at once, so the menu has to outlive this handler. It lives on the heap
        // and deletes itself on closing, while the actions stay with their owner, since a menu
        // does not own actions added this way.
        auto* menu = new QMenu(m_archive);
        menu->setObjectName(QStringLiteral("pmArchive"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions(m_archive->ActionsOfMenu(kind));
        menu->popup(QCursor::pos());
    };
    m_archive->OnRunningTaskCountChanged = [this](int count) { PublishJobsChanged(count); };
    m_infoPane->addItem(m_archive, QStringLiteral("Web Jotara Archive"));

    // "Comment" (3): the "My Comment" and "Visitor Comment" pages.
    auto* comment = new QTabWidget(m_infoPane);
    comment->setObjectName(QStringLiteral("pcComment"));
    m_myComment = new TframMyComment(comment);
    m_visitorComment = new TframVisitorComment(comment);
    comment->addTab(m_myComment, QStringLiteral("My Comment"));
    comment->addTab(m_visitorComment, QStringLiteral("Visitor Comment"));
    m_infoPane->addItem(comment, QStringLiteral("Comment"));

    // "WordPress" (6): "General" and "Page Properties"
    auto* wpPages = new QTabWidget(m_infoPane);
    wpPages->setObjectName(QStringLiteral("pcWordPress"));
    auto* wp = new QWidget(wpPages);
    auto* wf = new QFormLayout(wp);
    m_postPassword = new QLineEdit(wp);
    m_postPassword->setEchoMode(QLineEdit::Password);
    wf->addRow(QStringLiteral("Password"), m_postPassword);
    // Not only the user fills this box: after a publication PublishFormMessage overwrites it with
    // the slug that came back, under the loading flag.
    m_slug = new QLineEdit(wp);
    m_slug->setObjectName(QStringLiteral("edSlug"));
    wf->addRow(QStringLiteral("Custom post URL (Slug):"), m_slug);
    wpPages->addTab(wp, QStringLiteral("General"));
    m_pageProperties = new TframArticleWPPageProperties(wpPages);
    m_pageProperties->OnPagePropertiesChanged = [this] { MarkModified(); };
    wpPages->addTab(m_pageProperties, QStringLiteral("Page Properties"));
    m_infoPane->addItem(wpPages, QStringLiteral("WordPress"));

    // One number per page, in the order the pages were added: index 0 is Properties with 7, index
    // 6 is WordPress with 6. The loop reads one for each page, so a page added, removed or moved
    // needs the same change here, and BuildAttachmentPane has to add exactly one page.
    static const int tags[] = {7, 1, 5, 8, 4, 3, 6};
    for (int i = 0; i < m_infoPane->count(); ++i)
        m_infoPane->widget(i)->setProperty("groupTag", tags[i]);
    // Hidden after binding; the controls still load and save. The WordPress pane holds the page settings,
    // the Comment pane the entry's trackbacks and pingbacks.
    m_infoPane->setItemEnabled(2, false);

    // RestoreLayout takes the splitter's first size as this pane's, so the pane has to stand
    // before the entry's side.
    m_split->addWidget(m_infoPane);
}


// ---- tags and categories ----

void TfrmPvJRichTextEditor::AddNameFromEntry(QLineEdit* entry, QListWidget* list, const QString& what)
{
    const QString name = entry->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(what), this);
        entry->setFocus();
        // The box may still hold blanks; selecting them lets the next key replace them.
        entry->selectAll();
        return;
    }
    // Matches the whole name without regard to case: with "Travel" in the list, "travel" adds no
    // row and does not mark the entry modified.
    if (list->findItems(name, Qt::MatchFixedString).isEmpty()) {
        list->addItem(name);
        MarkModified();
    }
    // A duplicate clears the box too, as the name is already in the list.
    entry->clear();
    entry->setFocus();
}

// The chooser is built last because ApplyCategoryNode, called at its end, needs both category
// frames, the tree and the popup box to exist.
void TfrmPvJRichTextEditor::BuildCategoryPane(QWidget* page, QVBoxLayout* layout)
{
    // A box to add a category over two pages: the user's own categories with the entry's ticks, and
    // every blog's categories with the ticks of the entry's post there.
    auto* row = new QHBoxLayout;
    m_categoryEntry = new QLineEdit(page);
    m_categoryEntry->setObjectName(QStringLiteral("edCategoryEntry"));
    // Typed or pasted text stops at 50 characters, counted before AddCategoryFromEntry trims it.
    m_categoryEntry->setMaxLength(50);
    auto* add = new QPushButton(QStringLiteral("Add Category"), page);
    add->setObjectName(QStringLiteral("btnCategoryEntry"));
    row->addWidget(m_categoryEntry, 1);
    row->addWidget(add);
    layout->addLayout(row);
    m_categoryPages = new QTabWidget(page);
    m_categoryPages->setObjectName(QStringLiteral("pcCategories"));
    m_categories = new TdmArticleBlogInfoUtils(m_categoryPages);
    // Kept as a member because ApplyCategoryNode brings this page to the front and
    // AddCategoryFromEntry compares the current page with it.
    m_categoryFrame = m_categories->ArticleCategoryFrame();
    m_categoryFrame->BeginUpdate();
    m_categoryFrame->BindDataSource();
    m_categoryFrame->EndUpdate();
    m_categories->BlogCategoryFrame()->BindDataSource();
    m_categoryPages->addTab(m_categoryFrame, QStringLiteral("All Categories"));
    m_categoryPages->addTab(m_categories->BlogCategoryFrame(), QStringLiteral("Blog Categories"));
    layout->addWidget(m_categoryPages, 1);
    m_categories->OnCategoriesChanged = [this](std::int32_t, const QString&) { MarkModified(); };
    // The chooser over the pages: the user's categories or one blog's. Without blog data both pages
    // stay reachable by their tabs.
    auto* tree = new TframSelectBlogListTree(page);
    // m_categoryTree is set only in this branch. ApplyCategoryNode uses it unchecked, so it may be
    // called only where the tree was kept, as both calls here do.
    if (tree->HasData()) {
        m_categoryTree = tree;
        tree->SetViewKind(14);
        tree->SetShowSelection(false);
        tree->resize(250, 350);
        tree->hide();
        m_categoryPopup = new TPvcxPopupEdit(page);
        m_categoryPopup->setObjectName(QStringLiteral("cbCategoryChooser"));
        m_categoryPopup->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
        m_categoryPopup->Properties()->SetPopupControl(tree);
        // The popup closes only on a node that selects a page; on any other node it stays open for
        // another choice.
        tree->OnChoose = [this] {
            if (ApplyCategoryNode())
                m_categoryPopup->CloseUp();
        };
        // Inserting at the pages' own index pushes them down, which puts the chooser between the
        // input row and the tabs.
        layout->insertWidget(layout->indexOf(m_categoryPages), m_categoryPopup);
        tree->LocateBlogList(-4);
        // Brings the box's text and the front page in line with the located node. The result is
        // not needed, as no popup is open to close.
        ApplyCategoryNode();
    } else {
        // The tree is already a child of the page and would otherwise stay there as a stray
        // widget.
        delete tree;
    }
    connect(add, &QPushButton::clicked, this, [this] { AddCategoryFromEntry(); });
    connect(m_categoryEntry, &QLineEdit::returnPressed, this, [this] { AddCategoryFromEntry(); });
}

// Shows the page that fits the tree's focused node and returns whether there was one. Type 3
// selects the user's own categories; types 10 to 13 and 15 select the blog page, narrowed to that
// node. A node of type 12 with id 7 calls SetViewMode(4, 7), while type 14 returns false and
// changes nothing.
bool TfrmPvJRichTextEditor::ApplyCategoryNode()
{
    TPvLkFocusedBlogList node;
    m_categoryTree->GetFocusedBlogList(node);
    const int type = node.ListType;
    if (type == 3) {
        m_categoryPages->setCurrentWidget(m_categoryFrame);
    } else if ((type >= 10 && type <= 13) || type == 15) {
        m_categories->BlogCategoryFrame()->SetViewMode(4, node.Id);
        m_categoryPages->setCurrentWidget(m_categories->BlogCategoryFrame());
    } else {
        return false;
    }
    // Reached only for an accepted node, so the box keeps naming the last node that selected a
    // page.
    m_categoryPopup->setProperty("nodeId", node.Id);
    m_categoryPopup->setText(node.Name);
    return true;
}

void TfrmPvJRichTextEditor::AddCategoryFromEntry()
{
    const QString name = m_categoryEntry->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(QStringLiteral("Category Name")), this);
        m_categoryEntry->setFocus();
        return;
    }
    bool added = false;
    // The page in front is the target, whether the chooser or a click on its tab brought it there.
    if (m_categoryPages->currentWidget() == m_categoryFrame) {
        added = m_categoryFrame->AddCategory(name) > 0;
    } else {
        TframBlogCategories* blogs = m_categories->BlogCategoryFrame();
        // Asked before adding, for the blog list the page is fixed to. A refusal leaves the typed
        // name in the box.
        if (!blogs->CanAddCategory(blogs->FixedBlogListId())) {
            ShowInfoMessage(QStringLiteral("This blog account does no support adding new category."), this);
            return;
        }
        added = blogs->AddCategoryNamed(name);
    }
    // A name that was not added stays in the box, so the user can correct it instead of typing it
    // again.
    if (added) {
        m_categoryEntry->clear();
        MarkModified();
    }
    m_categoryEntry->setFocus();
}

// Reads the tags back from the list widget, one record per row in the order shown, each with the
// same second value. An empty list gives an empty array.
TPvLkTagInfoArray TfrmPvJRichTextEditor::ChosenTags() const
{
    TPvLkTagInfoArray tags;
    for (int i = 0; i < m_tags->count(); ++i)
        tags.append({m_tags->item(i)->text(), 15});
    return tags;
}

