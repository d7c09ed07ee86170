// The team-setup and player-kit check of the map validation.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <Qt>

#include "BaseStringConversion.h"
#include "EdListView.h"
#include "EdTsTeamSetupAccess.h"
#include "EdValidateMapMask.h"
#include "EdValidateMapView.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "LogMapInfo.h"
#include "LogTypeBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {

// Fractions 5 to 7 form the range that CheckTeamSetups() allows to computer players only; 6 has no
// name here but lies within it. Any (4) lies just below the range.
enum : int32_t {
    kFractionAny = 4,
    kFractionUndead = 5,
    kFractionDemon = 7,
    kPlayerTypeComputer = 2,
    kMapTypeVersus = 1,
    kMapTypeCoop = 2,
};
// The network game's headquarters placeholder stands for any fraction's headquarters.
constexpr uint16_t kHeadquartersPlaceholder = 184;

// Team-setup and kit names are bytes in the game's code page.
QString TeamsToQt(const std::string& text) {
    // Conversion is for display only. Kits are compared and sorted as raw bytes, so two names that
    // differ in one byte stay two kits.
    return QString::fromStdU16String(AnsiToWide(text));
}

// "a", "b" for the names a and b.
QString QuotedList(const std::vector<std::string>& names) {
    // The join puts commas only between names, so one name gives "a" alone and an empty list gives
    // an empty text.
    QStringList quoted;
    for (const std::string& name : names)
        quoted << QStringLiteral("\"") + TeamsToQt(name) + QStringLiteral("\"");
    return quoted.join(QStringLiteral(", "));
}

// The kit tag of the entity's player kit aspect; null without one.
const std::string* KitOf(const CGdEntity& entity) {
    // A dynamic_cast of null gives null, so an entity without the aspect needs no check of its
    // own.
    const auto* kit = dynamic_cast<const CGdAspectPlayerKit*>(entity.GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    return kit ? &kit->GetPlayerKit() : nullptr;
}

// An entity without a kit aspect matches no kit, not even one with an empty name.
bool HasKit(const CGdEntity& entity, const std::string& kit) {
    const std::string* tag = KitOf(entity);
    return tag && *tag == kit;
}

}  // namespace

