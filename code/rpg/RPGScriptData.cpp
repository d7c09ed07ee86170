/*
 * Keeps named script variables and time stamps, and turns them into a binary record, a checksum
 * feed and a text dump. The data and its variables carry a version byte in the record, which the
 * Crc feeds leave out; each Dump prints the checksum of its own feed. Load reads in the order Save
 * writes, into local containers first, then merges the variables but replaces the stamps. Text
 * becomes a number through RpgLeadingInteger, both when SetVariable stores a text and when a
 * string variable is asked for an integer.
 */
#include "RPGScriptData.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "RPGRecord.h"

int32_t RpgLeadingInteger(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    // One sign at most is consumed: "-12x" gives -12, while "--5" gives 0 because the second sign
    // is not a digit and ends the number at once.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // The loop goes on only while value is at most 2147483648, so the next multiplication
        // stays far inside 64 bits however many digits follow. The clamps below settle the result.
        if (value > int64_t(INT_MAX) + 1) break;  // saturated either way
    }
    // The sign is applied before the clamps because the range is lopsided: 2147483648 is cut to
    // 2147483647, but -2147483648 fits as it is.
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int32_t(value);
}

CRPGScriptVariable::CRPGScriptVariable(const std::string& name, int32_t value)
    : m_Type(TYPE_INTEGER), m_Name(name), m_IntegerValue(value) {}

CRPGScriptVariable::CRPGScriptVariable(const std::string& name, const std::string& value)
    : m_Type(TYPE_STRING), m_Name(name), m_StringValue(value) {}

CRPGScriptVariable::CRPGScriptVariable(const std::string& name, uint8_t type, const std::string& text,
                                       int32_t value)
    : m_Type(type), m_Name(name), m_StringValue(text), m_IntegerValue(value) {}

CRPGScriptVariable::CRPGScriptVariable(CBaseStreamInput& in) {
    uint8_t version = 0;  // never checked: every writer wrote 0
    uint32_t integer = 0;
    in >> version >> m_Name >> m_Type >> m_StringValue >> integer;
    // Save writes the value as unsigned, so -1 travels as 0xFFFFFFFF and this cast brings it back.
    m_IntegerValue = int32_t(integer);
}

// A string variable is parsed again on each call and its m_IntegerValue is not consulted: the text
// "12 gold" answers 12.
int32_t CRPGScriptVariable::GetIntegerValue() const {
    if (m_Type == TYPE_INTEGER) return m_IntegerValue;
    if (m_Type == TYPE_STRING) return RpgLeadingInteger(m_StringValue);
    return 0;
}

void CRPGScriptVariable::Save(CBaseStreamOutput& out) const {
    out << uint8_t(0);
    Crc(out);
}

// Save uses this for the body of the record too, so a change to the fields or their order also
// changes the saved format, and the stream constructor has to follow it.
void CRPGScriptVariable::Crc(CBaseStreamOutput& out) const {
    out << m_Name << m_Type << m_StringValue << uint32_t(m_IntegerValue);
}

void CRPGScriptVariable::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGScriptVariable", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    out << "Name: " << m_Name << "\n";
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "StringValue: " << m_StringValue << "\n";
    out << "IntegerValue: " << int(m_IntegerValue) << "\n";
    RpgDumpFooter(out, "CRPGScriptVariable");
    out << std::string(89, '-') << "\n";
}

CRPGScriptData::SRPGScriptTimeStamp::SRPGScriptTimeStamp(CBaseStreamInput& in) {
    in >> Name >> Time >> Enabled;
}

// Also the checksum feed, through Crc; there is no version byte to leave out.
void CRPGScriptData::SRPGScriptTimeStamp::Save(CBaseStreamOutput& out) const {
    out << Name << Time << Enabled;
}

void CRPGScriptData::SRPGScriptTimeStamp::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGScriptData::SRPGScriptTimeStamp",
                  RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    out << "Name: " << Name << "\n";
    out << "Time: " << unsigned(Time) << "\n";
    out << "Enabled: " << unsigned(Enabled) << "\n";
    RpgDumpFooter(out, "CRPGScriptData::SRPGScriptTimeStamp");
}

// The pointer goes straight into the map. std::map does not move its nodes, so it stays valid
// while other variables are added.
CRPGScriptVariable* CRPGScriptData::GetVariable(const std::string& name) {
    const auto it = m_Variables.find(name);
    return it == m_Variables.end() ? nullptr : &it->second;
}

