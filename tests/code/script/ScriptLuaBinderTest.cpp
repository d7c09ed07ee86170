/*
 * Tests the Lua class binder with small probe classes in place of real actions. ScriptLuaProbeRows
 * describes each probe by its Lua name, its constructors with their argument kinds, and its
 * constants; ScriptLuaProbePackage commits these rows after the base package's own registration.
 * The fixture registers that package with a Lua state, and Object runs a constructor call in Lua
 * and returns the C++ object behind it. The tests then read the public fields to see which
 * overload ran and how each argument was converted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "LuaException.h"
#include "ScriptAction.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"
#include "ScriptTestLua.h"

namespace {

// Probe classes bound through the binder as the family classes will be.
class CScriptLuaProbeStamp : public CScriptAction {
public:
    // Each constructor stores its own number in m_Overload, so a test can tell which one the
    // binder picked.
    explicit CScriptLuaProbeStamp(std::string name) : CScriptAction(3), m_Name(std::move(name)), m_Overload(1) {}
    CScriptLuaProbeStamp(std::string name, std::string tag)
        : CScriptAction(3), m_Name(std::move(name)), m_Tag(std::move(tag)), m_Overload(2) {}
    std::string m_Name, m_Tag;
    int m_Overload;
};

class CScriptLuaProbeNumbers : public CScriptAction {
public:
    // The three integer widths let one Lua value show what is kept at 32, 8 and 16 bits.
    CScriptLuaProbeNumbers(std::int32_t integer, std::uint8_t byte, std::uint16_t word, float real)
        : CScriptAction(4), m_Integer(integer), m_Byte(byte), m_Word(word), m_Float(real) {}
    std::int32_t m_Integer;
    std::uint8_t m_Byte;
    std::uint16_t m_Word;
    float m_Float;
};

// Like a spawn base: constants, no constructor.
class CScriptLuaProbeBare : public CScriptAction {
public:
    // C++ can construct this class, but its row lists no constructor, so a call from Lua must fail
    // while its constant stays readable.
    CScriptLuaProbeBare() : CScriptAction(5) {}
};

const std::vector<SScriptLuaClassRow>& ScriptLuaProbeRows() {
    using enum EScriptLuaArg;
    // Built once on the first call; later calls return the same rows, which the duplicate name
    // test relies on.
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptLuaProbeStamp, CScriptAction>(
            "ProbeStamp", {ScriptLuaConstructor<CScriptLuaProbeStamp, Text>(),
                           ScriptLuaConstructor<CScriptLuaProbeStamp, Text, Text>()},
            {{"Add", 0}, {"Assign", 4}}),
        ScriptLuaClass<CScriptLuaProbeNumbers, CScriptAction>(
            "ProbeNumbers", {ScriptLuaConstructor<CScriptLuaProbeNumbers, Integer, Byte, Word, Float>()}),
        ScriptLuaClass<CScriptLuaProbeBare, CScriptAction>("ProbeNoConstructor", {}, {{"NPC", 1}}),
    };
    return rows;
}

// The four groups in their order, then the probes: what the script package's registration will do.
class ScriptLuaProbePackage : public CScriptTestLuaPackage {
public:
    void Register(lua_State* state) override {
        // The base package goes first because the probes name CScriptAction as their base, and
        // luabind needs a base class registered before the classes derived from it.
        CScriptTestLuaPackage::Register(state);
        ScriptLuaCommitGroup(state, ScriptLuaProbeRows());
    }
};

class ScriptLuaBinderTest : public testing::Test {
protected:
    ScriptLuaBinderTest() { lua.RegisterPackage(package); }

    // The reference points into an object owned by Lua and kept alive by the global probe. The
    // next call replaces that global, after which Lua may collect the earlier object, so finish
    // with one result before asking for another.
    template <class T>
    T& Object(const std::string& code) {
        lua.RunString("probe = " + code);
        lua_State* L = lua.GetLuaState();
        lua_getglobal(L, "probe");
        T* object = luabind::object_cast<T*>(luabind::object(luabind::from_stack(L, -1)));
        lua_pop(L, 1);
        return *object;
    }

    CScriptLuaState lua;
    ScriptLuaProbePackage package;
};

}  // namespace

TEST_F(ScriptLuaBinderTest, OverloadsMatchCountAndLuaTypeExactly) {
    const auto& one = Object<CScriptLuaProbeStamp>("ProbeStamp('n')");
    EXPECT_EQ(one.m_Overload, 1);
    EXPECT_EQ(one.m_Name, "n");
    const auto& two = Object<CScriptLuaProbeStamp>("ProbeStamp('n', 't')");
    EXPECT_EQ(two.m_Overload, 2);
    EXPECT_EQ(two.m_Tag, "t");
    EXPECT_EQ(two.GetTypeId(), 3u);
    // Matching is strict in both directions: a number is no Text, and the string '1' is no
    // Integer, although Lua itself would convert either.
    for (const char* refused : {"ProbeStamp('n', 1)", "ProbeStamp(1)", "ProbeStamp()", "ProbeStamp(nil)",
                                "ProbeStamp('a', 'b', 'c')", "ProbeNumbers('1', 1, 1, 1)",
                                "ProbeNoConstructor()"}) {
        try {
            lua.RunString(std::string("x = ") + refused);
            ADD_FAILURE() << refused;
        } catch (const CLuaException& e) {
            EXPECT_EQ(e.GetErrorCode(), 1);
            EXPECT_NE(e.GetMessageData().find("No matching overload found for Probe"), std::string::npos)
                << e.GetMessageData();
        }
    }
}

TEST_F(ScriptLuaBinderTest, NumbersConvertByTruncationKeepingTheLowBits) {
    // The values are Lua source, so Lua itself evaluates 0/0 to NaN and 1/0 to infinity; both must
    // become 0. Others are cut toward zero and masked: -2.9 gives -2, whose low byte is 0xFE, and
    // 4294967297 is 2^32 + 1, which leaves 1. The last two have only zeros in their low 32 bits.
    const struct {
        const char* value;
        std::int32_t integer;
        std::uint8_t byte;
        std::uint16_t word;
    } cases[] = {
        {"2.9", 2, 2, 2},          {"-2.9", -2, 0xFE, 0xFFFE},       {"257", 257, 1, 257},
        {"65537", 65537, 1, 1},    {"-1.5", -1, 0xFF, 0xFFFF},       {"4294967297", 1, 1, 1},
        {"0/0", 0, 0, 0},          {"1/0", 0, 0, 0},                 {"-1/0", 0, 0, 0},
        {"2^70 + 2^40", 0, 0, 0},  {"-(2^63)", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string v = c.value;
        const auto& probe = Object<CScriptLuaProbeNumbers>("ProbeNumbers(" + v + ", " + v + ", " + v + ", 0.5)");
        EXPECT_EQ(probe.m_Integer, c.integer) << v;
        EXPECT_EQ(probe.m_Byte, c.byte) << v;
        EXPECT_EQ(probe.m_Word, c.word) << v;
        EXPECT_EQ(probe.m_Float, 0.5f);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(ScriptLuaToInteger(-1.5)), 0xFFFFFFFFu);
    // A number beyond the float range becomes infinity with its sign kept.
    EXPECT_EQ(ScriptLuaToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ScriptLuaToFloat(-1e300), -std::numeric_limits<float>::infinity());
}

TEST_F(ScriptLuaBinderTest, ConstantsBaseActionAndDuplicateNames) {
    lua.RunString("a = ProbeStamp.Assign b = ProbeNoConstructor.NPC s = tostring(CScriptAction(147))"
                  " t = tostring(ProbeStamp('x'))");
    lua_State* L = lua.GetLuaState();
    for (const auto& [name, value] : {std::pair{"a", "4"}, {"b", "1"}, {"s", "ok"}, {"t", "ok"}}) {
        lua_getglobal(L, name);
        // Compared before the pop, since the string pointer belongs to the value on the Lua stack.
        EXPECT_STREQ(lua_tostring(L, -1), value) << name;
        lua_pop(L, 1);
    }
    EXPECT_EQ(Object<CScriptAction>("CScriptAction(147)").GetTypeId(), 147u);

    // A name already taken, by a group or by anything else, is refused.
    try {
        // The fixture has already committed these rows, so the first one, ProbeStamp, is refused.
        // The call comes straight from C++, so the error arrives as std::logic_error and not as a
        // CLuaException.
        ScriptLuaCommitGroup(L, ScriptLuaProbeRows());
        ADD_FAILURE() << "registered twice";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Lua class name registered twice: ProbeStamp");
    }
    EXPECT_THROW(CScriptLuaPackage::RegisterActions1(L), std::logic_error);
}
