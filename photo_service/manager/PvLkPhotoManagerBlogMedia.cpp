// The photo manager: a request's blog photos handed to the blog service library at once.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// The blog photos of one request through the blog service library. Its completions are taken
// up here, on the upload thread, one per photo; the slot is given back after the last one.
void TPvLkPhotoManager::finishBlogPhoto(TPvLkUploadMediaFileCompleteRec& done, std::uint8_t photoUpload)
{
    const UploadOrigin origin{photoUpload, done.Value1, done.Value2, done.Photo.OriginalSize, done.Photo.PhotoHash};
    PvPhotoTempCopy::Remove(done.Photo.TempFile);
    TPvLkPMUploadPhotoCompleteRec out;
    out.TaskAction = done.TaskAction;
    out.TaskAction.TaskIntf = nullptr;
    out.PhotoId = done.Photo.PhotoId;
    out.TargetId = done.Photo.BlogId;
    if (out.TaskAction.ExecutionStatus.Success) {
        TPvLkPhotoPostRec post;
        post.PhotoId = done.Photo.PhotoId;
        post.WebPhotoId = done.WebPhotoId;
        post.WebAddress = done.PublicUrl;
        post.WebAddressHash = addressHash(done.PublicUrl);
        post.TargetId = done.Photo.Blog.BlogId;
        post.UploadMethod = PvPhotoUploadMethod::Blog;
        if (!origin.OriginalSize)
            post.PhotoHash = origin.PhotoHash;
        storeUpload(out, post);
    }
    finishUpload(origin, out, done.PublicUrl);
}

// A photo of a hand-over that ends here, before the blog service library has it.
TPvLkUploadMediaFileCompleteRec TPvLkPhotoManager::mediaDone(const TPvLkUploadMediaFileRec& request, const TPvLkBlogPhotoRec& photo)
{
    TPvLkUploadMediaFileCompleteRec done;
    done.TaskAction = request.TaskAction;
    done.Value1 = request.Value1;
    done.Value2 = request.Value2;
    done.Photo = photo;
    return done;
}

void TPvLkPhotoManager::abortBlogPhotos(const TPvLkUploadMediaFileRec& request, std::uint8_t photoUpload)
{
    for (const TPvLkBlogPhotoRec& photo : request.Photos) {
        TPvLkUploadMediaFileCompleteRec done = mediaDone(request, photo);
        FillAbortStatus(done.TaskAction);
        finishBlogPhoto(done, photoUpload);
    }
}

void TPvLkPhotoManager::runBlogMediaUpload(BlogMediaEntry& e)
{
    TPvLkUploadMediaFileRec& request = e.Request;
    const auto finish = [this, photoUpload = e.PhotoUpload](TPvLkUploadMediaFileCompleteRec& done) { finishBlogPhoto(done, photoUpload); };
    if (isCancelled(e.TaskId)) {
        abortBlogPhotos(request, e.PhotoUpload);
        return m_upload.ReleaseSlot({});
    }
    for (int i = request.Photos.size() - 1; i >= 0; --i) {
        const TPvLkBlogPhotoRec& photo = request.Photos[i];
        if (finishedMeanwhile(originOf(request, photo, e.PhotoUpload), request.TaskAction, photo.PhotoId, photo.Blog.BlogId,
                              PvPhotoUploadMethod::Blog)) {
            PvPhotoTempCopy::Remove(photo.TempFile);
            request.Photos.removeAt(i);
        }
    }
    if (request.Photos.isEmpty())
        return m_upload.ReleaseSlot({});
    auto run = std::make_shared<BlogMediaRun>();
    run->TaskId = e.TaskId;
    run->SubTaskId = e.SubTaskId;
    pv::IntfPtr<IPvLkBlogMedia> media;
    try {
        media = pv::bindExport<IPvLkBlogMedia>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogMedia"));
        if (!media)
            throw pv::Exception(QStringLiteral("The blog service library gave no media uploader."));
    } catch (const pv::Exception& ex) {
        for (const TPvLkBlogPhotoRec& photo : request.Photos) {
            TPvLkUploadMediaFileCompleteRec done = mediaDone(request, photo);
            fillFailure(done.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
            finish(done);
        }
        return m_upload.ReleaseSlot({});
    }
    {
        // a blog with a private certificate is trusted through the user's blog host settings
        std::lock_guard<std::mutex> lock(m_settingsLock);
        media->SetSettingsFile(m_serviceSettingsFile);
    }
    media->SetOnUploadComplete([run](TPvLkUploadMediaFileCompleteRec& done) {
        std::lock_guard<std::mutex> lock(run->Lock);
        run->Done.push_back(done);
        run->Changed.notify_all();
    });
    media->SetOnUploadProgress([this](TPvLkUploadMediaFileProgressRec& p) {
        TPvLkPMUploadPhotoProgressRec out{p.FileName, p.Value1, p.Percent, p.Value2, 0};
        if (auto h = eventOf(m_onUploadProgress))
            h(out);
    });
    {
        std::lock_guard<std::mutex> lock(m_blogLock);
        m_blogMedia = media; // the latest one is kept until it is released
    }
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        m_blogRun = run;
    }
    if (isCancelled(e.TaskId) || m_stop.load())
        run->Cancel = true;
    media->UploadMediaFiles(request);
    int finished = 0;
    while (finished < request.Photos.size()) {
        std::unique_lock<std::mutex> lock(run->Lock);
        run->Changed.wait(lock, [&] { return !run->Done.empty() || run->Cancel; });
        if (run->Done.empty()) {
            // Letting the uploader go stops it: the photos not yet sent end aborted.
            run->Cancel = false;
            lock.unlock();
            {
                std::lock_guard<std::mutex> blogLock(m_blogLock);
                if (m_blogMedia.get() == media.get())
                    m_blogMedia = nullptr;
            }
            media = nullptr;
            continue;
        }
        TPvLkUploadMediaFileCompleteRec done = run->Done.front();
        run->Done.pop_front();
        lock.unlock();
        finish(done);
        ++finished;
    }
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        m_blogRun = nullptr;
    }
    m_upload.ReleaseSlot({});
}

} // namespace PvPhotoManager::Internal
