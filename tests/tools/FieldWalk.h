#pragma once

// The field walk of a chunk file the game reads (maps as the editor opens them, MapFieldWalkTest.cpp; save
// games, SaveGameFieldWalkTest.cpp): each number of a small file that holds every record kind written with
// hostile values, the file opened (a map shown and a frame drawn), saved and opened again, and the answer
// checked against the field's rule (tests/support/TestMapFields.h): refused with a reader's error naming the
// record, reported once and replaced, or kept where the file may hold it, and nothing else of the file
// changed; no open above the time or the memory limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FmtChunkFile.h"
#include "TestMapChunks.h"
#include "TestMapFields.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (GCC ships the functions without their header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, std::size_t),
                                              void (*free)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
}
#endif

namespace field_walk {

// The table committed at `path` must be `table`, the one the walk's layouts and rules make now;
// KV2_WRITE_MAP_FIELDS=1 writes it anew first.
inline void ExpectCommittedTable(const char* path, const std::string& table) {
    if (std::getenv("KV2_WRITE_MAP_FIELDS")) std::ofstream(path, std::ios::binary) << table;
    std::ifstream in(path, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, table) << path << " is not the walk's table";
}

// --- allocation watch ---

#if defined(__SANITIZE_ADDRESS__)
inline std::size_t g_WalkPeakBytes = 0;
// Asked on large blocks only: the heap's total is summed over every thread's counters.
inline void WalkMallocHook(const volatile void*, std::size_t size) {
    if (size < (std::size_t(1) << 20)) return;
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    if (now > g_WalkPeakBytes) g_WalkPeakBytes = now;
}
inline void WalkFreeHook(const volatile void*) {}
struct SWalkHooks {
    SWalkHooks() { __sanitizer_install_malloc_and_free_hooks(&WalkMallocHook, &WalkFreeHook); }
};
// The most memory held at once since the last call, above what was held then.
inline std::size_t WalkPeakSince(std::size_t& base) {
    static SWalkHooks hooks;
    const std::size_t peak = g_WalkPeakBytes > base ? g_WalkPeakBytes - base : 0;
    base = __sanitizer_get_current_allocated_bytes();
    g_WalkPeakBytes = base;
    return peak;
}
#else
inline std::size_t WalkPeakSince(std::size_t& base) {
    base = 0;
    return 0;
}
#endif

// --- one open ---

struct SWalkOpen {
    bool refused = false;
    std::string error;
    std::vector<std::string> reports;  // raised while the file was read
    std::vector<std::string> built;    // raised while its visualisation was built (a map's; the editor lists them)
    std::vector<std::string> drawn;    // raised while its frame was drawn (in the editor: a box after the open)
    std::string saved;
    std::string reopen;  // what the walk opens again: the save, or what a step made of it
    bool shown = false;      // its visualisation was built and a frame drawn
    std::string savedShown;  // saved after that
    double seconds = 0.0;
    bool leftWorld = false;  // a refused open left game data behind
};

// What a walk of one kind of file opens it with, and what it makes of its fields and of a save.
struct SFieldWalkKind {
    std::function<std::vector<SMapField>(const FmtCnkFile&)> fields;
    // Opens the file and saves it; with `show`, also shows it and draws a frame where `show` answers true for
    // what the read made (as saved).
    std::function<SWalkOpen(const std::string& bytes, const std::function<bool(const std::string& saved)>& show)>
        open;
    // What a refusal names for a chunk: the reader of its records.
    std::function<std::string(uint16_t chunk)> recordName;
    // What a refusal may name instead, when reading a value as other records shifts what the file's later
    // records refer to (a save game's listener links, which no longer fit their lists): "" for none.
    std::string laterRecordName;
    // Where two saves of the file differ ("" when they are the same, but for what an open never keeps).
    std::function<std::string(const std::string& first, const std::string& later)> differences;
    // A field an open never keeps (a change counter, the random generator's state).
    std::function<bool(const SMapField&)> mayChange;
    // A field whose value the open acts on everywhere (a step at another clock runs whatever is due by it):
    // its save is only checked to read again as saved.
    std::function<bool(const SMapField&)> actsEverywhere = [](const SMapField&) { return false; };
    // The records of a file that read by other rules than the version a save writes (older team records):
    // they settle at the first save, so the second save may differ from the first in them alone, and the
    // third is the second. None when unset.
    std::function<std::vector<SMapRecord>(const FmtCnkFile&)> settling;
    // How two saves differ passing over such records.
    std::function<std::string(const std::string& first, const std::string& later,
                              const std::vector<SMapRecord>& passedOver)>
        differencesPassingOver;
    // The reports a value of the field that reads the rest as other records may give (a listener link left
    // without its sink).
    std::function<std::size_t(const SMapField&)> structureReports = [](const SMapField&) { return 0; };
    // The open goes on after the save (a step): what it made is opened again even when the save gave back
    // what was read.
    bool reopenAlways = false;
};

// --- values ---

struct SWalkValue {
    uint32_t bits = 0;
    std::string text;
    double value = 0.0;
};

inline std::vector<SWalkValue> WalkValues(EMapFieldType type) {
    std::vector<SWalkValue> values;
    if (type == EMapFieldType::F32) {
        const float kInf = std::numeric_limits<float>::infinity();
        const float kBeyond = std::nextafter(1e9f, kInf);
        const std::pair<float, const char*> floats[] = {
            {std::numeric_limits<float>::quiet_NaN(), "NaN"},
            {kInf, "+inf"},
            {-kInf, "-inf"},
            {0.0f, "0"},
            {-0.0f, "-0"},
            {std::numeric_limits<float>::denorm_min(), "denormal"},
            {1e9f, "1e9"},
            {-1e9f, "-1e9"},
            {kBeyond, "just beyond 1e9"},
            {-kBeyond, "just below -1e9"},
            {3e38f, "3e38"},
            {-1.0f, "-1"}};
        for (const auto& [value, text] : floats) {
            SWalkValue v;
            std::memcpy(&v.bits, &value, 4);
            v.text = text;
            v.value = value;
            values.push_back(v);
        }
        return values;
    }
    const int bits = type == EMapFieldType::U8 || type == EMapFieldType::I8 ? 8
                     : type == EMapFieldType::U16                           ? 16
                                                                            : 32;
    const uint64_t all = (uint64_t(1) << bits) - 1;
    const bool isSigned = type == EMapFieldType::I8 || type == EMapFieldType::I32;
    for (const uint64_t raw : {uint64_t(0), uint64_t(1), all, all >> 1}) {
        SWalkValue v;
        v.bits = uint32_t(raw);
        v.value = isSigned && (raw >> (bits - 1)) ? double(int64_t(raw) - int64_t(all) - 1) : double(raw);
        v.text = std::to_string(int64_t(v.value));
        values.push_back(v);
    }
    return values;
}

// --- one case ---

constexpr double kWalkOpenLimit = 30.0;                         // seconds
constexpr std::size_t kWalkMemoryLimit = std::size_t(1) << 30;  // bytes held at once

// The figures of a walk, for its summary line.
struct SWalkFigures {
    std::size_t values = 0, cases = 0, refused = 0, replaced = 0, kept = 0, other = 0;
    std::size_t frames = 0;            // opens that drew a frame
    std::size_t built = 0, drawn = 0;  // reports raised after a load: while the map was shown, in its frame
    double slowest = 0.0, seconds = 0.0;
    std::size_t mostMemory = 0;
    std::string slowestCase, mostMemoryCase;
};

// A field and a value written into it.
struct SWalkWrite {
    const SMapField* field;
    SWalkValue value;
};

class CFieldWalker {
public:
    // With `older`, the file holds records that settle at the first save (see SFieldWalkKind::settling): its
    // values are compared through the first save, with the first save of the file as given.
    CFieldWalker(const std::string& bytes, SFieldWalkKind kind, bool older = false)
        : m_Bytes(bytes),
          m_Kind(std::move(kind)),
          m_Base(FmtCnkReadFile(bytes)),
          m_BaseFields(m_Kind.fields(m_Base)),
          m_BaseOlder(Settling(m_Base)),
          m_Older(older) {
        if (!older) return;
        const SWalkOpen open = m_Kind.open(bytes, {});
        EXPECT_FALSE(open.refused) << open.error;
        m_BaseSaved = FmtCnkReadFile(open.saved);
        m_BaseSavedFields = m_Kind.fields(m_BaseSaved);
    }

