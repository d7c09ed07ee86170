#include "GdPathFollowerBase.h"

#include <array>
#include <stdexcept>
#include <string>

#include "BaseStream.h"

namespace {
struct SEntry {
    CGdPathFollowerBase::Maker maker;
    CGdPathFollowerBase::Loader loader;
};

std::array<SEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT>& Table() {
    static std::array<SEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT> table;
    return table;
}

constexpr const char* kNames[CGdPathFollowerBase::FOLLOWER_TYPE_COUNT] = {
    "CGdPathFollowerGoto",           "CGdPathFollowerGotoSimple",    "CGdPathFollowerGotoRangeResource",
    "CGdPathFollowerGotoRangeMelee", "CGdPathFollowerGotoRangeRange", "CGdPathFollowerGotoRangeOther",
    "CGdPathFollowerFlyto",          "CGdPathFollowerFlytoSimple",   "CGdPathFollowerFlytoRangeMelee",
    "CGdPathFollowerFlytoRangeRange", "CGdPathFollowerFlytoRangeOther", "CGdPathFollowerSwap",
    "CGdPathFollowerStepAside",
};

[[noreturn]] void ThrowUnbuilt(const char* where, uint8_t kind) {
    throw std::runtime_error(std::string(where) + ": " + kNames[kind] + " is not built into this program\n");
}
}  // namespace

void CGdPathFollowerBase::Register(uint8_t kind, Maker maker, Loader loader) {
    if (kind >= FOLLOWER_TYPE_COUNT) throw std::invalid_argument("CGdPathFollowerBase::Register: kind out of range");
    Table()[kind] = SEntry{std::move(maker), std::move(loader)};
}

const char* CGdPathFollowerBase::GetClassName(uint8_t kind) {
    return kind < FOLLOWER_TYPE_COUNT ? kNames[kind] : "";
}

bool CGdPathFollowerBase::HasRange(uint8_t kind) {
    return (kind >= GOTO_RANGE_RESOURCE && kind <= GOTO_RANGE_OTHER) ||
           (kind >= FLYTO_RANGE_MELEE && kind <= FLYTO_RANGE_OTHER);
}

std::unique_ptr<CGdPathFollowerBase> CGdPathFollowerBase::Create(uint8_t kind, CGdFigure& owner,
                                                                 const CGdTarget& target, const float* range) {
    if (kind >= FOLLOWER_TYPE_COUNT) {
        throw std::runtime_error("CGdJobChain::CreatePathFollower: unhandled follower type (Type: " +
                                 std::to_string(kind) + ")\n");
    }
    const SEntry& entry = Table()[kind];
    if (!entry.maker) ThrowUnbuilt("CGdJobChain::CreatePathFollower", kind);
    return entry.maker(owner, target, HasRange(kind) ? range : nullptr);
}

std::unique_ptr<CGdPathFollowerBase> CGdPathFollowerBase::CreateFromStream(CGdFigure& owner, CBaseStreamInput& in,
                                                                           int fileKind) {
    if (fileKind != 2) return nullptr;
    uint8_t kind = 0;
    in >> kind;
    if (kind >= FOLLOWER_TYPE_COUNT) {
        throw std::runtime_error("CGdPathFollowerBase::CreateFromStream: unhandled follower type (Type: " +
                                 std::to_string(kind) + ")\n");
    }
    const SEntry& entry = Table()[kind];
    if (!entry.loader) ThrowUnbuilt("CGdPathFollowerBase::CreateFromStream", kind);
    return entry.loader(owner, in);
}
