#include "editor_window/PvJThreadPrint.h"

#include "core/db/dmQessikDB.h"
#include "editor_window/PvJDBPrintArticleTask.h"

#include "editor/print/PvQjPrinterProvider.h"
#include "platform/Exception.h"
#include "platform/MessageWindow.h"
#include "platform/ThreadPrimitives.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

TPvJThreadPrint* PvJThreadPrint = nullptr;

namespace {

constexpr int kPrintMessage = 1;
constexpr int kFailedMessage = 2;

QString FailureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const pv::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure.");
    }
}

} // namespace

TPvJThreadPrint::TPvJThreadPrint()
    : m_wake(std::make_unique<pv::Event>(false, false))
    , m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("PrintThread")))
{
    m_window->setHandler(kPrintMessage, [this](const pv::Message&) -> qintptr { return PrintCurrentArticle() ? 1 : 0; });
    m_window->setHandler(kFailedMessage, [this](const pv::Message& m) -> qintptr {
        if (const auto* failure = m.payloadAs<TPvJPrintFailureRec>())
            ReportFailure(*failure);
        return 0;
    });
    m_thread = std::thread([this] { Execute(); });
}

TPvJThreadPrint::~TPvJThreadPrint()
{
    m_stopping = true;
    // A worker waiting in a send is released at once; it then sees the stopping flag.
    m_window->close();
    m_wake->set();
    m_thread.join();
}

void TPvJThreadPrint::SetArticleTask(std::shared_ptr<IPvJPrintArticleTask> task)
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    if (m_task)
        m_retired.push_back(m_task);
    m_task = std::move(task);
    m_sessionTask = false;
}

void TPvJThreadPrint::AddBatch(const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& options)
{
    if (titles.isEmpty())
        return;
    EnsureSessionTask();
    if (m_queue.AddBatch(titles, options) != 0)
        Signal();
}

void TPvJThreadPrint::EnsureSessionTask()
{
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        if (m_task && !m_sessionTask)
            return; // one handed over by the caller stays
        // Another database signed in since: the old session's task cannot read it.
        if (m_sessionTask && dmQessikDB && m_sessionToken.Value1 == dmQessikDB->DBAuthenticateToken.Value1
            && m_sessionToken.Value2 == dmQessikDB->DBAuthenticateToken.Value2)
            return;
    }
    auto task = TPvJDBPrintArticleTask::ForSession();
    if (!task)
        return; // no database: the entries fail by name when their turn comes
    std::lock_guard<std::mutex> guard(m_taskLock);
    m_sessionToken = task->SessionToken();
    // Kept to the end: the worker may still hold it, and it must go on this thread.
    if (m_task)
        m_retired.push_back(m_task);
    m_task = std::move(task);
    m_sessionTask = true;
}

std::shared_ptr<IPvJPrintArticleTask> TPvJThreadPrint::CurrentTask()
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    if (!m_task)
        throw pv::Exception(QStringLiteral("No article task is set for printing."));
    return m_task;
}

void TPvJThreadPrint::Signal()
{
    m_wake->set();
}

void TPvJThreadPrint::SetOnPrintFailed(std::function<void(const TPvJPrintFailureRec&)> handler)
{
    m_onFailed = std::move(handler);
}

bool TPvJThreadPrint::IsWorking()
{
    return m_busy || m_queue.HasTasks();
}

void TPvJThreadPrint::Execute()
{
    pv::setThreadName(QStringLiteral("PrintThread"));
    while (!m_stopping) {
        m_wake->waitFor();
        if (m_stopping)
            break;
        m_busy = true;
        try {
            DrainQueue();
        } catch (...) {
            // Only the queue itself can fail here; what it holds stays for the next wake.
            qWarning("PrintThread: %s", qPrintable(FailureText(std::current_exception())));
        }
        m_busy = false;
    }
    std::lock_guard<std::mutex> guard(m_taskLock);
    if (m_task)
        m_task->ThreadEnding();
}

void TPvJThreadPrint::DrainQueue()
{
    while (!m_stopping && m_queue.HasTasks()) {
        TPvJArticleTitleInfoArray titles;
        TPvJPrintOptionRec options;
        const std::int32_t batchId = m_queue.GetFirstBatch(titles, options);
        if (batchId == 0)
            return;
        std::int32_t pages = 0;
        m_activeOptions = options;
        for (const TPvJArticleTitleInfoRec& entry : titles) {
            if (m_stopping)
                return; // the rest of the batch stays queued
            m_activeArticleId = entry.ArticleId;
            m_activeTitle = entry.Title;
            if (options.ContinueNumbering)
                m_activeOptions.StartPage += pages;
            m_activePages = 0;
            bool loaded = false;
            QString failure;
            try {
                // The entry prints through the task that loaded it, should another be handed over meanwhile.
                m_activeTask = CurrentTask();
                m_activeTask->Load(entry.ArticleId);
                loaded = true;
            } catch (...) {
                failure = FailureText(std::current_exception());
            }
            if (loaded) {
                const pv::SendResult sent = m_window->target().send(kPrintMessage);
                if (sent.dropped())
                    return; // shutting down
            } else {
                m_window->target().post(kFailedMessage, 0, 0, TPvJPrintFailureRec{entry.ArticleId, entry.Title, failure});
            }
            // A failed entry printed nothing: numbering goes on from the last printed one.
            pages = m_activePages;
            m_queue.SetTaskStatus(batchId, entry.ArticleId, 0);
        }
        m_queue.DeleteBatch(batchId);
    }
}

bool TPvJThreadPrint::PrintCurrentArticle()
{
    TPvJPrintOptionRec options = m_activeOptions;
    QString reserved;
    try {
        const std::shared_ptr<IPvJPrintArticleTask> task = m_activeTask ? m_activeTask : CurrentTask();
        options.Title = m_activeTitle.isEmpty() ? options.Title : m_activeTitle;
        TPvQjPrinterProvider::ResolvePdfFile(options);
        reserved = options.OutputFile == m_activeOptions.OutputFile ? QString() : options.OutputFile;
        m_activePages = task->PrintArticle(options);
        return true;
    } catch (...) {
        m_activePages = 0;
        // A file reserved for this entry and left empty goes again.
        if (!reserved.isEmpty() && QFileInfo(reserved).size() == 0)
            QFile::remove(reserved);
        ReportFailure({m_activeArticleId, m_activeTitle, FailureText(std::current_exception())});
        return false;
    }
}

void TPvJThreadPrint::ReportFailure(const TPvJPrintFailureRec& failure)
{
    if (m_onFailed)
        m_onFailed(failure);
    else
        qWarning("Printing \"%s\" failed: %s", qPrintable(failure.Title), qPrintable(failure.Message));
}
