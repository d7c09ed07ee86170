/*
 * Grows a tree's geometry from its description and hands out pointers to it by level of detail.
 * LoadTree must succeed first; Compute then builds trunk, fronds, leaves, bounding box, billboard
 * and collision box into one STreeKitComputed, drawing on a random stream seeded by the file's
 * hash and the caller's seed. SetLodLevel or ComputeLodLevel sets the current detail and distance,
 * from which GetGeometry chooses strips, leaf blending and billboard alpha. Objects made by
 * MakeInstance share the computed block but keep their own position and detail. Pointers handed
 * out last only as long as the data behind them.
 */
#include "TreeKitTree.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318530718f;
// The billboard fades in over this share of the far distance beyond it.
constexpr float kBillboardFadeShare = 0.2f;
// The trunk's top radius as a share of its foot's.
constexpr float kTrunkTopShare = 0.4f;

// splitmix64: small, fast and the same everywhere.
class CTreeKitRandom {
public:
    explicit CTreeKitRandom(uint64_t seed) : m_State(seed) {}
    // The state moves by a fixed step and only the output is mixed, so any seed works, zero
    // included.
    uint64_t Next() {
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps 24 bits, which a float holds exactly, so the result cannot round up to 1.
    float Unit() { return float(Next() >> 40) / float(1u << 24); }  // [0, 1)
    float Signed() { return Unit() * 2.0f - 1.0f; }

private:
    uint64_t m_State;
};

// A vector of almost no length is left as it is, which avoids dividing by zero.
void Normalise(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-12f)
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Push3(std::vector<float>& out, float x, float y, float z) { out.insert(out.end(), {x, y, z}); }

// Squaring keeps the foot nearly still and lets the top sway: half the height gives 255 × 0.25,
// rounded to 64. The clamp covers points below the ground or above `height`.
uint8_t WindWeight(float y, float height) {
    const float t = std::clamp(y / height, 0.0f, 1.0f);
    return uint8_t(std::lround(255.0f * t * t));
}

// Strip of quads joined by degenerate triangles: each band is pairs (a[i], b[i]).
void AppendBandJoin(std::vector<uint16_t>& strip, uint16_t next) {
    // Repeats the last index and adds the next band's first, which that band then repeats itself;
    // the triangles between have no area. Bands hold an even number of indices and the join adds
    // two, so each band starts at an even place and keeps its winding.
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(next);
    }
}

