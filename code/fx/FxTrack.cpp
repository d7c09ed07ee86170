/*
 * Turns an effect's state into an animated value. GetFloat and GetVector first call UpdateInput,
 * which picks a number from the context, folds it by the track's length and stores it, and then
 * look that input up in the key table. The vector flag decides the downcasts, so it must match the
 * object's real class.
 */
#include "FxTrack.h"

#include <algorithm>
#include <cmath>

#include "FxContext.h"

// Walks the keys in ascending order, keeping the last one below x and stopping at the first above.
// With 0.2 -> 10 and 0.6 -> 30, x = 0.3 gives 10 + 20 * 0.25 = 15. An empty table gives T{}.
template <typename T>
T TCFxTableInterpolate<T>::GetValue(float x) const {
    float previousKey = 0.0f, nextKey = 1.0f;
    T previousValue{}, nextValue{};
    bool found = false;
    for (const auto& [key, value] : m_Entries) {
        if (key == x) return value;
        if (key < x) {
            previousKey = key;
            previousValue = value;
        } else {
            nextKey = key;
            nextValue = value;
            found = true;
            break;
        }
    }
    // Past the last key both values are now the same, so the interpolation below adds nothing and
    // returns the last value.
    if (!found && !m_Entries.empty()) nextValue = m_Entries.rbegin()->second;
    // Keys at 0 or 1 meet the implicit ends (an input below a first key 0, above a last key 1): no span to
    // divide by, the value beyond is the answer.
    if (nextKey == previousKey) return nextValue;
    return previousValue + (nextValue - previousValue) * ((x - previousKey) / (nextKey - previousKey));
}

template <typename T>
bool TCFxTableInterpolate<T>::GetEntry(size_t n, float& key, T& value) const {
    if (n >= m_Entries.size()) return false;
    auto it = m_Entries.begin();
    std::advance(it, n);
    key = it->first;
    value = it->second;
    return true;
}

template <typename T>
void TCFxTableInterpolate<T>::SetValueNear(float key, const T& value) {
    for (auto& [k, v] : m_Entries)
        if (std::fabs(k - key) < m_Tolerance) v = value;
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here.
template class TCFxTableInterpolate<float>;
template class TCFxTableInterpolate<CMatVector3>;

CFxTrack::CFxTrack(int32_t vectorFlag, int32_t parameterId, float length, int32_t dimension, int32_t mode)
    : m_ParameterId(parameterId), m_VectorFlag(vectorFlag), m_Length(length) {
    SetDimension(dimension);
    SetMode(mode);
}

// The generator's state is copied too, so the copy continues the same random sequence. A new
// member must be added to this list by hand.
CFxTrack::CFxTrack(const CFxTrack& other)
    : m_Input(other.m_Input),
      m_Dimension(other.m_Dimension),
      m_Mode(other.m_Mode),
      m_ParameterId(other.m_ParameterId),
      m_VectorFlag(other.m_VectorFlag),
      m_Length(other.m_Length),
      m_Random(other.m_Random),
      m_AddressMode(other.m_AddressMode) {}

void CFxTrack::SetDimension(int32_t dimension) {
    m_Dimension = dimension;
    // A time this far back makes the next evaluation draw a fresh number at ordinary times and
    // lengths.
    if (dimension == Random) m_LastRandomTime = -10000.0f;
}

void CFxTrack::SetMode(int32_t mode) {
    m_Mode = mode;
    if (mode >= Loop && mode <= Clamp) m_AddressMode = mode;
}

size_t CFxTrack::GetEntryCount() const {
    // Both bases have a GetEntryCount, so an unqualified call would be ambiguous.
    return IsVector() ? static_cast<const CFxTrackVector3*>(this)->CFxTableInterpolateVector3::GetEntryCount()
                      : static_cast<const CFxTrackFloat*>(this)->CFxTableInterpolateFloat::GetEntryCount();
}

float CFxTrack::DimensionValue(const SFxContext& c) {
    switch (m_Dimension) {
        case TimeElapsed:
            return c.currentTime - c.startTime;
        case TimeScaled:
            return (c.currentTime - c.startTime) / (c.endTime - c.startTime);
        case TimeRemaining:
            return c.endTime - c.currentTime;
        case TimeAbsolute:
            return c.currentTime;
        case Size:
            return c.size;
        case Power:
            return c.power;
        case Random:
            // The length is also the hold time: with length 2, a draw at time 5 lasts through 7.
            // The absolute difference makes a long enough jump back in time draw again as well.
            if (std::fabs(c.currentTime - m_LastRandomTime) > m_Length) {
                m_LastRandomTime = c.currentTime;
                m_LastRandomValue = m_Random.GetFloat();
            }
            return m_LastRandomValue;
        default:
            return 0.0f;
    }
}

float CFxTrack::Address(float x) const {
    const float length = m_Length;
    if (length == 0.0f) return 0.0f;  // a zero-length track has nowhere to fold to
    switch (m_AddressMode) {
        case Bounce:
            // Runs from 1 down to 0 and back up: with length 4, x = 0, 1, 2, 3 gives 1, 0.5, 0,
            // 0.5.
            return std::fabs(1.0f - std::fmod(x, length) * (1.0f / length) * 2.0f);
        case Clamp:
            return std::max(std::min(x, length) / length, 0.0f);
        default:
            // With length 4, 6 gives 0.5 and exactly 4 wraps to 0.
            return std::fmod(x, length) / length;
    }
}

void CFxTrack::UpdateInput(const SFxContext& context) {
    // Without a window there is nothing to scale by.
    if (m_Dimension == TimeScaled && context.endTime == context.startTime) {
        m_Input = 0.0f;
        return;
    }
    m_Input = Address(DimensionValue(context));
}

float CFxTrackFloat::GetFloat(const SFxContext& context) {
    UpdateInput(context);
    return GetValue(GetInput());
}

CMatVector3 CFxTrackVector3::GetVector(const SFxContext& context) {
    UpdateInput(context);
    return GetValue(GetInput());
}

std::unique_ptr<CFxTrack> FxCopyTrack(const CFxTrack& track) {
    if (track.IsVector()) return std::make_unique<CFxTrackVector3>(static_cast<const CFxTrackVector3&>(track));
    return std::make_unique<CFxTrackFloat>(static_cast<const CFxTrackFloat&>(track));
}
