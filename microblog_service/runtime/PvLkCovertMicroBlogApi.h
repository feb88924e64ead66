#pragma once
// Between the mapper and the API facade: builds each service's request from the endpoint table
// and the request rules, runs it on a fresh facade and converts the answer back.
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"
#include "microblog_service/api/PvMicroBlogApi.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

class TPvLkCovertMicroBlogApi {
public:
    TPvLkCovertMicroBlogApi();
    ~TPvLkCovertMicroBlogApi();
    TPvLkCovertMicroBlogApi(const TPvLkCovertMicroBlogApi&) = delete;
    TPvLkCovertMicroBlogApi& operator=(const TPvLkCovertMicroBlogApi&) = delete;

    void SetOnProgress(const TPvLkProgressEvent& handler) { m_onProgress = handler; }
    bool IsActive();
    void Cancel();
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) const { status = m_status; }
    bool HasError() const { return !m_status.Success; }
    void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status);

    // The mapper's operations, each with the account of the call.
#define PV_MB_CONVERTER_DECLARE(name, Req, Res, ...)                                                                   \
    void name(const TPvLkMBMMicroBlogInfoRec& info, const Req& request, Res& result);
    PV_MICROBLOG_MAPPER_OPERATIONS(PV_MB_CONVERTER_DECLARE)
#undef PV_MB_CONVERTER_DECLARE
    // The sign-in.
    void PrepareLogin(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMPrepareLoginRec& request,
                      TPvLkMBMPrepareLoginResultRec& result);
    void Login(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result);

    // Conversions, public for the task layer's own records.
    static TPvLkMBMStatusRec ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status);
    // With the host of the service's status pages (Twitter only; empty: no permalinks).
    static TPvLkMBMStatusRec ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status,
                                           const QString& permalinkHost);
    static QString PermalinkHost(std::int32_t service);
    static TPvLkMBMUserRec ConvertUser(std::int32_t service, const TPvMBMicroBlogUserRec& user);
    static TPvLkMBMUserProfileRec ConvertProfile(std::int32_t service, const TPvMBMicroBlogExtendedUserProfileRec& profile);
    static QString ServiceText(std::int32_t service, const QString& text);
    static TPvLkMBMBasicUserRec ConvertBasicUser(std::int32_t service, const TPvMBMicroBlogBasicUserProfileRec& user);
    static TPvLkMBMDirectMessageInfoRec ConvertMessage(std::int32_t service, const TPvMBMicroBlogDirectMessageInfoRec& message);
    static TPvLkMBMCommentInfoRec ConvertComment(std::int32_t service, const TPvMBMicroBlogCommentInfoRec& comment);