// One tapered cylinder per level, all in one vertex array. Level j's strip draws the cylinders of levels
// B − 1 down to j, coarsest first, so every level's strip is the start of level 0's: a caller holding level
// 0's strip alone draws level j as its first triangles. The coarser cylinders are drawn inside level 0's (their
// radius shrunk to its polygon's inner radius), so level 0 shows its own.
void BuildTrunk(const STreeKitDescription& d, float scale, float height, uint32_t matrix, STreeKitIndexedData& out) {
    const float H = d.trunkHeight * scale, barkRadius = d.trunkRadius * scale;
    // The inner radius of a regular polygon is cos(π / sides) of its outer one: about 0.924 for 8
    // sides. The fallback of 1 just avoids indexing an empty list, in which case no cylinder is
    // built.
    const float inner = std::cos(kTwoPi * 0.5f / float(d.branchSides.empty() ? 1u : d.branchSides[0]));
    std::vector<std::vector<uint16_t>> cylinders;
    for (uint32_t sides : d.branchSides) {
        // `cylinders` is empty only during the first pass, so level 0 alone gets the full radius.
        const float R = d.trunkRadius * scale * (cylinders.empty() ? 1.0f : inner);
        // Radius lost per unit of height, used as the upward part of the normal. A radius of 0.3
        // and a height of 6 give 0.3 × 0.6 / 6 = 0.03.
        const float slope = R * (1.0f - kTrunkTopShare) / H;
        const uint32_t segments = std::max(1u, sides / 2);
        // Indices are 16 bits wide. At the parser's limits, 8 levels of 32 sides make 8 × 17 × 33
        // = 4488 vertices; raising kMaxLevels or kMaxSides must keep the total below 65536.
        const uint16_t base = uint16_t(out.vertexCount);
        for (uint32_t k = 0; k <= segments; ++k) {
            const float t = float(k) / float(segments);
            const float y = H * t, r = R * (1.0f - (1.0f - kTrunkTopShare) * t);
            // The first vertex of a ring is repeated at the end with u = 1, so the texture closes
            // without running backwards over the last side. Eight sides therefore take nine
            // vertices.
            for (uint32_t i = 0; i <= sides; ++i) {
                const float a = kTwoPi * float(i) / float(sides);
                const float c = std::cos(a), s = std::sin(a);
                Push3(out.positions, r * c, y, r * s);
                float n[3] = {c, slope, s};
                Normalise(n);
                Push3(out.normals, n[0], n[1], n[2]);
                const float tangent[3] = {-s, 0.0f, c};
                Push3(out.tangents, tangent[0], tangent[1], tangent[2]);
                // Normal cross tangent. Both are unit length and at right angles, so the result
                // needs no normalising.
                Push3(out.binormals, n[1] * tangent[2] - n[2] * tangent[1], n[2] * tangent[0] - n[0] * tangent[2],
                      n[0] * tangent[1] - n[1] * tangent[0]);
                const float u = float(i) / float(sides);
                // One texture repeat per foot circumference, which keeps the bark undistorted at
                // the foot: height 6 and radius 0.3 give about 3.18 repeats. `barkRadius` rather
                // than the shrunk `R` makes the bark line up across all levels.
                out.texCoords0.insert(out.texCoords0.end(), {u, y / (kTwoPi * barkRadius)});
                out.texCoords1.insert(out.texCoords1.end(), {u, t});
                out.windWeights.push_back(WindWeight(y, height));
                out.windMatrixValues.push_back(float(matrix));
                ++out.vertexCount;
            }
        }
        std::vector<uint16_t> cylinder;
        for (uint32_t k = 0; k < segments; ++k) {
            // A ring holds sides + 1 vertices, so this is the first index of ring k. The loop
            // below pairs each vertex with the one above it in the next ring.
            const uint16_t band = uint16_t(base + k * (sides + 1));
            AppendBandJoin(cylinder, band);
            for (uint32_t i = 0; i <= sides; ++i) {
                cylinder.push_back(uint16_t(band + i));
                cylinder.push_back(uint16_t(band + sides + 1 + i));
            }
        }
        cylinders.push_back(std::move(cylinder));
    }
    out.strips.resize(cylinders.size());
    std::vector<uint16_t> strip;
    // Walks from coarsest to finest and stores a copy at each step. With three levels, strips[2]
    // holds cylinder 2, strips[1] holds 2 then 1, and strips[0] holds 2, 1, 0. Each cylinder has
    // at least one band, which front() relies on.
    for (size_t level = cylinders.size(); level-- > 0;) {
        AppendBandJoin(strip, cylinders[level].front());
        strip.insert(strip.end(), cylinders[level].begin(), cylinders[level].end());
        out.strips[level] = strip;
    }
}

// Fronds: blades hanging out of the lower crown, one quad each; level j keeps every 2^j-th frond's share.
void BuildFronds(const STreeKitDescription& d, float scale, float height, int32_t levels, CTreeKitRandom& random,
                 STreeKitIndexedData& out) {
    // Without fronds nothing is drawn from `random`, so the leaves that follow come out
    // differently from those of a tree with fronds.
    if (d.fronds == 0) return;
    const float length = d.crownRadius[0] * scale * 0.9f, width = d.leafSize * scale * 0.75f;
    for (uint32_t f = 0; f < d.fronds; ++f) {
        // Each frond has its own slot around the trunk and strays by less than half of it, so no
        // two share an angle. With 8 fronds the slots are 45 degrees and the stray is under 22.5.
        const float a = kTwoPi * (float(f) + 0.5f * random.Unit()) / float(d.fronds);
        const float c = std::cos(a), s = std::sin(a);
        // The height lies between the crown's centre and half its vertical radius below it.
        const float y = (d.crownCentre[1] - d.crownRadius[1] * 0.5f * random.Unit()) * scale;
        const float droop = length * (0.2f + 0.3f * random.Unit());
        // One value for all four corners, so the blade moves as a whole; the mask gives 0 to 3.
        const float matrix = float(random.Next() & 3);
        // Foot left, foot right, tip left, tip right.
        const float corner[4][3] = {{-s * width, y, c * width},
                                    {s * width, y, -c * width},
                                    {c * length - s * width * 0.3f, y - droop, s * length + c * width * 0.3f},
                                    {c * length + s * width * 0.3f, y - droop, s * length - c * width * 0.3f}};
        // Fronds use the left half of the texture, u from 0 to 0.5, as the leaf cards do; the
        // billboard takes the right half.
        const float uv[4][2] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}};
        // At right angles to the blade's fall: the direction (c × length, −droop, s × length)
        // multiplied with this vector cancels to zero.
        float n[3] = {c * droop, length, s * droop};
        Normalise(n);
        for (int k = 0; k < 4; ++k) {
            Push3(out.positions, corner[k][0], corner[k][1], corner[k][2]);
            Push3(out.normals, n[0], n[1], n[2]);
            out.texCoords0.insert(out.texCoords0.end(), {uv[k][0], uv[k][1]});
            out.texCoords1.insert(out.texCoords1.end(), {uv[k][0], uv[k][1]});
            out.windWeights.push_back(WindWeight(corner[k][1], height));
            out.windMatrixValues.push_back(matrix);
            ++out.vertexCount;
        }
    }
    for (int32_t level = 0; level < levels; ++level) {
        // Levels share the same vertices and differ in how many fronds the strip joins: 10 fronds
        // give 10, 5 and 2 over three levels. The lower limit keeps one frond when the shift
        // reaches zero.
        const uint32_t kept = std::max(1u, d.fronds >> level);
        std::vector<uint16_t> strip;
        for (uint32_t f = 0; f < kept; ++f) {
            // Four vertices per frond, counted from zero, so `out` must be empty on entry.
            const uint16_t base = uint16_t(f * 4);
            AppendBandJoin(strip, base);
            strip.insert(strip.end(), {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3)});
        }
        out.strips.push_back(std::move(strip));
    }
}

