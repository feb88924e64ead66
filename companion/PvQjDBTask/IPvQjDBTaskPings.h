#pragma once
// Records of the ping services, an entry's trackbacks and pingbacks, and the blog templates.
#include <QList>
#include <QString>
#include <cstdint>

// One notification an entry sends from its posts: Type 0 a pingback (PingURL takes it, BlogPermalink is
// the other blog's post), 1 a trackback (PingURL only). Id 0: not stored yet.
struct TPvLkArticlePingServerInfoRec {
    std::int32_t Id = 0;
    QString PingURL;
    QString BlogPermalink;
    std::uint8_t Type = 0;
};
using TPvLkArticlePingServerInfoArray = QList<TPvLkArticlePingServerInfoRec>;

// The ping options: the job list pings the chosen services after a publish only while Enabled.
struct TPvQjPingSettingsRec {
    bool Enabled = false;
    std::int32_t PingType = 1;
    std::int32_t Reserved = 0;
};

// One row of the template tree as the blog-list store gives it: kind 1 an account, kind 2 one of its
// blog lists (Id the blog list, Pid its account), TemplateExist when its template was downloaded.
struct TPvLkBlogListTemplateRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString Name;
    QString Path;
    std::int16_t TemplateType = 0;
    bool TemplateExist = false;
};
using TPvLkBlogListTemplateArray = QList<TPvLkBlogListTemplateRec>;
