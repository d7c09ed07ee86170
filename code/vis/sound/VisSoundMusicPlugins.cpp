/*
 * Chooses the music. The world plug-in plays the map's opener once, then its loop by day, and
 * answers player and battle events with death, battle or skirmish tracks. The location plug-in
 * looks each frame for the music zone around the listener and plays that zone's opening, then its
 * loops. Both stand still while the map waits for a cut scene, and the location side also waits
 * for the world plug-in to report its opening done. What sounds is left to the shared music
 * manager; the plug-ins ask it what is playing and send requests by category.
 */
#include "VisSoundMusicPlugins.h"

#include <cmath>
#include <cstdlib>

#include "BaseTimer.h"
#include "FsFileSystem.h"
#include "GdEntityQuery.h"
#include "GdEntitySoundZones.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdWorld.h"
#include "SonoMusicManager.h"
#include "SonoSoundSystem.h"
#include "VisSoundMain.h"
#include "VisSoundZone.h"
#include "VisTime.h"

namespace {
// Built in 64 bits to match the query's mask; Update still checks the type of each entity the
// query returns.
constexpr std::uint64_t kVisMusicZoneMask = std::uint64_t(1) << 18;
constexpr const char* kVisWorldMusicListener = "CVisSoundWorldPlugin::CVisSoundWorldPlugin()";
// The player's State while it is still in the game.
constexpr std::uint32_t kVisMusicPlayerInGame = 2;

// The music manager takes track lists, so a single track is wrapped in a list of one.
CSonoTrackList VisMusicList(const std::string& track) {
    CSonoTrackList list;
    list.AddTrack(track);
    return list;
}

float VisMusicTimerSeconds() {
    const CBaseTimer* timer = CBaseTimer::GetInstancePointer();
    return timer ? timer->GetTotalTime() : 0.0f;
}

// The time of day as a fraction of a day: 0.5 is noon. Without a clock it is 0, midnight, which
// the world music takes as night.
float VisMusicDayTime() {
    const CVisTime* clock = CVisTime::GetInstance();
    return clock ? clock->GetTime() : 0.0f;
}

// The battle track by add-on: all five with the second add-on, the first three with the first, else the
// two base tracks by parity.
const char* VisMusicBattleTrack(bool addon1, bool addon2) {
    // The order carries the choice: base tracks first, then those of the first add-on, then the
    // second, so that each modulus below cuts off a leading part. A new track must go into its
    // group and the moduli be adapted.
    static const char* const tracks[] = {"base/sound/00_music/kv2_battle_eternal.mp3",
                                         "base/sound/00_music/kv2_battle_evermore.mp3",
                                         "addon1/sound/00_music/mw_09_battle_the_evil.mp3",
                                         "addon2/sound/addon2/Battle.mp3",
                                         "addon2/sound/addon2/Prepare_For_The_Battle.mp3"};
    if (addon2) return tracks[std::rand() % 5];
    if (addon1) return tracks[std::rand() % 3];
    return tracks[std::rand() % 2];
}

// Works like the battle choice, with leading parts of six, four or two tracks.
const char* VisMusicSkirmishTrack(bool addon1, bool addon2) {
    static const char* const tracks[] = {"base/sound/00_music/kv2_combat_unending.mp3",
                                         "base/sound/00_music/kv2_combat_forever.mp3",
                                         "addon1/sound/00_music/mw_08_combat_the_dark.mp3",
                                         "addon1/sound/00_music/mw_10_combat_the_dark_var.mp3",
                                         "addon2/sound/addon2/Danger_&_Combat.mp3",
                                         "addon2/sound/addon2/Fight.mp3"};
    if (addon2) return tracks[std::rand() % 6];
    if (addon1) return tracks[std::rand() % 4];
    return tracks[std::rand() % 2];
}
}  // namespace

// ---- world music ----

