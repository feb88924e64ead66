// The XML-RPC reply reader: any reply gives a result or EPvXmlRpcError, and every value of a result
// reads as its kind allows.
#include "fuzz/FuzzSupport.h"
#include "web_service_base/PvXmlRpc.h"

#include <vector>

namespace {

// Reads what the clients read; a wrong kind raises EPvXmlRpcError, nothing else.
void readValue(IPvRpcResult& value, std::vector<IPvRpcResult*>& next)
{
    try {
        switch (value.GetDataType()) {
        case PvRpcKind::Array:
            value.GetText();
            for (int i = 0; i < value.GetArray()->Count(); ++i)
                next.push_back(value.GetArray()->GetItem(i));
            break;
        case PvRpcKind::Struct: {
            IPvRpcStruct* s = value.GetStruct();
            const QStringList keys = s->GetKeyList();
            pvfuzz::check(keys.size() == s->Count());
            for (const QString& key : keys)
                next.push_back(s->GetKey(key));
            break;
        }
        case PvRpcKind::Error:
            value.GetErrorCode();
            value.GetErrorMessage();
            break;
        case PvRpcKind::Base64:
            value.GetBase64Decoded();
            break;
        case PvRpcKind::String:
        case PvRpcKind::Integer:
            value.GetText();
            break;
        default:
            break;
        }
    } catch (const EPvXmlRpcError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromUtf8(pvfuzz::bytes(data, size));
    pv::IntfPtr<IPvRpcResult> result;
    try {
        result = TPvXmlRpcParser::Parse(reply, true);
    } catch (const EPvXmlRpcError&) {
        return 0;
    }
    pvfuzz::check(result.get() != nullptr);
    std::vector<IPvRpcResult*> next{result.get()};
    while (!next.empty()) {
        IPvRpcResult* value = next.back();
        next.pop_back();
        readValue(*value, next);
    }
    return 0;
}
