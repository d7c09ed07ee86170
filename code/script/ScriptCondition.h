#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ScriptLuaKept.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CScriptCondition;

// Condition type ids below this have a description name (some of them an empty one).
inline constexpr std::uint32_t kScriptConditionNamedTypes = 67;

// The name a condition's description starts with; "" for an id without one. Text only: nothing looks a type
// up by its name.
const char* ScriptConditionTypeName(std::uint32_t typeId);

// Reads one condition stored behind its type id: the 4-byte id, then the record of the class that id builds.
// Null when the id builds no class, with the id read left in `typeId`. The composites read their operands
// through it.
using FScriptConditionRead = std::unique_ptr<CScriptCondition> (*)(CBaseStreamInput& in,
                                                                   CGdListenerLoadSaveLoad* links,
                                                                   std::uint32_t& typeId);

// Base of every script condition. A condition keeps the result of its latest Update and the one before, so
// that a transition's questions (IsTrue, WasTrue, HasBecomeTrue) are reads; all the work is in Update. Values
// are 32-bit ints used as booleans. The plain base never becomes true; Lua builds it as
// `CScriptCondition(typeId)`.
class CScriptCondition {
public:
    explicit CScriptCondition(std::uint32_t typeId) : m_TypeId(typeId) {}
    // Reads the base record; the type id in front of it was read by whoever picked the class. A record of
    // version 0 has no previous value: it loads as the value.
    CScriptCondition(std::uint32_t typeId, CBaseStreamInput& in);
    virtual ~CScriptCondition();
    CScriptCondition(const CScriptCondition&) = delete;
    CScriptCondition& operator=(const CScriptCondition&) = delete;

    // The type name; derived conditions append their parameters.
    virtual void WriteDescription(CBaseStreamTextOutput& out) const;
    // Value, type id, mode and previous value, 4 bytes each.
    virtual void Crc(CBaseStreamOutput& out) const;
    virtual void SetValue(int value) { m_Value = value; }
    virtual int IsTrue() { return m_Value; }
    virtual int WasTrue() { return m_PreviousValue; }
    // Version byte 1, value, mode, previous value. `links` is handed on to operands.
    virtual void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    virtual void Update() {}
    virtual int IsDelayed() const { return 0; }
    virtual int HasBecomeTrue() { return m_Value != 0 && m_PreviousValue == 0 ? 1 : 0; }
    virtual void MakeDue() {}

    // Mode 1 (the default and any non-zero mode): a scan holds when one candidate passes. Mode 0: it holds
    // when every candidate passes (and at least one was scanned).
    void ModeTypeSet(int mode) { m_Mode = mode; }
    // One candidate's result in a scan (after BeginScan). Returns 1 when the scan can stop.
    int SetResult(int result);
    // What a transition does to its conditions when a state is entered or left: value 0, and a delayed
    // condition evaluates on its next update.
    void Reset();

    // Set when Lua hands the condition to its owner (a composite or a transition): a second owner would delete
    // it again, so a second hand-over is refused.
    bool IsAdopted() const { return m_Adopted; }
    void MarkAdopted() { m_Adopted = true; }
    // What this object keeps for the script that made it, counted against that script's memory cap.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

    std::uint32_t GetTypeId() const { return m_TypeId; }
    int GetMode() const { return m_Mode; }
    int GetValue() const { return m_Value; }
    int GetPreviousValue() const { return m_PreviousValue; }

    // The container's framing of a condition: its type id (4 bytes), then its record or its feed. A plain
    // CScriptCondition or CScriptDelayedCondition is stored behind its marker (ScriptFactory.h) first.
    void SaveStored(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;
    void CrcStored(CBaseStreamOutput& out) const;

    // The condition factory (an FScriptConditionRead): reads the 4-byte type id and builds the class
    // registered for it (ScriptFactory.h), which reads the rest; a marker, then the id, builds the bare base
    // it names. Null, after exactly those 4 bytes, for an id without a class; the id read is left in `typeId`.
    static std::unique_ptr<CScriptCondition> CreateFromStream(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                                                              std::uint32_t& typeId);

protected:
    // The start of an evaluation that sets the value at once: previous value := value.
    void BeginUpdate() { m_PreviousValue = m_Value; }
    // The start of an evaluation by scan: previous value := value, value := 0, no candidate yet.
    void BeginScan();

private:
    int m_Value = 0;
    int m_PreviousValue = 0;
    std::uint32_t m_TypeId;
    int m_Mode = 1;
    // Mode 0: whether the scan under way has met a candidate (its first one sets the value to 1).
    bool m_ScanHasCandidate = false;
    bool m_Adopted = false;
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaLife m_LifeForScripts;
};

// A condition that evaluates only every `interval` updates (every update with interval 0). The derived
// classes' Update: `if (IsDue()) { BeginScan(); ... }` and then this class's Update, which counts the update.
class CScriptDelayedCondition : public CScriptCondition {
public:
    explicit CScriptDelayedCondition(std::uint32_t typeId) : CScriptCondition(typeId) {}
    // The base record, then version byte (ignored), interval and counter.
    CScriptDelayedCondition(std::uint32_t typeId, CBaseStreamInput& in);

    // The base feed, then interval and counter.
    void Crc(CBaseStreamOutput& out) const override;
    // The base record, then version 0, interval and counter.
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override { ++m_UpdateCounter; }
    int IsDelayed() const override { return 1; }
    void MakeDue() override { m_UpdateCounter = m_UpdateInterval; }