// Walks setups, then their teams, then their players, and adds one record per player. A kit
// therefore occurs as often as players use it: two setups of two teams with three players each
// give 12 records, whatever kits they name.
CEdValidateMapMask::PlayerRecords CEdValidateMapMask::CollectPlayers() const {
    PlayerRecords records;
    CLogTypeBase* logType = m_View->GetLogType();
    const CEdTsTeamSetupAccess access;
    CEdTsTeamSetupAccess::NameList setups, teams, players;
    access.TeamSetupGetNames(logType, setups);
    for (const std::string& setup : setups) {
        access.TeamGetNames(logType, setup, teams);
        for (const std::string& team : teams) {
            access.PlayerGetNames(logType, setup, team, players);
            for (const std::string& name : players) {
                SPlayerRecord record;
                record.teamSetup = setup;
                record.team = team;
                access.PlayerGet(logType, setup, team, name, record.player);
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

// Builds a new list and swaps it in at the end. The first record of a kit stands for it, so the
// setup, team and player name left in a merged record are merely those of its first user.
void CEdValidateMapMask::MergePlayerKits(PlayerRecords& records) {
    PlayerRecords kept;
    for (const SPlayerRecord& record : records) {
        auto it = std::find_if(kept.begin(), kept.end(), [&record](const SPlayerRecord& k) {
            return k.player.playerKit == record.player.playerKit;
        });
        if (it == kept.end()) {
            kept.push_back(record);
        } else if (it->player.fraction != record.player.fraction) {
            // The mark outlasts later records: fractions 5, 6, 5 for one kit go 5, then 4 and
            // tainted, then 4 again, as the third differs from 4. A later record with fraction 4
            // changes nothing.
            it->tainted = true;
            it->player.fraction = kFractionAny;
        }
    }
    records = std::move(kept);
}

// Collects the players afresh on each call. The linear search keeps the first-seen order, in which
// a message then lists the kits.
std::vector<std::string> CEdValidateMapMask::CollectPlayerKitNames() const {
    std::vector<std::string> names;
    for (const SPlayerRecord& record : CollectPlayers())
        if (std::find(names.begin(), names.end(), record.player.playerKit) == names.end())
            names.push_back(record.player.playerKit);
    return names;
}

// Checks the single players first, then the merged kits, then what the map type asks for. A
// failure stops nothing, so one run reports the findings of every stage.
bool CEdValidateMapMask::CheckTeamSetups() {
    bool passed = true;
    // The player check needs the unmerged records: merging drops all but the first user of a kit
    // and may turn a fraction of 5 to 7 into 4, which would hide the offending player.
    PlayerRecords records = CollectPlayers();
    for (const SPlayerRecord& record : records) {
        const int32_t fraction = record.player.fraction;
        // Skips records that are in order: fraction 4 is outside the range, and fraction 6 is
        // accepted for player type 2. Fraction 6 with another player type gets the message.
        if (fraction < kFractionUndead || fraction > kFractionDemon || record.player.playerType == kPlayerTypeComputer)
            continue;
        AddMessage(
            QStringLiteral("In Teamsetup \"%1\", Team \"%2\", Player \"%3\" is assigned a computer type only "
                           "fraction.")
                .arg(TeamsToQt(record.teamSetup), TeamsToQt(record.team), TeamsToQt(record.player.name)));
        passed = false;
    }

    MergePlayerKits(records);
    std::vector<std::string> tainted;
    for (const SPlayerRecord& record : records)
        if (record.tainted) tainted.push_back(record.player.playerKit);
    if (!tainted.empty()) {
        AddMessage(QStringLiteral("These player kits are \"tainted\": ") + QuotedList(tainted));
        AddMessage(QStringLiteral("They're set different fractions in different team setups and will be further "
                                  "checked as if they were set fraction type \"any\"."));
        passed = false;
    }

    const CLogTypeBase* logType = m_View->GetLogType();
    // Without a logic type the map type becomes 0, which matches neither branch, so the map checks
    // are left out.
    const int32_t mapType = logType ? logType->GetMapInfo().GetMapType() : 0;
    if (mapType == kMapTypeCoop) {
        // The &= evaluates its right side even when passed is already false. With && a missing
        // portal would suppress the building and unit reports.
        passed &= CheckCoopPortals();
        // A coop map may lack a headquarters, but buildings of a wrong fraction still count as a
        // failure.
        passed &= CheckRtsBuildings(records, false);
        passed &= CheckRtsUnits(records);
    } else if (mapType == kMapTypeVersus) {
        passed &= CheckRtsBuildings(records, true);
        passed &= CheckRtsUnits(records);
    }
    return passed;
}

bool CEdValidateMapMask::CheckCoopPortals() {
    // Starts with all kits as missing and strikes one out for each portal that carries its name.
    // Kits a, b, c with portals a, a, c leave b; the second a finds nothing to strike. Without
    // players the list is empty and the check passes.
    std::vector<std::string> missing = CollectPlayerKitNames();
    CGdEntityIterator portals(CGdEntity::CATEGORY_PORTAL_POINT);
    while (const CGdEntity* portal = portals.Next()) {
        const std::string* kit = KitOf(*portal);
        if (!kit) continue;
        auto it = std::find(missing.begin(), missing.end(), *kit);
        if (it != missing.end()) missing.erase(it);
    }
    if (missing.empty()) return true;
    AddMessage(QStringLiteral("This Coop map doesn't have portal end points for following player kits: ") +
               QuotedList(missing));
    return false;
}

// Goes through all buildings once per kit and gathers two findings, kits without a headquarters
// and buildings of a wrong fraction. Both are reported after the loop, so each gives one message
// naming all its kits.
bool CEdValidateMapMask::CheckRtsBuildings(const PlayerRecords& kits, bool reportHeadquarters) {
    const CResMain& db = CResMain::GetInstance();
    std::vector<std::string> missingHeadquarters;
    WrongEntities wrong;
    for (const SPlayerRecord& record : kits) {
        const std::string& kit = record.player.playerKit;
        bool headquarters = false;
        // The iterator is used up by one pass, so every kit needs a new one.
        CGdEntityIterator buildings(CGdEntity::CATEGORY_BUILDING);
        while (CGdEntity* entity = buildings.Next()) {
            const auto* building = dynamic_cast<const CGdBuilding*>(entity);
            if (!building || !building->IsRTS() || !HasKit(*building, kit)) continue;
            const CResBuildingRTS& type = db.BuildingGetRTS(building->GetType());
            // Comparing as int64_t keeps a negative fraction negative even if the faction is an
            // unsigned 32-bit value.
            if (int64_t(type.GetFaction()) != record.player.fraction) {
                if (building->GetType() == kHeadquartersPlaceholder)
                    headquarters = true;
                else
                    wrong[kit].push_back({QString::fromStdU16String(type.GetName()), building->GetID()});
            } else if (building->IsTypeInList()) {
                // A matching fraction is not enough: the building counts as the kit's headquarters
                // only if IsTypeInList() accepts it too.
                headquarters = true;
            }
        }
        if (!headquarters) missingHeadquarters.push_back(kit);
    }
    bool passed = true;
    if (reportHeadquarters && !missingHeadquarters.empty()) {
        AddMessage(QStringLiteral("Following player kits are missing a fitting HQ (or LAN placeholder): ") +
                   QuotedList(missingHeadquarters));
        passed = false;
    }
    if (!wrong.empty()) {
        ReportWrongEntities(wrong, "Following player kits are assigned RTS buildings of a wrong fraction: ");
        passed = false;
    }
    return passed;
}

// Works like the building check but has no headquarters rule, so a kit without any units passes.
bool CEdValidateMapMask::CheckRtsUnits(const PlayerRecords& kits) {
    const CResMain& db = CResMain::GetInstance();
    WrongEntities wrong;
    for (const SPlayerRecord& record : kits) {
        const std::string& kit = record.player.playerKit;
        CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
        while (CGdEntity* entity = figures.Next()) {
            const auto* figure = dynamic_cast<const CGdFigure*>(entity);
            // The kind has to be tested before the lookup below, because the number is used as an
            // RTS unit number there.
            if (!figure || figure->GetUnitID().GetKind() != RES_UNIT_RTS || !HasKit(*figure, kit)) continue;
            const CResUnitRTS& unit = db.UnitGetRTS(figure->GetUnitID().GetNumber());
            if (int64_t(unit.GetFaction()) != record.player.fraction)
                wrong[kit].push_back({QString::fromStdU16String(unit.GetName()), figure->GetID()});
        }
    }
    if (wrong.empty()) return true;
    ReportWrongEntities(wrong, "Following player kits are assigned RTS units of a wrong fraction: ");
    return false;
}

// Callers pass a non-empty map; an empty one would still write both lines. Windows and names
// follow the map's order, so the kits in the line appear in the order their windows opened.
void CEdValidateMapMask::ReportWrongEntities(const WrongEntities& wrong, const char* line) {
    std::vector<std::string> names;
    for (const auto& [kit, entities] : wrong) {
        names.push_back(kit);
        CEdListView* window = OpenReportWindow(kit);
        // The id goes into column 1, beside the name, and tells apart entities of the same type.
        for (const SWrongEntity& entity : entities) window->AddItem(entity.name)->setText(1, QString::number(entity.id));
    }
    AddMessage(QString::fromLatin1(line) + QuotedList(names));
    AddMessage(QStringLiteral("See extra windows for a selectable list of wrong setup RTS units per player kit."));
}

// The window deletes itself on closing, so a caller may fill it right away but must not keep the
// pointer once the user can close it.
CEdListView* CEdValidateMapMask::OpenReportWindow(const std::string& kit) {
    auto* window = new CEdListView(parentWidget());
    // Every run opens new windows: each goes when the user closes it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Wrong Entities for player kit \"%1\"").arg(TeamsToQt(kit)));
    window->AddColumn(QStringLiteral("Entity"));
    // The signal and slot are matched by their text at run time, so only a QWidget is needed here.
    // Renaming the parent's slot or changing its parameter would still compile, but row clicks
    // would no longer arrive.
    if (parentWidget())
        connect(window, SIGNAL(Sig_Clicked(unsigned int)), parentWidget(), SLOT(OnEntitySelected(unsigned int)));
    window->show();
    return window;
}
