#pragma once

#include <cstdint>

#include "GdFigureListener.h"
#include "GdJobChain.h"
#include "GdObjectListener.h"

class CGdEntity;

// What the loot, lever, portal and merchant chains share: walk into range (1.0, 5.0) of the target entity,
// act once, finish with 1. Any other end of the walk finishes with 2; a missing target at Start or Resume
// with 3. The chain listens to the target only while it walks. Record: version 1, Target (u32).
class CGdJobChainWalkToTarget : public CGdJobChain, public CGdFigureListener, public CGdObjectListener {
public:
    static constexpr uint8_t kVersion = 1;

    // Leaves the target's listener list.
    ~CGdJobChainWalkToTarget() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // Walks again.
    void Resume() override;

    uint32_t GetTarget() const { return m_Target; }

protected:
    // The class name prefixes the texts of the record, the dump and the listener links.
    CGdJobChainWalkToTarget(uint32_t type, const char* className, CGdFigure& owner, uint32_t target);
    CGdJobChainWalkToTarget(uint32_t type, const char* className, CGdFigure& owner, CBaseStreamInput& in,
                            int fileKind, CGdListenerLoadSaveLoad* links);

    virtual uint8_t FollowerKind() const = 0;
    virtual void Act() = 0;
    // After the walk ended otherwise than normally.
    virtual void OnAbnormalEnd() {}
    // Which listener kinds the chain takes up at its target.
    virtual bool ListensToFigures() const { return true; }
    virtual bool ListensToObjects() const { return true; }
    // The label of the figure listener's link.
    virtual const char* FigureLinkLabel() const { return "Figure"; }
    // Extra fields behind Target in the record, the checksum and the dump.
    virtual void SaveFields(CBaseStreamOutput&) const {}
    virtual void CrcFields(CBaseStreamOutput&) const {}
    virtual void DumpFields(CBaseStreamTextOutput&) const {}
    // Kind 10 when the figure flies, 5 otherwise.
    uint8_t FlyingOrWalkingKind() const;
    void ReadVersion(CBaseStreamInput& in) const;
    void LinkListeners(CGdListenerLoadSaveLoad* links);

    const char* m_ClassName;
    uint32_t m_Target = 0;

private:
    void Approach();
    void ListenToTarget();
    void StopListening();
};

// Loots a figure or an object: opens its loot for the owner player once the looter stands near it. Record:
// version 1, Target, SigtnalEvent.
class CGdJobChainLoot : public CGdJobChainWalkToTarget {
public:
    CGdJobChainLoot(CGdFigure& owner, uint32_t target);
    // Throws std::runtime_error "CGdJobChainLoot::CGdJobChainLoot: savefile: wrong version!".
    CGdJobChainLoot(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    // Only one looter of a player tells of the loot it opens.
    virtual void StopSignalEvent() { m_SigtnalEvent = 0; }
    uint32_t GetSigtnalEvent() const { return m_SigtnalEvent; }

    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnObjectDestroyed(CGdObject* object) override;

protected:
    uint8_t FollowerKind() const override { return FlyingOrWalkingKind(); }
    void Act() override { Loot(); }
    void OnAbnormalEnd() override { ReleaseLoot(); }
    void SaveFields(CBaseStreamOutput& out) const override;
    void CrcFields(CBaseStreamOutput& checksum) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    void Loot();
    void ReleaseLoot();

    uint32_t m_SigtnalEvent = 1;
};

// Throws a lever object when the owner player's lever request passes. Record: version 1, Target.
class CGdJobChainSwitchLever : public CGdJobChainWalkToTarget {
public:
    CGdJobChainSwitchLever(CGdFigure& owner, uint32_t target);
    CGdJobChainSwitchLever(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void OnObjectDestroyed(CGdObject* object) override;

protected:
    uint8_t FollowerKind() const override { return FlyingOrWalkingKind(); }
    void Act() override;
    bool ListensToFigures() const override { return false; }
};

// Brings a hero to a portal object and tells the owner player it arrived. Record: version 1, Target.
class CGdJobChainWalkToPortal : public CGdJobChainWalkToTarget {
public:
    CGdJobChainWalkToPortal(CGdFigure& owner, uint32_t target);
    CGdJobChainWalkToPortal(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void OnObjectDestroyed(CGdObject* object) override;

protected:
    uint8_t FollowerKind() const override;
    void Act() override;
    bool ListensToFigures() const override { return false; }
};

// Brings a hero to a merchant figure and tells the owner player it arrived. Record: version 1, Target.
class CGdJobChainWalkToMerchant : public CGdJobChainWalkToTarget {
public:
    CGdJobChainWalkToMerchant(CGdFigure& owner, uint32_t target);
    CGdJobChainWalkToMerchant(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

protected:
    uint8_t FollowerKind() const override;
    void Act() override;
    bool ListensToObjects() const override { return false; }
    // Its figure link is labelled as an object's.
    const char* FigureLinkLabel() const override { return "Object"; }
};

// Walks up to a figure or object (unless told not to), talks to it until stopped, tells the owner player of
// the dialog's start and stop and gives a figure partner a talk chain of its own. Record: version 1, Target,
// WalkToTarget, SignalEvent.
class CGdJobChainTalk : public CGdJobChain, public CGdFigureListener, public CGdObjectListener {
public:
    static constexpr uint8_t kVersion = 1;
    // This NPC unit is first approached from farther away.
    static constexpr uint32_t kDistantTalkUnit = 1692;

    // The avatar's talk command passes (1, 1), the script command (0, 1), a dialog partner's chain (0, 0).
    CGdJobChainTalk(CGdFigure& owner, uint32_t target, uint32_t walkToTarget, uint32_t signalEvent);
    // Throws std::runtime_error "CGdJobChainTalk::CGdJobChainTalk: savefile: wrong version!".
    CGdJobChainTalk(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    ~CGdJobChainTalk() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    bool IsCancelable() const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // An interrupted talk is not taken up again: finishes with 1.
    void Resume() override;

    void OnDied(CGdFigure* figure, uint32_t value) override;
    void OnObjectDestroyed(CGdObject* object) override;

    uint32_t GetTarget() const { return m_Target; }
    uint32_t GetWalkToTarget() const { return m_WalkToTarget; }
    uint32_t GetSignalEvent() const { return m_SignalEvent; }

private:
    bool WalkWithin(CGdEntity& target, float min, float max);
    void BeginTalk();
    void SignalDialog(bool started);
    void SignalPartner();
    void TargetGone();
    void StopListening();

    uint32_t m_Target = 0;
    uint32_t m_WalkToTarget = 0;
    uint32_t m_SignalEvent = 0;
};
