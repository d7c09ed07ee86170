#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "MatRandom.h"
#include "MatVector3.h"

struct SFxContext;

// A table of keys and values with piecewise-linear look-up. Below the first key the value rises from the
// implicit point (0, 0); above the last key it stays at the last value. Plain value type.
template <typename T>
class TCFxTableInterpolate {
public:
    static constexpr float kDefaultTolerance = 0.0000001f;

    T GetValue(float x) const;
    // The key and value of the n-th entry in ascending key order; false, outputs unchanged, past the end.
    bool GetEntry(size_t n, float& key, T& value) const;
    // Every entry whose key lies closer than the tolerance to `key` takes the value.
    void SetValueNear(float key, const T& value);
    void SetValue(float key, const T& value) { m_Entries.insert_or_assign(key, value); }

    const std::map<float, T>& GetEntries() const { return m_Entries; }
    size_t GetEntryCount() const { return m_Entries.size(); }
    float GetTolerance() const { return m_Tolerance; }

protected:
    std::map<float, T> m_Entries;
    float m_Tolerance = kDefaultTolerance;
};

using CFxTableInterpolateFloat = TCFxTableInterpolate<float>;
using CFxTableInterpolateVector3 = TCFxTableInterpolate<CMatVector3>;

// Animates one parameter of one effect element: the effect context gives an input by the track's dimension,
// the mode folds it into 0..1 by the length, the table turns it into the value. Owned by its node.
class CFxTrack {
public:
    enum EDimension : int32_t {
        TimeElapsed = 0,
        TimeScaled = 1,
        TimeRemaining = 2,
        TimeAbsolute = 3,
        Size = 4,
        Power = 5,
        Random = 6,
    };
    enum EMode : int32_t { Loop = 0, Bounce = 1, Clamp = 2 };
    static constexpr uint32_t kRandomMultiplier = 0xEA8965F5u;

    virtual ~CFxTrack() = default;
    CFxTrack& operator=(const CFxTrack&) = delete;

    // Out-of-range dimensions give input 0; Random restarts its hold.
    void SetDimension(int32_t dimension);
    // Values other than 0-2 are stored but keep the previous folding.
    void SetMode(int32_t mode);
    void SetLength(float length) { m_Length = length; }
    // input := address(dimension's value of the context).
    void UpdateInput(const SFxContext& context);

    float GetInput() const { return m_Input; }
    int32_t GetDimension() const { return m_Dimension; }
    int32_t GetMode() const { return m_Mode; }
    int32_t GetParameterId() const { return m_ParameterId; }
    bool IsVector() const { return m_VectorFlag != 0; }
    float GetLength() const { return m_Length; }
    const CMatRandom& GetRandom() const { return m_Random; }
    size_t GetEntryCount() const;

protected:
    // Only the two kinds below exist: the vector flag tells which.
    CFxTrack(int32_t vectorFlag, int32_t parameterId, float length, int32_t dimension, int32_t mode);
    // Copies everything but the random hold (last time −10000, value 0).
    CFxTrack(const CFxTrack& other);

private:
    float DimensionValue(const SFxContext& context);
    float Address(float x) const;

    float m_Input = 0.0f;
    int32_t m_Dimension = TimeAbsolute;
    int32_t m_Mode = Loop;
    int32_t m_ParameterId;
    int32_t m_VectorFlag;
    float m_Length = 1.0f;
    CMatRandom m_Random{1u, kRandomMultiplier};
    float m_LastRandomTime = -10000.0f;
    float m_LastRandomValue = 0.0f;
    int32_t m_AddressMode = Loop;  // the folding in use: the last of 0-2 that SetMode was given
};

class CFxTrackFloat : public CFxTrack, public CFxTableInterpolateFloat {
public:
    explicit CFxTrackFloat(int32_t parameterId) : CFxTrack(0, parameterId, 1.0f, TimeAbsolute, Loop) {}
    CFxTrackFloat(const CFxTrackFloat& other) = default;
    // UpdateInput, then the table at the input.
    float GetFloat(const SFxContext& context);
};

class CFxTrackVector3 : public CFxTrack, public CFxTableInterpolateVector3 {
public:
    explicit CFxTrackVector3(int32_t parameterId) : CFxTrack(1, parameterId, 1.0f, TimeAbsolute, Loop) {}
    CFxTrackVector3(const CFxTrackVector3& other) = default;
    CMatVector3 GetVector(const SFxContext& context);
};

// A deep copy of its kind, chosen by the vector flag.
std::unique_ptr<CFxTrack> FxCopyTrack(const CFxTrack& track);
