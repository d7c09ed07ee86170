/*
 * Keeps one layer of drifting clouds as a reusable array of slots and works out how they look
 * under the given atmosphere. SetTarget sets up a blend between two parameter sets; Update
 * advances it, then moves and fades the clouds, refills free slots and finally lights what remains
 * visible. InitCloud fills a slot both for Reset and for a spawn. The coverage member is input and
 * output at once: Update dims the light by it and then overwrites it, so it has to be set again
 * before each Update.
 */
#include "DrwCloudLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "IDrwAtmosphere.h"
#include "MatRandom.h"
#include "MatScalar.h"

namespace {
// Half of kAreaSize; the two have to change together.
constexpr float kHalfArea = 750.0f;
constexpr float kStartFadeRate = 0.2f;
constexpr float kMaxToneMapped = 3.995f;
constexpr float kTransmissionScale = 0.015915494f;  // 1/(2π)
// Turns a power of e into a power of two: e^−1 is 2^−1.4427.
constexpr double kLog2E = 1.4426950408889634;

// 2^x through a table of 2^(j/4096): x is rounded to 1/4096, its fraction looked up, the whole part applied
// as an exponent.
float Exp2ByTable(float x) {
    // Built on the first call and shared by later ones.
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        for (int j = 0; j < 4096; ++j) t[j] = static_cast<float>(std::exp2(j / 4096.0));
        return t;
    }();
    // A NaN would pass through the clamp and has no defined integer conversion.
    if (std::isnan(x)) return x;
    // Beyond these the result is 0 or infinite anyway; the bound keeps the conversion defined.
    const double clamped = std::clamp(double(x), -200.0, 200.0);
    // Masking and shifting split negative values correctly too, since the shift rounds down. For x
    // = −1.5 the steps are −6144, giving index 2048 and exponent −2: 1.41421 / 4 = 0.35355.
    const int64_t steps = std::llround(clamped * 4096.0);
    return std::ldexp(table[size_t(steps & 4095)], int(steps >> 12));
}

// e^(−x).
float ExpNegative(float x) { return Exp2ByTable(static_cast<float>(-double(x) * kLog2E)); }

// The number of clouds a parameter value asks for: its integer part, 0 when not positive, at most the bound.
uint32_t CloudCount(float value) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(value >= 1.0f)) return 0;
    return value >= float(CDrwCloudLayer::kMaxClouds) ? CDrwCloudLayer::kMaxClouds : uint32_t(value);
}
}  // namespace

// The values are listed by position, so a field added to or moved in the struct needs the same
// change here and in operator+.
SDrwCloudParameters SDrwCloudParameters::Scaled(float f) const {
    return {avgNumClouds * f,        velocityX * f,           velocityZ * f,
            displaySizeMin * f,      displaySizeMax * f,      displayHeightMin * f,
            displayHeightMax * f,    simulationHeightMin * f, simulationHeightMax * f};
}

SDrwCloudParameters SDrwCloudParameters::operator+(const SDrwCloudParameters& o) const {
    return {avgNumClouds + o.avgNumClouds,
            velocityX + o.velocityX,
            velocityZ + o.velocityZ,
            displaySizeMin + o.displaySizeMin,
            displaySizeMax + o.displaySizeMax,
            displayHeightMin + o.displayHeightMin,
            displayHeightMax + o.displayHeightMax,
            simulationHeightMin + o.simulationHeightMin,
            simulationHeightMax + o.simulationHeightMax};
}

CMatRandom& CDrwCloudLayer::GetSharedRandom() {
    // Created on first use. Layers on this generator advance one sequence, so an additional draw
    // in one of them changes the clouds of the others.
    static CMatRandom random(1, 0xEA8965F5u);
    return random;
}

CDrwCloudLayer::CDrwCloudLayer() : CDrwCloudLayer(GetSharedRandom()) {}

CDrwCloudLayer::CDrwCloudLayer(CMatRandom& random) : m_Random(&random) {}

void CDrwCloudLayer::SetSprites(std::span<const SDrwCloudSprite> sprites) {
    // Clouds already placed keep the sprite values InitCloud copied into them; a new set shows
    // only in clouds initialised later.
    m_SpriteCount = uint32_t(std::min<size_t>(sprites.size(), kMaxSprites));
    std::copy_n(sprites.begin(), m_SpriteCount, m_Sprites);
}

SDrwCloudParameters CDrwCloudLayer::GetCurrentParameters() const {
    return m_Target.Scaled(m_BlendFactor) + m_Start.Scaled(1.0f - m_BlendFactor);
}

void CDrwCloudLayer::SetTarget(const SDrwCloudParameters& target, float transitionSeconds) {
    // Has to come before m_Target is replaced, as it still blends towards the old target. If the
    // wind is halfway from 10 to 20, the new transition starts at 15 without a jump.
    m_Start = GetCurrentParameters();
    m_Target = target;
    if (transitionSeconds > 0.0f) {
        m_BlendFactor = 0.0f;
        m_BlendRate = 1.0f / transitionSeconds;
    } else {
        m_BlendFactor = 1.0f;
        m_BlendRate = 0.0f;
    }
}

