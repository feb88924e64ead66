# The blog manager's calls made with python's XML-RPC client, for comparison.
#   blog_client.py publish URL USER PASSWORD POSTS PICTURE_FOLDER   (prints the seconds taken)
#     per post: five wp.uploadFile, metaWeblog.newPost, wp.getOptions, metaWeblog.getPost
#   blog_client.py codec PICTURE REPLY   (prints the seconds to write the picture's request, then to
#     read the reply file, each the best of three)
import os
import sys
import time
import xmlrpc.client


def publish(url, user, password, posts, folder):
    proxy = xmlrpc.client.ServerProxy(url)
    started = time.perf_counter()
    for n in range(posts):
        html = ""
        for k in range(5):
            name = "p%d-%d.jpg" % (n, k)
            with open(os.path.join(folder, name), "rb") as f:
                bits = xmlrpc.client.Binary(f.read())
            answer = proxy.wp.uploadFile("1", user, password, {"name": name, "type": "image/jpeg", "bits": bits})
            html += '<img src="%s">' % answer["url"]
        post_id = proxy.metaWeblog.newPost("1", user, password, {"title": "Python post %d" % n, "description": html}, True)
        proxy.wp.getOptions("1", user, password, ["time_zone"])
        proxy.metaWeblog.getPost(post_id, user, password)
    print("%.3f" % (time.perf_counter() - started))


def codec(picture, reply):
    with open(picture, "rb") as f:
        data = f.read()
    with open(reply, "rb") as f:
        text = f.read()
    best_write = best_read = None
    for _ in range(3):
        t = time.perf_counter()
        xmlrpc.client.dumps(("1", "u", "p", {"name": "big.jpg", "type": "image/jpeg", "bits": xmlrpc.client.Binary(data)}),
                            "wp.uploadFile").encode("utf-8")
        w = time.perf_counter() - t
        t = time.perf_counter()
        xmlrpc.client.loads(text)
        r = time.perf_counter() - t
        best_write = w if best_write is None else min(best_write, w)
        best_read = r if best_read is None else min(best_read, r)
    print("%.4f %.4f" % (best_write, best_read))


def reply(path, count):
    posts = [{"postid": str(i), "title": "Post %d & more" % i, "description": "<p>" + "Text " * 80 + "</p>",
              "dateCreated": xmlrpc.client.DateTime("20261216T00:51:50"), "categories": ["One", "Two"],
              "link": "http://127.0.0.1/p/%d" % i, "mt_keywords": "a, b"} for i in range(count)]
    with open(path, "w", encoding="utf-8") as f:
        f.write(xmlrpc.client.dumps((posts,), methodresponse=True))


if __name__ == "__main__":
    if sys.argv[1] == "publish":
        publish(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6])
    elif sys.argv[1] == "codec":
        codec(sys.argv[2], sys.argv[3])
    else:
        reply(sys.argv[2], int(sys.argv[3]))
