#pragma once
// Small classes that many subsystems exchange: the interfaced memory stream, the emoticon object
// and the job data objects that keep a job's type-specific data as Name=Value text.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"
#include "platform/StringList.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QIODevice;
class QBuffer;

// A memory stream whose lifetime follows the last reference (pictures kept in records).
struct IPvJMemoryStream : IInterface {
    PV_INTERFACE(IPvJMemoryStream, IInterface, "{6E1C9A47-3B52-4D18-8F0B-5A2C7D91E3F6}")
    // Replaces the content with the file's bytes; false (content emptied) when it cannot be read.
    virtual bool LoadFromFile(const QString& fileName) = 0;
    // The held stream, owned by this object.
    virtual QIODevice* GetStream() = 0;
    // Holds and later frees the given stream instead of the current one.
    virtual void SetStream(QIODevice* stream) = 0;
};

class TPvJMemoryStream : public pv::InterfacedObject<IPvJMemoryStream> {
public:
    TPvJMemoryStream();
    ~TPvJMemoryStream() override;
    bool LoadFromFile(const QString& fileName) override;
    QIODevice* GetStream() override { return m_stream; }
    void SetStream(QIODevice* stream) override;

private:
    QIODevice* m_stream = nullptr;
};

// Copies the whole content of source (from its start) into a new memory stream.
pv::IntfPtr<IPvJMemoryStream> NewMemoryStreamCopy(QIODevice* source);

using TPvJEmoticonNameArray = QStringList;

struct IPvQjEmoticonInfo : IInterface {
    PV_INTERFACE(IPvQjEmoticonInfo, IInterface, "{0B7E54D2-81C3-4A6F-9E2D-C4F18A3B6D05}")
    virtual std::uint8_t GetFlags() = 0;
    virtual std::int32_t GetId() = 0;
    virtual QString GetLabel() = 0;
    virtual TPvJEmoticonNameArray GetNames() = 0;
    virtual QString GetFileName() = 0;
    virtual QString GetShortcut() = 0;
    virtual QString GetLocalFile() = 0;
    virtual QString GetPictureFile() = 0;
    virtual QIODevice* GetImage() = 0;
    virtual QString GetRemark() = 0;
    virtual QString GetWebLink() = 0;
    virtual std::int32_t GetNumber1() = 0;
    virtual std::int32_t GetNumber2() = 0;
    virtual void SetFlags(std::uint8_t value) = 0;
    virtual void SetId(std::int32_t value) = 0;
    virtual void SetLabel(const QString& value) = 0;
    virtual void SetNames(const TPvJEmoticonNameArray& value) = 0;
    virtual void SetFileName(const QString& value) = 0;
    virtual void SetShortcut(const QString& value) = 0;
    virtual void SetLocalFile(const QString& value) = 0;
    virtual void SetPictureFile(const QString& value) = 0;
    // The object holds and later frees the stream (the previous one is freed).
    virtual void SetImage(QIODevice* value) = 0;
    virtual void SetRemark(const QString& value) = 0;
    virtual void SetWebLink(const QString& value) = 0;
    virtual void SetNumber1(std::int32_t value) = 0;
    virtual void SetNumber2(std::int32_t value) = 0;
};
using TPvQjEmoticonInfoArray = QList<pv::IntfPtr<IPvQjEmoticonInfo>>;

class TPvQjEmoticonInfo : public pv::InterfacedObject<IPvQjEmoticonInfo> {
public:
    TPvQjEmoticonInfo() = default;
    ~TPvQjEmoticonInfo() override;
    std::uint8_t GetFlags() override { return Flags; }
    std::int32_t GetId() override { return Id; }
    QString GetLabel() override { return Label; }
    TPvJEmoticonNameArray GetNames() override { return Names; }
    QString GetFileName() override { return FileName; }
    QString GetShortcut() override { return Shortcut; }
    QString GetLocalFile() override { return LocalFile; }
    QString GetPictureFile() override { return PictureFile; }
    QIODevice* GetImage() override { return Image; }
    QString GetRemark() override { return Remark; }
    QString GetWebLink() override { return WebLink; }
    std::int32_t GetNumber1() override { return Number1; }
    std::int32_t GetNumber2() override { return Number2; }
    void SetFlags(std::uint8_t value) override { Flags = value; }
    void SetId(std::int32_t value) override { Id = value; }
    void SetLabel(const QString& value) override { Label = value; }
    void SetNames(const TPvJEmoticonNameArray& value) override { Names = value; }
    void SetFileName(const QString& value) override { FileName = value; }
    void SetShortcut(const QString& value) override { Shortcut = value; }
    void SetLocalFile(const QString& value) override { LocalFile = value; }
    void SetPictureFile(const QString& value) override { PictureFile = value; }
    void SetImage(QIODevice* value) override;
    void SetRemark(const QString& value) override { Remark = value; }
    void SetWebLink(const QString& value) override { WebLink = value; }
    void SetNumber1(std::int32_t value) override { Number1 = value; }
    void SetNumber2(std::int32_t value) override { Number2 = value; }

private:
    std::uint8_t Flags = 0;
    std::int32_t Id = 0;
    QString Label;
    TPvJEmoticonNameArray Names;
    QString FileName;
    QString Shortcut;
    QString LocalFile;
    QString PictureFile;
    QIODevice* Image = nullptr;
    QString Remark;
    QString WebLink;
    std::int32_t Number1 = 0;
    std::int32_t Number2 = 0;
};

