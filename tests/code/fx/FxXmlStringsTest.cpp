/*
 * Checks the parameter tables that the CFxXmlStrings singleton hands out: positions, ids and exact
 * names first, then the option lists of the choice parameters, then sample defaults, limits, help
 * texts and groups. Track parameters sit at the position equal to their id, while two of the
 * static parameters do not, so a static position must not be taken for an id. Names are compared
 * byte for byte, including trailing blanks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FxXmlStrings.h"

namespace {
// Walks the table from the front and returns the first exact match, or null when there is none.
// The result points at the table's own entry, so the caller must not free it.
const SFxParameter* FindTrackParameterNamed(const std::string& name) {
    const auto& table = CFxXmlStrings::GetInstance().GetTrackParameters();
    const auto it = std::find_if(table.begin(), table.end(), [&](const SFxParameter& p) { return p.name == name; });
    return it == table.end() ? nullptr : &*it;
}
}  // namespace

TEST(FxXmlStrings, TablesHoldEveryIdAtItsPositionAndNamesExactly) {
    const CFxXmlStrings& strings = CFxXmlStrings::GetInstance();
    // The sizes are asserted before the loops below index up to 63 and 5, so a short table ends
    // the test here.
    ASSERT_EQ(strings.GetTrackParameters().size(), 64u);
    ASSERT_EQ(strings.GetStaticParameters().size(), 6u);
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(strings.GetTrackParameter(i).id, i);

    // The file names carry their trailing blank; the name without it matches nothing.
    ASSERT_NE(FindTrackParameterNamed("Start Alpha "), nullptr);
    EXPECT_EQ(FindTrackParameterNamed("Start Alpha ")->id, 12);
    EXPECT_EQ(FindTrackParameterNamed("Start Size ")->id, 16);
    EXPECT_EQ(FindTrackParameterNamed("Start Alpha"), nullptr);
    EXPECT_EQ(FindTrackParameterNamed("Start Size"), nullptr);
    EXPECT_EQ(strings.GetTrackParameter(52).name, "Particle Texture Division");
    EXPECT_EQ(strings.GetTrackParameter(63).name, "Hardness Modifier");

    // Static positions 3 and 4 swap ids 4 and 3.
    const char* const staticNames[] = {"SoundFilename", "SoundDistanceMin", "SoundDistanceMax",
                                       "SoundVolume",   "SoundLoop",        "FXVersion"};
    // Position 3 holds SoundVolume with id 4, and position 4 holds SoundLoop with id 3. Passing id
    // 3 to GetStaticParameter would therefore return the volume and not the loop setting.
    const int32_t staticIds[] = {0, 1, 2, 4, 3, 5};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(strings.GetStaticParameter(i).name, staticNames[i]);
        EXPECT_EQ(strings.GetStaticParameter(i).id, staticIds[i]);
        EXPECT_TRUE(strings.GetStaticParameter(i).stringValue.empty());
    }
    EXPECT_EQ(strings.GetStaticParameter(0).valueKind, SFxStaticParameter::ValueString);
    EXPECT_EQ(strings.GetStaticParameter(0).fileFilter, "Sound Description (*.xml)");
    // The argument is a position, so this is SoundLoop, whose id is 3.
    EXPECT_EQ(strings.GetStaticParameter(4).flag, 1);
    EXPECT_EQ(strings.GetStaticParameter(5).group, "Shape");
}

TEST(FxXmlStrings, ChoicesCountTheirOptionsAndKeepTheirValues) {
    const CFxXmlStrings& strings = CFxXmlStrings::GetInstance();
    struct Case {
        int32_t id;
        size_t count;
        const char* firstName;
        int32_t lastValue;
    };
    // The last value shows that options carry their own numbers: id 8 has 8 options but ends in
    // 774, and id 22 has 7 but ends in 3. For the other ids here it is the count less one.
    const Case cases[] = {{8, 8, "disable", 774},   {22, 7, "add", 3},     {23, 2, "no", 1},
                          {34, 10, "Foreward", 9},  {43, 2, "no", 1},      {52, 5, "Disabled", 4},
                          {53, 5, "Disabled", 4},   {55, 2, "default", 1}, {61, 3, "repeat", 2},
                          {62, 4, "none", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SFxParameter& p = strings.GetTrackParameter(c.id);
        EXPECT_EQ(p.editorKind, SFxParameter::EditChoice);
        // Names and values are parallel lists, matched by index. Asserting both sizes keeps
        // front() and back() off an empty list; a failure ends the whole test, and the trace names
        // the id.
        ASSERT_EQ(p.optionNames.size(), c.count);
        ASSERT_EQ(p.optionValues.size(), c.count);
        // For a choice the maximum's x is the number of options, not the largest value: id 61 has
        // values up to 2 and a maximum of 3, while id 8 has a maximum of 8 and values in the
        // hundreds.
        EXPECT_EQ(p.maximum, CMatVector3(float(c.count), 1.0f, 1.0f));
        EXPECT_EQ(p.optionNames.front(), c.firstName);
        EXPECT_EQ(p.optionValues.back(), c.lastValue);
    }
    // The "BlendMode" default is the value of "blend".
    const SFxParameter& blend = strings.GetTrackParameter(8);
    // The default holds the option's value as a float in x, not its index, which is 3. Code that
    // preselects an option has to search optionValues for it.
    EXPECT_EQ(blend.defaultValue.x, 779.0f);
    EXPECT_EQ(blend.optionValues[3], 779);
    EXPECT_EQ(blend.optionNames[3], "blend");
    const SFxStaticParameter& loop = strings.GetStaticParameter(4);
    ASSERT_EQ(loop.optionNames.size(), 4u);
    EXPECT_EQ(loop.optionNames[3], "Repeat 2x");
    EXPECT_EQ(loop.maximum.x, 4.0f);
}

TEST(FxXmlStrings, ValuesDefaultsHelpTextsAndGroups) {
    const CFxXmlStrings& strings = CFxXmlStrings::GetInstance();
    EXPECT_EQ(strings.GetTrackParameter(10).defaultValue, CMatVector3(1, 1, 0));
    EXPECT_EQ(strings.GetTrackParameter(48).defaultValue, CMatVector3(0, 0.25f, 0.5f));
    // The lower limit is tiny but above zero, so 0 itself lies outside the range.
    EXPECT_EQ(strings.GetTrackParameter(14).minimum.x, 0.00000001f);
    EXPECT_EQ(strings.GetTrackParameter(14).flagB, 1);
    EXPECT_EQ(strings.GetTrackParameter(36).minimum.x, 1.0f);
    EXPECT_EQ(strings.GetTrackParameter(36).maximum.x, 2000.0f);
    EXPECT_EQ(strings.GetTrackParameter(3).flagA, 1);
    EXPECT_EQ(strings.GetTrackParameter(0).group, "Transform");
    EXPECT_EQ(strings.GetTrackParameter(3).group, "");
    int vectors = 0;
    // Each comparison adds 1 or 0, which makes the sum the number of vector parameters, 17 of the
    // 64.
    for (const SFxParameter& p : strings.GetTrackParameters()) vectors += p.valueKind == SFxParameter::ValueVector;
    EXPECT_EQ(vectors, 17);
    // The line breaks belong to the stored text, so rewrapping it in the table would fail this
    // comparison.
    EXPECT_EQ(strings.GetTrackParameter(56).help,
              "When optical density is > 0, the alpha channel\nis multiplied with an opacity value calculated\n"
              "from density and particle size.");
    EXPECT_EQ(strings.GetTrackParameter(58).help, strings.GetTrackParameter(57).help);
    EXPECT_EQ(strings.GetTrackParameter(23).help, "Use particle color as albedo for passive lighting.");
    EXPECT_EQ(strings.GetTrackParameter(24).help, "");
}
