/*
 * Drives the weather with two clock events that take turns. The check event draws for another
 * weather, and when it finds one it hands over to the every-step watch event, which waits for the
 * transition's end step and then schedules the next check. Reading a map starts this cycle, and
 * reading a save game restores it from the events stored behind the state. SetWeather cuts into it
 * by dropping the pending events and starting the watch itself. The current and previous weather
 * are kept as copied names, so editing the schedule leaves the running weather alone.
 */
#include "GdWeatherManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "BaseAssert.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"

namespace {
constexpr uint32_t kWeatherChunkBufferSize = 262144;
constexpr uint8_t kNeverChosen = 255;

std::string VersionError(const char* form, uint32_t version) {
    return std::string("CGdWeatherManager::CGdWeatherManager: ") + form + ", unhandled version! (Version: " +
           std::to_string(version) + " / Current: " + std::to_string(CGdWeatherManager::kVersion) + "\n";
}

// Appends in stored order and does not clear first, so the caller passes an empty schedule. The
// field order must stay that of WriteEntries.
void ReadWeatherEntries(CBaseStreamInput& in, std::vector<CGdWeatherManager::SWeatherEntry>& schedule) {
    uint16_t count = 0;
    in >> count;
    // A name length and a probability at least.
    BaseRequireBytes(in, count, 5);
    for (uint16_t i = 0; i < count; ++i) {
        CGdWeatherManager::SWeatherEntry entry;
        in >> entry.FileName >> entry.Probability;
        schedule.push_back(std::move(entry));
    }
}

void WriteEntries(CBaseStreamOutput& out, const std::vector<CGdWeatherManager::SWeatherEntry>& schedule) {
    out << uint16_t(schedule.size());
    for (const auto& entry : schedule) out << entry.FileName << entry.Probability;
}
}  // namespace

CGdWeatherManager::CGdWeatherManager()
    : CGdTriggerBase(TRIGGER_WEATHER), m_Clock(&CGdTriggerManager::GetInstance()) {}

// The delegated constructor sets m_Clock before anything is read. It also makes the object count
// as constructed, so a throw from this body runs the destructor as well.
CGdWeatherManager::CGdWeatherManager(CCnkFileInput& file, int mode) : CGdWeatherManager() {
    if (!file.HasChunk(kChunk, 0, kChunkVersion)) return;
    try {
        if (mode == 1) {
            ReadMapForm(file);
        } else {
            ReadSaveForm(file);
        }
    } catch (const CBaseStreamException& e) {
        // The schedule's own errors name it; a short chunk is named here.
        file.CloseChunk();
        // The read may already have put events on the clock, which would then point at a manager
        // that is about to be gone.
        m_Clock->TriggerRemoveAll(this);
        BaseRethrowInRecord("CGdWeatherManager::CGdWeatherManager: chunk " + std::to_string(kChunk), e);
    } catch (...) {
        file.CloseChunk();
        m_Clock->TriggerRemoveAll(this);
        throw;
    }
    file.CloseChunk();
}

CGdWeatherManager::~CGdWeatherManager() {
    // The clock keeps plain pointers: a manager deleted before it must not stay scheduled.
    if (CGdTriggerManager::HasInstance() && m_Clock == CGdTriggerManager::GetInstancePointer())
        m_Clock->TriggerRemoveAll(this);
    // A manager taken out by Exchange can be deleted without clearing the pointer to the one that
    // replaced it.
    if (s_Instance == this) s_Instance = nullptr;
}

// Nothing is deleted here: after the swap the parameter holds the former manager, which passes to
// the caller.
CGdWeatherManager* CGdWeatherManager::Exchange(CGdWeatherManager* instance) {
    std::swap(s_Instance, instance);
    return instance;
}

CGdWeatherManager& CGdWeatherManager::Create() {
    if (!s_Instance) s_Instance = new CGdWeatherManager();
    return *s_Instance;
}

// With a manager already in place the file is not read and `mode` has no effect. If the read
// throws, s_Instance stays null.
CGdWeatherManager& CGdWeatherManager::Create(CCnkFileInput& file, int mode) {
    if (!s_Instance) s_Instance = new CGdWeatherManager(file, mode);
    return *s_Instance;
}

void CGdWeatherManager::Destroy() {
    delete s_Instance;
    s_Instance = nullptr;
}

void CGdWeatherManager::ReadMapForm(CCnkFileInput& file) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, kChunkVersion);
    if (!in) return;
    uint8_t version = 0;
    *in >> version;
    if (version != kVersion) throw std::runtime_error(VersionError("map", version));
    ReadWeatherEntries(*in, m_Schedule);
    // ChooseNextWeather walks from the front, so likelier entries get their draw first; equal
    // probabilities keep their order in the file.
    std::stable_sort(m_Schedule.begin(), m_Schedule.end(),
                     [](const SWeatherEntry& a, const SWeatherEntry& b) { return a.Probability > b.Probability; });
    if (!m_Schedule.empty()) {
        // The current weather is still empty, so this takes the front entry without a draw and
        // without a transition.
        ChooseNextWeather();
        m_Clock->TriggerAddDelayed(this, kCheckDelay, kCheckKey);
    }
}

