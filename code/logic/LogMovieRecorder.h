#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GdTeamManager.h"

class CBaseStreamOutput;
class IGdRPGData;

// One player of a game's setup record.
struct CLogStartRecordPlayer {
    std::string Name;
    uint32_t Value = 0;
    uint8_t Bytes[5] = {0, 0, 0, 0, 0};
    std::string Text;
    // The player's RPG data (shared with whoever built the record). A player must have one to be written.
    std::shared_ptr<IGdRPGData> RPGData;
};

// The start values of a game: a to g, the players with their RPG data, and the team relations. A reader
// must know the player count from elsewhere: none is stored.
struct CLogStartRecord {
    uint16_t A = 36345;
    uint8_t B = 2, C = 0, D = 2, E = 1, F = 0;
    uint32_t G = 100;
    std::vector<CLogStartRecordPlayer> Players;
    CGdTeamManager Relations;

    // a (u16), b to f (u8), g (u32), the team manager record, then per player: the RPG data record, the
    // name (u32 length and bytes), the u32 value, the five bytes and the second text. Throws
    // std::invalid_argument for a player without RPG data (its record could not be read back).
    void Save(CBaseStreamOutput& out) const;
};

// What a step source records: the movie file's path and open mode (non-zero appends), the header text, and
// the game setup record (not owned; must be set).
struct CLogMovieSettings {
    std::string FileName;
    uint32_t OpenMode = 0;
    uint32_t ValueB = 0;
    std::string Text;
    uint32_t ValueC = 0;
    uint32_t ValueD = 0;
    const CLogStartRecord* Setup = nullptr;
};

// Writes a movie file's header when constructed: "PMV", format version 200, format tag 85918, the text
// (u32 length and bytes) and the game setup record (u32 size and bytes), then closes the file. Nothing is
// recorded after the header.
class CLogMovieRecorder {
public:
    static constexpr uint32_t kVersion = 200;
    static constexpr uint32_t kFormatTag = 85918;

    // Throws std::runtime_error "CLogMovieRecorder::Constructor: Fileerror: (<file name>)" when the file
    // cannot be opened or written; std::invalid_argument without a setup record.
    explicit CLogMovieRecorder(const CLogMovieSettings& settings);

    const CLogMovieSettings& GetSettings() const { return m_Settings; }
    const std::string& GetFileName() const { return m_FileName; }

private:
    CLogMovieSettings m_Settings;
    std::string m_FileName;
};
