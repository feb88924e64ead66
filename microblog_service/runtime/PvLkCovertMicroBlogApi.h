#pragma once
// Between the mapper and the API facade: builds each service's request from the endpoint table
// and the request rules, runs it on a fresh facade and converts the answer back.
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"
#include "microblog_service/api/PvMicroBlogApi.h"

#include <atomic>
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

    void UpdateStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateStatusRec& request,
                      TPvLkMBMUpdateStatusResultRec& result);
    void VerifyCredentials(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMVerifyCredentialsRec& request,
                           TPvLkMBMVerifyCredentialsResultRec& result);
    void DestroyStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDestroyStatusRec& request,
                       TPvLkMBMDestroyStatusResultRec& result);
    void ShowStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowStatusRec& request,
                    TPvLkMBMShowStatusResultRec& result);
    void ShowUser(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowUserRec& request,
                  TPvLkMBMShowUserResultRec& result);

    // Conversions, public for the task layer's own records.
    static TPvLkMBMStatusRec ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status);
    static TPvLkMBMUserRec ConvertUser(std::int32_t service, const TPvMBMicroBlogUserRec& user);
    static TPvLkMBMUserProfileRec ConvertProfile(std::int32_t service, const TPvMBMicroBlogExtendedUserProfileRec& profile);
    static QString ServiceText(std::int32_t service, const QString& text);

private:
    IPvMicroBlogApi& Connect(const TPvLkMBMMicroBlogInfoRec& info);
    void TakeStatus();
    void ShowUserInto(const TPvLkMBMMicroBlogInfoRec& info, const TPvJMBMUserNameInfoRec& target,
                      TPvLkMBMUserProfileRec& profile);

    // Cancel and IsActive read the facade from another thread while the operation swaps it.
    std::mutex m_apiLock;
    pv::IntfPtr<IPvMicroBlogApi> m_api;
    TPvLkMBMMicroBlogInfoRec m_info;
    TPvLkExecutionStatusRec m_status;
    TPvLkProgressEvent m_onProgress;
    std::atomic<bool> m_cancelled{false};
    // Set while an operation runs: the facade kept after it is no call to stop.
    std::atomic<bool> m_running{false};
    struct Running {
        explicit Running(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
        ~Running() { m_flag = false; }
        std::atomic<bool>& m_flag;
    };
};
