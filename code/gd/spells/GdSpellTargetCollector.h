#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CGdEntity;
class CGdEntityPositioned;

// One entity found by a collection and its distance (metres) from the collection's centre, or from the
// origin of an arc.
struct CGdSpellTarget {
    CGdEntityPositioned* Entity = nullptr;
    float Distance = 0.0f;
    bool operator==(const CGdSpellTarget&) const = default;
};
// Owned by the caller; it may hold a primary target as its first entry before a collection.
using CGdSpellTargetList = std::vector<CGdSpellTarget>;

// Finds the entities of one kind around a ground point for spells, abilities and projectiles. A kind says
// which candidate it accepts (IsTarget); Collect asks the spatial index for the candidates of a square around
// the centre, filters, sorts by distance and cuts. Short-lived, made on the caller's stack, owns nothing and
// is never saved. Game-logic thread only.
class CGdSpellTargetCollector {
public:
    virtual ~CGdSpellTargetCollector() = default;

    // The candidates are the placed entities of the masked categories (bit c for category c) whose bounds
    // overlap the square of half side `radius` around `centre`, at any height; the radius is not tested
    // again, so one whose position lies outside keeps its true distance. Entries already in `list` stay; the
    // entity of a pre-filled first entry is not added twice. The whole list is sorted by distance (ties keep
    // their order, so a cut is reproducible) and cut to `maxCount` entries (0: no limit). Carriers of ability
    // 442, the excluded id and, among figures only, flying or walking ones can be left out.
    void Collect(const CMatVector2& centre, float radius, uint32_t maxCount, CGdSpellTargetList& list,
                 uint64_t categoryMask, bool skipCarriers = false, uint32_t excludedId = 0,
                 bool skipFlying = false, bool skipWalking = false);

    // The candidate test. `offset` holds the centre minus the candidate's ground position on entry; a kind
    // may overwrite it, and the candidate's distance is taken from it as the call leaves it.
    virtual bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const = 0;

    // The centre of the latest collection.
    const CMatVector2& GetCentre() const { return m_Centre; }

    static constexpr uint64_t kFigures = uint64_t(1) << 1;
    static constexpr uint64_t kBuildings = uint64_t(1) << 2;

private:
    CMatVector2 m_Centre;
};

// Living, attackable entities that the team is hostile to.
class CCollectorEnemy : public CGdSpellTargetCollector {
public:
    explicit CCollectorEnemy(uint8_t team) : m_Team(team) {}
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;

private:
    uint32_t m_Team;
};

// Living entities with health that are friendly to the reference's team.
class CCollectorFriend : public CGdSpellTargetCollector {
public:
    explicit CCollectorFriend(const CGdEntity& reference) : m_Reference(&reference) {}
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;

private:
    const CGdEntity* m_Reference;
};

// Living figures and buildings of the reference's owner. A reference that is neither has no owner, and the
// collector accepts nothing.
class CCollectorOwn : public CGdSpellTargetCollector {
public:
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
    explicit CCollectorOwn(const CGdEntity& reference);
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;
    uint32_t GetOwner() const { return m_Owner; }

private:
    const CGdEntity* m_Reference;
    uint32_t m_Owner = kNoOwner;
};

// Corpses of figures that are neither heroes nor avatars: any, or (with a reference) those friendly or
// hostile to it.
class CCollectorCorpse : public CGdSpellTargetCollector {
public:
    CCollectorCorpse(const CGdEntityPositioned* reference, bool friendly)
        : m_Reference(reference), m_Friendly(friendly) {}
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;

private:
    const CGdEntityPositioned* m_Reference;
    bool m_Friendly;
};

// Living friends or attackable enemies of the team inside a sector that opens from `origin` toward `aim`
// by `halfAngleDegrees` on either side. Their distance is taken from the origin.
class CCollectorArc : public CGdSpellTargetCollector {
public:
    CCollectorArc(uint8_t team, const CMatVector2& origin, const CMatVector2& aim, float halfAngleDegrees,
                  bool friendly);
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;

private:
    uint32_t m_Team;
    bool m_Friendly;
    CMatVector2 m_Origin;
    float m_Direction;
    float m_HalfAngle;
};

// The chance in per cent (0 to 100) that the target resists a spell of the caster, from their levels (those
// of figures and buildings, 0 for others); 0 when either is null.
uint8_t GetSpellResistChance(const CGdEntityPositioned* caster, const CGdEntityPositioned* target);
