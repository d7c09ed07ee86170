#pragma once

#include <cstdint>

#include "GdJobTimed.h"
#include "GdTarget.h"

// Timed jobs on a target: casting, the second ranged job, the evisceration and the instant cast, each with
// the target, optionally a spell id, StartStep and EndStep in its save form; and the war cry. A key-1 wake-up
// ends them with reason 1.
class CGdJobTargeted : public CGdJobTimed {
public:
    struct SForm {
        const char* name;
        uint8_t version;
        const char* wrongVersion;
        bool hasSpell;
        bool feedsJobCrc;  // the checksum begins with CGdJob::Crc
    };

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    const CGdTarget& GetTarget() const { return m_Target; }
    uint32_t GetSpell() const { return m_Spell; }

protected:
    CGdJobTargeted(CGdJobChain& chain, int32_t type, const SForm& form, const CGdTarget& target, uint32_t spell);
    CGdJobTargeted(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                   CGdListenerLoadSaveLoad* links, const SForm& form);
    // The spell's parameter 6 (its cast time in milliseconds) at the level.
    static float CastTime(uint32_t spell, float level);

    CGdTarget m_Target;
    uint32_t m_Spell = 0;

private:
    const SForm& m_Form;
};

// The spell's cast time (float way).
class CGdJobCast : public CGdJobTargeted {
public:
    CGdJobCast(CGdJobChain& chain, const CGdTarget& target, uint32_t spell);
    CGdJobCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
};

// The job type's duration (integer way); a soft stop lets it run on.
class CGdJobCastResolve : public CGdJobTargeted {
public:
    CGdJobCastResolve(CGdJobChain& chain, const CGdTarget& target, uint32_t spell);
    CGdJobCastResolve(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                      CGdListenerLoadSaveLoad* links);
    void RequestStop() override {}
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return false; }
};

// The spell's cast time at level 1.0 (float way); casts the spell at once when there is one.
class CGdJobSpecialAbilityCast : public CGdJobTargeted {
public:
    CGdJobSpecialAbilityCast(CGdJobChain& chain, const CGdTarget& target, uint32_t spell);
    CGdJobSpecialAbilityCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                             CGdListenerLoadSaveLoad* links);
    void RequestStop() override {}
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return false; }
};

// One step, without a target.
class CGdJobInstantCast : public CGdJobTargeted {
public:
    explicit CGdJobInstantCast(CGdJobChain& chain);
    CGdJobInstantCast(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                      CGdListenerLoadSaveLoad* links);
    void RequestStop() override {}
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
};

// Devours a corpse when created, then waits the job type's duration (integer way).
class CGdJobEvisceration : public CGdJobTargeted {
public:
    static constexpr int32_t kProtectingAbility = 442;
    static constexpr uint32_t kDevourSpell = 125;
    CGdJobEvisceration(CGdJobChain& chain, const CGdTarget& target);
    CGdJobEvisceration(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links);
    void RequestStop() override {}
    bool IsInterruptible() const override { return false; }
    bool IsCancelable() const override { return false; }
    // A plain corpse (no hero or avatar, no loot, no ability 442) is cancelled and deleted, and the owner
    // healed by the devour spell's parameter 9.
    void Eviscerate();
};

// Shouts the chain's spell at 0.7 of the spell's cast time (key 30); a soft stop drops the cry only.
class CGdJobWarCry : public CGdJobTimed {
public:
    static constexpr uint32_t kCryKey = 30;
    explicit CGdJobWarCry(CGdJobChain& chain);
    CGdJobWarCry(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    void RequestStop() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // Casts the chain's spell at the figure's own position and tells its listeners.
    void Cry();
};
