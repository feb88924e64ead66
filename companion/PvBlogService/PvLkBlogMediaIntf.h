#pragma once
// Photos uploaded into blogs' media stores (wp.uploadFile, else metaWeblog.newMediaObject; Atom media
// on Atom blogs), as the photo manager binds them.
// Events run on the upload's own thread: receivers marshal them to their own thread.
#include "foundation/PvLkTypeSubSystem.h"

#include <functional>

struct TPvLkBlogInfoRec {
    std::int32_t AccountId = 0;
    QString BlogText;  // the blog's id at the server
    std::int32_t BlogId = 0;
    QString ApiUrl;    // the blog's XML-RPC address, or its Atom service document (http or https)
    QString BlogName;
    QString BlogUrl;
    TPvLkAccountAuthenticationRec Authentication;
    std::int32_t ApiKind = 0; // the publishing interface (PvBlogApi); 0 is XML-RPC
};

struct TPvLkBlogPhotoRec {
    TPvLkBlogInfoRec Blog;
    std::int32_t BlogId = 0;
    std::uint8_t TargetCode = 11;
    QString TempFile;
    QString FileExt;
    std::int32_t PhotoId = 0;
    QString PhotoHash;
    std::uint8_t OriginalSize = 1;
};
using TPvLkBlogPhotoArray = QList<TPvLkBlogPhotoRec>;

struct TPvLkUploadMediaFileRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::uint8_t SkipDuplicateCheck = 0;
    TPvLkBlogPhotoArray Photos;
};

// One photo's end: the request's action record with this photo's status.
struct TPvLkUploadMediaFileCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::uint8_t SkipDuplicateCheck = 0;
    TPvLkBlogPhotoRec Photo;
    QString PublicUrl;
    QString WebPhotoId;
};

struct TPvLkUploadMediaFileProgressRec {
    QString FileName;
    std::int32_t Value1 = 0;
    std::int32_t Percent = 0;
    std::int32_t Value2 = 0;
    std::int32_t PhotoId = 0;
};

using TPvLkBlogMediaCompleteEvent = std::function<void(TPvLkUploadMediaFileCompleteRec&)>;
using TPvLkBlogMediaProgressEvent = std::function<void(TPvLkUploadMediaFileProgressRec&)>;

struct IPvLkBlogMedia : IInterface {
    PV_INTERFACE(IPvLkBlogMedia, IInterface, "{FA3FD940-5497-47C0-8BBB-6FA189D29EAC}")
    virtual void SetOnUploadProgress(const TPvLkBlogMediaProgressEvent& handler) = 0;
    virtual void SetOnUploadComplete(const TPvLkBlogMediaCompleteEvent& handler) = 0;
    // The user's options file: the authorities of its "[BlogHosts] CAFile" are trusted for https
    // blogs besides the system's (certificates are always checked).
    virtual void SetSettingsFile(const QString& fileName) = 0;
    // Returns at once; every photo completes exactly once, in order. Releasing the object stops the
    // running uploads: the photos not yet sent complete with the abort status.
    virtual void UploadMediaFiles(const TPvLkUploadMediaFileRec& request) = 0;
};
