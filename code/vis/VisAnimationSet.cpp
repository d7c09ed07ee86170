/*
 * Reads a figure model's animation set from XML into look-up tables and answers requests from
 * them. The constructor fills the attachment, animation, facial and emote data once. An animation
 * request then builds a key, FindAnimation relaxes it until an entry matches, DrawVariant picks
 * among that entry's weighted variants, and GetVariantAnimation supplies the loaded animation.
 * Several calls hand out pointers into the maps, so the set has to outlive whatever keeps them.
 */
#include "VisAnimationSet.h"

#include <cmath>
#include <stdexcept>

#include "ResRand.h"
#include "SkAnimation.h"
#include "VisManager.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {

// A name's position here is its attachment index. GetPartAttachmentIndex and the health bar
// look-ups use these positions as plain numbers, so reordering the names would give parts the bone
// and offset of another point.
const char* const kAttachmentNames[CVisAnimationSet::kAttachmentCount] = {
    "HealthBar",       "LeftHand",        "RightHand",      "Shield",         "Head",          "LeftShoulder",
    "RightShoulder",   "Pelvis",          "UpperArmLeft",   "UpperArmRight",  "LowerArmLeft",  "LowerArmRight",
    "HipLeft",         "HipRight",        "KneeLeft",       "KneeRight",      "SpellHit",      "SpellHitAll",
    "SpellCast",       "Chest",           "A_Head",         "Special_1",      "Special_2",     "Special_3",
    "SpellCastHand_R", "SpellCastHand_L", "SpellCastEye_R", "SpellCastEye_L", "SpellHitFeet",  "AttachedBody"};

// The file's weight, truncated towards zero into 32 bits (out-of-range and NaN texts must not trap).
std::uint32_t TruncatedWeight(float weight) {
    const double t = std::trunc(double(weight));
    // Written as a negation so that NaN, for which the comparison is false, also leaves here.
    if (!(t > -2147483648.0)) return 0x80000000u;
    if (t >= 4294967296.0) return 0xFFFFFFFFu;
    return t < 0.0 ? std::uint32_t(std::int32_t(t)) : std::uint32_t(t);
}

// The getter's result is ignored: value simply keeps the fallback when the attribute gives
// nothing.
float AttributeFloat(const CXmlNodeHandle& handle, const char* name, float fallback) {
    float value = fallback;
    handle.GetAttributeFloat(name, value);
    return value;
}

int AttributeInt(const CXmlNodeHandle& handle, const char* name, int fallback) {
    int value = fallback;
    handle.GetAttributeInt(name, value);
    return value;
}

}  // namespace

CVisAnimationSet::CVisAnimationSet(const std::string& path) : m_FileName(path) {
    try {
        Read(path);
    } catch (const std::runtime_error&) {
        // A missing or unreadable file is an empty set; what was read before the failure stays.
    }
}

