# One XML-RPC call to a blog, answered as JSON on stdout: an independent view of what the blog holds.
# Arguments: address, method, then the call's parameters as one JSON array.
import json
import sys
import xmlrpc.client

proxy = xmlrpc.client.ServerProxy(sys.argv[1])
try:
    result = getattr(proxy, sys.argv[2])(*json.loads(sys.argv[3]))
    print(json.dumps(result, default=str))
except xmlrpc.client.Fault as f:
    print(json.dumps({"faultCode": f.faultCode, "faultString": f.faultString}))