void BuildLeaves(const STreeKitDescription& d, float scale, float height, CTreeKitRandom& random,
                 STreeKitLeafData& out) {
    out.counts = d.leaves;
    // Levels draw from the front of one shared leaf array, as FillLeafSlot shows, so the array
    // must cover the largest count. That need not be level 0's, since the parser does not demand
    // falling counts.
    const uint32_t total = *std::max_element(d.leaves.begin(), d.leaves.end());
    out.clusters = d.clusters;
    out.cardSize = d.leafSize * scale;
    for (uint32_t c = 0; c < d.clusters; ++c) {
        out.clusterAngles[c] = kTwoPi * random.Unit();
        // Scales run from 0.8 to 1.2. Compute uses that 1.2 in the bounding box, so the two must
        // change together.
        out.clusterScales[c] = 0.8f + 0.4f * random.Unit();
    }
    // Corner order is top right, top left, bottom left, bottom right, the same as kCorners in
    // GetLeafBillboardTable. Reordering one without the other would twist the picture on the card.
    static const float kCornerUv[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f};
    for (uint32_t n = 0; n < total; ++n) {
        float q[3];
        // Draws points in a cube until one falls inside the unit ball, which spreads leaves evenly
        // through the crown's volume. About half the tries succeed, so the number of random draws
        // per leaf varies.
        do {
            q[0] = random.Signed(), q[1] = random.Signed(), q[2] = random.Signed();
        } while (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] > 1.0f);
        const float x = (d.crownCentre[0] + d.crownRadius[0] * q[0]) * scale;
        const float y = (d.crownCentre[1] + d.crownRadius[1] * q[1]) * scale;
        const float z = (d.crownCentre[2] + d.crownRadius[2] * q[2]) * scale;
        Push3(out.centres, x, y, z);
        float normal[3] = {q[0], q[1] + 0.25f, q[2]};  // a little skyward, so crowns light from above
        Normalise(normal);
        Push3(out.normals, normal[0], normal[1], normal[2]);
        // The remainder needs at least one cluster, which the parser's lower bound and the
        // defaults provide.
        out.clusterIndices.push_back(uint8_t(random.Next() % d.clusters));
        out.texCoords.insert(out.texCoords.end(), std::begin(kCornerUv), std::end(kCornerUv));
        out.windWeights.push_back(WindWeight(y, height));
        out.windMatrixValues.push_back(float(random.Next() & 3));
    }
    // Sparser levels get larger cards so that the total card area stays the same: 400 leaves
    // thinned to 100 give √4 = 2, and 100 cards of four times the area match the original. Growth
    // stops at 4, and a zero count takes 1 to avoid dividing by zero.
    for (uint32_t count : out.counts)
        out.sizeAdjustments.push_back(count == 0 || out.counts[0] == 0
                                          ? 1.0f
                                          : std::min(4.0f, std::sqrt(float(out.counts[0]) / float(count))));
}