void CVisAnimationSet::Read(const std::string& path) {
    CXmlFile file(path);
    if (!file.IsLoaded()) return;
    const CXmlNodeHandle root(file);
    if (!root.GetNode()) return;

    CXmlNodeHandle container(root);
    if (VisFindXmlElement(container, "attachment")) {
        CXmlNodeHandle child(container);
        for (bool more = VisToFirstXmlElement(child); more; more = VisToNextXmlElement(child)) {
            const int index = GetAttachmentIndex(child.GetAttribute("name"));
            // Unknown names are skipped, and of two elements with the same name the first one
            // wins.
            if (index < 0 || m_Attachments.count(std::uint8_t(index))) continue;
            SAttachment attachment;
            CXmlNodeHandle link(child);
            if (link.ToFirstChild() && VisFindXmlElement(link, "link")) {
                link.GetAttributeString("bone", attachment.bone);
                attachment.offset = CMatVector3(AttributeFloat(link, "xOffset", 0.0f), AttributeFloat(link, "yOffset", 0.0f),
                                                AttributeFloat(link, "zOffset", 0.0f));
            }
            // A point without a link element is stored as well, with an empty bone and a zero
            // offset.
            m_Attachments.emplace(std::uint8_t(index), std::move(attachment));
        }
    }

    CXmlNodeHandle element(root);
    // Without an animation element the facial animations and emotes are not read either.
    if (!VisFindXmlElement(element, "animation")) return;
    CVisManager* manager = CVisManager::GetInstance();
    for (bool more = true; more; more = VisToNextXmlElement(element)) {
        const std::string name = element.GetName();
        if (name == "animation") {
            SVisAnimationKey key;
            key.job = AttributeInt(element, "job", 0);
            int weapon = 5;
            int spell = 0;
            // A weapon attribute wins over a spell. With neither, weapon keeps 5 and the key gets
            // 6, which is the fallback weapon of GetVariants and PickAnimation. A spell alone is
            // stored unshifted, and extra keeps it apart from a weapon of the same number.
            if (element.GetAttributeInt("weapon", weapon) || !element.GetAttributeInt("spell", spell)) {
                key.weapon = std::uint32_t(weapon) + 1u;
            } else {
                key.extra = 1;
                key.weapon = std::uint32_t(spell);
            }
            key.attitude = std::uint8_t(AttributeInt(element, "attitude", 0));
            const float distance = AttributeFloat(element, "distance", -1.0f);
            CXmlNodeHandle variant(element);
            // An element without variants adds no key, so the reader never stores an empty list.
            if (!variant.ToFirstChild() || !VisFindXmlElement(variant, "variant")) continue;
            for (bool next = true; next; next = VisToNextXmlElement(variant)) {
                SVisAnimationVariant v;
                v.weight = TruncatedWeight(AttributeFloat(variant, "weight", 100.0f));
                v.distance = distance;
                v.fileName = variant.GetText();
                if (manager) v.animation = manager->GetAnimation(v.fileName);
                // Elements with equal keys pool their variants in one list, in file order.
                m_Animations[key].push_back(std::move(v));
            }
        } else if (name == "mouthAnimation") {
            m_MouthAnimation = element.GetText();
        } else if (name == "eyebrowAnimation") {
            m_EyebrowAnimation = element.GetText();
        } else if (name == "eyeblinkAnimation") {
            m_EyeblinkAnimation = element.GetText();
        } else if (name == "emote") {
            // A repeated emote name keeps its first file, whereas a repeated facial element above
            // overwrites the earlier one.
            m_Emotes.emplace(element.GetAttribute("name"), element.GetText());
        }
    }
}

int CVisAnimationSet::GetAttachmentIndex(const std::string& name) {
    for (int i = 0; i < kAttachmentCount; ++i)
        if (name == kAttachmentNames[i]) return i;
    return -1;
}

// Kinds and points are not in the same order: kind 14 gives point 6 (RightShoulder) and kind 15
// gives point 5 (LeftShoulder). In the ranges, kind 27 gives 27 − 20 = 7 (Pelvis) and kind 36
// gives 36 − 17 = 19 (Chest).
int CVisAnimationSet::GetPartAttachmentIndex(int kind) {
    switch (kind) {
    case 7: return 1;
    case 8: return 2;
    case 9: return 4;
    case 10: return 3;
    case 14: return 6;
    case 15: return 5;
    case 55: return 29;
    default:
        // Kinds 27 to 35 name points 7 to 15, 36 to 40 points 19 to 23.
        if (kind >= 27 && kind <= 35) return kind - 20;
        if (kind >= 36 && kind <= 40) return kind - 17;
        return -1;
    }
}

const CVisAnimationSet::SAttachment* CVisAnimationSet::FindAttachment(int index) const {
    // A negative index is caught before the cast, which would turn −1 into 255.
    const auto it = index < 0 ? m_Attachments.end() : m_Attachments.find(std::uint8_t(index));
    return it == m_Attachments.end() ? nullptr : &it->second;
}

