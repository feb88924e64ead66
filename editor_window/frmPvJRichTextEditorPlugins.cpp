// Plug-in functions of the editor window, the shared defaults and the form broadcasts.
#include "editor_window/frmPvJRichTextEditorParts.h"

// ---- plug-in functions ----

namespace {

// Sets an HTML attribute of a picture, names compared without regard to case.
void SetPluginPictureAttribute(TPvQjHTMLPropertiesArray& attributes, const QString& name, const QString& value)
{
    for (TPvQjHTMLPropertiesRec& a : attributes)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0) {
            a.Value = value;
            return;
        }
    attributes.append({name, value});
}

QIcon PluginImage(const QString& large, const QString& small)
{
    for (const QString& file : {large, small})
        if (!file.isEmpty() && QFileInfo::exists(file))
            return QIcon(file);
    return {};
}

} // namespace

void TfrmPvJRichTextEditor::BindPlugins(bool html)
{
    m_plugins = PvJNewEditorPluginHost();
    if (!m_plugins)
        return;
    int enabled = 0;
    const QString listFile = PvQjFileStorage ? PvQjFileStorage->FilePath(27) : QString();
    m_plugins->OnLoadEnabledList = [listFile, &enabled](QStringList& list) {
        if (listFile.isEmpty())
            list = TfrmPvQjOptions::DefaultPluginEnabledList();
        else
            TfrmPvQjOptions::ReadPluginEnabledList(listFile, list);
        enabled = int(list.size());
    };
    m_plugins->LoadEnabledList();
    m_plugins->OnLoadEnabledList = nullptr;
    if (enabled == 0) {
        m_plugins.reset(); // nothing to offer: no tab, no picture functions
        return;
    }
    m_plugins->OnLoadFailed = [this](const QStringList& failed) {
        ShowWarningMessage(QStringLiteral("Failed to load the following plugins: \r\n\r\n%1").arg(failed.join(QStringLiteral("\r\n"))),
                           this);
    };
    m_plugins->OnStringFunction = [this](const TPvFunctionPointer& f) { AddFunctionButton(f); };
    m_plugins->OnPictureFunction = [this](const TPvFunctionPointer& f) { AddFunctionButton(f); };
    m_bar->setTabVisible(m_pluginTab, html);
}

QAction* TfrmPvJRichTextEditor::PluginFunction(const QString& functionName) const
{
    return findChild<QAction*>(QStringLiteral("plugin:") + functionName, Qt::FindDirectChildrenOnly);
}

void TfrmPvJRichTextEditor::LoadFunctions(bool& loaded, void (IPvJEditorPluginHost::*registerFunctions)(),
                                          std::initializer_list<pv::CommandBarGroup*> groups)
{
    if (loaded || !m_plugins)
        return;
    loaded = true;
    pv::HourglassCursor hourglass;
    m_bar->setUpdatesEnabled(false);
    try {
        ((*m_plugins).*registerFunctions)();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
    }
    // A group shows only when it received buttons.
    for (pv::CommandBarGroup* g : groups)
        g->setVisible(!g->buttons().isEmpty());
    m_bar->setUpdatesEnabled(true);
}

void TfrmPvJRichTextEditor::LoadTextFunctions()
{
    LoadFunctions(m_textFunctionsLoaded, &IPvJEditorPluginHost::RegisterStringFunctions, {m_pluginInsert, m_pluginFormat});
    UpdateCommandState();
}

void TfrmPvJRichTextEditor::LoadPictureFunctions()
{
    // The picture context keeps its own groups; only the plug-in group hides when it has no function.
    LoadFunctions(m_pictureFunctionsLoaded, &IPvJEditorPluginHost::RegisterPictureFunctions, {m_pluginPicture});
}

void TfrmPvJRichTextEditor::AddFunctionButton(const TPvFunctionPointer& f)
{
    if (f.Category > 2)
        return;
    pv::CommandBarGroup* group = f.Category == 0 ? m_pluginInsert : f.Category == 1 ? m_pluginFormat : m_pluginPicture;
    // The large form unless the plug-in says otherwise; without it a small button, with or without text.
    auto place = [group](QAction* action, QMenu* menu, const std::uint8_t (&flags)[2]) {
        QToolButton* button = menu ? group->addDropDownButton(action, menu, flags[0] != 0)
                              : flags[0] ? group->addLargeButton(action)
                                         : group->addSmallButton(action, flags[1] != 0);
        if (!flags[0] && !flags[1] && !action->icon().isNull())
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    auto* action = new QAction(f.Caption.isEmpty() ? f.FunctionName : f.Caption, this);
    action->setObjectName(QStringLiteral("plugin:") + f.FunctionName);
    action->setToolTip(f.Hint.isEmpty() ? action->text() : f.Hint);
    action->setIcon(PluginImage(f.LargeImageFile, f.SmallImageFile));
    const std::uint8_t category = f.Category;
    const int index = f.Index;
    connect(action, &QAction::triggered, this, [this, category, index] {
        if (category == 2)
            RunPictureFunction(index);
        else
            RunTextFunction(category, index);
    });
    if (category < 2)
        m_pluginTextActions.append(action);
    if (f.GroupId.isEmpty()) {
        place(action, nullptr, f.Flags);
        return;
    }
    // Functions of one plug-in group share one sub-menu in this window.
    QMenu* menu = m_pluginGroups.value(f.GroupId);
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("pluginGroup:") + f.GroupId);
        auto* opener = new QAction(f.GroupCaption.isEmpty() ? f.GroupId : f.GroupCaption, this);
        opener->setToolTip(f.GroupHint.isEmpty() ? opener->text() : f.GroupHint);
        opener->setIcon(PluginImage(f.GroupLargeImageFile, f.GroupSmallImageFile));
        if (category < 2)
            m_pluginTextActions.append(opener);
        place(opener, menu, f.Flags);
        m_pluginGroups.insert(f.GroupId, menu);
    }
    menu->addAction(action);
}

