#pragma once
// Plain records that cross library borders between the program and its libraries.
// Texts are QString, interfaces counted references; no record owns an object.
#include "platform/DateTime.h"
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

using TPvLkStringArray = QList<QString>;
using TPvLkIntegerArray = QList<std::int32_t>;

struct TPvLkExecutionStatusRec {
    bool Success = true;
    std::uint8_t ErrorCode = 0;
    QString ErrorClass;
    QString ErrorMessage;
};

struct TPvLkTaskActionRec {
    std::int32_t TaskID = 0;
    std::uint8_t ActionCode = 76;
    std::int32_t JobID = 0;
    std::uint32_t ThreadID = 0;
    std::uint8_t OperationCode = 94;
    QString Description;
    std::uint8_t TaskState = 13;
    std::int32_t Reserved = 0;
    TPvLkExecutionStatusRec ExecutionStatus;
    pv::IntfPtr<IInterface> TaskIntf;
    QString ExtraText;
};

struct TPvLkAccountAuthenticationRec {
    std::int32_t AuthKind = 0;
    QString UserName;
    QString Password;
    QString Domain;
    QString Extra;
};

struct TPvLkProxyRec {
    QString Host;
    std::int32_t Port = 0;
    bool NeedAuthentication = false;
    TPvLkAccountAuthenticationRec Authentication;
};

// ProxyKind: 0 the request's own protocol, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5.
struct TPvLkUseProxyRec {
    bool UseProxy = false;
    std::uint8_t ProxyKind = 0;
    TPvLkProxyRec Proxy;
};

struct TPvJProxyRec {
    bool UseProxy = false;
    std::uint8_t ProxyKind = 0;
    TPvLkProxyRec HTTPProxy;
    TPvLkProxyRec HTTPSProxy;
    TPvLkProxyRec SocksProxy;
};

struct TPvLkMicroBlogInfoRec {
    std::int32_t ServiceCode = 0;
    QString AccountText1;
    QString AccountText2;
    std::int32_t AccountValue = 0;
    std::uint8_t AccountFlag = 0;
    TPvJProxyRec Proxy;
};

struct TPvQjVersioinUpdateInfoRec {
    bool HasNewVersion = false;
    double Version = 0.0;
    QString VersionNo;
    QString NewMessage;
    QString OldMessage;
    QString URL;
    QString DialogMessage;
    QString DialogActionYes;
    QString DialogActionNo;
    bool AutoCheck = false;
    TPvLkExecutionStatusRec DownloadStatus;
};

struct TPvLkVerifyCodeInfoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t CallerTag = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QString Text1;
    QString Text2;
    std::int32_t Value3 = 0;
    QString Text3;
    QString Text4;
};

// A captcha or failed sign-in handed to the program and back.
struct TPvLkCaptchaRequireRec {
    bool Success = false;
    std::int32_t Value = 0;
    QString ErrorText;
    QString User;
    QString Password;
    QString CaptchaAnswer;
    QString CaptchaText;
    QString CaptchaURL;
    QString Token;
    bool Cancelled = false;
    std::uint8_t Kind = 0;
    // The captcha's picture as fetched for the program (empty where the asker leaves it to the URL),
    // and its format read from its bytes.
    QByteArray Picture;
    QString PictureFormat;
};

struct TPvJVerifyCodeReturnInfoRec {
    TPvLkVerifyCodeInfoRec VerifyCodeInfo;
    std::int32_t Answer = 0; // the first byte is the user's choice
};

struct TPvJAccountSignUpInfoRec {
    QString Text1;
    QString Text2;
    QString Text3;
    QString Text4;
    QString Text5;
    std::int32_t Value = 0;
};

struct TPvJAccountCreateBlogInfoRec {
    QString Text1;
    QString Text2;
    QString Text3;
    QString Text4;
    std::int32_t Value = 0;
    QString Text5;
};

struct TPvJVideServiceProviderInfoRec {
    std::int32_t SiteCode = 0;
    QString SiteName;
    QString SiteURL;
};

// InputKind: 0 nothing given, 1 a page address, 2 an embed snippet.
struct TPvJValidateVideoResultRec {
    std::int32_t InputKind = 0;
    TPvJVideServiceProviderInfoRec Provider;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    QString PlayerURL;
    QString EmbedHTML;
};

// Bias: minutes east of UTC (UTC+08:00 is 480, UTC-03:30 is -210).
struct TPvTimeZoneRec {
    std::int32_t Bias = 0;
    QString DisplayName;
};

struct TPvLkFileRec {
    QString FileName;
    QString FileExt;
    QString FullPath;
    std::int64_t Size = 0;
    pv::TDateTime LastWriteTime = 0.0;
    pv::TDateTime CreationTime = 0.0;
};
using TPvLkFileArray = QList<TPvLkFileRec>;

struct TPvQjDBAuthenticateToken {
    QString Value1;
    QString Value2;
};

// Fills every field with its default; Reserved keeps its value.
void InitTaskActionRec(TPvLkTaskActionRec& rec);
// Marks a status as aborted; the message stays.
void SetAbortedStatus(TPvLkExecutionStatusRec& status);

inline constexpr bool BuildVariantFlag = false;
inline constexpr bool IsChineseMarketBuild = false;

inline const QString kEPvServerError = QStringLiteral("EPvServerError");
inline const QString kEPvAbortException = QStringLiteral("EPvAbortException");
