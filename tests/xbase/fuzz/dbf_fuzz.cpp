// Input: 4 bytes (little-endian length n of the table part), n bytes of DBF,
// the rest is its memo file (a DBT for dBASE III/IV tables, else an FPT).
// Opens the pair, walks every record, reads every field every way and every
// memo, filters, then changes and packs.
#include "fuzz_files.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <cstdint>
#include <string>

using namespace vyn::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t n = size_t(data[0]) | (size_t(data[1]) << 8) | (size_t(data[2]) << 16) |
               (size_t(data[3]) << 24);
    data += 4;
    size -= 4;
    if (n > size) n = size;
    std::string dbf = xbasefuzz::WriteScratch("F.dbf", data, n);
    // dBASE tables get the memo part as a DBT, the others as an FPT.
    bool dbase = n > 0 && (data[0] == 0x83 || data[0] == 0x8B);
    std::filesystem::remove(xbasefuzz::Scratch() / (dbase ? "F.fpt" : "F.dbt"));
    xbasefuzz::WriteScratch(dbase ? "F.dbt" : "F.fpt", data + n, size - n);

    EngineSettings().lockTimeoutMs = 0;
    for (bool writable : {false, true}) {
        Table t;
        if (t.Open(dbf, {.exclusive = true, .readOnly = !writable}) != Status::Ok) return 0;
        EngineSettings().deleted = writable;
        uint32_t guard = 0;
        // Damaged input may refuse any move: the walk only must not crash, and ends at the guard.
        for (Ignore(t.GoTop()); !t.Eof() && guard < 5000; Ignore(t.Skip()), ++guard) {
            for (int f = 0; f < t.FieldCount(); ++f) {
                (void)t.GetString(f);
                (void)t.GetDouble(f);
                (void)t.GetInteger(f);
                (void)t.GetDate(f);
                (void)t.GetLogical(f);
                std::string memo;
                (void)t.ReadMemo(f, memo);
            }
        }
        Ignore(t.Skip(-3)); // moves on damaged input: any answer, no crash
        Ignore(t.GoBottom());
        (void)t.Count();
        if (t.FieldCount() > 0 && t.SetFilter("!Deleted() .AND. RecNo() > 1") == Status::Ok)
            (void)t.Count();
        if (writable) {
            t.ClearFilter();
            Ignore(t.GoTop());
            if (!t.Eof()) {
                for (int f = 0; f < t.FieldCount(); ++f)
                    (void)t.PutString(f, "12345678901234567890");
                (void)t.Commit();
                (void)t.Delete();
            }
            (void)t.Append();
            for (int f = 0; f < t.FieldCount(); ++f)
                (void)t.PutString(f, "X");
            (void)t.Pack();
        }
        EngineSettings().deleted = false;
    }
    return 0;
}
