/*
 * Plays sound requests through the audio backend, either as samples held in memory (2D or 3D) or
 * as streams opened by name. Play loads the sound, lets Bind copy the request's settings and
 * acquire the sample data, sends volume and placement, and starts playback last. Update then steps
 * the volume effect, stops a sound that has faded out and releases the data of one that has ended.
 * A volume goes to the backend only when it differs from m_LastVolume, so a new sound has to reset
 * that value.
 */
#include "SonoChannel.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FsFileSystem.h"
#include "MatMatrix43.h"
#include "SonoListener.h"
#include "SonoSampleData.h"
#include "SonoSoundRequest.h"
#include "SonoSoundSystem.h"

namespace {

// Gives up to six significant digits without trailing zeros, so 12.5f becomes "12.5".
std::string SonoFormatFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

}  // namespace

// Multiplies by the factor's shortest decimal text, not its binary value. The float 0.7 is really
// about 0.699999988, which would turn 22050 into 15434.9997 and, cut off, 15434; read back from
// "0.7" it gives 15435.
int SonoScaledRate(int fileRate, float factor) {
    char text[32];
    // One byte is held back for the terminator, which to_chars does not write.
    const auto written = std::to_chars(text, text + sizeof(text) - 1, factor);
    *written.ptr = '\0';
    // Rounded to a millionth first, so 22050 x 0.7 = 15434.999999999998 in binary still gives 15435.
    const double product = double(fileRate) * std::strtod(text, nullptr);
    // No rate for a factor that is not a positive number; an absurd one stops at the largest rate.
    if (!(product > 0.0)) return 0;
    // Tested before the cast, since converting a double beyond int's range is undefined. An
    // infinite product ends here too.
    if (product >= double(INT_MAX)) return INT_MAX;
    // Real fractions are cut, not rounded: 11025 x 0.5 = 5512.5 gives 5512.
    return int(std::trunc(std::nearbyint(product * 1e6) / 1e6));
}

// Channel

CSonoChannel::CSonoChannel(CSonoSoundSystem* root) : m_Root(root) {}

// Derived destructors have run by now, so the backend handle is given up before the sample data.
CSonoChannel::~CSonoChannel() {
    ReleaseSampleData();
}

IAudBackend& CSonoChannel::Backend() const {
    return m_Root->GetBackend();
}

// The factors multiply: a group gain of 0.5, an effect factor of 0.5 and a volume of 0.8 give 0.2.
// Nothing is clamped here.
float CSonoChannel::ComputeVolume() const {
    return m_Root->GetVolumeMixer().GetGain(m_Groups) * m_EffectState.GetFactor() * m_Volume;
}

// Clearing the pointer makes a repeated call do nothing, so one Acquire is never released twice.
// When the manager no longer exists, the pointer is just dropped.
void CSonoChannel::ReleaseSampleData() {
    if (m_SampleData && CSonoSampleDataManager::HasInstance())
        CSonoSampleDataManager::GetInstance().Release(m_SampleData);
    m_SampleData = nullptr;
}

// Takes the channel's own hold on the data. Callers must have called ReleaseSampleData before, or
// the old pointer would be overwritten while still held.
void CSonoChannel::Bind(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) {
    const CSonoSampleData* data = request.GetSampleData();
    m_SampleData = CSonoSampleDataManager::GetInstance().Acquire(data->GetName(), data->GetKind());
    ++m_PlayCount;
    m_Volume = request.GetVolume();
    m_Priority = request.GetPriority();
    m_Groups = request.GetGroups();
    m_EffectState.SetEffect(effect);
    // No volume from 0 up equals -1, so the next UpdateVolume sends its value even if the previous
    // sound had the same one.
    m_LastVolume = -1.0f;
}

void CSonoChannel::Update() {
    if (!IsValid()) return;
    if (!IsPlaying()) {
        ReleaseSampleData();
        return;
    }
    // Stepped before the volume is computed, so UpdateVolume already uses the new factor.
    m_EffectState.Step();
    if (m_EffectState.GetStatus() == CSonoChannelEffectState::kFadedOut) {
        Stop();
        return;
    }
    UpdateVolume();
}

// Samples

CSonoChannelSample::CSonoChannelSample(CSonoSoundSystem* root)
    : CSonoChannel(root), m_Handle(root->GetBackend().AllocateSample()) {}

CSonoChannelSample::~CSonoChannelSample() {
    if (IsValid()) Backend().ReleaseSample(m_Handle);
}

