// The scheduler store: the calendars.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

namespace {

class TPvQjDBTaskScheduler final : public pv::InterfacedObject<IPvQjDBTaskScheduler> {
public:
    explicit TPvQjDBTaskScheduler(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec& c, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t {
            std::int64_t id = c.Id;
            if (id == 0) {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJSR_ID from PV_GET_PQZJSR_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No calendar id."));
                id = q.value(0).toLongLong();
            }
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_SCHEDULER_RES (PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR) values (?, ?, ?) "
                                     "matching (PQZJSR_ID)"),
                      {big(id), c.Name, qint64(c.Color)});
            // The show flag (default shown) arrives with a later schema version than the calendars.
            if (hasShowFlag())
                m_s->exec(QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = ? where PQZJSR_ID = ?"),
                          {c.Selected ? QStringLiteral("Y") : QStringLiteral("N"), big(id)});
            c.Id = id;
            return id;
        });
    }
    TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            TPvJSchedulerResourceInfoArray out;
            const QString show = hasShowFlag() ? QStringLiteral("PQZJSR_SHOW") : QStringLiteral("'Y'");
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR, %1 from PV_QZJ_SCHEDULER_RES "
                                                   "order by PQZJSR_ID")
                                          .arg(show)));
            while (q.next()) {
                TPvJSchedulerResourceInfoRec c;
                c.Id = q.value(0).toLongLong();
                c.Name = q.value(1).toString();
                c.Color = static_cast<std::uint32_t>(q.value(2).toLongLong());
                c.Selected = q.value(3).toString().trimmed() != QLatin1String("N");
                // The first two calendars are the default ones the schema adds.
                c.ResourceType = out.size() < 2 ? 0 : 1;
                out.append(c);
            }
            return out;
        });
    }
    bool DeleteCalendar(std::int64_t, TPvQjExecResultRec&) override { return false; }
    bool UpdateCalendar(std::int64_t, bool, TPvQjExecResultRec&) override { return false; }
    std::int32_t AddEvent(TPvJSchedulerEventInfoRec&, TPvQjExecResultRec&) override { return 0; }
    bool DeleteEvent(std::int32_t, TPvQjExecResultRec&) override { return false; }
    TPvJSchedulerEventInfoArray LoadEvents(double, double, TPvQjExecResultRec&) override { return {}; }
    bool GetEvent(std::int32_t, TPvJSchedulerEventInfoRec&, TPvQjExecResultRec&) override { return false; }
    TPvJSchedulerEventInfoArray GetDueReminders(double, TPvQjExecResultRec&) override { return {}; }
    double NextReminderDate(TPvQjExecResultRec&) override { return -70000.0; }
    bool SetReminderDate(std::int32_t, double, TPvQjExecResultRec&) override { return false; }
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            // Calendars stored before the show flag existed are shown.
            if (version == 8401)
                m_s->exec(QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = 'Y' where PQZJSR_SHOW is null"));
        });
    }

private:
    bool hasShowFlag()
    {
        return Session::Rows(m_s->exec(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PV_QZJ_SCHEDULER_RES' "
                                                      "and RDB$FIELD_NAME = 'PQZJSR_SHOW'")))
            .next();
    }

    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

pv::IntfPtr<IPvQjDBTaskScheduler> TPvQjDBTask::Scheduler()
{
    return pv::IntfPtr<IPvQjDBTaskScheduler>(pv::makeIntf<TPvQjDBTaskScheduler>(m_session).get());
}

