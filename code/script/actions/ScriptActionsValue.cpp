/*
 * Changes script variables, time stamps and the health or mana of tagged entities on behalf of
 * scripts. Execute first finds the script data or entity that a tag names, then computes the new
 * value and stores it, and gives up quietly when a needed target is missing. Two actions share one
 * arithmetic function, and those that may create a variable or stamp pass the outcome through one
 * check that logs refusals. Making an action that computes a variable also records that variable
 * with the host, which the load constructors here do not do themselves. Random draws advance a
 * generator shared with the game, so whether and when a draw happens matters as much as its
 * result.
 */
#include "ScriptActionsValue.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "GdAspectAttributes.h"
#include "GdBuilding.h"
#include "GdDamageList.h"
#include "GdFigure.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "RPGScriptData.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {

// A new variable or time stamp past what a save game can count is not made; the action goes on without it.
// Whether the action may go on; a refusal says why in "ScriptLog.txt".
bool ValueMade(EScriptKeep kept, const char* action, const char* what, const std::string& name) {
    // There is no default case, so a compiler can warn when an enumerator is added and not handled
    // here.
    switch (kept) {
    case EScriptKeep::Kept: return true;
    case EScriptKeep::CountFull:
        ScriptLogWriteLine(std::string(action) + ": no room for " + what + " '" + name +
                           "', a save game counts " + std::to_string(CRPGScriptData::kMaxEntries));
        return false;
    case EScriptKeep::MemoryFull:
        ScriptLogWriteLine(std::string(action) + ": no room for " + what + " '" + name +
                           "' in the scripts' memory");
        return false;
    }
    // Reached only by a value outside the three enumerators, which counts as a refusal without a
    // log line.
    return false;
}

void ValueRecord(const std::string& owner, const std::string& name) {
    // Without a host the name is not recorded, and the action is still made.
    if (CScriptMain* host = CScriptMain::Get()) host->RecordVariable(owner, name);
}

// "(Player = 'p', Name = 'n" or, without a player, "(Name = 'n".
std::string ValueOpening(const std::string& player, const std::string& name) {
    // The quote after the name is left open, so the caller's next piece has to begin by closing
    // it. Player 'p', name 'gold', add and 5 come out as "(Player = 'p', Name = 'gold', Operator =
    // 'add', Value = 5)".
    return player.empty() ? "(Name = '" + name : "(Player = '" + player + "', Name = '" + name;
}

const char* ValueOperatorText(std::uint8_t op) {
    static const char* const kTexts[] = {"add", "substract", "divide", "multiply", "assign", "toggle"};
    // The operator may come straight from a loaded record, so the index is checked: 6 and above
    // give an empty text instead of a read past the table.
    return op < std::size(kTexts) ? kTexts[op] : "";
}

// CounterModify's own operator texts, quoted and closed.
const char* CounterOperatorText(std::uint8_t op) {
    // These entries carry their own quotes and closing bracket, so the caller must add neither. An
    // unknown operator leaves the description ending after "Operator = ".
    static const char* const kTexts[] = {"'add')",      "'subtract')", "'divide')",
                                         "'multiply')", "'assign')",   "'switch')"};
    return op < std::size(kTexts) ? kTexts[op] : "";
}

// CounterModify's owner: the global data when no entity carries the tag.
CRPGScriptData* CounterScriptData(const std::string& tag) {
    CGdEntity* entity = tag.empty() ? nullptr : ScriptEntityOfTag(tag);
    // A tag that does find an entity never falls back to the global data: if that entity has no
    // script data, the result is null and Execute stops.
    return entity ? ScriptPlayerScriptData(entity) : ScriptOwnerScriptData("");
}

