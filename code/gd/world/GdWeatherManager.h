#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdTriggerBase.h"

class CCnkFileInput;
class CCnkFileOutput;
class CGdTriggerManager;

// The weather schedule of a map: a list of weather files with probabilities. While the game runs, every
// 300 steps it may switch at random to another entry; a switch starts a 300-step transition that the
// visualisation blends by GetTransitionProgress. Scripts force a weather with SetWeather, optionally
// locking out the random schedule. Chunk 1019 holds the schedule (maps) or the whole state (save games).
//
// One per game world, reached through the process-wide pointer of GetInstance (the game-data root creates
// and deletes it). It takes the step clock that exists at its creation; the clock must outlive it. Draws
// go to CGdRandomGenerator's generator. Single-threaded.
class CGdWeatherManager : public CGdTriggerBase {
public:
    static constexpr uint16_t kChunk = 1019;
    static constexpr uint16_t kChunkVersion = 1;
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kCheckKey = 23;
    static constexpr uint32_t kWatchKey = 24;
    static constexpr uint32_t kCheckDelay = 300;
    static constexpr uint32_t kTransitionSteps = 300;

    struct SWeatherEntry {
        std::string FileName;
        // Percent chance once the random walk reaches the entry; 100 or more: always.
        uint8_t Probability = 0;
        bool operator==(const SWeatherEntry&) const = default;
    };

    // Empty: no schedule, no events.
    CGdWeatherManager();
    // Reads chunk 1019 version 1 when the file has it (mode 1 the map form, any other mode the save-game
    // form); without it the manager stays empty. Throws std::runtime_error on an unhandled record version,
    // and the chunk reader's and stream's errors on broken data.
    CGdWeatherManager(CCnkFileInput& file, int mode);
    // Removes the manager's events from the clock when the clock still exists.
    ~CGdWeatherManager() override;
    CGdWeatherManager(const CGdWeatherManager&) = delete;
    CGdWeatherManager& operator=(const CGdWeatherManager&) = delete;

    // The one manager, or null. Create/Destroy are the game-data root's.
    static CGdWeatherManager* GetInstance() { return s_Instance; }
    static CGdWeatherManager& Create();
    static CGdWeatherManager& Create(CCnkFileInput& file, int mode);
    static void Destroy();
    // Makes `instance` (may be null) the one manager and returns the one before (CGdWorldAside).
    static CGdWeatherManager* Exchange(CGdWeatherManager* instance);

    // Chunk 1019: map form in mode 1, save-game form otherwise.
    void Save(CCnkFileOutput& writer, int mode) const;

    // Key 23: the random check; key 24: the transition watch. Returns 1.
    int Trigger(uint32_t key) override;
    // 1 when a transition started.
    int ChooseNextWeather();
    // Forces `fileName` (need not be scheduled) with a transition of `durationMs` (10 steps per second).
    void SetWeather(const std::string& fileName, uint32_t lock, uint32_t durationMs);

    std::string GetWeatherName() const { return m_CurrentWeather; }
    const std::string& GetPreviousWeather() const { return m_PreviousWeather; }
    // 0.0 when no transition spans any step; (now - start) / (end - start) otherwise.
    float GetTransitionProgress() const;
    uint32_t GetLocked() const { return m_Locked; }
    uint32_t GetTransitionStart() const { return m_TransitionStart; }
    uint32_t GetTransitionEnd() const { return m_TransitionEnd; }

    // The schedule; its positions are byte-sized (at most 255 entries; callers keep to that).
    const std::vector<SWeatherEntry>& GetSchedule() const { return m_Schedule; }
    void AddWeather(const SWeatherEntry& entry) { m_Schedule.push_back(entry); }
    // Nothing when the index is out of range.
    void RemoveWeather(uint8_t index);
    // Precondition: index < the entry count (reported as a critical error otherwise).
    void SetWeatherEntry(uint8_t index, const SWeatherEntry& entry);
    void ClearSchedule() { m_Schedule.clear(); }

private:
    uint32_t Now() const;
    void ReadMapForm(CCnkFileInput& file);
    void ReadSaveForm(CCnkFileInput& file);

    static inline CGdWeatherManager* s_Instance = nullptr;

    uint32_t m_Locked = 0;
    uint32_t m_TransitionStart = 0;
    uint32_t m_TransitionEnd = 0;
    std::string m_CurrentWeather;
    std::string m_PreviousWeather;
    std::vector<SWeatherEntry> m_Schedule;
    CGdTriggerManager* m_Clock;
};
