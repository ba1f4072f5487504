"""Tables written by our engine, read by Python dbf: every record (deleted
flag, fields, memo) against our own dump and, for KOREAN, against the record
list it was written from. Python dbf reads no CDX, so tags are not walked here.
Arguments: vyn-dbf, vyn-xbase-interop, korean.tsv, work folder."""
import os
import subprocess
import sys

try:
    import dbf
except ImportError:
    print("Python dbf (python3-dbf) missing: skipped")
    sys.exit(77)

vyndbf, tool, tsv, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
faults = []


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout


def token(kind, value):
    """A value as our dump writes it (N and F as a number to compare)."""
    if kind in "NF":
        return value
    if kind == "L":
        return "?" if value is None else "T" if value else "F"
    if kind == "D":
        return "" if not value else value.strftime("%Y%m%d")
    text = value or ""
    if kind == "C":
        text = text.rstrip(" ")
    return text.encode("cp949").hex()


def read(path):
    """[(deleted, [(name, kind, value)])] as Python dbf reads the table."""
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    try:
        if t.codepage.name != "cp949":
            faults.append(f"{path}: code page {t.codepage}")
        kinds = [chr(t.field_info(n).field_type) for n in t.field_names]
        return [(dbf.is_deleted(r), [(n.upper(), k, r[n]) for n, k in zip(t.field_names, kinds)])
                for r in t]
    finally:
        t.close()


def compare(path):
    records = read(path)
    ours = run(tool, "dump", path).decode().splitlines()
    if len(ours) != len(records):
        faults.append(f"{path}: {len(ours)} records in our dump, {len(records)} in Python's")
    for line, (deleted, values) in zip(ours, records):
        recno, odel, *tokens = line.split("\t")
        if int(odel) != int(deleted):
            faults.append(f"{path} #{recno}: deleted {deleted}, ours {odel}")
        for (name, kind, value), o in zip(values, tokens):
            if kind in "NF":
                same = o == "" if value is None else o != "" and float(o) == value
            else:
                value = token(kind, value)
                same = value == o
            if not same:
                faults.append(f"{path} #{recno} {name}: Python {value!r}, ours {o!r}")


run(vyndbf, "sample", work, "300")
run(tool, "write", work, tsv)
compare(os.path.join(work, "SAMPLE.DBF"))
compare(os.path.join(work, "KOREAN.DBF"))

with open(tsv, encoding="utf-8") as f:
    written = [line.rstrip("\n").split("\t") for line in f.readlines()[1:] if line.strip()]
records = read(os.path.join(work, "KOREAN.DBF"))
if len(records) != len(written):
    faults.append(f"KOREAN: {len(records)} records, written {len(written)}")
for n, (w, (deleted, values)) in enumerate(zip(written, records), 1):
    got = {name: value for name, _, value in values}
    date = got["DAY"].strftime("%Y%m%d") if got["DAY"] else ""
    ok = "" if got["OK"] is None else "T" if got["OK"] else "F"
    checks = [
        ("deleted", int(deleted), int(w[0])),
        ("NAME", got["NAME"].rstrip(" "), w[1]),
        ("QTY", got["QTY"], float(w[2])),
        ("DAY", date, w[3]),
        ("OK", ok, w[4]),
        ("NOTE", got["NOTE"], w[5].replace("\\n", "\n")),
    ]
    faults += [f"KOREAN #{n} {what}: {a!r}, written {b!r}" for what, a, b in checks if a != b]

for f in faults:
    print("FAULT:", f)
if faults:
    sys.exit(1)
print("OK: Python dbf reads our tables and memos")
