#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SonoChannel.h"

class CSonoSoundRequest;
class CSonoSoundSystem;

// Music categories; the names are the keys of the cross-fade file.
enum ESoundCategory : int32_t {
    kSoundCategoryNone = 0,
    kSoundCategoryBattle = 1,
    kSoundCategoryNight = 2,
    kSoundCategoryCutScene = 3,
    kSoundCategoryAtmposhere = 4,
    kSoundCategoryOpening = 5,
    kSoundCategoryUiMenu = 6,
    kSoundCategoryLocation = 7,
    kSoundCategoryPlatform = 8,
    kSoundCategoryDeath = 9,
    kSoundCategoryJingle = 10,
    kSoundCategoryCount = 11,
};

using TSonoCrossFadeTable = std::array<int32_t, kSoundCategoryCount * kSoundCategoryCount>;

// The category names and the cross-fade table: entry [last][next] (last x 11 + next) is the fade in ms used
// when category `next` starts while `last` was the last to start.
class CSonoMusicConfig {
public:
    // 2000 ms everywhere; then the file, unless the path is empty.
    explicit CSonoMusicConfig(const std::string& path = std::string());

    // The first "crossFadeTable" element: its "default" fills the table, then it and each later sibling with
    // a "duration" set the row of its own category for every category named by a child's text. Names that
    // are not categories are skipped; a file that is missing or does not parse changes nothing.
    void Load(const std::string& path);
    void SetAllDurations(int32_t ms);

    const std::map<std::string, int32_t>& GetNames() const { return m_Names; }
    const TSonoCrossFadeTable& GetTable() const { return m_Table; }
    int32_t Get(int32_t last, int32_t next) const { return m_Table[size_t(last * kSoundCategoryCount + next)]; }

private:
    std::map<std::string, int32_t> m_Names;
    TSonoCrossFadeTable m_Table;
};

// A named list of music files, one of which is picked to play.
class CSonoTrackList {
public:
    explicit CSonoTrackList(const std::string& id = "<default Id>") : m_Id(id) {}
    void AddTrack(const std::string& name) { m_Tracks.push_back(name); }
    // The only name without asking the random generator; otherwise a random one; "" from an empty list.
    std::string PickTrack() const;
    const std::string& GetId() const { return m_Id; }
    const std::vector<std::string>& GetTracks() const { return m_Tracks; }

private:
    std::string m_Id;
    std::vector<std::string> m_Tracks;
};

// One music file playing on a stream channel. The track keeps its sound only while the channel plays it:
// once the channel is lent to another sound (a track played once has ended), the track holds nothing.
class CSonoMusicTrack {
public:
    explicit CSonoMusicTrack(CSonoSoundSystem* root) : m_Root(root) {}

    // Plays the file (music group, priority 2, endless unless `once`) fading in; null and nothing changed
    // when the file does not exist.
    CSonoChannelEffectState* Play(const std::string& path, uint32_t fadeInMs, bool once);
    // Fades the sound out and lets it go.
    void Stop(uint32_t fadeOutMs);
    // To a random position; not for a length of 0.
    void SeekRandom();
    // Ignored at or past the end.
    void Seek(int32_t ms);
    void Forget() { m_Playing.Reset(); }
    // The stream channel of the sound, or null.
    CSonoChannelStream* GetChannel() const;
    // Length minus position; 0 without a sound.
    int32_t GetRemainingMs() const;

private:
    CSonoSoundSystem* m_Root;
    CSonoPlayRef m_Playing;
};

// The jingle: a stream of its own that stops the previous one.
class CSonoJingle {
public:
    explicit CSonoJingle(CSonoSoundSystem* root) : m_Root(root) {}
    ~CSonoJingle();
    CSonoJingle(const CSonoJingle&) = delete;
    CSonoJingle& operator=(const CSonoJingle&) = delete;

    CSonoChannelEffectState* Play(const std::string& path);
    // The stream playing the jingle's file stops at once.
    void Stop();

private:
    CSonoSoundSystem* m_Root;
    std::unique_ptr<CSonoSoundRequest> m_Request;
    CSonoChannelEffectState* m_Playing = nullptr;
};

