"""Another program's write into a GeoPackage while a run writes into it: once
the run has begun writing (its new field visible, or its transaction open,
which leaves a rollback journal beside the package), one row goes into the
table "notes" and is committed, waiting up to a minute for the package's
lock. Prints "committed" when it is.

usage: commit_meanwhile.py PACKAGE FIELD
"""
import os
import sqlite3
import sys
import time

package, field = sys.argv[1], sys.argv[2]
connection = sqlite3.connect(package, timeout=60)
deadline = time.time() + 60
while time.time() < deadline:
    if os.path.exists(package + "-journal") or os.path.exists(package + "-wal"):
        break
    try:
        columns = [row[1] for row in connection.execute("PRAGMA table_info(pts)")]
    except sqlite3.OperationalError:
        columns = []
    if field in columns:
        break
    time.sleep(0.01)
else:
    sys.exit("the run never wrote")
connection.execute("INSERT INTO notes (note) VALUES ('written while the run ran')")
connection.commit()
print("committed", flush=True)
