// Blog-media uploads: one thread per request, one upload per photo: wp.uploadFile where the blog
// offers it, else metaWeblog.newMediaObject; Atom media on Atom blogs.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogHosts.h"
#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "web_service_base/PvRpcCaller.h"

#include "platform/LibraryExport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace {

// ErrorCode is 1 for every failure set through here, and the callers below all pass the same error
// class, so only the message tells one failure from another.
void setFailed(TPvLkExecutionStatusRec& status, const QString& errorClass, const QString& message)
{
    status.Success = false;
    status.ErrorCode = 1;
    status.ErrorClass = errorClass;
    status.ErrorMessage = message;
}

// Each UploadMediaFiles call becomes a Job with its own thread and its own caller; the photos of
// one request go up one after another, while separate requests overlap. m_lock is held only to
// copy or change shared fields and the job list, not during a transfer or an event.
class TPvLkBlogMedia final : public pv::InterfacedObject<IPvLkBlogMedia> {
public:
    ~TPvLkBlogMedia() override
    {
        // Set before the calls are cancelled, so that a thread whose transfer breaks off already
        // finds the flag and reports an abort instead of a server error.
        m_stopping = true;
        std::list<std::unique_ptr<Job>> jobs;
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (auto& job : m_jobs)
                job->caller.Cancel();
            // The list is taken out so that the joins run without the lock. The ending threads
            // still need m_lock to fetch the completion handler for their remaining photos, and
            // joining while holding it would deadlock.
            jobs.swap(m_jobs);
        }
        for (auto& job : jobs)
            job->thread.join();
    }

    void SetOnUploadProgress(const TPvLkBlogMediaProgressEvent& handler) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_onProgress = handler;
    }
    void SetOnUploadComplete(const TPvLkBlogMediaCompleteEvent& handler) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_onComplete = handler;
    }

    void SetSettingsFile(const QString& fileName) override
    {
        // The file is read before the lock is taken, so running uploads do not wait for the disk.
        // They pick up the new authority file with their next photo.
        const QString caFile = TPvLkBlogHostTable::Load(fileName).CAFile();
        std::lock_guard<std::mutex> g(m_lock);
        m_caFile = caFile;
    }

    void UploadMediaFiles(const TPvLkUploadMediaFileRec& request) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        // finished uploads are joined here, the running ones by the destructor
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            // Joining under m_lock cannot deadlock here, because a thread sets finished after its
            // last use of the lock. The join must come before the erase: destroying a std::thread
            // that is still joinable terminates the program.
            if ((*it)->finished) {
                (*it)->thread.join();
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
        auto job = std::make_unique<Job>();
        Job* raw = job.get();
        m_jobs.push_back(std::move(job));
        // The request is captured by value, since the caller's record may be gone before the
        // thread ends. The thread is assigned under the lock, so even a job that finishes at once
        // is not joined or erased before its thread member is set.
        raw->thread = std::thread([this, raw, request] { run(*raw, request); });
    }

