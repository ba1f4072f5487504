"""A FoxPro table with memos written by Python dbf, read by our engine:
`vyn-dbf info`, `order` and `check`, every value through our dump, then two
CDX tags our engine adds, walked by `vyn-dbf order` and `check`; Python dbf
still reads the table after that, and after our engine edits it.
Arguments: vyn-dbf, vyn-xbase-interop, work folder."""
import datetime
import os
import subprocess
import sys

try:
    import dbf
except ImportError:
    print("Python dbf (python3-dbf) missing: skipped")
    sys.exit(77)

vyndbf, tool, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
path = os.path.join(work, "FOX.DBF")
for name in ("FOX.DBF", "FOX.FPT", "FOX.CDX"):
    if os.path.exists(os.path.join(work, name)):
        os.remove(os.path.join(work, name))
faults = []

# deleted, NAME, QTY, DAY, OK, NOTE
RECORDS = [
    (False, "철근 가공 조립", 12.5, datetime.date(2024, 1, 31), True, "현장 반입\n검수 완료"),
    (True, "삭제된 항목", -7.25, datetime.date(2000, 2, 29), False, "지운 레코드의 메모"),
    (False, "Form 거푸집", 0.0, None, None, ""),
    (False, "배관 100A", 99999.99, datetime.date(1999, 12, 31), False, "배관 " * 120),
    (True, "가설 울타리", 3.0, datetime.date(2026, 12, 12), True, "plain memo"),
    (False, "도장 2회", 42.0, datetime.date(2010, 6, 15), True, "漢字 메모"),
    (False, "ABC 자재", 3.0, datetime.date(2015, 1, 1), False, ""),
]

table = dbf.Table(path, "NAME C(20); QTY N(10,2); DAY D; OK L; NOTE M",
                  dbf_type="fp", codepage="cp949")
table.open(dbf.READ_WRITE)
for deleted, name, qty, day, ok, note in RECORDS:
    table.append({"name": name, "qty": qty, "day": day, "ok": ok, "note": note})
    if deleted:
        dbf.delete(table[-1])
table.close()


def run(*cmd):
    r = subprocess.run(cmd, capture_output=True)
    if r.returncode != 0:
        faults.append(f"{' '.join(cmd[1:])}: exit {r.returncode}: {r.stdout!r} {r.stderr!r}")
    return r.stdout.decode("utf-8", "replace")


info = run(vyndbf, "info", path)
for expect in ("records 7", "fields 5", "NAME       C  20  0", "QTY        N  10  2",
               "DAY        D   8  0", "OK         L   1  0", "NOTE       M  10  0"):
    if expect not in info:
        faults.append(f"vyn-dbf info lacks {expect!r}:\n{info}")
if run(vyndbf, "check", path).strip() != "OK":
    faults.append("vyn-dbf check of the table without tags")
if run(vyndbf, "order", path).split() != [str(n) for n in range(1, 8)]:
    faults.append("natural order")

ours = run(tool, "dump", path).splitlines()
if len(ours) != len(RECORDS):
    faults.append(f"our dump has {len(ours)} records")
for line, (deleted, name, qty, day, ok, note) in zip(ours, RECORDS):
    recno, odel, oname, oqty, oday, ook, onote = line.split("\t")
    checks = [
        ("deleted", odel, "1" if deleted else "0"),
        ("NAME", bytes.fromhex(oname).decode("cp949"), name),
        ("QTY", float(oqty), qty),
        ("DAY", oday, day.strftime("%Y%m%d") if day else ""),
        ("OK", ook, "?" if ok is None else "T" if ok else "F"),
        ("NOTE", bytes.fromhex(onote).decode("cp949"), note),
    ]
    faults += [f"#{recno} {what}: ours {a!r}, written {b!r}" for what, a, b in checks if a != b]

# Tags our engine adds to their table: byte order of the CP949 name, and by
# number; equal keys by record number.
run(tool, "tag", path, "NAME", "NAME")
run(tool, "tag", path, "QTY", "QTY")
if run(vyndbf, "check", path).strip() != "OK":
    faults.append("vyn-dbf check with tags NAME and QTY")
expect = {
    "NAME": sorted(range(1, 8), key=lambda n: (RECORDS[n - 1][1].encode("cp949").ljust(20), n)),
    "QTY": sorted(range(1, 8), key=lambda n: (RECORDS[n - 1][2], n)),
}
for tag, order in expect.items():
    got = run(vyndbf, "order", path, tag).split()
    if got != [str(n) for n in order]:
        faults.append(f"tag {tag}: {got}, expected {order}")

# Python dbf still reads the table our engine has indexed.
table = dbf.Table(path)
table.open(dbf.READ_ONLY)
names = [(dbf.is_deleted(r), r["name"].rstrip(" "), r["note"]) for r in table]
table.close()
if names != [(r[0], r[1], r[5]) for r in RECORDS]:
    faults.append(f"Python dbf after our tags: {names}")

# Our engine edits their table (a longer memo, a recall, a new record with a
# memo); Python dbf reads the changes and our tags stay sound.
run(tool, "edit", path, "추가 항목", "수정된 메모 ")
table = dbf.Table(path)
table.open(dbf.READ_ONLY)
got = [(dbf.is_deleted(r), r["name"].rstrip(" "), r["note"]) for r in table]
table.close()
expect = [(r[0], r[1], r[5]) for r in RECORDS] + [(False, "추가 항목", "수정된 메모 ")]
expect[0] = (False, RECORDS[0][1], "수정된 메모 " * 40)
expect[1] = (False,) + expect[1][1:]
if got != expect:
    faults.append(f"Python dbf after our edit: {got}")
if run(vyndbf, "check", path).strip() != "OK":
    faults.append("vyn-dbf check after our edit")

for f in faults:
    print("FAULT:", f)
if faults:
    sys.exit(1)
print("OK: our engine reads, indexes and checks a table Python dbf wrote")