// Records the publish job data carries. Their owners (publishing, blog accounts, ping services)
// give the full meaning; only the fields named here are read in this unit.
struct TPvJErrorInfoRec {
    std::int32_t ErrorType = 0;
    QString BriefMessage;
    QString DetailedMessage;
};

struct TPvJBlogSignatureRec {
    std::int32_t Id = 0; // leading field: the signature id, 0 for none
    QString Text1;
    QString Text2;
    QString Text3;
    std::uint8_t Flag = 0;
    std::uint8_t Size = 0; // the second single-byte field
};

// An upload target (a node of the upload-target tree); Type is its AlbumType.
struct TPvLkSelectedAlbumRec {
    std::int32_t Id = 0;
    QString Name;
    std::uint8_t Type = 0;
    std::int32_t Pid = 0;
    QString ServerAlbumId;
    QString Permalink;
};
using TPvLkSelectedAlbumArray = QList<TPvLkSelectedAlbumRec>;

struct TPvJPublishBlogListInfoRec {
    std::int32_t BlogId = 0;
    QString Name;
    std::int32_t Reserved = 0;
    double ScheduleTime = pv::kDateTimeNotSet;
    TPvLkSelectedAlbumRec UploadTarget;
};

struct TPvJPingProviderInfoRec {
    std::int32_t Id = 0;
    QString Name;
    QString Link;
    QString Extra;
};
using TPvJPingProviderInfoArray = QList<TPvJPingProviderInfoRec>;

using TPvQjIntArray = QList<std::int32_t>;

// Type-specific data of one network job, kept as Name=Value text.
class TPvJQeTaskSpecializeDataInfo {
public:
    TPvJQeTaskSpecializeDataInfo();
    virtual ~TPvJQeTaskSpecializeDataInfo();
    TPvJQeTaskSpecializeDataInfo(const TPvJQeTaskSpecializeDataInfo&) = delete;
    TPvJQeTaskSpecializeDataInfo& operator=(const TPvJQeTaskSpecializeDataInfo&) = delete;

    // One pair read from the text; a subclass handles its own names and passes the rest on.
    // A malformed integer or boolean raises the conversion error.
    virtual void ApplyValue(const QString& name, const QString& value);
    // Clears Values and writes the keys.
    virtual void StoreValues();

    void SetText(const QString& name, const QString& value);
    void SetInt(const QString& name, std::int64_t value);
    void SetBool(const QString& name, bool value);
    void ClearValues() { Values.Clear(); }
    QString SaveToText();
    // Pairs before a malformed value stay applied.
    void LoadFromText(const QString& text);

    pv::TStringList Values;
    std::int32_t ErrorType = 0;
    QString BriefMessage;
    QString DetailedMessage;
    TPvJErrorInfoRec ErrorInfo() const { return {ErrorType, BriefMessage, DetailedMessage}; }
};

class TPvJQeTaskBlogPostDataInfo : public TPvJQeTaskSpecializeDataInfo {};

class TPvJQeTaskPublishBlogPostDataInfo : public TPvJQeTaskBlogPostDataInfo {
public:
    void ApplyValue(const QString& name, const QString& value) override;
    void StoreValues() override;

    TPvJBlogSignatureRec BlogSignature;
    std::int32_t DefaultPingbackBlogList = 0;
    bool Publish = false;
    bool UseForPing = false;
    QString Permalink;
    // After publishing: 0 open the post, 1 never, 2 as the "BrowseAfterPublish" option says. Kept
    // in memory only: a job loaded from the store follows the option.
    std::uint8_t BrowseAfterPublish = 2;
    TPvJPublishBlogListInfoRec PublishBlogListInfo;
    TPvJPingProviderInfoArray PingProviders;
    TPvLkSelectedAlbumRec SelectedAlbum;
};

class TPvJQeTaskDeleteBlogPostDataInfo : public TPvJQeTaskBlogPostDataInfo {};

class TPvJQeTaskBlogPostCommentDataInfo : public TPvJQeTaskSpecializeDataInfo {
public:
    void ApplyValue(const QString& name, const QString& value) override;
    void StoreValues() override;

    QString ServerCommentId;
    std::int32_t DBBlogListId = 0;
};

class TPvJQeTaskVerifySNSAccountDataInfo : public TPvJQeTaskSpecializeDataInfo {
public:
    TPvQjIntArray Ids;
};

class TPvJQeTaskMicroblogPostDataInfo : public TPvJQeTaskSpecializeDataInfo {};

class TPvJQeTaskPublishMicrologPostDataInfo : public TPvJQeTaskMicroblogPostDataInfo {
public:
    // The status's own fields are stored too: a scheduled reply or retweet keeps its target when the
    // job list is read back after a restart.
    void ApplyValue(const QString& name, const QString& value) override;
    void StoreValues() override;

    QString ReplyToPostId; // the status a reply or retweet refers to
    QString Text1;
    QString Text2;
    QString Text3;
    // 1 new status, 2 retweet, 3 direct message (the texts then name the other
    // user: id, name, display name), 4 a status with extra text; the byte of the status record; the
    // caller's option; silent: no alert, no broadcast and no post record.
    std::uint8_t StatusKind = 0;
    std::uint8_t StatusByte = 0;
    std::uint8_t Option = 0;
    std::uint8_t Silent = 0;
    QString ExtraText;
};
