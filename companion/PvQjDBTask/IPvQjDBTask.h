#pragma once
// The database-task library's interfaces: what the program and the library share.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QByteArray>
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
};
