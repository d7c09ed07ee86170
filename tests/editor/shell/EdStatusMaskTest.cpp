/*
 * Exercises the modal progress dialog through its single instance. Start shows it with a text and
 * a step count, each OnProgress moves the bar on, and the step that reaches the count hides it
 * again. The tests find the bar and the label by object name, and TearDown releases the instance
 * so that the next test begins with an idle dialog.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "EdFormTestKit.h"
#include "EdStatusMask.h"

namespace {

class EdStatusMaskTest : public ::testing::Test {
protected:
    void SetUp() override { EdFormApplication(); }
    // Also runs after the test that has already released the dialog, so Release has to accept that
    // there is no instance.
    void TearDown() override { CEdStatusMask::Release(); }

    // Looked up again on each call, since a pointer kept across Release would dangle.
    static QProgressBar* Bar() {
        return CEdStatusMask::GetInstance().findChild<QProgressBar*>(QStringLiteral("m_pProgress"));
    }
    static QLabel* Text() {
        return CEdStatusMask::GetInstance().findChild<QLabel*>(QStringLiteral("m_pText"));
    }
};

TEST_F(EdStatusMaskTest, IsOneModalParentlessDialog) {
    CEdStatusMask& mask = CEdStatusMask::GetInstance();
    EXPECT_EQ(&CEdStatusMask::GetInstance(), &mask);
    EXPECT_EQ(mask.parent(), nullptr);
    EXPECT_TRUE(mask.isModal());
    EXPECT_TRUE(mask.isHidden());
    EXPECT_EQ(mask.windowTitle(), QStringLiteral("Please wait..."));
    EXPECT_EQ(mask.objectName(), QStringLiteral("CEdStatusMaskBase"));
    EXPECT_FALSE(Bar()->isTextVisible());
    CEdStatusMask::Release();
    EXPECT_FALSE(CEdStatusMask::HasInstance());
}

TEST_F(EdStatusMaskTest, TwoStepRunIsHalfFullThenClosed) {
    CEdStatusMask& mask = CEdStatusMask::GetInstance();
    // Progress is reported through the listener interface, as a caller that knows nothing of the
    // dialog would do.
    CGtLoadProgressListener& listener = mask;
    listener.OnProgress();  // idle: ignored
    EXPECT_FALSE(mask.isVisible());

    mask.Start("Updating blocking information...", 2);
    EXPECT_TRUE(mask.isVisible());
    EXPECT_TRUE(mask.IsRunning());
    EXPECT_EQ(Text()->text(), QStringLiteral("Updating blocking information..."));
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(Bar()->maximum(), 2);

    // Had this call taken effect, the maximum would be 1 and the next step would already close the
    // dialog.
    mask.Start("Recalculating aviatic height map...", 1);  // ignored while running
    EXPECT_EQ(Text()->text(), QStringLiteral("Updating blocking information..."));
    EXPECT_EQ(Bar()->maximum(), 2);

    listener.OnProgress();
    EXPECT_EQ(Bar()->value(), 1);
    EXPECT_TRUE(mask.isVisible());
    listener.OnProgress();
    EXPECT_FALSE(mask.isVisible());
    EXPECT_FALSE(mask.IsRunning());

    mask.Start("Recalculating aviatic height map...", 1);  // a new run after the last
    EXPECT_EQ(Text()->text(), QStringLiteral("Recalculating aviatic height map..."));
    listener.OnProgress();
    EXPECT_FALSE(mask.isVisible());
}

TEST_F(EdStatusMaskTest, UserCannotCloseARunningDialog) {
    CEdStatusMask& mask = CEdStatusMask::GetInstance();
    mask.Start("Recalculating aviatic height map...", 1);
    // A close event starts out accepted and sendEvent delivers it at once, so a false result means
    // the dialog refused it.
    QCloseEvent close;
    QCoreApplication::sendEvent(&mask, &close);
    EXPECT_FALSE(close.isAccepted());
    // Escape reaches a QDialog as a key press that normally rejects it, without a close event, so
    // it needs its own check.
    QTest::keyClick(&mask, Qt::Key_Escape);
    EXPECT_TRUE(mask.isVisible());
    EXPECT_TRUE(mask.IsRunning());
    // The dialog still closes by itself when its single step is done.
    mask.OnProgress();
    EXPECT_FALSE(mask.isVisible());
}

TEST_F(EdStatusMaskTest, LayoutWidgetFollowsTheDialogsSize) {
    CEdStatusMask& mask = CEdStatusMask::GetInstance();
    EXPECT_GE(mask.width(), 350);
    EXPECT_GE(mask.height(), 67);
    mask.Start("x", 1);
    mask.resize(500, 120);
    // Lets pending resize and layout events arrive before the inner widget is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(mask.findChild<QWidget*>(QStringLiteral("m_pLayout"))->size(), QSize(500, 120));
    mask.OnProgress();
}

}  // namespace
