#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "MatVector3.h"

class CDspView;

// Stars, sun and moon of the sky: the appearance settings the lit configuration gives and the body lights the
// atmosphere hands over each update. Drawing them belongs to the sky-object renderer, which is not built yet:
// until then they are kept and nothing is drawn. GUI thread only.
class CDrwSkyObjects {
public:
    static constexpr std::uint32_t kSun = 0, kMoon = 1, kBodies = 2;

    struct SBodySetting {
        std::string texture;
        float diameter = 0.0f;  // 0 switches the body off
        float modifier = 1.0f;
    };
    struct SStarSetting {
        std::string texture;
        float radiance = 1.0f;
        float azimuthOffset = 0.0f;
        float elevationOffset = 0.0f;
    };
    struct SBodyLight {
        CMatVector3 direction;
        CMatVector3 light;
    };

    // `body` kSun or kMoon; other indices are ignored.
    void SetBody(std::uint32_t body, const SBodySetting& setting);
    void SetStars(const SStarSetting& setting) { m_Stars = setting; }
    void SetBodyLight(std::uint32_t body, const CMatVector3& direction, const CMatVector3& light);

    const SBodySetting& GetBody(std::uint32_t body) const { return m_Bodies[body % kBodies]; }
    const SStarSetting& GetStars() const { return m_Stars; }
    const SBodyLight& GetBodyLight(std::uint32_t body) const { return m_Lights[body % kBodies]; }

    // Draws nothing yet.
    void Render(CDspView& view) const;

private:
    std::array<SBodySetting, kBodies> m_Bodies{};
    SStarSetting m_Stars;
    std::array<SBodyLight, kBodies> m_Lights{};
};
