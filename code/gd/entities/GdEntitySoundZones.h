#pragma once

#include <cstdint>
#include <string>

#include "GdEntityZone.h"

// An atmosphere zone (category 17): the ambient sounds of a place by day ("Atmo Day") and by night ("Atmo
// Night"), with a window of the day time (fractions of a day, 0 to 1). Zone shape and rules of
// CGdEntityZone; inert.
//
// Record: version 2 in maps and save games; reads 1 (one sound for day and night, the whole day).
class CGdEntityAtmoZone : public CGdEntityZone {
public:
    static constexpr uint8_t kVersion = 2;

    // Day and night sound `sound`, window 0 to 1.
    CGdEntityAtmoZone(const CMatVector3& position, const CGeoAABox& box, const std::string& sound);
    CGdEntityAtmoZone(float radius, const CMatVector3& position, const std::string& sound);
    // A version other than 1 or 2 reads nothing further and keeps the default shape and fields (logged at
    // WARN). Throws the base's and the stream's errors.
    CGdEntityAtmoZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void SetSoundNames(const std::string& day, const std::string& night);
    std::string GetDaySound() const { return m_DaySound; }
    std::string GetNightSound() const { return m_NightSound; }
    float GetDaytimeStart() const { return m_DaytimeStart; }
    float GetDaytimeEnd() const { return m_DaytimeEnd; }
    void SetDaytime(float start, float end);

protected:
    uint8_t GetRecordVersion() const override { return kVersion; }
    void WriteFields(CBaseStreamOutput& out) const override;

private:
    std::string m_DaySound;
    std::string m_NightSound;
    float m_DaytimeStart = 0.0f;
    float m_DaytimeEnd = 1.0f;
};

// A music zone (category 18): two music sets of four tracks, an active window of the day time and the
// probability (0 to 1) with which the sound side picks the second set: it plays set 2 when Probability is
// greater than its draw r = (random mod 100) · 0.01. Zone shape and rules of CGdEntityZone; inert.
//
// Record: version 3 in maps and save games; reads 1 (opener and loop) and 2 (one set and the window).
class CGdEntityMusicZone : public CGdEntityZone {
public:
    static constexpr uint8_t kVersion = 3;

    struct SMusicSet {
        std::string Opener;
        std::string AltOpener;
        std::string Loop;
        std::string AltLoop;
        bool operator==(const SMusicSet&) const = default;
    };

    // Both sets play `opener` and `loop` (also as the alternatives); window 0 to 1, Probability 1.
    CGdEntityMusicZone(const CMatVector3& position, const CGeoAABox& box, const std::string& opener,
                       const std::string& loop);
    CGdEntityMusicZone(float radius, const CMatVector3& position, const std::string& opener,
                       const std::string& loop);
    // A version other than 1 to 3 reads nothing further and keeps the default shape and fields (logged at
    // WARN). Throws the base's and the stream's errors.
    CGdEntityMusicZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Index 0 names the first set, any other the second.
    const SMusicSet& GetMusicSet(uint32_t index) const;
    void SetMusicSet(uint32_t index, const SMusicSet& set);
    float GetTimeStart() const { return m_TimeStart; }
    float GetTimeEnd() const { return m_TimeEnd; }
    void SetTime(float start, float end);
    float GetProbability() const { return m_Probability; }
    void SetProbability(float probability) { m_Probability = probability; }

protected:
    uint8_t GetRecordVersion() const override { return kVersion; }
    void WriteFields(CBaseStreamOutput& out) const override;

private:
    SMusicSet m_Sets[2];
    float m_TimeStart = 0.0f;
    float m_TimeEnd = 1.0f;
    float m_Probability = 1.0f;
};

// Construct a zone and register it with the id administration: a box relative to `position`, or a sphere
// whose centre (world coordinates) becomes the position.
CGdEntityAtmoZone* CreateAtmoZone(const CMatVector3& position, const CGeoAABox& box, const std::string& dayType);
CGdEntityAtmoZone* CreateAtmoZone(const CGeoSphere& sphere, const std::string& dayType);
CGdEntityMusicZone* CreateMusicZone(const CMatVector3& position, const CGeoAABox& box, const std::string& opener,
                                    const std::string& loop);
CGdEntityMusicZone* CreateMusicZone(const CGeoSphere& sphere, const std::string& opener, const std::string& loop);