void ExtendBox(float box[6], float x, float y, float z, float reach) {
    box[0] = std::min(box[0], x - reach), box[1] = std::min(box[1], y - reach), box[2] = std::min(box[2], z - reach);
    box[3] = std::max(box[3], x + reach), box[4] = std::max(box[4], y + reach), box[5] = std::max(box[5], z + reach);
}

// Negates only the second of each pair. Where a texture repeats, −v samples the same place as 1 −
// v.
void FlipV(std::vector<float>& pairs) {
    for (size_t i = 1; i < pairs.size(); i += 2) pairs[i] = -pairs[i];
}

}  // namespace

// Drops the earlier geometry first, so the getters report an empty tree until Compute runs again.
// Instances made before keep their own reference to the old block. A failure also resets the
// description and leaves its reason in m_Settings.error.
bool CTreeKitTree::LoadTree(const uint8_t* data, uint32_t size) {
    m_Computed.reset();
    std::string error;
    switch (treekit::ParseTree(data, size, m_Description, error)) {
    case treekit::EParse::TREE: break;
    case treekit::EParse::PLACEHOLDER: m_Description = treekit::PlaceholderTree(data, size); break;
    case treekit::EParse::FAILED:
        m_Loaded = false;
        m_Description = STreeKitDescription{};
        m_Settings.error = error;
        return false;
    }
    m_BytesHash = treekit::HashBytes(data, size);
    m_Loaded = true;
    return true;
}

// Takes effect at the next Compute. A size that is zero, negative or not finite becomes 0, which
// lets the file's own size decide.
void CTreeKitTree::SetTreeSize(float size, float variance) {
    m_RequestedSize = std::isfinite(size) ? std::max(0.0f, size) : 0.0f;
    m_SizeVariance = std::isfinite(variance) ? std::fabs(variance) : 0.0f;
}