    const std::vector<SMapField>& Fields() const { return m_BaseFields; }
    const SWalkFigures& Figures() const { return m_Figures; }

    // Writes `value` into the field, opens (a frame drawn where the kind shows), saves and opens again; the
    // failures, one line each, or "" when the value ended as the field's rule says. `opened` tells whether the
    // first open took the file.
    std::string Run(const SMapField& field, const SWalkValue& value, bool& opened) {
        ++m_Figures.values;
        const FmtCnkFile file = Written({{&field, value}});
        const std::string bytes = TestMapFileBytes(file);
        const std::string name = field.Where() + " = " + value.text;
        std::string failures;
        const SWalkOpen first = Open(name, bytes, failures);
        opened = !first.refused;
        auto fail = [&failures](const std::string& line) { failures += line + "\n"; };

        const SMapFieldRule& rule = field.rule;
        const EWant want = Want(field, value);
        if (first.refused) {
            ++m_Figures.refused;
            if (first.leftWorld) fail("a refused open left its game data: " + first.error);
            const bool later =
                !m_Kind.laterRecordName.empty() && first.error.find(m_Kind.laterRecordName) != std::string::npos;
            if (first.error.find(m_Kind.recordName(field.chunk)) == std::string::npos && !later)
                fail("refused without naming the record (\"" + m_Kind.recordName(field.chunk) +
                     "\"): " + first.error);
            if (want != EWant::Refused && want != EWant::Structure)
                fail(std::string("refused (") + WantName(want) + " wanted): " + first.error);
            if (want == EWant::Refused && !rule.expect.empty() &&
                first.error.find(rule.expect) == std::string::npos)
                fail("refused without \"" + rule.expect + "\": " + first.error);
            return Named(name, failures);
        }
        if (want == EWant::Refused) fail(std::string("opened (refused wanted)"));

        // Reports: one for a replacement, at most one from a look-up, none otherwise.
        const size_t allowed = want == EWant::Replaced || rule.lookup ? 1
                               : want == EWant::Structure               ? m_Kind.structureReports(field)
                                                                        : 0;
        if (first.reports.size() > allowed || (want == EWant::Replaced && first.reports.empty())) {
            fail("reported " + std::to_string(first.reports.size()) + " times (" + WantName(want) +
                 " wanted): " + Joined(first.reports));
        } else if (!first.reports.empty() && !rule.expect.empty() &&
                   first.reports[0].find(rule.expect) == std::string::npos) {
            fail("reported without \"" + rule.expect + "\": " + first.reports[0]);
        }
        // Whatever was read, replaced or kept, is shown without a word. Only a record the database lacks is
        // reported again where its visual looks it up, as where it was read; no frame reports.
        for (const std::string& report : first.built)
            if (!rule.lookup || report.find(rule.expect) == std::string::npos)
                fail(std::string("reported while the map was shown (") + WantName(want) +
                     " wanted): " + report);
        if (!first.drawn.empty())
            fail(std::string("reported in the frame (") + WantName(want) + " wanted): " + Joined(first.drawn));
        ++(want == EWant::Replaced ? m_Figures.replaced
           : want == EWant::Kept   ? m_Figures.kept
                                   : m_Figures.other);

        // The first save: what was read, but for the field (and what goes with it) where it was replaced or
        // made. Of a file with records that settle at the first save, what the file as given saves, but for
        // what goes with the field.
        const bool asRead = !m_Older && m_Kind.differences(bytes, first.saved).empty();
        if (m_Older && want != EWant::Structure) {
            const std::string changed = ChangedSave(field, first.saved);
            if (!changed.empty()) fail("the save changed what it should keep:\n" + changed);
        } else if (!asRead && want != EWant::Structure && !m_Kind.actsEverywhere(field)) {
            const std::string changed =
                Changed(field, file, FmtCnkFile(FmtCnkReadFile(first.saved)), want != EWant::Kept);
            if (!changed.empty()) fail("the save changed what it should keep:\n" + changed);
        }

        // Opened again: without a word the first open did not say, and saved as before. A save that gave back
        // what was read opens as the first open did, unless the kind goes on from it (a step) first. Records
        // that settle at the first save may differ from the first save to the second, and the third is the
        // second.
        if (asRead && !m_Kind.reopenAlways) return Named(name, failures);
        // What the first open made, as saved: opened without a frame.
        const SWalkOpen again = Open(name + " (saved)", first.reopen, failures, false);
        if (again.refused) {
            fail("the save does not open again: " + again.error);
        } else {
            for (const std::string& report : again.reports)
                if (want == EWant::Replaced ||
                    std::find(first.reports.begin(), first.reports.end(), report) == first.reports.end())
                    fail("the save reports on its open: " + report);
            const std::vector<SMapRecord> older = Settling(file);
            if (older.empty()) {
                const std::string drift = m_Kind.differences(first.reopen, again.saved);
                if (!drift.empty()) fail("the second save differs from the first:\n" + drift);
            } else {
                const std::string drift = m_Kind.differencesPassingOver(first.reopen, again.saved, older);
                if (!drift.empty())
                    fail("the second save differs from the first beyond older team records:\n" + drift);
                const SWalkOpen third = m_Kind.open(again.saved, {});
                const std::string settled =
                    third.refused ? third.error : m_Kind.differences(again.saved, third.saved);
                if (!settled.empty()) fail("the third save differs from the second:\n" + settled);
            }
        }
        return Named(name, failures);
    }