// Music by category, at most one track each, with fades from the cross-fade table.
class ISonoMusicManager {
public:
    virtual void PlayJingle(const std::string& path) = 0;
    virtual void StopJingle() = 0;
    virtual void PlayAtmosphere(const CSonoTrackList& list) = 0;
    virtual void StopAtmosphere(uint32_t fadeMs) = 0;
    virtual bool IsAtmospherePlaying() const = 0;
    virtual void PlayBattle(const CSonoTrackList& list) = 0;
    virtual void StopBattle(uint32_t fadeMs) = 0;
    virtual bool IsBattlePlaying() const = 0;
    virtual void EnterNight() = 0;
    virtual bool IsNight() const = 0;
    virtual bool IsNightPlaying() const = 0;
    virtual void PlayOpening(const CSonoTrackList& list, uint32_t durationMs) = 0;
    virtual void StopOpening(uint32_t fadeMs) = 0;
    virtual bool IsOpeningPlaying() const = 0;
    virtual void PlayUiMenu(const CSonoTrackList& list, bool atOnce) = 0;
    virtual bool IsUiMenuPlaying() const = 0;
    virtual void StopUiMenu(uint32_t fadeMs) = 0;
    virtual void PlayLocation(const CSonoTrackList& list) = 0;
    virtual bool IsLocationPlaying() const = 0;
    virtual void StopLocation(uint32_t fadeMs) = 0;
    virtual void PlayPlatform(const CSonoTrackList& list) = 0;
    virtual bool IsPlatformPlaying() const = 0;
    virtual void StopPlatform(uint32_t fadeMs) = 0;
    virtual bool IsDeathPlaying() const = 0;
    virtual void PlayDeath(const CSonoTrackList& list) = 0;
    virtual void StopDeath(uint32_t fadeMs) = 0;
    virtual int32_t GetLocationRemainingMs() const = 0;
    virtual int32_t GetOpeningRemainingMs() const = 0;
    // The cross-fade entry [last][next]; negative durations read as 0.
    virtual uint32_t Fade(int32_t last, int32_t next) const = 0;
    virtual ~ISonoMusicManager() = default;
};

class CSonoMusicManager : public ISonoMusicManager {
public:
    CSonoMusicManager(CSonoSoundSystem* root, const CSonoMusicConfig& config);
    // Stops the jingle; the tracks end with their channels.
    ~CSonoMusicManager() override;
    CSonoMusicManager(const CSonoMusicManager&) = delete;
    CSonoMusicManager& operator=(const CSonoMusicManager&) = delete;

    void PlayJingle(const std::string& path) override;
    void StopJingle() override;
    void PlayAtmosphere(const CSonoTrackList& list) override;
    void StopAtmosphere(uint32_t fadeMs) override;
    bool IsAtmospherePlaying() const override { return !m_AtmosphereId.empty(); }
    void PlayBattle(const CSonoTrackList& list) override;
    void StopBattle(uint32_t fadeMs) override;
    bool IsBattlePlaying() const override { return m_BattlePlaying; }
    void EnterNight() override;
    bool IsNight() const override { return IsNightPlaying(); }
    bool IsNightPlaying() const override { return m_NightPlaying; }
    void PlayOpening(const CSonoTrackList& list, uint32_t durationMs) override;
    void StopOpening(uint32_t fadeMs) override;
    bool IsOpeningPlaying() const override { return m_OpeningTimer != 0; }
    void PlayUiMenu(const CSonoTrackList& list, bool atOnce) override;
    bool IsUiMenuPlaying() const override { return m_MenuPlaying; }
    void StopUiMenu(uint32_t fadeMs) override;
    void PlayLocation(const CSonoTrackList& list) override;
    bool IsLocationPlaying() const override { return m_LocationPlaying; }
    void StopLocation(uint32_t fadeMs) override;
    void PlayPlatform(const CSonoTrackList& list) override;
    bool IsPlatformPlaying() const override { return m_PlatformPlaying; }
    void StopPlatform(uint32_t fadeMs) override;
    bool IsDeathPlaying() const override { return m_DeathPlaying; }
    void PlayDeath(const CSonoTrackList& list) override;
    void StopDeath(uint32_t fadeMs) override;
    int32_t GetLocationRemainingMs() const override;
    int32_t GetOpeningRemainingMs() const override;

