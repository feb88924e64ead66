// The options store: integer and text settings by code.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

namespace {

void checkCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 20)
        throw StoreError(QStringLiteral("Invalid option code \"%1\".").arg(code));
}

class TPvQjDBTaskOptions final : public pv::InterfacedObject<IPvQjDBTaskOptions> {
public:
    explicit TPvQjDBTaskOptions(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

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
    bool GetBoolean(const QString& code, bool def, TPvQjExecResultRec& r) override
    {
        return GetInteger(code, def ? 1 : 0, r) != 0;
    }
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

private:
    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

pv::IntfPtr<IPvQjDBTaskOptions> TPvQjDBTask::Options()
{
    return pv::IntfPtr<IPvQjDBTaskOptions>(pv::makeIntf<TPvQjDBTaskOptions>(m_session).get());
}

