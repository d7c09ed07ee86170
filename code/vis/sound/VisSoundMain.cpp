/*
 * Ties the visuals to the sound system: builds the plug-ins and hooks them to the sound root,
 * loads the weapon table and turns play requests into calls on the root's effects manager. Create
 * first builds the object and then publishes it through three global hooks, which the destructor
 * takes back. Each frame the camera yields a hearing point and a look-at point, and each plug-in
 * that follows the listener gets one of the two. Without a root the plug-ins stay null, so the
 * methods test for either before using it.
 */
#include "VisSoundMain.h"

#include <array>
#include <memory>

#include "BaseStreamTextOutput.h"
#include "GdPlayer.h"
#include "GdRandomGenerator.h"
#include "MatMatrix43.h"
#include "SonoChannelPool.h"
#include "SonoListener.h"
#include "SonoSoundSystem.h"
#include "VisCameraController.h"
#include "VisDebugOverlay.h"
#include "VisSoundAtmospherePlugin.h"
#include "VisSoundEffectPlugin.h"
#include "VisSoundMusicPlugins.h"
#include "VisSoundNode.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {
// Set by Create, not by the constructor, and not owning: the caller of Create holds the object.
CVisSound* g_VisSoundInstance = nullptr;

// The position in this table is the material number, so the order must not change. The size is
// tied to kUnknownMaterial: with fewer names than that the rest would be null pointers, which
// GetWeaponMaterial must not compare with a string.
const std::array<const char*, CVisSound::kUnknownMaterial> kWeaponMaterialNames = {
    "kWeaponMaterialTypeNone",
    "kWeaponMaterialTypeSmallProjectileImpact",
    "kWeaponMaterialTypeLargeProjectileImpact",
    "kWeaponMaterialTypeSmallFireProjectileImpact",
    "kWeaponMaterialTypeLargeFireProjectileImpact",
    "kWeaponMaterialTypeSpearLance",
    "kWeaponMaterialTypeSpearHalberd",
    "kWeaponMaterialTypeSpearDagger",
    "kWeaponMaterialTypeSpearClaw",
    "kWeaponMaterialTypeHand",
    "kWeaponMaterialTypeSpearStaff",
    "kWeaponMaterialTypeSpearClub",
    "kWeaponMaterialTypeSpearHammer",
    "kWeaponMaterialTypeSpearMace",
    "kWeaponMaterialTypeSpearAxe",
    "kWeaponMaterialTypeSpearSmallSword",
    "kWeaponMaterialTypeSpearLargeSword",
    "kWeaponMaterialTypeSpearJaw",
};

// The page names the music categories up to the platform music; death and the jingle show no name.
const std::array<const char*, 9> kDebugCategoryNames = {
    "kSoundCategoryNone",        "kSoundCategoryBattle",  "kSoundCategoryNight",
    "kSoundCategoryCutScene",    "kSoundCategoryAtmposhere", "kSoundCategoryOpening",
    "kSoundCategoryUiMenu",      "kSoundCategoryLocation", "kSoundCategoryPlatform",
};

// Looks the instance up at each call, so a player made while no sound is installed gets a null
// sound set instead of a stale one.
std::unique_ptr<CVisCharacterSoundSet> MakeVisCharacterSoundPlayer(const std::string& file) {
    CVisSound* sound = CVisSound::GetInstance();
    return std::make_unique<CVisCharacterSoundPlayer>(sound ? sound->GetCharacterSoundSet(file) : nullptr);
}
}  // namespace

std::unique_ptr<CVisSound> CVisSound::Create(CSonoSoundSystem* root, void* hostObject, IDrwScene* scene,
                                             CLogCheckBattleAnalyser* battleAnalyser, CGdPlayer* localPlayer) {
    auto sound = std::make_unique<CVisSound>(root, hostObject, scene, battleAnalyser, localPlayer);
    g_VisSoundInstance = sound.get();
    IVisSound::Set(sound.get());
    // The factory that was in place before is kept so that the destructor can put it back.
    sound->m_PreviousSetFactory = VisSetCharacterSoundSetFactory(&MakeVisCharacterSoundPlayer);
    return sound;
}

