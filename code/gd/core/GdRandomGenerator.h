#pragma once

#include <cstdint>

#include "BaseSingleton.h"
#include "GtRandom.h"

class CCnkFileInput;
class CCnkFileOutput;

// The game-logic random generator and the values describing the game being played, saved together in
// chunk 900 of save games. Every random draw of the game logic goes through GetRandom(), in a fixed order
// that is game state. A singleton of the game data; single-threaded.
class CGdRandomGenerator : public TBaseSingleton<CGdRandomGenerator> {
public:
    static constexpr uint16_t kChunk = 900;
    static constexpr uint16_t kChunkVersion = 4;  // written; 1 to 4 are read

    // New values, generator seeded with 0xAB2D.
    CGdRandomGenerator();
    // Generator seeded with 0xA911 and new values; in mode 2 the values come from the newest version of
    // chunk 900 the file has (4, 3, 2, then 1), none when it has none. Throws the chunk reader's and the
    // stream's errors.
    CGdRandomGenerator(CCnkFileInput& file, int mode);

    // The singleton, created from the chunk file only when none exists yet (an existing one stays in use).
    static CGdRandomGenerator& CreateInstance(CCnkFileInput& file, int mode);

    // Mode 2 only: chunk 900 version 4.
    void Save(CCnkFileOutput& writer, int mode) const;

    CGtRandom& GetRandom() { return m_Random; }
    const CGtRandom& GetRandom() const { return m_Random; }

    // Sets Difficulty, only while GameMode is 1.
    void SetValue(int32_t value);
    int32_t GetDifficulty() const { return m_Difficulty; }
    int32_t GetGameMode() const { return m_GameMode; }
    // 1, 2 or 3, as the game that starts chooses it.
    void SetGameMode(int32_t mode) { m_GameMode = mode; }
    int32_t GetOptionA() const { return m_OptionA; }
    // OptionA: players may travel to other maps (by travel stone or portal) while it is not 0.
    int32_t GetPlatformTravelEnabled() const { return m_OptionA; }
    void SetPlatformTravelEnabled(int32_t value) { m_OptionA = value; }
    int32_t GetOptionB() const { return m_OptionB; }
    uint8_t GetOptionC() const { return m_OptionC; }
    // OptionB: shadows rendered as the map script asks (1) or not (0).
    int32_t GetScriptShadowRender() const { return m_OptionB; }
    void SetScriptShadowRender(int32_t value) { m_OptionB = value; }
    // OptionC: the dragon may be called (1) or not (0).
    uint8_t GetDragonCall() const { return m_OptionC; }
    void SetDragonCall(uint8_t value) { m_OptionC = value; }
    uint32_t GetValueD() const { return m_ValueD; }
    // The game-mode-2 factor of production and upgrades.
    uint8_t GetFlag() const { return m_ModeFactor; }
    // GameUnblocked of the singleton; 1 when there is none.
    static int32_t IsGameUnblocked();

private:
    void ReadValues(CCnkFileInput& file, int mode);

    CGtRandom m_Random{0xAB2D};
    int32_t m_Difficulty = 2;
    int32_t m_GameMode = 1;
    int32_t m_OptionA = 1;
    int32_t m_GameUnblocked = 1;
    int32_t m_OptionB = 1;
    uint8_t m_OptionC = 0;
    uint32_t m_ValueD = 0;
    uint8_t m_ModeFactor = 0;
};
