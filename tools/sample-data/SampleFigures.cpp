// The animated figures of the sample units: for each a skinned model (skeleton, skin, joint map) made of
// boxes, each box wholly on one joint, its keyframe animations (".ska", one translation and one rotation
// track a joint) and its animation set (".ams") keying them by animation state. Y points up; the figures are
// made facing +z in a right-handed frame (left at +x) and mirrored front to back when written: the game's
// world is left-handed and its figures face −z (heading 0 looks that way), so they keep their left at +x.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FmtAnimationSetFile.h"
#include "FmtDrsFile.h"
#include "FmtSkaFile.h"
#include "SampleData.h"
#include "SampleShape.h"

// Helpers in a namespace of their own: the sources of this library build as one unit.
namespace {
namespace figures {
// Builds three figures from code alone and writes their files: model, animation set and one
// animation file a clip. Worker(), Wolf() and Hero() fill a figure facing +z; Figures() then
// mirrors it and lists its clip names, and only after that are its skeleton, skin and clips turned
// into file contents. Joint numbers tie the parts together: the joint list, the boxes, the turns
// and moves of the keys and the palettes use one index. Clip names tie the rest: states, speeds
// and file names are matched by them. The hero's head is written last, as a model of its own on
// the mirrored human joints.
struct SJoint {
    const char* name;
    int parent;     // −1: the root
    float x, y, z;  // bind position in model space (every bind rotation is the identity)
};

using FAngles = std::map<int, std::array<float, 3>>;  // joint → turns about x, y, z (radians) or a move

// A key of a clip: every joint takes its bind pose but for the turns and moves named.
struct SKey {
    float time;  // normalised
    // Angles from the bind pose, not from the key before. A joint left out of one key goes back to
    // its bind pose there: the idle's left upper arm is at 0.06 at time 0, at 0 at 0.25 and at
    // 0.03 at 0.5.
    FAngles turns;
    // Added to the joint's bind offset from its parent, so a move of zero and no entry at all give
    // the same key.
    FAngles moves;
};

// The name is the suffix of the clip's file and the text that the states and speeds of the figure
// refer to, so a rename has to be made in those places too.
struct SClip {
    const char* name;
    float duration;  // seconds
    bool loop;       // loops wrap from the last key to the first; the others hold their last key
    std::vector<SKey> keys;
};

struct SFigure {
    // The base name starts the animation set's and the clips' file names, the body name is the
    // model's. The list of animations stays empty until Figures() fills it.
    SSampleFigure files;
    // In the order of the figure's joint enum: parents, key entries and the joint numbers of boxes
    // are positions in this list.
    std::vector<SJoint> joints;
    std::vector<SSampleColouredShape> pieces;
    std::vector<SClip> clips;
    std::vector<FmtAmsAttachment> attachments;
    // The clip is given by name and nothing checks it against the clips: a name without a clip
    // would make the animation set point to a file that is not written.
    std::vector<std::pair<std::vector<int>, const char*>> states;  // animation states → clip
    std::map<std::string, float> speeds;                           // distance-driven clips: walk speed
};

// ---- poses ----

using FQuaternion = std::array<float, 4>;  // x, y, z, w

// The Hamilton product: used as a turn of column vectors, b acts first and a second. The order of
// the operands matters.
FQuaternion Multiply(const FQuaternion& a, const FQuaternion& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The key value of a joint turned about x, then y, then z, right-handed. The engine applies a key's rotation
// to row vectors, that is the conjugate of the usual quaternion's turn: the key holds the conjugate.
FQuaternion Turn(const std::array<float, 3>& angles) {
    // A unit quaternion about one coordinate axis holds the sine of half the angle in that axis's
    // place and the cosine in w.
    auto axis = [](int i, float angle) {
        FQuaternion q{0, 0, 0, std::cos(angle / 2)};
        q[size_t(i)] = std::sin(angle / 2);
        return q;
    };
    // The rightmost factor acts first, which gives the order x, y, z.
    const FQuaternion q = Multiply(axis(2, angles[2]), Multiply(axis(1, angles[1]), axis(0, angles[0])));
    // A quarter turn about x is (0.707, 0, 0, 0.707) up to here and leaves as (−0.707, 0, 0,
    // 0.707). Zero angles give the identity either way.
    return {-q[0], -q[1], -q[2], q[3]};
}

// Catmull-Rom tangents per unit of normalised time; a loop's neighbours wrap, a clip's ends hold still.
std::vector<std::array<float, 4>> Tangents(const std::vector<float>& times,
                                           const std::vector<std::array<float, 4>>& values, bool loop) {
    const size_t n = values.size();
    // Starts at zero, so the keys skipped below keep a flat tangent.
    std::vector<std::array<float, 4>> tangents(n, std::array<float, 4>{});
    for (size_t k = 0; k < n; ++k) {
        if (!loop && (k == 0 || k + 1 == n)) continue;
        // Adding n before taking 1 away keeps the unsigned index from wrapping below zero at the
        // first key.
        const size_t before = (k + n - 1) % n, after = (k + 1) % n;
        float t0 = times[before], t1 = times[after];
        // A neighbour reached by wrapping belongs to the cycle before or after, so its time shifts
        // by one whole cycle. With keys at 0, 0.25, 0.5 and 0.75, the first key's neighbours lie
        // at 0.75 − 1 = −0.25 and 0.25, a span of 0.5; without the shift the span would be
        // negative.
        if (before >= k) t0 -= 1.0f;
        if (after <= k) t1 += 1.0f;
        // A lone key has no neighbours but itself, and keys at one time would divide by zero: both
        // keep the zero tangent.
        if (n < 2 || t1 <= t0) continue;
        for (int c = 0; c < 4; ++c)
            tangents[k][size_t(c)] = (values[after][size_t(c)] - values[before][size_t(c)]) / (t1 - t0);
    }
    return tangents;
}

// Writes two tracks a joint, moves then turns, with a value at every key time of the clip, also
// for joints that no key names. The tracks lie one after another in shared arrays of times and
// keys, and each track record says where its part starts and how long it is.
std::string Animation(const SFigure& figure, const SClip& clip) {
    FmtSka ska;
    ska.duration = clip.duration;
    ska.addressMode = clip.loop ? 1 : 0;
    ska.interpolation = 2;
    std::vector<float> times;
    for (const SKey& key : clip.keys) times.push_back(key.time);
    for (size_t j = 0; j < figure.joints.size(); ++j) {
        const SJoint& joint = figure.joints[j];
        // With every bind rotation the identity, the offset from the parent is a plain difference
        // of model places: the left forearm gets 1.18 − 1.47 = −0.29 in y. The root has no parent
        // and keeps its model place.
        const SJoint* parent = joint.parent >= 0 ? &figure.joints[size_t(joint.parent)] : nullptr;
        std::vector<std::array<float, 4>> moves, turns;
        for (const SKey& key : clip.keys) {
            // The bind place relative to the parent, moved by the key.
            std::array<float, 4> t{joint.x - (parent ? parent->x : 0.0f),
                                   joint.y - (parent ? parent->y : 0.0f),
                                   joint.z - (parent ? parent->z : 0.0f), 0.0f};
            if (const auto it = key.moves.find(int(j)); it != key.moves.end())
                for (int c = 0; c < 3; ++c) t[size_t(c)] += it->second[size_t(c)];
            moves.push_back(t);
            const auto it = key.turns.find(int(j));
            FQuaternion q = Turn(it != key.turns.end() ? it->second : std::array<float, 3>{});
            // The short way from the key before.
            if (!turns.empty()) {
                // A quaternion and its negative are the same turn, but blending between two of
                // opposite sign runs the long way round. The sign has to be settled before the
                // tangents are taken, as they are differences of these same values.
                const auto& p = turns.back();
                if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0)
                    for (float& c : q) c = -c;
            }
            turns.push_back(q);
        }
        // Tracks find their joint by the hash of its name, not by index; the skeleton's table is
        // ordered by the same hash.
        const uint32_t name = FmtCrc32(joint.name);
        for (const auto& [slot, values] : {std::pair{0u, &moves}, {1u, &turns}}) {
            // The track's start is the number of times stored so far, so the record has to be made
            // before its keys are added. A four-key clip's first joint has its moves at 0 to 3 and
            // its turns at 4 to 7.
            ska.tracks.push_back(
                FmtSkaTrack{uint32_t(ska.times.size()), uint32_t(values->size()), slot, name});
            const auto tangents = Tangents(times, *values, clip.loop);
            for (size_t k = 0; k < values->size(); ++k) {
                ska.times.push_back(times[k]);
                ska.keys.push_back(FmtSkaKey{(*values)[k], tangents[k]});
            }
        }
    }
    return FmtWriteSka(ska);
}

// The skeleton's matrices are the inverse bind poses: each joint's a move back from its bind place.
std::string Skeleton(const std::vector<SJoint>& joints) {
    // The joint table is sorted by name hash; a joint's record index is its place there.
    std::vector<size_t> order(joints.size());
    for (size_t j = 0; j < joints.size(); ++j) order[j] = j;
    // Sorts indices rather than the joints themselves, because parents and vertex joints refer to
    // the joints by their original positions.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return FmtCrc32(joints[a].name) < FmtCrc32(joints[b].name); });
    FmtSkeleton skeleton;
    skeleton.joints.resize(joints.size());
    for (size_t place = 0; place < order.size(); ++place) {
        const SJoint& joint = joints[order[place]];
        // Written at the joint's own index, while the loop runs over the sorted places; the record
        // number links the two orders.
        FmtSkeletonJoint& out = skeleton.joints[order[place]];
        out.parent = joint.parent;
        out.record = uint32_t(place);
        // Three rows of an identity rotation and a fourth with the move. Negating the place is the
        // whole inverse only because the bind pose has no rotation; a turned bind pose would need
        // its rotation inverted as well.
        out.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, -joint.x, -joint.y, -joint.z};
    }
    for (size_t j = 0; j < joints.size(); ++j) skeleton.records.push_back({joints[j].name, uint32_t(j), {}});
    return FmtSkeletonBlob(skeleton);
}

// The mesh and the joint map go by piece, while geometry, box tree and skin info come from one
// joined shape, so the three describe the same vertices in the same order.
SSampleModel SkinnedModel(const std::vector<SJoint>& joints,
                          const std::vector<SSampleColouredShape>& pieces) {
    const CSampleShape joined = SampleJoinedShape(pieces);
    SSampleModel model;
    model.meshFile = SampleSkinnedMeshFile(pieces);
    model.geometry = SampleGeoMesh(joined);
    model.geometryTree = SampleObbTree(joined);
    model.skeleton = Skeleton(joints);
    model.skinInfo = SampleSkinInfo(joined);
    // Each piece draws with the whole skeleton as its palette: a vertex's joint is its palette index.
    std::vector<uint16_t> palette;
    // An identity palette: entry j is joint j, which lets the joint numbers stored with the boxes
    // serve unchanged.
    for (size_t j = 0; j < joints.size(); ++j) palette.push_back(uint16_t(j));
    // One copy a piece, so the count has to follow the pieces: the worker has five body pieces and
    // the hammer, hence six palettes of 13 joints.
    model.jointMap = FmtJointMapBlob(std::vector<std::vector<uint16_t>>(pieces.size(), palette));
    return model;
}

// Makes one animation entry for each state, so states that share a clip name the same file: the
// worker's states 1 and 14 both play the walk.
std::string AnimationSet(const SFigure& figure) {
    FmtAnimationSet set;
    set.attachments = figure.attachments;
    for (const auto& [states, clip] : figure.states) {
        for (int state : states) {
            FmtAmsAnimation animation;
            animation.job = state;
            // Clips without a speed leave the distance at its default.
            if (const auto it = figure.speeds.find(clip); it != figure.speeds.end())
                animation.distance = it->second;
            animation.variants = {{100, figure.files.base + "_" + clip + ".ska"}};
            set.animations.push_back(animation);
        }
    }
    // The hit clip belongs to no state and is reached through this emote alone. The entry is
    // written for every figure, so each has to have a clip of that name.
    set.emotes = {{"hit", figure.files.base + "_hit.ska"}};
    return FmtWriteAnimationSet(set);
}

// ---- the humanoid: worker and hero ----

enum EHuman {
    // The order has to match HumanJoints() line for line. A joint added to one list and not the
    // other would shift the later turns and boxes onto the wrong joints.
    Pelvis,
    Spine,
    Head,
    UpperArmL,
    ForearmL,
    HandL,
    UpperArmR,
    ForearmR,
    HandR,
    ThighL,
    ShinL,
    ThighR,
    ShinR
};

// The arms and legs hang straight down along y. A negative turn about x therefore swings a limb
// forward to +z, while a positive one bends a knee backwards or leans the upright spine forwards;
// the clips rely on these signs.
std::vector<SJoint> HumanJoints() {
    return {{"pelvis", -1, 0, 0.95f, 0},
            {"spine", Pelvis, 0, 1.1f, 0},
            {"head", Spine, 0, 1.5f, 0},
            {"upperarm_l", Spine, 0.24f, 1.47f, 0},
            {"forearm_l", UpperArmL, 0.24f, 1.18f, 0},
            {"hand_l", ForearmL, 0.24f, 0.93f, 0},
            {"upperarm_r", Spine, -0.24f, 1.47f, 0},
            {"forearm_r", UpperArmR, -0.24f, 1.18f, 0},
            {"hand_r", ForearmR, -0.24f, 0.93f, 0},
            {"thigh_l", Pelvis, 0.1f, 0.92f, 0},
            {"shin_l", ThighL, 0.1f, 0.5f, 0},
            {"thigh_r", Pelvis, -0.1f, 0.92f, 0},
            {"shin_r", ThighR, -0.1f, 0.5f, 0}};
}

// The hair colour is read only for a body with a head; the hero passes an empty one.
struct SHumanColours {
    std::array<float, 3> skin, shirt, trousers, boots, hair;
};

// The body in pieces of one colour; `head` false leaves the head and hair out (a head of its own).
std::vector<SSampleColouredShape> HumanBody(const SHumanColours& c, bool head) {
    CSampleShape skin, shirt, trousers, boots, hair;
    shirt.Joint(Spine).Box(-0.2f, 1.02f, -0.12f, 0.2f, 1.5f, 0.12f);
    trousers.Joint(Pelvis).Box(-0.18f, 0.84f, -0.11f, 0.18f, 1.04f, 0.11f);
    if (head) {
        skin.Joint(Head)
            .Box(-0.11f, 1.52f, -0.11f, 0.11f, 1.78f, 0.11f)
            .Box(-0.025f, 1.6f, 0.11f, 0.025f, 1.66f, 0.15f);
        hair.Joint(Head).Box(-0.12f, 1.72f, -0.13f, 0.12f, 1.82f, 0.12f);
    }
    for (float side : {1.0f, -1.0f}) {
        const bool left = side > 0;
        // On the right side x0 is −0.19 and x1 is −0.29, so the order of the two turns round; the
        // min and max below put the lower corner first again. The middle, 0.24, is the x of the
        // arm joints.
        const float x0 = side * 0.19f, x1 = side * 0.29f;
        shirt.Joint(uint8_t(left ? UpperArmL : UpperArmR))
            .Box(std::min(x0, x1), 1.18f, -0.06f, std::max(x0, x1), 1.5f, 0.06f);
        skin.Joint(uint8_t(left ? ForearmL : ForearmR))
            .Box(std::min(x0, x1) + 0.005f, 0.94f, -0.05f, std::max(x0, x1) - 0.005f, 1.19f, 0.05f);
        skin.Joint(uint8_t(left ? HandL : HandR))
            .Box(std::min(x0, x1) + 0.01f, 0.83f, -0.045f, std::max(x0, x1) - 0.01f, 0.94f, 0.045f);
        const float l0 = side * 0.03f, l1 = side * 0.17f;
        trousers.Joint(uint8_t(left ? ThighL : ThighR))
            .Box(std::min(l0, l1), 0.5f, -0.075f, std::max(l0, l1), 0.92f, 0.075f);
        trousers.Joint(uint8_t(left ? ShinL : ShinR))
            .Box(std::min(l0, l1) + 0.01f, 0.09f, -0.065f, std::max(l0, l1) - 0.01f, 0.52f, 0.065f);
        // There is no foot joint: the boot moves with the shin, its longer end (0.15 against 0.08)
        // towards the front.
        boots.Joint(uint8_t(left ? ShinL : ShinR))
            .Box(std::min(l0, l1), 0, -0.08f, std::max(l0, l1), 0.1f, 0.15f);
    }
    std::vector<SSampleColouredShape> pieces = {{skin, c.skin[0], c.skin[1], c.skin[2]},
                                                {shirt, c.shirt[0], c.shirt[1], c.shirt[2]},
                                                {trousers, c.trousers[0], c.trousers[1], c.trousers[2]},
                                                {boots, c.boots[0], c.boots[1], c.boots[2]}};
    // Without the head no box goes into the hair, so the piece is left out rather than added
    // empty. The skin piece still holds forearms and hands.
    if (head) pieces.push_back({hair, c.hair[0], c.hair[1], c.hair[2]});
    return pieces;
}

// Left and right swapped, for the second half of a stride.
FAngles Mirror(const FAngles& angles) {
    // Holds both directions, so one lookup swaps either side; joints in the middle are not listed
    // and keep their number. The left thigh's −0.45 becomes the right thigh's −0.45.
    static const std::map<int, int> kSides = {
        {UpperArmL, UpperArmR}, {ForearmL, ForearmR}, {HandL, HandR}, {ThighL, ThighR}, {ShinL, ShinR},
        {UpperArmR, UpperArmL}, {ForearmR, ForearmL}, {HandR, HandL}, {ThighR, ThighL}, {ShinR, ShinL}};
    FAngles out;
    for (const auto& [joint, a] : angles) {
        const auto it = kSides.find(joint);
        // Turns about y and z change sign with the side.
        out[it == kSides.end() ? joint : it->second] = {a[0], -a[1], -a[2]};
    }
    return out;
}

// A fall held at its end: `count` keys from u = 0 to 1, each made by `key` (u, and u eased in and out).
template <typename FKey>
std::vector<SKey> Fall(int count, FKey key) {
    std::vector<SKey> keys;
    for (int i = 0; i < count; ++i) {
        const float u = float(i) / float(count - 1);
        // The easing is flat at both ends: 0.25 becomes 0.0625 × 2.5 = 0.156, and 0.5 stays 0.5.
        keys.push_back(key(u, u * u * (3 - 2 * u)));
    }
    return keys;
}

// A stride: the left leg forward at 0, passing at a quarter, the right forward at half.
std::vector<SKey> Stride(float leg, float knee, float arm, float lean, float bob) {
    // Each arm swings against the leg of its side: the left leg goes forward by a negative turn
    // while the left arm goes back by a positive one.
    const FAngles reach = {
        {ThighL, {-leg, 0, 0}},    {ThighR, {leg, 0, 0}},           {ShinL, {0.1f * knee, 0, 0}},
        {ShinR, {knee, 0, 0}},     {UpperArmL, {arm, 0, 0}},        {UpperArmR, {-arm, 0, 0}},
        {ForearmL, {-0.2f, 0, 0}}, {ForearmR, {-0.2f - arm, 0, 0}}, {Spine, {lean, 0.08f, 0}}};
    // The right leg is the one travelling forward here, its knee bent most (1.6 × 0.35 = 0.56 at a
    // walk). The left leg is not named and so stands straight.
    const FAngles pass = {{ShinR, {1.6f * knee, 0, 0}},
                          {ThighR, {-0.3f * leg, 0, 0}},
                          {ForearmL, {-0.2f, 0, 0}},
                          {ForearmR, {-0.2f, 0, 0}},
                          {Spine, {lean, 0, 0}}};
    // The body is lowest with the legs apart and highest as they pass. These are moves of the
    // root, so the whole figure goes with them.
    const FAngles low = {{Pelvis, {0, -bob, 0}}}, high = {{Pelvis, {0, bob, 0}}};
    // There is no key at 1: the loop runs from 0.75 back to the first key, which is the same pose.
    // The bob is the same for both sides and is not mirrored.
    return {{0.0f, reach, low}, {0.25f, pass, high}, {0.5f, Mirror(reach), low}, {0.75f, Mirror(pass), high}};
}

// The attack and the hit begin and end on empty keys, that is in the bind pose; the looped clips
// leave out the closing key, and the fall ends lying down.
std::vector<SClip> HumanClips(bool caster) {
    std::vector<SClip> clips = {
        {"idle",
         2.0f,
         true,
         {{0.0f, {{Spine, {0.02f, 0, 0}}, {UpperArmL, {0, 0, 0.06f}}, {UpperArmR, {0, 0, -0.06f}}}, {}},
          {0.25f, {{Head, {0, 0.25f, 0}}, {Spine, {0.04f, 0, 0}}}, {{Pelvis, {0, 0.008f, 0}}}},
          {0.5f, {{Spine, {0.02f, 0, 0}}, {UpperArmL, {0, 0, 0.03f}}, {UpperArmR, {0, 0, -0.03f}}}, {}},
          {0.75f, {{Head, {0.05f, -0.25f, 0}}, {Spine, {0.0f, 0, 0}}}, {{Pelvis, {0, 0.008f, 0}}}}}},
        {"walk", 1.0f, true, Stride(0.45f, 0.35f, 0.35f, 0.05f, 0.03f)},
        {"run", 0.6f, true, Stride(0.8f, 0.9f, 0.7f, 0.25f, 0.06f)},
        {"attack",
         1.0f,
         false,
         {{0.0f, {}, {}},
          {0.35f,
           {{UpperArmR, {-2.6f, 0, 0.2f}},
            {ForearmR, {-0.6f, 0, 0}},
            {Spine, {-0.15f, 0.3f, 0}},
            {ThighL, {-0.3f, 0, 0}}},
           {}},
          {0.55f,
           {{UpperArmR, {-0.4f, 0, 0}},
            {ForearmR, {-0.1f, 0, 0}},
            {Spine, {0.35f, -0.2f, 0}},
            {ThighL, {-0.4f, 0, 0}},
            {ShinL, {0.3f, 0, 0}}},
           {{Pelvis, {0, -0.06f, 0}}}},
          {1.0f, {}, {}}}},
        {"hit",
         0.6f,
         false,
         {{0.0f, {}, {}},
          {0.25f,
           {{Spine, {-0.35f, 0, 0.1f}},
            {Head, {-0.35f, 0, 0}},
            {UpperArmL, {0.4f, 0, 0.5f}},
            {UpperArmR, {0.4f, 0, -0.5f}}},
           {{Pelvis, {0, 0, -0.08f}}}},
          {1.0f, {}, {}}}},
        {"die", 1.6f, false,
         Fall(9,
              [](float u, float s) {
                  // Toppling backwards about the feet: the pelvis sinks as far as the straight legs let it.
                  const float turn = -1.45f * s, bend = 0.3f * std::sin(3.1415927f * u);
                  // The turn sits on the root and carries the whole body. At the end the sink is
                  // 0.8 × (1 − cos 1.45) ≈ 0.70, below the limit of 0.76, which leaves the pelvis
                  // about 0.25 above the ground. The bend is zero at both ends and largest, 0.3,
                  // halfway.
                  return SKey{u,
                              {{Pelvis, {turn, 0, 0}},
                               {Spine, {bend, 0, 0}},
                               {Head, {bend, 0.4f * s, 0}},
                               {UpperArmL, {-0.8f * bend, 0, 0.9f * s}},
                               {UpperArmR, {-0.8f * bend, 0, -0.9f * s}},
                               {ShinL, {0.2f * s, 0, 0}}},
                              {{Pelvis, {0, -std::min(0.76f, 0.8f * (1 - std::cos(turn))), 0}}}};
              })},
    };
    // The choice has to agree with the states: the hero names "cast", the worker "work". Both are
    // loops of two keys, where the key before and the key after are the same one, so the tangents
    // are zero and the motion eases at each end.
    if (caster)
        clips.push_back({"cast",
                         1.2f,
                         true,
                         {{0.0f, {{UpperArmL, {-0.4f, 0, 0.3f}}, {UpperArmR, {-0.4f, 0, -0.3f}}}, {}},
                          {0.5f,
                           {{UpperArmL, {-2.4f, 0, 0.4f}},
                            {UpperArmR, {-2.4f, 0, -0.4f}},
                            {Spine, {-0.15f, 0, 0}},
                            {Head, {-0.3f, 0, 0}}},
                           {}}}});
    else
        clips.push_back({"work",
                         1.2f,
                         true,
                         {{0.0f,
                           {{UpperArmR, {-2.3f, 0, 0}},
                            {UpperArmL, {-1.9f, 0, 0}},
                            {ForearmR, {-0.3f, 0, 0}},
                            {Spine, {-0.1f, 0, 0}}},
                           {}},
                          {0.45f,
                           {{UpperArmR, {-0.6f, 0, 0}},
                            {UpperArmL, {-0.5f, 0, 0}},
                            {Spine, {0.45f, 0, 0}},
                            {ThighL, {-0.3f, 0, 0}},
                            {ShinL, {0.4f, 0, 0}}},
                           {{Pelvis, {0, -0.08f, 0}}}}}});
    return clips;
}

// Bound to joints by name, with offsets from the joint: the pelvis lies at 0.95, so −0.95 puts the
// feet point on the ground, and the health bar comes to 1.5 + 0.45 = 1.95, above the hair. The
// names have to be those in HumanJoints().
std::vector<FmtAmsAttachment> HumanAttachments() {
    return {{"HealthBar", "head", 0, 0.45f, 0},
            {"LeftHand", "hand_l", 0, -0.05f, 0},
            {"RightHand", "hand_r", 0, -0.05f, 0},
            {"Shield", "forearm_l", 0.08f, 0, 0},
            {"Head", "head", 0, 0.15f, 0},
            {"Pelvis", "pelvis"},
            {"Chest", "spine", 0, 0.2f, 0.12f},
            {"A_Head", "head", 0, 0.32f, 0},
            {"SpellCast", "hand_r"},
            {"SpellHit", "spine", 0, 0.2f, 0},
            {"SpellHitFeet", "pelvis", 0, -0.95f, 0},
            {"SpellCastHand_R", "hand_r"},
            {"SpellCastHand_L", "hand_l"}};
}

SFigure Worker() {
    SFigure f;
    f.files = {sample::kWorkerFigure, sample::kWorkerFigure, {}};
    f.joints = HumanJoints();
    f.pieces = HumanBody({{0.85f, 0.65f, 0.5f},
                          {0.55f, 0.4f, 0.2f},
                          {0.3f, 0.3f, 0.25f},
                          {0.25f, 0.15f, 0.1f},
                          {0.35f, 0.22f, 0.1f}},
                         true);
    // A hammer hanging from the right hand, its head at the knee.
    CSampleShape hammer;
    // The shaft is centred on x = −0.24, the place of the right hand's joint, and reaches up into
    // the hand's box, so the hammer follows the hand without a joint of its own.
    hammer.Joint(HandR)
        .Box(-0.26f, 0.5f, -0.02f, -0.22f, 0.88f, 0.02f)
        .Box(-0.27f, 0.42f, -0.1f, -0.21f, 0.52f, 0.1f);
    f.pieces.push_back({hammer, 0.45f, 0.45f, 0.5f});
    f.clips = HumanClips(false);
    f.attachments = HumanAttachments();
    f.states = {{{0, 23, 25}, "idle"},       {{1, 14}, "walk"},      {{2}, "run"},
                {{8, 10, 11, 15}, "attack"}, {{4, 5, 6, 7}, "work"}, {{12}, "die"}};
    // The keys are clip names; a name spelt differently would be passed over silently and the clip
    // would get no distance.
    f.speeds = {{"walk", 1.6f}, {"run", 4.2f}};
    return f;
}

// The hero: the body without a head (the head record's own mesh shares its skeleton).
SFigure Hero() {
    SFigure f;
    // Model and animations have different base names here, where the worker and the wolf use one
    // for both.
    f.files = {sample::kHeroFigure, sample::kHeroBody, {}};
    f.joints = HumanJoints();
    f.pieces = HumanBody(
        {{0.9f, 0.72f, 0.58f}, {0.2f, 0.3f, 0.65f}, {0.55f, 0.5f, 0.45f}, {0.2f, 0.15f, 0.12f}, {}}, false);
    CSampleShape belt;
    // Slightly deeper than the shirt (0.125 against 0.12), so the two surfaces do not coincide in
    // front and behind.
    belt.Joint(Pelvis).Box(-0.19f, 1.0f, -0.125f, 0.19f, 1.07f, 0.125f);
    f.pieces.push_back({belt, 0.45f, 0.3f, 0.1f});
    f.clips = HumanClips(true);
    f.attachments = HumanAttachments();
    f.states = {{{0, 25}, "idle"},          {{1}, "walk"}, {{2}, "run"}, {{8, 10, 11, 15, 27, 29}, "attack"},
                {{18, 19, 20, 26}, "cast"}, {{12}, "die"}};
    f.speeds = {{"walk", 1.7f}, {"run", 4.5f}};
    return f;
}

// The boxes are placed in the body's model space and numbered for HumanJoints(), so the head fits
// the headless body only with that skeleton. The skin colour repeats the hero's, and the two have
// to be changed together.
std::vector<SSampleColouredShape> HeroHead() {
    CSampleShape skin, hair;
    skin.Joint(Head)
        .Box(-0.11f, 1.52f, -0.11f, 0.11f, 1.78f, 0.11f)
        .Box(-0.025f, 1.6f, 0.11f, 0.025f, 1.66f, 0.15f);
    hair.Joint(Head)
        .Box(-0.12f, 1.7f, -0.13f, 0.12f, 1.83f, 0.12f)
        .Box(-0.12f, 1.5f, -0.13f, 0.12f, 1.7f, -0.09f);
    return {{skin, 0.9f, 0.72f, 0.58f}, {hair, 0.75f, 0.6f, 0.2f}};
}

// ---- the wolf ----

enum EWolf {
    // As with the human, the order has to match WolfJoints() line for line.
    Body,
    Chest,
    // The enums are unscoped and share one namespace, where the human already has a Head.
    WolfHead,
    Jaw,
    Tail,
    FrontLegL,
    FrontPawL,
    FrontLegR,
    FrontPawR,
    HindLegL,
    HindPawL,
    HindLegR,
    HindPawR
};

// The front legs hang from the chest and the hind legs from the body, so rearing the chest lifts
// the front legs and leaves the hind ones.
std::vector<SJoint> WolfJoints() {
    return {{"body", -1, 0, 0.62f, -0.2f},
            {"chest", Body, 0, 0.66f, 0.25f},
            {"head", Chest, 0, 0.8f, 0.48f},
            {"jaw", WolfHead, 0, 0.76f, 0.62f},
            {"tail", Body, 0, 0.7f, -0.5f},
            {"front_leg_l", Chest, 0.13f, 0.58f, 0.3f},
            {"front_paw_l", FrontLegL, 0.13f, 0.3f, 0.3f},
            {"front_leg_r", Chest, -0.13f, 0.58f, 0.3f},
            {"front_paw_r", FrontLegR, -0.13f, 0.3f, 0.3f},
            {"hind_leg_l", Body, 0.13f, 0.58f, -0.32f},
            {"hind_paw_l", HindLegL, 0.13f, 0.3f, -0.32f},
            {"hind_leg_r", Body, -0.13f, 0.58f, -0.32f},
            {"hind_paw_r", HindLegR, -0.13f, 0.3f, -0.32f}};
}

std::vector<SSampleColouredShape> WolfBody() {
    CSampleShape fur, dark, pale, eyes;
    fur.Joint(Body).Box(-0.15f, 0.5f, -0.52f, 0.15f, 0.76f, 0.06f);
    fur.Joint(Chest).Box(-0.17f, 0.48f, 0.04f, 0.17f, 0.82f, 0.44f);
    fur.Joint(WolfHead).Box(-0.12f, 0.72f, 0.42f, 0.12f, 0.94f, 0.66f);
    dark.Joint(WolfHead)
        .Box(-0.07f, 0.76f, 0.66f, 0.07f, 0.86f, 0.86f)
        .Box(-0.03f, 0.84f, 0.84f, 0.03f, 0.88f, 0.88f);
    dark.Joint(WolfHead)
        .Box(0.04f, 0.94f, 0.48f, 0.11f, 1.06f, 0.54f)
        .Box(-0.11f, 0.94f, 0.48f, -0.04f, 1.06f, 0.54f);
    eyes.Joint(WolfHead)
        .Box(0.05f, 0.84f, 0.66f, 0.1f, 0.88f, 0.68f)
        .Box(-0.1f, 0.84f, 0.66f, -0.05f, 0.88f, 0.68f);
    pale.Joint(Jaw).Box(-0.06f, 0.7f, 0.62f, 0.06f, 0.76f, 0.84f);
    pale.Joint(Chest).Box(-0.12f, 0.46f, 0.2f, 0.12f, 0.5f, 0.42f);
    fur.Joint(Tail).Box(-0.045f, 0.62f, -0.92f, 0.045f, 0.71f, -0.5f);
    pale.Joint(Tail).Box(-0.04f, 0.62f, -1.0f, 0.04f, 0.7f, -0.92f);
    // The x and z repeat the leg joints of WolfJoints(): moving a leg there without changing it
    // here would let it turn about a point outside its box.
    const struct {
        int leg, paw;
        float x, z;
    } legs[] = {{FrontLegL, FrontPawL, 0.13f, 0.3f},
                {FrontLegR, FrontPawR, -0.13f, 0.3f},
                {HindLegL, HindPawL, 0.13f, -0.32f},
                {HindLegR, HindPawR, -0.13f, -0.32f}};
    for (const auto& l : legs) {
        // The leg box ends at 0.28 and the paw's starts at 0.3, so they overlap around the paw
        // joint at 0.3.
        fur.Joint(uint8_t(l.leg)).Box(l.x - 0.055f, 0.28f, l.z - 0.06f, l.x + 0.055f, 0.62f, l.z + 0.06f);
        dark.Joint(uint8_t(l.paw)).Box(l.x - 0.045f, 0.04f, l.z - 0.045f, l.x + 0.045f, 0.3f, l.z + 0.045f);
        dark.Joint(uint8_t(l.paw)).Box(l.x - 0.05f, 0, l.z - 0.05f, l.x + 0.05f, 0.05f, l.z + 0.09f);
    }
    return {{fur, 0.5f, 0.5f, 0.52f},
            {dark, 0.25f, 0.24f, 0.25f},
            {pale, 0.8f, 0.78f, 0.72f},
            {eyes, 1.0f, 0.8f, 0.1f}};
}

// Diagonal legs together at a walk; both fronts against both hinds at a run.
std::vector<SKey> Gait(float swing, bool gallop, float bob) {
    const float s = swing, k = 0.5f * swing;
    const FAngles a =
        gallop ? FAngles{{FrontLegL, {-s, 0, 0}}, {FrontLegR, {-s, 0, 0}}, {HindLegL, {s, 0, 0}},
                         {HindLegR, {s, 0, 0}},   {Chest, {0.1f, 0, 0}},   {WolfHead, {-0.1f, 0, 0}}}
               : FAngles{{FrontLegL, {-s, 0, 0}}, {HindLegR, {-s, 0, 0}},  {FrontLegR, {s, 0, 0}},
                         {HindLegL, {s, 0, 0}},   {FrontPawR, {-k, 0, 0}}, {HindPawL, {k, 0, 0}},
                         {Tail, {0, 0.15f, 0}}};
    FAngles b;
    // The opposite half of the gait keeps the joints and reverses their turns, where the human
    // stride swaps the sides. At a walk the left front leg goes from −0.4 at time 0 to 0.4 at time
    // 0.5.
    for (const auto& [joint, angles] : a) b[joint] = {-angles[0], -angles[1], angles[2]};
    if (gallop) b[Chest] = {-0.1f, 0, 0}, b[WolfHead] = {0.1f, 0, 0};
    const FAngles up = {{Body, {0, bob, 0}}}, down = {};
    // The quarter keys name no turns: the legs pass through the bind pose there while the body is
    // raised.
    return {{0.0f, a, down}, {0.25f, {}, up}, {0.5f, b, down}, {0.75f, {}, up}};
}

std::vector<SClip> WolfClips() {
    return {
        {"idle",
         2.4f,
         true,
         {{0.0f, {{Tail, {0, 0.35f, 0}}, {WolfHead, {0, 0.15f, 0}}}, {}},
          {0.25f, {{Tail, {0, -0.35f, 0}}, {Jaw, {0.2f, 0, 0}}}, {{Chest, {0, 0.012f, 0}}}},
          {0.5f, {{Tail, {0, 0.35f, 0}}, {WolfHead, {0.1f, -0.2f, 0}}}, {}},
          {0.75f, {{Tail, {0, -0.35f, 0}}, {Jaw, {0.2f, 0, 0}}}, {{Chest, {0, 0.012f, 0}}}}}},
        {"walk", 0.9f, true, Gait(0.4f, false, 0.02f)},
        {"run", 0.55f, true, Gait(0.75f, true, 0.06f)},
        {"attack",
         0.9f,
         false,
         {{0.0f, {}, {}},
          {0.3f,
           {{Chest, {-0.25f, 0, 0}},
            {WolfHead, {-0.3f, 0, 0}},
            {HindLegL, {-0.3f, 0, 0}},
            {HindLegR, {-0.3f, 0, 0}}},
           {{Body, {0, -0.08f, -0.05f}}}},
          {0.5f,
           {{WolfHead, {0.35f, 0, 0}},
            {Jaw, {0.7f, 0, 0}},
            {FrontLegL, {-0.6f, 0, 0}},
            {FrontLegR, {-0.6f, 0, 0}}},
           {{Body, {0, 0.04f, 0.3f}}}},
          {1.0f, {}, {}}}},
        {"hit",
         0.5f,
         false,
         {{0.0f, {}, {}},
          {0.3f,
           {{WolfHead, {-0.45f, 0.2f, 0}}, {Chest, {-0.15f, 0, 0}}, {Tail, {0.5f, 0, 0}}},
           {{Body, {0, 0, -0.12f}}}},
          {1.0f, {}, {}}}},
        {"die", 1.4f, false,
         Fall(9,
              [](float u, float s) {
                  // Rolling onto the side: the body sinks as far as the legs on the ground side let it.
                  const float roll = 1.5f * s;
                  // The sink follows from the roll. Standing, 0.6 − 0.62 is below zero and counts
                  // as 0; at the full roll of 1.5 it is 0.6 − 0.130 − 0.044 ≈ 0.43, which the
                  // limit below cuts to 0.4, leaving the body at 0.22. The roll is towards −x, so
                  // the left legs, which spread, are the upper ones.
                  const float sink = std::max(0.0f, 0.6f - 0.13f * std::sin(roll) - 0.62f * std::cos(roll));
                  return SKey{u,
                              {{Body, {0, 0, roll}},
                               {WolfHead, {0.4f * std::sin(3.1415927f * u), 0, 0.2f * s}},
                               {Tail, {0.3f * s, 0, 0}},
                               {FrontLegL, {-0.3f * s, 0, 0}},
                               {HindLegL, {0.3f * s, 0, 0}}},
                              {{Body, {0, -std::min(0.4f, sink), 0}}}};
              })},
    };
}

SFigure Wolf() {
    SFigure f;
    f.files = {sample::kWolfFigure, sample::kWolfFigure, {}};
    f.joints = WolfJoints();
    f.pieces = WolfBody();
    f.clips = WolfClips();
    // The feet point works as the human's does: the body joint lies at 0.62, so −0.62 reaches the
    // ground.
    f.attachments = {{"HealthBar", "head", 0, 0.4f, 0},
                     {"Head", "head", 0, 0.1f, 0.1f},
                     {"Chest", "chest"},
                     {"Pelvis", "body"},
                     {"SpellHit", "chest", 0, 0.1f, 0},
                     {"SpellHitFeet", "body", 0, -0.62f, 0}};
    f.states = {{{0, 25}, "idle"}, {{1}, "walk"}, {{2}, "run"}, {{8, 10, 11, 15}, "attack"}, {{12}, "die"}};
    f.speeds = {{"walk", 1.4f}, {"run", 5.0f}};
    return f;
}

// Front to back: places, shapes, offsets and moves change sign in z; turns about x and y change sign.
void MirrorZ(std::vector<SJoint>& joints, std::vector<SSampleColouredShape>& pieces) {
    for (SJoint& joint : joints) joint.z = -joint.z;
    for (SSampleColouredShape& piece : pieces) piece.shape.MirrorZ();
}

// Mirrors a figure in place, so it has to run exactly once, before anything is written: a second
// run would turn the figure back. Skeleton and clips both read the joints' places, so mirroring
// after one of them was made would set them apart.
void MirrorZ(SFigure& figure) {
    MirrorZ(figure.joints, figure.pieces);
    for (FmtAmsAttachment& a : figure.attachments) a.z = -a.z;
    for (SClip& clip : figure.clips)
        for (SKey& key : clip.keys) {
            // A mirror in z leaves turns within the x-y plane alone and reverses the others. A
            // thigh at −0.45 swings towards +z; at 0.45 it swings towards −z, which is forward
            // after the mirroring.
            for (auto& [joint, a] : key.turns) a[0] = -a[0], a[1] = -a[1];
            for (auto& [joint, m] : key.moves) m[2] = -m[2];
        }
}

// Builds the figures anew at each call, so the caller gets copies that are mirrored once.
std::vector<SFigure> Figures() {
    std::vector<SFigure> figures = {Worker(), Wolf(), Hero()};
    for (SFigure& f : figures) {
        MirrorZ(f);
        // Taken from the clips themselves, so the list names the same animations that
        // SampleWriteFigures() writes.
        for (const SClip& clip : f.clips) f.files.animations.push_back(clip.name);
    }
    return figures;
}
}  // namespace figures
}  // namespace

