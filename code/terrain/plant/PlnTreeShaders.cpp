/*
 * Builds the shader classes of the tree meshes from one vertex and one pixel source, with defines
 * selecting the kind, the depth pass and the number of shadow samples. Each class lists its
 * parameter names and, for each variant, a map with the register at the same position. Those
 * positions are the PlnTreeShaderEntry values, so names, maps and enums must keep one order. The
 * classes are created together on first use, and each handler builds its six sets from those of
 * its kind. The materials can then write by entry number without knowing the register layout.
 */
#include "PlnTreeShaders.h"

#include <array>
#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "DspStdMaterialHandler.h"

namespace {

using DspShaderMap::_;

// KIND 0 branch, 1 frond, 2 leaf; RTSM for the shadow-map depth classes. Wind moves the object-space position
// towards wind matrix k by the weight; a leaf's corner is its (moved) centre plus the rocking matrix j
// applied to s × row i of the leaf table. The matrices are four rows at a time, each row dotted with
// (x, y, z, 1). The rocking matrices turn the cards to the camera in world space, so a corner's offset goes
// back through the tree's own turn (object rows 0 to 2, uniform scale): the cards of a turned tree face the
// camera too instead of turning away with the tree.
const char* const kVertexTree = R"(
in vec4 iTexCoord2;
in vec4 iBinormal0;

vec3 TreePosition() {
#if KIND == 2
    vec4 wind = iTexCoord1;
#else
    vec4 wind = iTexCoord2;
#endif
    vec3 p = iPosition0.xyz;
    int k = clamp(int(wind.x), 0, 3);
    p += wind.y * (Rows3(R_Wind + 4 * k, vec4(p, 1.0)) - p);
#if KIND == 2
    int i = clamp(int(iBinormal0.x), 0, 47);
    int j = clamp(int(iBinormal0.z), 0, 3);
    vec3 card = Rows3(R_Rocking + 4 * j, vec4(iBinormal0.y * vc[R_LeafTable + i].xyz, 0.0));
    p += (vc[0].xyz * card.x + vc[1].xyz * card.y + vc[2].xyz * card.z) / max(length(vc[0].xyz), 1e-6);
#endif
    return p;
}

void VertexMain() {
    InitOutputs();
    gQ = vec4(Rows3(0, vec4(TreePosition(), 1.0)), 1.0);
    gN = Rows3(0, vec4(iNormal0.xyz, 0.0)) * vc[8].x;
    gl_Position = vec4(dot(vc[3], gQ), dot(vc[4], gQ), dot(vc[5], gQ), dot(vc[6], gQ));
#ifdef RTSM
    float c = dot(gN, vc[R_LightDirection].xyz);
    vec4 b = vc[R_Bias];
    float bias = b.x + b.y * sqrt(max(0.0, 1.0 - c * c)) / (abs(c) + 0.0625);
    vT0 = vec4(iTexCoord0.xy, dot(vec4(gQ.xyz, 1.0), vc[R_DepthRow]) + bias, 1.0);
#else
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
    vec3 light = Hemisphere(gN.y);
#if NPOINT > 0
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float a = PointAttenuation(j, dir);
        light += max(0.0, dot(gN, dir)) * a * PointColor(j);
    }
#endif
    float c = dot(gN, DirectionalDirection());
#if KIND == 0
    float d = max(c, 0.0);
#else
    // Fronds and leaves are thin: their back faces keep some of the light.
    float d = max(0.75 * c + 0.25, 0.0);
#endif
    vT1 = vec4(light, 1.0);
    vT2 = vec4(d * vc[R_Directional + 1].rgb, 1.0);
#ifdef R_ShadowRow0
    vT3 = ShadowCoordinates();
#endif
#endif
}
)";

// The light terms of the vertex part, the directional one shadowed at level 2; fronds and leaves cut out what
// is below the draw's alpha.
const char* const kPixelTree = R"(
vec4 PixelMain() {
    vec4 t = Tex(R_Texture, vT0.xy);
#ifdef R_AlphaThreshold
    if (t.a < pc[R_AlphaThreshold].x) discard;
#endif
#if LEVEL == 1
    return vec4(t.rgb * (vT1.rgb + vT2.rgb) * pc[R_Color].rgb + pc[R_InScatter].rgb, t.a);
#else
    vec3 rgb = t.rgb * (vT1.rgb + vT2.rgb * ShadowFactor()) * pc[R_Color].rgb + pc[R_InScatter].rgb;
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_Glow0] + pc[R_Glow1]));
#endif
}
)";

// The position is the entry number: "Directional" stands at 6 and "Ambient" at 7, like
// kDirectional and kAmbient. The source refers to a register as R_ plus the name, so a rename must
// be made there too.
const std::vector<std::string> kTreeVertexNames = {"PointLights", "Wind",       "ShadowRow2",  "ShadowRow1",
                                                   "ShadowRow0",  "ShadowRow3", "Directional", "Ambient",
                                                   "LeafTable",   "Rocking"};