void TfrmPvJRichTextEditor::RunTextFunction(std::uint8_t category, int index)
{
    if (!m_plugins)
        return;
    Run([&] {
        QString input;
        if (category == 1) {
            m_task->GetSelectedText(input);
            if (input.trimmed().isEmpty()) {
                ShowInfoMessage(QStringLiteral("Please select the text to be formatted."), this);
                return;
            }
        }
        QString result;
        m_plugins->CallStringFunction(index, input, result);
        if (result.trimmed().isEmpty())
            return;
        // A format function's result takes the selection's place; an insert function's goes to the caret.
        m_task->InsertText(result, false);
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::RunPictureFunction(int index)
{
    if (!m_plugins)
        return;
    Run([&] {
        TPvQjArticlePictureRec picture;
        if (!m_task->GetSelectedPicture(picture))
            return;
        // A picture of the entry names its file; one just placed has only its source.
        const QString file = picture.Info.LocalFile.isEmpty() ? picture.Info.Source : picture.Info.LocalFile;
        TPvPluginImageRec result;
        // A failed effect, a result outside the host's folder or one that is no picture: unchanged.
        if (!m_plugins->CallImageFunction(index, {file, picture.Info.Height, picture.Info.Width}, result) ||
            result.FileName.trimmed().isEmpty() || !QImageReader(result.FileName).canRead())
            return;
        // The result is a new picture of the entry in place of the selected one: stored as a photo of
        // its own now, since the plug-in's file goes with the window. Updating the old picture would
        // keep its stored photo, and the effect would be lost on saving.
        TPvQjArticlePictureRec replacement;
        replacement.Info = picture.Info;
        replacement.Info.Kind = 4;
        replacement.Info.PhotoId = 0;
        replacement.Info.Key.clear();
        replacement.Info.LocalFile = result.FileName;
        replacement.Info.Source = result.FileName;
        replacement.Info.Height = result.Height;
        replacement.Info.Width = result.Width;
        replacement.Info.OriginalHeight = replacement.Info.OriginalWidth = 0;
        TPvQjHTMLPropertiesArray& attributes = replacement.Info.Properties;
        SetPluginPictureAttribute(attributes, QStringLiteral("src"), result.FileName);
        SetPluginPictureAttribute(attributes, QStringLiteral("height"), QString::number(result.Height));
        SetPluginPictureAttribute(attributes, QStringLiteral("width"), QString::number(result.Width));
        m_task->InsertArticlePicture(replacement, true);
        m_task->RefreshView();
        ShowPictureContext(true);
    });
}

// ---- shared defaults and form broadcasts ----

std::int32_t TfrmPvJRichTextEditor::ArticleId() const
{
    if (!m_task)
        return 0;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    return p ? p->GetArticleId() : 0;
}

TframWebSearchTextBox* TfrmPvJRichTextEditor::ActiveSearchBox() const
{
    if (auto* browser = qobject_cast<TframSearchBrowser*>(m_pages->currentWidget()); browser && browser->framWebSearchTextBox)
        return browser->framWebSearchTextBox;
    return m_searchBox;
}

void TfrmPvJRichTextEditor::MarkDefaultActions()
{
    for (QAction* a : m_insertPictureDefaults->actions())
        a->setChecked(a->data().toInt() == m_insertPictureAction);
    for (QAction* a : m_searchDefaults->actions())
        a->setChecked(a->data().toInt() == m_searchService);
}

void TfrmPvJRichTextEditor::SetDefaultInsertPictureAction(std::uint8_t code)
{
    m_insertPictureAction = pvew::InsertPictureActionOf(code);
    if (PvQjFileStorage)
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).SetDefaultInsertPicAction(code);
    MarkDefaultActions();
    const QScopedValueRollback<bool> sending(m_broadcasting, true);
    PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_INSERT_PICTURE, ArticleId(), code);
}

void TfrmPvJRichTextEditor::SetDefaultSearchService(std::int16_t service)
{
    m_searchService = pvew::SearchServiceOf(service);
    TPvJSearchManager().SetDefaultSearchEngine(m_searchService);
    MarkDefaultActions();
    ActiveSearchBox()->SetSearchEngine(m_searchService);
    const QScopedValueRollback<bool> sending(m_broadcasting, true);
    PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_SEARCH_SERVICE, ArticleId(), m_searchService);
}

void TfrmPvJRichTextEditor::FormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (m_destroying || m_broadcasting)
        return;
    if (msg == MSG_BROADCAST_DEFAULT_INSERT_PICTURE) {
        // Windows of the same stored entry keep their own; new entries have no id to compare.
        const std::int32_t id = ArticleId();
        if (id > 0 && id == wParam)
            return;
        m_insertPictureAction = pvew::InsertPictureActionOf(lParam);
        MarkDefaultActions();
    } else if (msg == MSG_BROADCAST_DEFAULT_SEARCH_SERVICE) {
        const std::int16_t service = pvew::SearchServiceOf(lParam);
        if (service == m_searchService)
            return;
        m_searchService = service;
        MarkDefaultActions();
        ActiveSearchBox()->SetSearchEngine(service);
    }
}

bool TfrmPvJRichTextEditor::event(QEvent* event)
{
    if (event->type() == TPvJFormMessageEvent::EventType()) {
        const auto* m = static_cast<TPvJFormMessageEvent*>(event);
        FormMessage(m->Msg, m->WParam, m->LParam);
        return true;
    }
    return QMainWindow::event(event);
}