// Applies a health or mana change of `percent` % of the maximum.
void HealthManaApply(CGdAspectAttributesBase* attribute, std::uint8_t op, std::uint32_t percent) {
    // An entity without this attribute is left unchanged.
    if (!attribute) return;
    // A maximum of 250 and 30 percent give an amount of about 75. The percentage is not limited
    // here, so 150 percent of 200 gives about 300.
    const float amount = attribute->GetMaximum() * float(percent) * 0.01f;
    switch (op) {
        case CScriptActionHealthManaModify::Assign:
            attribute->SetCurrent(amount);
            break;
        case CScriptActionHealthManaModify::Add:
            attribute->ModifyCurrent(amount);
            break;
        case CScriptActionHealthManaModify::Subtract:
            attribute->ModifyCurrent(-amount);
            break;
        // An unknown operator changes nothing.
        default:
            break;
    }
}

// The hit the script's health change reports: no attacker, one empty part of kind 1.
CGdDamageList HealthManaHit() {
    return CGdDamageList{SGdDamage{1, 0.0f}};
}

}  // namespace

// `result` is written only when true is returned, so callers must test the return value before
// storing it.
bool ScriptValueApply(std::uint8_t op, std::int32_t a, std::int32_t v, std::int32_t& result) {
    // Wrap-around in unsigned arithmetic, where it is defined.
    const auto ua = std::uint32_t(a);
    const auto uv = std::uint32_t(v);
    switch (op) {
        case kScriptValueAdd:
            // 2147483647 + 1 becomes -2147483648 here, whereas signed overflow would be undefined
            // behaviour.
            result = std::int32_t(ua + uv);
            return true;
        case kScriptValueSubtract:
            result = std::int32_t(ua - uv);
            return true;
        case kScriptValueDivide:
            // The two quotients that trap leave the variable as it was.
            if (v == 0 || (a == std::numeric_limits<std::int32_t>::min() && v == -1)) return false;
            // Integer division drops the fraction towards zero: 7 / 2 gives 3 and -7 / 2 gives -3.
            result = a / v;
            return true;
        case kScriptValueMultiply:
            // The low 32 bits of a product are the same for signed and unsigned factors, so -3
            // times 4 still gives -12, while 65536 times 65536 gives 0.
            result = std::int32_t(ua * uv);
            return true;
        case kScriptValueAssign:
            result = v;
            return true;
        // kScriptValueSwitch also ends here. It means something different to each of the two
        // actions, so both handle it before calling.
        default:
            return false;
    }
}

// --- ValueModify ---

CScriptActionValueModify::CScriptActionValueModify(std::string player, std::string name, std::int32_t value,
                                                   std::uint8_t op)
    : CScriptAction(kType),
      m_Player(std::move(player)),
      m_Name(std::move(name)),
      m_Value(value),
      m_Operator(op) {
    // Only this constructor records the name; the one that loads from a stream does not.
    ValueRecord(m_Player, m_Name);
}

CScriptActionValueModify::CScriptActionValueModify(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The version is read to step past its byte and is not examined. The fields follow in the
    // order Save writes them.
    ScriptActionGet(in, version, m_Player, m_Name, m_Value, m_Operator);
}

void CScriptActionValueModify::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, ValueOpening(m_Player, m_Name), "', Operator = '",
                          ValueOperatorText(m_Operator), "', Value = ", m_Value, ")");
}

void CScriptActionValueModify::Execute() {
    CRPGScriptData* data = ScriptOwnerScriptData(m_Player);
    if (!data) return;
    // The variable has to exist before it can be read below. Because it is made first, dividing a
    // missing variable by 0 still leaves a new variable of 0 behind.
    if (!ValueMade(ScriptKeepNewVariable(*data, m_Name, CRPGScriptVariable(m_Name, std::int32_t{0})),
                   "CScriptActionValueModify", "another script variable", m_Name))
        return;
    // Used without a null test: ValueMade returned true, which stands for the variable being in
    // the data.
    CRPGScriptVariable* variable = data->GetVariable(m_Name);
    const std::int32_t a = variable->GetIntegerValue();
    std::int32_t result = 0;
    // Here the switch is a toggle that ignores m_Value: 0 and -3 become 1, while 1 and 7 become 0.
    if (m_Operator == kScriptValueSwitch)
        result = a <= 0 ? 1 : 0;
    else if (!ScriptValueApply(m_Operator, a, m_Value, result))
        return;
    // Not reached when the arithmetic refuses, so the variable then keeps the value it had.
    variable->SetIntegerValue(result);
}

