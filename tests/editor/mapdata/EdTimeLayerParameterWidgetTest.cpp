/*
 * Checks the fixed form of a one-line parameter row: the place, parent and enabled state of its
 * controls, their texts, and its behaviour in a layout. The first test reads a single row as built
 * and then retranslates it; the second stacks two rows in a panel and resizes that. The rule
 * behind both is that the height stays at 20 while the width may grow.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "EdFormTestKit.h"
#include "EdTimeLayerParameterWidgetBase.h"

namespace {

QStringList Items(const QComboBox& combo) {
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}

TEST(EdTimeLayerParameterWidgetTest, OneRowOfFixedControls) {
    EdFormApplication();
    CEdTimeLayerParameterWidgetBase row;
    EXPECT_EQ(row.objectName(), QStringLiteral("CEdTimeLayerParameterWidgetBase"));
    EXPECT_EQ(row.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(row.minimumSize().height(), 20);
    EXPECT_EQ(row.maximumSize(), QSize(32767, 20));
    EXPECT_TRUE(EdPlacedFrom(row.geometry(), QRect(0, 0, 320, 20)));

    EXPECT_EQ(row.m_pFrame->geometry(), QRect(0, 0, 280, 20));
    EXPECT_EQ(row.m_pFrame->frameShape(), QFrame::NoFrame);
    // Each rectangle is relative to the control's own parent. The last control hangs on the row
    // itself, not on the frame, but as the frame starts at 0, 0 both count from the same corner.
    const struct {
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
        bool enabled;
    } controls[] = {{row.m_pComboColor, row.m_pFrame, {0, 0, 20, 20}, false},
                    {row.m_pComboTrackType, row.m_pFrame, {20, 0, 80, 20}, true},
                    {row.m_pLabelTag, row.m_pFrame, {110, 0, 40, 20}, true},
                    {row.m_pScriptTag, row.m_pFrame, {150, 0, 60, 20}, true},
                    {row.m_pRotation, &row, {220, 0, 100, 20}, false}};
    for (const auto& c : controls) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        EXPECT_TRUE(EdPlacedFrom(c.widget->geometry(), c.geometry));
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
    }
    EXPECT_EQ(row.m_pComboColor->count(), 0);
    EXPECT_FALSE(row.m_pComboTrackType->isEditable());
    EXPECT_EQ(row.m_pLabelTag->text(), QStringLiteral("Tag"));
    EXPECT_EQ(row.m_pLabelTag->frameShape(), QFrame::Box);
    EXPECT_EQ(row.m_pLabelTag->palette().color(QPalette::Window), QColor(183, 186, 204));
    EXPECT_TRUE(row.m_pScriptTag->text().isEmpty());
    EXPECT_EQ(row.m_pRotation->text(), QStringLiteral("Rotate Relative"));

    const QStringList types{QStringLiteral("Fixed Position"), QStringLiteral("Interpolated"),
                            QStringLiteral("JumpCut"), QStringLiteral("ScriptTag")};
    EXPECT_EQ(Items(*row.m_pComboTrackType), types);
    // Called twice because a retranslation has to replace the entries: if each call only appended
    // its four texts, the combo box would end up with twelve.
    row.languageChange();
    row.languageChange();
    EXPECT_EQ(Items(*row.m_pComboTrackType), types);
}

TEST(EdTimeLayerParameterWidgetTest, KeepsItsHeightInAGrowingLayout) {
    EdFormApplication();
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* source = new CEdTimeLayerParameterWidgetBase(&panel);
    auto* target = new CEdTimeLayerParameterWidgetBase(&panel);
    layout->addWidget(source);
    layout->addWidget(target);
    // Both sizes are higher than two rows of 20 need, so the layout has spare height that it must
    // not give to the rows.
    for (const QSize size : {QSize(400, 100), QSize(900, 600)}) {
        panel.resize(size);
        panel.show();
        // Applies the layout at once, so the sizes can be read without running the event loop.
        layout->activate();
        EXPECT_EQ(source->height(), 20);
        EXPECT_EQ(target->height(), 20);
        // Wider than the 320 the form starts with, so the rows do follow the panel's width.
        EXPECT_GT(source->width(), 320);
    }
}

}  // namespace
