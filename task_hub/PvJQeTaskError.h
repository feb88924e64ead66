#pragma once
// The error a failed network job carries to the job list, the desktop alerts and the forms, and the
// result header every service completion starts with.
#include "core/db/PvQjDataClasses.h"
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>
#include <functional>

struct IPvJQeTaskError : IInterface {
    // Carries no id of its own: it never crosses a library border by query.
    PV_INTERFACE(IPvJQeTaskError, IInterface, "{00000000-0000-0000-0000-000000000000}")

    // Nothing for an aborted job; the details window for server problems and detailed failures;
    // else an error box with the brief text.
    virtual void Show() = 0;
    virtual void SetFromStatus(const TPvLkExecutionStatusRec& status) = 0;
    virtual void SetTexts(const QString& brief, const QString& detail) = 0;
    virtual TPvJErrorInfoRec GetErrorInfo() const = 0;
    // The brief text when it is the program's own message, else the detail text.
    virtual QString GetMessageText() const = 0;
};

class TPvJQeTaskError : public pv::InterfacedObject<IPvJQeTaskError> {
public:
    TPvJQeTaskError() = default;

    void Show() override;
    void SetFromStatus(const TPvLkExecutionStatusRec& status) override;
    void SetTexts(const QString& brief, const QString& detail) override;
    TPvJErrorInfoRec GetErrorInfo() const override;
    QString GetMessageText() const override;

    std::uint8_t ErrorCode() const { return m_errorCode; }
    std::uint8_t Known() const { return m_known; }
    const QString& BriefText() const { return m_brief; }
    const QString& DetailText() const { return m_detail; }

    // The windows Show opens live above this layer: the program fills these. Without a details
    // handler the error box shows the message text; without an error box handler nothing is shown
    // and the text goes to the log.
    using DetailsHandler = std::function<void(const TPvJErrorInfoRec&)>;
    using ErrorBoxHandler = std::function<void(const QString&)>;
    static void SetDetailsHandler(DetailsHandler handler);
    static void SetErrorBoxHandler(ErrorBoxHandler handler);

private:
    std::uint8_t m_errorCode = 0;
    std::uint8_t m_known = 0;
    QString m_brief;
    QString m_detail;
};

// Result header of every completion the hub builds: kind 0 succeeded, 1 failed (with an error
// object), 2 aborted.
struct TPvJTaskStatusInfoRec {
    std::uint8_t Kind = 0;
    pv::IntfPtr<IPvJQeTaskError> Error;
};

// A library's execution status as the hub's result header: success → 0; code 4 → 2 without an
// error; otherwise 1 with an error made from the status. Without the abort kind every failure is 1.
TPvJTaskStatusInfoRec MakeTaskStatusInfo(const TPvLkExecutionStatusRec& status, bool withAbortKind = true);