void CScriptActionValueModify::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_Name, m_Value, m_Operator);
}

void CScriptActionValueModify::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_Name, m_Value, m_Operator);
}

// --- CounterModify ---

CScriptActionCounterModify::CScriptActionCounterModify(std::string player1, std::string name1,
                                                       std::string player2, std::string name2,
                                                       std::uint8_t op)
    : CScriptAction(kType),
      m_Name1(std::move(name1)),
      m_Player1(std::move(player1)),
      m_Name2(std::move(name2)),
      m_Player2(std::move(player2)),
      m_Operator(op) {
    ValueRecord(m_Player1, m_Name1);
    ValueRecord(m_Player2, m_Name2);
}

CScriptActionCounterModify::CScriptActionCounterModify(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // Both names and the operator come before the two players. This differs from the constructor's
    // parameters and from the member order, so follow Crc and Save when changing it.
    ScriptActionGet(in, version, m_Name1, m_Name2, m_Operator, m_Player1, m_Player2);
}

void CScriptActionCounterModify::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // Only the first variable's player appears in the text. Without one, a, b and add give "(Name
    // = 'a', Variable = 'b', Operator = 'add')".
    ScriptActionWriteArgs(out, ValueOpening(m_Player1, m_Name1), "', Variable = '", m_Name2,
                          "', Operator = ", CounterOperatorText(m_Operator));
}

void CScriptActionCounterModify::Execute() {
    CRPGScriptData* data1 = CounterScriptData(m_Player1);
    CRPGScriptData* data2 = CounterScriptData(m_Player2);
    CRPGScriptVariable* variable1 = data1 ? data1->GetVariable(m_Name1) : nullptr;
    CRPGScriptVariable* variable2 = data2 ? data2->GetVariable(m_Name2) : nullptr;
    // Both variables are required even for assign, so a missing source never overwrites the
    // target.
    if (!variable1 || !variable2) return;
    // Both values are read before either is written, which the exchange depends on: 5 and 8 become
    // 8 and 5. If both names lead to the same variable, the exchange leaves it unchanged and add
    // doubles it.
    const std::int32_t a1 = variable1->GetIntegerValue();
    const std::int32_t a2 = variable2->GetIntegerValue();
    if (m_Operator == kScriptValueSwitch) {
        variable1->SetIntegerValue(a2);
        variable2->SetIntegerValue(a1);
        return;
    }
    std::int32_t result = 0;
    // Only the first variable receives a result: 12 divided by 5 stores 2 there and leaves the
    // second at 5.
    if (ScriptValueApply(m_Operator, a1, a2, result)) variable1->SetIntegerValue(result);
}

void CScriptActionCounterModify::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Name1, m_Name2, m_Operator, m_Player1, m_Player2);
}

void CScriptActionCounterModify::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Name1, m_Name2, m_Operator, m_Player1, m_Player2);
}

// --- time stamps ---

CScriptActionTimeStamp::CScriptActionTimeStamp(std::uint32_t typeId, std::uint8_t version, bool feedMark,
                                               CBaseStreamInput& in)
    : CScriptAction(typeId, in), m_Version(version), m_FeedMark(feedMark) {
    std::uint8_t loaded = 0;
    ScriptActionGet(in, loaded, m_Stamp);
    // `version` is the one the class writes now. With 0 the player is read from every record; with
    // 1 a version 0 record stops after the stamp, and the empty player then means the global data.
    if (loaded >= version) in >> m_Player;
}

void CScriptActionTimeStamp::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // This byte is always zero, independent of m_Version, and belongs to the checksum feed only.
    // Dropping it would change the checksum of the classes that ask for it.
    if (m_FeedMark) out << std::uint8_t(0);
    ScriptActionPut(out, m_Stamp, m_Player);
}

void CScriptActionTimeStamp::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The class's own version is written, not the loaded one, so an older record gains its player
    // field when saved again.
    ScriptActionPut(out, m_Version, m_Stamp, m_Player);
}

