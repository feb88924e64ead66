// The blog rules: a microblog account's host id is the service code its account list stores.
#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "companion/PvBlogService/PvLkCommunityClient.h"

#include "platform/LibraryExport.h"

#include <mutex>

namespace {

struct MicroBlogService {
    std::int32_t Code;
    const char* Name;
};

// Service code 14 has no endpoints; it names no service the microblog library can reach.
constexpr MicroBlogService kServices[] = {
    {1, "Twitter"},        {2, "Jiwai"},        {3, "Fanfou"},        {4, "Zuosa"},          {5, "Digu"},
    {6, "Huotu"},          {7, "Follow5"},      {8, "Sina Weibo"},    {9, "Sina Weibo"},     {10, "Tencent Weibo"},
    {11, "NetEase Weibo"}, {12, "Sohu Weibo"},  {13, "Plurk"},        {15, "Renren"},
};

// What the program's messages name as their source: the form pair write requests start with.
const QString kSource = QStringLiteral("source=Jotara&");

std::mutex g_proxyLock;
TPvLkBlogRuleProxySource g_proxySource;

class TPvLkBlogRule final : public pv::InterfacedObject<IPvLkBlogRule> {
public:
    bool GetMicroBlogInfo(std::int32_t hostId, TPvLkMicroBlogInfoRec& info) override
    {
        info = {};
        for (const MicroBlogService& s : kServices) {
            if (s.Code != hostId)
                continue;
            info.ServiceCode = hostId;
            info.AccountText1 = QString::fromLatin1(s.Name);
            info.AccountText2 = kSource;
            info.AccountValue = 1; // the services are reached over https
            TPvJProxyRec proxy;
            if (PvLkStoredProxy(proxy)) {
                info.AccountFlag = 1;
                info.Proxy = proxy;
            }
            return true;
        }
        return false;
    }

    void SetProxySource(const TPvLkBlogRuleProxySource& source) override
    {
        std::lock_guard<std::mutex> g(g_proxyLock);
        g_proxySource = source;
    }
};

} // namespace

bool PvLkStoredProxy(TPvJProxyRec& proxy)
{
    TPvLkBlogRuleProxySource source;
    {
        std::lock_guard<std::mutex> g(g_proxyLock);
        source = g_proxySource;
    }
    proxy = {};
    try {
        if (source && source(proxy) && proxy.UseProxy)
            return true;
    } catch (...) {
        // unreadable settings: the transfers go direct
    }
    proxy = {};
    return false;
}

// A new object on every call.
PV_EXPORT void GetBlogRule(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkBlogRule>()); });
}