CMatVector3 CVisAnimationSet::GetHealthBarOffset() const {
    const SAttachment* point = FindAttachment(0);
    return point ? point->offset : CMatVector3();
}

std::string CVisAnimationSet::GetHealthBarBone() const {
    const SAttachment* point = FindAttachment(0);
    return point ? point->bone : std::string();
}

CMatVector3 CVisAnimationSet::GetPartOffset(int kind) const {
    const SAttachment* point = FindAttachment(GetPartAttachmentIndex(kind));
    return point ? point->offset : CMatVector3();
}

std::string CVisAnimationSet::GetPartBone(int kind) const {
    const SAttachment* point = FindAttachment(GetPartAttachmentIndex(kind));
    return point ? point->bone : std::string();
}

SVisAnimationVariants* CVisAnimationSet::FindAnimation(SVisAnimationKey& key, std::int32_t fallbackJob,
                                                       std::uint32_t fallbackWeapon) {
    // Each miss clears extra and relaxes one more field in the same step. With fallbacks job 0 and
    // weapon 6, job 10, weapon 3, attitude 2 tries (10, 3, 2), (10, 3, 0) and (10, 6, 0), and
    // never reaches job 0. Starting from attitude 0 it tries (10, 3, 0), (10, 6, 0) and (0, 6, 0).
    // On a hit the caller's key holds the values that matched.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto it = m_Animations.find(key);
        if (it != m_Animations.end()) return &it->second;
        key.extra = 0;
        if (key.attitude != 0)
            key.attitude = 0;
        else if (key.weapon == fallbackWeapon)
            key.job = fallbackJob;
        else
            key.weapon = fallbackWeapon;
    }
    return nullptr;
}

SVisAnimationVariant* CVisAnimationSet::DrawVariant(SVisAnimationVariants& variants) {
    // r is 0 to 99, and 64 bits wide so that large unsigned weights compare correctly. With
    // weights 50 and 50, r = 50 still takes the first; r = 51 drops to 1 and takes the second.
    // With weights 30 and 20, r = 60 drops to 30, then 10, and nothing is taken.
    std::int64_t r = ResRand() % 100;
    for (SVisAnimationVariant& v : variants) {
        if (std::int64_t(v.weight) >= r) return &v;
        r -= v.weight;
    }
    return nullptr;
}

SVisAnimationVariant* CVisAnimationSet::PickVariant(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job,
                                                    std::int32_t extra, std::int32_t fallbackJob,
                                                    std::uint32_t fallbackWeapon) {
    SVisAnimationKey key{job, extra, weapon, attitude};
    SVisAnimationVariants* variants = FindAnimation(key, fallbackJob, fallbackWeapon);
    return variants ? DrawVariant(*variants) : nullptr;
}

SVisAnimationVariants* CVisAnimationSet::GetVariants(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job,
                                                     std::int32_t extra) {
    SVisAnimationKey key{job, extra, weapon, attitude};
    return FindAnimation(key, 0, 6);
}

CSkAnimation* CVisAnimationSet::PickAnimation(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job,
                                              std::int32_t extra) {
    SVisAnimationVariant* variant = PickVariant(weapon, attitude, job, extra, 0, 6);
    return variant ? GetVariantAnimation(*variant) : nullptr;
}

CSkAnimation* CVisAnimationSet::GetVariantAnimation(SVisAnimationVariant& variant) {
    // A failed load leaves the pointer null, so the next call asks the manager again.
    if (!variant.animation)
        if (CVisManager* manager = CVisManager::GetInstance()) variant.animation = manager->GetAnimation(variant.fileName);
    return variant.animation;
}

std::string CVisAnimationSet::GetEmoteFile(const std::string& name) const {
    const auto it = m_Emotes.find(name);
    return it == m_Emotes.end() ? std::string() : it->second;
}
