#!/usr/bin/env python3
"""The local learning server's lessons of one grade and language, changed in its data file as the
service's own authors would change them (the server reads the file on every request).

    server-lessons.py FILE GRADE LANGUAGE fill COPIES     COPIES more copies of each seeded lesson of the
                                                          grade and language, each a new lesson (own id,
                                                          later days, a longer page, a change time above
                                                          every other lesson's)
    server-lessons.py FILE GRADE LANGUAGE touch COUNT SEED  COUNT lessons chosen at random (by SEED) get a
                                                          new change time, as a correction gives them: the
                                                          next download brings them again
    server-lessons.py FILE GRADE LANGUAGE pending CURSOR  how many lessons changed after CURSOR
"""
import random
import sqlite3
import sys


def main():
    path, grade, language, mode = sys.argv[1:5]
    db = sqlite3.connect(path, timeout=10)
    mine = "studentgrade = ? AND preferredlanguage = ?"
    if mode == "fill":
        copies = int(sys.argv[5])
        columns = [row[1] for row in db.execute("PRAGMA table_info(lessons)") if row[1] != "id"]
        originals = db.execute("SELECT %s FROM lessons WHERE %s ORDER BY id" % (", ".join(columns), mine),
                               (grade, language)).fetchall()
        stamp = db.execute("SELECT MAX(updated) FROM lessons").fetchone()[0]
        at = {name: i for i, name in enumerate(columns)}
        insert = "INSERT INTO lessons (%s) VALUES (%s)" % (", ".join(columns), ", ".join("?" * len(columns)))
        with db:
            for copy in range(1, copies + 1):
                for original in originals:
                    row = list(original)
                    row[at["daynr"]] = (row[at["daynr"]] or 0) + 10 * copy
                    row[at["lessonpartid"]] = "%s-c%d" % (row[at["lessonpartid"]], copy)
                    row[at["html"]] = (row[at["html"]] or "") * 4
                    stamp += 1
                    row[at["updated"]] = stamp
                    db.execute(insert, row)
    elif mode == "touch":
        count, seed = int(sys.argv[5]), int(sys.argv[6])
        ids = [row[0] for row in db.execute("SELECT id FROM lessons WHERE %s ORDER BY id" % mine, (grade, language))]
        chosen = random.Random(seed).sample(ids, min(count, len(ids)))
        with db:
            stamp = db.execute("SELECT MAX(updated) FROM lessons").fetchone()[0]
            for lesson in sorted(chosen):
                stamp += 1
                db.execute("UPDATE lessons SET updated = ? WHERE id = ?", (stamp, lesson))
    elif mode == "pending":
        print(db.execute("SELECT COUNT(*) FROM lessons WHERE %s AND updated > ?" % mine,
                         (grade, language, int(sys.argv[5]))).fetchone()[0])
    else:
        sys.exit("server-lessons: unknown mode " + mode)


if __name__ == "__main__":
    main()