    // Writes every value at once and opens the file, a frame drawn where the kind shows: many values in one
    // open, which must end without a memory error, within the time and the memory, and draw without a report.
    // The failures, or "".
    std::string RunVisual(const std::string& name, const std::vector<SWalkWrite>& writes) {
        std::string failures;
        const SWalkOpen open = Open(name, TestMapFileBytes(Written(writes)), failures);
        if (open.leftWorld) failures += "a refused open left its game data: " + open.error + "\n";
        if (!open.drawn.empty()) failures += "reported in the frame: " + Joined(open.drawn) + "\n";
        return Named(name + " (" + std::to_string(writes.size()) + " fields)", failures);
    }

private:
    enum class EWant { Kept, Refused, Replaced, Made, Structure };
    static const char* WantName(EWant want) {
        switch (want) {
            case EWant::Kept:
                return "kept";
            case EWant::Refused:
                return "refused";
            case EWant::Replaced:
                return "replaced";
            case EWant::Made:
                return "made";
            case EWant::Structure:
                return "read as other records or refused";
        }
        return "?";
    }

    std::vector<SMapRecord> Settling(const FmtCnkFile& file) const {
        return m_Kind.settling ? m_Kind.settling(file) : std::vector<SMapRecord>{};
    }

    // What the field's rule asks of the value.
    EWant Want(const SMapField& field, const SWalkValue& value) const {
        const SMapFieldRule& rule = field.rule;
        if (value.bits == Original(field)) return EWant::Kept;
        if (rule.matches) return rule.outside == EMapFieldAnswer::Replaced ? EWant::Replaced : EWant::Refused;
        // Another of the listed versions reads another layout.
        if (!rule.values.empty() && rule.Holds(value.value)) return EWant::Structure;
        switch (rule.outside) {
            case EMapFieldAnswer::Derived:
                return EWant::Made;
            case EMapFieldAnswer::Count:
                return EWant::Structure;
            case EMapFieldAnswer::Version:
                return EWant::Refused;
            default:
                break;
        }
        if (rule.Holds(value.value) && WithinPartners(field, value.value))
            return rule.made ? EWant::Made : EWant::Kept;
        switch (rule.outside) {
            case EMapFieldAnswer::Refused:
                return EWant::Refused;
            case EMapFieldAnswer::Replaced:
                return EWant::Replaced;
            case EMapFieldAnswer::Normalised:
                return EWant::Made;
            default:
                return EWant::Kept;
        }
    }

