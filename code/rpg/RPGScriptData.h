#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// The leading decimal number of a text as atoi reads it: white space, an optional sign, digits; 0 when there
// is none. Out-of-range values saturate at the 32-bit limits instead of being undefined.
int32_t RpgLeadingInteger(const std::string& text);

// A named script value: type 1 integer, 2 string (other types are kept but read as 0).
// Record: u8 version 0 (read and ignored), name, u8 type, string value, u32 integer value.
class CRPGScriptVariable {
public:
    enum EType : uint8_t { TYPE_INTEGER = 1, TYPE_STRING = 2 };

    CRPGScriptVariable() = default;
    CRPGScriptVariable(const std::string& name, int32_t value);
    CRPGScriptVariable(const std::string& name, const std::string& value);
    CRPGScriptVariable(const std::string& name, uint8_t type, const std::string& text, int32_t value);
    explicit CRPGScriptVariable(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const;
    // The record without its version byte.
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

    uint8_t GetType() const { return m_Type; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetStringValue() const { return m_StringValue; }
    int32_t GetIntegerValue() const;
    void SetStringValue(const std::string& text) { m_StringValue = text; }
    void SetIntegerValue(int32_t value) { m_IntegerValue = value; }

    bool operator==(const CRPGScriptVariable&) const = default;

private:
    uint8_t m_Type = 0;
    std::string m_Name;
    std::string m_StringValue;
    int32_t m_IntegerValue = 0;
};

// The named values of level scripts: variables and time stamps. Both maps are ordered by name (byte order), so
// a save, a checksum and a dump never depend on how the maps were filled.
// Record: u8 version 0, u16 count and the variable records, u16 count and the time-stamp records.
class CRPGScriptData {
public:
    // A stamped game step under a name. Record (no version): name, u32 time, u32 enabled.
    struct SRPGScriptTimeStamp {
        SRPGScriptTimeStamp() = default;
        SRPGScriptTimeStamp(const std::string& name, uint32_t step) : Name(name), Time(step) {}
        explicit SRPGScriptTimeStamp(CBaseStreamInput& in);

        void Restart(uint32_t step) {
            Time = step;
            Enabled = 1;
        }
        void Disable() { Enabled = 0; }

        void Save(CBaseStreamOutput& out) const;
        void Crc(CBaseStreamOutput& out) const { Save(out); }
        void Dump(CBaseStreamTextOutput& out) const;

        bool operator==(const SRPGScriptTimeStamp&) const = default;

        std::string Name;
        uint32_t Time = 0;
        uint32_t Enabled = 1;
    };
    using VariableMap = std::map<std::string, CRPGScriptVariable>;
    using TimeStampMap = std::map<std::string, SRPGScriptTimeStamp>;

    CRPGScriptData() = default;
    virtual ~CRPGScriptData() = default;

    CRPGScriptVariable* GetVariable(const std::string& name);
    const CRPGScriptVariable* GetVariable(const std::string& name) const;
    // The record counts variables and time stamps in 16 bits: neither map grows past this.
    static constexpr std::size_t kMaxEntries = 0xFFFF;

    // Stores a copy under the name unless the name exists. False, storing nothing, for a new name when the
    // data holds kMaxEntries variables.
    bool FindOrAddVariable(const std::string& name, const CRPGScriptVariable& variable);
    // An existing variable keeps its type and gets the text and its leading number; a missing one becomes an
    // integer variable of that number with an empty text. False, changing nothing, for a missing one when the
    // data holds kMaxEntries variables.
    bool SetVariable(const std::string& name, const std::string& text);
    bool HasRoomForVariable() const { return m_Variables.size() < kMaxEntries; }
    // Time stamps are made by their owners through GetTimeStamps(), after asking this.
    bool HasRoomForTimeStamp() const { return m_TimeStamps.size() < kMaxEntries; }
    // Selects every variable name containing the mask (all for an empty mask), in name order. Returns the
    // bytes of names read and copied; each name is searched in time linear in its length.
    std::size_t SetVariableMask(const std::string& mask);
    void ClearSelectedVariables() { m_SelectedNames.clear(); }
    const std::vector<std::string>& GetSelectedNames() const { return m_SelectedNames; }
    const std::string& GetVariableMask() const { return m_VariableMask; }

    const VariableMap& GetVariables() const { return m_Variables; }
    TimeStampMap& GetTimeStamps() { return m_TimeStamps; }
    const TimeStampMap& GetTimeStamps() const { return m_TimeStamps; }

    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGScriptData::Load: wrong version!" for a version other than 0, the
    // stream's error on truncated data; nothing changes then. Read variables join the map (an existing name
    // keeps its variable); the stored stamps replace all stamps.
    void Load(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

private:
    std::vector<std::string> m_SelectedNames;
    std::string m_VariableMask;
    VariableMap m_Variables;
    TimeStampMap m_TimeStamps;
};