private:
    // Owned by m_jobs and used by reference on its own thread, so it has to stay in place until
    // that thread is joined.
    struct Job {
        TPvRpcCaller caller;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void run(Job& job, const TPvLkUploadMediaFileRec& request)
    {
        for (const TPvLkBlogPhotoRec& photo : request.Photos) {
            TPvLkUploadMediaFileCompleteRec done;
            done.TaskAction = request.TaskAction;
            // Every photo starts from a fresh status, so nothing that arrived in the request's
            // action record shows up in a photo's result.
            done.TaskAction.ExecutionStatus = TPvLkExecutionStatusRec{};
            done.Value1 = request.Value1;
            done.Value2 = request.Value2;
            done.SkipDuplicateCheck = request.SkipDuplicateCheck;
            done.Photo = photo;
            // Checked per photo: if the object is released during the second of three photos, the
            // third still completes, with the abort status and without a call to the server.
            if (m_stopping)
                SetAbortedStatus(done.TaskAction.ExecutionStatus);
            else
                try {
                    upload(job, request, photo, done);
                } catch (const std::exception& e) {
                    // The failure is kept to this photo and the loop goes on with the next one.
                    setFailed(done.TaskAction.ExecutionStatus, kEPvServerError, QString::fromUtf8(e.what()));
                }
            TPvLkBlogMediaCompleteEvent handler;
            {
                // The handler is copied and then called without the lock, so it may itself set
                // handlers or start another upload on this object.
                std::lock_guard<std::mutex> g(m_lock);
                handler = m_onComplete;
            }
            if (handler)
                handler(done);
        }
        // Must stay the last step, after the final completion event: from here on the job may be
        // joined and erased.
        job.finished = true;
    }

    void upload(Job& job, const TPvLkUploadMediaFileRec& request, const TPvLkBlogPhotoRec& photo,
                TPvLkUploadMediaFileCompleteRec& done)
    {
        TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
        const QUrl url(photo.Blog.ApiUrl);
        const QString scheme = url.scheme().toLower();
        // An address written without a scheme parses with an empty host and is refused here too,
        // before the file is looked at.
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            // User name and password embedded in the address are kept out of the message.
            setFailed(status, kEPvServerError, QStringLiteral("The blog address %1 is not an http or https address.")
                                                   .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
            return;
        }
        const QFileInfo file(photo.TempFile);
        if (!file.isFile() || !file.isReadable()) {
            setFailed(status, kEPvServerError, QStringLiteral("The file %1 cannot be read.").arg(photo.TempFile));
            return;
        }
        TPvRpcCaller& caller = job.caller;
        {
            std::lock_guard<std::mutex> g(m_lock);
            caller.CAFile = m_caFile;
        }
        caller.SetAddress(url);
        // The request and photo are captured by reference because both outlive the transfer, but
        // the file name by value. The callback returns false once the destructor has begun. Each
        // photo that reaches its transfer installs its own callback over the previous one.
        caller.SetOnProgress([this, &request, &photo, name = file.fileName()](int& percent) {
            TPvLkBlogMediaProgressEvent handler;
            {
                std::lock_guard<std::mutex> g(m_lock);
                handler = m_onProgress;
            }
            if (handler) {
                // Filled by position: the percentage stands between the two request values, and
                // all are 32-bit integers, so a swap would compile unnoticed.
                TPvLkUploadMediaFileProgressRec progress{name, request.Value1, percent, request.Value2, photo.PhotoId};
                handler(progress);
            }
            return !m_stopping.load();
        });

        const QString mimeType = TPvLkBlogXmlRpc::MimeTypeOf(photo.FileExt.isEmpty() ? file.suffix() : photo.FileExt);
        if (photo.Blog.ApiKind == PvBlogApi::AtomPub || photo.Blog.ApiKind == PvBlogApi::GData) {
            const TPvLkBlogEndpointRec endpoint{photo.Blog.ApiKind, photo.Blog.ApiUrl, photo.Blog.BlogText,
                                                photo.Blog.Authentication.UserName, photo.Blog.Authentication.Password};
            try {
                // WebPhotoId stays empty on this path. Exceptions other than EPvBlogCallError pass
                // on to run, which records them as the photo's failure.
                done.PublicUrl = PvLkNewBlogProtocol(endpoint, caller, m_stopping)->UploadFile(photo.TempFile, mimeType);
            } catch (const EPvBlogCallError& e) {
                if (m_stopping || e.code() == PvBlogError::Aborted)
                    SetAbortedStatus(status);
                else
                    setFailed(status, kEPvServerError, e.message());
            }
            return;
        }
        // Builds the whole call anew for each method name, as both methods take the same
        // parameters in the same order: blog id, user, password, media struct.
        const auto newMedia = [&](const QString& method) {
            pv::IntfPtr<IPvRpcFunction> function = PvXmlRpc::NewFunction();
            function->SetMethodName(method);
            function->AddItemString(TPvXmlRpcCommon::EncodeText(photo.Blog.BlogText));
            function->AddItemString(TPvXmlRpcCommon::EncodeText(photo.Blog.Authentication.UserName));
            function->AddItemString(TPvXmlRpcCommon::EncodeText(photo.Blog.Authentication.Password));
            pv::IntfPtr<IPvRpcStruct> media = PvXmlRpc::NewStruct();
            media->AddItem(QStringLiteral("name"), file.fileName());
            media->AddItem(QStringLiteral("type"), mimeType);
            media->AddItemBase64FromFile(QStringLiteral("bits"), photo.TempFile);
            function->AddItemStruct(media.get());
            pv::IntfPtr<IPvRpcResult> result;
            caller.SetAddress(url);
            caller.Execute(function, result);
            return result;
        };

        pv::IntfPtr<IPvRpcResult> result;
        try {
            result = newMedia(QStringLiteral("wp.uploadFile"));
            // Only a fault that points to a missing method leads to the second try. With fault
            // code -32601 the photo is sent again through metaWeblog.newMediaObject; a fault such
            // as "Incorrect password" is kept and reported.
            if (result && result->IsError() && !offered(*result))
                result = newMedia(QStringLiteral("metaWeblog.newMediaObject"));
        } catch (const std::exception&) {
            // The caller's own account of the failure comes first. A stop replaces it with the
            // abort status, and the general message is used only when the caller recorded no
            // failure.
            caller.GetExecutionStatus(status);
            if (m_stopping)
                SetAbortedStatus(status);
            else if (status.Success)
                setFailed(status, kEPvServerError, QStringLiteral("The blog server cannot be reached."));
            return;
        }
        if (!result || result->IsError()) {
            setFailed(status, kEPvServerError, result ? result->GetErrorMessage() : QStringLiteral("The blog server gave no answer."));
            return;
        }
        IPvRpcStruct* answer = result->IsStruct() ? result->GetStruct() : nullptr;
        if (!answer || !answer->HasKey(QStringLiteral("url"))) {
            setFailed(status, kEPvServerError, QStringLiteral("The blog server did not return the address of the photo."));
            return;
        }
        // Nothing writes the status on the successful path, so it keeps the default that run gave
        // it.
        done.PublicUrl = answer->GetKey(QStringLiteral("url"))->GetText();
        // The id is preferred and the file name is the fallback. An answer with neither still
        // counts as a success, with WebPhotoId left empty.
        if (answer->HasKey(QStringLiteral("id")))
            done.WebPhotoId = answer->GetKey(QStringLiteral("id"))->GetString();
        else if (answer->HasKey(QStringLiteral("file")))
            done.WebPhotoId = answer->GetKey(QStringLiteral("file"))->GetText();
    }

    // False when the fault says the server has no such method (the blog is no WordPress blog).
    static bool offered(IPvRpcResult& fault)
    {
        // Built once and shared by all upload threads; the language makes the first initialization
        // of a local static thread-safe.
        static const QRegularExpression missing(QStringLiteral("(does not exist|not found|unknown|not supported|unsupported)"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Either sign is enough: code -32601 with any text, or another code whose message contains
        // one of the phrases in any letter case.
        return fault.GetErrorCode() != QLatin1String("-32601") && !missing.match(fault.GetErrorMessage()).hasMatch();
    }

    std::mutex m_lock; // guards the handlers, the authority file and the job list
    QString m_caFile;
    TPvLkBlogMediaCompleteEvent m_onComplete;
    TPvLkBlogMediaProgressEvent m_onProgress;
    std::list<std::unique_ptr<Job>> m_jobs;
    // Atomic because the upload threads read it without m_lock; once set it is not cleared.
    std::atomic<bool> m_stopping{false};
};

} // namespace

// A new object on every call.
PV_EXPORT void GetBlogMedia(IInterface** intf)
{
    // Handlers, authority file and jobs belong to the single object, so settings made on one do
    // not reach another.
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkBlogMedia>()); });
}
