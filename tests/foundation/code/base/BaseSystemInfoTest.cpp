/*
 * Decodes processor identification from a scripted register table, then asks the real machine for
 * values that hold on any host. Each case fills g_Leaves, Identify reads it through FakeQuery, and
 * the resulting vendor, feature bytes and class are compared. The query function has no context
 * argument, so its script lives in globals; a test must set them up before the call and leave
 * g_Askable true afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "BaseCpuInfo.h"
#include "BaseSystemInfo.h"

namespace {

// A made-up processor: leaf → eax, ebx, ecx, edx.
struct SRegs {
    uint32_t r[4];
};
std::map<uint32_t, SRegs> g_Leaves;
bool g_Askable = true;

// Leaves without an entry answer with four zeros. When g_Askable is off, it returns false and does
// not touch the registers.
bool FakeQuery(uint32_t leaf, uint32_t registers[4]) {
    if (!g_Askable) return false;
    auto it = g_Leaves.find(leaf);
    const SRegs regs = it != g_Leaves.end() ? it->second : SRegs{{0, 0, 0, 0}};
    std::memcpy(registers, regs.r, sizeof regs.r);
    return true;
}

uint32_t Text4(const char* s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

// The vendor text is spread over the registers in the order ebx, edx, ecx. In eax, ebx, ecx, edx
// storage the third slot therefore takes characters 8 to 11 and the fourth takes 4 to 7.
void SetVendor(uint32_t maxLeaf, const char* vendor12) {
    g_Leaves[0] = {{maxLeaf, Text4(vendor12), Text4(vendor12 + 8), Text4(vendor12 + 4)}};
}

// The family sits in bits 8 to 11 and the extended family from bit 20 up. Signature(15, 8) gives
// 0x800F00.
uint32_t Signature(uint32_t family, uint32_t extendedFamily) { return (family << 8) | (extendedFamily << 20); }

constexpr uint32_t Bit(int n) { return 1u << n; }

}  // namespace

TEST(BaseCpuInfoTest, DecodesVendorFeaturesAndClass) {
    // Families 4, 5 and 6 give their own number as class. Family 15 gives 7 with extension 0 or 15
    // but 0 with extension 8, and family 3 gives 0 too.
    struct Case {
        const char* name;
        uint32_t maxLeaf;
        uint32_t eax1, ecx1, edx1;
        uint32_t maxExtended, edxExt;
        bool sseUsable;
        uint8_t first, second;
        uint32_t processorClass;
    } cases[] = {
        {"basic bits", 1, Signature(6, 0), 0, Bit(0) | Bit(4) | Bit(23) | Bit(15), 0, 0, true, 0x0F, 0, 6},
        {"sse family", 1, Signature(15, 0), Bit(0), Bit(25) | Bit(26) | Bit(19), 0, 0, true, 0x60, 0x07, 7},
        // SSE reported but the system faults on it: 0x40 stays, SSE, SSE2 and SSE3 go; cache flush stays.
        {"sse unusable", 1, Signature(15, 15), Bit(0), Bit(25) | Bit(26) | Bit(19), 0, 0, false, 0x40, 0x01, 7},
        {"extended bits", 1, Signature(5, 0), 0, 0, 0x80000001u, Bit(31) | Bit(30) | Bit(22), true, 0xD0, 0, 5},
        // Extended identification must reach beyond 0x80000000 to count.
        {"no extended leaf", 1, Signature(4, 0), 0, 0, 0x80000000u, Bit(31), true, 0, 0, 4},
        {"family 15 other extension", 1, Signature(15, 8), 0, 0, 0, 0, true, 0, 0, 0},
        {"family 3", 1, Signature(3, 0), 0, 0, 0, 0, true, 0, 0, 0},
        // Leaf 1 not offered: no standard bits, no class.
        {"leaf 0 only", 0, Signature(6, 0), 0, Bit(0) | Bit(25), 0, 0, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_Leaves.clear();
        g_Askable = true;
        SetVendor(c.maxLeaf, "GenuineTestr");
        // Filled in even when maxLeaf is 0, so the last case shows that Identify honours the limit
        // and does not just read what is there.
        g_Leaves[1] = {{c.eax1, 0, c.ecx1, c.edx1}};
        g_Leaves[0x80000000u] = {{c.maxExtended, 0, 0, 0}};
        g_Leaves[0x80000001u] = {{0, 0, 0, c.edxExt}};
        const CBaseCpuInfo info = CBaseCpuInfo::Identify(&FakeQuery, c.sseUsable);
        EXPECT_EQ(info.GetVendor(), "GenuineTestr") << c.name;
        EXPECT_EQ(info.GetFeatures(0), c.first) << c.name;
        EXPECT_EQ(info.GetFeatures(1), c.second) << c.name;
        EXPECT_EQ(info.GetProcessorClass(), c.processorClass) << c.name;
    }
}

TEST(BaseCpuInfoTest, ProcessorThatCannotBeAskedLeavesTheRecordEmpty) {
    g_Askable = false;
    const CBaseCpuInfo info = CBaseCpuInfo::Identify(&FakeQuery, true);
    // Switched back before the checks, so the tests that follow find a processor that answers.
    g_Askable = true;
    EXPECT_EQ(info.GetVendor(), "");
    EXPECT_EQ(info.GetFeatures(0), 0);
    EXPECT_EQ(info.GetFeatures(1), 0);
    EXPECT_EQ(info.GetProcessorClass(), 0u);
}

TEST(BaseSystemInfoTest, AnswersForThisMachine) {
    const CBaseSystemInfo& system = CBaseSystemInfo::GetInstance();
    EXPECT_GE(system.GetProcessorCount(), 1u);
    EXPECT_GT(system.GetTotalPhysicalMemory(), 16u * 1024 * 1024);
    EXPECT_GT(system.GetOSVersion().major, 0u);
#if defined(__x86_64__)
    // Every x86-64 processor has an FPU, a time-stamp counter, SSE and SSE2.
    EXPECT_EQ(system.GetCpuInfo().GetVendor().size(), 12u);
    // The mask limits the check to bits that x86-64 guarantees; the others differ from machine to
    // machine.
    EXPECT_EQ(system.GetCpuInfo().GetFeatures(0) & 0x63, 0x63);
    EXPECT_EQ(system.GetCpuInfo().GetFeatures(1) & 0x02, 0x02);
#endif
    // Placed after the last use of system, which refers to a shared instance.
    CBaseSingleton::DestroyAll();
}
