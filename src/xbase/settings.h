#pragma once
// The process-wide settings of the xBase engine: one object, read by every
// table and expression on each use.

namespace vyn::xbase {

enum class DateFormat { American, Ansi, British, German, Japan };

struct Settings {
    bool deleted = false; // records marked deleted are hidden from navigation, counts and filters
    bool exact = false;   // "=" on texts compares the whole texts, not just the right side's length
    bool century = false; // four-digit years in date texts (DTOC, CTOD)
    bool softSeek = false; // a seek that misses stays on the next greater key (kept as last set)
    DateFormat dateFormat = DateFormat::American;
    int lockTimeoutMs = 3000; // how long a record or header lock is retried
};

// The one settings object of the process.
Settings& EngineSettings();

} // namespace vyn::xbase
