#pragma once

#include <cstdint>

#include "GdEntityRef.h"

class CAiClan;
class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdFigure;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// What a clan's construction chief asks for its next step: one pending order (what, which type, the entity
// it concerns, how urgent), written by the decision and cleared by the chief once carried out. The building
// and the unit production derive from it. Records are written and read in save games (mode 2) only; the
// clan reference is not part of the record and is given to the load constructors. Main thread only.
class CAiProductionBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr int kSaveGameMode = 2;
    enum EType : uint32_t {
        TYPE_NONE = 0,
        TYPE_UNIT = 1,
        TYPE_CONSTRUCT = 2,
        TYPE_UPGRADE = 3,
        TYPE_RESEARCH = 4,
    };
    enum ERank : uint32_t { RANK_NORMAL = 1, RANK_URGENT = 2 };

    explicit CAiProductionBase(const CGdEntityRef& clan) : m_Clan(clan) {}
    // In save games: version 1 and the four order fields; any other version leaves them 0. Throws the
    // stream's error on short data.
    CAiProductionBase(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                      CGdListenerLoadSaveLoad* links);
    virtual ~CAiProductionBase() = default;
    CAiProductionBase(const CAiProductionBase&) = delete;
    CAiProductionBase& operator=(const CAiProductionBase&) = delete;

    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;
    virtual void OnFigureAdded(CGdFigure& /*figure*/) {}
    // True when the figure was a titan (the unit production's answer).
    virtual bool OnFigureRemoved(CGdFigure& /*figure*/) { return false; }
    virtual void OnBuildingAdded(CGdBuilding& building) = 0;
    virtual void OnBuildingRemoved(CGdBuilding& building) = 0;
    virtual void OnUpgradeDone(uint32_t upgradeId) = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void Dump(CBaseStreamTextOutput& out) const;
    virtual void Decide() = 0;

    // The order; all 0 for none.
    void SetOrder(uint32_t type, uint32_t id, uint32_t parameter, uint32_t rank);
    void ClearOrder() { SetOrder(0, 0, 0, 0); }
    bool HasOrder() const { return m_ToBeBuild != 0; }
    uint32_t GetType() const { return m_Type; }
    uint32_t GetToBeBuild() const { return m_ToBeBuild; }
    uint32_t GetParameter() const { return m_Parameter; }
    uint32_t GetRank() const { return m_Rank; }
    const CGdEntityRef& GetClanRef() const { return m_Clan; }

protected:
    // The clan entity; null when the reference names none.
    CAiClan* GetClan() const;

    uint32_t m_Type = TYPE_NONE;
    uint32_t m_ToBeBuild = 0;
    uint32_t m_Parameter = 0;
    uint32_t m_Rank = 0;
    CGdEntityRef m_Clan;
};
