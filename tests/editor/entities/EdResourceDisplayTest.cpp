// The resource totals: maximal amounts of stone, silver and lenya summed over the map.
// First: the figure kit inside has a field named `slots`, which Qt's headers would take for their keyword.
#include "EdEntityPanelsTestKit.h"

#include <QLineEdit>

#include "EdResourceDisplay.h"

namespace {

class TestDisplay : public CEdResourceDisplay {
public:
    TestDisplay() : CEdResourceDisplay(nullptr) {}
    QStringList Totals() const { return {m_pStone->text(), m_pSilver->text(), m_pLenya->text()}; }
};

using EdResourceDisplayTest = EdEntityPanelsTest;

}  // namespace

TEST_F(EdResourceDisplayTest, TotalsCountTheMaximalAmountsOfStoneSilverAndLenya) {
    TestDisplay display;
    EXPECT_EQ(display.windowTitle(), EdText("Total resources"));
    EXPECT_GE(display.width(), 144);
    EXPECT_GE(display.height(), 108);
    display.CalculateTotals();
    EXPECT_TRUE(display.isVisible());
    EXPECT_EQ(display.Totals(), EdTexts({"0", "0", "0"}));

    Resource(kPanelStone, 500, 1);
    CGdObjectResource* used = Resource(kPanelStone, 750, 1);
    used->TakeAmount(700);
    Resource(kPanelWood, 900, 2);
    Resource(kPanelSilver, 65535, 4);
    Resource(kPanelSilver, 65535, 4);
    Resource(kPanelLenya, 30, 5);
    Object();  // an object is no resource
    display.CalculateTotals();
    EXPECT_EQ(display.Totals(), EdTexts({"1250", "131070", "30"}));

    // A recount starts from zero.
    display.CalculateTotals();
    EXPECT_EQ(display.Totals(), EdTexts({"1250", "131070", "30"}));
}
