// The online-album store: the upload targets as one list, and which folders and blog lists serve
// as web albums.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

namespace {

class TPvQjDBTaskOnlineAlbums final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    explicit TPvQjDBTaskOnlineAlbums(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec& r) override
    {
        r.Failed = true;
        r.Message = QStringLiteral("Not built yet.");
        return {};
    }
    void SetUseAsWebAlbum(std::int32_t, std::uint8_t, TPvQjExecResultRec& r, bool) override
    {
        r.Failed = true;
        r.Message = QStringLiteral("Not built yet.");
    }

private:
    std::shared_ptr<Session> m_s;
};

} // namespace

} // namespace pv::dbtask

pv::IntfPtr<IPvQjDBTaskOnlineAlbums> TPvQjDBTask::OnlineAlbums()
{
    return pv::IntfPtr<IPvQjDBTaskOnlineAlbums>(new pv::dbtask::TPvQjDBTaskOnlineAlbums(m_session));
}
