# python's XML-RPC client posting the same entries one by one, for comparison with the program.
#   post_client.py MODE URL USER PASSWORD POSTS_JSON
# POSTS_JSON holds a list of {"title": ..., "description": ...}. MODE "newpost": one
# metaWeblog.newPost (published) per post; "same": the calls the program's blog service makes for
# a post on this blog (metaWeblog.newPost, then metaWeblog.getPost for the permalink and date).
# Prints the seconds taken for all of them.
import json
import sys
import time
import xmlrpc.client


def main(mode, url, user, password, posts_file):
    with open(posts_file, "r", encoding="utf-8") as f:
        posts = json.load(f)
    proxy = xmlrpc.client.ServerProxy(url)
    started = time.perf_counter()
    for post in posts:
        post_id = proxy.metaWeblog.newPost("1", user, password, {"title": post["title"], "description": post["description"]}, True)
        if mode == "same":
            proxy.metaWeblog.getPost(post_id, user, password)
    print("%.4f" % (time.perf_counter() - started))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
