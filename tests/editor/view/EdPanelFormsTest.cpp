/*
 * Checks two small Qt forms: the layout set up by their base classes, whose slots only print a
 * warning, and the derived scroll speed panel, which shows a factor for each slider step. Qt's
 * warnings are collected by a catcher, and each Take returns those since the last one, so a test
 * can tell which action caused them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <memory>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdGotoFormBase.h"
#include "EdScrollSpeedWidget.h"

namespace {

class EdPanelFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is made, so this comes before any
        // form.
        EdFormApplication();
        warnings.Take();  // the platform's own notes at start
    }
    CEdWarningCatcher warnings;
};

TEST_F(EdPanelFormsTest, TheGotoFormHasTwoFramedFieldsAndItsSlotsOnlyWarn) {
    CEdGotoFormBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdGotoFormBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Goto Coordinate"));
    EXPECT_EQ(form.minimumSize(), QSize(210, 34));
    // The style's fonts can need more room than 43 pixels, so the larger of the set size and the
    // minimum hint is expected in each direction.
    EXPECT_EQ(form.size(), QSize(210, 43).expandedTo(form.minimumSizeHint()));
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } rows[] = {{"m_pLabelX", {10, 10, 20, 20}, "X"},
                {"m_pLineX", {40, 10, 60, 20}, ""},
                {"m_pLabelY", {110, 10, 20, 20}, "Y"},
                {"m_pLineY", {140, 10, 60, 20}, ""}};
    for (const auto& row : rows) {
        QWidget* widget = EdChildOrNull<QWidget>(form, row.name);
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
        // The cast gives null for the two line edits, so text, frame and colour are checked on the
        // labels only.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QString::fromLatin1(row.text));
            EXPECT_EQ(label->frameShape(), QFrame::Box);
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor(183, 186, 204));
        }
    }
    // The focus chain also holds widgets that cannot take the focus, such as labels, so these are
    // skipped. The chain is a ring, so the search ends at the X field at the latest.
    QWidget* next = EdChildOrNull<QLineEdit>(form, "m_pLineX")->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    EXPECT_EQ(next, EdChildOrNull<QLineEdit>(form, "m_pLineY"));

    EXPECT_EQ(warnings.Take(), QStringList());
    QTest::keyClick(EdChildOrNull<QLineEdit>(form, "m_pLineY"), Qt::Key_Return);
    form.OnMapChanged();
    EXPECT_EQ(warnings.Take(),
              (QStringList{QStringLiteral("CEdGotoFormBase::OnReturnPressed(): Not implemented yet"),
                           QStringLiteral("CEdGotoFormBase::OnMapChanged(): Not implemented yet")}));
}

TEST_F(EdPanelFormsTest, TheScrollSpeedFormStartsAtStepSixAndItsSlotOnlyWarns) {
    CEdScrollSpeedWidgetBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdScrollSpeedWidgetBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Scroll Speed"));
    EXPECT_EQ(form.minimumSize(), QSize(150, 30));
    EXPECT_EQ(form.maximumSize(), QSize(32767, 32767));
    EXPECT_EQ(form.size(), QSize(150, 42).expandedTo(form.minimumSizeHint()));
    auto* slider = EdChildOrNull<QSlider>(form, "m_pScrollSpeed");
    auto* label = EdChildOrNull<QLabel>(form, "m_pScrollSpeedLabel");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->geometry(), QRect(10, 10, 80, 16));
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 8);
    // Step 6 stands for the factor 1, which is why the label starts with that text.
    EXPECT_EQ(slider->value(), 6);
    EXPECT_EQ(label->geometry(), QRect(100, 10, 40, 16));
    EXPECT_EQ(label->text(), QStringLiteral("1"));
    EXPECT_EQ(label->font().weight(), QFont::Bold);

    EXPECT_TRUE(warnings.Take().isEmpty());
    slider->setValue(2);
    EXPECT_EQ(
        warnings.Take(),
        QStringList{QStringLiteral("CEdScrollSpeedWidgetBase::OnSliderMoved(int): Not implemented yet")});
    // The base form's slot only warns, so the label keeps its "1" although the slider is now at 2.
    EXPECT_EQ(label->text(), QStringLiteral("1"));
}

TEST_F(EdPanelFormsTest, EachScrollSpeedStepShowsItsFactor) {
    // No view here: the label alone follows the slider.
    CEdScrollSpeedWidget panel(nullptr);
    auto* slider = EdChildOrNull<QSlider>(panel, "m_pScrollSpeed");
    auto* label = EdChildOrNull<QLabel>(panel, "m_pScrollSpeedLabel");
    const char* texts[] = {"0.01", "0.05", "0.1", "0.25", "0.5", "0.75", "1", "1.5", "2"};
    // The panel starts at step 6, and a slider sends no change signal when set to the value it
    // already has. Step 6 therefore comes last, after 7, so that its label is really written
    // again.
    for (int step : {0, 8, 1, 2, 3, 4, 5, 7, 6}) {
        slider->setValue(step);
        EXPECT_EQ(label->text(), QString::fromLatin1(texts[step])) << step;
    }
    // Keys move it within its range only.
    slider->setValue(8);
    // The slider is already at its maximum of 8, so the key has no effect and the label stays at
    // "2".
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(label->text(), QStringLiteral("2"));
    EXPECT_TRUE(warnings.Take().isEmpty());
}

}  // namespace
