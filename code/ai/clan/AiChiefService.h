#pragma once

#include <cstdint>
#include <memory>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdEntityRef;
class CGdFigure;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// A chief as its clan sees it: what the clan forwards to it and how it is kept. The chiefs (code/ai/chiefs)
// sit above the clans and implement it as CAiChiefBase. Main thread only.
class IAiChief {
public:
    virtual ~IAiChief() = default;
    virtual int32_t Decide() = 0;
    virtual void OnFigureAdded(CGdFigure* /*figure*/) {}
    virtual void OnFigureRemoved(CGdFigure* /*figure*/) {}
    virtual void OnBuildingAdded(CGdBuilding* /*building*/) {}
    virtual void OnBuildingRemoved(CGdBuilding* /*building*/) {}
    virtual void OnUpgradeDone(uint32_t /*upgrade*/) {}
    virtual void OnBuildingDamaged(CGdBuilding* /*building*/) {}
    virtual int32_t OnGoodSpent(uint32_t /*good*/, uint32_t /*amount*/, uint32_t /*flag*/,
                                uint32_t /*extra*/) {
        return 0;
    }
    virtual void FullTechTree() {}
    virtual void AddToTechTree(uint32_t /*id*/, uint32_t /*upgrade*/) {}
    virtual void OnLoaded() {}
    // The construction chief's: one of the clan's buildings is finished; the clan's free amount of a good.
    virtual void OnConstructionFinished(CGdBuilding* /*building*/) {}
    virtual int32_t GetAvailableGood(uint32_t /*good*/) const { return 0; }
    virtual void Crc(CBaseStreamOutput& checksum) const = 0;
    virtual void Dump(CBaseStreamTextOutput& out) const = 0;
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const = 0;
    // 0 construction, 1 military (plain, Coop, PvP), 3 clockwork.
    virtual int32_t GetChiefCategory() const = 0;
};

// `CAiChiefFactory` as the clan reaches it. Get() answers the installed factory; with none installed, a
// factory that makes no chief and refuses to read a chief's record (it carries no length, so nothing after
// it could be read): std::runtime_error "CAiClan::CAiClan: savegame: chief records cannot be read yet".
class IAiChiefFactory {
public:
    virtual ~IAiChiefFactory() = default;
    // Null for a kind that makes no chief.
    virtual std::unique_ptr<IAiChief> Create(int32_t kind, const CGdEntityRef& clan) = 0;
    virtual std::unique_ptr<IAiChief> Load(int32_t kind, const CGdEntityRef& clan, CBaseStreamInput& in,
                                           int mode, CGdListenerLoadSaveLoad* links) = 0;

    static IAiChiefFactory& Get();
    // Not owned; null puts the empty factory back.
    static void Set(IAiChiefFactory* factory);
};
