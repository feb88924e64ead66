#pragma once
// The one entry into the microblog API clients: the caller sets the service code, the facade
// makes the matching client (OAuth or not) and forwards every operation to it, keeping a copy of
// the client's execution status as its own.
#include "microblog_service/api/PvMicroBlogApiIntf.h"

struct IPvMicroBlogApi : IPvLkGeneral {
    PV_INTERFACE(IPvMicroBlogApi, IPvLkGeneral, "{14E9EB25-5F87-4FAF-B249-4CE9A138EE7B}")
    virtual void DownloadFile(const QString& url, const QString& fileName) = 0;
    virtual void SetMicroBlogType(std::int32_t code) = 0;
    virtual void SetUserInfo(const TPvJMicroBlogUserInfoRec& info) = 0;
    virtual void SetOAuthInfo(const TPvJMicroBlogOAuthInfoRec& info) = 0;
    virtual void SetCustomUserInfo(const TPvJMicroBlogCustomUserInfoRec& info) = 0;
    virtual void PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result) = 0;
    virtual void Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result) = 0;
#define PV_MB_DECLARE_PURE(code, name, Req, Res) virtual void name(Req request, Res& result) = 0;
    PV_MICROBLOG_API_OPERATIONS(PV_MB_DECLARE_PURE)
#undef PV_MB_DECLARE_PURE
    // The sign-in's answer comes to a listener on 127.0.0.1 (oauth_callback) instead of a code.
    virtual void SetLoopbackSignIn(bool on) = 0;
};

// A new facade without a client (the service code chooses one).
pv::IntfPtr<IPvMicroBlogApi> NewMicroBlogApi();
// The service codes signed with OAuth; every other code goes to the client without OAuth.
bool IsOAuthMicroBlogType(std::int32_t code);
