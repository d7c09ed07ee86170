/*
 * Runs checks on the open map and reports them line by line in a list. A button slot passes its
 * steps to RunValidation, which locks the dialog, has RunStep announce, run and judge each step,
 * and unlocks the dialog again. The checks reach the map through the view object; the two sector
 * checks also hand the sectors they found to their own result lists. m_Busy is set for the length
 * of a run and keeps it from being started twice or closed while pending events are handled.
 */
#include "EdValidateMapMask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "EdPathingInconsistencyWidget.h"
#include "EdValidateMapView.h"
#include "GdWorld.h"

namespace {

struct SStepTexts {
    const char* announcement;
    const char* passed;
    const char* failed;
};
// RunStep indexes this table with the EStep value, so the rows have to follow the enumerators. A
// new step needs a row here and a case in the switch; without the case it would be reported as
// failed.
constexpr SStepTexts kStepTexts[] = {
    {"Checking terrain for pathing inconsistencies...", "Checking terrain for pathing inconsistencies... passed.",
     "Checking terrain for pathing inconsistencies... FAILED!"},
    {"Checking terrain for dead ends...", "Checking terrain for dead ends... passed.",
     "Checking terrain for dead ends... FAILED!"},
    {"Checking terrain height...", "Checking terrain height... passed.", "Checking terrain height... FAILED!"},
    {"Checking team setups...", "Checking team setups... passed.", "Checking team setups... FAILED!"},
};

}  // namespace

CEdValidateMapMask::CEdValidateMapMask(QWidget* parent) : CEdValidateMapMask(parent, nullptr) {}

// A null view, as the one-argument constructor passes, is replaced by the game's view. m_View is
// set before the body runs because both result lists are built on it.
CEdValidateMapMask::CEdValidateMapMask(QWidget* parent, std::unique_ptr<IEdValidateMapView> view)
    : CEdValidateMapMaskBase(parent, nullptr, false, Qt::Dialog),
      m_View(view ? std::move(view) : std::make_unique<CEdValidateMapViewGame>()) {
    setObjectName(QStringLiteral("CEdValidateMapMask"));
    m_pPathingList = new CEdPathingInconsistencyWidget(m_pFramePathing, *m_View);
    m_pPathingList->SetTitle(QStringLiteral("Pathing Sectors"));
    m_pPathingList->SetKind(kKindPathing);
    m_pDeadEndList = new CEdPathingInconsistencyWidget(m_pFrameDeadEnds, *m_View);
    m_pDeadEndList->SetTitle(QStringLiteral("Dead End Sectors"));
    m_pDeadEndList->SetKind(kKindDeadEnds);
    m_pPathingList->Reset();
    m_pDeadEndList->Reset();
}

CEdValidateMapMask::~CEdValidateMapMask() {
    // The lists refer to the view, which goes before the base deletes its children.
    delete m_pPathingList;
    delete m_pDeadEndList;
}

// Only the messages are cleared; the sector lists are reset when the dialog is closed or the map
// changes.
void CEdValidateMapMask::Show() {
    m_pList->clear();
    show();
}

// The new line becomes current and is scrolled to, so the latest step stays in sight during a run.
void CEdValidateMapMask::AddMessage(const QString& text) {
    auto* item = new QListWidgetItem(text, m_pList);
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
}

// The controls are locked because RunStep handles pending events, clicks among them, in the middle
// of a run.
void CEdValidateMapMask::SetBusy(bool busy) {
    m_Busy = busy;
    for (QPushButton* button : {m_pBtnValidatePathing, m_pBtnValidateDeadEnds, m_pBtnValidateAll})
        button->setEnabled(!busy);
    m_pPathingList->SetEnabled(!busy);
    m_pDeadEndList->SetEnabled(!busy);
}

// The results belong to the map that is about to go, so they are dropped at once. The buttons stay
// off until OnMapChanged, so no check can be started from them in between.
void CEdValidateMapMask::OnRequestMapChange() {
    m_pList->clear();
    m_pPathingList->Reset();
    m_pDeadEndList->Reset();
    for (QPushButton* button : {m_pBtnValidatePathing, m_pBtnValidateDeadEnds, m_pBtnValidateAll})
        button->setEnabled(false);
}

void CEdValidateMapMask::OnMapChanged() {
    for (QPushButton* button : {m_pBtnValidatePathing, m_pBtnValidateDeadEnds, m_pBtnValidateAll})
        button->setEnabled(true);
}

