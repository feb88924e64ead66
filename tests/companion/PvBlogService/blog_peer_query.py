# One XML-RPC call to a blog, answered as JSON on stdout: an independent view of what the blog holds.
# Arguments: address, method, then the call's parameters as one JSON array; a text "dateTime:<iso>"
# is sent as an XML-RPC date.
import json
import sys
import xmlrpc.client



def dates(value):
    if isinstance(value, str) and value.startswith("dateTime:"):
        return xmlrpc.client.DateTime(value[len("dateTime:"):])
    if isinstance(value, list):
        return [dates(v) for v in value]
    if isinstance(value, dict):
        return {k: dates(v) for k, v in value.items()}
    return value


proxy = xmlrpc.client.ServerProxy(sys.argv[1])
try:
    result = getattr(proxy, sys.argv[2])(*dates(json.loads(sys.argv[3])))
    print(json.dumps(result, default=str))
except xmlrpc.client.Fault as f:
    print(json.dumps({"faultCode": f.faultCode, "faultString": f.faultString}))
