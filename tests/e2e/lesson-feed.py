#!/usr/bin/env python3
"""What the local server holds for a learner, read through its own lesson feed, as a download reads it.

    lesson-feed.py BASE_URL USERNAME PASSWORD ids             the ids of her lessons in her subjects, sorted
    lesson-feed.py BASE_URL USERNAME PASSWORD ids-upto N      the same, of those changed at or before N
    lesson-feed.py BASE_URL USERNAME PASSWORD cursor          the largest "updated" of her grade and language
    lesson-feed.py BASE_URL USERNAME PASSWORD page-max K      the largest "updated" of the first K pages

She signs in, her record gives her grade, language and subjects, and the feed is walked page by page
(100 a page, each after the largest "updated" of the one before) until a page comes back empty. Ids
are printed one a line; the script fails when an id comes twice or a request fails.
"""
import json
import sys
import urllib.parse
import urllib.request


def call(url, token=None, body=None):
    headers = {"Content-Type": "application/json; charset=UTF-8"}
    if token:
        headers["Authorization"] = "Bearer " + token
    data = json.dumps(body).encode() if body is not None else None
    with urllib.request.urlopen(urllib.request.Request(url, data=data, headers=headers), timeout=10) as answer:
        return json.load(answer)


def main():
    base, username, password, mode = sys.argv[1:5]
    api = base + "/wp-json"
    signed_in = call(api + "/jwt-auth/v1/token", body={"username": username, "password": password})["data"]
    token = signed_in["token"]
    user = call(api + "/quelto/v1/users/%d" % signed_in["id"], token)
    subjects = {user.get("subject%d" % slot) for slot in range(1, 15)} - {None, ""}

    pages, cursor = [], 0
    while True:
        query = urllib.parse.urlencode({"per_page": 100, "studentgrade": user["studentgrade"],
                                        "updated_after": cursor, "preferredlanguage": user["preferredlanguage"]})
        page = call(api + "/zuvlessons/v1/zuvlessons?" + query, token)["data"]
        if not page:
            break
        pages.append(page)
        cursor = max([cursor] + [int(lesson["updated"]) for lesson in page])

    lessons = [lesson for page in pages for lesson in page]
    if mode == "cursor":
        print(cursor)
    elif mode == "page-max":
        print(max(int(lesson["updated"]) for page in pages[:int(sys.argv[5])] for lesson in page))
    elif mode in ("ids", "ids-upto"):
        limit = int(sys.argv[5]) if mode == "ids-upto" else None
        ids = [lesson["id"] for lesson in lessons
               if lesson["lessonsubject"] in subjects and (limit is None or int(lesson["updated"]) <= limit)]
        if len(ids) != len(set(ids)):
            sys.exit("lesson-feed: a lesson came twice")
        print("\n".join(str(i) for i in sorted(ids)))
    else:
        sys.exit("lesson-feed: unknown mode " + mode)


if __name__ == "__main__":
    main()
