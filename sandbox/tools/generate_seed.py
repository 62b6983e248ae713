#!/usr/bin/env python3
"""Writes sandbox/data/seed.json: the stand-in service's users, statuses and pictures.

Deterministic: a fixed random seed and a fixed clock, so the file only changes
when this script does. Python 3 standard library only.

    python3 sandbox/tools/generate_seed.py [OUTPUT]
"""

import base64
import calendar
import json
import os
import random
import struct
import sys
import zlib

RNG = random.Random(20150301)
BASE_TIME = calendar.timegm((2015, 3, 1, 9, 0, 0))  # seed clock; the server shifts it to now
SHORT_HOST = "t.pliro.example"

# ---------------------------------------------------------------------------
# Pictures: palette PNGs and one animated GIF, written by hand.


def png(width, height, pixel, palette):
    """pixel(x, y) -> palette index; palette is a list of (r, g, b)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        raw.extend(pixel(x, y) for x in range(width))
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def gif_animated(width, height, frames, palette, delay_cs=20):
    """frames: list of pixel(x, y) -> index 0..3; a 4-colour looping GIF."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF1, 0, 0)  # global table of 4 colours
    for c in palette[:4]:
        out += bytes(c)
    # Loop forever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixel in frames:
        out += b"\x21\xF9\x04\x04" + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += b"\x02"  # minimum code size
        # Codes of 3 bits with a clear code before every pair of pixels, so the
        # code table never grows and no real compression is needed.
        codes = []
        pixels = [pixel(x, y) for y in range(height) for x in range(width)]
        for i in range(0, len(pixels), 2):
            codes.append(4)
            codes.extend(pixels[i:i + 2])
        codes.append(5)
        bits = 0
        nbits = 0
        data = bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 3
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out.append(len(block))
            out += block
        out.append(0)
    out.append(0x3B)
    return bytes(out)


def colour():
    return (RNG.randrange(40, 230), RNG.randrange(40, 230), RNG.randrange(40, 230))