const std::vector<std::string> kTreeRtsmNames = {"Wind", "LeafTable",      "Rocking",
                                                 "Bias", "LightDirection", "DepthRow"};
const std::vector<std::string> kTreePixelNames = {"Glow0",          "Glow1",   "Color",    "InScatter",
                                                  "AlphaThreshold", "Texture", "ShadowMap"};

// Indexed by kind, then by set, so the columns must follow EPlnTreeSet: [2][4] is "CShdVS_Leafs".
constexpr const char* kTreeClassNames[3][6] = {
    {"CShdPS_Branch", "CShdPS_Branch_Shadowmap1x1", "CShdPS_Branch_Shadowmap2x2",
     "CShdPS_Branch_ShadowmapIrregular", "CShdVS_Branch", "CShdVS_Branch_Rtsm"},
    {"CShdPS_Frond", "CShdPS_Frond_Shadowmap1x1", "CShdPS_Frond_Shadowmap2x2",
     "CShdPS_Frond_ShadowmapIrregular", "CShdVS_Frond", "CShdVS_Frond_Rtsm"},
    {"CShdPS_Leafs", "CShdPS_Leafs_Shadowmap1x1", "CShdPS_Leafs_Shadowmap2x2",
     "CShdPS_Leafs_ShadowmapIrregular", "CShdVS_Leafs", "CShdVS_Leafs_Rtsm"}};

// The source compares the enum's number, KIND == 2 for leaves, so the values of EPlnTreeKind
// cannot change alone. The line break ends the directive before the source joined to it.
std::string KindDefine(EPlnTreeKind kind) {
    return "#define KIND " + std::to_string(static_cast<std::uint32_t>(kind)) + "\n";
}

// Registers 0-8 hold the shared transform rows, the eye and the normal scale.
SDspShaderClass TreeVertex(EPlnTreeKind kind) {
    const bool leaf = kind == EPlnTreeKind::Leaf;
    SDspShaderClass c = DspVertexClass(KindDefine(kind) + kVertexTree, kTreeVertexNames, {}, -1);
    c.pointLightEntry = PlnTreeShaderEntry::kPointLights;
    c.directionalEntry = PlnTreeShaderEntry::kDirectional;
    c.ambientEntry = PlnTreeShaderEntry::kAmbient;
    // One key per point-light count: 2, 6, 14, 30 and 62 go with 0, 1, 2, 4 and 8 lights. The
    // count ends the map, after the ten named entries.
    for (const std::uint32_t key : {2u, 6u, 14u, 30u, 62u}) {
        const std::int32_t lights = key == 2 ? 0 : key == 6 ? 1 : key == 14 ? 2 : key == 30 ? 4 : 8;
        // The blocks must not overlap: wind 10 to 25, shadow rows 26 to 29, ambient from 30,
        // directional from 32, point lights 34 to 49, leaf table 50 to 97 (48 rows), rocking 98 to
        // 113. The shadow rows read 28, 27, 26, 29 because their names run 2, 1, 0, 3.
        const std::vector<std::int32_t> map = {
            34, 10, 28, 27, 26, 29, 32, 30, leaf ? 50 : _, leaf ? 98 : _, lights};
        c.variants.push_back({key, 0x101, map});
        c.variants.push_back({key, 0x200, map});
    }
    return c;
}

SDspShaderClass TreeRtsm(EPlnTreeKind kind) {
    const bool leaf = kind == EPlnTreeKind::Leaf;
    // Without light and shadow registers the leaf table follows the wind directly: wind 10 to 25,
    // table 26 to 73, rocking 74 to 89, then one register each for bias, light direction and depth
    // row. The final 0 is the light count.
    const std::vector<std::int32_t> map = {10, leaf ? 26 : _, leaf ? 74 : _, 90, 91, 92, 0};
    return DspVertexClass("#define RTSM\n" + KindDefine(kind) + kVertexTree, kTreeRtsmNames,
                          {{0, 0x101, map}, {0, 0x200, map}}, -1);
}