void CDrwCloudLayer::InitCloud(SDrwCloud& cloud, const SDrwCloudParameters& p, bool spawn) {
    CMatRandom& random = *m_Random;
    // One draw picks the sprite and both heights, so they go together: with four sprites, r = 0.6
    // gives sprite 2 and heights 60% of the way from minimum to maximum.
    const float r = random.GetFloat();
    // A draw that rounds up to 1.0 must not pick a sprite past the last one.
    const uint32_t spriteIndex =
        std::min(uint32_t(MatTruncToInt(r * float(m_SpriteCount))), std::max(m_SpriteCount, 1u) - 1);
    // With no sprites set the index is 0, which still lies within m_Sprites.
    cloud.spriteIndex = spriteIndex;
    cloud.drawnHeight = p.displayHeightMin + (p.displayHeightMax - p.displayHeightMin) * r;
    cloud.lightingHeight = p.simulationHeightMin + (p.simulationHeightMax - p.simulationHeightMin) * r;
    const float a = random.GetSignedFloat();
    const float b = random.GetSignedFloat();
    // The first of the two draws goes to z and the second to x; swapping them would change the
    // layout produced by a given seed.
    cloud.x = kAreaSize * b;
    cloud.z = kAreaSize * a;
    // The division by speed below relies on the wind not being zero. Update spawns only when q is
    // positive, and speed is a factor of q.
    if (spawn) {
        // Moved along the wind towards the edge of the area.
        const float speed = std::sqrt(p.velocityX * p.velocityX + p.velocityZ * p.velocityZ);
        const float k = (p.velocityX * cloud.x + p.velocityZ * cloud.z - kHalfArea) / speed;
        cloud.x -= k * p.velocityX;
        cloud.z -= k * p.velocityZ;
    }
    cloud.rotation = kMatTwoPi * random.GetFloat();
    cloud.size = p.displaySizeMin + (p.displaySizeMax - p.displaySizeMin) * random.GetFloat();

    const SDrwCloudSprite& sprite = m_Sprites[spriteIndex];
    cloud.density = sprite.density;
    cloud.minU = sprite.minU;
    cloud.minV = sprite.minV;
    cloud.maxU = sprite.maxU;
    cloud.maxV = sprite.maxV;
    cloud.textureId = sprite.textureId;
    cloud.colour = {1.0f, 1.0f, 1.0f};
    cloud.colourAlpha = 1.0f;
    cloud.state = spawn ? SDrwCloud::kFadingIn : SDrwCloud::kShown;
    // Clouds from Reset are fully visible at once, while a spawned one needs five seconds at a
    // rate of 0.2 per second.
    cloud.opacity = spawn ? 0.0f : 1.0f;
    cloud.fadeRate = kStartFadeRate;
}

void CDrwCloudLayer::Reset() {
    const SDrwCloudParameters p = GetCurrentParameters();
    m_Clouds.resize(CloudCount(p.avgNumClouds));
    for (SDrwCloud& cloud : m_Clouds) InitCloud(cloud, p, false);
}