    // Per frame: the opening's timer runs down and stops it when less than a frame is left.
    void Update();
    // A random one of the name's points; 0 without any.
    int32_t GetSkipInPoint(const std::string& track) const;
    // The first "trackSkipInPoints" element: each "track" child with an "fn" gives that name its "value"
    // children above 0; the first list of a name stays.
    void LoadSkipInPoints(const std::string& path);

    int32_t GetCurrentCategory() const { return m_CurrentCategory; }
    uint32_t GetOpeningTimer() const { return m_OpeningTimer; }
    bool IsJinglePlaying() const { return m_JinglePlaying; }
    uint32_t Fade(int32_t last, int32_t next) const override;
    // The tracks, for the debug page and tests.
    const CSonoMusicTrack& GetBattleTrack() const { return m_BattleTrack; }
    const CSonoMusicTrack& GetLocationTrack(int player) const { return m_LocationTracks[size_t(player)]; }
    const CSonoMusicTrack& GetAtmosphereTrack(int player) const { return m_AtmosphereTracks[size_t(player)]; }
    const CSonoMusicTrack& GetOpeningTrack() const { return m_OpeningTrack; }
    const CSonoMusicTrack& GetMenuTrack() const { return m_MenuTrack; }
    const CSonoMusicTrack& GetPlatformTrack() const { return m_PlatformTrack; }
    const CSonoMusicTrack& GetDeathTrack() const { return m_DeathTrack; }
    int32_t GetLocationPlayer() const { return m_LocationPlayer; }
    int32_t GetAtmospherePlayer() const { return m_AtmospherePlayer; }
    const std::map<std::string, std::vector<int32_t>>& GetSkipInPoints() const { return m_SkipInPoints; }

private:
    // The category's track plays a pick of the list with the fade, then seeks to the skip-in point of a
    // second pick, which it answers.
    int32_t StartTrack(CSonoMusicTrack& track, const CSonoTrackList& list, uint32_t fadeIn,
                                        bool once);
    // A/B alternation of the atmosphere and location tracks: the active one fades out, the other plays from
    // a random position.
    void Alternate(CSonoMusicTrack (&tracks)[2], int32_t& player, const CSonoTrackList& list, uint32_t fade);
    void StopAlternating(CSonoMusicTrack (&tracks)[2], int32_t& player, uint32_t fadeMs);

    CSonoSoundSystem* m_Root;
    bool m_BattlePlaying = false;
    CSonoMusicTrack m_BattleTrack;
    int32_t m_AtmospherePlayer = -1;
    std::string m_AtmosphereId;
    CSonoMusicTrack m_AtmosphereTracks[2];
    CSonoMusicTrack m_MenuTrack;
    std::map<std::string, int32_t> m_CategoryNames;
    TSonoCrossFadeTable m_CrossFade;
    bool m_NightPlaying = false;
    bool m_MenuPlaying = false;
    bool m_LocationPlaying = false;
    bool m_PlatformPlaying = false;
    bool m_DeathPlaying = false;
    CSonoMusicTrack m_OpeningTrack;
    int32_t m_LocationPlayer = -1;
    std::string m_LocationId;
    CSonoMusicTrack m_LocationTracks[2];
    CSonoMusicTrack m_PlatformTrack;
    CSonoMusicTrack m_DeathTrack;
    uint32_t m_OpeningTimer = 0;
    CSonoJingle m_Jingle;
    bool m_JinglePlaying = false;
    int32_t m_CurrentCategory = kSoundCategoryNone;
    std::map<std::string, std::vector<int32_t>> m_SkipInPoints;
};
