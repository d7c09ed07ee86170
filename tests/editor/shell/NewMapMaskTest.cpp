/*
 * Drives the dialog that asks for the size of a new map, through its real buttons and keys. The
 * fixture listens to SigCreateMap and stores each size along with whether the dialog was hidden at
 * that moment, so tests can check the order of hiding and emitting. Further tests cover the
 * layout, the choice surviving between uses, and the plain form class, whose slots do no more than
 * warn.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "EdFormTestKit.h"
#include "NewMapMask.h"
#include "EdWindowActive.h"

namespace {

class NewMapMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        EdFormApplication();
        mask = std::make_unique<CNewMapMask>(nullptr);
        // Records whether the dialog was already hidden when the size arrived.
        QObject::connect(mask.get(), &CNewMapMask::SigCreateMap, mask.get(), [this](u32 w, u32 h) {
            emitted.emplace_back(w, h);
            hiddenWhenEmitted.push_back(!mask->isVisible());
        });
    }
    void Open() {
        mask->SetShown(true);
        // A failed assertion here ends only Open(), not the test that called it.
        ASSERT_TRUE(mask->isVisible());
    }
    template <typename T>
    T* Child(const char* name) {
        // The lookup matches type and object name together and gives null if either differs.
        return mask->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<CNewMapMask> mask;
    std::vector<std::pair<u32, u32>> emitted;
    // Grows in step with emitted, so entry i of both belongs to the same signal.
    std::vector<bool> hiddenWhenEmitted;
};

TEST_F(NewMapMaskTest, FormHasItsWidgetsAndFixedSize) {
    EXPECT_EQ(mask->objectName(), QStringLiteral("CNewMapMaskBase"));
    EXPECT_EQ(mask->windowTitle(), QStringLiteral("Create new map"));
    EXPECT_TRUE(mask->isModal());
    EXPECT_EQ(mask->minimumSize(), QSize(220, 220));
    EXPECT_EQ(mask->maximumSize(), QSize(220, 220));
    EXPECT_EQ(Child<QGroupBox>("m_pSizeBox")->title(), QStringLiteral("Select Map Size"));
    auto* group = Child<QButtonGroup>("m_pSizeButtons");
    ASSERT_NE(group, nullptr);
    const char* names[] = {"m_pMapSize256", "m_pMapSize512", "m_pMapSize256x512", "m_pMapSize512x256"};
    const char* texts[] = {"256 x 256", "512 x 512", "256 x 512", "512 x 256"};
    // The id is also the position in both arrays, so this ties name, text and group id together;
    // id 2, for example, must be "256 x 512".
    for (int id = 0; id < 4; ++id) {
        auto* button = Child<QRadioButton>(names[id]);
        ASSERT_NE(button, nullptr) << names[id];
        EXPECT_EQ(group->id(button), id);
        EXPECT_EQ(button->text(), QString::fromLatin1(texts[id]));
    }
    EXPECT_EQ(group->checkedId(), 0);
    EXPECT_EQ(Child<QPushButton>("m_pOk")->text(), QStringLiteral("C&reate"));
    EXPECT_EQ(Child<QPushButton>("m_pCancel")->text(), QStringLiteral("&Cancel"));
}

// Every text of the dialog fits in the font in use ("256 x 256", never "256 x 25"); the designed 220 × 220 stays
// the dialog's least size, and every widget stays inside its parent's width.
TEST_F(NewMapMaskTest, EveryTextFitsAndTheDesignedSizeIsTheLeast) {
    for (QAbstractButton* button : mask->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QRadioButton*>(button)) continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        // QRect::right() is left + width - 1, the last column inside. A child at 0 with width 220
        // has right() = 219 and still passes in a parent 220 wide.
        EXPECT_LT(button->geometry().right(), button->parentWidget()->width());
    }
    for (const char* name : {"m_pOk", "m_pCancel"}) {
        auto* button = Child<QPushButton>(name);
        // The ampersand marks the shortcut letter and takes no width of its own, so it is removed
        // before measuring. text() returns a copy, so the button keeps its shortcut.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))))
            << name;
    }
    EXPECT_EQ(mask->minimumSize(), QSize(220, 220));
    EXPECT_LT(Child<QFrame>("m_Frame")->geometry().right(), mask->width());
    EXPECT_LT(Child<QGroupBox>("m_pSizeBox")->geometry().right(), Child<QFrame>("m_Frame")->width());
}

TEST_F(NewMapMaskTest, CreateHidesThenEmitsTheChosenSize) {
    // The null entry clicks no size button and so tests the default. It must stay first, because a
    // choice outlives the dialog's closing and would otherwise replace the default.
    const struct {
        const char* button;
        u32 width, height;
    } cases[] = {{nullptr, 256, 256},
                 {"m_pMapSize512", 512, 512},
                 {"m_pMapSize256x512", 256, 512},
                 {"m_pMapSize512x256", 512, 256},
                 {"m_pMapSize256", 256, 256}};
    for (const auto& c : cases) {
        Open();
        if (c.button) Child<QRadioButton>(c.button)->click();
        Child<QPushButton>("m_pOk")->click();
        // Stops the test before back() is called on an empty vector.
        ASSERT_FALSE(emitted.empty());
        EXPECT_EQ(emitted.back(), std::make_pair(c.width, c.height)) << (c.button ? c.button : "default");
        EXPECT_TRUE(hiddenWhenEmitted.back());
        EXPECT_FALSE(mask->isVisible());
    }
    // The last choice stays for the next use.
    EXPECT_TRUE(Child<QRadioButton>("m_pMapSize256")->isChecked());
}

TEST_F(NewMapMaskTest, CancelHidesAndEmitsNothing) {
    Open();
    // Picks a size other than the default, so that finding it checked after reopening shows that
    // cancelling does not reset the choice.
    Child<QRadioButton>("m_pMapSize512")->click();
    Child<QPushButton>("m_pCancel")->click();
    EXPECT_TRUE(emitted.empty());
    EXPECT_FALSE(mask->isVisible());
    Open();
    EXPECT_TRUE(Child<QRadioButton>("m_pMapSize512")->isChecked());
}

TEST_F(NewMapMaskTest, AltRAndAltCPressTheButtons) {
    Open();
    mask->activateWindow();
    // Shortcuts reach a widget only in the active window, and activation is asynchronous, so the
    // key press has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mask.get(), kEdWindowActiveMs));
    QTest::keyClick(mask.get(), Qt::Key_R, Qt::AltModifier);
    // A button's shortcut clicks it animated, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !emitted.empty(); }, 2000));
    // Exactly one signal: the shortcut must not press the button twice.
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back(), std::make_pair(u32(256), u32(256)));

    Open();
    mask->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mask.get(), kEdWindowActiveMs));
    QTest::keyClick(mask.get(), Qt::Key_C, Qt::AltModifier);
    // Cancelling emits nothing, so the wait watches the visibility instead; the count below must
    // still be 1 from the first half.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mask->isVisible(); }, 2000));
    EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(NewMapMaskTest, TheFormsOwnSlotsOnlyWarn) {
    // Uses the form class itself, so the clicks reach its own slots rather than those of
    // CNewMapMask.
    CNewMapMaskBase base;
    CEdWarningCatcher warnings;
    base.findChild<QPushButton*>(QStringLiteral("m_pOk"))->click();
    base.findChild<QPushButton*>(QStringLiteral("m_pCancel"))->click();
    EXPECT_EQ(warnings.Take(),
              QStringList({QStringLiteral("CNewMapMaskBase::OnOkPressed(): Not implemented yet"),
                           QStringLiteral("CNewMapMaskBase::OnCancelPressed(): Not implemented yet")}));
}

}  // namespace