// The old data is released first, so a failed load returns with no sample data held. Bind and
// CopyPlacement must precede UpdateVolume, which sends what they stored.
bool CSonoChannelSample::PlaySample(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) {
    IAudBackend& backend = Backend();
    ReleaseSampleData();
    const CSonoSampleData* data = request.GetSampleData();
    // An image the library cannot decode would leave a silent channel that counts as played.
    if (!backend.SetSampleImage(m_Handle, data->GetData(), data->GetSize(), data->IsMp3())) return false;
    Bind(request, effect);
    m_Rate = request.GetRate();
    CopyPlacement(request);
    UpdateVolume();
    backend.SetSampleLoopCount(m_Handle, request.GetLoops());
    // The factor scales the rate the backend reports once the new image is set: 22050 with a
    // factor of 0.5 becomes 11025.
    backend.SetSamplePlaybackRate(m_Handle, SonoScaledRate(backend.GetSamplePlaybackRate(m_Handle), m_Rate));
    backend.StartSample(m_Handle);
    return true;
}

bool CSonoChannelSample::IsPlaying() {
    return IsValid() && Backend().GetSampleStatus(m_Handle) == kAudStatusPlaying;
}

// Ends the sound but keeps the handle, which the next Play uses again.
void CSonoChannelSample::Stop() {
    if (!IsValid()) return;
    Backend().EndSample(m_Handle);
    ReleaseSampleData();
}

void CSonoChannelSample::Pause() {
    if (IsValid() && m_SampleData) Backend().PauseSample(m_Handle);
}

void CSonoChannelSample::Resume() {
    if (IsValid() && m_SampleData) Backend().ResumeSample(m_Handle);
}

// Unlike Stop, this keeps the sample data; Update releases it once it finds the channel no longer
// playing.
void CSonoChannelSample::End() {
    if (IsValid() && m_SampleData) Backend().EndSample(m_Handle);
}

// 2D

bool CSonoChannel2d::Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) {
    if (!IsValid()) return false;
    Backend().InitSample(m_Handle);
    return PlaySample(request, effect);
}

void CSonoChannel2d::CopyPlacement(const CSonoSoundRequest& request) {
    m_Pan = request.GetPan();
}

// The pan travels with the volume, so a change of m_Pan alone is not sent. A new sound's pan gets
// through because Bind has reset m_LastVolume.
void CSonoChannel2d::UpdateVolume() {
    const float volume = ComputeVolume();
    if (volume == m_LastVolume) return;
    m_LastVolume = volume;
    Backend().SetSampleVolumePan(m_Handle, volume, m_Pan);
}

std::string CSonoChannel2d::GetDebugText() {
    return IsPlaying() && m_SampleData ? m_SampleData->GetName() + "\n" : std::string();
}

// Length and position come from one backend call; without a valid handle both stay 0.
int32_t CSonoChannel2d::GetLengthMs() {
    int32_t total = 0, current = 0;
    if (IsValid()) Backend().GetSampleMsPosition(m_Handle, total, current);
    return total;
}

int32_t CSonoChannel2d::GetPositionMs() {
    int32_t total = 0, current = 0;
    if (IsValid()) Backend().GetSampleMsPosition(m_Handle, total, current);
    return current;
}

void CSonoChannel2d::Reinit() {
    if (IsValid()) Backend().InitSample(m_Handle);
}

// 3D

bool CSonoChannel3d::Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) {
    return IsValid() && PlaySample(request, effect);
}

void CSonoChannel3d::CopyPlacement(const CSonoSoundRequest& request) {
    const float* position = request.GetPosition();
    SetPosition(position[0], position[1], position[2]);
    m_MaxDistance = request.GetMaxDistance();
    m_MinDistance = request.GetMinDistance();
}

// Only stores the point; the backend gets it at the next UpdateVolume.
void CSonoChannel3d::SetPosition(float x, float y, float z) {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
}

void CSonoChannel3d::UpdateVolume() {
    IAudBackend& backend = Backend();
    // Distances and position are sent on each call, ahead of the early return, so a moving sound
    // is followed even while its volume stays the same.
    backend.SetSample3DDistances(m_Handle, m_MaxDistance, m_MinDistance);
    backend.SetSample3DPosition(m_Handle, m_Position[0], m_Position[1], m_Position[2]);
    // The comparison uses the clamped value: a change from 1.5 to 1.2 is 1 both times and sends
    // nothing.
    const float volume = std::clamp(ComputeVolume(), 0.0f, 1.0f);
    if (volume == m_LastVolume) return;
    m_LastVolume = volume;
    backend.SetSample3DVolume(m_Handle, volume);
}

