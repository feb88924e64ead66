/*
 * Holds XML-RPC values in memory, writes them as calls and responses, and turns reply text back
 * into one result object. A value carries a kind tag; arrays and structs own lists of such values,
 * and a function is an array of parameters with a method name and an error. Writing recurses
 * between writeValue and the WriteXml of the containers, into a string or straight to a device.
 * Reading goes the other way: parseReply checks and mends the text, readTree makes a flat tree of
 * it, and readParams or readFault fills the result from that tree. String values are kept
 * XML-escaped throughout, so it matters whether text enters through SetString or SetText.
 */
#include "web_service_base/PvXmlRpc.h"

#include "foundation/PvInputLimits.h"
#include "foundation/PvLibUtils.h"
#include "web_service_base/PvRpcRequestBody.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <QFile>
#include <QHash>
#include <QList>
#include <QXmlStreamWriter>
#include <vector>

namespace {

// Marked noreturn so that getters returning a value, such as GetString, can end in this call
// without a return statement after it.
[[noreturn]] void kindError(const char* what)
{
    throw EPvXmlRpcError(QStringLiteral("Item is not a %1 type").arg(QLatin1String(what)));
}

// Because 57 is a multiple of three, padding can appear on the last line alone. 100 bytes give a
// line of 76 characters, a line break and a line of 60. There is no break after the last line, and
// empty input gives empty text.
QString encodeBase64Lines(const QByteArray& bytes)
{
    // 57 input bytes make one line of 76 characters.
    QString out;
    for (qsizetype i = 0; i < bytes.size(); i += 57) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QString::fromLatin1(bytes.mid(i, 57).toBase64());
    }
    return out;
}