void CEdValidateMapMask::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open until the run has ended.
    if (m_Busy) {
        event->ignore();
        return;
    }
    // The dialog's close goes through reject().
    CEdValidateMapMaskBase::closeEvent(event);
}

void CEdValidateMapMask::reject() {
    // Escape ends up here without a close event.
    if (m_Busy) return;
    m_pPathingList->Reset();
    m_pDeadEndList->Reset();
    CEdValidateMapMaskBase::reject();
}

void CEdValidateMapMask::resizeEvent(QResizeEvent* event) {
    CEdValidateMapMaskBase::resizeEvent(event);
    m_pLayout->setFixedSize(event->size());
    // The lists lie in frames inside the grid's margins: as wide as the dialog they would run past them.
    const QMargins margins = m_pLayoutGrid->contentsMargins();
    // The lists get the width left between the margins: a dialog 600 wide with margins of 9 on
    // both sides gives 582.
    const int width = event->size().width() - margins.left() - margins.right();
    m_pPathingList->SetWidth(width);
    m_pDeadEndList->SetWidth(width);
}

// --- the runs ---

bool CEdValidateMapMask::RunStep(EStep step) {
    const SStepTexts& texts = kStepTexts[step];
    AddMessage(QString::fromLatin1(texts.announcement));
    // Lets the announcement be painted before the check starts, as the check itself runs on this
    // thread and holds up the window.
    QCoreApplication::processEvents();
    bool passed = false;
    switch (step) {
        // The two sector checks return true when they found something, which is a failure, so
        // their result is inverted. The other two return true when all is well.
        case STEP_PATHING: passed = !CheckPathing(); break;
        case STEP_DEAD_ENDS: passed = !CheckDeadEnds(); break;
        case STEP_TERRAIN_HEIGHT:
            passed = CheckTerrainHeight();
            if (!passed) AddMessage(QStringLiteral("No point of the terrain was found that's above the ocean's height."));
            break;
        case STEP_TEAM_SETUPS: passed = CheckTeamSetups(); break;
    }
    AddMessage(QString::fromLatin1(passed ? texts.passed : texts.failed));
    return passed;
}

void CEdValidateMapMask::RunValidation(const std::vector<EStep>& steps) {
    // Pending events run inside the steps; a second run must not start from them.
    if (m_Busy) return;
    SetBusy(true);
    bool failed = false;
    // A failed step does not stop the run; the later steps still report, and the closing advice
    // appears if at least one failed.
    for (EStep step : steps) failed |= !RunStep(step);
    AddMessage(QStringLiteral("Validation finished."));
    if (failed) AddMessage(QStringLiteral("ERRORS OCCURED! It is advised that you solve them prior saving."));
    SetBusy(false);
}

void CEdValidateMapMask::OnValidatePathing() { RunValidation({STEP_PATHING}); }

void CEdValidateMapMask::OnValidateDeadEnds() { RunValidation({STEP_DEAD_ENDS}); }

void CEdValidateMapMask::OnValidateAll() {
    RunValidation({STEP_PATHING, STEP_DEAD_ENDS, STEP_TERRAIN_HEIGHT, STEP_TEAM_SETUPS});
}

// --- the terrain checks ---

bool CEdValidateMapMask::CheckPathing() {
    TEdSectorIsles result;
    const bool found = m_View->FindSectorIsles(result);
    // The list gets the result even when nothing was found, so that sectors from an earlier run do
    // not stay on show.
    m_pPathingList->SetResult(result);
    return found;
}

bool CEdValidateMapMask::CheckDeadEnds() {
    TEdSectorIsles result;
    const bool found = m_View->FindDeadEnds(result);
    m_pDeadEndList->SetResult(result);
    return found;
}

// One tile that reaches the ocean's level is enough, so the scan stops at the first. Only a map
// that fails is read completely. Without a world, or with a size of 0, the check fails.
bool CEdValidateMapMask::CheckTerrainHeight() {
    const CGdWorld* world = m_View->GetWorld();
    if (!world) return false;
    const float ocean = m_View->GetOceanLevel();
    const uint32_t width = world->GetWorldSizeX(), height = world->GetWorldSizeY();
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t y = 0; y < height; ++y)
            if (world->GetTileHeight(float(x), float(y)) >= ocean) return true;
    return false;
}
