/*
 * Supplies the services' hosts, application pairs and request pause by name. A lookup goes through
 * three stages: the instance's cache, the registry store, then the built-in table. The store file
 * is shared by all instances and guarded by a lock, while the cache belongs to one instance. A
 * changed stored value is therefore seen by a new instance, not by one that has already read it.
 */
#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include "system_service/PvLibRegEdit.h"

#include <mutex>

namespace {

// Guards g_storeFile only; the caches are not covered, so one instance is for one thread at a
// time.
std::mutex g_storeLock;
QString g_storeFile;

// Both texts are read as Latin-1, so a row must not hold characters outside it.
struct DefaultRow {
    const char* name;
    const char* value;
};

const DefaultRow kDefaults[] = {
    // API hosts with their scheme; the realm is the host part.
    {"TwitterApiHost", "http://api.twitter.com"},
    {"TwitterUploadHost", "https://upload.twitter.com"},
    {"FanfouWebHost", "http://fanfou.com"},
    {"FanfouApiHost", "http://api.fanfou.com"},
    {"SinaApiHost", "http://api.t.sina.com.cn"},
    {"TencentOpenHost", "https://open.t.qq.com"},
    {"NetEaseApiHost", "http://api.t.163.com"},
    {"SohuApiHost", "http://api.t.sohu.com"},
    {"PlurkHost", "http://www.plurk.com"},
    {"TwitterSecureApiHost", "https://api.twitter.com"},
    {"JiwaiApiHost", "http://api.jiwai.de"},
    {"ZuosaApiHost", "http://api.zuosa.com"},
    {"DiguApiHost", "http://api.minicloud.com.cn"},
    {"Follow5ApiHost", "http://api.follow5.com"},
    {"RenrenApiHost", "http://api.renren.com"},
    // The application pairs of the services; an account's own pair overrides them member by member.
    {"ConsumerKey1", "Wt6HqE2nLr9BcX4yUa7KpD"},
    {"ConsumerSecret1", "Hs6Gw0Uf6Gt5Hw4Oa4Do1Df7Mc8Bh6Yq2Rg9Oz2Xo5K"},
    {"ConsumerKey1Market", "Kd8wPm3TbQx7LnZ2vR5hJc"},
    {"ConsumerSecret1Market", "Qm5Yn2Bc5Ue1No4Dh0Qh1Is1Gt1Cr0Or2Vt1Hp3Mg6W"},
    {"ConsumerKey3", "1d9f6e04c8a2b7153e60f94dc2a8170b"},
    {"ConsumerSecret3", "c0ac41047c51f37551ffb386c173a8f7"},
    {"ConsumerKey8", "5142207368"},
    {"ConsumerSecret8", "e7f20f40644e355702f8be605d4f8304"},
    {"ConsumerKey10", "4f1d7b92e0c6a358d4e17b0f92a6c813"},
    {"ConsumerSecret10", "d648948f667a0f7955e1ad71ea37706e"},
    {"ConsumerKey11", "Tq7WbHx3PeNc5RjG"},
    {"ConsumerSecret11", "Gm4ZyP8tHcK2sLx6NvQ9rB3wJd7Fa5Ue"},
    {"ConsumerKey12", "Mk3XwTa8RcGv5NbJq2Hd"},
    {"ConsumerSecret12", "Vq3)Lb8!Xn5Gk$Rt2Wm7)Hz4Pc9Jd6Fs1Ny8Ka3e"},
    {"ConsumerKey13", "Gn2Vs6PaYc9H"},
    {"ConsumerSecret13", "Ro5KcW2nHx8ZaQ3vTj7LfE4sPd6Ym1Bg"},
    {"ConsumerKey13Market", "Rd4mTz8WqLbE"},
    {"ConsumerSecret13Market", "Tb8xMk4FqZr1NcV6sLe9WpD3yGa7Uh2J"},
    // Follow5's application key, sent with every status.
    {"Follow5ApiKey", "B2A572EEC2ABABF6"},
    // Pause before each signed request, in milliseconds (the services limit request rates).
    {"RequestPause", "100"},
    {"TwitterWebHost", "twitter.com"},
    {"VideoShortHost", "youtu.be"},
    {"SinaWebHost", "weibo.com"},
    {"NetEaseWebHost", "t.163.com"},
    {"NetEasePictureHost", "126.fm"},
    {"PlurkWebHost", "www.plurk.com"},
    {"PlurkAvatarHost", "avatars.plurk.com"},
    {"TencentWebHost", "t.qq.com"},
    {"RenrenWebHost", "www.renren.com"},
    {"PictureHost1", "twitpic.com"},
    {"PictureHost2", "yfrog.com"},
    {"PictureHost3", "instagr.am"},
    {"SohuEmoticonSprite", "http://s1.cr.itc.cn/img/t/face.png"},
    {"SinaEmoticonBase", "http://timg.sjs.sinajs.cn/t35/style/images/common/face/ext/normal/"},
    {"TencentEmoticonBase", "http://mat1.gtimg.com/www/mb/images/face/"},
    {"NetEaseEmoticonBase", "http://img1.cache.netease.com/t/face/"},
    {"SohuEmoticonBase", "http://s1.cr.itc.cn/img/t/face/"},
    {"DiguEmoticonBase", "http://www.digu.com/images/face/"},
};

} // namespace

QString TPvMicroBlogApiSettings::keyPath()
{
    return QStringLiteral("Software\\Larkspan\\MicroBlog\\Hosts");
}

// Compares names with regard to case, row by row.
QString TPvMicroBlogApiSettings::DefaultValue(const QString& name)
{
    for (const auto& row : kDefaults)
        if (name == QLatin1String(row.name))
            return QString::fromLatin1(row.value);
    return {};
}

// Reaches the values an instance has not read yet; those already cached stay as they are.
void TPvMicroBlogApiSettings::SetStoreFile(const QString& fileName)
{
    std::lock_guard lock(g_storeLock);
    g_storeFile = fileName;
}

QString TPvMicroBlogApiSettings::Value(const QString& name) const
{
    const auto it = m_cache.constFind(name);
    if (it != m_cache.constEnd())
        return *it;
    QString file;
    {
        // The lock is held just for copying the name, so a slow store read does not block other
        // threads.
        std::lock_guard lock(g_storeLock);
        file = g_storeFile;
    }
    QString value;
    const auto store = pv::makeIntf<TPvLibRegEdit>(file);
    // The default replaces only a read that reports failure. A read that succeeds with an empty
    // text stays empty.
    if (!store->ReadString(HKEY_CURRENT_USER, keyPath(), value, name))
        value = DefaultValue(name);
    // Defaults are cached as well, so a missing value is looked for in the store once per
    // instance.
    m_cache.insert(name, value);
    return value;
}