// Qt's default decoding skips characters outside the base64 alphabet, so the line breaks made by
// encodeBase64Lines do no harm here.
QByteArray decodeBase64(const QString& text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

// Reads the whole file into memory; writeBase64File is the way that goes piece by piece.
QByteArray readFileBytes(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPvXmlRpcError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    return f.readAll();
}

// The string of an array: each element's text followed by a blank, an element array's own string
// unescaped once more for each level. Unescaping stops at the blanks, so each leaf is unescaped on
// its own and appended once: linear in the size of the value, however deep, and no recursion.
QString arrayString(IPvRpcArray* array)
{
    static const QString kEmptyArray = QStringLiteral("xml parse error");
    // A null array and an empty one give the same fixed text, which callers of GetString receive
    // as an ordinary string and not as an error.
    if (!array || array->Count() == 0)
        return kEmptyArray;
    // One array being walked and the index of the element to read next. The pointers are borrowed:
    // the outermost array keeps everything below it alive during the walk.
    struct Level {
        IPvRpcArray* array;
        int next;
    };
    std::vector<Level> levels{{array, 0}};
    QString out;
    // The loop starts at 1, so a leaf directly in the outermost array gets no extra pass and one
    // in an array inside it gets one. It stops early once no ampersand is left, as there is
    // nothing more to unescape.
    auto appendLeaf = [&](QString text) {
        // The leaf's own GetText unescaped it once; each enclosing element array once more.
        for (size_t i = 1; i < levels.size() && text.contains(QLatin1Char('&')); ++i)
            text = TPvLibUtils::XMLUnescape(text);
        out += text;
    };
    while (!levels.empty()) {
        // Fetched anew in each round, because the push_back at the end of the loop may move the
        // vector and leave an older reference dangling.
        Level& level = levels.back();
        if (level.next >= level.array->Count()) {
            levels.pop_back();
            // The outermost array gets no blank of its own. The array [a, [b, c]] gives "a b c"
            // followed by two blanks: one after c and one after the inner array.
            if (!levels.empty())
                out += QLatin1Char(' '); // after the element array's own string
            continue;
        }
        // The index moves on before a nested array is pushed, so the walk resumes behind that
        // array when its level is popped.
        IPvRpcItem* item = level.array->GetItem(level.next++);
        IPvRpcArray* inner = item->GetDataType() == PvRpcKind::Array ? item->GetArray() : nullptr;
        if (item->GetDataType() != PvRpcKind::Array) {
            // An element without a string form, such as a Float or a Struct, raises from GetText
            // and so ends the whole conversion.
            appendLeaf(item->GetText());
            out += QLatin1Char(' ');
        } else if (!inner || inner->Count() == 0) {
            // Matches what GetText of an item holding an empty array returns: the fixed text,
            // unescaped once.
            appendLeaf(TPvLibUtils::XMLUnescape(kEmptyArray));
            out += QLatin1Char(' ');
        } else {
            levels.push_back({inner, 0});
        }
    }
    return out;
}

// One value of any kind, and also the result of a whole reply with its method name, response flag
// and error. Value setters call Clear first and then set the kind, so one kind is current at a
// time. Typed getters do not convert: asking for another kind than the one held raises
// EPvXmlRpcError. GetString is the lenient one and accepts several kinds.
class TPvRpcCustomItem final : public pv::InterfacedObject<IPvRpcResult> {
public:
    // For a String this is the escaped form as stored; GetText gives the plain one. Float,
    // Boolean, Struct, Error and an unset item have no string form and raise.
    QString GetString() override
    {
        switch (m_kind) {
        case PvRpcKind::String:
            return m_string;
        case PvRpcKind::Integer:
            return QString::number(m_int);
        case PvRpcKind::Base64:
            return TPvLibUtils::Base64DecodeUTF8Text(m_base64);
        case PvRpcKind::Array:
            return arrayString(m_array.get());
        case PvRpcKind::DateTime:
            return m_string; // the text it was read from; empty when set as a value
        default:
            kindError("string");
        }
    }
    // Stores the text as given, so the caller must pass it already escaped. Plain text belongs in
    // SetText, otherwise GetText would unescape something that was never escaped.
    void SetString(const QString& value) override
    {
        Clear();
        m_kind = PvRpcKind::String;
        m_string = value;
    }
    QString GetText() override { return TPvLibUtils::XMLUnescape(GetString()); }
    void SetText(const QString& value) override { SetString(TPvLibUtils::XMLEscape(value)); }
    std::int32_t GetInteger() override
    {
        if (m_kind != PvRpcKind::Integer)
            kindError("integer");
        return m_int;
    }
    void SetInteger(std::int32_t value) override
    {
        Clear();
        m_kind = PvRpcKind::Integer;
        m_int = value;
    }
    double GetFloat() override
    {
        if (m_kind != PvRpcKind::Float)
            kindError("double");
        return m_float;
    }
    void SetFloat(double value) override
    {
        Clear();
        m_kind = PvRpcKind::Float;
        m_float = value;
    }
    bool GetBoolean() override
    {
        if (m_kind != PvRpcKind::Boolean)
            kindError("boolean");
        return m_bool;
    }
    void SetBoolean(bool value) override
    {
        Clear();
        m_kind = PvRpcKind::Boolean;
        m_bool = value;
    }
    pv::TDateTime GetDateTime() override
    {
        if (m_kind != PvRpcKind::DateTime)
            kindError("date");
        return m_date;
    }
    // Leaves m_string empty, which is why GetString gives nothing for a date set this way. When
    // the source text has to be kept, KeepDateText must come after this call.
    void SetDateTime(pv::TDateTime value) override
    {
        Clear();
        m_kind = PvRpcKind::DateTime;
        m_date = value;
    }
    void SetWallClockDateTime(pv::TDateTime value) override
    {
        // The flag has to be set after SetDateTime, whose Clear resets it.
        SetDateTime(value);
        m_wallClock = true;
    }
    // Tells writeValue to write the clock fields unchanged and without a zone mark.
    bool WallClock() const { return m_kind == PvRpcKind::DateTime && m_wallClock; }
    // The counterpart of SetBase64Encoded, through the ANSI conversion. GetString decodes the same
    // base64 as UTF-8, so the two can differ for text outside ASCII.
    QString GetBase64Decoded() override
    {
        if (m_kind != PvRpcKind::Base64)
            kindError("base64");
        return TPvLibUtils::AnsiToText(decodeBase64(m_base64));
    }
    void SetBase64Encoded(const QString& value) override
    {
        Clear();
        m_kind = PvRpcKind::Base64;
        m_base64 = encodeBase64Lines(TPvLibUtils::TextToAnsi(value));
    }
    IPvRpcArray* GetArray() override
    {
        if (m_kind != PvRpcKind::Array)
            kindError("array");
        return m_array.get();
    }
    // The item holds the very array passed in, so later changes to that array show up here. A null
    // pointer is kept with kind Array; arrayString and writeValue both check for it.
    void SetArray(IPvRpcArray* value) override
    {
        Clear();
        m_kind = PvRpcKind::Array;
        m_array = value;
    }
    IPvRpcStruct* GetStruct() override
    {
        if (m_kind != PvRpcKind::Struct)
            kindError("struct");
        return m_struct.get();
    }
    void SetStruct(IPvRpcStruct* value) override
    {
        Clear();
        m_kind = PvRpcKind::Struct;
        m_struct = value;
    }
    // A value backed by a file is read again on each call and comes back as one unbroken line; a
    // file that can no longer be opened raises. Otherwise the stored text is returned, line breaks
    // included.
    QString GetBase64Raw() override
    {
        if (m_kind != PvRpcKind::Base64)
            kindError("base64raw");
        return m_base64File.isEmpty() ? m_base64 : QString::fromLatin1(readFileBytes(m_base64File).toBase64());
    }
    // The text is not checked or reformatted; it is written out later just as it came in.
    void SetBase64Raw(const QString& value) override
    {
        Clear();
        m_kind = PvRpcKind::Base64;
        m_base64 = value;
    }
    std::uint8_t GetDataType() override { return m_kind; }
    // Dates keep the text they were read from: its zone, or the lack of one, is the reader's to judge.
    void KeepDateText(const QString& text) { m_string = text; }
    // Resets the kind and drops the larger contents. The numbers, the flag and the date keep their
    // old values, which the kind check in the getters hides. Method name, response flag and error
    // texts survive on purpose of use: parseReply sets the response flag before the value, and the
    // setters that follow must not wipe it.
    void Clear() override
    {
        m_kind = PvRpcKind::None;
        m_wallClock = false;
        m_string.clear();
        m_base64.clear();
        m_base64File.clear();
        m_struct = nullptr;
        m_array = nullptr;
    }
    // Reads from the stream's current position to its end and holds the result in memory as one
    // line of base64.
    void LoadBase64FromStream(QIODevice& stream) override
    {
        SetBase64Raw(QString::fromLatin1(stream.readAll().toBase64()));
    }
    void SaveBase64ToStream(QIODevice& stream) override { stream.write(decodeBase64(GetBase64Raw())); }
    // Takes the bytes at once, so later changes to the file do not matter. SetBase64File instead
    // remembers the name and reads when the value is written.
    void LoadBase64FromFile(const QString& fileName) override
    {
        SetBase64Raw(QString::fromLatin1(readFileBytes(fileName).toBase64()));
    }
    void SaveBase64ToFile(const QString& fileName) override
    {
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EPvXmlRpcError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
        SaveBase64ToStream(f);
    }
    QString GetErrorCode() override
    {
        if (m_kind != PvRpcKind::Error)
            kindError("error");
        return m_errorCode;
    }
    QString GetErrorMessage() override
    {
        if (m_kind != PvRpcKind::Error)
            kindError("error");
        return m_errorMessage;
    }
    QString GetMethodName() override { return m_methodName; }
    bool GetResponseOk() override { return m_responseOk; }
    void SetMethodName(const QString& value) override { m_methodName = value; }
    void SetResponseOk(bool value) override { m_responseOk = value; }
    // Does not touch the response flag. A caller that wants the reply to count as failed calls
    // SetResponseOk(false) as well, as parseReply does for a fault.
    void SetError(const QString& code, const QString& message) override
    {
        Clear();
        m_kind = PvRpcKind::Error;
        m_errorCode = code;
        m_errorMessage = message;
    }

    // Base64 of a file, read in pieces when the request is written to a device.
    void SetBase64File(const QString& fileName)
    {
        Clear();
        m_kind = PvRpcKind::Base64;
        // m_base64 stays empty here; a non-empty file name is the mark by which GetBase64Raw,
        // holdsFile and writeValue know that the content is in a file.
        m_base64File = fileName;
    }
    QString Base64File() const { return m_base64File; }

private:
    // Says which of the fields below is valid.
    std::uint8_t m_kind = PvRpcKind::None;
    // Escaped text for a String; for a DateTime, the source text kept by KeepDateText.
    QString m_string;
    std::int32_t m_int = 0;
    double m_float = 0;
    bool m_bool = false;
    pv::TDateTime m_date = 0;
    bool m_wallClock = false;
    // Base64 text, possibly with line breaks, when the content is not left in a file.
    QString m_base64;
    QString m_base64File; // base64 of this file, read when written
    pv::IntfPtr<IPvRpcStruct> m_struct;
    pv::IntfPtr<IPvRpcArray> m_array;
    QString m_errorCode;
    QString m_errorMessage;
    QString m_methodName;
    bool m_responseOk = false;
};

// The kind starts as None, which writeValue writes as an empty value element.
pv::IntfPtr<IPvRpcItem> newItem()
{
    return pv::IntfPtr<IPvRpcItem>(new TPvRpcCustomItem);
}

// The file is opened now, so that a missing one fails where it is named; its bytes are read only
// while the request is written.
void setBase64File(IPvRpcItem& item, const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPvXmlRpcError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    // Deferred reading needs this file's own item class. Another implementation of the interface
    // gets the bytes at once, through the file already open.
    if (auto* own = dynamic_cast<TPvRpcCustomItem*>(&item))
        own->SetBase64File(fileName);
    else
        item.SetBase64Raw(QString::fromLatin1(f.readAll().toBase64()));
}

// Searches nested structs and arrays depth first and stops at the first value backed by a file.
// Null members and elements are passed over.
bool holdsFile(IPvRpcItem& item)
{
    if (auto* own = dynamic_cast<TPvRpcCustomItem*>(&item); own && !own->Base64File().isEmpty())
        return true;
    if (item.GetDataType() == PvRpcKind::Struct) {
        if (IPvRpcStruct* s = item.GetStruct())
            for (int i = 0; i < s->Count(); ++i)
                if (IPvRpcItem* member = s->GetItem(i); member && holdsFile(*member))
                    return true;
    } else if (item.GetDataType() == PvRpcKind::Array) {
        if (IPvRpcArray* a = item.GetArray())
            for (int i = 0; i < a->Count(); ++i)
                if (IPvRpcItem* element = a->GetItem(i); element && holdsFile(*element))
                    return true;
    }
    return false;
}

// Writes a file's base64 as the text of the open element: left to a request body to encode while it
// is sent, straight to the writer's device in pieces (a multiple of three bytes each, so the pieces
// join into one base64 text), or as one text.
void writeBase64File(QXmlStreamWriter& w, const QString& fileName)
{
    QIODevice* out = w.device();
    if (auto* body = dynamic_cast<TPvRpcRequestBody*>(out)) {
        // The writer leaves a start tag open until something follows it. AppendFile bypasses the
        // writer, so without this empty text the file's content would land inside the tag.
        w.writeCharacters(QString()); // closes the start tag
        body->AppendFile(fileName);
        return;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPvXmlRpcError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    // A writer that builds a string has no device to write pieces to, so the whole file goes
    // through memory here.
    if (!out) {
        w.writeCharacters(QString::fromLatin1(f.readAll().toBase64()));
        return;
    }
    w.writeCharacters(QString()); // closes the start tag
    // 49152 bytes become 65536 characters without padding, so padding can occur only where the
    // file ends.
    constexpr qint64 kPiece = 3 * 16 * 1024;
    QByteArray piece;
    while (!f.atEnd()) {
        piece = f.read(kPiece);
        // A failed read also gives an empty piece; leaving the loop keeps it from spinning when
        // atEnd does not turn true.
        if (piece.isEmpty())
            break;
        const QByteArray text = piece.toBase64();
        // These bytes do not pass through the writer, so its hasError cannot report them. A short
        // write has to be caught here.
        if (out->write(text) != text.size())
            throw EPvXmlRpcError(QStringLiteral("The request could not be written."));
    }
}

// The kind a value's type element names, or None.
std::uint8_t kindOfTypeName(const QString& name)
{
    // The literals below must be in lower case, since the name is lowered first:
    // "dateTime.iso8601" is matched as "datetime.iso8601". The "ex:" prefix is compared as part of
    // the name because the reader does not resolve namespaces.
    const QString n = name.toLower();
    if (n == QLatin1String("string"))
        return PvRpcKind::String;
    // The wide integer types share the 32-bit Integer kind; fillFromText turns a number that does
    // not fit into 0.
    if (n == QLatin1String("int") || n == QLatin1String("i4") || n == QLatin1String("ex:i8")
        || n == QLatin1String("ex:i2") || n == QLatin1String("ex:biginteger"))
        return PvRpcKind::Integer;
    if (n == QLatin1String("double") || n == QLatin1String("ex:float") || n == QLatin1String("ex:bigdecimal"))
        return PvRpcKind::Float;
    if (n == QLatin1String("datetime.iso8601"))
        return PvRpcKind::DateTime;
    if (n == QLatin1String("base64"))
        return PvRpcKind::Base64;
    if (n == QLatin1String("boolean"))
        return PvRpcKind::Boolean;
    if (n == QLatin1String("array"))
        return PvRpcKind::Array;
    if (n == QLatin1String("struct"))
        return PvRpcKind::Struct;
    return PvRpcKind::None;
}

bool isNil(const QString& name)
{
    return name.compare(QLatin1String("ex:nil"), Qt::CaseInsensitive) == 0;
}

// A value from its text by kind; false for kinds that take no text.
bool fillFromText(IPvRpcItem& item, std::uint8_t kind, const QString& text)
{
    bool ok = false;
    switch (kind) {
    case PvRpcKind::Float: {
        // Unreadable numbers become 0 instead of failing the whole reply: " 3.5 " gives 3.5 and
        // "abc" gives 0.
        const double v = text.trimmed().toDouble(&ok);
        item.SetFloat(ok ? v : 0);
        return true;
    }
    case PvRpcKind::Integer: {
        // toInt also fails on overflow, so 3000000000 is stored as 0.
        const std::int32_t v = text.trimmed().toInt(&ok);
        item.SetInteger(ok ? v : 0);
        return true;
    }
    // Stored without escaping, so the text must be escaped already. The functions that read a
    // reply handle strings themselves and do not come through here with them.
    case PvRpcKind::String:
        item.SetString(text);
        return true;
    // True for "true" in any case and for a non-zero integer; other text is false. So "1" is true,
    // while "0", "yes" and empty text are false.
    case PvRpcKind::Boolean: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            item.SetBoolean(true);
        } else {
            const long long v = t.toLongLong(&ok);
            item.SetBoolean(ok && v != 0);
        }
        return true;
    }
    case PvRpcKind::DateTime:
        // The conversion falls back to the current time for text it cannot read, so the source
        // text is kept beside the date for a caller who needs to judge it. The order matters,
        // because SetDateTime clears that text.
        item.SetDateTime(TPvXmlRpcCommon::ISO8601ToDateTime(text));
        // The static_cast relies on the item having been made by newItem, which holds for the
        // callers here. An item of another class must not be passed with this kind.
        static_cast<TPvRpcCustomItem&>(item).KeepDateText(text.trimmed());
        return true;
    case PvRpcKind::Base64:
        item.SetBase64Raw(text);
        return true;
    // Array, Struct, Error and None end here untouched, and the AddItemFromText methods then add
    // nothing.
    default:
        return false;
    }
}

