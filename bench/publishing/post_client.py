# python's XML-RPC client posting the same entries one by one, for comparison with the program.
#   post_client.py URL USER PASSWORD POSTS_JSON
# POSTS_JSON holds a list of {"title": ..., "description": ...}; each goes out with one
# metaWeblog.newPost (published). Prints the seconds taken for all of them.
import json
import sys
import time
import xmlrpc.client


def main(url, user, password, posts_file):
    with open(posts_file, "r", encoding="utf-8") as f:
        posts = json.load(f)
    proxy = xmlrpc.client.ServerProxy(url)
    started = time.perf_counter()
    for post in posts:
        proxy.metaWeblog.newPost("1", user, password, {"title": post["title"], "description": post["description"]}, True)
    print("%.4f" % (time.perf_counter() - started))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4])