// The same bytes, seed, size and variance give the same tree, because all variation comes from one
// stream read in a fixed order: size, trunk, fronds, leaves. An added or moved draw changes
// everything after it. The two unnamed parameters have no effect.
bool CTreeKitTree::Compute(const void*, uint32_t seed, int) {
    if (!m_Loaded) {
        m_Settings.error = "no tree loaded";
        return false;
    }
    const STreeKitDescription& d = m_Description;
    // The multiplication spreads the seed over all 64 bits, so neighbouring seeds do not differ
    // from the hash in just a few low bits.
    CTreeKitRandom random(m_BytesHash ^ (uint64_t(seed) * 0xD6E8FEB86659FD93ull));
    auto computed = std::make_shared<STreeKitComputed>();

    // The top is whichever is higher, the trunk or the crown with half a leaf card above it. The
    // defaults give max(6, 6 + 2.5 + 0.3) = 8.8.
    const float modelled = std::max(d.trunkHeight, d.crownCentre[1] + d.crownRadius[1] + d.leafSize * 0.5f);
    float wanted = m_RequestedSize > 0.0f ? m_RequestedSize : d.size;
    // A size of 10 with variance 2 ends between 8 and 12. The lower limit keeps a large variance
    // from turning the tree's scale zero or negative.
    if (wanted > 0.0f && m_SizeVariance > 0.0f) wanted = std::max(0.01f, wanted + m_SizeVariance * random.Signed());
    // One factor scales all dimensions, so proportions hold: a wanted height of 4.4 against a
    // modelled 8.8 gives 0.5.
    const float scale = wanted > 0.0f ? wanted / modelled : 1.0f;
    const float height = modelled * scale;

    computed->branchLevels = int32_t(d.branchSides.size());
    computed->frondLevels = d.fronds ? computed->branchLevels : 0;
    BuildTrunk(d, scale, height, uint32_t(random.Next() & 3), computed->branches);
    BuildFronds(d, scale, height, computed->frondLevels, random, computed->fronds);
    BuildLeaves(d, scale, height, random, computed->leaves);

    // Box: the trunk, the fronds, and every leaf card at its largest.
    float* box = computed->box;
    // Starts inside out, so the first point added sets both ends of each axis.
    box[0] = box[1] = box[2] = 1e30f;
    box[3] = box[4] = box[5] = -1e30f;
    for (const STreeKitIndexedData* part : {&computed->branches, &computed->fronds})
        for (size_t i = 0; i + 2 < part->positions.size(); i += 3)
            ExtendBox(box, part->positions[i], part->positions[i + 1], part->positions[i + 2], 0.0f);
    const STreeKitLeafData& leaves = computed->leaves;
    const float maxAdjust = *std::max_element(leaves.sizeAdjustments.begin(), leaves.sizeAdjustments.end());
    // Farthest a card corner can lie from its leaf's centre at any rotation: half the card, times
    // the largest cluster scale, times √2 for the diagonal, times the largest level adjustment. A
    // card of 0.6 with an adjustment of 2 reaches about 1.02.
    const float reach = leaves.cardSize * 0.5f * 1.2f * 1.4143f * maxAdjust;
    for (size_t i = 0; i + 2 < leaves.centres.size(); i += 3)
        ExtendBox(box, leaves.centres[i], leaves.centres[i + 1], leaves.centres[i + 2], reach);

    // Billboard: a quad the size of the box in the x-y plane; its picture is the composite's right half.
    const float half = std::max({std::fabs(box[0]), std::fabs(box[3]), std::fabs(box[2]), std::fabs(box[5])});
    // `half` is the farthest horizontal extent from the trunk axis on either side, so the quad
    // stays centred on the trunk even when the crown leans to one side.
    const float corners[12] = {half, box[4], 0, -half, box[4], 0, -half, box[1], 0, half, box[1], 0};
    const float uv[8] = {1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    std::copy(std::begin(corners), std::end(corners), computed->billboardCorners);
    std::copy(std::begin(uv), std::end(uv), computed->billboardTexCoords);

    // One upright box around the trunk.
    computed->collisionPosition[1] = d.trunkHeight * scale * 0.5f;
    computed->collisionDimensions[0] = d.trunkRadius * scale;
    computed->collisionDimensions[1] = d.trunkHeight * scale;

    // The flip is baked into the new data here, so a later change of the setting needs another
    // Compute to show.
    if (m_Settings.textureFlip) {
        for (STreeKitIndexedData* part : {&computed->branches, &computed->fronds}) {
            FlipV(part->texCoords0);
            FlipV(part->texCoords1);
        }
        FlipV(computed->leaves.texCoords);
        for (int i = 1; i < 8; i += 2) computed->billboardTexCoords[i] = -computed->billboardTexCoords[i];
    }
    // Published only when complete. Instances of an earlier result go on holding that one.
    m_Computed = std::move(computed);
    return true;
}

void CTreeKitTree::GetBoundingBox(float box[6]) const {
    if (!m_Computed) {
        std::fill(box, box + 6, 0.0f);
        return;
    }
    std::copy(m_Computed->box, m_Computed->box + 6, box);
}

// The pointers refer to strings inside m_Description, so they do not outlast this object or its
// next LoadTree. Shadow is null when the file names none.
void CTreeKitTree::GetTextures(STreeKitTextures& textures) const {
    textures.branch = m_Description.branchTexture.c_str();
    textures.composite = m_Description.compositeTexture.c_str();
    textures.shadow = m_Loaded && m_Description.hasShadowTexture ? m_Description.shadowTexture.c_str() : nullptr;
}

// Keeps far no nearer than near, so the range is never negative. The current detail and distance
// stay as they were until SetLodLevel or ComputeLodLevel runs.
void CTreeKitTree::SetLodLimits(float nearDistance, float farDistance) {
    m_Near = nearDistance;
    m_Far = std::max(nearDistance, farDistance);
}

void CTreeKitTree::SetLodLevel(float lod) {
    m_Lod = std::clamp(lod, 0.0f, 1.0f);
    m_Distance = m_Near + (1.0f - m_Lod) * (m_Far - m_Near);
}

// With dropToBillboard, one level is added past the real ones to stand for the tree shown as a
// billboard alone. It has no strip of its own.
int32_t CTreeKitTree::GetBranchLodLevelCount() const {
    return m_Computed ? m_Computed->branchLevels + (m_Settings.dropToBillboard ? 1 : 0) : 0;
}

int32_t CTreeKitTree::GetFrondLodLevelCount() const {
    return m_Computed && m_Computed->frondLevels ? m_Computed->frondLevels + (m_Settings.dropToBillboard ? 1 : 0) : 0;
}

int32_t CTreeKitTree::GetLeafLodLevelCount() const {
    return m_Computed ? int32_t(m_Computed->leaves.counts.size()) + (m_Settings.dropToBillboard ? 1 : 0) : 0;
}

// `count` covers real levels only. With three levels, a detail of 0.5 gives level 1, and 0 gives
// level 2, or 3 when dropToBillboard is set. FillIndexed finds no strip for that last one and sets
// its alpha to zero.
int32_t CTreeKitTree::CurrentLevel(int32_t count) const {
    if (count <= 0) return 0;
    if (m_Settings.dropToBillboard && m_Lod <= 0.0f) return count;
    return std::min(count - 1, int32_t((1.0f - m_Lod) * float(count)));
}

// Fills `out` with pointers into `data`, without copying. An out-of-range level still gets the
// vertex arrays but no strip. Fronds carry no tangents or binormals, so those pointers are null
// for them.
void CTreeKitTree::FillIndexed(STreeKitIndexed& out, const STreeKitIndexedData& data, int32_t levels, int32_t level,
                               bool current) const {
    out = STreeKitIndexed{};
    out.level = level;
    out.alphaValue = current && level >= levels ? 0.0f : TREEKIT_SHOWN_ALPHA;
    out.vertexCount = data.vertexCount;
    if (data.vertexCount) {
        out.positions = data.positions.data();
        out.normals = data.normals.data();
        out.texCoords0 = data.texCoords0.data();
        out.texCoords1 = data.texCoords1.data();
        out.windWeights = data.windWeights.data();
        out.windMatrixValues = data.windMatrixValues.data();
        out.tangents = data.tangents.empty() ? nullptr : data.tangents.data();
        out.binormals = data.binormals.empty() ? nullptr : data.binormals.data();
    }
    // The negative test must come before the cast, which would turn −1 into a huge index.
    if (level >= 0 && size_t(level) < data.strips.size() && !data.strips[size_t(level)].empty()) {
        out.stripCount = 1;
        out.strip = data.strips[size_t(level)].data();
        out.stripLength = uint32_t(data.strips[size_t(level)].size());
    }
}

// `share` runs from 0 to 255. A level outside the list, such as the −1 passed by FillLeaves,
// leaves an empty slot that carries just the level number.
void CTreeKitTree::FillLeafSlot(STreeKitLeaves& slot, int32_t level, float share) const {
    const STreeKitLeafData& data = m_Computed->leaves;
    slot = STreeKitLeaves{};
    slot.level = level;
    if (level < 0 || size_t(level) >= data.counts.size()) return;
    slot.leafCount = data.counts[size_t(level)];
    // A smaller share cuts more of the cards away: the test value rises from the full one to 255.
    slot.alphaValue = TREEKIT_SHOWN_ALPHA + (255.0f - TREEKIT_SHOWN_ALPHA) * (1.0f - share / 255.0f);
    slot.visible = slot.leafCount > 0 && share > 0.0f;
    if (slot.leafCount) {
        slot.centres = data.centres.data();
        slot.normals = data.normals.data();
        slot.clusterIndices = data.clusterIndices.data();
        slot.texCoords = data.texCoords.data();
        slot.windWeights = data.windWeights.data();
        slot.windMatrixValues = data.windMatrixValues.data();
    }
}

// Finds the finer of two neighbouring levels and its share of the blend. With three levels and a
// detail of 0.75, x is 0.5, so level 0 has a fade of 128 and level 1 gets the remaining 127 in
// FillLeaves.
STreeKitLod CTreeKitTree::CurrentLeafBlend() const {
    STreeKitLod blend;
    blend.lod = m_Lod;
    blend.billboard = BillboardAlpha() > 0.0f;
    const int32_t levels = m_Computed ? int32_t(m_Computed->leaves.counts.size()) : 0;
    if (levels == 0) return blend;
    // Level one past the end and zero fade make FillLeaves leave both slots without leaves.
    if (m_Settings.dropToBillboard && m_Lod <= 0.0f) {
        blend.level = levels;
        blend.fade = 0;
        return blend;
    }
    // Two neighbouring levels share the detail between them.
    const float x = (1.0f - m_Lod) * float(levels - 1);
    // At zero detail x equals levels − 1, so the last level is shown alone with a full fade of
    // 255.
    blend.level = std::min(levels - 1, int32_t(x));
    blend.fade = uint8_t(std::lround(255.0f * (1.0f - (x - float(blend.level)))));
    return blend;
}

// Both slots are written on every path, so nothing from an earlier call remains. Needs m_Computed,
// which GetGeometry has already checked.
void CTreeKitTree::FillLeaves(STreeKitGeometry& geometry, int32_t level) const {
    if (level >= 0) {
        FillLeafSlot(geometry.leaves[0], level, 255.0f);
        FillLeafSlot(geometry.leaves[1], -1, 0.0f);
        return;
    }
    const STreeKitLod blend = CurrentLeafBlend();
    // No second slot when the first has the full share or is already the last level.
    const bool second = blend.fade < 255 && blend.level + 1 < int32_t(m_Computed->leaves.counts.size());
    FillLeafSlot(geometry.leaves[0], blend.level, float(blend.fade));
    FillLeafSlot(geometry.leaves[1], second ? blend.level + 1 : -1, 255.0f - float(blend.fade));
}

// Fades in beyond the far distance: with far at 500 the band is 100, so a distance of 550 gives
// 128 and 600 or more gives 255. A far distance of zero has no band, and the billboard then
// appears at once.
float CTreeKitTree::BillboardAlpha() const {
    const float band = kBillboardFadeShare * m_Far;
    if (m_Distance <= m_Far) return 0.0f;
    if (band <= 0.0f) return 255.0f;
    return std::round(255.0f * std::min(1.0f, (m_Distance - m_Far) / band));
}

// A negative level asks for the one matching the current detail. Parts not named in `mask` keep
// what the caller had in them, except before Compute, when the whole structure is cleared.
void CTreeKitTree::GetGeometry(STreeKitGeometry& geometry, uint32_t mask, int32_t branchLevel, int32_t frondLevel,
                               int32_t leafLevel) {
    if (!m_Computed) {
        geometry = STreeKitGeometry{};
        return;
    }
    const STreeKitComputed& c = *m_Computed;
    if (mask & TREEKIT_BRANCHES) {
        const bool current = branchLevel < 0;
        FillIndexed(geometry.branches, c.branches, c.branchLevels, current ? CurrentLevel(c.branchLevels) : branchLevel,
                    current);
    }
    if (mask & TREEKIT_FRONDS) {
        const bool current = frondLevel < 0;
        FillIndexed(geometry.fronds, c.fronds, c.frondLevels, current ? CurrentLevel(c.frondLevels) : frondLevel,
                    current);
    }
    if (mask & TREEKIT_LEAVES) FillLeaves(geometry, leafLevel);
    if (mask & TREEKIT_BILLBOARD) {
        STreeKitBillboard& b = geometry.billboard;
        b.alphaValue = BillboardAlpha();
        b.visible = b.alphaValue > 0.0f;
        std::copy(std::begin(c.billboardCorners), std::end(c.billboardCorners), b.corners);
        std::copy(std::begin(c.billboardTexCoords), std::end(c.billboardTexCoords), b.texCoords);
    }
}

// The block is shared, so this empties the branches for every instance holding it and invalidates
// pointers already handed out. Level counts, bounding box and collision data are stored apart and
// stay.
void CTreeKitTree::DeleteBranchGeometry() {
    if (m_Computed) m_Computed->branches = STreeKitIndexedData{};
}

void CTreeKitTree::DeleteFrondGeometry() {
    if (m_Computed) m_Computed->fronds = STreeKitIndexedData{};
}

// Touches only the leaf table, which GetLeafBillboardTable fills again on its next call.
void CTreeKitTree::DeleteTransientData() { std::fill(std::begin(m_LeafTable), std::end(m_LeafTable), 0.0f); }

// Rebuilds the table for the current camera direction on each call and returns this object's own
// buffer, so the next call overwrites it. `size` counts floats, not bytes or rows: 8 clusters give
// 8 × 4 corners × 4 floats = 128.
const float* CTreeKitTree::GetLeafBillboardTable(uint32_t& size) {
    if (!m_Computed) {
        size = 0;
        return m_LeafTable;
    }
    const STreeKitLeafData& leaves = m_Computed->leaves;
    // The card plane faces the camera: right is level and across the view, up completes the frame.
    const float* d = m_Settings.cameraDirection;
    float forward[3] = {d[0], d[1], d[2]};
    // A camera direction of no length is replaced by the x axis, so the frame below can still be
    // built.
    if (forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2] < 1e-12f) forward[0] = 1.0f;
    Normalise(forward);
    // Forward turned a quarter about the vertical axis, which makes it level and at right angles
    // to the view. It vanishes when the view is vertical, hence the replacement on the next line.
    float right[3] = {-forward[2], 0.0f, forward[0]};
    if (right[0] * right[0] + right[2] * right[2] < 1e-12f) right[0] = 1.0f;  // looking straight up or down
    Normalise(right);
    float up[3] = {right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                   right[0] * forward[1] - right[1] * forward[0]};
    Normalise(up);
    if (up[1] < 0.0f)
        for (float& v : up) v = -v;
    static const float kCorners[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (uint32_t c = 0; c < leaves.clusters; ++c) {
        const float size2 = leaves.cardSize * leaves.clusterScales[c];
        const float ca = std::cos(leaves.clusterAngles[c]), sa = std::sin(leaves.clusterAngles[c]);
        for (uint32_t k = 0; k < 4; ++k) {
            // Turns the corner by the cluster's angle within the card plane. The per-level size
            // adjustments are not included here; GetLeafLodSizeAdjustments supplies them.
            const float a = (kCorners[k][0] * ca - kCorners[k][1] * sa) * size2;
            const float b = (kCorners[k][0] * sa + kCorners[k][1] * ca) * size2;
            // Four floats per corner and four corners per cluster: cluster 2, corner 1 starts at
            // (2 × 4 + 1) × 4 = 36.
            float* row = &m_LeafTable[(c * 4 + k) * 4];
            for (int i = 0; i < 3; ++i) row[i] = a * right[i] + b * up[i];
            row[3] = 0.0f;
        }
    }
    size = leaves.clusters * 16;
    return m_LeafTable;
}

// One factor per leaf level, in level order, or null before Compute.
const float* CTreeKitTree::GetLeafLodSizeAdjustments() const {
    return m_Computed ? m_Computed->leaves.sizeAdjustments.data() : nullptr;
}

int32_t CTreeKitTree::GetCollisionObjectCount() const { return m_Computed ? 1 : 0; }

// Outputs are cleared first, so a wrong index or a tree not yet computed returns type −1 with
// zeros. The position is relative to the trunk's foot and does not include the one given to
// SetTreePosition.
void CTreeKitTree::GetCollisionObject(int32_t index, int32_t& type, float position[3], float dimensions[3]) const {
    type = -1;
    std::fill(position, position + 3, 0.0f);
    std::fill(dimensions, dimensions + 3, 0.0f);
    if (!m_Computed || index != 0) return;
    type = TREEKIT_UPRIGHT_BOX;
    std::copy(m_Computed->collisionPosition, m_Computed->collisionPosition + 3, position);
    std::copy(m_Computed->collisionDimensions, m_Computed->collisionDimensions + 3, dimensions);
}

// Feeds the camera distance in ComputeLodLevel; the geometry itself stays around its own origin.
void CTreeKitTree::SetTreePosition(float x, float y, float z) {
    m_Position[0] = x, m_Position[1] = y, m_Position[2] = z;
}

// Returns null until Compute has succeeded. The instance shares the computed block instead of
// growing the tree again, and starts with copies of this tree's position and detail, which then
// change independently.
std::unique_ptr<ITreeKitTree> CTreeKitTree::MakeInstance() {
    if (!m_Computed) return nullptr;
    auto instance = std::make_unique<CTreeKitTree>(m_Settings);
    instance->m_Loaded = m_Loaded;
    instance->m_Instance = true;
    instance->m_Description = m_Description;
    instance->m_BytesHash = m_BytesHash;
    instance->m_Computed = m_Computed;
    instance->m_Near = m_Near;
    instance->m_Far = m_Far;
    instance->m_Lod = m_Lod;
    instance->m_Distance = m_Distance;
    std::copy(m_Position, m_Position + 3, instance->m_Position);
    return instance;
}

// Updates detail from the camera position in m_Settings and returns the matching leaf blend. The
// measured distance is kept unclamped, since BillboardAlpha depends on how far it goes past m_Far.
STreeKitLod CTreeKitTree::ComputeLodLevel() {
    const float* camera = m_Settings.cameraPosition;
    const float dx = m_Position[0] - camera[0], dy = m_Position[1] - camera[1], dz = m_Position[2] - camera[2];
    m_Distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Testing near first also covers near equal to far: one of the two tests then applies, and the
    // division by zero is never reached. Near 100, far 500 and distance 200 give 0.75.
    m_Lod = m_Distance <= m_Near ? 1.0f
            : m_Distance >= m_Far ? 0.0f
                                  : 1.0f - (m_Distance - m_Near) / (m_Far - m_Near);
    return CurrentLeafBlend();
}
