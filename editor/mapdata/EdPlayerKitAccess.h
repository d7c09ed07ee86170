#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseSingleton.h"

class CGdPlayerKit;

// The editor's operations on the player kits of the current map: lists them (ascending ids), finds one by
// exact name, creates one, reads its name and reads or sets the amounts of its starting goods. It keeps no
// data: every answer comes from the id administration. A null kit is safe everywhere (no name, amount 0,
// no change). One instance, made on first GetInstance and destroyed with the singletons. GUI thread only.
class CEdPlayerKitAccess : public TBaseSingleton<CEdPlayerKitAccess> {
public:
    CEdPlayerKitAccess() = default;

    // Empty the list first; answer the new count.
    uint32_t PlayerKitGetAll(std::vector<CGdPlayerKit*>& kits) const;
    uint32_t PlayerKitGetNames(std::vector<std::string>& names) const;
    // The tag of the kit's NPC tag aspect; empty for a null kit or one without a tag.
    std::string PlayerKitGetName(const CGdPlayerKit* kit) const;
    // The kit of the lowest id whose name equals `name` byte for byte; `kit` is left alone when none does.
    bool PlayerKitGet(const std::string& name, CGdPlayerKit*& kit) const;
    // Creates and registers a new kit; another kit may already have the name.
    CGdPlayerKit* PlayerKitCreate(const std::string& name) const;

    // The amount of the kit's first entry of the kind; 0 when there is none.
    int16_t GoodGetAmount(const CGdPlayerKit* kit, uint32_t kind) const;
    // Removes the first entry of the kind, then appends (kind, amount) unless the amount is 0, so a changed
    // kind moves to the end. A kind the saved record cannot hold (above 255, or a 256th kind) is not stored.
    void GoodSetAmount(CGdPlayerKit* kit, uint32_t kind, int16_t amount) const;
};
