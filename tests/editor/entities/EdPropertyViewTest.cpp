// The "Properties" dock in the shown editor on the sample root: the selected entity on the page, the
// copy-position command, the palette's refresh and the page emptied by a new map (xvfb-run -a).
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "DockWindow.h"
#include "EdCameraManager.h"
#include "EdEntityMask.h"
#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "GdObject.h"
#include "MainWindowTestKit.h"
#include "SignalHandler.h"
#include "VisCameraController.h"
#include "VisMain.h"
#include "VisTestBoxNode.h"

namespace {

QString Text(const QWidget& page, const char* name) {
    if (auto* label = page.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
    return page.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

}  // namespace

TEST_F(MainWindowFixture, PropertiesDockShowsTheSelectedEntityAndCopiesItsPosition) {
    Open();
    window->show();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CEdEntityPropertyWidget* page = window->GetPropertyWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->GetDock(CMainWindow::kDockProperties)->GetPanelWidget(), page);

    CVisMain::RegisterNodeRow(CVisMain::ROW_OBJECT, nullptr, [](const SVisNodeContext& context, CGdEntity& entity) {
        return static_cast<CVisNode*>(new CVisTestBoxNode(context.scene, &entity, 2.0f));
    });
    const CMatVector3 target = view->GetCameraManager()->GetCurrentController()->GetTarget();
    CGdObject* post = CreateObject(400, CMatVector3(target.x, 0.0f, target.z), 1.5707964f);
    CEdEntitySelection::GetInstance().Add(*post);
    // A double click on an entity brings the page up.
    CSignalHandler::GetInstance().EmitEntityDoubleClicked();
    QTest::qWait(300);
    EXPECT_FALSE(window->GetDock(CMainWindow::kDockProperties)->isHidden());
    EXPECT_EQ(page->GetShownEntity(), post);
    EXPECT_EQ(Text(*page, "m_pType"), QStringLiteral("Object"));
    EXPECT_EQ(Text(*page, "m_pAngleY"), QStringLiteral("90"));
    const QString x = Text(*page, "m_pValueX"), z = Text(*page, "m_pValueZ");
    EXPECT_EQ(x, QString::number(target.x, 'g', 6));
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        window->screen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + QStringLiteral("/properties.png"));

    Action("m_pActionCopyPos")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("X = ") + x + QStringLiteral(", Y = ") + z +
                                                       QStringLiteral(", "));

    // The palette's game-data signal refreshes the page.
    post->SetPosition(CMatVector3(target.x + 1.0f, 0.0f, target.z));
    emit window->GetEntityMask()->Sig_GameDataChanged();
    EXPECT_EQ(Text(*page, "m_pValueX"), QString::number(target.x + 1.0f, 'g', 6));

    // A new map empties the page.
    view->NewMap(64, 64);
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    EXPECT_TRUE(Text(*page, "m_pValueX").isEmpty());
    CVisMain::UnregisterNodeRow(CVisMain::ROW_OBJECT);
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}