void CScriptActionTimeStampSet::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "( Player = ", m_Player, ", Name = '", m_Stamp, "')");
}

void CScriptActionTimeStampSet::Execute() {
    CRPGScriptData* data = ScriptOwnerScriptData(m_Player);
    if (!data) return;
    // The stamp holds the trigger manager's step count, not clock time.
    const std::uint32_t step = CGdTriggerManager::GetInstance().GetStep();
    // The returned bool is not needed, since nothing follows that relies on the stamp; the call is
    // there for the log line on a refusal.
    ValueMade(ScriptKeepTimeStamp(*data, m_Stamp, step), "CScriptActionTimeStampSet", "another time stamp", m_Stamp);
}

void CScriptActionTimeStampReset::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Name = '", m_Stamp, "')");
}

void CScriptActionTimeStampReset::Execute() {
    CRPGScriptData* data = ScriptOwnerScriptData(m_Player);
    if (!data) return;
    // Taken by reference so that Disable acts on the stored stamp and not on a copy.
    auto& stamps = data->GetTimeStamps();
    const auto found = stamps.find(m_Stamp);
    // A stamp that was never set is not created just to be disabled.
    if (found != stamps.end()) found->second.Disable();
}

// --- HealthManaModify ---

CScriptActionHealthManaModify::CScriptActionHealthManaModify(std::string tag, std::uint8_t op,
                                                             std::uint32_t percent, std::uint8_t kind)
    : CScriptAction(kType), m_Tag(std::move(tag)), m_Percent(percent), m_Operator(op), m_Kind(kind) {}

CScriptActionHealthManaModify::CScriptActionHealthManaModify(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The percentage precedes the operator in the record, the reverse of the constructor's
    // parameters.
    ScriptActionGet(in, version, m_Tag, m_Percent, m_Operator, m_Kind);
}

void CScriptActionHealthManaModify::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The conversions to unsigned present the two bytes as numbers, since an 8-bit integer is
    // usually a character type and could be printed as one.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Operator = ", unsigned(m_Operator),
                          ", Percent = ", m_Percent, ", Type = ", unsigned(m_Kind), ")");
}

void CScriptActionHealthManaModify::Execute() {
    CGdEntity* entity = ScriptEntityOfTag(m_Tag);
    // The dead are skipped before anything is changed, so adding health cannot bring an entity
    // back to life.
    if (!entity || !entity->IsAlive()) return;
    CGdDamageList hit = HealthManaHit();
    const std::uint32_t category = entity->GetCategory();
    if (category == CGdEntity::CATEGORY_FIGURE) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        // The category and the actual class are tested separately, and the action stops if they
        // disagree.
        if (!figure) return;
        if (m_Kind == Health) {
            HealthManaApply(figure->GetAspectHealth(), m_Operator, m_Percent);
            // Comes after the change, so whoever is told finds the new health. It is sent for
            // added health as well as for health taken away.
            figure->NotifyHit(0, 1, hit, 0);
        } else if (m_Kind == Mana) {
            // A mana change reports no hit.
            HealthManaApply(figure->GetAspectMana(), m_Operator, m_Percent);
        }
    } else if (category == CGdEntity::CATEGORY_BUILDING && m_Kind == Health) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building) return;
        HealthManaApply(building->GetAspectHealth(), m_Operator, m_Percent);
        // Buildings follow the same sequence as figures, the change first and then the report. A
        // mana request for a building does not enter this branch and does nothing.
        building->NotifyHit(0, 1, hit, 0);
    }
}

void CScriptActionHealthManaModify::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Percent, m_Operator, m_Kind);
}

void CScriptActionHealthManaModify::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Percent, m_Operator, m_Kind);
}

// --- ValueRandom ---

CScriptActionValueRandom::CScriptActionValueRandom(std::string player, std::string name,
                                                   std::uint32_t minimum, std::uint32_t maximum)
    : CScriptAction(kType),
      m_Player(std::move(player)),
      m_Name(std::move(name)),
      m_Minimum(minimum),
      m_Maximum(maximum) {
    ValueRecord(m_Player, m_Name);
}