// The fields come in the order Save writes them. The schedule is not sorted again and no check is
// added here, since the pending events come from the record itself.
void CGdWeatherManager::ReadSaveForm(CCnkFileInput& file) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, kChunkVersion);
    if (!in) return;
    uint8_t version = 0;
    *in >> version;
    if (version != kVersion) throw std::runtime_error(VersionError("save", version));
    *in >> m_Locked >> m_TransitionStart >> m_TransitionEnd >> m_CurrentWeather >> m_PreviousWeather;
    ReadWeatherEntries(*in, m_Schedule);
    // The events' reader does not name the schedule.
    try {
        m_Clock->TriggerLoad(this, *in);
    } catch (const std::exception& e) {
        BaseRethrowInRecord("CGdWeatherManager::CGdWeatherManager: chunk " + std::to_string(kChunk) + ", events", e);
    }
}

void CGdWeatherManager::Save(CCnkFileOutput& writer, int mode) const {
    CBaseMemoryStreamOutput* out = writer.BeginChunk(kChunk, 0, kChunkVersion, kWeatherChunkBufferSize);
    if (!out) return;
    *out << kVersion;
    if (mode == 1) {
        WriteEntries(*out, m_Schedule);
    } else {
        *out << m_Locked << m_TransitionStart << m_TransitionEnd << m_CurrentWeather << m_PreviousWeather;
        WriteEntries(*out, m_Schedule);
        // Only the save-game form carries the events; a map read schedules a new check instead.
        m_Clock->TriggerSave(const_cast<CGdWeatherManager*>(this), *out);
    }
    writer.EndChunk();
}

uint32_t CGdWeatherManager::Now() const {
    return m_Clock->GetStep();
}

int CGdWeatherManager::ChooseNextWeather() {
    if (m_CurrentWeather.empty()) {
        if (!m_Schedule.empty()) m_CurrentWeather = m_Schedule.front().FileName;
        return 0;
    }
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    if (random.Next(100) > 5) return 0;
    size_t candidate = m_Schedule.size();
    // The first entry whose draw does not exceed its probability ends the walk. With A at 80 and B
    // at 30, draws of 85 and 20 skip A and choose B. A draw of 50 stops at A, and if A is the
    // current weather nothing changes and B is not tried.
    for (size_t i = 0; i < m_Schedule.size(); ++i) {
        if (random.Next(100) > m_Schedule[i].Probability) continue;
        candidate = i;
        break;
    }
    if (candidate == m_Schedule.size()) return 0;
    // Positions are bytes; 255 is the "none" position and never chosen.
    if (candidate >= kNeverChosen) return 0;
    if (m_Schedule[candidate].FileName == m_CurrentWeather) return 0;
    m_PreviousWeather = m_CurrentWeather;
    m_CurrentWeather = m_Schedule[candidate].FileName;
    m_TransitionStart = Now();
    m_TransitionEnd = Now() + kTransitionSteps;
    return 1;
}

int CGdWeatherManager::Trigger(uint32_t key) {
    if (key == kCheckKey) {
        // While locked, the left side ends the test, so no random number is drawn, but the check
        // keeps being scheduled and resumes drawing once the lock is 0.
        if (m_Locked == 0 && ChooseNextWeather() == 1) {
            m_Clock->TriggerAddEveryStep(this, kWatchKey);
        } else {
            m_Clock->TriggerAddDelayed(this, kCheckDelay, kCheckKey);
        }
    } else if (key == kWatchKey) {
        if (Now() == m_TransitionEnd) {
            m_Clock->TriggerRemoveEveryStep(this, kWatchKey);
            m_Clock->TriggerAddDelayed(this, kCheckDelay, kCheckKey);
            // Equal start and end mean no transition, so the progress falls back to 0.0 after the
            // end step.
            m_TransitionStart = 0;
            m_TransitionEnd = 0;
        }
    }
    return 1;
}

void CGdWeatherManager::SetWeather(const std::string& fileName, uint32_t lock, uint32_t durationMs) {
    // Drops a pending check or a running watch, so the forced transition does not run beside an
    // older cycle.
    m_Clock->TriggerRemoveAll(this);
    m_PreviousWeather = m_CurrentWeather;
    m_CurrentWeather = fileName;
    m_TransitionStart = Now();
    // Whole steps, rounded down: 2500 ms gives 25 steps, and so does 2550 ms.
    m_TransitionEnd = Now() + durationMs * 10u / 1000u;
    // A non-zero lock outlasts the transition. It holds until another call passes 0.
    m_Locked = lock;
    m_Clock->TriggerAddEveryStep(this, kWatchKey);
}

float CGdWeatherManager::GetTransitionProgress() const {
    // Also keeps the division below from a zero span. With start 1000 and end 1300, step 1150
    // gives 150 / 300 = 0.5.
    if (m_TransitionEnd == m_TransitionStart) return 0.0f;
    const uint32_t done = Now() - m_TransitionStart;
    const uint32_t span = m_TransitionEnd - m_TransitionStart;
    return float(double(done) / double(span));
}

void CGdWeatherManager::RemoveWeather(uint8_t index) {
    if (index < m_Schedule.size()) m_Schedule.erase(m_Schedule.begin() + index);
}

void CGdWeatherManager::SetWeatherEntry(uint8_t index, const SWeatherEntry& entry) {
    if (index >= m_Schedule.size()) {
        AssertFailedMsg(".\\GdWeatherManager.cpp", __LINE__, "CGdWeatherManager::SetWeatherEntry",
                        "index %u out of range (%zu entries)", unsigned(index), m_Schedule.size());
        return;
    }
    m_Schedule[index] = entry;
}
