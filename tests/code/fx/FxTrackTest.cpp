/*
 * Checks how a track turns an effect context into a value, and how a node stores and applies its
 * tracks. The dimension picks an input from the context, the mode folds it by the track's length
 * and scales it, and a table of keys interpolates the result. The node tests use an element that
 * records each applied value as text, so that both the values and the order of the calls can be
 * compared. Tracks move into the node by unique_ptr, while raw pointers kept aside serve for
 * identity checks and later edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "FxContext.h"
#include "FxTestKit.h"
#include "FxTrack.h"

namespace {
// With the defaults the input is the current time looped over a length of 1, so a test that gives
// entries alone reads the table at the context's time between 0 and 1. The number of entries also
// matters to a node: several make the track animated, while a single one can leave it constant.
std::unique_ptr<CFxTrackFloat> MakeFloatTrackOf(int32_t id, std::initializer_list<std::pair<float, float>> entries,
                                                int32_t dimension = CFxTrack::TimeAbsolute,
                                                int32_t mode = CFxTrack::Loop, float length = 1.0f) {
    auto track = std::make_unique<CFxTrackFloat>(id);
    for (const auto& [key, value] : entries) track->SetValue(key, value);
    track->SetDimension(dimension);
    track->SetMode(mode);
    track->SetLength(length);
    return track;
}

SFxContext MakeTrackContextAt(float start, float end, float current) {
    SFxContext context;
    context.startTime = start;
    context.endTime = end;
    context.currentTime = current;
    return context;
}
}  // namespace

TEST(FxTrack, EvaluatesInputsThroughModesAndTables) {
    using T = CFxTrack;
    // The entries member only refers to the array behind its braces. That array lives as long as
    // `cases` because the list is initialized in place; a Case copied out of this test would keep
    // a dangling list.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<float, float>> entries;
        int32_t dimension;
        int32_t mode;
        float length;
        SFxContext context;
        float expected;
    };
    const auto at = [](float current) { return MakeTrackContextAt(0.0f, 0.0f, current); };
    // Loop at elapsed 3 with length 2: the remainder 1 divided by 2 reads the table at 0.5. Bounce
    // with length 2 gives 1, 0, 1 at elapsed 0, 1, 2, so one full swing takes one length and
    // starts at the top. Scaled life: (11 - 10) / (14 - 10) = 0.25, then divided by length 2 is
    // 0.125. The signed loop has 2 - 3 = -1 left, which becomes -0.5 and lies halfway between -4
    // and 0.
    const Case cases[] = {
        {"one entry from key 0 holds at 0", {{0, 5}}, T::TimeAbsolute, T::Loop, 1, at(0), 5},
        {"one entry from key 0 holds above", {{0, 5}}, T::TimeAbsolute, T::Clamp, 1, at(7), 5},
        {"below the first key from (0, 0)", {{0.5f, 1}, {1, 3}}, T::TimeAbsolute, T::Loop, 1, at(0.25f), 0.5f},
        {"between keys", {{0.5f, 1}, {1, 3}}, T::TimeAbsolute, T::Loop, 1, at(0.75f), 2},
        {"empty table", {}, T::TimeAbsolute, T::Loop, 1, at(0.5f), 0},
        {"loop length 2 at elapsed 3", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Loop, 2,
         MakeTrackContextAt(10, 20, 13), 0.5f},
        {"bounce at 0", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Bounce, 2, MakeTrackContextAt(10, 20, 10), 1},
        {"bounce at 1", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Bounce, 2, MakeTrackContextAt(10, 20, 11), 0},
        {"bounce at 2", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Bounce, 2, MakeTrackContextAt(10, 20, 12), 1},
        {"clamp at 2", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Clamp, 2, MakeTrackContextAt(10, 20, 12), 1},
        {"clamp past 2", {{0, 0}, {1, 1}}, T::TimeElapsed, T::Clamp, 2, MakeTrackContextAt(10, 20, 19), 1},
        {"clamp below 0 rises to 0", {{0, 0}, {1, 1}}, T::TimeRemaining, T::Clamp, 2,
         MakeTrackContextAt(10, 12, 15), 0},
        {"loop keeps the sign", {{-1, -4}, {0, 0}}, T::TimeRemaining, T::Loop, 2, MakeTrackContextAt(0, 2, 3),
         -2},
        {"scaled life", {{0, 0}, {1, 1}}, T::TimeScaled, T::Loop, 2, MakeTrackContextAt(10, 14, 11), 0.125f},
        {"size", {{0, 0}, {1, 1}}, T::Size, T::Clamp, 4, [] { SFxContext c; c.size = 2; return c; }(), 0.5f},
        {"power", {{0, 0}, {1, 1}}, T::Power, T::Clamp, 4, [] { SFxContext c; c.power = 3; return c; }(), 0.75f},
        {"unknown dimension gives input 0", {{0, 5}, {1, 9}}, 9, T::Loop, 1, at(0.5f), 5},
        // A scaled track without a window, and a track of length 0, stand at input 0 in every mode.
        {"scaled without a window, bounce", {{0, 5}, {1, 9}}, T::TimeScaled, T::Bounce, 1,
         MakeTrackContextAt(3, 3, 4), 5},
        {"length 0, loop", {{0, 5}, {1, 9}}, T::TimeAbsolute, T::Loop, 0, at(0.5f), 5},
        {"length 0, bounce", {{0, 5}, {1, 9}}, T::TimeAbsolute, T::Bounce, 0, at(0.5f), 5},
        {"length 0, clamp", {{0, 5}, {1, 9}}, T::TimeAbsolute, T::Clamp, 0, at(0.5f), 5},
        // An input below a first key 0 (a loop of the time left after the end) takes that key's value, not
        // x / 0.
        {"below a first key 0", {{0, 5}}, T::TimeRemaining, T::Loop, 2, MakeTrackContextAt(0, 2, 3), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto track = MakeFloatTrackOf(5, c.entries, c.dimension, c.mode, c.length);
        const float value = track->GetFloat(c.context);
        // Tells a division by an empty window, a zero length or a zero key span apart from a
        // merely wrong number.
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_FLOAT_EQ(value, c.expected);
    }

    // A vector table interpolates per component; an empty one gives (0, 0, 0).
    CFxTrackVector3 vector(0);
    EXPECT_EQ(vector.GetVector(SFxContext()), CMatVector3());
    vector.SetValue(1.0f, {2, 4, 6});
    // The only key is 1, so 0.5 lies halfway between the implicit (0, 0, 0) at 0 and (2, 4, 6).
    EXPECT_EQ(vector.GetVector(MakeTrackContextAt(0, 0, 0.5f)), CMatVector3(1, 2, 3));

    // An out-of-range mode keeps the previous folding.
    auto kept = MakeFloatTrackOf(5, {{0, 0}, {1, 1}}, CFxTrack::TimeAbsolute, CFxTrack::Clamp, 2);
    // The number 7 is stored and reported, yet clamping goes on: 3 is cut to 2 and divided by 2,
    // which gives 1. Looping would have given 0.5, so the result shows which folding is in force.
    kept->SetMode(7);
    EXPECT_EQ(kept->GetMode(), 7);
    EXPECT_FLOAT_EQ(kept->GetFloat(MakeTrackContextAt(0, 0, 3)), 1.0f);
}

TEST(FxTrack, TableEntriesAndNearValues) {
    CFxTableInterpolateFloat table;
    table.SetValue(0.5f, 1);
    table.SetValue(0.25f, 2);
    float key = -1, value = -1;
    // Entries are ordered by key and not by insertion, so 0.25, set second, is entry 0. An index
    // past the end returns false and leaves both outputs as they were.
    EXPECT_TRUE(table.GetEntry(0, key, value));
    EXPECT_EQ(key, 0.25f);
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(table.GetEntry(2, key, value));
    EXPECT_EQ(key, 0.25f);
    // As a float this key is one step above 0.5, near enough to overwrite the value of the
    // existing entry. A distance of 0.001 is too far, and the value at 0.25 stays 2.
    table.SetValueNear(0.5f + 0.00000005f, 7);
    table.SetValueNear(0.25f + 0.001f, 9);
    EXPECT_EQ(table.GetValue(0.5f), 7);
    EXPECT_EQ(table.GetValue(0.25f), 2);
    // Above a last key 1 the value stays, without dividing by the empty span to the implicit end.
    table.SetValue(1.0f, 3);
    EXPECT_EQ(table.GetValue(2.0f), 3);
}

TEST(FxTrack, RandomInputHoldsForItsLengthAndCopiesContinueTheSequence) {
    auto first = MakeFloatTrackOf(5, {{0, 0}, {1, 1}}, CFxTrack::Random, CFxTrack::Clamp, 0.5f);
    auto second = MakeFloatTrackOf(5, {{0, 0}, {1, 1}}, CFxTrack::Random, CFxTrack::Clamp, 0.5f);
    // A reference generator with the seed and multiplier of a fresh track. The second, discarded
    // draw brings its state to where a track stands after drawing twice.
    CMatRandom expected(1, CFxTrack::kRandomMultiplier);
    const float draw1 = expected.GetFloat();
    expected.GetFloat();

    const float a = first->GetFloat(MakeTrackContextAt(0, 0, 1.0f));
    // The draw is clamped to the length 0.5 and divided by it; the table from (0, 0) to (1, 1)
    // then returns that input unchanged.
    EXPECT_FLOAT_EQ(a, std::min(draw1, 0.5f) / 0.5f);
    EXPECT_EQ(first->GetFloat(MakeTrackContextAt(0, 0, 1.5f)), a);  // moved by 0.5: held
    EXPECT_EQ(first->GetFloat(MakeTrackContextAt(0, 0, 1.25f)), a);
    // The distance counts from the time of the last draw, 1.0, and not from the last call: 1.75 -
    // 1.25 is only 0.5 and would still have held.
    first->GetFloat(MakeTrackContextAt(0, 0, 1.75f));                // moved by 0.75: a new draw
    EXPECT_EQ(first->GetRandom().state, expected.state);

    // A fresh track draws the same sequence; a copy keeps the state but draws anew at once.
    second->GetFloat(MakeTrackContextAt(0, 0, 1.0f));
    // A jump of 4 spans eight lengths but costs a single draw, so the state matches that of
    // `first` after its two draws.
    second->GetFloat(MakeTrackContextAt(0, 0, 5.0f));
    EXPECT_EQ(second->GetRandom().state, first->GetRandom().state);
    CFxTrackFloat copy(*first);
    EXPECT_EQ(copy.GetRandom().state, first->GetRandom().state);
    // The time equals that of the last draw of `first`, so a copy that had taken over the hold
    // would not have drawn here.
    copy.GetFloat(MakeTrackContextAt(0, 0, 1.75f));
    EXPECT_NE(copy.GetRandom().state, first->GetRandom().state);
}

TEST(FxTrack, NodeListsAnimateMultiplyAndApplyConstantsOnce) {
    FxRecordingElement node(nullptr);
    SFxContext context;
    node.SetContext(&context);

    // Two animated Size tracks multiply; one-entry Color is animated, one-entry Alpha is applied at once.
    node.AddTrack(MakeFloatTrackOf(6, {{0, 0.5f}, {1, 0.5f}}));
    // A single entry would normally suit the constant list, but an id that already has an animated
    // track keeps its tracks together there, so that they can be multiplied.
    node.AddTrack(MakeFloatTrackOf(6, {{0, 4}}));  // joins the animated Size
    auto color = std::make_unique<CFxTrackVector3>(4);
    color->SetValue(0, {1, 0.5f, 0.25f});
    node.AddTrack(std::move(color));
    node.AddTrack(MakeFloatTrackOf(5, {{0, 0.75f}}));
    EXPECT_EQ(node.applied, (std::vector<std::string>{"5:0.75"}));
    ASSERT_EQ(node.GetAnimatedTracks().size(), 3u);
    EXPECT_EQ(node.GetAnimatedTracks()[0]->GetParameterId(), 4);
    EXPECT_EQ(node.GetConstantTracks().size(), 1u);

    node.applied.clear();
    node.ApplyTracks();
    node.ApplyTracks();
    // Size comes out once per pass as 0.5 * 4 = 2, not once per track. Both passes give the same
    // calls, and the constant 5 is not repeated.
    EXPECT_EQ(node.applied, (std::vector<std::string>{"4:1,0.5,0.25", "6:2", "4:1,0.5,0.25", "6:2"}));

    // Texture division re-applies the shapes after itself.
    node.AddTrack(MakeFloatTrackOf(42, {{0, 3}}));
    node.AddTrack(MakeFloatTrackOf(24, {{0, 1}}));
    node.AddTrack(MakeFloatTrackOf(41, {{0, 2}}));
    node.applied.clear();
    node.AddTrack(MakeFloatTrackOf(52, {{0, 2}}));
    // The three shapes come back in the order 24, 41, 42, although they were added as 42, 24, 41.
    EXPECT_EQ(node.applied, (std::vector<std::string>{"52:2", "24:1", "41:2", "42:3"}));

    // ApplyAll gives the constant list grouped as the animated one.
    node.applied.clear();
    node.ApplyAll(SFxDescription());
    // Here the constants keep the order they were added in, each appears once, and the animated
    // ids 4 and 6 are left out.
    EXPECT_EQ(node.applied, (std::vector<std::string>{"5:0.75", "42:3", "24:1", "41:2", "52:2"}));
}

TEST(FxTrack, NodeTrackListOperations) {
    FxRecordingElement node(nullptr);
    // Equal ids keep the order they were added in, lower ids go first.
    std::vector<CFxTrack*> added;
    for (int32_t id : {9, 2, 9, 0, 2}) {
        auto track = MakeFloatTrackOf(id, {{0, float(added.size())}, {1, 0}});
        // The pointer must be taken before the move, which leaves `track` null. Comparing it later
        // shows that the node keeps the same object.
        added.push_back(track.get());
        node.AddTrack(std::move(track));
    }
    std::vector<CFxTrack*> order;
    for (const auto& t : node.GetAnimatedTracks()) order.push_back(t.get());
    EXPECT_EQ(order, (std::vector<CFxTrack*>{added[3], added[1], added[4], added[0], added[2]}));

    // GetTracks: animated first; with create, one default track from the table.
    auto constant = MakeFloatTrackOf(9, {{0, 1}});
    CFxTrack* constantNine = constant.get();
    node.AddTrack(std::move(constant));  // id 9 is animated already: joins it
    EXPECT_EQ(node.GetTracks(9, false).size(), 3u);
    EXPECT_TRUE(node.GetTracks(16, false).empty());
    // Creation puts the one-entry default into the constant list. That list then has size 1, which
    // also confirms that the added 9 went to the animated one.
    const std::vector<CFxTrack*> created = node.GetTracks(16, true);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<CFxTrackFloat*>(created[0])->GetValue(0.0f), 0.2f);
    EXPECT_EQ(node.GetConstantTracks().size(), 1u);
    const std::vector<CFxTrack*> scale = node.GetTracks(2, false);
    EXPECT_EQ(scale.size(), 2u);
    const std::vector<CFxTrack*> phase = node.GetTracks(48, true);
    EXPECT_EQ(static_cast<CFxTrackVector3*>(phase[0])->GetValue(0.0f), CMatVector3(0, 0.25f, 0.5f));

    // A constant track that gains entries moves to the animated list; removing deletes it.
    CFxTrackFloat* sizeStart = static_cast<CFxTrackFloat*>(created[0]);
    sizeStart->SetValue(1.0f, 2.0f);
    // The new entry is set on the track directly, and this call then moves the track to the list
    // that fits it. Being the highest id, 16 ends up last.
    node.ReclassifyTrack(sizeStart);
    EXPECT_EQ(node.GetConstantTracks().size(), 1u);  // 48 remains
    EXPECT_EQ(node.GetAnimatedTracks().back()->GetParameterId(), 16);
    node.RemoveTrack(constantNine);
    node.RemoveTrack(sizeStart);
    EXPECT_EQ(node.GetTracks(9, false).size(), 2u);
    EXPECT_TRUE(node.GetTracks(16, false).empty());

    // Copies are deep; DeleteTracks empties both lists.
    FxRecordingElement copy(nullptr);
    // The cast assigns the CFxNode part alone; the draw-node base and the recorded values stay out
    // of it.
    static_cast<CFxNode&>(copy) = node;
    ASSERT_EQ(copy.GetAnimatedTracks().size(), node.GetAnimatedTracks().size());
    EXPECT_NE(copy.GetAnimatedTracks()[0].get(), node.GetAnimatedTracks()[0].get());
    // The static type is only the base track, so this checks that copying keeps the vector kind of
    // id 48.
    EXPECT_NE(dynamic_cast<CFxTrackVector3*>(copy.GetConstantTracks()[0].get()), nullptr);
    node.DeleteTracks();
    EXPECT_TRUE(node.GetAnimatedTracks().empty());
    EXPECT_TRUE(node.GetConstantTracks().empty());
    EXPECT_EQ(copy.GetTracks(9, false).size(), 2u);
}
