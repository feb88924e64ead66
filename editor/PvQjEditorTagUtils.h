#pragma once
// Tag texts of editor items: ordered name=value pairs joined by "|" (quoted when a pair holds "|" or
// a quote). Pictures, links, emoticons and videos carry them; older documents' bracketed forms convert.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "platform/Exception.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

class EConvertError : public pv::Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EConvertError"); }
};

using TPvQjEditorTagType = std::uint8_t;

enum : TPvQjEditorTagType {
    ttNone = 0, ttImgLocalAlbum, ttImgOnlineAlbum, ttImgLocalLink, ttImgWebLink, ttImgInvalid,
    ttLinkURL, ttLinkFile, ttLinkBookmark, ttLinkEmail, ttLinkOrigin, ttEmoEmbed, ttEmoLink, ttVideoLink
};

struct IPvQjEditorTagUtils : IInterface {
    PV_INTERFACE(IPvQjEditorTagUtils, IInterface, "{7A4411CE-9EB1-4462-9E2C-A195DA587223}")
    virtual int GetCount() = 0;
    virtual QString GetName(int index) = 0;
    virtual QString GetValueFromIndex(int index) = 0;
    virtual TPvQjEditorTagType GetTagType() = 0;
    virtual QString GetString(const QString& name) = 0;
    virtual QString GetStringAt(int index) = 0;
    virtual bool GetBoolean(const QString& name) = 0;
    virtual bool GetBooleanAt(int index) = 0;
    virtual int GetInteger(const QString& name, int defaultValue) = 0;
    virtual int GetIntegerAt(int index, int defaultValue) = 0;
    virtual void SetString(const QString& name, const QString& value) = 0;
    virtual void SetStringAt(int index, const QString& value) = 0;
    virtual void SetBoolean(const QString& name, bool value) = 0;
    virtual void SetBooleanAt(int index, bool value) = 0;
    virtual void SetInteger(const QString& name, int value) = 0;
    virtual void SetIntegerAt(int index, int value) = 0;
    virtual int GetPhotoId() = 0;
    virtual int GetPictureId() = 0;
    virtual QString BuildPictureTag(const TPvQjArticlePictureRec& picture) = 0;
    virtual bool LoadPictureTag(const QString& text) = 0;
    virtual QString GetVideoURL() = 0;
    virtual int GetVideoHeight() = 0;
    virtual int GetVideoWidth() = 0;
    virtual QString BuildVideoTag(const QString& url, int height, int width) = 0;
    virtual void SetTagText(const QString& text) = 0;
    virtual QString BuildEmoticonTag(IPvQjEmoticonInfo* emoticon) = 0;
    virtual void LoadEmoticonTag(const QString& text) = 0;
    virtual QString BuildHyperlinkTag(const TPvQjHyperlinkInfoRec& link) = 0;
    virtual void LoadHyperlinkTag(const QString& text) = 0;
    virtual void GetHyperlinkTarget(QString& href, std::uint8_t& kind) = 0;
};

// What a picture item shows, as its holder keeps it.
struct TPvQjPictureItemView {
    QString Tag;         // the picture's own tag
    bool Linked = false; // the picture stands on a link
    QString LinkTag;     // that link's tag
    QString LinkHref;    // the link's address where the holder keeps it apart from the tag; empty: the tag's
    QString Source;      // the picture's address where the holder keeps it apart from the tag; empty: the tag's
    int Height = 0;      // displayed size; 0 where unknown
    int Width = 0;
    int OriginalHeight = 0; // the picture's own size
    int OriginalWidth = 0;
};