    // Whether `value` keeps to the members of its record the rule bounds it by (a box's minimum and maximum).
    bool WithinPartners(const SMapField& field, double value) const {
        for (const SMapField& partner : m_BaseFields) {
            if (partner.record != field.record || partner.instance != field.instance ||
                partner.level != field.level || partner.type != EMapFieldType::F32)
                continue;
            float bound = 0.0f;
            std::memcpy(&bound, m_Base.chunks[partner.chunkIndex].payload.data() + partner.at, 4);
            if (partner.member == field.rule.atMost && !(value <= bound)) return false;
            if (partner.member == field.rule.atLeast && !(value >= bound)) return false;
        }
        return true;
    }

    FmtCnkFile Written(const std::vector<SWalkWrite>& writes) const {
        FmtCnkFile file = m_Base;
        for (const SWalkWrite& w : writes)
            file.chunks[w.field->chunkIndex].payload.replace(
                w.field->at, w.field->size,
                std::string(reinterpret_cast<const char*>(&w.value.bits), w.field->size));
        return file;
    }

    // One open, shown and a frame drawn where the kind shows, unless `frame` is off or the read made a file (as
    // saved) already shown without a report in this walk: the same map draws the same frame.
    SWalkOpen Open(const std::string& name, const std::string& bytes, std::string& failures, bool frame = true) {
        std::size_t base = 0;
        WalkPeakSince(base);
        const std::function<bool(const std::string&)> show = [this](const std::string& saved) {
            return !m_Shown.count(std::hash<std::string>()(saved));
        };
        SWalkOpen open = m_Kind.open(bytes, frame ? show : std::function<bool(const std::string&)>());
        const std::size_t peak = WalkPeakSince(base);
        ++m_Figures.cases;
        m_Figures.frames += open.shown;
        if (open.shown && open.built.empty() && open.drawn.empty())
            m_Shown.insert(std::hash<std::string>()(open.saved));
        if (open.shown && open.savedShown != open.saved) failures += "the map saves otherwise once shown\n";
        m_Figures.built += open.built.size();
        m_Figures.drawn += open.drawn.size();
        m_Figures.seconds += open.seconds;
        if (open.seconds > m_Figures.slowest) {
            m_Figures.slowest = open.seconds;
            m_Figures.slowestCase = name;
        }
        if (peak > m_Figures.mostMemory) {
            m_Figures.mostMemory = peak;
            m_Figures.mostMemoryCase = name;
        }
        if (std::getenv("KV2_WALK_LOG"))
            std::printf("case %s -> %s\n", name.c_str(),
                        open.refused ? ("refused: " + open.error).c_str()
                                     : ("opened, " + std::to_string(open.reports.size()) + " reports" +
                                        (open.reports.empty() ? "" : ": " + Joined(open.reports)) + ", " +
                                        std::to_string(open.built.size()) + " while shown" +
                                        (open.built.empty() ? "" : ": " + Joined(open.built)) + ", " +
                                        std::to_string(open.drawn.size()) + " in the frame" +
                                        (open.drawn.empty() ? "" : ": " + Joined(open.drawn)))
                                           .c_str());
        if (open.seconds > kWalkOpenLimit) failures += "the open took " + std::to_string(open.seconds) + " s\n";
        if (peak > kWalkMemoryLimit) failures += "the open held " + std::to_string(peak >> 20) + " MB at once\n";
        return open;
    }

