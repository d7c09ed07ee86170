/*
 * Checks the position text computed from a height field and the ways a status line receives it.
 * FormatPosition is called directly on small synthetic fields, a recording subclass shows whether
 * SetText was reached, and the Qt class writes into a real QStatusBar.
 */
#include <gtest/gtest.h>

#include <QStatusBar>
#include <cstdio>

#include "BaseSingleton.h"
#include "EdFormTestKit.h"
#include "EdStatusBarBase.h"
#include "EdStatusBarQt.h"
#include "GeoHeightField.h"

namespace {

// A map-like field: n × n cells of 1.4 world units, all at `height`.
CGeoHeightField Field(uint32_t n, float height) {
    CGeoHeightField field(n, n);
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c) field.SetSample(c, r, height);
    // For n = 32 the field is 44.8 units wide. UpdateLevels comes after the samples are set, and
    // the wrap test calls it again after changing some.
    field.SetSize(n * 1.4f, n * 1.4f);
    field.UpdateLevels();
    return field;
}

float SlopeOf(const std::string& text) {
    // Stays -1 when the text has no slope part, which is far from the expected angles and so fails
    // the comparison.
    float slope = -1.0f;
    const auto at = text.find("[Slope: ");
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "[Slope: %f", &slope);
    return slope;
}

class CRecordingStatusBar : public CEdStatusBarBase {
public:
    std::vector<std::string> texts;
    void SetText(const char* text) override { texts.emplace_back(text); }
};

TEST(EdStatusBarTest, PositionTextOnFlatGround) {
    const CGeoHeightField field = Field(32, 3.0f);
    EXPECT_EQ(CEdStatusBarBase::FormatPosition(field, 10.0f, 20.5f),
              "(10.0:20.5) Height: 3.000 m  [Slope: 0.000 Degrees] ");
}

TEST(EdStatusBarTest, SlopeSamplesWrapToTheOppositeEdge) {
    // Only the first column is raised, by one cell width: the last column rises to it at 45 degrees.
    CGeoHeightField field = Field(8, 0.0f);
    for (uint32_t r = 0; r < 8; ++r) field.SetSample(0, r, 1.4f);
    field.UpdateLevels();
    // 7.5 cells is halfway between column 7 at height 0 and column 0 at 1.4, reached by wrapping.
    // That gives a height of 0.700 and a slope of 1.4 over 1.4, which is 45 degrees.
    const float lastColumn = 7.5f * 1.4f, row = 3.5f * 1.4f;
    const std::string text = CEdStatusBarBase::FormatPosition(field, lastColumn, row);
    EXPECT_NEAR(SlopeOf(text), 45.0f, 0.01f) << text;
    EXPECT_NE(text.find("Height: 0.700 m"), std::string::npos) << text;
    // One column further in, the ground is flat.
    EXPECT_NEAR(SlopeOf(CEdStatusBarBase::FormatPosition(field, 4.5f * 1.4f, row)), 0.0f, 0.001f);
}

TEST(EdStatusBarTest, NoWorldLeavesTheStatusLineUnchanged) {
    CRecordingStatusBar bar;
    bar.ShowPosition(10.0f, 20.0f);
    EXPECT_TRUE(bar.texts.empty());
    // This test has no fixture, so it clears any singletons itself.
    CBaseSingleton::DestroyAll();
}

TEST(EdStatusBarTest, QtStatusLineKeepsTheMessage) {
    EdFormApplication();
    QStatusBar statusBar;
    CEdStatusBarQt line(&statusBar);
    line.SetText("(1.0:2.0) Height: 0.000 m  [Slope: 0.000 Degrees] ");
    EXPECT_EQ(statusBar.currentMessage(),
              QStringLiteral("(1.0:2.0) Height: 0.000 m  [Slope: 0.000 Degrees] "));
    // The byte E9 is an accented e in the Western code pages and becomes the two bytes C3 A9 in
    // UTF-8.
    line.SetText("\xe9t\xe9");  // code-page bytes
    EXPECT_EQ(statusBar.currentMessage(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

}  // namespace