CScriptActionValueRandom::CScriptActionValueRandom(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_Name, m_Minimum, m_Maximum);
}

void CScriptActionValueRandom::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, ValueOpening(m_Player, m_Name), "', MinValue = ", m_Minimum,
                          ", MaxValue = ", m_Maximum, ")");
}

std::int32_t CScriptActionValueRandom::Scale(std::uint16_t r, std::uint32_t minimum, std::uint32_t maximum) {
    // The float nearest 1/65535, the range and the minimum as unsigned numbers, summed in double: the game's
    // x87 unit runs at 53-bit precision, and a 64-bit sum floors some draws one lower.
    constexpr float kStep = 1.5259022e-05f;
    // From 10 to 20, a draw of 0 gives 10.5 and so 10, and 65535 gives about 20.5 and so 20.
    // Adding 0.5 before the floor rounds to the nearest value, so the two ends each get about half
    // as many draws as a value between them.
    const double sum = double(r) * double(kStep) * double(std::uint32_t(maximum - minimum)) + double(minimum) + 0.5;
    // At most about 2^33: the low 32 bits of the floor.
    return std::int32_t(std::uint32_t(std::int64_t(std::floor(sum))));
}

void CScriptActionValueRandom::Execute() {
    CRPGScriptData* global = nullptr;
    if (m_Player.empty()) {
        // The global variable is checked before the draw, whereas a player's data are looked up
        // after it. A player tag without script data therefore still uses up one random number.
        global = ScriptOwnerScriptData("");
        // Nothing to set: the game's random sequence is left as it is.
        if (!global || !global->GetVariable(m_Name)) return;
    }
    const std::uint16_t r = CGdRandomGenerator::GetInstance().GetRandom().Next(0xFFFF);
    const std::int32_t x = Scale(r, m_Minimum, m_Maximum);
    if (global) {
        // The second lookup needs no test, because the variable was found above and nothing in
        // between removes it.
        global->GetVariable(m_Name)->SetIntegerValue(x);
        return;
    }
    // The number goes in as text here, unlike the integer written to the global variable: a result
    // of 15 is passed as "15".
    if (CRPGScriptData* data = ScriptOwnerScriptData(m_Player))
        ValueMade(ScriptKeepVariableText(*data, m_Name, std::to_string(x)), "CScriptActionValueRandom",
                  "another script variable", m_Name);
}

void CScriptActionValueRandom::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_Name, m_Minimum, m_Maximum);
}

void CScriptActionValueRandom::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_Name, m_Minimum, m_Maximum);
}

// --- StringVariableSet ---

CScriptActionStringVariableSet::CScriptActionStringVariableSet(std::string player, std::string name,
                                                               std::string value)
    : CScriptAction(kType), m_Name(std::move(name)), m_Value(std::move(value)), m_Player(std::move(player)) {}

// The two-argument form passes an empty player, which selects the global data.
CScriptActionStringVariableSet::CScriptActionStringVariableSet(std::string name, std::string value)
    : CScriptActionStringVariableSet("", std::move(name), std::move(value)) {}

CScriptActionStringVariableSet::CScriptActionStringVariableSet(CBaseStreamInput& in)
    : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The player comes last in the record although the constructor takes it first.
    ScriptActionGet(in, version, m_Name, m_Value, m_Player);
}

void CScriptActionStringVariableSet::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The description leaves out the player, so equal settings for different players read the
    // same.
    ScriptActionWriteArgs(out, "(Name = '", m_Name, "', String = '", m_Value, "')");
}

void CScriptActionStringVariableSet::Execute() {
    // Finding the owner and storing the value are left to the host; without one the action does
    // nothing.
    if (CScriptMain* host = CScriptMain::Get()) host->SetVariable(m_Name, m_Value, m_Player);
}

void CScriptActionStringVariableSet::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The player is part of the feed even though the description omits it, so actions that differ
    // only in the owner feed different bytes.
    ScriptActionPut(out, m_Name, m_Value, m_Player);
}

void CScriptActionStringVariableSet::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Name, m_Value, m_Player);
}