std::string CSonoChannel3d::GetDebugText() {
    if (!IsValid()) return "<INVALID>\n";
    if (!IsPlaying()) return "<empty>\n";
    std::string text = m_SampleData ? m_SampleData->GetName() : std::string();
    const CSonoListener* listener = m_Root->GetListener();
    const CMatVector3 at = listener ? listener->GetTransform().t : CMatVector3();
    const float dx = m_Position[0] - at.x, dy = m_Position[1] - at.y, dz = m_Position[2] - at.z;
    text += " dist = " + SonoFormatFloat(std::sqrt(dx * dx + dy * dy + dz * dz));
    text += " min = " + SonoFormatFloat(m_MinDistance);
    text += " max = " + SonoFormatFloat(m_MaxDistance);
    // This is the request's own volume, without group gain or effect factor.
    text += " vol = " + SonoFormatFloat(m_Volume);
    return text + "\n";
}

// Stream

CSonoChannelStream::CSonoChannelStream(CSonoSoundSystem* root) : CSonoChannel(root) {}

CSonoChannelStream::~CSonoChannelStream() {
    if (IsValid()) Backend().CloseStream(m_Handle);
}

// A missing file is refused before anything is touched, so the current stream plays on. After that
// check the old stream is closed, and a failed open leaves the channel with neither stream nor
// sample data.
bool CSonoChannelStream::Play(const CSonoSoundRequest& request, const CSonoChannelEffect& effect) {
    const std::string& name = request.GetSampleData()->GetName();
    if (!CFsFileSystem::GetInstance().FileExists(name)) return false;
    IAudBackend& backend = Backend();
    if (IsValid()) backend.CloseStream(m_Handle);
    ReleaseSampleData();
    m_Handle = backend.OpenStream(name);
    if (!IsValid()) return false;
    Bind(request, effect);
    m_Pan = request.GetPan();
    UpdateVolume();
    backend.SetStreamLoopCount(m_Handle, request.GetLoops());
    backend.StartStream(m_Handle);
    return true;
}

void CSonoChannelStream::UpdateVolume() {
    const float volume = ComputeVolume();
    if (volume == m_LastVolume) return;
    m_LastVolume = volume;
    IAudBackend& backend = Backend();
    // Volume and pan are set on the sample that belongs to the stream, not on the stream handle.
    backend.SetSampleVolumePan(backend.GetStreamSample(m_Handle), volume, m_Pan);
}

bool CSonoChannelStream::IsPlaying() {
    return IsValid() && Backend().GetStreamStatus(m_Handle) == kAudStatusPlaying;
}

// The stream is closed, so resuming needs a new Play. Clearing m_Handle keeps the destructor and
// the next Play from closing it again. A stream that merely ends stays open, as Update releases
// only its sample data.
void CSonoChannelStream::Stop() {
    if (!IsValid()) return;
    Backend().CloseStream(m_Handle);
    m_Handle = 0;
    ReleaseSampleData();
}

void CSonoChannelStream::Pause() {
    if (IsValid()) Backend().PauseStream(m_Handle, true);
}

void CSonoChannelStream::Resume() {
    if (IsValid()) Backend().PauseStream(m_Handle, false);
}

// A stream that has ended shows as empty once Update has released its data, even though its handle
// is still open.
std::string CSonoChannelStream::GetDebugText() {
    if (!IsValid() || !m_SampleData) return "<empty>\n";
    return (IsPlaying() ? m_SampleData->GetName() : std::string("<not playing>")) + "\n";
}

int32_t CSonoChannelStream::GetLengthMs() {
    int32_t total = 0, current = 0;
    if (IsValid()) Backend().GetStreamMsPosition(m_Handle, total, current);
    return total;
}

int32_t CSonoChannelStream::GetPositionMs() {
    int32_t total = 0, current = 0;
    if (IsValid()) Backend().GetStreamMsPosition(m_Handle, total, current);
    return current;
}

// Moves only the backend's position; the volume, effect and sample data kept here stay as they
// are.
void CSonoChannelStream::Rewind() {
    if (IsValid()) Backend().RewindStream(m_Handle);
}

void CSonoChannelStream::SetPositionMs(int32_t ms) {
    if (IsValid()) Backend().SetStreamMsPosition(m_Handle, ms);
}
