/*
 * Plays the background sound around the point last given to SetListenerPoint. Update collects the
 * atmosphere zones holding that point, settles on one set name, lets PickSound fetch the set, and
 * then may drop a one-shot and exchange the stereo loop. Parsed sets stay in a map by name. The
 * id, name and zone of the running loop are remembered between frames and decide when it is
 * replaced.
 */
#include "VisSoundAtmospherePlugin.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "GdEntityQuery.h"
#include "GdEntitySoundZones.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MatMatrix43.h"
#include "SonoSfxManager.h"
#include "SonoSoundSystem.h"
#include "SonoVolumeMixer.h"
#include "VisSoundVariants.h"
#include "VisSoundZone.h"
#include "VisTime.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {
constexpr std::uint64_t kVisAtmoZoneMask = std::uint64_t(1) << 17;

// A zone holding the listener: the set name for the current time, and the distance to its centre
// in whole units. A larger distance gives a larger chance.
struct SVisAtmoZoneHit {
    std::string set;
    std::int64_t weight;
};

// The level's day name from 7 to 21 o'clock, else its night name; none without a world.
std::string VisAtmoLevelSet(float hour) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    if (!world) return {};
    CGdWorld::SLevelConfig config;
    world->GetLevelConfig(config);
    // Entry 0 is the day name and entry 2 the night name; both 7.0 and 21.0 still count as day.
    return config.Sounds[7.0f <= hour && hour <= 21.0f ? 0 : 2];
}

// Weighted by truncated distance: r = rand() % total, the first hit with r <= its weight, else r -= weight.
// All weights 0 (every hit at the zone's centre): the first hit.
const std::string& VisAtmoChooseHit(const std::vector<SVisAtmoZoneHit>& hits, std::int64_t total) {
    // The list must not be empty, as `front` is read here. The test on the total also keeps the
    // modulo below from dividing by zero.
    if (hits.size() == 1 || total <= 0) return hits.front().set;
    // With weights 10 and 30 the roll is 0 to 39: 0 to 10 takes the first hit, while 11 becomes 1
    // after the subtraction and takes the second.
    std::int64_t roll = std::rand() % total;
    for (const SVisAtmoZoneHit& hit : hits) {
        if (roll <= hit.weight) return hit.set;
        roll -= hit.weight;
    }
    return hits.back().set;
}
}  // namespace

CVisSoundAtmospherePlugin::CVisSoundAtmospherePlugin(CSonoSoundSystem* root) : IVisSoundAtmospherePlugin(root) {
    m_ConfigListening.ListenToInstance<CConfig>(static_cast<CConfigListener*>(this),
                                                "CVisSoundAtmospherePlugin::CVisSoundAtmospherePlugin");
}

CVisSoundAtmospherePlugin::~CVisSoundAtmospherePlugin() {
    if (GetRoot() && m_StereoId != 0) GetRoot()->GetSfxManager().Stop(m_StereoId, 1000);
    m_ConfigListening.Undo();
}

void CVisSoundAtmospherePlugin::Update() {
    CSonoSoundSystem* root = GetRoot();
    if (!root || !m_Enabled) return;
    const CVisTime* clock = CVisTime::GetInstance();
    // The clock gives a fraction of a day: 0.5 is 12 o'clock. Without a clock it is midnight, so
    // the level's night name applies.
    const float day = clock ? clock->GetTime() : 0.0f;
    const float hour = day * 24.0f;

    std::vector<SVisAtmoZoneHit> hits;
    std::int64_t total = 0;
    const CGdEntityAtmoZone* zone = nullptr;
    float nearest = 0.0f;
    CGdEntityQuery query(kVisAtmoZoneMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* candidate = dynamic_cast<const CGdEntityAtmoZone*>(entity);
        if (!candidate || !VisSoundIsInZone(*candidate, m_ListenerPoint, 0.0f)) continue;
        const CMatVector3 p = candidate->GetTransform().t;
        // Height is left out: only the distance on the ground plane weighs.
        const float distance = std::hypot(p.x - m_ListenerPoint.x, p.z - m_ListenerPoint.z);
        const auto weight = static_cast<std::int64_t>(distance);
        // The total sums the truncated weights, not the distances, so that it matches what
        // VisAtmoChooseHit subtracts.
        total += weight;
        // The zone's window is kept as fractions of a day.
        const bool byDay = candidate->GetDaytimeStart() <= day && day <= candidate->GetDaytimeEnd();
        hits.push_back({byDay ? candidate->GetDaySound() : candidate->GetNightSound(), weight});
        // The nearest zone is tracked apart from the weighted roll. It only takes part in the
        // decision about the stereo loop and need not be the zone whose set is chosen.
        if (!zone || distance < nearest) {
            zone = candidate;
            nearest = distance;
        }
    }
    m_DebugText = "atmoZones hit: " + std::to_string(hits.size());

    const std::string chosen = hits.empty() ? VisAtmoLevelSet(hour) : VisAtmoChooseHit(hits, total);
    SVisSoundAtmosphereVariant variant;
    std::string stereo;
    float stereoVolume = 1.0f;
    const bool picked = PickSound(chosen, variant, stereo, stereoVolume);

    // Rolled per frame, not per second: at 60 frames a second a one-shot comes about every 1.7
    // seconds on average.
    if (std::rand() % 100 == 0 && !chosen.empty() && picked) PlayOneShot(variant);

    // The set is rolled anew each frame, so with overlapping zones the name may alternate; asking
    // for a new nearest zone as well keeps the loop from switching all the time. Outside all zones
    // the name alone decides. A set without a stereo name leaves the running loop as it is.
    if (!stereo.empty() && stereo != m_StereoName && (zone != m_StereoZone || !zone)) {
        CSonoSfxManager& sfx = root->GetSfxManager();
        if (m_StereoId != 0) {
            sfx.Stop(m_StereoId, 1000);
            m_StereoId = 0;
        }
        m_StereoId = sfx.PlayAmbient(SonoFourCC(kVolumeName), stereo, 0, stereoVolume);
        // Name and zone are noted together with the start, otherwise the next frame would start
        // the same loop again.
        m_StereoName = stereo;
        m_StereoZone = zone;
    }
}