// Gives the names without writing anything. The hero's separate head is not a figure and does not
// appear here.
std::vector<SSampleFigure> SampleFigures() {
    std::vector<SSampleFigure> out;
    for (const figures::SFigure& f : figures::Figures()) out.push_back(f.files);
    return out;
}

void SampleWriteFigures(CSampleRoot& root) {
    using namespace figures;
    // Writes one model, one animation set and a file for each clip: with seven clips the worker
    // comes to nine files.
    for (const SFigure& f : Figures()) {
        root.Write(f.files.body + ".drs", SampleChunkTree(SkinnedModel(f.joints, f.pieces)));
        root.Write(f.files.base + ".ams", AnimationSet(f));
        // The file name is put together just as AnimationSet() does it; the two have to stay the
        // same for the set to find its clips.
        for (const SClip& clip : f.clips)
            root.Write(f.files.base + "_" + clip.name + ".ska", Animation(f, clip));
    }
    // The joints come fresh from HumanJoints() and face +z, so they are mirrored together with the
    // head. This gives the head the same skeleton as the hero's body, with the same joint names
    // for the tracks to find.
    std::vector<SJoint> joints = HumanJoints();
    std::vector<SSampleColouredShape> head = HeroHead();
    MirrorZ(joints, head);
    root.Write(std::string(sample::kHeroHead) + ".drs", SampleChunkTree(SkinnedModel(joints, head)));
}
