#pragma once
// The XML-RPC values the photo clients send and receive, the call document writer and the tolerant
// reply parser. Values are reference counted; a value object belongs to one thread at a time.
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class QIODevice;
class QXmlStreamWriter;

class EPvXmlRpcError : public pv::Exception {
public:
    using pv::Exception::Exception;
    QString className() const override { return QStringLiteral("EPvXmlRpcError"); }
};

// Value kinds; the numbers are stored and compared.
namespace PvRpcKind {
inline constexpr std::uint8_t Float = 0;
inline constexpr std::uint8_t Integer = 1;
inline constexpr std::uint8_t String = 2;
inline constexpr std::uint8_t Boolean = 3;
inline constexpr std::uint8_t DateTime = 4;
inline constexpr std::uint8_t Base64 = 5;
inline constexpr std::uint8_t Struct = 6;
inline constexpr std::uint8_t Array = 7;
inline constexpr std::uint8_t Error = 8;
inline constexpr std::uint8_t None = 9;
} // namespace PvRpcKind

struct IPvRpcStruct;
struct IPvRpcArray;
// Values, arrays and structs hand out borrowed pointers: valid while their owner lives.

struct IPvRpcResult;
using IPvRpcItem = IPvRpcResult;

// One value: a call's result, an array element or a struct member.
struct IPvRpcResult : IInterface {
    PV_INTERFACE(IPvRpcResult, IInterface, "{C754F19E-B3EB-4A13-9A3C-D470991D20CB}")
    virtual QString GetString() = 0;
    virtual void SetString(const QString& value) = 0;
    // Strings are held XML-escaped: GetText answers the plain text, SetText takes plain text.
    virtual QString GetText() = 0;
    virtual void SetText(const QString& value) = 0;
    virtual std::int32_t GetInteger() = 0;
    virtual void SetInteger(std::int32_t value) = 0;
    virtual double GetFloat() = 0;
    virtual void SetFloat(double value) = 0;
    virtual bool GetBoolean() = 0;
    virtual void SetBoolean(bool value) = 0;
    virtual pv::TDateTime GetDateTime() = 0;
    virtual void SetDateTime(pv::TDateTime value) = 0;
    virtual QString GetBase64Decoded() = 0;
    virtual void SetBase64Encoded(const QString& value) = 0;
    virtual IPvRpcArray* GetArray() = 0;
    virtual void SetArray(IPvRpcArray* value) = 0;
    virtual IPvRpcStruct* GetStruct() = 0;
    virtual void SetStruct(IPvRpcStruct* value) = 0;
    virtual QString GetBase64Raw() = 0;
    virtual void SetBase64Raw(const QString& value) = 0;
    virtual std::uint8_t GetDataType() = 0;
    virtual void Clear() = 0;
    bool IsArray() { return GetDataType() == PvRpcKind::Array; }
    bool IsBase64() { return GetDataType() == PvRpcKind::Base64; }
    bool IsBoolean() { return GetDataType() == PvRpcKind::Boolean; }
    bool IsDate() { return GetDataType() == PvRpcKind::DateTime; }
    bool IsFloat() { return GetDataType() == PvRpcKind::Float; }
    bool IsError() { return GetDataType() == PvRpcKind::Error; }
    bool IsInteger() { return GetDataType() == PvRpcKind::Integer; }
    bool IsString() { return GetDataType() == PvRpcKind::String; }
    bool IsStruct() { return GetDataType() == PvRpcKind::Struct; }
    virtual void LoadBase64FromStream(QIODevice& stream) = 0;
    virtual void SaveBase64ToStream(QIODevice& stream) = 0;
    virtual void LoadBase64FromFile(const QString& fileName) = 0;
    virtual void SaveBase64ToFile(const QString& fileName) = 0;
    virtual QString GetErrorCode() = 0;
    virtual QString GetErrorMessage() = 0;
    virtual QString GetMethodName() = 0;
    virtual bool GetResponseOk() = 0;
    virtual void SetMethodName(const QString& value) = 0;
    virtual void SetResponseOk(bool value) = 0;
    virtual void SetError(const QString& code, const QString& message) = 0;
    bool IsFault() { return IsError(); }
    // A date written as given, without a zone ("yyyyMMddTHH:mm:ss"), for servers that read dates in
    // their own zone; SetDateTime writes the instant in UTC.
    virtual void SetWallClockDateTime(pv::TDateTime value) = 0;
};


struct IPvRpcCustomArray : IInterface {
    PV_INTERFACE(IPvRpcCustomArray, IInterface, "{ECED5901-282C-4AB2-A1BA-F266CF36E74C}")
    virtual IPvRpcItem* GetItem(int index) = 0;
    virtual void SetItem(int index, IPvRpcItem* item) = 0;
    // Stored unchanged.
    virtual void AddItem(const QString& value) = 0;
    virtual void AddItemString(const QString& value) = 0;
    virtual void AddItemInteger(std::int32_t value) = 0;
    virtual void AddItemBoolean(bool value) = 0;
    virtual void AddItemFloat(double value) = 0;
    virtual void AddItemStruct(IPvRpcStruct* value) = 0;
    virtual void AddItemArray(IPvRpcArray* value) = 0;
    virtual void AddItemBase64Raw(const QString& value) = 0;
    virtual void AddItemBase64Text(const QString& value) = 0;
    virtual void AddItemBase64FromFile(const QString& fileName) = 0;
    virtual void AddItemBase64FromStream(QIODevice& stream) = 0;
    virtual void AddItemDateTime(pv::TDateTime value) = 0;
    virtual void Clear() = 0;
    virtual int Count() = 0;
    virtual void DeleteItem(int index) = 0;
};

