#include "photo_service/manager/PvLkPhotoApiMapper.h"

#include "photo_service/manager/PvConverPhotoApi.h"
#include "platform/Exception.h"

namespace {

class TPvLkPhotoApiMapper final : public pv::InterfacedObject<IPvLkPhotoMapperIntf> {
public:
    void SetOnProgress(const TPvLkPAMProgressEvent& handler) override { m_converter.SetOnProgress(handler); }
    void SetHostInfo(const TPvLkPhotoHostInfoRec& info) override { m_host = info; }
    void SetHostKind(std::uint8_t kind) override
    {
        m_hostKind = kind;
        m_converter.SetHostKind(kind);
    }
    TPvLkPAMProgressEvent GetOnProgress() override { return m_converter.GetOnProgress(); }
    bool Failed() override { return !m_status.Success || m_converter.Failed(); }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override
    {
        if (m_status.Success)
            m_converter.GetExecutionStatus(status);
        else
            status = m_status;
    }
    bool IsActive() override { return m_converter.IsActive(); }
    void Cancel() override { m_converter.Cancel(); }

    void DownloadToStream(const QString& url, QIODevice& stream) override
    {
        reset();
        guard([&] { m_converter.DownloadToStream(url, stream); });
    }
    void DownloadToFile(const QString& url, const QString& localFile) override
    {
        reset();
        guard([&] { m_converter.DownloadToFile(url, localFile); });
    }
    std::uint8_t CheckURLValid(TPvLkPAMURLValidRec& rec) override
    {
        reset();
        std::uint8_t r = 0;
        guard([&] { r = m_converter.CheckURLValid(rec); });
        return r;
    }
    void GetFrob(TPvLkPAMGetFrobResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetFrob, [&] { m_converter.GetFrob(m_host, result); });
    }
    void GetLoginURL(std::int32_t level, const QString& frob, QString& url) override
    {
        dispatch(TPvConverPhotoApi::OpGetLoginURL, [&] { m_converter.GetLoginURL(m_host, level, frob, url); });
    }
    void GetToken(const TPvLkPAMGetTokenInfoRec& info, TPvLkPAMGetTokenResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetToken, [&] { m_converter.GetToken(m_host, info, result); });
    }
    void GetUploadStatus(const QString& token, TPvLkPAMGetUploadStatusResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetUploadStatus, [&] { m_converter.GetUploadStatus(m_host, token, result); });
    }
    void GetList(const TPvLkPAMGetListInfoRec& info, TPvLkPAMGetListResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetList, [&] { m_converter.GetList(m_host, info, result); });
    }
    void GetPublicGroups(const TPvLkPAMGetPublicGroupsInfoRec& info, TPvLkPAMGetPublicGroupsResultArray& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetPublicGroups, [&] { m_converter.GetPublicGroups(m_host, info, result); });
    }
    void UploadPhoto(const TPvLkPAMUploadPhotoInfoRec& info, TPvLkPAMUploadPhotoResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpUploadPhoto, [&] { m_converter.UploadPhoto(m_host, info, result); });
    }
    std::uint8_t AddPhoto(const TPvLkPAMAddPhotoInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpAddPhoto, [&] { return m_converter.AddPhoto(m_host, info); });
    }
    std::uint8_t SetPhotoPerms(const TPvLkPAMSetPhotoPermsInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpSetPhotoPerms, [&] { return m_converter.SetPhotoPerms(m_host, info); });
    }
    void GetPhoto(const TPvLkPAMGetPhotoInfoRec& info, TPvLkPAMGetPhotoResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetPhoto, [&] { m_converter.GetPhoto(m_host, info, result); });
    }
    void GetPhotos(const TPvLkPAMGetPhotosInfoRec& info, TPvLkPAMGetPhotosResultArray& result) override
    {
        dispatch(TPvConverPhotoApi::OpGetPhotos, [&] { m_converter.GetPhotos(m_host, info, result); });
    }
    std::uint8_t DeletePhoto(const TPvLkPAMDeletePhotoInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpDeletePhoto, [&] { return m_converter.DeletePhoto(m_host, info); });
    }
    std::uint8_t RemovePhoto(const TPvLkPAMRemovePhotoInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpRemovePhoto, [&] { return m_converter.RemovePhoto(m_host, info); });
    }
    void SearchPhoto(const TPvLkPAMSearchPhotoInfoRec& info, TPvLkPAMSearchPhotoResultArray& result) override
    {
        dispatch(TPvConverPhotoApi::OpSearchPhoto, [&] { m_converter.SearchPhoto(m_host, info, result); });
    }
    void AddAlbum(const TPvLkPAMAddAlbumInfoRec& info, TPvLkPAMAddAlbumResultRec& result) override
    {
        dispatch(TPvConverPhotoApi::OpAddAlbum, [&] { m_converter.AddAlbum(m_host, info, result); });
    }
    std::uint8_t DeleteAlbum(const TPvLkPAMDeleteAlbumInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpDeleteAlbum, [&] { return m_converter.DeleteAlbum(m_host, info); });
    }
    std::uint8_t SetPhotoTags(const TPvLkPAMSetPhotoTagsInfoRec& info) override
    {
        return byteOp(TPvConverPhotoApi::OpSetPhotoTags, [&] { return m_converter.SetPhotoTags(m_host, info); });
    }

    TPvConverPhotoApi& Converter() { return m_converter; }

private:
    void reset() { m_status = TPvLkExecutionStatusRec{}; }

    // Nothing raised inside the converter leaves the mapper.
    template <class F>
    void guard(F f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            m_status = {false, 0, pv::exceptionClassName(e), QString::fromUtf8(e.what())};
        } catch (...) {
            m_status = {false, 0, QStringLiteral("Exception"), QStringLiteral("The photo operation failed.")};
        }
    }

    template <class F>
    void dispatch(int op, F f)
    {
        reset();
        if (!m_converter.Supports(m_host.ServiceId, op)) {
            m_status = {false, PvPhotoMapper::kUnsupportedCode, QString(), QStringLiteral("UnSupport this service")};
            return;
        }
        guard(f);
    }

    template <class F>
    std::uint8_t byteOp(int op, F f)
    {
        std::uint8_t r = 0;
        dispatch(op, [&] { r = f(); });
        return r;
    }

    TPvConverPhotoApi m_converter;
    TPvLkPhotoHostInfoRec m_host;
    TPvLkExecutionStatusRec m_status;
    std::uint8_t m_hostKind = 0;
};

} // namespace

pv::IntfPtr<IPvLkPhotoMapperIntf> PvPhotoMapper::Create()
{
    return pv::IntfPtr<IPvLkPhotoMapperIntf>(new TPvLkPhotoApiMapper);
}