// samples: 0 none, 1 one tap, 4 (2x2) or 16 (irregular) taps around the projected point.
SDspShaderClass TreePixel(EPlnTreeKind kind, int samples) {
    // With no register placed, R_AlphaThreshold is undefined and the discard drops out of the
    // source, so bark stays solid.
    const std::int32_t threshold = kind == EPlnTreeKind::Branch ? _ : 4;
    SDspShaderClass c;
    // The define comes first so that it is in force for all the source joined after it.
    c.source = DspKeepShaderSource("#define SHADOW_SAMPLES " + std::to_string(samples) + "\n" +
                                   DspPixelShaderCommon() + DspShadowFactorSource() + kPixelTree);
    c.parameters = kTreePixelNames;
    if (samples == 0) {
        // The low variants place only colour, in-scattering and the texture. Textures and
        // constants are numbered separately, so texture 0 does not collide with glow register 0.
        const std::vector<std::int32_t> low = {_, _, 2, 3, _, 0, _};
        c.variants = {{0, 0x101, low}, {0, 0x104, low}, {0, 0x200, {0, 1, 2, 3, threshold, 0, _}}};
    } else {
        // The shadow map takes texture place 1, beside the tree's own texture in 0.
        c.variants = {{0, 0x200, {0, 1, 2, 3, threshold, 0, 1}}};
    }
    return c;
}

struct SPlnTreeClassSet {
    std::array<SDspShaderClass, 6> classes;
};

const SPlnTreeClassSet& ClassesOf(EPlnTreeKind kind) {
    // Built once, on the first call, and not changed afterwards, so the references that Class
    // hands out stay valid until the program ends.
    static const std::array<SPlnTreeClassSet, 3> all = [] {
        std::array<SPlnTreeClassSet, 3> sets;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const auto each = static_cast<EPlnTreeKind>(k);
            // The order must be that of EPlnTreeSet, which indexes this array: Vertex is 4 and
            // picks TreeVertex.
            sets[k].classes = {TreePixel(each, 0),  TreePixel(each, 1), TreePixel(each, 4),
                               TreePixel(each, 16), TreeVertex(each),   TreeRtsm(each)};
        }
        return sets;
    }();
    return all[static_cast<std::uint32_t>(kind)];
}

}  // namespace

namespace PlnTreeShaderClasses {

// Neither index is range-checked, so both arguments must be named values of their enums.
const SDspShaderClass& Class(EPlnTreeKind kind, EPlnTreeSet set) {
    return ClassesOf(kind).classes[static_cast<std::uint32_t>(set)];
}

const char* ClassName(EPlnTreeKind kind, EPlnTreeSet set) {
    return kTreeClassNames[static_cast<std::uint32_t>(kind)][static_cast<std::uint32_t>(set)];
}

}  // namespace PlnTreeShaderClasses

// 62 is the key of the eight-light variant, the largest in TreeVertex; the pixel and depth classes
// have only key 0.
CPlnTreeShaderSets::CPlnTreeShaderSets(EPlnTreeKind kind)
    : ps(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::Pixel), 0),
      psShadowmap1x1(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::PixelShadowmap1x1), 0),
      psShadowmap2x2(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::PixelShadowmap2x2), 0),
      psShadowmapIrregular(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::PixelShadowmapIrregular), 0),
      vs(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::Vertex), 62),
      vsRtsm(PlnTreeShaderClasses::Class(kind, EPlnTreeSet::VertexRtsm), 0) {}

CPlnTreeShaderSets::~CPlnTreeShaderSets() = default;

// Reaches by number the same members the materials use by name. VertexRtsm leaves the switch for
// the last return, so every path gives a result.
CDspGeneratedShader& CPlnTreeShaderSets::Set(EPlnTreeSet set) {
    switch (set) {
        case EPlnTreeSet::Pixel:
            return ps;
        case EPlnTreeSet::PixelShadowmap1x1:
            return psShadowmap1x1;
        case EPlnTreeSet::PixelShadowmap2x2:
            return psShadowmap2x2;
        case EPlnTreeSet::PixelShadowmapIrregular:
            return psShadowmapIrregular;
        case EPlnTreeSet::Vertex:
            return vs;
        case EPlnTreeSet::VertexRtsm:
            break;
    }
    return vsRtsm;
}

// The singleton base is built before the shader sets, in the order the class lists its bases. The
// kind given here decides which six classes the sets are made from.
CPlnBranchMaterialHandler::CPlnBranchMaterialHandler()
    : TDspMaterialHandlerSingleton("Plants_Branch"), CPlnTreeShaderSets(EPlnTreeKind::Branch) {}
CPlnBranchMaterialHandler::~CPlnBranchMaterialHandler() = default;

CPlnFrondMaterialHandler::CPlnFrondMaterialHandler()
    : TDspMaterialHandlerSingleton("Plants_Frond"), CPlnTreeShaderSets(EPlnTreeKind::Frond) {}
CPlnFrondMaterialHandler::~CPlnFrondMaterialHandler() = default;

// Leaf is the one kind whose vertex classes place the leaf table and the rocking matrices.
CPlnLeafMaterialHandler::CPlnLeafMaterialHandler()
    : TDspMaterialHandlerSingleton("Plants_Leaf"), CPlnTreeShaderSets(EPlnTreeKind::Leaf) {}
CPlnLeafMaterialHandler::~CPlnLeafMaterialHandler() = default;