def avatar(size, palette):
    cell = max(1, size // 5)
    blocks = [[RNG.randrange(2) for _ in range(3)] for _ in range(5)]

    def pixel(x, y):
        cx, cy = min(4, x // cell), min(4, y // cell)
        cx = cx if cx < 3 else 4 - cx  # mirrored, like an identicon
        return blocks[cy][cx]
    return png(size, size, pixel, palette)


def photo(width, height, palette):
    stripes = RNG.randrange(3, 9)
    circle = (RNG.randrange(width), RNG.randrange(height), RNG.randrange(height // 6, height // 2))

    def pixel(x, y):
        dx, dy = x - circle[0], y - circle[1]
        if dx * dx + dy * dy < circle[2] * circle[2]:
            return 2
        return ((x + y) * stripes // (width + height)) % 2
    return png(width, height, pixel, palette)


PICTURES = {}


def add_picture(path, data):
    PICTURES[path] = base64.b64encode(data).decode("ascii")
    return path


def make_photo_set(name):
    palette = [colour(), colour(), colour()]
    for kind, (w, h) in (("thumbnail", (120, 90)), ("bmiddle", (440, 330)), ("large", (800, 600))):
        state = RNG.getstate()
        add_picture("/pictures/%s/%s.png" % (kind, name), photo(w, h, palette))
        RNG.setstate(state)  # the three sizes show the same picture
    RNG.random()
    return "/pictures/thumbnail/%s.png" % name


def make_gif_set(name):
    palette = [(255, 255, 255), (230, 80, 60), (60, 120, 230), (40, 40, 40)]

    def frame(shift):
        return lambda x, y: 1 + ((x // 8 + y // 8 + shift) % 3)
    data = gif_animated(64, 48, [frame(0), frame(1), frame(2)], palette)
    for kind in ("thumbnail", "bmiddle", "large"):
        add_picture("/pictures/%s/%s.gif" % (kind, name), data)
    return "/pictures/thumbnail/%s.gif" % name


# ---------------------------------------------------------------------------
# Users.

USER_NAMES = [
    ("pliro_demo", "Pliro Demo", "北京", "试用 Pliro 的演示账号。A demo account.", "m"),
    ("林小雨", "Lin Xiaoyu", "上海 徐汇区", "喜欢摄影和猫。", "f"),
    ("Alice_Chen", "Alice Chen", "Shenzhen", "Designer. Coffee first.", "f"),
    ("科技早报", "科技早报", "北京 海淀区", "每天早上八点，科技新闻。", "n"),
    ("旅行的猫", "旅行的猫", "云南 大理", "走遍中国的每一个角落。", "f"),
    ("BobDev", "Bob Wang", "Hangzhou", "C++ and Qt. Opinions are my own.", "m"),
    ("美食家老王", "老王", "四川 成都", "吃遍成都。", "m"),
    ("NightOwl", "Night Owl", "Guangzhou", "", "n"),
    ("音乐电台", "音乐电台", "北京", "好音乐，每一天。", "n"),
    ("张伟", "Zhang Wei", "天津", "程序员，跑步爱好者。", "m"),
    ("小雪Snow", "Xue", "哈尔滨", "冬天是最好的季节 [心]", "f"),
    ("PliroTeam", "Pliro Team", "Beijing", "Official news of the Pliro service.", "n"),
]

users = []
for index, (screen, name, location, bio, gender) in enumerate(USER_NAMES):
    uid = 1600000000 + index * 37171 + RNG.randrange(1000)
    palette = [colour(), colour()]
    state = RNG.getstate()
    add_picture("/pictures/avatar/50/%d.png" % uid, avatar(50, palette))
    RNG.setstate(state)
    add_picture("/pictures/avatar/180/%d.png" % uid, avatar(180, palette))
    verified = [-1, -1, 0, 2, -1, -1, 220, -1, 3, -1, 10, 0][index]
    users.append({
        "id": uid,
        "screen_name": screen,
        "name": name,
        "login": "user%d@pliro.example" % index if index else "demo@pliro.example",
        "password": "sandbox",
        "location": location,
        "description": bio,
        "url": "" if index % 3 else "https://www.example.com/~%d" % index,
        "domain": "" if index % 2 else "u%d" % index,
        "gender": gender,
        "create_at": BASE_TIME - (900 + index * 97) * 86400,
        "verified_type": verified,
        "verified_reason": "" if verified < 0 else ["Pliro 官方认证", "知名博主", "Verified organisation"][index % 3],
        "profile_image_url": "/pictures/avatar/50/%d.png" % uid,
        "avatar_large": "/pictures/avatar/180/%d.png" % uid,
        "lists_forbidden": False,
    })
# One user that may not read lists (error 21330).
users[7]["lists_forbidden"] = True
uids = [u["id"] for u in users]
demo = uids[0]

follows = []  # [follower, followed, time]
for i, a in enumerate(uids):
    for j, b in enumerate(uids):
        if a != b and (i == 0 and j != 7 or RNG.random() < 0.45 or j == 0 and i in (1, 2, 4, 5, 9)):
            follows.append([a, b, BASE_TIME - RNG.randrange(10, 400) * 86400])
follows.sort(key=lambda f: f[2])

remarks = [
    {"owner": demo, "user": uids[5], "remark": "Bob（同事）"},
    {"owner": demo, "user": uids[1], "remark": "小雨"},
]

# ---------------------------------------------------------------------------
# Statuses, comments, likes, favourites.

EMOTICONS = ["[哈哈]", "[嘻嘻]", "[爱你]", "[泪]", "[good]", "[心]", "[赞]", "[偷笑]", "[鼓掌]", "[晕]"]
TOPICS = ["春天来了", "周末去哪儿", "Qt开发", "美食", "旅行", "今日科技", "摄影", "跑步打卡"]
CHINESE = [
    "今天天气真好，出去走走", "刚刚看完一部电影，推荐给大家", "加班到现在，终于下班了",
    "这家店的火锅太好吃了", "早上好，新的一周开始了", "有没有人一起去爬山",
    "新买的相机到了，试拍几张", "读书笔记：慢慢来，比较快", "地铁上看到一只很乖的狗",
    "下雨天最适合睡觉", "终于把房间收拾干净了", "明天要早起赶飞机",
]
ENGLISH = [
    "Shipping a new build tonight", "Coffee number three", "Anyone else watching the launch?",
    "Finally fixed that memory leak", "Sunset from the office window", "Reading about text layout again",
    "Weekend plans: hiking and dumplings", "New blog post about Unicode line breaking",
    "Just learned that UTF-16 surrogates are fun", "Trying out a new keyboard",
]
LONG_HOSTS = [
    "https://www.example.com/articles/%d",
    "http://video.example-tube.com/v_show/id_X%dMz.html",
    "https://news.example.net/2015/03/%d.shtml",
    "https://code.example.org/pliro/issues/%d",
    "http://music.example.cn/song/%d",
    "https://blog.example.io/posts/%d",
]

short_urls = []


def short_link():
    key = "".join(RNG.choice("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(6))
    kind = RNG.randrange(len(LONG_HOSTS))
    short_urls.append({
        "url_short": "http://%s/%s" % (SHORT_HOST, key),
        "url_long": LONG_HOSTS[kind] % RNG.randrange(1000, 99999),
        "type": 1 if kind == 1 else 0,
    })
    return short_urls[-1]["url_short"]


next_id = [3800000000000000 + RNG.randrange(10 ** 9)]


def new_id():
    next_id[0] += RNG.randrange(1000, 90000000)
    return next_id[0]


SOURCES = [
    '<a href="http://app.pliro.example/mac" rel="nofollow">Pliro for Mac</a>',
    '<a href="http://app.pliro.example/web" rel="nofollow">Pliro 网页版</a>',
    '<a href="http://app.pliro.example/iphone" rel="nofollow">Pliro iPhone</a>',
    '<a href="http://app.pliro.example/android" rel="nofollow">Android 客户端</a>',
]

photo_sets = [make_photo_set("p%02d" % i) for i in range(14)]
gif_set = make_gif_set("anim01")
screen_of = {u["id"]: u["screen_name"] for u in users}

statuses = []
clock = BASE_TIME - 6 * 86400
for n in range(140):
    clock += RNG.randrange(60, 3600)
    author = RNG.choice(uids)
    parts = [RNG.choice(CHINESE) if RNG.random() < 0.6 else RNG.choice(ENGLISH)]
    if RNG.random() < 0.5:
        parts.append(RNG.choice(EMOTICONS))
    if RNG.random() < 0.3:
        parts.insert(0, "#%s#" % RNG.choice(TOPICS))
    if RNG.random() < 0.3:
        parts.append("@%s" % screen_of[RNG.choice([u for u in uids if u != author])])
    if RNG.random() < 0.3:
        parts.append(short_link())
    elif RNG.random() < 0.08:
        parts.append("https://www.example.com/plain/%d" % RNG.randrange(100))
    status = {
        "id": new_id(),
        "user_id": author,
        "created_at": clock,
        "text": " ".join(parts),
        "source": RNG.choice(SOURCES),
        "pics": [],
    }
    roll = RNG.random()
    if roll < 0.18:
        status["pics"] = [RNG.choice(photo_sets)]
    elif roll < 0.26:
        status["pics"] = RNG.sample(photo_sets, 3)
    elif roll < 0.29:
        status["pics"] = RNG.sample(photo_sets, 9)
    if n == 70:
        status["pics"] = [gif_set]
    if statuses and RNG.random() < 0.2:
        original = RNG.choice(statuses)
        while "retweeted_id" in original:
            original = next(s for s in statuses if s["id"] == original["retweeted_id"])
        if original["user_id"] != author:
            status["retweeted_id"] = original["id"]
            status["pics"] = []
            status["text"] = RNG.choice(["转发", "哈哈哈 [哈哈]", "Worth reading", "同意 [赞]", "//@%s: 好" % screen_of[original["user_id"]]])
    statuses.append(status)

# Make sure the demo user's own and mentioning statuses exist.
for s in statuses[5::17]:
    if "@pliro_demo" not in s["text"] and s["user_id"] != demo:
        s["text"] += " @pliro_demo"
for s in statuses[3::23]:
    s["user_id"] = demo
    s.pop("retweeted_id", None)

comment_texts = ["同意", "哈哈哈 [哈哈]", "太棒了 [赞]", "Nice!", "在哪里拍的？", "+1", "学习了",
                 "Looks great", "我也想去 [爱你]", "周末一起？", "羡慕 [泪]", "Agreed."]
comments = []
for s in statuses:
    for _ in range(RNG.choice([0, 0, 1, 2, 3, 5])):
        author = RNG.choice(uids)
        c = {
            "id": new_id(),
            "status_id": s["id"],
            "user_id": author,
            "created_at": s["created_at"] + RNG.randrange(30, 20000),
            "text": RNG.choice(comment_texts),
            "source": RNG.choice(SOURCES),
        }
        siblings = [x for x in comments if x["status_id"] == s["id"] and x["user_id"] != author]
        if siblings and RNG.random() < 0.4:
            target = RNG.choice(siblings)
            c["reply_comment_id"] = target["id"]
            c["text"] = "回复@%s:%s" % (screen_of[target["user_id"]], c["text"])
            c["created_at"] = max(c["created_at"], target["created_at"] + 10)
        elif RNG.random() < 0.15:
            c["text"] += " @pliro_demo"
        comments.append(c)
comments.sort(key=lambda c: c["id"])

likes = []
for s in statuses:
    for u in RNG.sample(uids, RNG.choice([0, 0, 1, 2, 4])):
        likes.append({"id": new_id(), "status_id": s["id"], "user_id": u,
                      "created_at": s["created_at"] + RNG.randrange(60, 40000)})

favorites = []
for s in RNG.sample(statuses, 12):
    favorites.append({"user_id": demo, "status_id": s["id"], "created_at": s["created_at"] + RNG.randrange(100, 9000)})
for s in RNG.sample(statuses, 10):
    favorites.append({"user_id": RNG.choice(uids[1:]), "status_id": s["id"], "created_at": s["created_at"] + 500})

# ---------------------------------------------------------------------------
# Direct messages, groups, trends, saved searches, unread counters.

dm_texts = ["在吗？", "明天的会改到下午三点", "Did you see my email?", "好的，没问题 [good]",
            "周末有空吗", "Thanks!", "照片发你了", "晚安 [心]", "OK, see you there", "哈哈哈 [哈哈]"]
direct_messages = []
clock = BASE_TIME - 5 * 86400
for other in uids[1:6]:
    for _ in range(RNG.randrange(3, 9)):
        clock += RNG.randrange(120, 9000)
        sender, recipient = (demo, other) if RNG.random() < 0.45 else (other, demo)
        direct_messages.append({"id": new_id(), "sender_id": sender, "recipient_id": recipient,
                                "created_at": clock, "text": RNG.choice(dm_texts)})
for _ in range(6):
    a, b = RNG.sample(uids[1:], 2)
    clock += 600
    direct_messages.append({"id": new_id(), "sender_id": a, "recipient_id": b, "created_at": clock,
                            "text": RNG.choice(dm_texts)})
direct_messages.sort(key=lambda m: m["id"])

group_id = [3700000000000000 + RNG.randrange(10 ** 8)]


def group(owner, name, mode, description, members):
    group_id[0] += RNG.randrange(10 ** 6, 10 ** 9)
    return {"id": group_id[0], "owner_id": owner, "name": name, "mode": mode,
            "description": description, "members": members}


groups = [
    group(demo, "同事", "private", "工作上的朋友", [uids[5], uids[9], uids[2]]),
    group(demo, "Tech", "public", "News and developers", [uids[3], uids[5], uids[11]]),
    group(demo, "好友", "private", "", [uids[1], uids[4], uids[10]]),
    group(uids[1], "摄影", "public", "", [uids[4], uids[2]]),
]

# The hour's trends are the topics the statuses carry, so each one opens a filled topic screen.
trends = [{"query": t} for t in TOPICS if any("#%s#" % t in s["text"] for s in statuses)]

saved_searches = [
    {"user_id": demo, "keyword": "#旅行#", "type": 0},
    {"user_id": demo, "keyword": "Qt", "type": 0},
    {"user_id": demo, "keyword": "火锅", "type": 0},
]

unread = [{"user_id": demo, "status": 0, "follower": 2, "cmt": 3, "dm": 1, "mention_status": 2, "mention_cmt": 1}]

home_marks = [statuses[-9]["id"]]
home_ads = [statuses[-4]["id"]]

seed = {
    "settings": {
        "shortLinkHost": SHORT_HOST,
        "privilegedClientId": "10000001",
        "privilegedClientSecret": "0123456789abcdef0123456789abcdef",
        "tokenSecret": "pliro-sandbox-token-signing",
        "tokenLifetime": 157679999,
    },
    "users": users,
    "follows": follows,
    "remarks": remarks,
    "statuses": statuses,
    "comments": comments,
    "likes": likes,
    "favorites": favorites,
    "direct_messages": direct_messages,
    "groups": groups,
    "trends": trends,
    "saved_searches": saved_searches,
    "short_urls": short_urls,
    "unread": unread,
    "home_marks": home_marks,
    "home_ads": home_ads,
    "pictures": PICTURES,
}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "seed.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(seed, f, ensure_ascii=False, indent=1, sort_keys=True)
    f.write("\n")
