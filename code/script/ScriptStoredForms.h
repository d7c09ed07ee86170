#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CBaseStreamInputSeekable;

// Save games written before bare conditions and actions were stored under a marker (ScriptFactory.h) hold
// them under their own type id with nothing behind it but the base record, while the class of that id reads
// a longer record. Records carry no length, so which form such an item is in shows only in whether the whole
// stretch of records then reads to its exact end.
//
// While a CScriptStoredForms is active (one reading of that stretch), the factories ask it at each unmarked
// condition or action which form to read there: the class's own unless the reading was told otherwise for
// that stream offset. It counts the places it was asked at, so the search below knows where to try another.
class CScriptStoredForms {
public:
    enum EForm : std::uint8_t {
        FORM_CLASS = 0,         // the record of the class of the stored id (nothing for an id without one)
        FORM_BARE = 1,          // the base record alone
        FORM_BARE_DELAYED = 2,  // the delayed condition's base record alone
    };
    struct SPlace {
        std::uint32_t offset;  // of the stored type id
        std::uint8_t forms;    // how many forms an item there can be in
    };

    CScriptStoredForms(CBaseStreamInputSeekable& in, const std::map<std::uint32_t, EForm>& told);
    ~CScriptStoredForms();
    CScriptStoredForms(const CScriptStoredForms&) = delete;
    CScriptStoredForms& operator=(const CScriptStoredForms&) = delete;

    // The reading in force on this thread; null outside one (then every item is read in its class's form).
    static CScriptStoredForms* Active();
    // The form for the item whose type id starts at `offset` (the id already read), which can be in `forms`
    // forms; counts the place.
    EForm FormAt(std::uint32_t offset, std::uint8_t forms);
    CBaseStreamInputSeekable& Stream() const { return m_In; }
    const std::vector<SPlace>& Places() const { return m_Places; }

private:
    CBaseStreamInputSeekable& m_In;
    const std::map<std::uint32_t, EForm>& m_Told;
    std::vector<SPlace> m_Places;
    CScriptStoredForms* m_Outer;
};

// Reads a stretch of records that may hold unmarked bare items. `read` reads it once from the stream's
// position and answers whether it ended exactly where the stretch ends; `undo` takes back what a reading that
// is not kept made. The first reading takes every item in its class's form; when it does not end exactly, a
// bounded search tries other forms at the last places the reading met (an item read in the wrong form throws
// within a few items), nearest to where it stopped first, and goes on from each change to the places behind
// it. The first reading that ends exactly is kept. Without one, the first reading is made again and kept (when
// it threw, its error is thrown again).
void ScriptReadStoredForms(CBaseStreamInputSeekable& in, const std::function<bool()>& read,
                           const std::function<void()>& undo);

// How many readings the search may make for one stretch, and how many of a reading's last places it tries.
inline constexpr int kScriptStoredFormReadings = 64;
inline constexpr std::size_t kScriptStoredFormPlaces = 8;
