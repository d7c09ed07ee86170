/*
 * Turns a wind strength and direction into one rotation matrix per wind group and one per leaf
 * angle. Advance moves the time on, draws random gusts as new targets and lets the followers pull
 * the actual values after them, so the motion stays smooth. Its order matters: the strength comes
 * first, since the gust rates, gains and leaf factor are blended from it. ComputeLeafMatrices then
 * combines the leaf angles of the last Advance with a direction. The tuning values are read by
 * word number from a parameter block.
 */
#include "PlnWindST.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ResRand.h"

namespace {
constexpr float kWindPi = 3.14159265f;
constexpr float kWindDegrees = kWindPi / 180.0f;

// The C library's draw scaled to 0..1.
float WindUniform() {
    return float(ResRand()) / 32767.0f;
}

float WindLerp(float low, float high, float f) {
    return low + (high - low) * f;
}

// Plain row-major product a·b.
CMatMatrix44 WindProduct(const CMatMatrix44& a, const CMatMatrix44& b) {
    CMatMatrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Expects an axis of unit length. The rows are the turned axes: 90 degrees about z makes the first
// row (0, 1, 0). Like the two helpers below, it writes just the cells of the rotation and relies
// on a new CMatMatrix44 being the identity.
CMatMatrix44 WindAxisRotation(float degrees, float x, float y, float z) {
    const float c = std::cos(degrees * kWindDegrees), s = std::sin(degrees * kWindDegrees), k = 1.0f - c;
    CMatMatrix44 r;
    const float rows[3][3] = {{c + x * x * k, x * y * k + z * s, x * z * k - y * s},
                              {x * y * k - z * s, c + y * y * k, y * z * k + x * s},
                              {x * z * k + y * s, y * z * k - x * s, c + z * z * k}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j];
    return r;
}

CMatMatrix44 WindRotationX(float degrees) {
    const float c = std::cos(degrees * kWindDegrees), s = std::sin(degrees * kWindDegrees);
    CMatMatrix44 r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

CMatMatrix44 WindRotationY(float degrees) {
    const float c = std::cos(degrees * kWindDegrees), s = std::sin(degrees * kWindDegrees);
    CMatMatrix44 r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}
}  // namespace

// Keeps the pointer and does not copy the block, which must therefore outlive this object: Advance
// reads it on every call.
CPlnWindST::CPlnWindST(const void* parameters) : m_Parameters(static_cast<const std::uint32_t*>(parameters)) {
    const std::uint32_t n = Count(0), m = Count(28);
    m_States.resize(n);
    for (SPlnWindMatrixState& state : m_States) {
        state.bend.SetGains(Word(1), Word(2), Word(3));
        state.direction.SetGains(Word(1), Word(2), Word(3));
        state.gustX.SetGains(Word(7), Word(8), Word(9));
        state.gustY.SetGains(Word(7), Word(8), Word(9));
    }
    m_Outputs.resize(n);
    for (int set = 0; set < 2; ++set) {
        m_LeafAngles[set].resize(m);
        const std::uint32_t g = set == 0 ? 29 : 32;
        for (SPlnWindLeafAngle& leaf : m_LeafAngles[set])
            leaf.follower.SetGains(Word(g), Word(g + 1), Word(g + 2));
    }
    m_LeafMatrices.resize(m);
}

// Words past the block (the per-leaf gains of a large leaf count) read as 0.
float CPlnWindST::Word(std::uint32_t i) const {
    if (i >= kParameterWords) return 0.0f;
    float value;
    // Copies the bits, as the same words hold both floats and integers.
    std::memcpy(&value, m_Parameters + i, sizeof value);
    return value;
}

std::uint32_t CPlnWindST::Count(std::uint32_t i) const {
    std::int32_t value;
    std::memcpy(&value, m_Parameters + i, sizeof value);
    // A negative count is treated as none, so the lists sized from it stay empty.
    return value > 0 ? std::uint32_t(value) : 0u;
}

float CPlnWindST::Advance(float dt, float a, const CMatVector3& direction) {
    const float t = std::min(dt, kMaxStep);
    m_Time += t;
    // The first call advances by 0: the followers do not move, and no gust can start because no
    // draw is below 0.
    m_Step = m_FirstStep ? 0.0f : t;
    m_FirstStep = false;
    const float step = m_Step;

    // Global gusts never lift the strength above 1.
    if (m_Time > m_NextGustTime) {
        m_StrengthFollower.target = 0.0f;
        // The word is a rate per minute, scaled by the step so that the frame rate hardly matters:
        // rate 6 with a step of 0.05 gives a chance of 0.005.
        if (WindUniform() < Word(23) / 60.0f * step) {
            float target = WindLerp(Word(19), Word(20), WindUniform());
            // With a = 0.7 a gust of 0.5 is cut to 0.3.
            if (a + target > 1.0f) target = 1.0f - a;
            m_StrengthFollower.target = target;
            m_NextGustTime = m_Time + WindLerp(Word(21), Word(22), WindUniform());
        }
    }
    // Clamped again because a follower with integral and derivative gains can overshoot its
    // target.
    m_Strength = std::clamp(a + m_StrengthFollower.Step(step), 0.0f, 1.0f);
    // Uses the strength without the gust, whereas the leaf factor below includes it.
    m_StrengthFactor = std::pow(a, Word(18));
    m_LeafFactor = std::min(std::pow(m_Strength, Word(27)), 1.0f);
    const float f = m_StrengthFactor, s = m_Strength;

    for (SPlnWindMatrixState& state : m_States) {
        if (WindUniform() < WindLerp(Word(13), Word(14), f) / 60.0f * step) {
            const float m = WindLerp(Word(15), Word(16), f);
            // Spreads the draw evenly over −m..m: m = 10 and a draw of 0.25 give −5.
            state.gustX.target = -m + 2.0f * m * WindUniform();
            state.gustY.target = -m + 2.0f * m * WindUniform();
        }
        const float p = WindLerp(Word(7), Word(10), f), i = WindLerp(Word(8), Word(11), f),
                    d = WindLerp(Word(9), Word(12), f);
        state.gustX.SetGains(p, i, d);
        state.gustY.SetGains(p, i, d);
    }

    if (!m_States.empty()) {
        const float x = direction.x, y = direction.y, z = direction.z;
        // The share of the direction that lies in the xy plane: (3, 0, 4) gives 0.6. At 0 the
        // blend below keeps the old target, as a wind along z has no heading.
        const float e = std::fabs(std::sin(std::atan2(-std::sqrt(x * x + y * y), z)));
        // The quarter turn makes this the bend axis, at right angles to the wind: wind along x
        // bends about y.
        const float heading = std::atan2(y, x) + kWindPi / 2.0f;
        const float p = WindLerp(Word(1), Word(4), f), i = WindLerp(Word(2), Word(5), f),
                    d = WindLerp(Word(3), Word(6), f);
        for (SPlnWindMatrixState& state : m_States) {
            state.horizontal = e;
            state.strength = s;
            const float t0 = state.direction.target;
            float target = (1.0f - e) * t0 + e * heading;
            // The shorter way round, so the bend never swings through the long side.
            if (target > t0 + kWindPi)
                target -= 2.0f * kWindPi;
            else if (target < t0 - kWindPi)
                target += 2.0f * kWindPi;
            // For e = 1, an old target of 3 and a heading of −1.5 this stores about 4.78, 1.78
            // ahead instead of 4.5 back. Values beyond a half turn do no harm, since they are used
            // through sine and cosine.
            state.direction.target = target;
            state.direction.SetGains(p, i, d);
            state.bend.target = Word(17) * s;
            state.bend.SetGains(p, i, d);
        }
    }

    // Both sets use m_LeafFactor and m_Step, which must be up to date by now.
    AdvanceLeafSet(0, 29, 35, 41, 45);
    AdvanceLeafSet(1, 32, 38, 43, 47);

    for (std::size_t k = 0; k < m_States.size(); ++k) {
        SPlnWindMatrixState& state = m_States[k];
        state.bendAngle = state.bend.Step(step);
        state.directionAngle = state.direction.Step(step);
        state.matrix = WindAxisRotation(state.bendAngle, std::cos(state.directionAngle),
                                        std::sin(state.directionAngle), 0.0f);
        // Each product puts the new turn in front, so for row vectors the y gust acts first, then
        // the x gust, then the bend.
        state.matrix = WindProduct(WindRotationX(state.gustX.Step(step)), state.matrix);
        state.matrix = WindProduct(WindRotationY(state.gustY.Step(step)), state.matrix);
        m_Outputs[k] = state.matrix;
    }
    return s;
}

void CPlnWindST::AdvanceLeafSet(int set, std::uint32_t gainWord, std::uint32_t highWord,
                                std::uint32_t frequencyWord, std::uint32_t amplitudeWord) {
    const float l = m_LeafFactor;
    std::vector<SPlnWindLeafAngle>& leaves = m_LeafAngles[set];
    for (std::uint32_t j = 0; j < leaves.size(); ++j) {
        SPlnWindFollower& follower = leaves[j].follower;
        // A new swing starts only from a target of 0. Once the value comes within half a degree of
        // its target, the target returns to 0 and the leaf swings back.
        if (follower.target == 0.0f &&
            WindUniform() < WindLerp(Word(frequencyWord), Word(frequencyWord + 1), l) / 60.0f * m_Step) {
            const float m = WindLerp(Word(amplitudeWord), Word(amplitudeWord + 1), l);
            follower.target = -m + 2.0f * m * WindUniform();
        }
        if (std::fabs(follower.value - follower.target) < 0.5f) follower.target = 0.0f;
        leaves[j].angle = follower.Step(m_Step);
        // Set after the step, so these gains take effect on the next one.
        const float gain = WindLerp(Word(gainWord + j), Word(highWord + j), l);
        follower.SetGains(gain, gain, gain);
    }
}

void CPlnWindST::ComputeLeafMatrices(const CMatVector3& d) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f)) return;  // no direction: the cards keep their last orientation
    const float nx = d.x / length, ny = d.y / length, nz = d.z / length;
    const float psi = std::atan2(nz, nx);
    // Tilts by 0.85 of the elevation: straight up, 90 degrees, gives −76.5. The clamp keeps
    // rounding from pushing ny outside the range of asin.
    const float o = -0.85f * std::asin(std::clamp(ny, -1.0f, 1.0f));
    const float co = std::cos(o), so = std::sin(o), cp = std::cos(psi), sp = std::sin(psi);
    for (std::uint32_t j = 0; j < m_LeafMatrices.size(); ++j) {
        // The first set rocks the card about x and the second about y, both stored in degrees.
        const float alpha = -m_LeafAngles[0][j].angle * kWindDegrees,
                    beta = m_LeafAngles[1][j].angle * kWindDegrees;
        const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
        float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Sends each unit axis through four turns: tilt about z, heading about y, then the two
        // rocking angles. `t` holds the new coordinate while the old one is still needed.
        for (float* v : axes) {
            float x = v[0], y = v[1], z = v[2], t;
            t = x * co + y * so;
            y = y * co - x * so;
            x = t;
            t = z * cp + x * sp;
            x = x * cp - z * sp;
            z = t;
            t = y * ca + z * sa;
            z = z * ca - y * sa;
            y = t;
            t = x * cb - z * sb;
            z = z * cb + x * sb;
            x = t;
            v[0] = x;
            v[1] = y;
            v[2] = z;
        }
        CMatMatrix44& out = m_LeafMatrices[j];
        out = CMatMatrix44();
        // Turned axis c becomes column c, the transpose of the way `axes` stores it.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out.m[r][c] = axes[c][r];
    }
}
