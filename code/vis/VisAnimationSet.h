#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "MatVector3.h"

class CSkAnimation;

// The key of an animation-set entry, compared field by field in this order: job (the animation state),
// extra (1 when keyed by a spell), weapon (the weapon value + 1, or the spell id) and attitude.
struct SVisAnimationKey {
    std::int32_t job = 0;
    std::int32_t extra = 0;
    std::uint32_t weapon = 0;
    std::uint8_t attitude = 0;

    bool operator<(const SVisAnimationKey& o) const {
        return std::tie(job, extra, weapon, attitude) < std::tie(o.job, o.extra, o.weapon, o.attitude);
    }
    bool operator==(const SVisAnimationKey& o) const = default;
};

// One weighted variant of an entry. The animation is the manager's (its animation cache), null until first
// use or when the file does not load; distance is the walk speed (−1 when unset).
struct SVisAnimationVariant {
    std::uint32_t weight = 100;
    CSkAnimation* animation = nullptr;
    float distance = -1.0f;
    std::string fileName;
};
using SVisAnimationVariants = std::vector<SVisAnimationVariant>;

// The parsed ".ams" file of a figure model: attachment points, animations by key with weighted variants,
// facial animations and emotes. Shared through the visualisation manager's cache; never changed after
// reading (the variants' animations are filled in on first use). A missing or unreadable file gives an empty
// set. GUI thread only.
class CVisAnimationSet {
public:
    struct SAttachment {
        std::string bone;
        CMatVector3 offset;
    };
    static constexpr int kAttachmentCount = 30;

    explicit CVisAnimationSet(const std::string& path);
    CVisAnimationSet(const CVisAnimationSet&) = delete;
    CVisAnimationSet& operator=(const CVisAnimationSet&) = delete;

    const std::string& GetFileName() const { return m_FileName; }

    // 0..29 for one of the attachment names (exact, case-sensitive), else −1.
    static int GetAttachmentIndex(const std::string& name);
    // The attachment index of a model-part kind, −1 for a kind without one.
    static int GetPartAttachmentIndex(int kind);

    CMatVector3 GetHealthBarOffset() const;
    std::string GetHealthBarBone() const;
    // Of the kind's attachment point; the zero vector or an empty name when the kind has none or the set
    // lacks that point.
    CMatVector3 GetPartOffset(int kind) const;
    std::string GetPartBone(int kind) const;

    // At most three look-ups; the key is relaxed in place after each miss (extra first, then attitude, then
    // the fallback weapon, or the fallback job once the weapon is the fallback). Null after the third miss.
    SVisAnimationVariants* FindAnimation(SVisAnimationKey& key, std::int32_t fallbackJob, std::uint32_t fallbackWeapon);
    // Draws a variant of the entry found for the key; null without an entry or when the draw takes none.
    SVisAnimationVariant* PickVariant(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job, std::int32_t extra,
                                      std::int32_t fallbackJob, std::uint32_t fallbackWeapon);
    // With the fallbacks job 0 and weapon 6.
    SVisAnimationVariants* GetVariants(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job,
                                       std::int32_t extra);
    CSkAnimation* PickAnimation(std::uint32_t weapon, std::uint8_t attitude, std::int32_t job, std::int32_t extra);
    // Fetched by file name from the manager's animation cache on first use and kept; null when it does not
    // load (or without a manager).
    static CSkAnimation* GetVariantAnimation(SVisAnimationVariant& variant);
    // r = rand() mod 100; the first variant, in order, whose weight is at least r, r dropping by each weight
    // passed. Null when none is taken (weights summing below 100).
    static SVisAnimationVariant* DrawVariant(SVisAnimationVariants& variants);

    const std::map<std::uint8_t, SAttachment>& GetAttachments() const { return m_Attachments; }
    const std::map<SVisAnimationKey, SVisAnimationVariants>& GetAnimations() const { return m_Animations; }
    const std::string& GetMouthAnimation() const { return m_MouthAnimation; }
    const std::string& GetEyebrowAnimation() const { return m_EyebrowAnimation; }
    const std::string& GetEyeblinkAnimation() const { return m_EyeblinkAnimation; }
    const std::map<std::string, std::string>& GetEmotes() const { return m_Emotes; }
    // The emote's animation file, empty when the set has none of that name.
    std::string GetEmoteFile(const std::string& name) const;

private:
    void Read(const std::string& path);
    // The point of an attachment index; null when the set lacks it (or for −1).
    const SAttachment* FindAttachment(int index) const;

    std::map<std::uint8_t, SAttachment> m_Attachments;
    std::string m_MouthAnimation;
    std::string m_EyebrowAnimation;
    std::string m_EyeblinkAnimation;
    std::map<SVisAnimationKey, SVisAnimationVariants> m_Animations;
    std::map<std::string, std::string> m_Emotes;
    std::string m_FileName;
};
