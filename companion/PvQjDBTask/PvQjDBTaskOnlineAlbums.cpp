// The online-album store: the upload targets as one list, and which folders and blog lists serve
// as web albums.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoLibrary.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

namespace {

// Answers the online-album calls by handing them to the photolibrary functions, on the connection
// taken from the shared session. Both methods run their body through released() with the caller's
// result record, and the connection is fetched inside that body, so fetching it is covered by the
// same call. The object keeps no state but the session pointer.
class TPvQjDBTaskOnlineAlbums final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    explicit TPvQjDBTaskOnlineAlbums(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::getOnlineAlbums(db);
        });
    }
    void SetUseAsWebAlbum(std::int32_t id, std::uint8_t albumType, TPvQjExecResultRec& r, bool flag) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photolibrary::setUseAsWebAlbum(db, id, albumType, flag);
        });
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
