#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SonoChannel.h"
#include "SonoSampleData.h"

class CBaseStreamTextOutput;
struct CSonoSettings;

// How many channels of each kind the pool makes from the library's mixer channels n: 4 streams, n / 2 - 4
// 3D channels (or the wish when it is smaller), the rest 2D. -1 until computed.
struct CSonoChannelCounts {
    int32_t streams = -1;
    int32_t channels3d = -1;
    int32_t channels2d = -1;

    // `wish` -1: no wish.
    void Compute(int32_t mixerChannels, int32_t wish);
};

// Every channel of the sound layer, in three lists made at start-up; the list order is the order of every
// search. Lends a channel of the request's kind to each sound the root plays: a free one, else one taken
// from a sound of lower priority, or of equal priority and no greater request volume. Applies a request's
// mode (restart stops the channel playing its file, once refuses while it plays). GUI thread only.
class CSonoChannelPool {
public:
    CSonoChannelPool(CSonoSoundSystem* root, const CSonoSettings& settings);
    // Stops and deletes every channel.
    ~CSonoChannelPool();
    CSonoChannelPool(const CSonoChannelPool&) = delete;
    CSonoChannelPool& operator=(const CSonoChannelPool&) = delete;

    // Per frame: every 2D, 3D, then stream channel; then the library's stream queues are refilled.
    void Update();
    void PauseAll();
    void ResumeAll();
    // Stops every channel that plays.
    void StopAll();
    // Ends every 3D sound (when there is a 2D channel at all).
    void EndAll3d();

    // The first channel of the kind that does not play; null when all do.
    CSonoChannel* FindFree(ESonoChannelKind kind);
    // The first channel of the request's kind that plays the request's file (exact name).
    CSonoChannel* FindPlaying(const CSonoSoundRequest& request);
    // Mode 1 stops the channel playing the file and answers true; mode 2 answers false while it plays.
    bool CanPlay(const CSonoSoundRequest& request);
    // The channel to play the request on (stopped when it was taken from another sound), or null.
    CSonoChannel* Acquire(const CSonoSoundRequest& request);

    void Report(CBaseStreamTextOutput& counts, CBaseStreamTextOutput& channels2d,
                CBaseStreamTextOutput& channels3d, CBaseStreamTextOutput& streams);

    const CSonoChannelCounts& GetCounts() const { return m_Counts; }
    const std::vector<std::unique_ptr<CSonoChannel2d>>& Get2dChannels() const { return m_Channels2d; }
    const std::vector<std::unique_ptr<CSonoChannel3d>>& Get3dChannels() const { return m_Channels3d; }
    const std::vector<std::unique_ptr<CSonoChannelStream>>& GetStreamChannels() const { return m_Streams; }

private:
    // Calls `visit` with every channel of the kind, in list order, until it answers true; that channel.
    template <typename FVisit>
    CSonoChannel* Walk(ESonoChannelKind kind, FVisit visit);
    template <typename FVisit>
    void ForEach(FVisit visit);

    CSonoSoundSystem* m_Root;
    CSonoChannelCounts m_Counts;
    std::vector<std::unique_ptr<CSonoChannel2d>> m_Channels2d;
    std::vector<std::unique_ptr<CSonoChannel3d>> m_Channels3d;
    std::vector<std::unique_ptr<CSonoChannelStream>> m_Streams;
};