CVisSoundWorldPlugin::CVisSoundWorldPlugin(CSonoSoundSystem* root, void* hostObject,
                                           CLogCheckBattleAnalyser* analyser, CGdPlayerBase* localPlayer)
    : IVisSoundWorldPlugin(root), m_HostObject(hostObject), m_LocalPlayer(localPlayer), m_Analyser(analyser) {
    m_ConfigListening.ListenToInstance<CConfig>(static_cast<CConfigListener*>(this),
                                                "CVisSoundWorldPlugin::CVisSoundWorldPlugin");
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // The map's music settings are copied once here; without a world the members keep their
    // initial values.
    if (const CGdWorld* world = ids ? ids->GetWorld() : nullptr) {
        m_WaitForCutScene = world->GetMusicWaitForCutScene() != 0;
        m_Opener = world->GetMusicOpener();
        m_Loop = world->GetMusicLoop();
    }
    if (m_LocalPlayer)
        m_PlayerListening.Listen(*m_LocalPlayer, static_cast<CGdPlayerBaseListener*>(this),
                                 kVisWorldMusicListener);
    if (m_Analyser)
        m_AnalyserListening.Listen(*m_Analyser, static_cast<CLogCheckBattleAnalyserListener*>(this),
                                   kVisWorldMusicListener);
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // The presence of one file per add-on decides which tracks the battle and skirmish choices may
    // draw from.
    m_Addon1Music = files.FileExists(kAddon1Music);
    m_Addon2Music = files.FileExists(kAddon2Music);
}

CVisSoundWorldPlugin::~CVisSoundWorldPlugin() {
    m_AnalyserListening.Undo();
    m_PlayerListening.Undo();
    m_ConfigListening.Undo();
}

// A manager set in m_Music goes before the root's; without either the result is null, which
// callers must test.
ISonoMusicManager* CVisSoundWorldPlugin::Music() const {
    if (m_Music) return m_Music;
    return GetRoot() ? &GetRoot()->GetMusicManager() : nullptr;
}

// Runs the opener, then the day loop. While the early return below applies, the opening is not
// marked done either, which keeps the location music waiting too.
void CVisSoundWorldPlugin::Update() {
    ISonoMusicManager* music = Music();
    if (!m_Enabled || !GetRoot() || !music || m_WaitForCutScene) return;
    // The opener is requested once. Returning at once leaves the question whether it is done to a
    // later frame, after the request has been made.
    if (m_OpenerPending && !m_Opener.empty()) {
        music->PlayOpening(VisMusicList(m_Opener), 0);
        m_OpenerPending = false;
        return;
    }
    // Once true it stays true, so an opening started later by a zone does not block the location
    // music again.
    if (!m_OpeningDone) m_OpeningDone = music->GetOpeningRemainingMs() < kOpeningDoneMs;
    // Both limits are exclusive: a day time of 0.5 gives hour 12, day; 0.1 gives 2.4 and 0.9 gives
    // 21.6, both night.
    const float hour = VisMusicDayTime() * 24.0f;
    const bool day = 4.0f < hour && hour < 21.0f;
    if (!day && music->IsPlatformPlaying()) {
        music->StopPlatform(3000);
        return;
    }
    // Requested in every frame in which these conditions hold, not just at daybreak. After a death
    // the loop is held back until the avatar spawns again.
    if (!m_Loop.empty() && day && m_Alive) music->PlayPlatform(VisMusicList(m_Loop));
}

void CVisSoundWorldPlugin::OnAvatarSpawned(CGdPlayerBase*, CGdEntity*, std::uint32_t) {
    m_Alive = true;
    if (ISonoMusicManager* music = Music()) music->StopDeath(0);
}

// Any state but the in-game one counts as the end of play: it starts the game over track and
// blocks the day loop.
void CVisSoundWorldPlugin::OnStateChanged(CGdPlayerBase* player) {
    if (!player || player->GetState() == kVisMusicPlayerInGame) return;
    m_Alive = false;
    if (ISonoMusicManager* music = Music()) music->PlayDeath(VisMusicList(kGameOverMusic));
}

// Drops the registration and the pointer while the player still exists, so the destructor has
// nothing left to undo on a dead object.
void CVisSoundWorldPlugin::OnPlayerBaseDestroy(CGdPlayerBase* player) {
    if (!m_PlayerListening || player != m_LocalPlayer) return;
    m_PlayerListening.Undo();
    m_LocalPlayer = nullptr;
}