// Declared early because the containers' WriteXml and writeValue call each other.
void writeValue(QXmlStreamWriter& w, IPvRpcItem& item);

class TPvRpcStruct;

// The item list shared by arrays and by functions, whose items are their parameters. Items are
// owned by the list, and GetItem hands out a borrowed pointer that stays good while the item is
// held. The typed adders append an unset item through add and then fill it in place.
template <class Intf>
class TPvRpcCustomArray : public pv::InterfacedObject<Intf> {
public:
    IPvRpcItem* GetItem(int index) override
    {
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            throw EPvXmlRpcError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return m_items[static_cast<size_t>(index)].get();
    }
    void SetItem(int index, IPvRpcItem* item) override
    {
        // Called for its range check alone, which raises before the vector is touched.
        GetItem(index);
        m_items[static_cast<size_t>(index)] = pv::IntfPtr<IPvRpcItem>(item);
    }
    // Stores the text as given, so plain text has to be escaped by the caller. The struct method
    // of the same name escapes by itself, which is why readArray escapes and readStruct does not.
    void AddItem(const QString& value) override { add()->SetString(value); }
    void AddItemString(const QString& value) override { add()->SetString(value); }
    void AddItemInteger(std::int32_t value) override { add()->SetInteger(value); }
    void AddItemBoolean(bool value) override { add()->SetBoolean(value); }
    void AddItemFloat(double value) override { add()->SetFloat(value); }
    void AddItemStruct(IPvRpcStruct* value) override { add()->SetStruct(value); }
    void AddItemArray(IPvRpcArray* value) override { add()->SetArray(value); }
    void AddItemBase64Raw(const QString& value) override { add()->SetBase64Raw(value); }
    // Encodes as UTF-8 in one unbroken line, the form GetString decodes. The struct method of the
    // same name goes through SetBase64Encoded instead, with the ANSI conversion and lines of 76
    // characters.
    void AddItemBase64Text(const QString& value) override
    {
        add()->SetBase64Raw(QString::fromLatin1(value.toUtf8().toBase64()));
    }
    // Opens the file to check it but leaves its bytes to be read when the request is written, so
    // the file must still be there at that time.
    void AddItemBase64FromFile(const QString& fileName) override { setBase64File(*add(), fileName); }
    void AddItemBase64FromStream(QIODevice& stream) override { add()->LoadBase64FromStream(stream); }
    void AddItemDateTime(pv::TDateTime value) override { add()->SetDateTime(value); }
    void Clear() override { m_items.clear(); }
    int Count() override { return static_cast<int>(m_items.size()); }
    void DeleteItem(int index) override
    {
        GetItem(index);
        m_items.erase(m_items.begin() + index);
    }

protected:
    // The pointer goes to the item itself and not to its slot in the vector, so later additions do
    // not invalidate it.
    IPvRpcItem* add()
    {
        m_items.push_back(newItem());
        return m_items.back().get();
    }
    std::vector<pv::IntfPtr<IPvRpcItem>> m_items;
};

// The array value proper; WriteXml wraps the items in one data element, as XML-RPC asks.
class TPvRpcArray final : public TPvRpcCustomArray<IPvRpcArray> {
public:
    void WriteXml(QXmlStreamWriter& w) override
    {
        w.writeStartElement(QStringLiteral("array"));
        w.writeStartElement(QStringLiteral("data"));
        for (auto& item : m_items)
            writeValue(w, *item);
        w.writeEndElement();
        w.writeEndElement();
    }
    void AddItemFromText(std::uint8_t kind, const QString& text) override
    {
        // The item is filled before it is added, so a kind that takes no text leaves no blank
        // element behind.
        pv::IntfPtr<IPvRpcItem> item = newItem();
        if (fillFromText(*item, kind, text))
            m_items.push_back(item);
    }
};