CVisSound* CVisSound::GetInstance() { return g_VisSoundInstance; }

CVisSound::CVisSound(CSonoSoundSystem* root, void* hostObject, IDrwScene* scene,
                     CLogCheckBattleAnalyser* battleAnalyser, CGdPlayer* localPlayer)
    : m_Root(root),
      m_Acknowledgements(localPlayer != nullptr,
                         localPlayer ? CGdRandomGenerator::GetInstance().GetGameMode() : 0),
      m_BattleAnalyser(battleAnalyser) {
    // Everything in this block needs the root. The plug-ins are built before they are added, and
    // each entry is the registration that later takes its plug-in off the root again.
    if (m_Root) {
        m_DebugPage = std::make_unique<CVisDebugPage>([this](CDspView& view) { DrawDebugPage(view); });
        m_LocationPlugin = std::make_unique<CVisSoundLocationPlugin>(m_Root);
        m_WorldPlugin = std::make_unique<CVisSoundWorldPlugin>(m_Root, hostObject, battleAnalyser, localPlayer);
        m_AtmospherePlugin = std::make_unique<CVisSoundAtmospherePlugin>(m_Root);
        m_EffectPlugin = std::make_unique<CVisSoundEffectPlugin>(m_Root, scene);
        m_Root->AddPlugin(m_LocationEntry, m_LocationPlugin.get());
        m_Root->AddPlugin(m_WorldEntry, m_WorldPlugin.get());
        m_Root->AddPlugin(m_AtmosphereEntry, m_AtmospherePlugin.get());
        m_Root->AddPlugin(m_EffectEntry, m_EffectPlugin.get());
        ReadWeaponSounds(kWeaponFile);
    }
    m_ConfigListening.ListenToInstance<CConfig>(this, "CVisSound::CVisSound");
    CConfig& config = CConfig::GetInstance();
    // The member's initial value (false) serves as the default here, while acknowledgements
    // default to enabled and are stored inverted.
    m_SoundEnabled = config.GetBool(kSection, "OptionSoundEnable", m_SoundEnabled);
    m_AcknowledgementsOff = !config.GetBool(kSection, "OptionAckEnable", true);
}

CVisSound::~CVisSound() {
    // An instance that was constructed directly, or replaced by a later Create, must leave the
    // global hooks of the installed one alone.
    if (g_VisSoundInstance == this) {
        VisSetCharacterSoundSetFactory(m_PreviousSetFactory);
        g_VisSoundInstance = nullptr;
    }
    if (&IVisSound::Get() == this) IVisSound::Set(nullptr);
    m_CharacterFiles.Clear();
    // The plug-ins leave the sound system before they are deleted below; the other way round the
    // root would hold pointers to dead objects.
    for (CBaseRegistration* entry : {&m_WorldEntry, &m_AtmosphereEntry, &m_LocationEntry, &m_EffectEntry})
        entry->Undo();
    m_WorldPlugin.reset();
    m_AtmospherePlugin.reset();
    m_LocationPlugin.reset();
    m_EffectPlugin.reset();
    m_DebugPage.reset();
    m_ConfigListening.Undo();
}

// Compares the whole name with regard to case and returns its index: "kWeaponMaterialTypeHand"
// gives 9, a name not in the table gives 18.
std::int32_t CVisSound::GetWeaponMaterial(const std::string& name) {
    for (std::size_t i = 0; i < kWeaponMaterialNames.size(); ++i)
        if (name == kWeaponMaterialNames[i]) return static_cast<std::int32_t>(i);
    return kUnknownMaterial;
}