    bool Along(const SMapField& field, const SMapField& f) const {
        for (const std::string& a : field.rule.alongside) {
            if (a.find(" / ") != std::string::npos
                    ? f.Key().rfind(a, 0) == 0
                    : (f.member == a && f.record == field.record && f.instance == field.instance))
                return true;
        }
        return false;
    }

    // How the save differs from what was read beyond what the field's rule lets change.
    std::string Changed(const SMapField& field, const FmtCnkFile& read, const FmtCnkFile& saved,
                        bool selfMayChange) const {
        std::vector<SMapField> savedFields;
        try {
            savedFields = m_Kind.fields(saved);
        } catch (const std::exception& e) {
            return std::string("the save does not read as a file of its kind: ") + e.what();
        }
        // The layout of what was read is the base file's: one field changed in place.
        const std::vector<SMapField>& fields = m_BaseFields;
        // The entries kept by key in the field's record and level, with the count before them, compare as
        // maps: an entry read with the key of another may leave one entry fewer. The rest compares in order.
        auto mine = [&field](const SMapField& f) {
            return f.record == field.record && f.instance == field.instance && f.level == field.level;
        };
        std::vector<size_t> restRead, restSaved;
        const bool keyedSame = MapKeptEntries(read, fields, mine, restRead) ==
                               MapKeptEntries(saved, savedFields, mine, restSaved);
        std::vector<SMapField> a, b;
        std::vector<size_t> ignored;
        // Records that settle at the first save are saved in the current version, which the reopen checks.
        auto older = [this](const SMapField& f) {
            return std::find(m_BaseOlder.begin(), m_BaseOlder.end(), SMapRecord{f.record, f.instance}) !=
                   m_BaseOlder.end();
        };
        for (size_t i : restRead) {
            const SMapField& f = fields[i];
            if (older(f)) continue;
            const bool self = f.chunkIndex == field.chunkIndex && f.at == field.at;
            if (m_Kind.mayChange(f) || (self && selfMayChange) || Along(field, f)) ignored.push_back(a.size());
            a.push_back(f);
        }
        for (size_t i : restSaved)
            if (!older(savedFields[i])) b.push_back(savedFields[i]);
        std::string out = MapFieldDifferences(read, a, saved, b, ignored);
        if (!keyedSame) out += "the entries kept by key differ\n";
        return out;
    }

