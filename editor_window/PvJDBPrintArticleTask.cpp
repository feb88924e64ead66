#include "editor_window/PvJDBPrintArticleTask.h"

#include "platform/Exception.h"

#include <QBuffer>

TPvJDBPrintArticleTask::TPvJDBPrintArticleTask(OpenTask openTask, pv::IntfPtr<IPvQjEditor> editor)
    : m_open(std::move(openTask)), m_editor(std::move(editor))
{
}

TPvJDBPrintArticleTask::~TPvJDBPrintArticleTask() = default;

void TPvJDBPrintArticleTask::Load(std::int32_t articleId)
{
    if (!m_db && m_open)
        m_db = m_open();
    if (!m_db)
        throw pv::Exception(QStringLiteral("The database cannot be opened for printing."));
    TPvQjDBArticleRec article;
    TPvQjExecResultRec result;
    const bool found = m_db->Article()->Load(articleId, article, result);
    std::lock_guard<std::mutex> guard(m_lock);
    m_loaded.reset();
    if (result.Failed)
        throw pv::Exception(result.Message);
    if (!found)
        throw pv::Exception(QStringLiteral("The entry no longer exists."));
    m_loaded = std::move(article);
}

std::int32_t TPvJDBPrintArticleTask::PrintArticle(const TPvJPrintOptionRec& options)
{
    TPvQjDBArticleRec article;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_loaded)
            throw pv::Exception(QStringLiteral("No entry is loaded for printing."));
        article = *m_loaded;
    }
    m_editor->Clear();
    if (!article.Content.isEmpty()) {
        QBuffer buffer(&article.Content);
        buffer.open(QIODevice::ReadOnly);
        m_editor->LoadContent(&buffer, false);
    } else {
        m_editor->InsertText(article.Text, false);
    }
    // The entry's own title and date head its pages.
    TPvJPrintOptionRec own = options;
    own.Title = article.Title;
    own.DateTime = article.ArticleDate;
    return m_editor->Print(own, false);
}

void TPvJDBPrintArticleTask::ThreadEnding()
{
    m_db = nullptr;
}
