/*
 * Splits the library's mixer channels into three fixed lists and lends their channels to requests.
 * Acquire applies the request's play mode, then looks for a silent channel, and only then takes
 * one from a sound that does not outrank the request. The searches go through Walk, which stays
 * within one kind, while frame updates and pausing go through ForEach, which crosses all three
 * lists.
 */
#include "SonoChannelPool.h"

#include "BaseStreamTextOutput.h"
#include "SonoSampleData.h"
#include "SonoSettings.h"
#include "SonoSoundRequest.h"
#include "SonoSoundSystem.h"

void CSonoChannelCounts::Compute(int32_t mixerChannels, int32_t wish) {
    // With 32 mixer channels and no wish this gives 4 streams, 12 3D and 16 2D channels. A wish of
    // 8 gives 8 3D and 20 2D, since what the 3D side gives up goes to 2D; a wish of 20 changes
    // nothing.
    streams = 4;
    channels3d = mixerChannels / 2 - 4;
    if (wish != -1 && wish < channels3d) channels3d = wish;
    channels2d = mixerChannels - channels3d - 4;
}

CSonoChannelPool::CSonoChannelPool(CSonoSoundSystem* root, const CSonoSettings& settings) : m_Root(root) {
    m_Counts.Compute(root->GetBackend().GetMixerChannelCount(), settings.channel3DWish);
    // A count below zero (a library with very few mixer channels) makes no channels of that kind.
    for (int32_t i = 0; i < m_Counts.channels2d; ++i)
        m_Channels2d.push_back(std::make_unique<CSonoChannel2d>(root));
    for (int32_t i = 0; i < m_Counts.channels3d; ++i)
        m_Channels3d.push_back(std::make_unique<CSonoChannel3d>(root));
    for (int32_t i = 0; i < m_Counts.streams; ++i)
        m_Streams.push_back(std::make_unique<CSonoChannelStream>(root));
}

CSonoChannelPool::~CSonoChannelPool() {
    ForEach([](CSonoChannel& channel) { channel.Stop(); });
    m_Channels2d.clear();
    m_Channels3d.clear();
    m_Streams.clear();
}

template <typename FVisit>
CSonoChannel* CSonoChannelPool::Walk(ESonoChannelKind kind, FVisit visit) {
    // The lists hold different channel types, so a generic lambda serves all three and converts
    // the hit to the base class.
    auto walk = [&](auto& list) -> CSonoChannel* {
        for (auto& channel : list)
            if (visit(*channel)) return channel.get();
        return nullptr;
    };
    switch (kind) {
        case kSonoChannel2d:
            return walk(m_Channels2d);
        case kSonoChannel3d:
            return walk(m_Channels3d);
        case kSonoChannelStream:
            return walk(m_Streams);
    }
    return nullptr;
}

template <typename FVisit>
void CSonoChannelPool::ForEach(FVisit visit) {
    for (auto& channel : m_Channels2d) visit(*channel);
    for (auto& channel : m_Channels3d) visit(*channel);
    for (auto& channel : m_Streams) visit(*channel);
}

void CSonoChannelPool::Update() {
    // Channels go first, so this frame's stops and volume changes are made before the library
    // refills its streams.
    ForEach([](CSonoChannel& channel) { channel.Update(); });
    m_Root->GetBackend().Update();
}

void CSonoChannelPool::PauseAll() {
    ForEach([](CSonoChannel& channel) { channel.Pause(); });
}

void CSonoChannelPool::ResumeAll() {
    ForEach([](CSonoChannel& channel) { channel.Resume(); });
}

void CSonoChannelPool::StopAll() {
    ForEach([](CSonoChannel& channel) {
        if (channel.IsPlaying()) channel.Stop();
    });
}

void CSonoChannelPool::EndAll3d() {
    if (m_Channels2d.empty()) return;
    for (auto& channel : m_Channels3d) channel->End();
}

CSonoChannel* CSonoChannelPool::FindFree(ESonoChannelKind kind) {
    return Walk(kind, [](CSonoChannel& channel) { return !channel.IsPlaying(); });
}

CSonoChannel* CSonoChannelPool::FindPlaying(const CSonoSoundRequest& request) {
    // The request must have its sample data bound, because the name is read from it
    // unconditionally.
    const std::string& name = request.GetSampleData()->GetName();
    return Walk(request.GetKind(), [&](CSonoChannel& channel) {
        return channel.IsPlaying() && channel.GetSampleData() && channel.GetSampleData()->GetName() == name;
    });
}

bool CSonoChannelPool::CanPlay(const CSonoSoundRequest& request) {
    if (request.GetMode() == kSonoPlayRestart) {
        // Only the first match is stopped, and finding none still lets the request play.
        if (CSonoChannel* playing = FindPlaying(request)) playing->Stop();
        return true;
    }
    return request.GetMode() != kSonoPlayOnce || !FindPlaying(request);
}

CSonoChannel* CSonoChannelPool::Acquire(const CSonoSoundRequest& request) {
    // The mode comes before the search, so a channel stopped for a restart can be found free just
    // below.
    if (!CanPlay(request)) return nullptr;
    if (CSonoChannel* free = FindFree(request.GetKind())) return free;
    CSonoChannel* best = nullptr;
    Walk(request.GetKind(), [&](CSonoChannel& channel) {
        // A greater number outranks. The first channel of lower priority ends the walk and
        // replaces any equal-priority candidate found earlier.
        if (request.GetPriority() > channel.GetPriority()) {
            best = &channel;
            return true;
        }
        // Among equals the quietest wins, and the later one on a tie: for a request at volume 0.8,
        // channels at 0.9, 0.5 and 0.5 yield the third. These are request volumes, without fade or
        // mixer gain.
        if (request.GetPriority() == channel.GetPriority() && channel.GetVolume() <= request.GetVolume() &&
            (!best || channel.GetVolume() <= best->GetVolume()))
            best = &channel;
        return false;
    });
    // When every channel outranks the request or is louder at equal priority, nothing is stopped
    // and the answer is null.
    if (best) best->Stop();
    return best;
}

void CSonoChannelPool::Report(CBaseStreamTextOutput& counts, CBaseStreamTextOutput& channels2d,
                              CBaseStreamTextOutput& channels3d, CBaseStreamTextOutput& streams) {
    counts << "Number Of 2d Channels: " << m_Counts.channels2d << "\n";
    counts << "Number Of 3d Channels: " << m_Counts.channels3d << "\n";
    counts << "Number Of Stream Channels: " << m_Counts.streams << "\n";
    for (auto& channel : m_Streams) streams << channel->GetDebugText();
    for (auto& channel : m_Channels3d) channels3d << channel->GetDebugText();
    for (auto& channel : m_Channels2d) channels2d << channel->GetDebugText();
}
