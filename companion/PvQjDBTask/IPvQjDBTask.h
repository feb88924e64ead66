#pragma once
// The database-task library's interfaces: what the program and the library share.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Outcome of a store call that can fail; callers that check it raise Message when Failed.
struct TPvQjExecResultRec {
    bool Failed = false;
    std::int64_t Code = 0; // Firebird error code when the engine gave one
    QString Message;
};

// One article row as the article store keeps it.
struct TPvQjDBArticleRec {
    std::int64_t Id = 0;
    std::int64_t GroupId = 0;
    QString Guid;
    QString Title;
    QString Text;
    QByteArray Content;
    int ArticleType = 0;
    double ArticleDate = 0.0; // date-time double, whole days
};

struct IPvQjDBTaskOptions : IInterface {
    PV_INTERFACE(IPvQjDBTaskOptions, IInterface, "{5D0F2E1B-6C43-4C8A-9B0E-2F5A7C1D3E41}")
    virtual int GetInteger(const QString& code, int defaultValue, TPvQjExecResultRec& result) = 0;
    virtual QString GetText(const QString& code, const QString& defaultValue, TPvQjExecResultRec& result) = 0;
    virtual bool GetBoolean(const QString& code, bool defaultValue, TPvQjExecResultRec& result) = 0;
    virtual void SetInteger(const QString& code, int value, TPvQjExecResultRec& result) = 0;
    virtual void SetText(const QString& code, const QString& value, TPvQjExecResultRec& result) = 0;
    virtual void SetBoolean(const QString& code, bool value, TPvQjExecResultRec& result) = 0;
    virtual bool HasIntOption(const QString& code, TPvQjExecResultRec& result) = 0;
    virtual bool HasTextOption(const QString& code, TPvQjExecResultRec& result) = 0;
    // Whether an integer or a text option of the code exists.
    virtual bool HasOption(const QString& code, TPvQjExecResultRec& result) = 0;
};

struct IPvQjDBTaskArticle : IInterface {
    PV_INTERFACE(IPvQjDBTaskArticle, IInterface, "{8A3C6E20-41B7-4F0D-A5C2-9E7B1D4F6A53}")
    // A new id from the article generator, for a row saved later.
    virtual std::int64_t ReserveId(TPvQjExecResultRec& result) = 0;
    // Inserts the row when its id is not stored yet, updates it otherwise; fills Id and Guid.
    virtual void Save(TPvQjDBArticleRec& article, TPvQjExecResultRec& result) = 0;
    virtual bool Load(std::int64_t id, TPvQjDBArticleRec& article, TPvQjExecResultRec& result) = 0;
    // Several saves in one transaction: Begin, saves, Commit (or Rollback).
    virtual void BeginBatch(TPvQjExecResultRec& result) = 0;
    virtual void CommitBatch(TPvQjExecResultRec& result) = 0;
    virtual void RollbackBatch() = 0;
    // Adds the article category names that are missing.
    virtual void AddCategories(const QStringList& names, TPvQjExecResultRec& result) = 0;
};

// One stored link of an owner (a note, a calendar item) to a resource, with what the resource shows.
struct TPvQjDBResourceLinkRec {
    std::int64_t Id = 0;
    std::int64_t RefereeId = 0;
    std::uint8_t RefereeType = 0; // 3 a photo
    QString Description;
    QString Title;
    QByteArray Thumbnail;
    QString ThumbnailExt;
};

// Links between items and media-library resources (referees); photos are referee type 3.
struct IPvQjDBTaskMediaLibrary : IInterface {
    PV_INTERFACE(IPvQjDBTaskMediaLibrary, IInterface, "{BDCE7409-19C6-4E11-92C2-49818AF3FA7F}")
    // Thumbnail bytes, thumbnail file extension (as stored, e.g. "png") and title of a photo;
    // false with everything empty when no photo has the id.
    virtual bool GetLinkedResource(std::int64_t refereeId, QByteArray& thumbnail, QString& extension, QString& title,
                                   TPvQjExecResultRec& result) = 0;
    // Stores a link and returns its id; an existing identical link is kept and its id returned.
    virtual std::int64_t AddLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType,
                                 std::int64_t refereeId, const QString& description, TPvQjExecResultRec& result) = 0;
    // The owner's links in the order they were stored, photos with thumbnail, extension and title.
    virtual QList<TPvQjDBResourceLinkRec> LoadLinks(std::int64_t ownerId, std::uint8_t ownerType,
                                                    TPvQjExecResultRec& result) = 0;
    virtual void DeleteLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType,
                            std::int64_t refereeId, TPvQjExecResultRec& result) = 0;
    // Every owner's links to the referee.
    virtual void DeleteLinksOfReferee(std::int64_t refereeId, std::uint8_t refereeType, TPvQjExecResultRec& result) = 0;
};

struct IPvQjDBTask : IInterface {
    PV_INTERFACE(IPvQjDBTask, IInterface, "{228C82B1-FF7D-4877-AB61-0D1FDE4645B7}")
    // The login of the embedded connection (a setting; the engine does not check it).
    virtual void SetConnectionLogin(const QString& user, const QString& password) = 0;
    // Whether the file has a real password. Failures fill result (with the engine's code).
    virtual bool IsPasswordProtected(const QString& path, TPvQjExecResultRec& result) = 0;
    // 0 signed in (token filled), 1 or 2 password refused, 7 outdated format, 8 file unreadable.
    virtual int SignIn(const QString& path, const QString& password, TPvQjDBAuthenticateToken& token,
                       int mode) = 0;
    // Acts for the database the token was issued for; false when the token is not valid.
    virtual bool Authenticate(const TPvQjDBAuthenticateToken& token) = 0;
    // Ends every session of the file: its tokens stop working.
    virtual void SignOut(const QString& path) = 0;
    virtual pv::IntfPtr<IPvQjDBTaskOptions> Options() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskArticle> Article() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskMediaLibrary> MediaLibrary() = 0;
};
