/*
 * Finds by bounded backtracking which form each unmarked item has. Every reading seeks back to the
 * same start, runs under its own CScriptStoredForms as this thread's active one, and returns the
 * places it was asked at. Search changes one of those places, reads again and recurses behind it,
 * so the shared map of told forms is the path of changes in force. An inexact reading is undone
 * before the next starts, except the last fallback.
 */
#include "ScriptStoredForms.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "BaseStream.h"

namespace {

thread_local CScriptStoredForms* t_ScriptStoredForms = nullptr;

// When the reading threw, exact stays false and error is set; false without an error means it
// ended at the wrong offset.
struct SScriptFormReading {
    bool exact = false;
    std::vector<CScriptStoredForms::SPlace> places;
    std::exception_ptr error;
};

class CScriptFormSearch {
public:
    CScriptFormSearch(CBaseStreamInputSeekable& in, const std::function<bool()>& read,
                      const std::function<void()>& undo)
        : m_In(in), m_Read(read), m_Undo(undo), m_Start(in.Tell()) {}

    // One reading from the start with the forms told; one that is not exact is undone unless kept.
    SScriptFormReading Read(const std::map<std::uint32_t, CScriptStoredForms::EForm>& told, bool keep) {
        ++m_Readings;
        SScriptFormReading result;
        m_In.Seek(m_Start);
        {
            // The block ends this reading before m_Undo runs, so the undo already sees the outer
            // reading as active; the places must be copied out before that.
            CScriptStoredForms forms(m_In, told);
            try {
                result.exact = m_Read();
            } catch (const std::runtime_error&) {
                result.error = std::current_exception();
            }
            result.places = forms.Places();
        }
        if (!result.exact && !keep) m_Undo();
        return result;
    }

    // Tries the other forms at the last places of `failed` after `after` (all of them without it), nearest to
    // where it stopped first, and on from each change. True once a reading ended exactly (it is kept); `told`
    // then holds its forms.
    bool Search(std::map<std::uint32_t, CScriptStoredForms::EForm>& told, std::optional<std::uint32_t> after,
                const SScriptFormReading& failed) {
        std::size_t tried = 0;
        for (auto place = failed.places.rbegin(); place != failed.places.rend(); ++place) {
            // The break relies on places being in stream order. With places at 10, 40 and 90 and a
            // change at 40, only 90 is tried next. The place limit counts anew at each depth.
            if ((after && place->offset <= *after) || tried++ == kScriptStoredFormPlaces) break;
            for (std::uint8_t form = 1; form < place->forms; ++form) {
                // The first reading counts too, so a limit of 64 leaves 63 trials.
                if (m_Readings >= kScriptStoredFormReadings) return false;
                told[place->offset] = CScriptStoredForms::EForm(form);
                const SScriptFormReading reading = Read(told, false);
                if (reading.exact || Search(told, place->offset, reading)) return true;
                // Back to the class's form, so an earlier place is tried without this change.
                told.erase(place->offset);
            }
        }
        return false;
    }

private:
    CBaseStreamInputSeekable& m_In;
    const std::function<bool()>& m_Read;
    const std::function<void()>& m_Undo;
    std::uint32_t m_Start;
    int m_Readings = 0;
};

}  // namespace

CScriptStoredForms::CScriptStoredForms(CBaseStreamInputSeekable& in, const std::map<std::uint32_t, EForm>& told)
    : m_In(in), m_Told(told), m_Outer(t_ScriptStoredForms) {
    t_ScriptStoredForms = this;
}

CScriptStoredForms::~CScriptStoredForms() { t_ScriptStoredForms = m_Outer; }

CScriptStoredForms* CScriptStoredForms::Active() { return t_ScriptStoredForms; }

CScriptStoredForms::EForm CScriptStoredForms::FormAt(std::uint32_t offset, std::uint8_t forms) {
    m_Places.push_back({offset, forms});
    const auto told = m_Told.find(offset);
    // A told form the place cannot have falls back: FORM_BARE_DELAYED (2) where forms is 2 gives
    // FORM_CLASS.
    return told != m_Told.end() && told->second < forms ? told->second : FORM_CLASS;
}

void ScriptReadStoredForms(CBaseStreamInputSeekable& in, const std::function<bool()>& read,
                           const std::function<void()>& undo) {
    CScriptFormSearch search(in, read, undo);
    std::map<std::uint32_t, CScriptStoredForms::EForm> told;
    const SScriptFormReading first = search.Read(told, false);
    if (first.exact || search.Search(told, std::nullopt, first)) return;
    if (first.error) std::rethrow_exception(first.error);
    told.clear();
    search.Read(told, true);
}
