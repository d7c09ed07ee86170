#pragma once

#include <cstdint>
#include <string>

#include "LogMinimap.h"

class CCnkFileInput;
class CCnkFileOutput;

// What a map tells about itself: type, names, loading text, the co-op level range and the minimap picture;
// chunk 9010 of map files and save games. Owned by the logic type; single-threaded.
class CLogMapInfo {
public:
    static constexpr uint16_t kChunk = 9010;
    static constexpr uint16_t kChunkVersion = 1;

    enum EMapType : int32_t { MAP_CAMPAIGN = 0, MAP_COOP = 1 };

    // New-map values; the minimap is a blank picture of the world's size in cells.
    CLogMapInfo(uint32_t worldWidth, uint32_t worldHeight);
    // New-map values, then chunk 9010 version 1 when the file has it. A minimap that cannot be decoded (or
    // is larger than the world, or than CLogMinimap::kMaxSide) leaves the blank picture, is logged as a
    // warning and keeps its stored bytes for the next save. Throws the chunk reader's and the stream's errors
    // on broken data.
    CLogMapInfo(CCnkFileInput& reader, uint32_t worldWidth, uint32_t worldHeight);

    int32_t GetMapType() const { return m_MapType; }
    void SetMapType(int32_t type) { m_MapType = type; }
    // Carried through load and save; the editor sets it to 0 before saving.
    uint32_t GetValue() const { return m_Value; }
    void SetValue(uint32_t value) { m_Value = value; }
    const std::string& GetSaveGameName() const { return m_SaveGameName; }
    void SetSaveGameName(const std::string& name) { m_SaveGameName = name; }
    const std::string& GetInGameName() const { return m_InGameName; }
    void SetInGameName(const std::string& name) { m_InGameName = name; }
    const std::string& GetLoadingText() const { return m_LoadingText; }
    void SetLoadingText(const std::string& text) { m_LoadingText = text; }
    int32_t GetLevelMin() const { return m_LevelMin; }
    int32_t GetLevelMax() const { return m_LevelMax; }
    void SetLevelRange(int32_t min, int32_t max) {
        m_LevelMin = min;
        m_LevelMax = max;
    }
    const CLogMinimap& GetMinimap() const { return m_Minimap; }
    // Copies the picture (the stored one takes its size); it replaces kept undecodable bytes.
    void SetMinimap(const CLogMinimap& minimap) {
        m_Minimap = minimap;
        m_UndecodedMinimap.clear();
    }
    // The stored bytes of a minimap that could not be decoded; empty when the picture is the one saved.
    const std::string& GetUndecodedMinimap() const { return m_UndecodedMinimap; }

    // Chunk 9010; the payload is left out when the writer is in its error state (the chunk is ended
    // either way). Kept undecodable minimap bytes are written back unchanged.
    void Save(CCnkFileOutput& writer) const;

private:
    int32_t m_MapType = MAP_COOP;
    uint32_t m_Value = 0;
    std::string m_SaveGameName;
    std::string m_InGameName;
    std::string m_LoadingText;
    int32_t m_LevelMin = 0;
    int32_t m_LevelMax = 30;
    CLogMinimap m_Minimap;
    std::string m_UndecodedMinimap;
};