// Fills the weapon table from the set's attributes and its child elements, one per material and
// action. A file that is missing, not loaded or without a weaponSoundSet leaves the table empty
// and the member defaults in place.
void CVisSound::ReadWeaponSounds(const std::string& path) {
    const std::unique_ptr<CXmlFile> file = VisSoundOpenXml(path);
    if (!file) return;  // no weapon sounds
    CXmlNodeHandle set(*file);
    if (!file->IsLoaded() || !VisFindXmlElement(set, "weaponSoundSet")) return;
    set.GetAttributeFloat("volume", m_WeaponVolume);
    set.GetAttributeFloat("min", m_WeaponMinDistance);
    set.GetAttributeFloat("max", m_WeaponMaxDistance);
    set.GetAttributeFloat("pitchRandom", m_PitchRandom);
    CXmlNodeHandle material(set);
    if (!VisToFirstXmlElement(material)) return;
    do {
        // Action text other than "hit" becomes 1. Unlisted element names share material 18, so
        // they also compete for the same two keys.
        const SWeaponKey key(GetWeaponMaterial(material.GetName()), material.GetAttribute("action") == "hit" ? 0 : 1);
        // The first element with variants wins its key; one without variants does not occupy it,
        // so a later duplicate can still fill it. Continue in this loop jumps to the condition at
        // the bottom and thus still steps to the next element.
        if (m_WeaponSounds.count(key)) continue;
        CXmlNodeHandle first(material);
        if (!VisToFirstXmlElement(first)) continue;
        TVisSoundVariants variants = VisSoundReadVariants(first);
        if (!variants.empty()) m_WeaponSounds.emplace(key, std::move(variants));
    } while (VisToNextXmlElement(material));
}

void CVisSound::UpdateListener(const CVisCameraController& camera) {
    if (!m_Root) return;
    const CMatVector3 eye = camera.GetPosition();
    const CMatVector3& target = camera.GetTarget();
    CMatVector3 direction = target - eye;
    // Normalize gives the former length while making the direction a unit vector. With the eye at
    // (0, 0, 0) and the target at (0, 0, 10), half is 5 and the hearing point (0, 0, 5).
    const float half = 0.5f * direction.Normalize();
    m_HearingPoint = eye + direction * half;

    CMatMatrix43 transform = camera.GetTransform();
    // Keeps the camera's orientation, so left and right match the picture, and replaces just the
    // position.
    transform.t = m_HearingPoint;
    if (CSonoListener* listener = m_Root->GetListener()) listener->Set(transform);
    // Zones are tested against the point looked at, while effect sounds are measured from the
    // hearing point.
    if (m_AtmospherePlugin) m_AtmospherePlugin->SetListenerPoint(target);
    if (m_LocationPlugin) m_LocationPlugin->SetListenerPoint(target);
    if (m_EffectPlugin) m_EffectPlugin->SetListener(m_HearingPoint);
}

// The limit itself is out of range: a distance of exactly 80 gives false.
bool CVisSound::IsInHearingRange(const CMatVector3& position) const {
    return position.Distance(m_HearingPoint) < kHearingRange;
}

// Writes the file name only on success; with an unknown key or no pick the caller's string stays
// as it was.
bool CVisSound::PickWeaponSound(const SWeaponKey& key, std::string& file) const {
    const auto it = m_WeaponSounds.find(key);
    if (it == m_WeaponSounds.end()) return false;
    const SVisSoundVariant* pick = VisSoundPickVariant(it->second);
    if (!pick) return false;
    file = pick->file;
    return true;
}

// A material and action pair without an entry is silent: there is no fallback to another action or
// material. The distances and the volume come from the whole weapon set, not from the single
// variant.
void CVisSound::PlayWeaponSound(const CMatVector3& position, std::uint8_t material, std::uint32_t action) {
    std::string file;
    if (!m_Root || !PickWeaponSound({material, static_cast<std::int32_t>(action)}, file)) return;
    Play3d(file, SonoFourCC("weap"), position,
           SVisSound3d{m_WeaponMaxDistance, m_WeaponMinDistance, 1, m_WeaponVolume, 1.0f, 2});
}

void CVisSound::PlayEffectSound(std::uint32_t volumeId, CFxNodeMaster& effect, CDrwNode& node) {
    if (m_EffectPlugin) m_EffectPlugin->PlayEffectSound(volumeId, effect, node);
}

