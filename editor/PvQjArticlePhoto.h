#pragma once
// Pictures for articles from the four sources (a photo of the photo store, a picture of the
// article store, a local file, a web address), photo-store pictures kept as files in the
// "Photo Cache" folder, and downloaded web pictures stored in the photo store.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

using TPvQjGetDataFolderEvent = std::function<void(QString& folder)>;
using TPvQjGetWebPictureEvent = std::function<void(const QString& url, QString& localFile)>;

struct IPvQjArticlePhoto : IInterface {
    PV_INTERFACE(IPvQjArticlePhoto, IInterface, "{49C1482E-72A6-4860-AB46-8256C35458C4}")
    virtual void Reinitialize() = 0;
    // Nothing is written when the file is no readable picture.
    virtual void GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width) = 0;
    // A new picture number of the article store.
    virtual std::int32_t QueryArticleStore() = 0;
    virtual bool GetAlbumPicture(std::int32_t photoId, TPvQjArticlePictureRec& picture) = 0;
    virtual bool GetArticlePicture(std::int32_t id, TPvQjArticlePictureRec& picture) = 0;
    virtual bool GetLocalFilePicture(const QString& fileName, TPvQjArticlePictureRec& picture) = 0;
    virtual void GetWebPicture(const QString& url, TPvQjArticlePictureRec& picture) = 0;
    // Stores a downloaded picture under its address; false (and the file removed) when the file
    // is no picture that can be read.
    virtual bool StoreWebPicture(const QString& url, QString& fileName) = 0;
    virtual TPvQjGetDataFolderEvent GetOnGetDataFolder() = 0;
    virtual void SetOnGetDataFolder(const TPvQjGetDataFolderEvent& handler) = 0;
    virtual TPvQjGetWebPictureEvent GetOnGetWebPicture() = 0;
    virtual void SetOnGetWebPicture(const TPvQjGetWebPictureEvent& handler) = 0;
};

class TPvQjArticlePhoto final : public pv::InterfacedObject<IPvQjArticlePhoto> {
public:
    explicit TPvQjArticlePhoto(pv::IntfPtr<IPvQjDBTask> dbTask);

    // Forgets what it knows of the photo store (a new database or sign-in).
    void Reinitialize() override;
    void GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width) override;
    std::int32_t QueryArticleStore() override;
    bool GetAlbumPicture(std::int32_t photoId, TPvQjArticlePictureRec& picture) override;
    bool GetArticlePicture(std::int32_t id, TPvQjArticlePictureRec& picture) override;
    bool GetLocalFilePicture(const QString& fileName, TPvQjArticlePictureRec& picture) override;
    void GetWebPicture(const QString& url, TPvQjArticlePictureRec& picture) override;
    bool StoreWebPicture(const QString& url, QString& fileName) override;
    TPvQjGetDataFolderEvent GetOnGetDataFolder() override { return m_onGetDataFolder; }
    void SetOnGetDataFolder(const TPvQjGetDataFolderEvent& handler) override { m_onGetDataFolder = handler; }
    TPvQjGetWebPictureEvent GetOnGetWebPicture() override { return m_onGetWebPicture; }
    void SetOnGetWebPicture(const TPvQjGetWebPictureEvent& handler) override { m_onGetWebPicture = handler; }

    // The "Photo Cache" folder below the data folder (created when missing); empty without one.
    QString CacheFolder();

private:
    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    // Name, key and extension of photos already cached as files, by photo id.
    QHash<std::int32_t, TPvQjPhotoInfoRec> m_known;
    TPvQjGetDataFolderEvent m_onGetDataFolder;
    TPvQjGetWebPictureEvent m_onGetWebPicture;
};

// Picture file helpers shared by the picture code.
namespace PvQjPictureFile {
// The extension of the picture format found in the file's content ("jpg", "png", ...); empty when
// it holds no picture format we read.
QString DetectExtension(const QString& fileName);
// Gives the file the extension of its real format (the name may change); false when it holds no
// picture or cannot be renamed.
bool FixExtension(QString& fileName);
// A copy scaled down to fit the box (aspect kept, never enlarged) as PNG; empty when the picture
// cannot be read.
QByteArray Thumbnail(const QByteArray& image, int maxWidth, int maxHeight);
// Sets an attribute, matching its name without regard to case, or appends it.
void SetProperty(TPvQjHTMLPropertiesArray& properties, const QString& name, const QString& value);
} // namespace PvQjPictureFile
