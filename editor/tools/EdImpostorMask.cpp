/*
 * Finds the texture pairs in the product's folder and turns the dialog's fields into a tagged
 * impostor entity. The constructor, ShowDialog and OnUpdate refill the name list through
 * FillNames. OnMake reads the fields and builds a box in front of the origin, which is then turned
 * to the bearing and moved to the map centre. Its refusals come before the entity is created, so
 * they leave the world as it was.
 */
#include "EdImpostorMask.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <limits>
#include <set>

#include "EdFileName.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "FsDirectoryListing.h"
#include "GdAspectNPCTag.h"
#include "GdEntityImpostor.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "MatMatrix33.h"
#include "MyQDoubleValidator.h"

namespace {

// Reads with the C locale, whatever the user's settings; an empty or unreadable field counts as 0.
float ImpostorNumber(const QLineEdit& field) {
    bool ok = false;
    const float value = QLocale::c().toFloat(field.text(), &ok);
    return ok ? value : 0.0f;
}

void Error(const char* text) {
    CEdPrompt::Information(nullptr, QStringLiteral("Error"), QString::fromLatin1(text));
}

}  // namespace

std::vector<std::string> EdImpostorPairNames() {
    const std::string folder = CEdProductHub::GetInstance().GetProductFolder() + "/gfx/common/";
    std::vector<std::string> names;
    try {
        const CFsDirectoryListing listing(folder + "*.*");
        for (const CFsDirectoryEntry& entry : listing.GetEntries()) names.push_back(entry.name);
    } catch (const std::exception&) {
        // A missing folder lists no pairs.
        return {};
    }
    const std::set<std::string> listed(names.begin(), names.end());
    std::vector<std::string> pairs;
    for (const std::string& name : names) {
        const std::size_t sh4 = name.find("_sh4");
        if (sh4 == std::string::npos) continue;
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        // hill_sh4.tga gives the base hill and the extension .tga, so hill_color_depth.tga must be
        // listed as well.
        const std::string base = name.substr(0, sh4);
        if (listed.count(base + "_color_depth" + extension)) pairs.push_back(folder + base);
    }
    return pairs;
}

CEdImpostorMask::CEdImpostorMask(QWidget* parent) : CEdImpostorBase(parent) {
    // The values end up as float, so its largest value is the limit. Of these fields only the base
    // level may be negative.
    constexpr double kLargest = std::numeric_limits<float>::max();
    for (QLineEdit* field : {m_pWidth, m_pHeight, m_pDepth, m_pDistance, m_pFogDistance})
        field->setValidator(new CMyQDoubleValidator(0.0, kLargest, 2, field));
    m_pBaseLevel->setValidator(new CMyQDoubleValidator(-kLargest, kLargest, 2, m_pBaseLevel));
    FillNames();
}

CEdImpostorMask::~CEdImpostorMask() = default;

void CEdImpostorMask::ShowDialog() {
    FillNames();
    show();
}

void CEdImpostorMask::FillNames() {
    m_pName->clear();
    for (const std::string& name : EdImpostorPairNames()) EdAddPathItem(*m_pName, name);
}

void CEdImpostorMask::OnCancel() {
    // Only hidden, so the tag and the numbers are still there when the dialog is shown again.
    hide();
}

void CEdImpostorMask::OnUpdate() {
    FillNames();
}

void CEdImpostorMask::OnMake() {
    const std::string tag = EdBytes(m_pTag->text());
    if (tag.empty()) return Error("Tag is empty !");
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (administration.GetEntityByTag(tag)) return Error("Tag already exists !");

    CGdEntityImpostorDesc desc;
    desc.FogDistance = ImpostorNumber(*m_pFogDistance);
    // currentIndex is −1 with nothing selected; without the max, the cast would make 4294967295 of
    // it.
    desc.Slices = static_cast<uint32_t>(std::max(0, m_pSlices->currentIndex()));
    desc.Name = EdCurrentPathBytes(*m_pName);
    if (desc.Name.empty()) return Error("Name is empty");

    const float width = ImpostorNumber(*m_pWidth), height = ImpostorNumber(*m_pHeight),
                depth = ImpostorNumber(*m_pDepth);
    const float base = ImpostorNumber(*m_pBaseLevel), distance = ImpostorNumber(*m_pDistance);
    const int bearing = m_pAzimuth->value();
    // Centred on x, standing on the base level, its near side at the distance along z. Width 200,
    // height 50, depth 10, base −5 and distance 1000 give (−100, −5, 1000) to (100, 45, 1010).
    const CGeoAABox box(CMatVector3(-width * 0.5f, base, distance),
                        CMatVector3(width * 0.5f, base + height, distance + depth));

    // Compass bearings turn clockwise seen from above, the rotation about y the other way.
    CMatMatrix33 rotation;
    // A bearing of 90 becomes 6.2832 − 1.5708 = 4.7124, three quarters of a turn the other way.
    rotation.SetRotation(1, 6.2831855f - static_cast<float>(bearing) * 0.017453292f);
    CMatMatrix43 placement;
    placement.SetRotation(rotation);
    // The world's Y size runs along z here: 4096 × 2048 metres puts the centre at (2048, 0, 1024).
    if (const CGdWorld* world = administration.GetWorld())
        placement.t = CMatVector3(world->GetWorldSizeXMeter() * 0.5f, 0.0f, world->GetWorldSizeYMeter() * 0.5f);
    desc.Transform = CMatMatrix43::FromBox(box, placement);

    CGdEntityImpostor* impostor = CreateImpostorEntity(desc);
    new CGdAspectNPCTag(*impostor, tag);
}