void CVisSoundAtmospherePlugin::PlayOneShot(const SVisSoundAtmosphereVariant& variant) {
    // A variant heard less than one unit away plays at the listener.
    const auto reach = static_cast<int>(variant.maxDistance);
    // A whole number below the reach: with a maximum distance of 80 it is 0 to 79, so the listener
    // stays within hearing range.
    const float distance = reach >= 1 ? static_cast<float>(std::rand() % reach) : 0.0f;
    const float angle = static_cast<float>(std::rand() % 360) * 3.14159265358979f / 180.0f;
    const float x = m_ListenerPoint.x + std::cos(angle) * distance;
    const float z = m_ListenerPoint.z + std::sin(angle) * distance;
    // On the ground where the sound is.
    float y = 0.0f;
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (const CGdWorld* world = ids ? ids->GetWorld() : nullptr) {
        const CGeoHeightField& heights = world->GetHeightField();
        // The height field is asked in cells, hence the factors: x = 100 with an inverse cell size
        // of 0.5 is cell position 50. Without a world the height stays 0.
        y = heights.GetHeight(x * heights.GetInvCellSizeX(), z * heights.GetInvCellSizeZ());
    }
    // The root is used without a test here; Update, the caller, has already returned if there is
    // none.
    GetRoot()->GetSfxManager().Play3d(SonoFourCC(kVolumeName), variant.file, x, y, z, variant.maxDistance,
                                      variant.minDistance, 1, variant.volume, 1.0f, kSonoPlayOnce);
}

bool CVisSoundAtmospherePlugin::PickSound(const std::string& setName, SVisSoundAtmosphereVariant& variant,
                                          std::string& stereo, float& stereoVolume) {
    if (setName.empty()) return false;
    auto it = m_Sets.find(setName);
    if (it == m_Sets.end()) {
        // Only a set that was read successfully is kept; a name that gives none is tried again at
        // the next call.
        std::unique_ptr<CVisSoundAtmosphereSet> set = ReadSet(setName);
        if (!set) return false;
        it = m_Sets.emplace(setName, std::move(set)).first;
    }
    const CVisSoundAtmosphereSet& set = *it->second;
    // Filled in before the roll, so the caller gets the stereo loop even when no variant is
    // picked.
    stereo = set.stereo;
    stereoVolume = set.stereoVolume;
    const SVisSoundAtmosphereVariant* picked = VisSoundPickWeighted(set.variants);
    if (!picked) return false;
    variant = *picked;
    return true;
}

std::unique_ptr<CVisSoundAtmosphereSet> CVisSoundAtmospherePlugin::ReadSet(const std::string& name) {
    const std::unique_ptr<CXmlFile> file = VisSoundOpenXml(name);
    if (!file || !file->IsLoaded()) return nullptr;
    CXmlNodeHandle root(*file);
    if (!VisIsXmlElement(root)) return nullptr;
    float setVolume = 1.0f;
    auto set = std::make_unique<CVisSoundAtmosphereSet>();
    set->name = name;
    root.GetAttributeFloat("volume", setVolume);
    root.GetAttributeFloat("stereoVolume", set->stereoVolume);
    root.GetAttributeString("stereo", set->stereo);
    CXmlNodeHandle element(root);
    if (VisToFirstXmlElement(element)) {
        do {
            if (element.GetName() != "variant") continue;
            SVisSoundAtmosphereVariant variant;
            element.GetAttributeFloat("volume", variant.volume);
            // The set's volume scales each one-shot: 0.5 for the set and 0.8 for the variant give
            // 0.4. The stereo volume is not scaled by it.
            variant.volume *= setVolume;
            element.GetAttributeFloat("falloffMin", variant.minDistance);
            element.GetAttributeFloat("falloffMax", variant.maxDistance);
            variant.file = element.GetText();
            int weight = 0;
            element.GetAttributeInt("weight", weight);
            variant.weight = static_cast<std::uint8_t>(weight);
            set->variants.push_back(std::move(variant));
        } while (VisToNextXmlElement(element));
    }
    // The stereo loop does not count: a file that names one but has no variant gives no set at
    // all.
    if (set->variants.empty()) return nullptr;
    return set;
}