struct IPvRpcArray : IPvRpcCustomArray {
    PV_INTERFACE(IPvRpcArray, IPvRpcCustomArray, "{4553419E-0F47-4B64-8A55-4404FCE08E02}")
    virtual void WriteXml(QXmlStreamWriter& writer) = 0;
    virtual void AddItemFromText(std::uint8_t kind, const QString& text) = 0;
};

struct IPvRpcStruct : IInterface {
    PV_INTERFACE(IPvRpcStruct, IInterface, "{FDD05BD8-8016-4D6F-926C-8AF919B7ED55}")
    virtual IPvRpcItem* NewItem(const QString& name) = 0;
    virtual QStringList GetKeyList() = 0;
    virtual IPvRpcItem* GetItem(int index) = 0;
    virtual void SetItem(int index, IPvRpcItem* item) = 0;
    // The first member of that name (case ignored); raises "Key [%s] not found".
    virtual IPvRpcItem* GetKey(const QString& name) = 0;
    virtual void SetKey(const QString& name, IPvRpcItem* item) = 0;
    virtual void AddItemString(const QString& name, const QString& value) = 0;
    virtual void AddItemInteger(const QString& name, std::int32_t value) = 0;
    // Plain text, held escaped (SetText).
    virtual void AddItem(const QString& name, const QString& value) = 0;
    virtual void AddItemFloat(const QString& name, double value) = 0;
    virtual void AddItemBoolean(const QString& name, bool value) = 0;
    virtual void AddItemArray(const QString& name, IPvRpcArray* value) = 0;
    virtual void AddItemStruct(const QString& name, IPvRpcStruct* value) = 0;
    virtual void AddItemDateTime(const QString& name, pv::TDateTime value) = 0;
    virtual void AddItemBase64Text(const QString& name, const QString& value) = 0;
    virtual void AddItemBase64Raw(const QString& name, const QString& value) = 0;
    virtual void AddItemBase64FromFile(const QString& name, const QString& fileName) = 0;
    virtual void AddItemBase64FromStream(const QString& name, QIODevice& stream) = 0;
    virtual bool HasKey(const QString& name) = 0;
    virtual void Delete(int index) = 0;
    virtual void DeleteKey(const QString& name) = 0;
    virtual void Clear() = 0;
    virtual int Count() = 0;
    virtual int IndexOfKey(const QString& name) = 0;
    virtual void WriteXml(QXmlStreamWriter& writer) = 0;
    virtual void AddItemFromText(std::uint8_t kind, const QString& name, const QString& text) = 0;
    // Member names sorted ascending, case ignored; members keep their values.
    virtual void SortKeys() = 0;
};

struct IPvRpcFunction : IPvRpcCustomArray {
    PV_INTERFACE(IPvRpcFunction, IPvRpcCustomArray, "{03CEC9DA-B28A-4874-BC19-7E08F2387556}")
    virtual QString GetRequestXML() = 0;
    // The same request as UTF-8 bytes written to the device; the base64 of files is read and written
    // in pieces, never held whole.
    virtual void WriteRequest(QIODevice& out) = 0;
    // True when a value is the base64 of a file (AddItemBase64FromFile).
    virtual bool HoldsFiles() = 0;
    virtual QString GetResponseXML() = 0;
    virtual QString GetErrorXML() = 0;
    virtual QString GetMethodName() = 0;
    virtual void SetMethodName(const QString& value) = 0;
    virtual void ClearFunction() = 0;
    virtual void SetError(std::int32_t code, const QString& message) = 0;
    virtual void SetCodePage(std::uint8_t index) = 0;
};

namespace PvXmlRpc {
pv::IntfPtr<IPvRpcResult> NewResult();
pv::IntfPtr<IPvRpcArray> NewArray();
pv::IntfPtr<IPvRpcStruct> NewStruct();
pv::IntfPtr<IPvRpcFunction> NewFunction();
} // namespace PvXmlRpc

// The date-time texts of XML-RPC values and feeds.
class TPvXmlRpcCommon {
public:
    static std::int32_t TimeZoneBias() { return 0; }
    static QString EncodeText(const QString& text);
    static QString DecodeText(const QString& text);
    // Local date-time -> compact ISO 8601 in UTC ("20090615T08:30:00Z").
    static QString DateTimeToISO8601(pv::TDateTime value);
    // Compact or dashed ISO 8601, or RFC 822 -> local date-time. A "Z" or a zone is honoured;
    // a text without zone is local time. Empty or unreadable text gives now.
    static pv::TDateTime ISO8601ToDateTime(const QString& text);
    // Skips non-digits from start (0-based), then reads up to count digits; next is the position
    // after the last character examined.
    static int ReadDigits(const QString& text, int count, int start, int& next);
};

// Turns a reply text into a result; never raises for empty, plain-text or cut replies (they become
// error results), raises EPvXmlRpcError for a reply that is not well-formed XML, and for one that
// declares a document type or passes the limit "Reply Depth" or "Reply Size" (the message names it).
class TPvXmlRpcParser {
public:
    static pv::IntfPtr<IPvRpcResult> Parse(const QString& reply, bool responseOk);
};