// Named members in insertion order, kept in two parallel lists: m_names[i] belongs to m_items[i],
// so each change must be made to both. Names are compared without regard to case and searched in
// order. Duplicates are not refused, and lookups by name find the first.
class TPvRpcStruct final : public pv::InterfacedObject<IPvRpcStruct> {
public:
    // Appends even when the name exists already. After adding "id" and then "ID", both are written
    // out, but GetKey returns the first for either spelling.
    IPvRpcItem* NewItem(const QString& name) override
    {
        m_names.append(name);
        m_items.push_back(newItem());
        return m_items.back().get();
    }
    QStringList GetKeyList() override { return m_names; }
    IPvRpcItem* GetItem(int index) override
    {
        check(index);
        return m_items[static_cast<size_t>(index)].get();
    }
    void SetItem(int index, IPvRpcItem* item) override
    {
        check(index);
        m_items[static_cast<size_t>(index)] = pv::IntfPtr<IPvRpcItem>(item);
    }
    // An unknown name raises from IndexOfKey before the vector is indexed; HasKey is the way to
    // ask first.
    IPvRpcItem* GetKey(const QString& name) override { return m_items[static_cast<size_t>(IndexOfKey(name))].get(); }
    void SetKey(const QString& name, IPvRpcItem* item) override
    {
        m_items[static_cast<size_t>(IndexOfKey(name))] = pv::IntfPtr<IPvRpcItem>(item);
    }
    // Takes text that is already escaped, whereas AddItem takes plain text and escapes it through
    // SetText.
    void AddItemString(const QString& name, const QString& value) override { NewItem(name)->SetString(value); }
    void AddItemInteger(const QString& name, std::int32_t value) override { NewItem(name)->SetInteger(value); }
    void AddItem(const QString& name, const QString& value) override { NewItem(name)->SetText(value); }
    void AddItemFloat(const QString& name, double value) override { NewItem(name)->SetFloat(value); }
    void AddItemBoolean(const QString& name, bool value) override { NewItem(name)->SetBoolean(value); }
    void AddItemArray(const QString& name, IPvRpcArray* value) override { NewItem(name)->SetArray(value); }
    void AddItemStruct(const QString& name, IPvRpcStruct* value) override { NewItem(name)->SetStruct(value); }
    void AddItemDateTime(const QString& name, pv::TDateTime value) override { NewItem(name)->SetDateTime(value); }
    void AddItemBase64Text(const QString& name, const QString& value) override { NewItem(name)->SetBase64Encoded(value); }
    void AddItemBase64Raw(const QString& name, const QString& value) override { NewItem(name)->SetBase64Raw(value); }
    void AddItemBase64FromFile(const QString& name, const QString& fileName) override { setBase64File(*NewItem(name), fileName); }
    void AddItemBase64FromStream(const QString& name, QIODevice& stream) override { NewItem(name)->LoadBase64FromStream(stream); }
    bool HasKey(const QString& name) override { return find(name) >= 0; }
    void Delete(int index) override
    {
        check(index);
        m_names.removeAt(index);
        m_items.erase(m_items.begin() + index);
    }
    // Removes the first member of that name; a later duplicate then becomes the one that lookups
    // find.
    void DeleteKey(const QString& name) override { Delete(IndexOfKey(name)); }
    void Clear() override
    {
        m_names.clear();
        m_items.clear();
    }
    int Count() override { return static_cast<int>(m_items.size()); }
    // Raises for a missing name and does not return -1, so GetKey, SetKey and DeleteKey can use
    // the result directly as an index.
    int IndexOfKey(const QString& name) override
    {
        const int i = find(name);
        if (i < 0)
            throw EPvXmlRpcError(QStringLiteral("Key [%1] not found").arg(name));
        return i;
    }
    void WriteXml(QXmlStreamWriter& w) override
    {
        w.writeStartElement(QStringLiteral("struct"));
        for (size_t i = 0; i < m_items.size(); ++i) {
            w.writeStartElement(QStringLiteral("member"));
            w.writeTextElement(QStringLiteral("name"), m_names[static_cast<qsizetype>(i)]);
            writeValue(w, *m_items[i]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    void AddItemFromText(std::uint8_t kind, const QString& name, const QString& text) override
    {
        pv::IntfPtr<IPvRpcItem> item = newItem();
        // Name and item are added together and only after the text was accepted, which keeps both
        // lists the same length.
        if (fillFromText(*item, kind, text)) {
            m_names.append(name);
            m_items.push_back(item);
        }
    }
    void SortKeys() override
    {
        // Sorts indexes and not the members, so one order can be applied to both lists. Names b,
        // A, a give the order 1, 2, 0 and thus A, a, b. The stable sort keeps equal names in their
        // old order, so a lookup still finds the same member as before.
        std::vector<int> order(m_items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_names[a].compare(m_names[b], Qt::CaseInsensitive) < 0;
        });
        QStringList names;
        std::vector<pv::IntfPtr<IPvRpcItem>> items;
        for (int i : order) {
            names.append(m_names[i]);
            items.push_back(m_items[static_cast<size_t>(i)]);
        }
        // The members are replaced once both new lists are complete, so the loop above reads the
        // old ones unchanged.
        m_names = names;
        m_items = std::move(items);
    }

private:
    void check(int index) const
    {
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            throw EPvXmlRpcError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    int find(const QString& name) const
    {
        for (qsizetype i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    QStringList m_names;
    std::vector<pv::IntfPtr<IPvRpcItem>> m_items;
};

// Writes one value element, recursing through WriteXml for containers. A value of kind None or
// Error, or a container holding a null pointer, comes out as an empty value element.
void writeValue(QXmlStreamWriter& w, IPvRpcItem& item)
{
    w.writeStartElement(QStringLiteral("value"));
    switch (item.GetDataType()) {
    case PvRpcKind::Float:
        // 17 significant digits are enough for a double to read back to exactly the same number;
        // 0.1 is written as 0.10000000000000001.
        w.writeTextElement(QStringLiteral("double"), QString::number(item.GetFloat(), 'g', 17));
        break;
    case PvRpcKind::Integer:
        w.writeTextElement(QStringLiteral("int"), QString::number(item.GetInteger()));
        break;
    case PvRpcKind::String:
        // Held escaped: the writer escapes the plain text once.
        w.writeTextElement(QStringLiteral("string"), item.GetText());
        break;
    case PvRpcKind::Boolean:
        w.writeTextElement(QStringLiteral("boolean"), item.GetBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case PvRpcKind::DateTime:
        // A wall clock date is written as its own day and time without a zone. Labelling it UTC
        // for formatting avoids any shift, and also the hours that a local daylight saving change
        // skips. Other dates are converted to UTC and marked with Z.
        if (auto* own = dynamic_cast<TPvRpcCustomItem*>(&item); own && own->WallClock())
            w.writeTextElement(QStringLiteral("dateTime.iso8601"),
                               QDateTime(pv::toQDate(item.GetDateTime()), pv::toQTime(item.GetDateTime()), Qt::UTC)
                                   .toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
        else
            w.writeTextElement(QStringLiteral("dateTime.iso8601"), TPvXmlRpcCommon::DateTimeToISO8601(item.GetDateTime()));
        break;
    case PvRpcKind::Base64:
        // Goes around GetBase64Raw, which would load and encode the whole file as one string. The
        // start element must be open before writeBase64File adds its text.
        if (auto* own = dynamic_cast<TPvRpcCustomItem*>(&item); own && !own->Base64File().isEmpty()) {
            w.writeStartElement(QStringLiteral("base64"));
            writeBase64File(w, own->Base64File());
            w.writeEndElement();
        } else {
            w.writeTextElement(QStringLiteral("base64"), item.GetBase64Raw());
        }
        break;
    case PvRpcKind::Struct:
        if (auto s = item.GetStruct())
            s->WriteXml(w);
        break;
    case PvRpcKind::Array:
        if (auto a = item.GetArray())
            a->WriteXml(w);
        break;
    default:
        break;
    }
    w.writeEndElement();
}

// A call or a response: the inherited items are the parameters, and a non-zero error replaces them
// in a response. GetRequestXML builds the request as one string, while WriteRequest sends the same
// elements to a device; HoldsFiles lets a caller choose the latter when files are involved.
class TPvRpcFunction final : public TPvRpcCustomArray<IPvRpcFunction> {
public:
    QString GetRequestXML() override
    {
        return document([this](QXmlStreamWriter& w) {
            w.writeStartElement(QStringLiteral("methodCall"));
            w.writeTextElement(QStringLiteral("methodName"), m_methodName);
            writeParams(w);
            w.writeEndElement();
        });
    }
    bool HoldsFiles() override
    {
        for (auto& item : m_items)
            if (holdsFile(*item))
                return true;
        return false;
    }
    void WriteRequest(QIODevice& out) override
    {
        // Written by hand so that the declaration carries m_encoding; the writer then starts
        // directly with the root element.
        out.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(m_encoding).toLatin1());
        QXmlStreamWriter w(&out);
        w.writeStartElement(QStringLiteral("methodCall"));
        w.writeTextElement(QStringLiteral("methodName"), m_methodName);
        writeParams(w);
        w.writeEndElement();
        // The writer remembers a failed write to its device, so one check at the end covers what
        // went through it. File pieces are checked in writeBase64File.
        if (w.hasError())
            throw EPvXmlRpcError(QStringLiteral("The request could not be written."));
    }
    QString GetResponseXML() override
    {
        // Codes of 1 and above make the response a fault; 0 and negative codes give a normal one
        // with the parameters.
        if (m_errorCode >= 1)
            return GetErrorXML();
        return document([this](QXmlStreamWriter& w) {
            w.writeStartElement(QStringLiteral("methodResponse"));
            writeParams(w);
            w.writeEndElement();
        });
    }
    // Builds the fault form XML-RPC prescribes: a struct with faultCode as int and faultString as
    // string. The message is held as plain text and escaped by the writer.
    QString GetErrorXML() override
    {
        return document([this](QXmlStreamWriter& w) {
            w.writeStartElement(QStringLiteral("methodResponse"));
            w.writeStartElement(QStringLiteral("fault"));
            w.writeStartElement(QStringLiteral("value"));
            w.writeStartElement(QStringLiteral("struct"));
            w.writeStartElement(QStringLiteral("member"));
            w.writeTextElement(QStringLiteral("name"), QStringLiteral("faultCode"));
            w.writeStartElement(QStringLiteral("value"));
            w.writeTextElement(QStringLiteral("int"), QString::number(m_errorCode));
            w.writeEndElement();
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("member"));
            w.writeTextElement(QStringLiteral("name"), QStringLiteral("faultString"));
            w.writeStartElement(QStringLiteral("value"));
            w.writeTextElement(QStringLiteral("string"), m_errorMessage);
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
        });
    }
    QString GetMethodName() override { return m_methodName; }
    void SetMethodName(const QString& value) override { m_methodName = value; }
    // The encoding is left as it is, so a function used again keeps the one chosen by SetCodePage.
    void ClearFunction() override
    {
        m_errorCode = 0;
        m_errorMessage.clear();
        m_methodName.clear();
        m_items.clear();
    }
    void SetError(std::int32_t code, const QString& message) override
    {
        // Clearing first means that an error also discards the method name and the parameters
        // gathered so far; it must come before the two assignments, since it resets both fields.
        ClearFunction();
        m_errorCode = code;
        m_errorMessage = message;
    }
    void SetCodePage(std::uint8_t index) override
    {
        // Another index leaves the current encoding name in place; it does not switch back to the
        // initial one.
        if (index == 47)
            m_encoding = QStringLiteral("GB2312");
    }

private:
    // Puts the XML declaration first and lets body append the elements to the same string through
    // a writer without a device. Files are therefore read whole on this path.
    template <class F>
    QString document(F body)
    {
        QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(m_encoding);
        QXmlStreamWriter w(&out);
        body(w);
        return out;
    }
    // Wraps each item in a param element. With no items the params element is still written,
    // empty.
    void writeParams(QXmlStreamWriter& w)
    {
        w.writeStartElement(QStringLiteral("params"));
        for (auto& item : m_items) {
            w.writeStartElement(QStringLiteral("param"));
            writeValue(w, *item);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    QString m_methodName;
    std::int32_t m_errorCode = 0;
    QString m_errorMessage;
    QString m_encoding = QStringLiteral("UTF-8");
};

// ---- reply reading ----

// The reply as a flat tree of elements, read in one pass: far lighter than a full document for
// replies of many megabytes.
struct XNode {
    int name = -1; // into the tree's names
    // Children form a linked list through indexes into the tree's nodes, with -1 for none. Indexes
    // stay right when the vector moves, which pointers would not. lastChild lets a new child be
    // appended without walking its siblings.
    int firstChild = -1;
    int lastChild = -1;
    int next = -1;
    QString text; // the element's own character data, references decoded
};

// Nodes are stored in the order of their start tags, so the root is node 0.
struct XTree {
    std::vector<XNode> nodes;
    std::vector<QString> names; // the few distinct element names, each stored once
    QHash<QString, int> nameIndex; // into names
};

// A light cursor into an XTree, which it does not own and must not outlive. A null element answers
// with empty text and further null elements, so calls can be chained and checked once at the end.
class XElem {
public:
    XElem() = default;
    XElem(const XTree* tree, int index) : m_tree(tree), m_index(index) {}
    bool isNull() const { return !m_tree || m_index < 0; }
    QString tagName() const { return isNull() ? QString() : m_tree->names[static_cast<size_t>(node().name)]; }
    QString text() const { return isNull() ? QString() : node().text; }
    XElem firstChildElement() const { return isNull() ? XElem() : XElem(m_tree, node().firstChild); }
    XElem nextSiblingElement() const { return isNull() ? XElem() : XElem(m_tree, node().next); }

private:
    // Does no check of its own; callers test isNull first.
    const XNode& node() const { return m_tree->nodes[static_cast<size_t>(m_index)]; }
    const XTree* m_tree = nullptr;
    int m_index = -1;
};

// The index of an element name in the tree's names, added when new.
int nameOf(XTree& tree, QStringView name, int lastName)
{
    // Names repeat in a few patterns: try the next in order and the few after it first.
    const int count = static_cast<int>(tree.names.size());
    // With the names member, name, value, string at 0 to 3 and string read last, the first try is
    // (3 + 1 + 0) % 4 = 0, so the next member is found at once without building a string or
    // hashing. In an empty tree the loop does not run, so there is no division by zero.
    for (int i = 0; i < std::min(count, 4); ++i) {
        const int at = (lastName + 1 + i) % count;
        if (tree.names[static_cast<size_t>(at)] == name)
            return at;
    }
    const QString key = name.toString();
    const auto found = tree.nameIndex.constFind(key);
    if (found != tree.nameIndex.constEnd())
        return found.value();
    // count was taken before the push, so it is the index of the new entry; the vector and the
    // hash must be extended together.
    tree.names.push_back(key);
    tree.nameIndex.insert(key, count);
    return count;
}

// Builds the tree; raises EPvXmlRpcError for text that is not well-formed XML, and pv::EInputLimit
// for a document type (its entities are never expanded) or nesting past the reply depth.
void readTree(const QString& text, XTree& tree, std::int32_t maxDepth)
{
    QXmlStreamReader r(text);
    // Replies use prefixes ("ex:nil") without declaring them: names are taken as written.
    r.setNamespaceProcessing(false);
    // Indexes of the elements not yet closed, innermost last; its size is the current depth.
    std::vector<int> open;
    // Every element has a start tag: counting them sizes the tree once, with no moves while it grows.
    tree.nodes.reserve(static_cast<size_t>(text.count(QLatin1Char('<')) / 2 + 1));
    int lastName = -1;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Checked before the element is added: with a limit of 2, the root and its children
            // pass and a grandchild is refused. The limit also bounds the recursion of readArray
            // and readStruct later on.
            if (static_cast<std::int64_t>(open.size()) >= maxDepth)
                pv::RefuseInput(QStringLiteral("The nesting of the reply"), QStringLiteral("Reply Depth"), maxDepth);
            const int index = static_cast<int>(tree.nodes.size());
            const int found = nameOf(tree, r.qualifiedName(), lastName);
            lastName = found;
            // The node is added before a reference to its parent is taken, since growing the
            // vector could invalidate that reference.
            tree.nodes.emplace_back();
            tree.nodes.back().name = found;
            if (!open.empty()) {
                XNode& parent = tree.nodes[static_cast<size_t>(open.back())];
                // The first child is hung on the parent, later ones on the previous sibling.
                if (parent.lastChild < 0)
                    parent.firstChild = index;
                else
                    tree.nodes[static_cast<size_t>(parent.lastChild)].next = index;
                parent.lastChild = index;
            }
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The stack is not empty here, because the reader reports an unmatched end tag as an
            // error and not as an end element.
            open.pop_back();
            break;
        case QXmlStreamReader::DTD:
            pv::RefuseDocumentType();
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                XNode& n = tree.nodes[static_cast<size_t>(open.back())];
                // Layout white space between child elements is no element's text.
                if (!(r.isWhitespace() && n.firstChild >= 0)) {
                    // The reader may deliver an element's text in several pieces, for instance
                    // around a CDATA section, so later pieces are appended.
                    if (n.text.isEmpty())
                        n.text = r.text().toString();
                    else
                        n.text += r.text();
                }
            }
            break;
        default:
            break;
        }
    }
    // The loop also ends when the reader meets an error, including text that stops too early, so
    // this test must come before the tree is used.
    if (r.hasError() || tree.nodes.empty())
        throw EPvXmlRpcError(QStringLiteral("Invalid xml-rpc reply: %1 (line %2)")
                                 .arg(r.hasError() ? r.errorString() : QStringLiteral("no element"))
                                 .arg(r.lineNumber()));
}

// Every "member" element below from, in document order; walked with a stack of its own.
void collectMembers(const XElem& from, QList<XElem>& out)
{
    std::vector<XElem> next{from.firstChildElement()};
    while (!next.empty()) {
        const XElem c = next.back();
        next.pop_back();
        if (c.isNull())
            continue;
        if (c.tagName().compare(QLatin1String("member"), Qt::CaseInsensitive) == 0)
            out.append(c);
        // The sibling goes on the stack first and the child last, so the child is taken next; that
        // order gives document order. Members nested inside other members are found too.
        next.push_back(c.nextSiblingElement());
        next.push_back(c.firstChildElement());
    }
}

bool nameIs(const XElem& e, const char* name)
{
    return e.tagName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The element's own text without that of its children: a value holding "a" and a child holding "b"
// gives "a".
QString elementText(const XElem& e)
{
    return e.text();
}

// Declared early because addTyped calls both, and both call addTyped for their own values.
pv::IntfPtr<IPvRpcArray> readArray(const XElem& arrayElement);
pv::IntfPtr<IPvRpcStruct> readStruct(const XElem& structElement);

// One typed child of a value into an array (name empty) or a struct member.
template <class Add>
void addTyped(const XElem& typed, Add add)
{
    // Calls add once with the kind, the text, the array and the struct, filling those that fit the
    // kind. A nil becomes an empty String. An unknown type is passed on as None with its text,
    // which readArray drops and readStruct keeps as a string.
    const QString name = typed.tagName();
    const std::uint8_t kind = kindOfTypeName(name);
    if (kind == PvRpcKind::Array)
        add(PvRpcKind::Array, QString(), readArray(typed), nullptr);
    else if (kind == PvRpcKind::Struct)
        add(PvRpcKind::Struct, QString(), nullptr, readStruct(typed));
    else if (kind != PvRpcKind::None)
        add(kind, elementText(typed), nullptr, nullptr);
    else if (isNil(name))
        add(PvRpcKind::String, QString(), nullptr, nullptr);
    else
        add(PvRpcKind::None, elementText(typed), nullptr, nullptr);
}

pv::IntfPtr<IPvRpcArray> readArray(const XElem& arrayElement)
{
    pv::IntfPtr<IPvRpcArray> array(new TPvRpcArray);
    // The children of the array element are entered whatever their name is; below them, elements
    // not named value are skipped.
    for (XElem data = arrayElement.firstChildElement(); !data.isNull(); data = data.nextSiblingElement()) {
        for (XElem value = data.firstChildElement(); !value.isNull(); value = value.nextSiblingElement()) {
            if (!nameIs(value, "value"))
                continue;
            XElem typed = value.firstChildElement();
            // A value without a type element is a string by the XML-RPC rules. An empty one adds
            // no element here, whereas an empty string element adds an empty string.
            if (typed.isNull()) {
                const QString text = elementText(value);
                if (!text.isEmpty())
                    array->AddItem(TPvLibUtils::XMLEscape(text));
                continue;
            }
            // Each typed child becomes an array element of its own, unlike in a struct member,
            // where the first typed child is the one used.
            for (; !typed.isNull(); typed = typed.nextSiblingElement()) {
                addTyped(typed, [&](std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvRpcArray>& a,
                                    const pv::IntfPtr<IPvRpcStruct>& s) {
                    if (kind == PvRpcKind::Array)
                        array->AddItemArray(a.get());
                    else if (kind == PvRpcKind::Struct)
                        array->AddItemStruct(s.get());
                    else if (kind == PvRpcKind::String)
                        array->AddItem(TPvLibUtils::XMLEscape(text));
                    else if (kind != PvRpcKind::None)
                        array->AddItemFromText(kind, text);
                });
            }
        }
    }
    return array;
}

pv::IntfPtr<IPvRpcStruct> readStruct(const XElem& structElement)
{
    pv::IntfPtr<IPvRpcStruct> result(new TPvRpcStruct);
    for (XElem member = structElement.firstChildElement(); !member.isNull();
         member = member.nextSiblingElement()) {
        if (!nameIs(member, "member"))
            continue;
        // Read by position: the first child gives the name and the second must be the value
        // element. Members that do not fit are skipped without failing the reply.
        const XElem nameElement = member.firstChildElement();
        const XElem value = nameElement.nextSiblingElement();
        if (nameElement.isNull() || value.isNull() || !nameIs(value, "value"))
            continue;
        const QString name = elementText(nameElement);
        const XElem typed = value.firstChildElement();
        // AddItem escapes the plain text itself, so it is passed as read. Empty text still makes a
        // member, so the key is not lost.
        if (typed.isNull()) {
            result->AddItem(name, elementText(value));
            continue;
        }
        addTyped(typed, [&](std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvRpcArray>& a,
                            const pv::IntfPtr<IPvRpcStruct>& s) {
            if (kind == PvRpcKind::Array)
                result->AddItemArray(name, a.get());
            else if (kind == PvRpcKind::Struct)
                result->AddItemStruct(name, s.get());
            else if (kind == PvRpcKind::String || kind == PvRpcKind::None)
                result->AddItem(name, text);
            else
                result->AddItemFromText(kind, name, text);
        });
    }
    return result;
}

void readParams(const XElem& params, IPvRpcResult& result)
{
    // Each readable param overwrites the result, so with several of them the last one stays. With
    // none, the kind remains None.
    for (XElem param = params.firstChildElement(); !param.isNull(); param = param.nextSiblingElement()) {
        if (!nameIs(param, "param"))
            continue;
        const XElem value = param.firstChildElement();
        if (value.isNull() || !nameIs(value, "value"))
            continue;
        const XElem typed = value.firstChildElement();
        if (typed.isNull()) {
            result.SetText(elementText(value));
            continue;
        }
        const QString name = typed.tagName();
        const std::uint8_t kind = kindOfTypeName(name);
        const QString text = elementText(typed);
        switch (kind) {
        case PvRpcKind::String:
            result.SetText(text);
            break;
        case PvRpcKind::Boolean: {
            const QString t = text.trimmed();
            // Here text other than "false" or "0" counts as true, so "yes" and empty text are
            // true. Inside arrays and structs fillFromText decides, and there the same texts are
            // false.
            result.SetBoolean(!(t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")));
            break;
        }
        case PvRpcKind::Array:
            // The temporary keeps the new array alive until the call is over, by which time the
            // result holds its own pointer.
            result.SetArray(readArray(typed).get());
            break;
        case PvRpcKind::Struct:
            result.SetStruct(readStruct(typed).get());
            break;
        // A nil gives an empty string; an unknown type leaves the result as it was.
        case PvRpcKind::None:
            if (isNil(name))
                result.SetString(QString());
            break;
        default:
            fillFromText(result, kind, text);
            break;
        }
    }
}

void readFault(const XElem& fault, IPvRpcResult& result)
{
    QString code;
    QString message;
    QList<XElem> members;
    // Searching at every depth finds the fault members whatever they are wrapped in. Missing ones
    // leave the code or message empty, and of duplicates the last one counts.
    collectMembers(fault, members);
    for (const XElem& member : members) {
        const XElem nameElement = member.firstChildElement();
        const XElem value = nameElement.nextSiblingElement();
        if (nameElement.isNull() || value.isNull())
            continue;
        const QString name = elementText(nameElement).toLower();
        const XElem typed = value.firstChildElement();
        if (name == QLatin1String("faultcode")) {
            // The code is kept as text, so a server may send it as an int, a string or an untyped
            // value.
            code = typed.isNull() ? elementText(value) : elementText(typed);
        } else if (name == QLatin1String("faultstring")) {
            message = (!typed.isNull() && nameIs(typed, "string")) ? elementText(typed) : elementText(value);
        }
    }
    result.SetError(code, message);
}

const QString kMethodResponseEnd = QStringLiteral("</methodResponse>");

// The reply without the white space around it. A reply that starts with its XML declaration and is
// followed by XML white space only is shared as it is (the reader skips that white space), sparing a
// copy of a large reply.
QString trimmedReply(const QString& reply)
{
    const QStringView trimmed = QStringView(reply).trimmed();
    // A differing start pointer means that white space was cut off in front, so a copy is needed.
    if (trimmed.data() != reply.constData() || !trimmed.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return trimmed.toString();
    // trimmed removes more characters than XML accepts as white space, a no-break space for
    // example. The reader would reject those after the root element, so such a reply has to be
    // copied without them.
    for (const QChar c : QStringView(reply).mid(trimmed.size()))
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            return trimmed.toString();
    return reply;
}

// Declared here for Parse; the body follows in a later part of the same unnamed namespace.
pv::IntfPtr<IPvRpcResult> parseReply(const QString& reply, bool responseOk);

// The end of a cut reply may be restored only when what it holds is whole.
bool endsWithCompleteSection(const QString& text)
{
    const QString t = text.trimmed();
    return t.endsWith(QLatin1String("</params>"), Qt::CaseInsensitive)
        || t.endsWith(QLatin1String("</fault>"), Qt::CaseInsensitive);
}

} // namespace

namespace PvXmlRpc {
// The classes live in the unnamed namespace, so code elsewhere creates them through these
// functions and works with the interfaces.
pv::IntfPtr<IPvRpcResult> NewResult()
{
    return newItem();
}
pv::IntfPtr<IPvRpcArray> NewArray()
{
    return pv::IntfPtr<IPvRpcArray>(new TPvRpcArray);
}
pv::IntfPtr<IPvRpcStruct> NewStruct()
{
    return pv::IntfPtr<IPvRpcStruct>(new TPvRpcStruct);
}
pv::IntfPtr<IPvRpcFunction> NewFunction()
{
    return pv::IntfPtr<IPvRpcFunction>(new TPvRpcFunction);
}
} // namespace PvXmlRpc

// Gives callers a single exception type for replies that cannot be read. Faults, empty replies and
// plain text do not raise; they come back as a result of kind Error.
pv::IntfPtr<IPvRpcResult> TPvXmlRpcParser::Parse(const QString& reply, bool responseOk)
{
    try {
        return parseReply(reply, responseOk);
    } catch (const pv::EInputLimit& e) {
        // Refused like any unreadable reply, with the limit named.
        throw EPvXmlRpcError(QStringLiteral("Invalid xml-rpc reply: %1").arg(e.message()));
    }
}

namespace {

// The order counts: the size is checked before the reply is copied or searched, the text is mended
// next, and the strict XML reader sees it last.
pv::IntfPtr<IPvRpcResult> parseReply(const QString& reply, bool responseOk)
{
    const pv::TPvInputLimits limits = pv::InputLimits();
    if (reply.size() > limits.ReplySize)
        pv::RefuseInput(QStringLiteral("The size of the reply"), QStringLiteral("Reply Size"), limits.ReplySize);
    pv::IntfPtr<IPvRpcResult> result = newItem();
    // Can be set this early because filling in a value or an error later leaves the flag alone.
    result->SetResponseOk(responseOk);
    QString text = trimmedReply(reply);
    // Anything in front of the declaration is dropped. A reply that has no declaration but ends
    // properly gets one, so that it passes the test below and is not taken for plain text.
    const qsizetype decl = text.indexOf(QLatin1String("<?xml"), 0, Qt::CaseInsensitive);
    if (decl >= 0)
        text = text.mid(decl);
    else if (text.endsWith(QLatin1String("</methodresponse>"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("<?xml version=\"1.0\"?>"));
    if (text.isEmpty()) {
        result->SetError(QStringLiteral("1000"), QStringLiteral("The xml-rpc server returned a empty response"));
        return result;
    }
    if (!text.left(5).toLower().startsWith(QLatin1String("<?xml"))) {
        // Plain text (an error page, a proxy message) becomes a fault carrying it.
        result->SetError(QStringLiteral("1"), text);
        result->SetResponseOk(false);
        return result;
    }
    // Tries to mend a cut reply. For one ending in "</params></methodRes" the unfinished tag is
    // cut off, "</params>" remains and the end tag is added. One cut inside a value does not end
    // in a complete section after that step and gives error 1002.
    if (!text.contains(kMethodResponseEnd)) {
        if (!endsWithCompleteSection(text)) {
            const qsizetype lastTag = text.lastIndexOf(QLatin1Char('<'));
            text = lastTag > 0 ? text.left(lastTag) : QString();
        }
        if (!endsWithCompleteSection(text)) {
            result->SetError(QStringLiteral("1002"), QStringLiteral("Invalid xml-rpc document from xml-rpc server"));
            return result;
        }
        text += kMethodResponseEnd;
    }
    // Accepts a short form in which the struct stands directly in the response, by adding the
    // missing params, param and value tags at both ends. It has to match exactly; white space
    // between the tags prevents it.
    const QString shortStart = QStringLiteral("<methodResponse><struct>");
    if (text.contains(shortStart)) {
        text.replace(text.indexOf(shortStart), shortStart.size(),
                     QStringLiteral("<methodResponse><params><param><value><struct>"));
        const QString shortEnd = QStringLiteral("</struct></methodResponse>");
        const qsizetype end = text.indexOf(shortEnd);
        if (end >= 0)
            text.replace(end, shortEnd.size(), QStringLiteral("</struct></value></param></params></methodResponse>"));
    }
    // The elements below point into this tree, so it must live until the result is filled; the
    // values take their own strings from it.
    XTree tree;
    readTree(text, tree, limits.ReplyDepth);
    // The root's name is not checked; what its first child is decides how the reply is read.
    const XElem root(&tree, 0);
    XElem first = root.firstChildElement();
    // An optional method name may come first; the next sibling is then the one that counts.
    if (!first.isNull() && nameIs(first, "methodName")) {
        result->SetMethodName(elementText(first));
        first = first.nextSiblingElement();
    }
    if (!first.isNull() && nameIs(first, "params")) {
        readParams(first, *result);
    } else if (!first.isNull() && nameIs(first, "fault")) {
        readFault(first, *result);
        result->SetResponseOk(false);
    } else {
        // Well-formed XML that is not a usable response. The response flag keeps the caller's
        // value here, while a fault above sets it to false.
        result->SetError(QStringLiteral("1002"), QStringLiteral("Invalid xml-rpc document from xml-rpc server"));
    }
    return result;
}

} // namespace

// ---- dates ----

QString TPvXmlRpcCommon::EncodeText(const QString& text)
{
    return TPvLibUtils::XMLEscape(text);
}

QString TPvXmlRpcCommon::DecodeText(const QString& text)
{
    return TPvLibUtils::XMLUnescape(text);
}

// 8:30 UTC on 5 March 2024 gives "20240305T08:30:00Z"; parts of a second are dropped.
QString TPvXmlRpcCommon::DateTimeToISO8601(pv::TDateTime value)
{
    const QDateTime utc = pv::toQDateTime(value).toUTC();
    return utc.toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss'Z'"));
}

// Skips to the next digit, reads at most count digits and sets next to the first position not
// read. From "2024-03-05", reading 4, 2 and 2 digits gives 2024, 3 and 5 with next at 4, 7 and 10.
// With no digit left the value is 0 and next is the text's length. start is passed by value, so
// the same variable may serve as both start and next.
int TPvXmlRpcCommon::ReadDigits(const QString& text, int count, int start, int& next)
{
    int pos = start;
    const int len = static_cast<int>(text.size());
    while (pos < len && !text[pos].isDigit())
        ++pos;
    int value = 0;
    int digits = 0;
    while (pos < len && digits < count && text[pos].isDigit()) {
        value = value * 10 + text[pos].digitValue();
        ++digits;
        ++pos;
    }
    next = pos;
    return value;
}

namespace {

// Minutes east of UTC for an RFC 822 zone; false when the text names none.
bool zoneOffsetMinutes(const QString& zone, int& minutes)
{
    const QString z = zone.trimmed().toUpper();
    if (z.isEmpty())
        return false;
    static const QList<QPair<QString, int>> names = {
        {QStringLiteral("GMT"), 0},    {QStringLiteral("UT"), 0},     {QStringLiteral("UTC"), 0},
        {QStringLiteral("Z"), 0},      {QStringLiteral("EST"), -300}, {QStringLiteral("EDT"), -240},
        {QStringLiteral("CST"), -360}, {QStringLiteral("CDT"), -300}, {QStringLiteral("MST"), -420},
        {QStringLiteral("MDT"), -360}, {QStringLiteral("PST"), -480}, {QStringLiteral("PDT"), -420},
    };
    for (const auto& n : names)
        if (n.first == z) {
            minutes = n.second;
            return true;
        }
    // Takes +HHMM and +HH:MM: "+05:30" gives 530, so 5 * 60 + 30 = 330 minutes, and "-0800" gives
    // -480. Shorter forms such as "+02" are not recognised.
    if ((z.size() == 5 || z.size() == 6) && (z[0] == QLatin1Char('+') || z[0] == QLatin1Char('-'))) {
        QString digits = z.mid(1);
        digits.remove(QLatin1Char(':'));
        bool ok = false;
        const int hhmm = digits.toInt(&ok);
        // The length is checked after the colon is removed, which refuses five digits without a
        // colon. On failure minutes is left unchanged.
        if (!ok || digits.size() != 4)
            return false;
        minutes = (hhmm / 100) * 60 + hhmm % 100;
        if (z[0] == QLatin1Char('-'))
            minutes = -minutes;
        return true;
    }
    return false;
}

// Builds a local date and time. Without a zone the fields are taken as local already; with one,
// the offset is subtracted to reach UTC first, so 10:00 at +120 minutes is 08:00 UTC, which is
// then made local. An impossible date or time, such as month 13, sets ok to false and returns 0.
pv::TDateTime compose(int y, int mo, int d, int h, int mi, int s, bool hasZone, int zoneMinutes, bool& ok)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    ok = date.isValid() && time.isValid();
    if (!ok)
        return 0;
    if (!hasZone)
        return pv::fromQDateTime(QDateTime(date, time));
    QDateTime utc(date, time, Qt::UTC);
    utc = utc.addSecs(-static_cast<qint64>(zoneMinutes) * 60);
    return pv::fromQDateTime(utc.toLocalTime());
}

} // namespace

// Reads two forms, told apart by a comma: "Tue, 05 Mar 2024 10:00:00 GMT" and ISO 8601 with or
// without separators. It does not report failure: empty or unreadable text gives the current time.
pv::TDateTime TPvXmlRpcCommon::ISO8601ToDateTime(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return pv::Now();
    bool ok = false;
    if (text.contains(QLatin1Char(','))) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return pv::Now();
        // The weekday before the first blank is dropped. The rest splits into day, month, year,
        // time and an optional zone, so at least four words are needed.
        const QStringList words = text.mid(blank + 1, 50).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 4)
            return pv::Now();
        static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int day = words[0].toInt(&ok);
        if (!ok)
            return pv::Now();
        // indexOf gives -1 for an unknown month, which becomes 0 here and is then replaced by
        // January. Month names must have the exact case of the list.
        int month = static_cast<int>(months.indexOf(words[1])) + 1;
        if (month <= 0)
            month = 1;
        const int year = words[2].toInt(&ok);
        if (!ok)
            return pv::Now();
        const QStringList hms = words[3].split(QLatin1Char(':'));
        if (hms.size() < 2)
            return pv::Now();
        bool okH = false, okM = false, okS = true;
        const int h = hms[0].toInt(&okH);
        const int mi = hms[1].toInt(&okM);
        // Seconds may be left out and count as 0; okS starts as true for that case.
        const int s = hms.size() > 2 ? hms[2].toInt(&okS) : 0;
        if (!okH || !okM || !okS)
            return pv::Now();
        int zone = 0;
        // A missing or unknown zone makes the time count as local.
        const bool hasZone = words.size() > 4 && zoneOffsetMinutes(words[4], zone);
        const pv::TDateTime v = compose(year, month, day, h, mi, s, hasZone, zone, ok);
        return ok ? v : pv::Now();
    }
    int pos = 0;
    // Each call continues where the last one stopped, skipping separators, so "20240305" and
    // "2024-03-05" both give 2024, 3 and 5.
    const int year = ReadDigits(text, 4, 0, pos);
    const int month = ReadDigits(text, 2, pos, pos);
    const int day = ReadDigits(text, 2, pos, pos);
    int h = 0, mi = 0, s = 0;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    qsizetype zoneStart = -1;
    // Without a T the time stays at midnight and no zone is looked for.
    if (t >= 0) {
        pos = static_cast<int>(t);
        h = ReadDigits(text, 2, pos, pos);
        mi = ReadDigits(text, 2, pos, pos);
        s = ReadDigits(text, 2, pos, pos);
        // The position just after the seconds, where a fraction or the zone may begin.
        zoneStart = pos;
    }
    int zone = 0;
    bool hasZone = false;
    if (zoneStart >= 0) {
        QString rest = text.mid(zoneStart);
        // Fractions of a second are not kept.
        if (rest.startsWith(QLatin1Char('.'))) {
            qsizetype i = 1;
            while (i < rest.size() && rest[i].isDigit())
                ++i;
            // Removing the fraction leaves the zone at the front, so ".250Z" becomes "Z".
            rest = rest.mid(i);
        }
        hasZone = zoneOffsetMinutes(rest, zone);
    }
    const pv::TDateTime v = compose(year, month, day, h, mi, s, hasZone, zone, ok);
    return ok ? v : pv::Now();
}