class TPvQjEditorTagUtilsClass : public pv::InterfacedObject<IPvQjEditorTagUtils> {
public:
    int GetCount() override { return int(m_pairs.size()); }
    QString GetName(int index) override;
    QString GetValueFromIndex(int index) override;
    TPvQjEditorTagType GetTagType() override;
    QString GetString(const QString& name) override;
    QString GetStringAt(int index) override { return GetValueFromIndex(index); }
    bool GetBoolean(const QString& name) override { return TagTextToBool(GetString(name)); }
    bool GetBooleanAt(int index) override { return TagTextToBool(GetValueFromIndex(index)); }
    int GetInteger(const QString& name, int defaultValue) override;
    int GetIntegerAt(int index, int defaultValue) override;
    void SetString(const QString& name, const QString& value) override;
    void SetStringAt(int index, const QString& value) override;
    void SetBoolean(const QString& name, bool value) override { SetString(name, BoolToTagText(value, 0)); }
    void SetBooleanAt(int index, bool value) override { SetStringAt(index, BoolToTagText(value, 0)); }
    void SetInteger(const QString& name, int value) override { SetString(name, QString::number(value)); }
    void SetIntegerAt(int index, int value) override { SetStringAt(index, QString::number(value)); }
    int GetPhotoId() override { return GetInteger(QStringLiteral("pvtdbpid"), 0); }
    int GetPictureId() override { return GetInteger(QStringLiteral("pvtpid"), 0); }
    QString BuildPictureTag(const TPvQjArticlePictureRec& picture) override;
    bool LoadPictureTag(const QString& text) override;
    QString GetVideoURL() override { return GetString(QStringLiteral("videoURL")); }
    int GetVideoHeight() override { return GetInteger(QStringLiteral("videoHeight"), 0); }
    int GetVideoWidth() override { return GetInteger(QStringLiteral("videoWidth"), 0); }
    QString BuildVideoTag(const QString& url, int height, int width) override;
    void SetTagText(const QString& text) override { AssignTagText(text); }
    QString BuildEmoticonTag(IPvQjEmoticonInfo* emoticon) override;
    void LoadEmoticonTag(const QString& text) override;
    QString BuildHyperlinkTag(const TPvQjHyperlinkInfoRec& link) override;
    void LoadHyperlinkTag(const QString& text) override;
    void GetHyperlinkTarget(QString& href, std::uint8_t& kind) override;

    void AssignTagText(const QString& text);
    QString GetTagText() const;
    QString GetShortcut() { return GetString(QStringLiteral("shortcut")); }
    std::uint8_t GetPictureKind();
    // Makes text current; 1 pictures, 0 links, 2 everything else.
    int GetItemCategory(const QString& text);
    bool IsEmoticonTag();
    static QString TagTypeName(TPvQjEditorTagType code);
    static TPvQjEditorTagType TagTypeFromName(const QString& name);
    static QString BoolToTagText(bool value, int style);
    // Throws EConvertError for any text but the six accepted ones.
    static bool TagTextToBool(const QString& text);
    // Legacy picture conversion as pairs; false when text is no legacy picture text.
    static bool ConvertLegacyPicture(const QString& text, QList<QPair<QString, QString>>& pairs);
    static void ConvertLegacyHyperlink(const QString& text, QList<QPair<QString, QString>>& pairs);
    static void ConvertLegacyEmoticon(const QString& text, QList<QPair<QString, QString>>& pairs);

    // The one reader of picture items, for the engine, its conversion helper and the HTML editor alike.
    // False, with the record reset, when the tag is no picture or emoticon tag (empty, a link, a video).
    bool ReadPictureItem(const TPvQjPictureItemView& item, TPvQjArticlePictureRec& picture);
    // A link tag read into a link record: the kind from its type, or 4 for an address with the
    // original-picture marker, which the target loses; every pair but the type as an attribute.
    void ReadLinkTag(const QString& text, TPvQjHyperlinkInfoRec& link, const QString& liveHref = QString());

private:
    int IndexOf(const QString& name) const;
    void BuildPictureInto(const TPvQjArticlePictureRec& picture);

    QList<QPair<QString, QString>> m_pairs;
};

// Picture numbers for one save of an entry. A picture keeps the number it carries when the entry
// holds a picture of that number and no earlier picture of the save took it; a new, pasted or copied
// picture gets a fresh one. Stable numbers leave the stored rows of unchanged pictures alone.
class TPvQjPictureIdKeeper {
public:
    TPvQjPictureIdKeeper(const TPvQjArticlePictureArray& held, std::function<std::int32_t()> nextId);
    std::int32_t IdFor(std::int32_t current);

private:
    QSet<std::int32_t> m_held;
    QSet<std::int32_t> m_taken;
    std::function<std::int32_t()> m_nextId;
};

// 3 for a "mailto:" address (any case), 2 for "#name", 4 for the original-picture marker, else 0.
std::uint8_t GetLinkTargetKind(const QString& href);
// A fresh GUID without braces (36 characters), or only its 32 hex digits.
QString NewGUIDText(bool noHyphens);

inline const QString PvQjOriginLinkMarker = QStringLiteral("[PvLTO]");

// File names of the pictures shown while a web picture downloads and when its download failed.
inline const QString PvQjDownloadingPictureName = QStringLiteral("Downloading{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png");
inline const QString PvQjFailedPictureName = QStringLiteral("Fail{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png");
// The download state a picture's local file tells (either path separator): 1 downloading, 2 failed, else 0.
std::uint8_t PvQjDownloadStateOfFile(const QString& localFile);