void CDrwCloudLayer::Update(float timeStep, const CMatVector3& viewer, const IDrwAtmosphere& atmosphere) {
    const float dt = timeStep;
    // After a finished or immediate change the factor simply stays at 1.
    m_BlendFactor = std::min(1.0f, m_BlendFactor + dt * m_BlendRate);
    const SDrwCloudParameters p = GetCurrentParameters();
    const float vx = p.velocityX, vz = p.velocityZ;
    const float speed = std::sqrt(vx * vx + vz * vz);

    // Move and fade.
    uint32_t freeCount = 0;
    for (SDrwCloud& cloud : m_Clouds) {
        cloud.x += dt * vx;
        cloud.z += dt * vz;
        switch (cloud.state) {
        // Both sides of the test are scaled by speed, which avoids a division and means that no
        // cloud starts fading out in still air. For wind (3, 4) the limit is 3750, reached at
        // (450, 600), which is 750 units downstream.
        case SDrwCloud::kShown:
            // Past half the area downstream.
            if (kHalfArea * speed < vx * cloud.x + vz * cloud.z) cloud.state = SDrwCloud::kFadingOut;
            break;
        case SDrwCloud::kFadingIn:
            cloud.opacity += dt * cloud.fadeRate;
            if (cloud.opacity >= 1.0f) {
                cloud.opacity = 1.0f;
                cloud.state = SDrwCloud::kShown;
            }
            break;
        case SDrwCloud::kFadingOut:
            cloud.opacity -= dt * cloud.fadeRate;
            if (cloud.opacity <= 0.0f) {
                cloud.opacity = 0.0f;
                cloud.state = SDrwCloud::kFree;
            }
            break;
        default:
            break;
        }
        if (cloud.state == SDrwCloud::kFree) ++freeCount;
    }

    // Spawn.
    const float q = dt * p.avgNumClouds / kAreaSize * speed;
    // q is the number of clouds due in this step and is usually fractional. The fraction becomes a
    // chance of one more: 2.3 gives two clouds, or three in about 30% of the steps.
    const float whole = std::trunc(q);
    const bool extra = m_Random->GetFloat() < q - whole;
    uint32_t spawnCount = 0;
    if (q > 0.0f) {
        // The bound is applied while the value is still a float, because converting a huge or
        // infinite one to an integer is undefined.
        const uint64_t wanted = uint64_t(std::min(whole, float(kMaxClouds))) + (extra ? 1 : 0);
        spawnCount = uint32_t(std::min<uint64_t>(wanted, kMaxClouds));
    }
    if (spawnCount > freeCount) {
        // New entries are free slots; the array never passes the bound.
        const size_t room = kMaxClouds - std::min<size_t>(m_Clouds.size(), kMaxClouds);
        const size_t added = std::min<size_t>(spawnCount - freeCount, room);
        m_Clouds.resize(m_Clouds.size() + added);
        freeCount += uint32_t(added);
        // Near the bound fewer clouds may appear than asked for. With 65535 entries, 2 of them
        // free, and 5 wanted, one entry is added and 3 clouds spawn.
        spawnCount = std::min(spawnCount, freeCount);
    }
    for (SDrwCloud& cloud : m_Clouds) {
        if (spawnCount == 0) break;
        if (cloud.state != SDrwCloud::kFree) continue;
        InitCloud(cloud, p, true);
        --spawnCount;
    }

    // Light.
    const std::array<float, 3> c = atmosphere.GetDistanceCoefficients();
    const std::array<float, 2> exposure = atmosphere.GetExposureFactors();
    const float inScatterScale = 1.0f / (exposure[0] * exposure[1]);
    const CMatVector3 sunDirection = atmosphere.GetDirection();
    // The lighting code's atmosphere answers intensity 1 and its direct light as the light colour; the cloud
    // system is to confirm these two.
    const float intensity = atmosphere.GetLightIntensity();
    const CMatVector3 lightColour = atmosphere.GetLightColour();
    CMatVector3 colourSum;
    float weightSum = 0.0f;
    float transmission = 1.0f;
    for (SDrwCloud& cloud : m_Clouds) {
        if (cloud.state == SDrwCloud::kFree) continue;
        const CMatVector3 n = CMatVector3(cloud.x * kDomeFactor, 2.0f, cloud.z * kDomeFactor).GetNormalized();
        // Lowers the cloud by the squared distance over 9000, so one 750 units out sits 62.5 below
        // its drawn height.
        const float h = cloud.drawnHeight - (cloud.x * cloud.x + cloud.z * cloud.z) * kDomeFactor;
        CMatVector3 light = atmosphere.GetDirectLight(n, cloud.lightingHeight) * (1.0f - m_Coverage);

        const CMatVector3 e(cloud.x - viewer.x, h - viewer.y, cloud.z - viewer.z);
        const SDrwScattering scattering = atmosphere.GetFogAndSkyColour(e);
        const float d = e.Length();
        // Floored at zero so that, with extinction not negative, the transmission computed from it
        // cannot exceed 1.
        const float depth = std::max(0.0f, (c[0] + c[1] * d + c[2] * d * d) / 4.0f);
        CMatVector3 t;
        for (int k = 0; k < 3; ++k) {
            t[k] = ExpNegative(scattering.extinction[k] * depth);
            // What the air takes from the cloud's light it replaces with scattered light: at t =
            // 0.75, three quarters of the light remain and a quarter of the scaled scattering is
            // added.
            light[k] = t[k] * light[k] + (1.0f - t[k]) * scattering.inScattered[k] * inScatterScale;
        }

        const CMatVector3 toned = atmosphere.EncodeColour(light);
        for (int k = 0; k < 3; ++k) {
            cloud.colour[k] = std::min(toned[k], kMaxToneMapped);
            cloud.transmitted[k] = t[k] * lightColour[k];
        }
        cloud.brightness = intensity / (n.Dot(sunDirection) + 0.25f);

        // Solid angle of a cone whose half angle has the tangent 0.5 · size / height. A size of
        // 100 at height 300 gives a tangent of 1/6 and about 0.0855.
        const float solidAngle = (1.0f - std::cos(std::atan(0.5f * cloud.size / cloud.drawnHeight))) * kMatTwoPi;
        const float weight = solidAngle * cloud.opacity;
        // The average takes the light before EncodeColour and the channel limit, so it is not in
        // the same encoding as cloud.colour.
        colourSum += light * weight;
        weightSum += weight;
        // Multiplied rather than summed, so overlapping clouds do not count twice: two that each
        // let 0.9 through leave 0.81, a coverage of 0.19.
        transmission *= 1.0f - weight * intensity * kTransmissionScale;
    }
    // Clouds spawned in this step have opacity 0 and add no weight, so the sum can be zero even
    // with occupied slots.
    if (weightSum > 0.0f) {
        m_AverageColour = {colourSum.x / weightSum, colourSum.y / weightSum, colourSum.z / weightSum};
        m_Coverage = 1.0f - transmission;
    } else {
        m_AverageColour = {};
        m_Coverage = 0.0f;
    }
}
