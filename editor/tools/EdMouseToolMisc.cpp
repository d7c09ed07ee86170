/*
 * Turns the palette's record into one zone, area or portal point at the mouse. SetValue stores the
 * record and rebuilds the preview, Draw shows that preview, and a left press runs Place, which
 * checks the tag and the spot, creates the entity and then gives it its tag, heading and undo
 * step. The record's fields are shared between the kinds: `playerKit` is an atmosphere type for
 * one kind and a kit for another, and `angle` is a box's x size or a sphere's radius.
 */
#include "EdMouseToolMisc.h"

#include <QMouseEvent>
#include <QString>

#include "EdEntityPreview.h"
#include "EdPlacement.h"
#include "GdAspectPlayerKit.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdIdAdministration.h"
#include "GdPortalPoint.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "GeoSphere.h"

namespace {

// Whether a portal point other than `except` carries the kit.
bool KitHasPortalPoint(const std::string& kit, const CGdEntity* except) {
    // `except` is the point Place has just created, which must not count against itself. A point
    // without a player kit aspect does not match, so kitless points never block a kit.
    CGdEntityIterator it(CGdEntity::CATEGORY_PORTAL_POINT);
    while (CGdEntity* entity = it.Next()) {
        if (entity == except) continue;
        const auto* aspect = dynamic_cast<const CGdAspectPlayerKit*>(entity->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
        if (aspect && aspect->GetPlayerKit() == kit) return true;
    }
    return false;
}

}  // namespace

void CEdMouseToolMisc::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    // The base class sees every record, but only those of sender 0, the palette, change this
    // tool's own settings and preview.
    if (value.sender != 0) return;
    m_Value.category = value.category;
    m_Value.isRts = value.isRts;
    m_Value.angle = value.angle;
    m_Value.value = value.value;
    m_Value.playerKit = value.playerKit;
    m_Value.name2 = value.name2;
    m_Value.team = value.team;
    m_Value.heightStep = value.heightStep;
    m_Value.rotationStep = value.rotationStep;
    m_Value.level = value.level;
    m_Value.troopSize = value.troopSize;
    m_Value.buildTower = value.buildTower;
    m_Value.tag = value.tag;
    m_Value.snapToGrid = value.snapToGrid;
    // The rotation panel's step does not reach this tool: it turns continuously.
    m_Value.stepMode = 0;
    // The placeholder is sized from the same `angle` and `value` that Place uses, so the preview
    // matches the entity made. Script groups show no preview, and Place creates nothing for them.
    switch (m_Value.category) {
        case ePortalPoint: m_Preview->LoadMesh(kPortalModel); break;
        case eScriptGroup: ReleasePreview(); break;
        default: m_Preview->MakePlaceholder(m_Value.isRts != 0, m_Value.angle, m_Value.value); break;
    }
}

void CEdMouseToolMisc::MousePress(QMouseEvent* event) {
    CEdMouseToolEntity::MousePress(event);
    if (event->button() == Qt::LeftButton) Place();
}

void CEdMouseToolMisc::Draw() {
    // The result is dropped because the preview is drawn whether or not the spot is allowed. The
    // object tool passes its free-placement state as the first argument; here it is a constant
    // true, as in Place.
    CheckPlacement(true, m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts);
    DrawPreview(m_X, m_Z, 0.0f, m_PreviewMaterial, false);
}

void CEdMouseToolMisc::Place() {
    if (TagExists(m_Value.tag)) {
        EdPlacement::ShowError(QStringLiteral("Tag already exists!"));
        return;
    }
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    const CMatVector3 at(m_X, world->GetHeight(m_X, m_Z), m_Z);
    const bool boxed = m_Value.isRts != 0;
    CGeoAABox box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    CGeoSphere sphere(1.0f, CMatVector3());
    // A box is laid out around its own origin and gets `at` separately, while a sphere carries its
    // world centre itself. With `angle` 10 and `value` 6 the box spans -5 to 5 in x, 0.001 to 5 in
    // y and -3 to 3 in z.
    if (boxed)
        box = CGeoAABox(-m_Value.angle / 2.0f, 0.001f, -m_Value.value / 2.0f, m_Value.angle / 2.0f, 5.0f,
                        m_Value.value / 2.0f);
    else
        sphere = CGeoSphere(m_Value.angle, at);
    // Checked before the switch, so that a refused spot leaves no entity behind.
    if (!CheckPlacement(true, at.x, at.z, m_Value.category, m_Value.typeId, m_Value.isRts)) {
        ShowRefusal();
        return;
    }

    CGdEntityPositioned* created = nullptr;
    switch (m_Value.category) {
        case eAtmoZone: {
            // The missing setting is reported before anything is created, so returning here needs
            // no cleanup. The music zone's track test below follows the same rule.
            if (m_Value.playerKit.empty()) {
                EdPlacement::ShowError(QStringLiteral("No AtmoType set!"));
                return;
            }
            CGdEntityAtmoZone* zone =
                boxed ? CreateAtmoZone(at, box, m_Value.playerKit) : CreateAtmoZone(sphere, m_Value.playerKit);
            if (!m_Value.name2.empty()) zone->SetSoundNames(m_Value.playerKit, m_Value.name2);
            // For this kind the two step fields carry the daytime arguments and have nothing to do
            // with raising or turning.
            zone->SetDaytime(m_Value.heightStep, m_Value.rotationStep);
            created = zone;
            break;
        }
        case eMusicZone: {
            if (m_Value.team.empty()) {
                EdPlacement::ShowError(QStringLiteral("No LoopTrack set!"));
                return;
            }
            CGdEntityMusicZone* zone = boxed ? CreateMusicZone(at, box, m_Value.name2, m_Value.team)
                                             : CreateMusicZone(sphere, m_Value.name2, m_Value.team);
            zone->SetProbability(0.5f);
            created = zone;
            break;
        }
        case ePortalPoint: {
            CGdPortalPoint* point = CreatePortalPoint(at);
            if (m_Value.playerKit != EdPlacement::kNoKit) {
                // The kit test runs with the point already created, so a duplicate has to delete
                // it before returning. With `kNoKit` the point gets no kit aspect and the test is
                // skipped, so several such points can exist.
                if (KitHasPortalPoint(m_Value.playerKit, point)) {
                    EdPlacement::ShowError(QStringLiteral("PortalPoint for the selected PlayerKit already exists!"));
                    delete point;
                    return;
                }
                new CGdAspectPlayerKit(*point, m_Value.playerKit);
            }
            point->SetName(m_Value.name2, false);
            created = point;
            break;
        }
        case eDefenseArea:
        case eNoBuildArea: {
            const float radius = sphere.radius;
            // A zero radius ends the placement without a message and before an area is created.
            if (radius == 0.0f) return;
            if (m_Value.category == eNoBuildArea) {
                created = CreateNoBuildArea(at, radius);
                break;
            }
            CGdEntityAreaDefense* area = CreateDefenseArea(at, radius, m_Value.playerKit);
            area->SetPriority(m_Value.level);
            area->Troupsize = uint32_t(m_Value.troopSize);
            area->Tower = m_Value.buildTower;
            created = area;
            break;
        }
        case eScriptZone:
            created = boxed ? CreateScriptZone(at, box) : CreateScriptZone(sphere);
            break;
        default:
            return;
    }
    EdPlacement::AttachTag(*created, m_Value.tag);
    created->SetAngle(m_Heading, false);
    created->SetPosition(created->GetWorldPosition());
    // Pushed last, once the entity has its tag, heading and position.
    EdPlacement::PushPlaced(*created, "Undo place misc entity");
}
