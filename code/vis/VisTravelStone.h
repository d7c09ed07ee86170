#pragma once

#include "BaseRegistration.h"
#include "GdPlayerListener.h"
#include "VisObject.h"

class CGdPlayer;

// The visual of a map object with a travel stone: an object visual that, once the local player has claimed
// the stone, adds a fog-of-war view around it (all claimed stones share the viewer id 0) and starts the
// record's portal effect. Never undoes a claim. Without a local player it is a plain object visual.
// GUI thread only.
class CVisTravelStone : public CVisObject, public CGdPlayerListener {
public:
    // The viewer id every claimed stone adds its view under.
    static constexpr std::int32_t kViewerId = 0;

    // claimed: the travel-stone aspect's claimed value.
    CVisTravelStone(IDrwScene* scene, CGdObject* object, bool claimed, CVisTerrain* terrain,
                    CPlnWind* treeWind, bool editor);
    ~CVisTravelStone() override;

    // Only the local player's claim of this node's own object counts.
    void Claimed(CGdPlayer* player, CGdEntity* object);

    // CGdPlayerListener
    void OnPlayerDestroy(CGdPlayer* player) override;
    void OnTravelStoneClaimed(CGdPlayer* player, CGdEntity* stoneOwner) override;

    // The local player listened to; null without one (or after it went).
    CGdPlayer* GetLocalPlayer() const { return m_LocalPlayer; }

private:
    CGdPlayer* m_LocalPlayer = nullptr;
    CBaseRegistration m_Listening;  // with the local player
};
