#include "GdTriggerManager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"
#include "GdIdAdministrationService.h"
#include "GdReadReplacements.h"
#include "GdTriggerBase.h"

namespace {
constexpr uint8_t kTriggerRecordVersion = 1;
constexpr uint16_t kStepChunkVersion = 1;
constexpr uint32_t kTriggerChunkBufferSize = 0x40000;
constexpr uint32_t kDayStartStep = 6000;
}  // namespace

CGdTriggerManager::CGdTriggerManager() = default;

CGdTriggerManager::CGdTriggerManager(CCnkFileInput& file, int mode) : CGdTriggerManager() {
    ReadStep(file, mode);
}

CGdTriggerManager::~CGdTriggerManager() = default;

CGdTriggerManager& CGdTriggerManager::CreateInstance(CCnkFileInput& file, int mode) {
    if (HasInstance()) return GetInstance();
    CGdTriggerManager& clock = GetInstance();
    try {
        clock.ReadStep(file, mode);
    } catch (...) {
        DestroyTheInstance();
        throw;
    }
    return clock;
}

void CGdTriggerManager::ReadStep(CCnkFileInput& file, int mode) {
    if (mode != 2 || !file.HasChunk(kStepChunk, 0, kStepChunkVersion)) return;
    CBaseMemoryStreamInput* in = file.OpenChunk(kStepChunk, 0, kStepChunkVersion);
    if (in) *in >> m_Step;
    file.CloseChunk();
}

void CGdTriggerManager::SaveStep(CCnkFileOutput& writer, int mode) const {
    if (mode != 2) return;
    CBaseMemoryStreamOutput* out =
        writer.BeginChunk(kStepChunk, 0, kStepChunkVersion, kTriggerChunkBufferSize);
    if (!writer.IsOk()) return;
    *out << m_Step;
    writer.EndChunk();
}

void CGdTriggerManager::SetIdAdministration(IGdIdAdministration* administration) {
    m_IdAdministration = administration;
}

void CGdTriggerManager::CheckKey(uint32_t key) {
    // A save keeps only the low byte, so such a key is a programming error. It is caught here, while the
    // game runs, rather than in a save where a report could cost the user's unsaved work.
    if (key <= 0xFF || std::find(m_ReportedKeys.begin(), m_ReportedKeys.end(), key) != m_ReportedKeys.end())
        return;
    m_ReportedKeys.push_back(key);
    AssertFailedMsg(".\\GdTriggerManager.cpp", 88, "CGdTriggerManager::TriggerAdd",
                    "key %u does not fit the saved record (a save keeps its low byte)", key);
}

void CGdTriggerManager::TriggerAddAtStep(CGdTriggerBase* trigger, uint32_t step, uint32_t key) {
    CheckKey(key);
    if (step > m_Step) m_Schedule[step].push_back({trigger, key});
}

void CGdTriggerManager::TriggerAddDelayed(CGdTriggerBase* trigger, uint32_t delay, uint32_t key) {
    CheckKey(key);
    m_Schedule[m_Step + delay].push_back({trigger, key});
}

void CGdTriggerManager::TriggerAddEveryStep(CGdTriggerBase* trigger, uint32_t key) {
    CheckKey(key);
    m_Schedule[kEveryStep].push_back({trigger, key});
}

void CGdTriggerManager::RemoveFromRunList(const SEvent& event) {
    for (size_t p = 0; p < m_RunList.size(); ++p) {
        if (m_RunList[p] == event) {
            if (int64_t(p) <= m_RunIndex) --m_RunIndex;
            m_RunList.erase(m_RunList.begin() + std::ptrdiff_t(p));
            return;
        }
    }
}

void CGdTriggerManager::EraseEvent(std::vector<SEvent>& list, size_t index) {
    const SEvent event = list[index];
    list.erase(list.begin() + std::ptrdiff_t(index));
    RemoveFromRunList(event);
}

void CGdTriggerManager::TriggerRemoveAll(CGdTriggerBase* trigger) {
    // Lists stay in the schedule even when they become empty. Each removed event gets its run-list fix-up;
    // the list itself is compacted in one go.
    for (auto& [step, list] : m_Schedule) {
        for (const SEvent& event : list) {
            if (event.trigger == trigger && !m_RunList.empty()) RemoveFromRunList(event);
        }
        std::erase_if(list, [trigger](const SEvent& event) { return event.trigger == trigger; });
    }
}

void CGdTriggerManager::TriggerRemove(CGdTriggerBase* trigger, uint32_t key) {
    const SEvent event{trigger, key};
    for (auto& [step, list] : m_Schedule) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == event) {
                EraseEvent(list, i);
                break;
            }
        }
    }
}

void CGdTriggerManager::TriggerRemoveEveryStep(CGdTriggerBase* trigger, uint32_t key) {
    auto it = m_Schedule.find(kEveryStep);
    if (it == m_Schedule.end()) return;
    std::vector<SEvent>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == SEvent{trigger, key}) {
            EraseEvent(list, i);
            return;
        }
    }
}

