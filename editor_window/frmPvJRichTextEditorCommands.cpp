// The editor window's command handlers: importing, exporting, inserting pictures and videos,
// the word count, the publish broadcasts and the title that follows the entry date.
#include "editor_window/frmPvJRichTextEditorParts.h"

bool TfrmPvJRichTextEditor::ImportFrom(const QString& fileName)
{
    if (!m_task)
        return false;
    if (!QFileInfo(fileName).isReadable()) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" cannot be read.").arg(fileName), this);
        return false;
    }
    bool done = false;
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
    selection.Files = {fileName};
    selection.Height = selection.Width = -1;
    Run([&] { m_task->InsertPictureSelection(selection, true); });
}

bool TfrmPvJRichTextEditor::InsertPictureFrom(std::uint8_t startPage)
{
    if (!m_task)
        return false;
    TPvJInsertPictureChoiceRec choice;
    if (!TfrmPvJWizardInsertAlbumPicture::Execute(this, startPage, choice))
        return false;
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Files = choice.Files;
    selection.Height = choice.Height;
    selection.Width = choice.Width;
    bool done = false;
    Run([&] {
        m_task->InsertPictureSelection(selection, true);
        m_task->RefreshView();
        done = true;
    });
    return done;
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
        // The post of that blog list takes the publication time and the categories it went out with.
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        if (pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList())
            posts->FindByBlogList(done.BlogListId, post);
        if (post) {
            post->SetPostDateTime(done.PublicationTime);
            TPvQjBlogCategoryArray categories;
            for (const TPvLkCategoryRec& c : done.Categories)
                categories.append({c.Id, c.Name});
            post->SetBlogCategories(categories);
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
