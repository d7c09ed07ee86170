/*
 * Plays background music by category and fades between categories with times from a table of 11 by
 * 11 entries. Each Play method of the manager first checks which other categories forbid it, then
 * stops those it replaces, starts its own track and records itself as the current category. That
 * category picks the table row for the next fade-in, so it must be written after the fade is read.
 * The manager copies the table and names in its constructor, so a configuration has to be loaded
 * before that. Update has to run every frame, because the opening ends by a countdown.
 */
#include "SonoMusicManager.h"

#include <algorithm>
#include <cstdlib>

#include "FsFileSystem.h"
#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoClock.h"
#include "SonoSoundRequest.h"
#include "SonoSoundSystem.h"
#include "SonoVolumeMixer.h"
#include "XmlFile.h"

#include <tinyxml.h>

namespace {

// The first element of that name, depth first from the document; null in a file that is missing or does not
// parse.
const TiXmlElement* SonoFindElement(const TiXmlNode* node, const char* name) {
    // Siblings are walked by the loop and children by recursion, so an element is tested before
    // its subtree and a null child simply ends that branch.
    for (; node; node = node->NextSibling()) {
        if (const TiXmlElement* element = node->ToElement(); element && element->ValueStr() == name)
            return element;
        if (const TiXmlElement* found = SonoFindElement(node->FirstChild(), name)) return found;
    }
    return nullptr;
}

// Leaves the output untouched when the attribute is absent or empty. Text that is not a number
// still counts as found and gives 0, because atoi does.
bool SonoIntAttribute(const TiXmlElement& element, const char* name, int32_t& out) {
    const char* text = element.Attribute(name);
    if (!text || !*text) return false;
    out = int32_t(std::atoi(text));
    return true;
}

// Depth first from the document of a file that parsed.
const TiXmlElement* SonoFindElement(CXmlFile& file, const char* name) {
    if (!file.IsLoaded()) return nullptr;
    CXmlNodeHandle handle(file);
    return handle.GetNode() ? SonoFindElement(handle.GetNode(), name) : nullptr;
}

// TinyXML answers null when the element does not begin with text, and a std::string must not be
// built from null.
std::string SonoElementText(const TiXmlElement& element) {
    const char* text = element.GetText();
    return text ? text : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Configuration

CSonoMusicConfig::CSonoMusicConfig(const std::string& path)
    : m_Names{{"kSoundCategoryNone", kSoundCategoryNone},         {"kSoundCategoryBattle", kSoundCategoryBattle},
              {"kSoundCategoryNight", kSoundCategoryNight},       {"kSoundCategoryCutScene", kSoundCategoryCutScene},
              {"kSoundCategoryAtmposhere", kSoundCategoryAtmposhere},
              {"kSoundCategoryOpening", kSoundCategoryOpening},   {"kSoundCategoryUiMenu", kSoundCategoryUiMenu},
              {"kSoundCategoryLocation", kSoundCategoryLocation}, {"kSoundCategoryPlatform", kSoundCategoryPlatform},
              {"kSoundCategoryDeath", kSoundCategoryDeath}} {
    // The name map has no jingle entry, so the row and column of that category only ever get a
    // value that fills the whole table.
    SetAllDurations(2000);
    if (!path.empty()) Load(path);
}

void CSonoMusicConfig::SetAllDurations(int32_t ms) {
    m_Table.fill(ms);
}

void CSonoMusicConfig::Load(const std::string& path) {
    try {
        CXmlFile file(path);
        const TiXmlElement* table = SonoFindElement(file, "crossFadeTable");
        if (!table) return;
        int32_t value = 0;
        // The default has to come before the rows, since it overwrites every entry. Without the
        // attribute the table keeps what it held.
        if (SonoIntAttribute(*table, "default", value)) SetAllDurations(value);
        // The rows are later siblings of the table element, not its children. The element itself
        // matches no category name and is passed over.
        for (const TiXmlElement* row = table; row; row = row->NextSiblingElement()) {
            if (!SonoIntAttribute(*row, "duration", value)) continue;
            // The row is the category the element is named after.
            const auto rowName = m_Names.find(row->ValueStr());
            if (rowName == m_Names.end()) continue;
            for (const TiXmlElement* child = row->FirstChildElement(); child; child = child->NextSiblingElement()) {
                const auto column = m_Names.find(SonoElementText(*child));
                if (column == m_Names.end()) continue;
                // A row named kSoundCategoryBattle (1) with a child text of kSoundCategoryOpening
                // (5) sets entry 1 x 11 + 5 = 16.
                m_Table[size_t(rowName->second * kSoundCategoryCount + column->second)] = value;
            }
        }
    } catch (const std::runtime_error&) {
        // A missing or unreadable file keeps the table.
    }
}

// ---------------------------------------------------------------------------------------------------------
// Track lists, tracks, jingle

std::string CSonoTrackList::PickTrack() const {
    if (m_Tracks.empty()) return std::string();
    if (m_Tracks.size() == 1) return m_Tracks.front();
    return m_Tracks[size_t(std::rand()) % m_Tracks.size()];
}

CSonoChannelEffectState* CSonoMusicTrack::Play(const std::string& path, uint32_t fadeInMs, bool once) {
    if (!CFsFileSystem::GetInstance().FileExists(path)) return nullptr;
    // The earlier sound is let go here without a fade, so a caller that wants it faded out calls
    // Stop first. If the new sound gets no channel, the track then holds nothing.
    m_Playing.Reset();
    CSonoSoundRequest request(path, kSonoChannelStream);
    request.SetGroups(1u << kSonoGroupMusic);
    // One pass for a track played once; 0 stands for endless looping.
    request.SetLoops(once ? 1 : 0);
    request.SetMode(kSonoPlayAlways);
    request.SetPriority(kSonoPriorityNormal);
    CSonoChannelEffectState* state = m_Root->Play(request, CSonoChannelEffectFadeIn(fadeInMs, 0.0f));
    if (state) m_Playing = CSonoPlayRef(state->GetChannel());
    return state;
}

// The fade is handed to the channel before the reference is dropped, so it no longer depends on
// the track. From then on GetChannel gives null and GetRemainingMs gives 0, even if the fade can
// still be heard.
void CSonoMusicTrack::Stop(uint32_t fadeOutMs) {
    if (CSonoChannel* channel = m_Playing.Get())
        channel->GetEffectState().SetEffect(CSonoChannelEffectFadeOut(fadeOutMs, 0.0f));
    m_Playing.Reset();
}

// The cast passes null through, so no sound and a channel of another kind both give null.
CSonoChannelStream* CSonoMusicTrack::GetChannel() const {
    return dynamic_cast<CSonoChannelStream*>(m_Playing.Get());
}

void CSonoMusicTrack::SeekRandom() {
    CSonoChannelStream* channel = GetChannel();
    if (!channel) return;
    const int32_t length = channel->GetLengthMs();
    // The remainder stays below the length: 180000 ms gives positions 0 to 179999. The check on
    // the length also prevents a division by zero.
    if (length > 0) channel->SetPositionMs(int32_t(std::rand() % length));
}

void CSonoMusicTrack::Seek(int32_t ms) {
    CSonoChannelStream* channel = GetChannel();
    if (channel && ms < channel->GetLengthMs()) channel->SetPositionMs(ms);
}

int32_t CSonoMusicTrack::GetRemainingMs() const {
    CSonoChannelStream* channel = GetChannel();
    return channel ? channel->GetLengthMs() - channel->GetPositionMs() : 0;
}

CSonoJingle::~CSonoJingle() {
    Stop();
}

// Stop has to run before the request is replaced, because it finds the old channel through the old
// request. That is also why the request is kept as a member.
CSonoChannelEffectState* CSonoJingle::Play(const std::string& path) {
    Stop();
    m_Request = std::make_unique<CSonoSoundRequest>(path, kSonoChannelStream);
    m_Request->SetGroups(1u << kSonoGroupJingle);
    m_Request->SetMode(kSonoPlayAlways);
    m_Request->SetPriority(ESonoPriority(4));
    m_Playing = m_Root->Play(*m_Request, CSonoChannelEffectNone(1.0f));
    return m_Playing;
}

// The request doubles as the sign that a jingle was started; once it is reset, a further call has
// nothing to look up.
void CSonoJingle::Stop() {
    if (m_Request) {
        if (CSonoChannelPool* pool = m_Root->GetChannelPool())
            if (CSonoChannel* channel = pool->FindPlaying(*m_Request)) channel->Stop();
        m_Request.reset();
    }
    m_Playing = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Manager

CSonoMusicManager::CSonoMusicManager(CSonoSoundSystem* root, const CSonoMusicConfig& config)
    : m_Root(root),
      m_BattleTrack(root),
      m_AtmosphereTracks{CSonoMusicTrack(root), CSonoMusicTrack(root)},
      m_MenuTrack(root),
      m_CategoryNames(config.GetNames()),
      m_CrossFade(config.GetTable()),
      m_OpeningTrack(root),
      m_LocationTracks{CSonoMusicTrack(root), CSonoMusicTrack(root)},
      m_PlatformTrack(root),
      m_DeathTrack(root),
      m_Jingle(root) {}

// Only the jingle is stopped; the tracks just drop their references. The jingle's own destructor
// calls Stop again, which then finds no request.
CSonoMusicManager::~CSonoMusicManager() {
    m_Jingle.Stop();
    for (CSonoMusicTrack* track : {&m_BattleTrack, &m_AtmosphereTracks[0], &m_AtmosphereTracks[1], &m_MenuTrack,
                                   &m_OpeningTrack, &m_LocationTracks[0], &m_LocationTracks[1], &m_PlatformTrack,
                                   &m_DeathTrack})
        track->Forget();
}

// An out-of-range last category falls back to the None row, while the next category must be valid
// because it is used as it is. Battle (1) to atmosphere (4) reads entry 1 x 11 + 4 = 15.
uint32_t CSonoMusicManager::Fade(int32_t last, int32_t next) const {
    if (last < 0 || last >= kSoundCategoryCount) last = kSoundCategoryNone;
    return uint32_t(std::max(0, m_CrossFade[size_t(last * kSoundCategoryCount + next)]));
}

// A name without skip-in points yields 0, and the seek then goes to the start. PlayOpening uses
// the returned point to work out how much of the track is left.
int32_t CSonoMusicManager::StartTrack(CSonoMusicTrack& track, const CSonoTrackList& list, uint32_t fadeIn,
                                      bool once) {
    track.Play(list.PickTrack(), fadeIn, once);
    const int32_t skipIn = GetSkipInPoint(list.PickTrack());
    track.Seek(skipIn);
    return skipIn;
}

// Two tracks are needed so that the old music can fade out while the new one fades in. A player of
// -1 means neither is active: track 0 then starts from its beginning, without the random seek.
// Later calls swap with 1 - player, so 0 becomes 1 and 1 becomes 0.
void CSonoMusicManager::Alternate(CSonoMusicTrack (&tracks)[2], int32_t& player, const CSonoTrackList& list,
                                  uint32_t fade) {
    if (player < 0) {
        tracks[0].Play(list.PickTrack(), fade, false);
        player = 0;
        return;
    }
    const int32_t next = 1 - player;
    tracks[player].Stop(fade);
    tracks[next].Play(list.PickTrack(), fade, false);
    tracks[next].SeekRandom();
    player = next;
}

// Only the active track needs stopping, since the other was already stopped at the last swap. The
// -1 makes the next Alternate begin with track 0 again.
void CSonoMusicManager::StopAlternating(CSonoMusicTrack (&tracks)[2], int32_t& player, uint32_t fadeMs) {
    if (player >= 0) tracks[player].Stop(fadeMs);
    player = -1;
}

// No other music is stopped. The category stays at jingle even after StopJingle, so an atmosphere
// started next takes its fade from entry 10 x 11 + 4 = 114.
void CSonoMusicManager::PlayJingle(const std::string& path) {
    m_Jingle.Play(path);
    m_JinglePlaying = true;
    m_CurrentCategory = kSoundCategoryJingle;
}

void CSonoMusicManager::StopJingle() {
    if (!m_JinglePlaying) return;
    m_Jingle.Stop();
    m_JinglePlaying = false;
}

// Menu, death, battle and opening keep the atmosphere out; location and platform do not. A
// repeated call with the same list id leaves the running track alone. The id is also the playing
// flag, so a list needs a non-empty id to be started from idle.
void CSonoMusicManager::PlayAtmosphere(const CSonoTrackList& list) {
    if (m_MenuPlaying || m_DeathPlaying || m_BattlePlaying || IsOpeningPlaying()) return;
    if (list.GetId() == m_AtmosphereId) return;
    m_AtmosphereId = list.GetId();
    Alternate(m_AtmosphereTracks, m_AtmospherePlayer, list, Fade(m_CurrentCategory, kSoundCategoryAtmposhere));
    m_CurrentCategory = kSoundCategoryAtmposhere;
}

void CSonoMusicManager::StopAtmosphere(uint32_t fadeMs) {
    StopAlternating(m_AtmosphereTracks, m_AtmospherePlayer, fadeMs);
    // Clearing the id marks the atmosphere as stopped and lets the same list start again.
    m_AtmosphereId.clear();
    m_CurrentCategory = kSoundCategoryNone;
}

// Each Stop method called here sets the current category to None, so the fade-in below then reads
// the None row. From a location, the old track fades out with entry 7 x 11 + 1 = 78 and the battle
// fades in with entry 0 x 11 + 1 = 1.
void CSonoMusicManager::PlayBattle(const CSonoTrackList& list) {
    if (m_BattlePlaying || m_MenuPlaying || m_DeathPlaying) return;
    if (m_LocationPlaying) StopLocation(Fade(kSoundCategoryLocation, kSoundCategoryBattle));
    if (IsOpeningPlaying()) StopOpening(Fade(kSoundCategoryOpening, kSoundCategoryBattle));
    if (m_PlatformPlaying) StopPlatform(0);
    if (IsAtmospherePlaying()) StopAtmosphere(Fade(kSoundCategoryAtmposhere, kSoundCategoryBattle));
    StartTrack(m_BattleTrack, list, Fade(m_CurrentCategory, kSoundCategoryBattle), false);
    m_BattlePlaying = true;
    m_CurrentCategory = kSoundCategoryBattle;
}

// The current category stays at battle, unlike after StopLocation or StopUiMenu, so the next music
// fades in from the battle row.
void CSonoMusicManager::StopBattle(uint32_t fadeMs) {
    if (!m_BattlePlaying) return;
    m_BattleTrack.Stop(fadeMs);
    m_BattlePlaying = false;
}

// Fades the atmosphere out and starts no track of its own. StopAtmosphere also runs when no
// atmosphere plays, and then still sets the current category to None.
void CSonoMusicManager::EnterNight() {
    if (!IsNightPlaying()) StopAtmosphere(Fade(kSoundCategoryAtmposhere, kSoundCategoryNight));
}

// Death, battle and a running opening refuse the call, while a menu is stopped for it. The timer
// serves as both countdown and playing flag, so a timer of 0 means that no opening counts as
// playing.
void CSonoMusicManager::PlayOpening(const CSonoTrackList& list, uint32_t durationMs) {
    if (m_DeathPlaying || m_BattlePlaying || IsOpeningPlaying()) return;
    if (IsAtmospherePlaying()) StopAtmosphere(Fade(kSoundCategoryAtmposhere, kSoundCategoryOpening));
    if (m_LocationPlaying) StopLocation(Fade(kSoundCategoryLocation, kSoundCategoryUiMenu));
    if (m_PlatformPlaying) StopPlatform(Fade(kSoundCategoryPlatform, kSoundCategoryUiMenu));
    if (m_MenuPlaying) StopUiMenu(Fade(kSoundCategoryUiMenu, kSoundCategoryOpening));
    const uint32_t fadeIn = Fade(m_CurrentCategory, kSoundCategoryOpening);
    const int32_t skipIn = StartTrack(m_OpeningTrack, list, fadeIn, true);
    if (durationMs != 0) {
        m_OpeningTimer = durationMs;
    } else if (CSonoChannelStream* channel = m_OpeningTrack.GetChannel()) {
        // What is left of the track once it has faded in; a track shorter than that has nothing left.
        const int64_t left = int64_t(channel->GetLengthMs()) - skipIn - int64_t(fadeIn);
        // A track of 60000 ms with a skip-in of 5000 and a fade of 2000 leaves 53000. The 64-bit
        // sum can go below zero before it is raised to 0, where an unsigned one would wrap to a
        // huge time.
        m_OpeningTimer = uint32_t(std::max<int64_t>(0, left));
    } else {
        m_OpeningTimer = 0;  // no opening played
    }
    m_CurrentCategory = kSoundCategoryOpening;
}

void CSonoMusicManager::StopOpening(uint32_t fadeMs) {
    m_OpeningTrack.Stop(fadeMs);
    m_OpeningTimer = 0;
    m_CurrentCategory = kSoundCategoryNone;
}

// Takes over from every other category except the jingle; only a menu already playing refuses it.
// With atOnce the fades of the stopped music and the menu's own fade-in are all 0.
void CSonoMusicManager::PlayUiMenu(const CSonoTrackList& list, bool atOnce) {
    if (m_MenuPlaying) return;
    const auto stopFade = [&](int32_t last, int32_t next) { return atOnce ? 0u : Fade(last, next); };
    if (IsAtmospherePlaying()) StopAtmosphere(stopFade(kSoundCategoryAtmposhere, kSoundCategoryUiMenu));
    if (IsOpeningPlaying()) StopOpening(stopFade(kSoundCategoryOpening, kSoundCategoryUiMenu));
    if (m_LocationPlaying) StopLocation(stopFade(kSoundCategoryLocation, kSoundCategoryUiMenu));
    if (m_PlatformPlaying) StopPlatform(stopFade(kSoundCategoryPlatform, kSoundCategoryUiMenu));
    if (m_DeathPlaying) StopDeath(stopFade(kSoundCategoryDeath, kSoundCategoryPlatform));
    if (m_BattlePlaying) StopBattle(stopFade(kSoundCategoryBattle, kSoundCategoryPlatform));
    StartTrack(m_MenuTrack, list, stopFade(m_CurrentCategory, kSoundCategoryUiMenu), false);
    m_MenuPlaying = true;
    m_CurrentCategory = kSoundCategoryUiMenu;
}

// Music that PlayUiMenu stopped is not started again here, so the caller has to start what should
// follow.
void CSonoMusicManager::StopUiMenu(uint32_t fadeMs) {
    m_MenuTrack.Stop(fadeMs);
    m_MenuPlaying = false;
    m_CurrentCategory = kSoundCategoryNone;
}

// A running atmosphere is left playing, since it has its own pair of tracks. Calling again with
// the same list id keeps the current track, so the call may be repeated.
void CSonoMusicManager::PlayLocation(const CSonoTrackList& list) {
    if (m_MenuPlaying || m_DeathPlaying || m_BattlePlaying || IsOpeningPlaying()) return;
    if (m_PlatformPlaying) StopPlatform(Fade(kSoundCategoryPlatform, kSoundCategoryPlatform));
    if (list.GetId() == m_LocationId) return;
    m_LocationId = list.GetId();
    Alternate(m_LocationTracks, m_LocationPlayer, list, Fade(m_CurrentCategory, kSoundCategoryLocation));
    m_LocationPlaying = true;
    m_CurrentCategory = kSoundCategoryLocation;
}

void CSonoMusicManager::StopLocation(uint32_t fadeMs) {
    StopAlternating(m_LocationTracks, m_LocationPlayer, fadeMs);
    m_LocationId.clear();
    m_LocationPlaying = false;
    m_CurrentCategory = kSoundCategoryNone;
}

// The platform music gives way to every other category but atmosphere and jingle, and it stops
// nothing when it starts.
void CSonoMusicManager::PlayPlatform(const CSonoTrackList& list) {
    if (m_MenuPlaying || m_DeathPlaying || m_BattlePlaying || m_LocationPlaying || m_PlatformPlaying ||
        IsOpeningPlaying())
        return;
    StartTrack(m_PlatformTrack, list, Fade(m_CurrentCategory, kSoundCategoryPlatform), false);
    m_PlatformPlaying = true;
    m_CurrentCategory = kSoundCategoryPlatform;
}

void CSonoMusicManager::StopPlatform(uint32_t fadeMs) {
    m_PlatformTrack.Stop(fadeMs);
    m_PlatformPlaying = false;
    m_CurrentCategory = kSoundCategoryNone;
}

// Only a menu or a death already playing refuses the call. The track plays once, but the flag
// stays set until StopDeath, which PlayUiMenu also calls; until then atmosphere, battle, opening,
// location and platform are refused.
void CSonoMusicManager::PlayDeath(const CSonoTrackList& list) {
    if (m_MenuPlaying || m_DeathPlaying) return;
    if (m_PlatformPlaying) StopPlatform(Fade(kSoundCategoryPlatform, kSoundCategoryPlatform));
    if (IsAtmospherePlaying()) StopAtmosphere(Fade(kSoundCategoryAtmposhere, kSoundCategoryUiMenu));
    if (IsOpeningPlaying()) StopOpening(Fade(kSoundCategoryOpening, kSoundCategoryUiMenu));
    if (m_LocationPlaying) StopLocation(Fade(kSoundCategoryLocation, kSoundCategoryUiMenu));
    StartTrack(m_DeathTrack, list, Fade(m_CurrentCategory, kSoundCategoryDeath), true);
    m_DeathPlaying = true;
    m_CurrentCategory = kSoundCategoryDeath;
}

void CSonoMusicManager::StopDeath(uint32_t fadeMs) {
    m_DeathTrack.Stop(fadeMs);
    m_DeathPlaying = false;
    m_CurrentCategory = kSoundCategoryNone;
}

int32_t CSonoMusicManager::GetLocationRemainingMs() const {
    // The check keeps -1, the idle value, from being used as an index.
    return m_LocationPlayer < 0 ? 0 : m_LocationTracks[m_LocationPlayer].GetRemainingMs();
}

int32_t CSonoMusicManager::GetOpeningRemainingMs() const {
    return m_OpeningTrack.GetRemainingMs();
}

void CSonoMusicManager::Update() {
    if (m_OpeningTimer == 0) return;
    const uint32_t delta = CSonoClock::GetDelta();
    // Comparing first keeps the unsigned timer from wrapping. With a frame of 16 ms, a timer of
    // 100 becomes 84, while a timer of 10 stops the opening with the fade at entry 5 x 11 + 0 =
    // 55.
    if (m_OpeningTimer < delta)
        StopOpening(Fade(kSoundCategoryOpening, kSoundCategoryNone));
    else
        m_OpeningTimer -= delta;
}

int32_t CSonoMusicManager::GetSkipInPoint(const std::string& track) const {
    const auto it = m_SkipInPoints.find(track);
    // A name can be known and still have an empty list, when none of its values was above 0; the
    // remainder below would then divide by zero.
    if (it == m_SkipInPoints.end() || it->second.empty()) return 0;
    return it->second[size_t(std::rand()) % it->second.size()];
}

// Adds to the points already held, so several files can be loaded one after another.
void CSonoMusicManager::LoadSkipInPoints(const std::string& path) {
    try {
        CXmlFile file(path);
        const TiXmlElement* points = SonoFindElement(file, "trackSkipInPoints");
        if (!points) return;
        for (const TiXmlElement* track = points->FirstChildElement(); track; track = track->NextSiblingElement()) {
            if (track->ValueStr() != "track") continue;
            const char* fn = track->Attribute("fn");
            if (!fn || !*fn || !track->FirstChild()) continue;
            std::vector<int32_t> values;
            for (const TiXmlElement* value = track->FirstChildElement(); value;
                 value = value->NextSiblingElement()) {
                if (value->ValueStr() != "value") continue;
                const int32_t ms = int32_t(std::atoi(SonoElementText(*value).c_str()));
                // Text that is not a number reads as 0 and is dropped here along with zero and
                // negative values: 1500, abc and -20 leave only 1500.
                if (ms > 0) values.push_back(ms);
            }
            m_SkipInPoints.emplace(fn, std::move(values));  // a name seen before keeps its first list
        }
    } catch (const std::runtime_error&) {
        // A missing or unreadable file adds nothing.
    }
}