    // Also makes the condition due, so the next update evaluates.
    void SetUpdateInterval(std::uint32_t interval);
    // 1 when this update evaluates: the counter has reached the interval (it then restarts from the
    // remainder). With interval 0 always, the counter growing on.
    int IsDue();

    std::uint32_t GetUpdateInterval() const { return m_UpdateInterval; }
    std::uint32_t GetUpdateCounter() const { return m_UpdateCounter; }

private:
    std::uint32_t m_UpdateInterval = 0;
    std::uint32_t m_UpdateCounter = 0;
};

// True while its operand is false. Update, IsDelayed and MakeDue go to the operand; its own value fields are
// only what SetValue and loading write.
class CScriptConditionNOT : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 5;

    // Takes the operand over (never null).
    explicit CScriptConditionNOT(std::unique_ptr<CScriptCondition> operand);
    // The base record, version byte (ignored), then the operand through `read`. Throws std::runtime_error
    // when `read` builds nothing.
    CScriptConditionNOT(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links, FScriptConditionRead read);

    // "NOT( " operand " );"
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    // The base feed, then the operand's type id and feed.
    void Crc(CBaseStreamOutput& out) const override;
    int IsTrue() override { return m_Operand->IsTrue() ? 0 : 1; }
    // The base record, version 0, then the operand behind its type id.
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override { m_Operand->Update(); }
    int IsDelayed() const override { return m_Operand->IsDelayed(); }
    // The operand has just become false.
    int HasBecomeTrue() override { return m_Operand->IsTrue() == 0 && m_Operand->WasTrue() != 0 ? 1 : 0; }
    void MakeDue() override { m_Operand->MakeDue(); }

    CScriptCondition& GetOperand() const { return *m_Operand; }

private:
    std::unique_ptr<CScriptCondition> m_Operand;
};

// Two owned operands, both updated on every Update. IsTrue and the description are the derived class's.
class CScriptBinaryCondition : public CScriptCondition {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override = 0;
    // The base feed, then each operand's type id and feed.
    void Crc(CBaseStreamOutput& out) const override;
    int IsTrue() override = 0;
    // The base record, version 0, then each operand behind its type id.
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

    CScriptCondition& GetFirst() const { return *m_First; }
    CScriptCondition& GetSecond() const { return *m_Second; }

protected:
    // Takes both operands over (never null).
    CScriptBinaryCondition(std::uint32_t typeId, std::unique_ptr<CScriptCondition> first,
                           std::unique_ptr<CScriptCondition> second);
    // The base record, version byte (ignored), then both operands through `read`. Throws std::runtime_error
    // when `read` builds nothing.
    CScriptBinaryCondition(std::uint32_t typeId, CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                           FScriptConditionRead read);

    // `head` first operand ",\n    " second operand " );", the \n being a backslash and an n.
    void WriteOperands(CBaseStreamTextOutput& out, const char* head) const;
    // The binary record, then this class's version byte 0.
    void SaveWithVersion(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const;

private:
    std::unique_ptr<CScriptCondition> m_First;
    std::unique_ptr<CScriptCondition> m_Second;
};

// True when both operands are; the second is not asked when the first is false.
class CScriptConditionAND : public CScriptBinaryCondition {
public:
    static constexpr std::uint32_t kTypeId = 6;

    CScriptConditionAND(std::unique_ptr<CScriptCondition> first, std::unique_ptr<CScriptCondition> second)
        : CScriptBinaryCondition(kTypeId, std::move(first), std::move(second)) {}
    // The binary record, then a version byte (ignored).
    CScriptConditionAND(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links, FScriptConditionRead read);

    void WriteDescription(CBaseStreamTextOutput& out) const override { WriteOperands(out, "AND( "); }
    int IsTrue() override { return GetFirst().IsTrue() && GetSecond().IsTrue() ? 1 : 0; }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        SaveWithVersion(out, links);
    }
};

// True when either operand is; the second is not asked when the first is true.
class CScriptConditionOR : public CScriptBinaryCondition {
public:
    static constexpr std::uint32_t kTypeId = 7;

    CScriptConditionOR(std::unique_ptr<CScriptCondition> first, std::unique_ptr<CScriptCondition> second)
        : CScriptBinaryCondition(kTypeId, std::move(first), std::move(second)) {}
    // The binary record, then a version byte (ignored).
    CScriptConditionOR(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links, FScriptConditionRead read);

    void WriteDescription(CBaseStreamTextOutput& out) const override { WriteOperands(out, "OR( "); }
    int IsTrue() override { return GetFirst().IsTrue() ? 1 : GetSecond().IsTrue(); }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        SaveWithVersion(out, links);
    }
};

// A condition whose record is the base record, a version byte and its fields, and whose feed is the base feed
// and the same fields: the derived class writes its fields once, for both.
class CScriptFieldCondition : public CScriptCondition {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    // The version byte Save writes.
    virtual std::uint8_t GetRecordVersion() const { return 0; }

protected:
    explicit CScriptFieldCondition(std::uint32_t typeId) : CScriptCondition(typeId) {}
    // The base record and the version byte; the derived class reads its fields.
    CScriptFieldCondition(std::uint32_t typeId, CBaseStreamInput& in);

    virtual void PutFields(CBaseStreamOutput& out) const = 0;
    // The version byte read; 0xFF for a condition made in code.
    std::uint8_t GetLoadedVersion() const { return m_LoadedVersion; }

private:
    std::uint8_t m_LoadedVersion = 0xFF;
};
