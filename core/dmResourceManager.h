#pragma once
// The one way to the two resource libraries (pictures and icons; provider tables and templates) and
// to a few per-user cache folders. Owned by the application controller.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>

class QIODevice;
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "system_service/PvSystemServiceIntf.h"

struct TPvQjFontEntryRec {
    QString Name;
    int Size = 0;
    std::uint32_t Color = 0;
};
struct TPvQjDefaultFontRec {
    TPvQjFontEntryRec Font1;
    TPvQjFontEntryRec Font2;
};

class TdmResourceManager {
public:
    // Binds the image library, the system resource library and the system service.
    TdmResourceManager();
    ~TdmResourceManager();
    TdmResourceManager(const TdmResourceManager&) = delete;
    TdmResourceManager& operator=(const TdmResourceManager&) = delete;

    bool IsThemeActive() const { return m_themeActive; }
    bool GetBlogCommentTemplate(TPvLkGetBlogCommentTemplateResultRec& result) { return GetBlogCommentTemplate(0, result); }
    // The page template of that kind (0 the comment browser's) written into the folder
    // "BlogCommentTemplate" of the per-user temporary folder; false when there is none.
    bool GetBlogCommentTemplate(int kind, TPvLkGetBlogCommentTemplateResultRec& result);
    static void SetDefaultFontMarker(TPvQjDefaultFontRec& font);
    // A refusal of the library shows its message; the list stays empty.
    void GetPingServiceProviders(TPvLkPingServiceProviderArray& providers);
    void GetTagLinkProviders(TPvLkTagLinkProviderArray& providers);
    void GetCacheDataFolder(bool createIt, QString& path);
    void GetCachedImagesFolder(bool createIt, QString& path);
    // Kind 0 writes picture 6, kind 1 picture 7 into folder; any other kind leaves path unchanged.
    void SaveImageToFolder(int kind, const QString& folder, QString& path);
    void LoadImage2(QIODevice* stream);
    void LoadImageResIcon0(QIODevice* stream) { CopyImage(0, stream); }
    void LoadImageResIcon1(QIODevice* stream) { CopyImage(1, stream); }
    void LoadImageResIcon2(QIODevice* stream) { CopyImage(2, stream); }
    void LoadImageResIcon4(QIODevice* stream) { CopyImage(4, stream); }
    void LoadImageResIcon5(QIODevice* stream) { CopyImage(5, stream); }
    void LoadImageResIcon7(QIODevice* stream) { CopyImage(7, stream); }
    void LoadImageResIcon8(QIODevice* stream) { CopyImage(8, stream); }

private:
    void CopyImage(int index, QIODevice* stream);

    pv::IntfPtr<IPvLkImageResIntf> m_imageRes;
    pv::IntfPtr<IPvLkSystemRes> m_systemRes;
    pv::IntfPtr<IPvSystemService> m_service;
    bool m_themeActive = false;
};
