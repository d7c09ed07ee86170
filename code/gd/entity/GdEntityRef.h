#pragma once

#include <cstdint>

class CBaseStreamInput;
class CBaseStreamOutput;
class CGdEntity;

// An entity named by category, sub-category and id, as aspects, jobs and targets keep it. A plain value:
// copied, compared and saved as its three u32 words (12 bytes, no version; the same bytes feed checksums).
// Category 0 names no entity, category 8 the world.
class CGdEntityRef {
public:
    uint32_t Category = 0;
    uint32_t SubCategory = 0;
    uint32_t ID = 0;

    CGdEntityRef() = default;
    CGdEntityRef(uint32_t category, uint32_t subCategory, uint32_t id)
        : Category(category), SubCategory(subCategory), ID(id) {}

    void Clear() { *this = CGdEntityRef(); }
    // Sub-category 0.
    void Set(uint32_t category, uint32_t id) { *this = CGdEntityRef(category, 0, id); }
    void SetAll(uint32_t category, uint32_t subCategory, uint32_t id) {
        *this = CGdEntityRef(category, subCategory, id);
    }

    // Throws the stream's error on short data.
    void Load(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const;

    // False for category 0, true for category 8 whatever the id; otherwise an entity with this id is
    // registered with the same category and sub-category.
    bool IsValid() const;
    // The registered entity with this id, whatever its category; null when there is none.
    CGdEntity* GetEntity() const;
    // As GetEntity, but null for a figure (1) or building (2) reference whose entity is not alive.
    CGdEntity* GetLivingEntity() const;

    bool operator==(const CGdEntityRef&) const = default;
};