void CVisSoundWorldPlugin::OnBattleAnalysis(const SLogCheckBattleSide& own, const SLogCheckBattleSide& other) {
    ISonoMusicManager* music = Music();
    if (!music) return;
    // Wide enough that neither the sum nor the product wraps.
    const std::uint64_t countA = own.count, countB = other.count;
    // A fight needs more than three units in all and strength on both sides. With 5 against 4
    // units and strengths 100 and 150, the sum is 9 and the product 20, so the weaker own side
    // makes it a battle. With the strengths swapped it is a skirmish, as the other side has at
    // least 3. At 9 against 8 the product 72 passes 70 and makes it a battle whatever the
    // strengths.
    const std::uint32_t strengthA = own.strength, strengthB = other.strength;
    const bool fight = countA + countB > 3 && strengthB != 0 && strengthA != 0;
    const bool crowded = countA * countB > 70;
    const bool battle = fight && (crowded || strengthA < strengthB);
    const bool skirmish = fight && !crowded && strengthA >= strengthB && countB >= 3;
    // Running battle music is not exchanged for skirmish music or the reverse. It ends at the
    // first analysis without a fight after the minimum time has passed; a new fight meanwhile does
    // not move that time.
    if (music->IsBattlePlaying()) {
        if (!battle && !skirmish && VisMusicTimerSeconds() > m_BattleEndTime) music->StopBattle(3000);
        return;
    }
    if (!battle && !skirmish) return;
    const char* track = battle ? VisMusicBattleTrack(m_Addon1Music, m_Addon2Music)
                               : VisMusicSkirmishTrack(m_Addon1Music, m_Addon2Music);
    music->PlayBattle(VisMusicList(track));
    m_BattleEndTime = VisMusicTimerSeconds() + kBattleSeconds;
}

// ---- location music ----

CVisSoundLocationPlugin::CVisSoundLocationPlugin(CSonoSoundSystem* root) : IVisSoundLocationPlugin(root) {
    m_ConfigListening.ListenToInstance<CConfig>(static_cast<CConfigListener*>(this),
                                                "CVisSoundLocationPlugin::CVisSoundLocationPlugin");
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (const CGdWorld* world = ids ? ids->GetWorld() : nullptr)
        m_WaitForCutScene = world->GetMusicWaitForCutScene() != 0;
}

CVisSoundLocationPlugin::~CVisSoundLocationPlugin() {
    m_ConfigListening.Undo();
}

ISonoMusicManager* CVisSoundLocationPlugin::Music() const {
    if (m_Music) return m_Music;
    return GetRoot() ? &GetRoot()->GetMusicManager() : nullptr;
}

// The zone is remembered by its ID and looked up at each call, so no pointer to a zone is kept
// from one frame to the next.
const CGdEntityMusicZone* CVisSoundLocationPlugin::GetCurrentZone() const {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!m_HasZone || !ids) return nullptr;
    return dynamic_cast<const CGdEntityMusicZone*>(ids->GetEntity(m_CurrentZone));
}

// The zone's loop by day, else (or when it has none) its alternative loop.
void CVisSoundLocationPlugin::PlayLoop(ISonoMusicManager& music, const CGdEntityMusicZone& zone, bool day,
                                       std::uint32_t set) const {
    // At night a zone without an alternative loop starts nothing, even if it has a day loop.
    const CGdEntityMusicZone::SMusicSet& names = zone.GetMusicSet(set);
    if (!names.Loop.empty() && day)
        music.PlayLocation(VisMusicList(names.Loop));
    else if (!names.AltLoop.empty())
        music.PlayLocation(VisMusicList(names.AltLoop));
}