private:
    IPvMicroBlogApi& Connect(const TPvLkMBMMicroBlogInfoRec& info);
    void TakeStatus();
    // What a request cannot go without: a missing id fails the call with the message, unsent.
    struct Needs {
        const QString* Id = nullptr;
        const char* Missing = nullptr;
    };
    // One facade call: the account's login goes into a request that has one, a new facade sends
    // it and its status is taken. False when nothing was sent (no address: code 128; a needed id
    // missing: an argument failure).
    template <class ApiReq, class ApiRes>
    bool Send(const TPvLkMBMMicroBlogInfoRec& info, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), ApiReq& r,
              ApiRes& answer, const Needs& needs = {});
    // A call answered by one status, converted when the call succeeded.
    template <class ApiReq, class ApiRes>
    void SendForStatus(const TPvLkMBMMicroBlogInfoRec& info, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), ApiReq& r,
                       TPvLkMBMStatusRec& status, const Needs& needs = {});
    // A status list read by one facade call; merged (and the newest taken from it) when it is a
    // further call of the operation. Renren's request names the user by userId.
    template <class ApiReq, class ApiRes>
    bool ReadStatusList(const TPvLkMBMMicroBlogInfoRec& info, const TPvMBListAddressRec& address,
                        const TPvLkMBMListRequestRec& request, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                        bool further, TPvLkMBMStatusListResultRec& result, const QString& userId = {});
    using ListAddressRule = TPvMBListAddressRec (*)(const TPvMicroBlogApiSettings&, const TPvMBListRequestInput&);
    // A listing of one call, its newest item taken (the first, or by the service's order).
    template <class ApiReq, class ApiRes>
    void ReadSingleList(const TPvLkMBMMicroBlogInfoRec& info, ListAddressRule rule, int column,
                        const TPvLkMBMListRequestRec& request, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                        TPvLkMBMStatusListResultRec& result, bool firstIsNewest = false);
    // A timeline with a second listing merged in, each in its half of the progress.
    template <class ApiReq, class ApiRes>
    bool ReadFirstHalf(const TPvLkMBMMicroBlogInfoRec& info, int column, const TPvLkMBMListRequestRec& request,
                       void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMStatusListResultRec& result);
    template <class ApiReq, class ApiRes>
    void ReadSecondHalf(const TPvLkMBMMicroBlogInfoRec& info, const TPvMBListAddressRec& address,
                        const TPvLkMBMListRequestRec& request, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                        TPvLkMBMStatusListResultRec& result);
    // The retweet listings of the columns in turn, each further one merged.
    template <class ApiReq, class ApiRes>
    void ReadRetweetLists(const TPvLkMBMMicroBlogInfoRec& info, std::initializer_list<int> columns,
                          const TPvLkMBMListRequestRec& request, const TPvJMBMUserNameInfoRec& target,
                          void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMStatusListResultRec& result);
    template <class ApiReq, class ApiRes>
    void ReadUserList(const TPvLkMBMMicroBlogInfoRec& info, int column, const TPvLkMBMUserListRequestRec& request,
                      void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMBasicUserArray& users);
    // The request naming one status, message, comment or user by the table's column: the id
    // travels in the address or in the field the record has for it.
    template <class ApiReq>
    static ApiReq ItemRequest(const TPvLkMBMMicroBlogInfoRec& info, int column, const QString& id);
    template <class ApiReq, class ApiRes>
    void OrganizeFavourite(const TPvLkMBMMicroBlogInfoRec& info, int column, const TPvLkMBMItemIdRequestRec& request,
                           void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMStatusRec& status);
    // A removal: its deleted flag whatever the outcome, the removed item (take) on success.
    template <class ApiReq, class ApiRes, class Take>
    void RemoveItem(const TPvLkMBMMicroBlogInfoRec& info, int column, const QString& id, const char* missing,
                    void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), std::uint8_t& deleted, Take take);
    template <class ApiReq, class ApiRes>
    void MaintainBlock(const TPvLkMBMMicroBlogInfoRec& info, int column, const TPvLkMBMItemIdRequestRec& request,
                       void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMBlocksResultRec& result);
    void FinishSingleList(std::int32_t service, TPvLkMBMStatusListResultRec& result) const;
    TPvMBListRequestInput ListInput(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                    const TPvLkMBMListRequestRec& request) const;
    bool FurtherCallAllowed() const { return m_status.Success && !m_cancelled; }
    // Bad input fails the call before anything is sent.
    void FailArgument(const QString& message);
    bool MissingId(const QString& id, const QString& message);
    void ShowUserInto(const TPvLkMBMMicroBlogInfoRec& info, const TPvJMBMUserNameInfoRec& target,
                      TPvLkMBMUserProfileRec& profile);

    // Cancel and IsActive read the facade from another thread while the operation swaps it.
    std::mutex m_apiLock;
    pv::IntfPtr<IPvMicroBlogApi> m_api;
    TPvLkMBMMicroBlogInfoRec m_info;
    TPvLkExecutionStatusRec m_status;
    TPvLkProgressEvent m_onProgress;
    std::atomic<bool> m_cancelled{false};
    // Services 1 and 2 report the two halves of a merged listing as one progress: 0, 1 or 50.
    std::atomic<int> m_progressPhase{0};
    // Set while an operation runs: the facade kept after it is no call to stop.
    std::atomic<bool> m_running{false};
    struct Running {
        explicit Running(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
        ~Running() { m_flag = false; }
        std::atomic<bool>& m_flag;
    };
};
