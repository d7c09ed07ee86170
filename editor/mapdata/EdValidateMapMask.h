#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EdValidateMapMaskBase.h"
#include "LogTeamSetup.h"

class CEdListView;
class CEdPathingInconsistencyWidget;
class IEdValidateMapView;
class QCloseEvent;
class QResizeEvent;

// The map validation dialog: checks the open map for pathing inconsistencies, dead ends, a terrain wholly
// under the ocean and faulty team setups and player kits, one line per step in the message list. The two
// inconsistency lists ("Pathing Sectors", overlay kind 0; "Dead End Sectors", kind 1) show the path
// manager's findings; entities of a wrong fraction are listed in report windows (CEdListView) under the
// dialog's parent, whose slot OnEntitySelected(unsigned int) a row click reaches. Not modal; the main
// window makes it once. Closing is refused while a validation runs. GUI thread only.
class CEdValidateMapMask : public CEdValidateMapMaskBase {
    Q_OBJECT
public:
    // One player of a team of a team setup.
    struct SPlayerRecord {
        std::string teamSetup;
        std::string team;
        CLogTeamPlayer player;
        bool tainted = false;
    };
    using PlayerRecords = std::vector<SPlayerRecord>;

    static constexpr int kKindPathing = 0;
    static constexpr int kKindDeadEnds = 1;

    // Over the central view (CEdValidateMapViewGame).
    explicit CEdValidateMapMask(QWidget* parent);
    // Over the given view; null means the central view.
    CEdValidateMapMask(QWidget* parent, std::unique_ptr<IEdValidateMapView> view);
    ~CEdValidateMapMask() override;

    // Empties the message list and shows the dialog.
    void Show();
    // Appends a line, makes it current and scrolls to it.
    void AddMessage(const QString& text);
    // While busy the three buttons and both lists are disabled.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_Busy; }

    // True when defects were found; the list gets the result either way.
    bool CheckPathing();
    bool CheckDeadEnds();
    // True when a terrain sample lies at or above the ocean height.
    bool CheckTerrainHeight();
    // True when all team setups and player kits pass; writes its findings as messages.
    bool CheckTeamSetups();

    // --- the parts of the team check ---
    // Every player of every team of every setup, in list order.
    PlayerRecords CollectPlayers() const;
    // One record per player kit (first seen, exact names); a kit given different fractions is tainted and
    // counts as fraction 4 (Any).
    static void MergePlayerKits(PlayerRecords& records);
    // The distinct kit names of all players, first seen first.
    std::vector<std::string> CollectPlayerKitNames() const;
    // Every kit needs a portal point of its own; true when none is missing.
    bool CheckCoopPortals();
    // `kits` are merged records. Without `reportHeadquarters` a missing headquarters is no failure.
    bool CheckRtsBuildings(const PlayerRecords& kits, bool reportHeadquarters);
    bool CheckRtsUnits(const PlayerRecords& kits);
    // A new non-modal report window under the dialog's parent, deleted when the user closes it.
    CEdListView* OpenReportWindow(const std::string& kit);

    CEdPathingInconsistencyWidget* GetPathingList() const { return m_pPathingList; }
    CEdPathingInconsistencyWidget* GetDeadEndList() const { return m_pDeadEndList; }

public slots:
    void OnValidateAll() override;
    void OnValidateDeadEnds() override;
    void OnValidatePathing() override;
    void OnRequestMapChange() override;
    void OnMapChanged() override;
    // Closing: refused while busy; otherwise both lists are emptied (their overlays hidden) and it hides.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum EStep { STEP_PATHING, STEP_DEAD_ENDS, STEP_TERRAIN_HEIGHT, STEP_TEAM_SETUPS };
    // Announces the step, lets Qt paint, runs it and writes its result line; true when it passed.
    bool RunStep(EStep step);
    // The busy frame around the steps, with the closing lines.
    void RunValidation(const std::vector<EStep>& steps);
    struct SWrongEntity {
        QString name;
        uint32_t id = 0;
    };
    // Entities of a wrong fraction by kit name; the map's order is the byte-wise order of the names.
    using WrongEntities = std::map<std::string, std::vector<SWrongEntity>>;
    // Per kit one report window of its rows, then the line naming the kits and the pointer to the windows.
    void ReportWrongEntities(const WrongEntities& wrong, const char* line);

    std::unique_ptr<IEdValidateMapView> m_View;
    bool m_Busy = false;
    CEdPathingInconsistencyWidget* m_pPathingList = nullptr;
    CEdPathingInconsistencyWidget* m_pDeadEndList = nullptr;
};
