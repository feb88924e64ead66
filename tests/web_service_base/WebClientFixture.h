/*
 * Turns one GET into a JSON object or the text of an XML document and reports failures through the
 * execution status. A fetch begins with ResetExecutionStatus, which clears the last outcome and
 * hands the current proxy and progress handler to Http; then the address is set, the reply read
 * and parsed. Caught exceptions go through record, which consults the status of Http as well. The
 * free functions load the transport library and locate the server script.
 */
#pragma once
// A small web service client on the base classes, as the service libraries build theirs, and the
// loopback server of the transport tests.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "web_service_base/PvJIndyCaller.h"
#include "web_service_base/PvLkGeneral.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <atomic>
#include "common/ProgramPath.h"

namespace pvtest {

using pv::Exception;
PV_DECLARE_EXCEPTION(EPvParseError, Exception)

inline void loadInetService()
{
    // The folder has to be set before the load, which looks for the library there.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
}

inline QString serverScript()
{
    return pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/http_test_server.py");
}

class TTestClient : public TPvLkGeneralObject<IPvLkGeneral> {
public:
    bool GetCancelled() override { return m_cancelled.load(); }
    void Cancel() override
    {
        // The flag and the abort status come before Http.Abort. The abort makes a running Get
        // fail, and since the first failure is kept, what record then reports cannot replace the
        // abort status.
        m_cancelled = true;
        SetAbortStatus();
        Http.Abort();
    }
    void ResetExecutionStatus() override
    {
        TPvLkGeneral::ResetExecutionStatus();
        // Built afresh for each operation: without an effective proxy the host stays empty, and
        // passing that on still clears the proxy of an earlier operation.
        TPvProxyRec p;
        p.Secure = Secure();
        if (EffectiveProxy().UseProxy) {
            p.ProxyType = TransportProxyType();
            p.Host = EffectiveProxy().Proxy.Host;
            p.Port = EffectiveProxy().Proxy.Port;
            p.UserName = EffectiveProxy().Proxy.Authentication.UserName;
            p.Password = EffectiveProxy().Proxy.Authentication.Password;
        }
        Http.SetProxy(p);
        Http.SetOnProgress([this](int& v) { return UpdateProgress(v); });
    }

    // One operation: GET a JSON object. Never raises; the outcome is the status.
    QJsonObject FetchJson(const QString& url)
    {
        ResetExecutionStatus();
        try {
            Http.SetURL(url);
            QByteArray raw;
            Http.Get(raw);
            TraceResponse(raw);
            // Tested before parsing, so that an empty reply is reported as such and not as a JSON
            // syntax error.
            if (raw.isEmpty())
                throw EPvParseError(QStringLiteral("Empty response"));
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
            // Valid JSON is not enough: a reply such as [1] parses without error but is refused
            // because it is not an object.
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                throw EPvParseError(QStringLiteral("Invalid JSON reply: %1").arg(err.errorString()));
            return doc.object();
        } catch (const pv::Exception& e) {
            record(e.className(), e.message());
        } catch (const std::exception& e) {
            record(pv::exceptionClassName(e), QString::fromUtf8(e.what()));
        }
        // A failed fetch returns an empty object, just as a reply of {} does, so callers must look
        // at the status to tell them apart.
        return {};
    }

    // One operation: GET an XML document and answer its root element's text.
    QString FetchXmlText(const QString& url)
    {
        ResetExecutionStatus();
        try {
            Http.SetURL(url);
            QByteArray raw;
            Http.Get(raw);
            QXmlStreamReader xml(raw);
            QString text;
            // Joins the character data at all depths, white space included: <a>x<b>y</b></a> gives
            // "xy".
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
            }
            // atEnd is also true after a parse error, so a broken document ends the loop like a
            // complete one and only this check tells them apart.
            if (xml.hasError())
                throw EPvParseError(QStringLiteral("Invalid XML reply: %1").arg(xml.errorString()));
            return text;
        } catch (const pv::Exception& e) {
            record(e.className(), e.message());
        }
        return {};
    }

    TPvJIndyCaller Http;

private:
    // When the transport itself failed, its own status wins over the caught exception; the class
    // and message passed here count for failures found later, such as a reply that does not parse.
    void record(const QString& cls, const QString& message)
    {
        TPvLkExecutionStatusRec inner;
        Http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, cls, message);
    }
    // Atomic because Cancel may run on another thread while a fetch is under way.
    // ResetExecutionStatus leaves it set.
    std::atomic<bool> m_cancelled{false};
};

} // namespace pvtest
