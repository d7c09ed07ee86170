#pragma once

#include <cstdint>
#include <map>

#include "AiInfluenceMap.h"
#include "BaseRegistration.h"
#include "GdIdAdministrationListener.h"
#include "GdObjectListener.h"

class CGdObjectResource;

// Where the resources of the tracked kinds lie (CAiDataStore::IsTrackedResourceKind), which cells are
// mostly impassable, and how much of each kind is within reach of every cell. One map for the whole game:
// Instance builds it on first use from the current world, the resource objects and the path map; it is
// dropped with the AI data store. It follows the resource objects it entered (their moves, amounts and
// destruction) and the id administration (new resource objects). Main thread only.
class CAiInfluenceMapResource : public CAiInfluenceMap,
                                public CGdObjectResourceListener,
                                public CGdIdAdministrationListener {
public:
    enum ELayer : uint32_t {
        LAYER_AMOUNT = 0,   // current amount of the resource objects in the cell (saturating)
        LAYER_KIND = 1,     // kind of the first resource object entered into the empty cell; 0 none
        LAYER_BLOCKED = 2,  // 1 when 8 or more of 16 path-map samples of the cell are blocked
        LAYER_STONE = 3,    // propagated amounts, each followed by its companion layer
        LAYER_SILVER = 5,
        LAYER_LENYA = 7,
    };
    enum EKind : int32_t { KIND_STONE = 1, KIND_SILVER = 4, KIND_LENYA = 5 };
    static constexpr uint32_t kRecomputeInterval = 300;

    static CAiInfluenceMapResource& Instance();
    static bool HasInstance();
    static void DestroyInstance();

    // Stops listening to every resource object and to the id administration.
    ~CAiInfluenceMapResource() override;

    // Enters a resource object of a tracked kind at its position and listens to it.
    void Add(CGdObjectResource& resource);
    // Takes its amount out of its cell (the kind goes when the amount reaches 0); nothing while the id
    // administration tears down.
    void Remove(CGdObjectResource& resource);
    // Stops listening to it, then takes it out (also during the teardown).
    void RemoveAndUnlisten(CGdObjectResource& resource);
    // Rebuilds the propagated layer of kind 1, 4 or 5 (other kinds: nothing) and notes the current step.
    void Recompute(int32_t kind);
    // The propagated layer of the kind (LAYER_STONE ...); 0 for an untracked kind.
    static uint32_t PropagatedLayer(int32_t kind);
    // The step of the kind's last Recompute, and whether more than kRecomputeInterval steps have passed.
    uint32_t GetRecomputeStep(int32_t kind) const;
    bool IsRecomputeDue(int32_t kind, uint32_t step) const;

    // Resource objects per tracked kind that existed when the map was built; kinds without any have no entry.
    const std::map<int32_t, uint32_t>& GetDepositCounts() const { return m_DepositCounts; }

    // --- listener hooks ---
    // Moved: out of the cell it left, into the one it stands in.
    void OnWorldPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnAmountChanged(CGdObjectResource* resource, uint16_t oldAmount, uint16_t newAmount) override;
    void OnResourceDestroyed(CGdObjectResource* resource) override;
    void OnEntityCreate(CGdEntity* entity) override;
    void OnMapTeardown() override;

private:
    CAiInfluenceMapResource();
    void ComputeBlocked();
    bool IsTracked(const CGdObjectResource& resource) const;
    bool HasCells() const;
    uint32_t CellOf(const CGdObjectResource& resource) const;
    void TakeOut(const CGdObjectResource& resource);
    void TakeOut(const CGdObjectResource& resource, uint32_t cell);
    void Unlisten(CGdObjectResource& resource);

    std::map<int32_t, uint32_t> m_DepositCounts;
    uint32_t m_StoneStep = 0;
    uint32_t m_SilverStep = 0;
    uint32_t m_LenyaStep = 0;
    // Last: a constructor that throws takes these out first.
    std::map<CGdObjectResource*, CBaseRegistration> m_Listened;
    CBaseRegistration m_IdListening;
};