void CGdTriggerManager::RunPass(const std::vector<SEvent>& events) {
    m_RunList = events;
    // Triggers may add or remove events (or destroy objects) while they run: the removals adjust m_RunList
    // and m_RunIndex, so the length is read again each time round.
    for (m_RunIndex = 0; m_RunIndex != int32_t(m_RunList.size()); ++m_RunIndex) {
        const SEvent event = m_RunList[size_t(m_RunIndex)];
        event.trigger->Trigger(event.key);
    }
    m_RunList.clear();
}

void CGdTriggerManager::TriggerRun() {
    m_Running = true;
    if (auto it = m_Schedule.find(kEveryStep); it != m_Schedule.end()) RunPass(it->second);
    if (auto it = m_Schedule.find(m_Step); it != m_Schedule.end()) {
        RunPass(it->second);
        // Looked up again: the pass may have added lists.
        m_Schedule.erase(m_Step);
    }
    m_Running = false;
    // Without an id administration no entity exists, so none is flagged.
    if (m_IdAdministration) m_IdAdministration->DeleteFlaggedEntities();
}

void CGdTriggerManager::TriggerCatchUp(uint32_t step) {
    while (!m_Schedule.empty() && m_Schedule.begin()->first < step) {
        auto first = m_Schedule.begin();
        const std::vector<SEvent> moved = std::move(first->second);
        m_Schedule.erase(first);
        std::vector<SEvent>& target = m_Schedule[step];
        target.insert(target.end(), moved.begin(), moved.end());
    }
}

void CGdTriggerManager::TriggerSave(CGdTriggerBase* trigger, CBaseStreamOutput& out) const {
    struct SSaved {
        uint32_t step;
        uint8_t key;
    };
    constexpr size_t kMaxCount = std::numeric_limits<uint16_t>::max();
    std::vector<SSaved> saved;
    bool full = false;
    for (auto it = m_Schedule.begin(); it != m_Schedule.end() && !full; ++it) {
        for (const SEvent& event : it->second) {
            if (event.trigger != trigger) continue;
            // A wrapped 16-bit count would lose the rest of the record after loading, so the events beyond
            // it are left out. Logged only: a save must never end the program.
            if (saved.size() == kMaxCount) {
                CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_ERROR, "GD",
                                                    "CGdTriggerManager::TriggerSave: more than %u events of one "
                                                    "trigger, the rest are not saved",
                                                    unsigned(kMaxCount));
                full = true;
                break;
            }
            // The record keeps the key's low byte; larger keys were reported when registered.
            saved.push_back({it->first, uint8_t(event.key & 0xFF)});
        }
    }
    out << kTriggerRecordVersion << uint16_t(saved.size());
    for (const SSaved& s : saved) out << s.step << s.key;
}

std::vector<std::pair<uint32_t, uint8_t>> CGdTriggerManager::ReadEvents(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != kTriggerRecordVersion) {
        throw std::runtime_error("CGdTriggerManager::TriggerLoad: wrong file version! (Version: " +
                                 std::to_string(version) + ")\n");
    }
    uint16_t count = 0;
    in >> count;
    std::vector<std::pair<uint32_t, uint8_t>> events(count);
    for (auto& [step, key] : events) in >> step >> key;
    return events;
}

void CGdTriggerManager::TriggerLoad(CGdTriggerBase* trigger, CBaseStreamInput& in) {
    TriggerAddLoaded(trigger, ReadEvents(in));
}

void CGdTriggerManager::TriggerLoad(CGdTriggerBase* trigger, CBaseStreamInput& in,
                                    CGdReadReplacements& replaced) {
    TriggerAddLoaded(trigger, ReadEvents(in), replaced);
}

void CGdTriggerManager::TriggerAddLoaded(CGdTriggerBase* trigger,
                                         const std::vector<std::pair<uint32_t, uint8_t>>& events) {
    for (const auto& [step, key] : events) {
        if (step == kEveryStep) {
            TriggerAddEveryStep(trigger, key);
        } else if (step > m_Step) {
            m_Schedule[step].push_back({trigger, key});
        }
    }
}

void CGdTriggerManager::TriggerAddLoaded(CGdTriggerBase* trigger,
                                         const std::vector<std::pair<uint32_t, uint8_t>>& events,
                                         CGdReadReplacements& replaced) {
    std::vector<std::pair<uint32_t, uint8_t>> kept;
    kept.reserve(events.size());
    const uint32_t next = m_Step + 1;
    for (const auto& [step, key] : events) {
        if (step != kEveryStep) {
            kept.emplace_back(step, key);
            continue;
        }
        // The next step may wrap to the every-step mark or to a step gone by: dropped as a step gone by is.
        const bool later = next != kEveryStep && next > m_Step;
        replaced.Note("event step: " + std::to_string(step) + ", now " +
                      (later ? std::to_string(next) : std::string("dropped")));
        if (later) kept.emplace_back(next, key);
    }
    TriggerAddLoaded(trigger, kept);
}

float CGdTriggerManager::GetDayTime() const {
    const uint32_t inDay = (m_Step + kDayStartStep) % kStepsPerDay;
    return float(double(inDay) / double(kStepsPerDay));
}