void CVisSound::Play2d(const std::string& file, std::uint32_t group, int count) {
    if (m_Root) m_Root->GetSfxManager().Play2d(group, file, count);
}

void CVisSound::Play3d(const std::string& file, std::uint32_t group, const CMatVector3& position,
                       const SVisSound3d& how) {
    if (!m_Root) return;
    // The mode is passed on as a plain number, so callers must use values of ESonoPlayMode.
    m_Root->GetSfxManager().Play3d(group, file, position.x, position.y, position.z, how.maxDistance,
                                   how.minDistance, how.loops, how.volume, how.rate,
                                   static_cast<ESonoPlayMode>(how.mode));
}

void CVisSound::AddSoundSphere(CDrwNode& node, const std::string& file, std::uint32_t code, float maxDistance,
                               float minDistance, int loops) {
    // Owned by the node from here, or by itself once a one-shot has played.
    if (m_Root) new CVisSoundSphere(node.GetScene(), m_Root, &node, file, code, maxDistance, minDistance, loops);
}

// The result belongs to the cache, which the destructor clears, so it must not be used after this
// object has gone.
const CVisCharacterSoundFile* CVisSound::GetCharacterSoundSet(const std::string& file) {
    if (!m_Root) return nullptr;
    return m_CharacterFiles.Get(file.empty() ? std::string(kDefaultCharacterFile) : file);
}

void CVisSound::ResetMusicPlugins() {
    if (m_WorldPlugin) m_WorldPlugin->ResetWaitForCutScene();
    if (m_LocationPlugin) m_LocationPlugin->ResetWaitForCutScene();
}

// The location plug-in holds its music back until this is true, so a missing world plug-in must
// count as done or it would wait forever.
bool CVisSound::IsOpeningDone() const { return m_WorldPlugin ? m_WorldPlugin->IsOpeningDone() : true; }

int CVisSound::GetDebugPageId() const { return m_DebugPage ? m_DebugPage->GetId() : 0; }

// Accepts any number: below 0 or from 9 on gives an empty string, 3 gives
// "kSoundCategoryCutScene". The sign is tested before the cast, which would turn a negative value
// into a huge index.
const char* CVisSound::GetDebugCategoryName(std::int32_t category) {
    if (category < 0 || static_cast<std::size_t>(category) >= kDebugCategoryNames.size()) return "";
    return kDebugCategoryNames[static_cast<std::size_t>(category)];
}

// The line breaks are added even when a plug-in has no text, so the blocks stay separated in the
// same way.
std::string CVisSound::GetDebugText() const {
    if (!m_Root) return {};
    std::string text = "SOUND DEBUG\ncurrent Track: ";
    text += GetDebugCategoryName(m_Root->GetMusicManager().GetCurrentCategory());
    // Appended piece by piece: GCC 12 reports a false overlap on "literal" + string&&.
    text += '\n';
    if (m_AtmospherePlugin) text += m_AtmospherePlugin->GetDebugText();
    text += '\n';
    if (m_LocationPlugin) text += m_LocationPlugin->GetDebugText();
    text += '\n';
    text += GetChannelReport();
    return text;
}

void CVisSound::DrawDebugPage(CDspView& view) const {
    if (!m_Root) return;
    IVisDebugOverlay::Get().DrawText(view, GetDebugText(), 0.0f, 0.0f, false);
}

std::string CVisSound::GetChannelReport() const {
    // A root that exists but does not run is treated like none, and its pool is not asked for.
    CSonoChannelPool* pool = m_Root && m_Root->IsRunning() ? m_Root->GetChannelPool() : nullptr;
    if (!pool) return {};
    CBaseStringTextOutput counts, channels2d, channels3d, streams;
    pool->Report(counts, channels2d, channels3d, streams);
    return counts.GetText() + "\n" + channels2d.GetText() + "\n" + channels3d.GetText() + "\n" + streams.GetText();
}