const CRPGScriptVariable* CRPGScriptData::GetVariable(const std::string& name) const {
    const auto it = m_Variables.find(name);
    return it == m_Variables.end() ? nullptr : &it->second;
}

bool CRPGScriptData::FindOrAddVariable(const std::string& name, const CRPGScriptVariable& variable) {
    // Tested before the room check, so a known name succeeds even when the map is full. True means
    // the name is present, not that this value was stored.
    if (m_Variables.count(name)) return true;
    if (!HasRoomForVariable()) return false;
    m_Variables.emplace(name, variable);
    return true;
}

bool CRPGScriptData::SetVariable(const std::string& name, const std::string& text) {
    const int32_t number = RpgLeadingInteger(text);
    if (CRPGScriptVariable* variable = GetVariable(name)) {
        // Both fields are written whatever the type, so a string variable set to "7 days" holds
        // that text and the number 7.
        variable->SetStringValue(text);
        variable->SetIntegerValue(number);
        return true;
    }
    if (!HasRoomForVariable()) return false;
    m_Variables.emplace(name, CRPGScriptVariable(name, number));
    return true;
}

std::size_t CRPGScriptData::SetVariableMask(const std::string& mask) {
    m_SelectedNames.clear();
    // A fresh string: an assignment would keep a longer mask's block.
    m_VariableMask = std::string(mask);
    // With the mask "ab" and the names "abc" and "xy" the result is 2 + 3 + 3 + 2 = 10: a matching
    // name counts twice, once searched and once copied.
    std::size_t work = mask.size();
    for (const auto& entry : m_Variables) {
        const std::string& name = entry.first;
        work += name.size();
        // memmem, not std::string::find: a name of repeated bytes would cost its length times the mask's.
        if (mask.empty() || memmem(name.data(), name.size(), mask.data(), mask.size())) {
            m_SelectedNames.push_back(name);
            work += name.size();
        }
    }
    return work;
}

void CRPGScriptData::Save(CBaseStreamOutput& out) const {
    out << uint8_t(0) << uint16_t(m_Variables.size());
    // The map key is not written; Load files each variable under the name inside its own record.
    for (const auto& entry : m_Variables) entry.second.Save(out);
    out << uint16_t(m_TimeStamps.size());
    for (const auto& entry : m_TimeStamps) entry.second.Save(out);
}

void CRPGScriptData::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 0) throw std::runtime_error("CRPGScriptData::Load: wrong version!");
    // Everything is read before anything changes, so a failed load leaves the data as it was.
    uint16_t count = 0;
    in >> count;
    // A vector keeps the record's order, so of two variables with one name the first is joined and
    // the second is ignored.
    std::vector<CRPGScriptVariable> variables;
    for (uint16_t i = 0; i < count; ++i) variables.emplace_back(in);
    in >> count;
    TimeStampMap stamps;
    for (uint16_t i = 0; i < count; ++i) {
        SRPGScriptTimeStamp stamp(in);
        stamps.emplace(stamp.Name, stamp);
    }
    // Joined to what is there, the variables stay within what the record can count.
    for (const CRPGScriptVariable& variable : variables) FindOrAddVariable(variable.GetName(), variable);
    // Replaced last, once all reading from the stream has succeeded.
    m_TimeStamps = std::move(stamps);
}

void CRPGScriptData::Crc(CBaseStreamOutput& out) const {
    out << uint16_t(m_Variables.size());
    for (const auto& entry : m_Variables) entry.second.Crc(out);
    out << uint16_t(m_TimeStamps.size());
    for (const auto& entry : m_TimeStamps) entry.second.Crc(out);
}

void CRPGScriptData::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGScriptData", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    out << "Num script variables: " << unsigned(m_Variables.size()) << "\n";
    for (const auto& entry : m_Variables) {
        out << "Script variable name: " << entry.first << " \n";
        entry.second.Dump(out);
    }
    out << "Num time stamps: " << unsigned(m_TimeStamps.size()) << "\n";
    for (const auto& entry : m_TimeStamps) {
        out << "time stamp name: " << entry.first << " \n";
        entry.second.Dump(out);
    }
    RpgDumpFooter(out, "CRPGScriptData");
}
