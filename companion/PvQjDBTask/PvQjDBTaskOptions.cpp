// The options store: integer and text settings by code.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskPingAndTemplates.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"
#include "core/db/SchemaScript.h"

namespace pv::dbtask {

namespace {

// The default sign-in of new blog accounts.
const QString kDefaultUserCode = QStringLiteral("DEFAULT_CRED_USER");
// Kept in the text table like the user name, but its value is sealed text and only readable
// through openedSecret.
const QString kDefaultPasswordCode = QStringLiteral("DEFAULT_CRED_PASS");

// Accepts codes of 1 to 20 characters and throws before the database is touched.
// DEFAULT_CRED_USER, with 17, fits.
void checkCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 20)
        throw StoreError(QStringLiteral("Invalid option code \"%1\".").arg(code));
}

// Integers and texts live in two separate tables, so the same code can exist in both with
// unrelated values. Failures reach the caller through the result record by way of guarded().
class TPvQjDBTaskOptions final : public pv::InterfacedObject<IPvQjDBTaskOptions> {
public:
    explicit TPvQjDBTaskOptions(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    // The default stands in for a missing row and for a null value alike; HasIntOption tells the
    // two apart.
    int GetInteger(const QString& code, int def, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {code}));
            return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : def;
        });
    }
    QString GetText(const QString& code, const QString& def, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code}));
            return q.next() && !q.value(0).isNull() ? q.value(0).toString() : def;
        });
    }
    // Stored as an integer, and any value but 0 reads as true: 2 and -1 do as well as 1.
    bool GetBoolean(const QString& code, bool def, TPvQjExecResultRec& r) override
    {
        return GetInteger(code, def ? 1 : 0, r) != 0;
    }
    // Matching on the code makes a second save overwrite the row instead of adding another.
    void SetInteger(const QString& code, int value, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            checkCode(code);
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values (?, ?) matching (PQZJO_CODE)"),
                      {code, value});
        });
    }
    void SetText(const QString& code, const QString& value, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            checkCode(code);
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_OPTIONS_EX (PQZJOX_CODE, PQZJOX_VALUE) values (?, ?) matching (PQZJOX_CODE)"),
                      {code, value});
        });
    }
    void SetBoolean(const QString& code, bool value, TPvQjExecResultRec& r) override { SetInteger(code, value ? 1 : 0, r); }
    // Asks for the row only, so a code stored with a null value counts as present although
    // GetInteger answers it with the default.
    bool HasIntOption(const QString& code, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            return Session::Rows(m_s->exec(QStringLiteral("select 1 from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {code})).next();
        });
    }
    bool HasOption(const QString& code, TPvQjExecResultRec& r) override
    {
        const bool found = HasIntOption(code, r);
        // After a failure the text table is not asked, so the failure in the result record is what
        // the caller sees.
        if (r.Failed || found)
            return found;
        return HasTextOption(code, r);
    }
    bool HasTextOption(const QString& code, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            return Session::Rows(m_s->exec(QStringLiteral("select 1 from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code})).next();
        });
    }

    // The default is set first and replaced only by a stored value that fits a byte: 255 is taken,
    // while 300 or -1 leaves the default instead of being cut to its low bits. A failed read
    // leaves it too.
    void GetByteOption(const QString& code, std::uint8_t& value, std::uint8_t def, TPvQjExecResultRec& r) override
    {
        value = def;
        const int stored = GetInteger(code, def, r);
        if (!r.Failed && stored >= 0 && stored <= 255)
            value = std::uint8_t(stored);
    }
    // A part that was never stored comes back empty. Both outputs are cleared first so that
    // nothing of the caller's earlier values remains after a failure.
    void GetDefaultCredentials(QString& userName, QString& password, const QString& passkey, TPvQjExecResultRec& r) override
    {
        userName.clear();
        password.clear();
        guarded(r, [&] {
            userName = text(kDefaultUserCode);
            password = openedSecret(text(kDefaultPasswordCode), passkey);
        });
    }
    void SetDefaultCredentials(const QString& userName, const QString& password, const QString& passkey, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // sealed before anything is written
            const QString sealed = sealedSecret(password, passkey, pv::kSealedSecretWidth, "password");
            QSqlDatabase db = m_s->db();
            // One transaction for both settings, so a new user name is not stored beside the old
            // password.
            Transaction t(db, m_s->batch);
            setOrClear(kDefaultUserCode, userName);
            setOrClear(kDefaultPasswordCode, sealed);
            t.commit();
        });
    }
    void GetPingProviders(TPvQjPingSettingsRec& settings, TPvLkIntegerArray& ids, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            QSqlDatabase db = m_s->db();
            getPingProviders(db, settings, ids);
        });
    }

private:
    // Skips the code check because it is called with the two constants above only.
    QString text(const QString& code)
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code}));
        return q.next() ? columnText(q.value(0)) : QString();
    }
    // An empty value deletes the row instead of storing an empty text; text() then reads it as
    // empty and HasTextOption reports it as absent.
    void setOrClear(const QString& code, const QString& value)
    {
        if (value.isEmpty())
            m_s->exec(QStringLiteral("delete from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code});
        else
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_OPTIONS_EX (PQZJOX_CODE, PQZJOX_VALUE) values (?, ?) matching (PQZJOX_CODE)"),
                      {code, value});
    }

    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

pv::IntfPtr<IPvQjDBTaskOptions> TPvQjDBTask::Options()
{
    // The temporary from makeIntf lives to the end of the full expression, so the object is still
    // held while the returned pointer is built from it.
    return pv::IntfPtr<IPvQjDBTaskOptions>(pv::makeIntf<TPvQjDBTaskOptions>(m_session).get());
}

