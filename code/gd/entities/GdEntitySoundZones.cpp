/*
 * Builds, reads and writes the two zone types that carry sound names. The shape comes from the
 * zone base: each reading constructor takes the version byte itself, then calls ReadShape, then
 * reads its own fields in the layout of that version. Older layouts are filled up to the current
 * one in memory, so WriteFields has a single layout to write. The base calls WriteFields for both
 * the record and the checksum, so a change there alters both. The free functions at the end
 * construct a zone and register it.
 */
#include "GdEntitySoundZones.h"

#include "BaseStream.h"
#include "GdIdAdministration.h"

// --- atmosphere zone ---

CGdEntityAtmoZone::CGdEntityAtmoZone(const CMatVector3& position, const CGeoAABox& box,
                                     const std::string& sound)
    : CGdEntityZone(CATEGORY_ATMO_ZONE, position, box), m_DaySound(sound), m_NightSound(sound) {}

CGdEntityAtmoZone::CGdEntityAtmoZone(float radius, const CMatVector3& position, const std::string& sound)
    : CGdEntityZone(CATEGORY_ATMO_ZONE, radius, position), m_DaySound(sound), m_NightSound(sound) {}

CGdEntityAtmoZone::CGdEntityAtmoZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityZone(CATEGORY_ATMO_ZONE, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) {
        // The shape falls back to its default, both sound names stay empty and the window stays 0
        // to 1.
        KeepDefaultShape("CGdEntityAtmoZone", version);
        return;
    }
    ReadShape(in);
    in >> m_DaySound;
    if (version == 1) {
        // Version 1 holds one sound, which serves day and night alike; the window keeps its
        // initial 0 to 1.
        m_NightSound = m_DaySound;
        return;
    }
    in >> m_NightSound >> m_DaytimeStart >> m_DaytimeEnd;
}

// The order must match the version 2 branch of the reading constructor: day sound, night sound,
// start, end.
void CGdEntityAtmoZone::WriteFields(CBaseStreamOutput& out) const {
    out << m_DaySound << m_NightSound << m_DaytimeStart << m_DaytimeEnd;
}

void CGdEntityAtmoZone::SetSoundNames(const std::string& day, const std::string& night) {
    m_DaySound = day;
    m_NightSound = night;
}

void CGdEntityAtmoZone::SetDaytime(float start, float end) {
    m_DaytimeStart = start;
    m_DaytimeEnd = end;
}

// --- music zone ---

namespace {
// The stream order is Opener, Loop, AltOpener, AltLoop, while the struct declares AltOpener before
// Loop. ReadSet uses the same stream order, so the two must change together.
void WriteSet(CBaseStreamOutput& out, const CGdEntityMusicZone::SMusicSet& set) {
    out << set.Opener << set.Loop << set.AltOpener << set.AltLoop;
}
void ReadSet(CBaseStreamInput& in, CGdEntityMusicZone::SMusicSet& set) {
    in >> set.Opener >> set.Loop >> set.AltOpener >> set.AltLoop;
}
// The initialiser follows the order of declaration in SMusicSet (Opener, AltOpener, Loop,
// AltLoop), so each name fills its main and its alternative track. Reordering the struct's members
// would mix openers with loops without a compile error.
CGdEntityMusicZone::SMusicSet PlainSet(const std::string& opener, const std::string& loop) {
    return CGdEntityMusicZone::SMusicSet{opener, opener, loop, loop};
}
}  // namespace

CGdEntityMusicZone::CGdEntityMusicZone(const CMatVector3& position, const CGeoAABox& box,
                                       const std::string& opener, const std::string& loop)
    : CGdEntityZone(CATEGORY_MUSIC_ZONE, position, box),
      m_Sets{PlainSet(opener, loop), PlainSet(opener, loop)} {}

CGdEntityMusicZone::CGdEntityMusicZone(float radius, const CMatVector3& position, const std::string& opener,
                                       const std::string& loop)
    : CGdEntityZone(CATEGORY_MUSIC_ZONE, radius, position),
      m_Sets{PlainSet(opener, loop), PlainSet(opener, loop)} {}

CGdEntityMusicZone::CGdEntityMusicZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityZone(CATEGORY_MUSIC_ZONE, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version < 1 || version > kVersion) {
        KeepDefaultShape("CGdEntityMusicZone", version);
        return;
    }
    // The shape follows the version byte in each known version, so it is read before the layouts
    // part.
    ReadShape(in);
    switch (version) {
        case 3:
            in >> m_TimeStart >> m_TimeEnd >> m_Probability;
            ReadSet(in, m_Sets[0]);
            ReadSet(in, m_Sets[1]);
            break;
        // Version 2 stores its one set before the window, the reverse of version 3, and has no
        // probability, which stays at 1.
        case 2:
            ReadSet(in, m_Sets[0]);
            in >> m_TimeStart >> m_TimeEnd;
            // Copied so that the second set is playable too: with a probability of 1 the sound
            // side can pick it.
            m_Sets[1] = m_Sets[0];
            break;
        // Version 1 is the only one left here, as the range check above let through 1 to 3. Its
        // two names fill all eight tracks of both sets.
        default: {
            std::string opener, loop;
            in >> opener >> loop;
            m_Sets[0] = m_Sets[1] = PlainSet(opener, loop);
            break;
        }
    }
}

// Matches case 3 of the reading constructor: window and probability first, then the two sets.
void CGdEntityMusicZone::WriteFields(CBaseStreamOutput& out) const {
    out << m_TimeStart << m_TimeEnd << m_Probability;
    WriteSet(out, m_Sets[0]);
    WriteSet(out, m_Sets[1]);
}

const CGdEntityMusicZone::SMusicSet& CGdEntityMusicZone::GetMusicSet(uint32_t index) const {
    // Mapping each index other than 0 to 1 keeps the access inside the array of two.
    return m_Sets[index == 0 ? 0 : 1];
}

void CGdEntityMusicZone::SetMusicSet(uint32_t index, const SMusicSet& set) {
    m_Sets[index == 0 ? 0 : 1] = set;
}

void CGdEntityMusicZone::SetTime(float start, float end) {
    m_TimeStart = start;
    m_TimeEnd = end;
}

CGdEntityAtmoZone* CreateAtmoZone(const CMatVector3& position, const CGeoAABox& box, const std::string& dayType) {
    auto* zone = new CGdEntityAtmoZone(position, box, dayType);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}

CGdEntityAtmoZone* CreateAtmoZone(const CGeoSphere& sphere, const std::string& dayType) {
    // The centre of the sphere is passed on as the zone's position, and the box stays the default
    // one.
    auto* zone = new CGdEntityAtmoZone(sphere.radius, sphere.centre, dayType);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}

CGdEntityMusicZone* CreateMusicZone(const CMatVector3& position, const CGeoAABox& box, const std::string& opener,
                                    const std::string& loop) {
    auto* zone = new CGdEntityMusicZone(position, box, opener, loop);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}

CGdEntityMusicZone* CreateMusicZone(const CGeoSphere& sphere, const std::string& opener, const std::string& loop) {
    auto* zone = new CGdEntityMusicZone(sphere.radius, sphere.centre, opener, loop);
    CGdIdAdministration::GetInstance().AddEntity(zone);
    return zone;
}