    // How the first save of a file with settling records differs from the one of the file as given beyond what
    // goes with the field (its record's members the rule names, what an open never keeps).
    std::string ChangedSave(const SMapField& field, const std::string& saved) const {
        FmtCnkFile file;
        std::vector<SMapField> fields;
        try {
            file = FmtCnkReadFile(saved);
            fields = m_Kind.fields(file);
        } catch (const std::exception& e) {
            return std::string("the save does not read as a file of its kind: ") + e.what();
        }
        std::vector<size_t> ignored;
        for (size_t i = 0; i < m_BaseSavedFields.size(); ++i) {
            const SMapField& f = m_BaseSavedFields[i];
            if (m_Kind.mayChange(f) || Along(field, f)) ignored.push_back(i);
        }
        return MapFieldDifferences(m_BaseSaved, m_BaseSavedFields, file, fields, ignored);
    }

    uint32_t Original(const SMapField& field) const {
        uint32_t bits = 0;
        std::memcpy(&bits, m_Base.chunks[field.chunkIndex].payload.data() + field.at, field.size);
        return bits;
    }
    static std::string Joined(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& text : texts) out += (out.empty() ? "" : " | ") + text;
        return out;
    }
    static std::string Named(const std::string& name, const std::string& failures) {
        return failures.empty() ? std::string() : name + ":\n" + failures;
    }

    const std::string m_Bytes;
    const SFieldWalkKind m_Kind;
    const FmtCnkFile m_Base;
    const std::vector<SMapField> m_BaseFields;
    const std::vector<SMapRecord> m_BaseOlder;
    const bool m_Older;
    FmtCnkFile m_BaseSaved;  // of a file with settling records: its first save, and the fields of that
    std::vector<SMapField> m_BaseSavedFields;
    std::set<std::size_t> m_Shown;  // the files shown without a report, by their save's hash
    SWalkFigures m_Figures;
};

}  // namespace field_walk
