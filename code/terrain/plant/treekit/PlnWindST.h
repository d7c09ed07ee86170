#pragma once

#include <cstdint>
#include <vector>

#include "PlnWind.h"
#include "PlnWindFollower.h"

// One wind matrix: the bend (A, degrees) about a horizontal axis at direction angle B (radians), shaken by
// two gust oscillations (C about x, D about y, degrees).
struct SPlnWindMatrixState {
    CMatMatrix44 matrix;
    float horizontal = 0.0f;  // how horizontal the wind blows, 0..1
    float strength = 0.0f;
    float bendAngle = 0.0f;
    float directionAngle = 0.0f;
    SPlnWindFollower bend, direction, gustX, gustY;
};

struct SPlnWindLeafAngle {
    float angle = 0.0f;  // degrees
    SPlnWindFollower follower;
};

// The tree wind over a parameter block of 32-bit words (word 0 the matrix count, word 28 the leaf-angle
// count, the rest floats), which the caller owns and keeps alive. Random draws go through ResRand.
class CPlnWindST : public CPlnWind {
public:
    static constexpr std::uint32_t kParameterWords = 49;
    static constexpr float kMaxStep = 0.0625f;

    explicit CPlnWindST(const void* parameters);

    float Advance(float dt, float strength, const CMatVector3& direction) override;
    void ComputeLeafMatrices(const CMatVector3& cameraDirection) override;
    std::uint32_t GetMatrixCount() const override { return std::uint32_t(m_Outputs.size()); }
    const CMatMatrix44* GetMatrices() const override { return m_Outputs.data(); }
    std::uint32_t GetLeafMatrixCount() const override { return std::uint32_t(m_LeafMatrices.size()); }
    const CMatMatrix44* GetLeafMatrices() const override { return m_LeafMatrices.data(); }

    const SPlnWindMatrixState& GetState(std::uint32_t i) const { return m_States[i]; }
    const SPlnWindLeafAngle& GetLeafAngle(int set, std::uint32_t j) const { return m_LeafAngles[set][j]; }
    const SPlnWindFollower& GetStrengthFollower() const { return m_StrengthFollower; }
    float GetTime() const { return m_Time; }
    float GetStep() const { return m_Step; }

private:
    float Word(std::uint32_t i) const;
    std::uint32_t Count(std::uint32_t i) const;
    void AdvanceLeafSet(int set, std::uint32_t gainWord, std::uint32_t highWord, std::uint32_t frequencyWord,
                        std::uint32_t amplitudeWord);

    const std::uint32_t* m_Parameters;
    std::vector<SPlnWindMatrixState> m_States;
    std::vector<CMatMatrix44> m_Outputs;
    std::vector<SPlnWindLeafAngle> m_LeafAngles[2];
    std::vector<CMatMatrix44> m_LeafMatrices;
    float m_Time = 0.0f;
    float m_Strength = 0.0f;
    float m_StrengthFactor = 0.0f;
    float m_LeafFactor = 0.0f;
    float m_Step = 0.0f;
    bool m_FirstStep = true;
    float m_NextGustTime = 0.0f;
    SPlnWindFollower m_StrengthFollower;
};