// Finds the zone, decides between its two music sets and day or night, then either continues the
// current zone or changes to the new one.
void CVisSoundLocationPlugin::Update() {
    ISonoMusicManager* music = Music();
    if (!GetRoot() || !music || !m_Enabled || m_WaitForCutScene) return;
    if (const CVisSound* sound = CVisSound::GetInstance(); sound && !sound->IsOpeningDone()) return;

    // The nearest zone holding the listener; a tie keeps the first.
    const CGdEntityMusicZone* found = nullptr;
    // Has no meaning until found is set, which is why the comparison below tests found first.
    float nearest = 0.0f;
    CGdEntityQuery query(kVisMusicZoneMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* zone = dynamic_cast<const CGdEntityMusicZone*>(entity);
        if (!zone || !VisSoundIsInZone(*zone, m_ListenerPoint, 0.0f)) continue;
        const CMatVector3 p = zone->GetTransform().t;
        // Measured in the ground plane: a zone centre at (3, 50, 4) from the listener counts as 5
        // away, whatever the height.
        const float distance = std::hypot(p.x - m_ListenerPoint.x, p.z - m_ListenerPoint.z);
        if (!found || distance < nearest) {
            found = zone;
            nearest = distance;
        }
    }
    const CGdEntityMusicZone* current = GetCurrentZone();
    if (!found) {
        // Entering uses a margin of 0 but leaving uses kLeaveMargin, so a listener on the border
        // does not switch the music on and off. Within the margin the zone stays current.
        if (current && !VisSoundIsInZone(*current, m_ListenerPoint, kLeaveMargin)) {
            if (music->IsLocationPlaying())
                music->StopLocation(music->Fade(kSoundCategoryLocation, kSoundCategoryPlatform));
            current = nullptr;
        }
        m_HasZone = current != nullptr;
        return;
    }

    // The roll runs from 0.00 to 0.99. A probability of 0.5 takes set 1 for rolls up to 0.49, 0
    // never takes it and 1 always does. It is drawn anew each frame, so a loop may come from
    // another set than the opening before it.
    const float roll = float(std::rand() % 100) * 0.01f;
    const std::uint32_t set = found->GetProbability() > roll ? 1 : 0;
    const CGdEntityMusicZone::SMusicSet& names = found->GetMusicSet(set);
    std::string text = "def.opening:" + names.Opener + ",def.loop:" + names.Loop + ",alt.opening:" +
                       names.AltOpener + ",alt.loop:" + names.AltLoop;
    const float t = VisMusicDayTime();
    // Both ends are inclusive and compared as fractions of a day: 0.25 to 0.75 is day at 0.5. The
    // start must not lie after the end, or no time counts as day.
    const bool day = found->GetTimeStart() <= t && t <= found->GetTimeEnd();

    if (found == current) {
        // Near its end the loop is faded out and started again with the new roll. Otherwise a loop
        // is requested once neither platform nor opening music plays, which is how the zone moves
        // on from its opening.
        if (music->IsLocationPlaying() && music->GetLocationRemainingMs() < kLoopRestartMs) {
            music->StopLocation(music->Fade(kSoundCategoryLocation, kSoundCategoryLocation));
            PlayLoop(*music, *found, day, set);
        } else if (!music->IsPlatformPlaying() && !music->IsOpeningPlaying()) {
            PlayLoop(*music, *found, day, set);
        }
    } else {
        // A neighbour with the same music changes nothing.
        if (current && current->GetMusicSet(0) == found->GetMusicSet(0)) return;
        // Recorded after the comparison above, so a neighbour with an equal set 0 leaves the old
        // zone current.
        m_HasZone = true;
        m_CurrentZone = found->GetID();
        if (music->IsOpeningPlaying()) music->StopOpening(music->Fade(kSoundCategoryOpening, kSoundCategoryOpening));
        // A zone without an opener starts with its loop played as an opening. By day, if both are
        // empty, the alternative is used; at night it is the sole choice, and with nothing there
        // no opening starts.
        const std::string& opening = names.Opener.empty() ? names.Loop : names.Opener;
        const std::string& alternative = names.AltOpener.empty() ? names.AltLoop : names.AltOpener;
        if (day && !opening.empty())
            music->PlayOpening(VisMusicList(opening), 0);
        else if (!alternative.empty())
            music->PlayOpening(VisMusicList(alternative), 0);
    }
    // Reached when a zone was handled in full; the early returns keep the previous text on the
    // debug page.
    m_DebugText = std::move(text);
}
