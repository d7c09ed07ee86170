// The table of follower kinds: makers for the chains and loaders for save games, by kind byte.
#include <array>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "GdJobLoadErrors.h"
#include "GdPathFollowerBase.h"
#include "GdPathFollowerBaseAviatic.h"
#include "GdPathFollowerGoto.h"
#include "GdPathFollowerGotoRange.h"
#include "GdPathFollowerSwap.h"

namespace {
// A row may hold just one of the two functions: Create tests only the maker and CreateFromStream
// only the loader, each just before calling it.
struct SFollowerEntry {
    CGdPathFollowerBase::Maker maker;
    CGdPathFollowerBase::Loader loader;
};

// Row for a kind whose constructor takes no range. The maker still accepts the range pointer,
// because all rows share one signature, and drops it. T must derive from CGdPathFollowerBase and
// be constructible both from (figure, target) and from (figure, stream).
template <typename T>
SFollowerEntry EntryOf() {
    return SFollowerEntry{
        [](CGdFigure& owner, const CGdTarget& target, const float*) -> std::unique_ptr<CGdPathFollowerBase> {
            return std::make_unique<T>(owner, target);
        },
        [](CGdFigure& owner, CBaseStreamInput& in) -> std::unique_ptr<CGdPathFollowerBase> {
            return std::make_unique<T>(owner, in);
        }};
}

// Row for a kind that needs its range at construction. The pointer is handed on untested, so a
// null given to Create reaches the constructor of T.
template <typename T>
SFollowerEntry RangeEntryOf() {
    return SFollowerEntry{[](CGdFigure& owner, const CGdTarget& target,
                             const float* range) -> std::unique_ptr<CGdPathFollowerBase> {
                              return std::make_unique<T>(owner, target, range);
                          },
                          [](CGdFigure& owner, CBaseStreamInput& in) -> std::unique_ptr<CGdPathFollowerBase> {
                              return std::make_unique<T>(owner, in);
                          }};
}

// The kinds built into this program; a kind built later adds its line here.
std::array<SFollowerEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT> BuiltKinds() {
    // Built afresh on each call and so untouched by Register, which lets RestoreBuiltKind copy a
    // pristine row out of it.
    std::array<SFollowerEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT> table;
    // The index is the same byte that CreateFromStream reads from a save, so changing a kind's
    // value would make existing saves load as another class.
    table[CGdPathFollowerBase::GOTO] = EntryOf<CGdPathFollowerGoto>();
    table[CGdPathFollowerBase::GOTO_SIMPLE] = EntryOf<CGdPathFollowerGotoSimple>();
    table[CGdPathFollowerBase::GOTO_RANGE_RESOURCE] = RangeEntryOf<CGdPathFollowerGotoRangeResource>();
    table[CGdPathFollowerBase::GOTO_RANGE_MELEE] = RangeEntryOf<CGdPathFollowerGotoRangeMelee>();
    table[CGdPathFollowerBase::GOTO_RANGE_RANGE] = RangeEntryOf<CGdPathFollowerGotoRangeRange>();
    table[CGdPathFollowerBase::GOTO_RANGE_OTHER] = RangeEntryOf<CGdPathFollowerGotoRangeOther>();
    table[CGdPathFollowerBase::FLYTO] = EntryOf<CGdPathFollowerFlyto>();
    table[CGdPathFollowerBase::FLYTO_SIMPLE] = EntryOf<CGdPathFollowerFlytoSimple>();
    table[CGdPathFollowerBase::FLYTO_RANGE_MELEE] = RangeEntryOf<CGdPathFollowerFlytoRangeMelee>();
    table[CGdPathFollowerBase::FLYTO_RANGE_RANGE] = RangeEntryOf<CGdPathFollowerFlytoRangeRange>();
    table[CGdPathFollowerBase::FLYTO_RANGE_OTHER] = RangeEntryOf<CGdPathFollowerFlytoRangeOther>();
    table[CGdPathFollowerBase::SWAP] = EntryOf<CGdPathFollowerSwap>();
    table[CGdPathFollowerBase::STEP_ASIDE] = EntryOf<CGdPathFollowerStepAside>();
    return table;
}

// The static is filled on first use, so a Register call made during another file's static
// initialisation already finds the built kinds in place. It is returned by reference because
// Register and RestoreBuiltKind change it.
std::array<SFollowerEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT>& FollowerTable() {
    static std::array<SFollowerEntry, CGdPathFollowerBase::FOLLOWER_TYPE_COUNT> table = BuiltKinds();
    return table;
}

// Indexed by kind, so the order must follow the kind values: 0 is Goto, 6 Flyto, 12 StepAside. A
// row left out at the end would read as null.
constexpr const char* kFollowerNames[CGdPathFollowerBase::FOLLOWER_TYPE_COUNT] = {
    "CGdPathFollowerGoto",
    "CGdPathFollowerGotoSimple",
    "CGdPathFollowerGotoRangeResource",
    "CGdPathFollowerGotoRangeMelee",
    "CGdPathFollowerGotoRangeRange",
    "CGdPathFollowerGotoRangeOther",
    "CGdPathFollowerFlyto",
    "CGdPathFollowerFlytoSimple",
    "CGdPathFollowerFlytoRangeMelee",
    "CGdPathFollowerFlytoRangeRange",
    "CGdPathFollowerFlytoRangeOther",
    "CGdPathFollowerSwap",
    "CGdPathFollowerStepAside",
};

}  // namespace

// Replaces both functions of the kind at once; an empty one makes the matching create call throw.
// The range test comes first because operator[] of std::array does not check its index.
void CGdPathFollowerBase::Register(uint8_t kind, Maker maker, Loader loader) {
    if (kind >= FOLLOWER_TYPE_COUNT) throw std::invalid_argument("CGdPathFollowerBase::Register: kind out of range");
    FollowerTable()[kind] = SFollowerEntry{std::move(maker), std::move(loader)};
}

// Undoes Register for one kind and leaves the other rows as they are.
void CGdPathFollowerBase::RestoreBuiltKind(uint8_t kind) {
    if (kind >= FOLLOWER_TYPE_COUNT) throw std::invalid_argument("CGdPathFollowerBase::RestoreBuiltKind: kind out of range");
    FollowerTable()[kind] = BuiltKinds()[kind];
}

// Null for an unknown kind; both create calls pass this result on when they report a kind they
// cannot build.
const char* CGdPathFollowerBase::GetClassName(uint8_t kind) {
    return kind < FOLLOWER_TYPE_COUNT ? kFollowerNames[kind] : nullptr;
}

// Relies on the range kinds lying in two unbroken runs, 2 to 5 for walking and 8 to 10 for flying.
// Kind 7, for example, is above the first run and below the second, so it has no range.
bool CGdPathFollowerBase::HasRange(uint8_t kind) {
    return (kind >= GOTO_RANGE_RESOURCE && kind <= GOTO_RANGE_OTHER) ||
           (kind >= FLYTO_RANGE_MELEE && kind <= FLYTO_RANGE_OTHER);
}

std::unique_ptr<CGdPathFollowerBase> CGdPathFollowerBase::Create(uint8_t kind, CGdFigure& owner,
                                                                 const CGdTarget& target, const float* range) {
    const SFollowerEntry* entry = kind < FOLLOWER_TYPE_COUNT ? &FollowerTable()[kind] : nullptr;
    // An unknown kind and a row without a maker end the same way. The throwing call must not
    // return, since entry may be null below.
    if (!entry || !entry->maker) {
        GdThrowUnbuildableType("CGdJobChain::CreatePathFollower", "follower", kind, GetClassName(kind));
    }
    // Kinds without a range get null even when the caller supplied one, so a maker set through
    // Register cannot come to depend on a stray range.
    return entry->maker(owner, target, HasRange(kind) ? range : nullptr);
}

std::unique_ptr<CGdPathFollowerBase> CGdPathFollowerBase::CreateFromStream(CGdFigure& owner, CBaseStreamInput& in,
                                                                           int fileKind) {
    // Any other file kind yields null with nothing read, so the stream stays where it was.
    if (fileKind != 2) return nullptr;
    uint8_t kind = 0;
    in >> kind;
    const SFollowerEntry* entry = kind < FOLLOWER_TYPE_COUNT ? &FollowerTable()[kind] : nullptr;
    if (!entry || !entry->loader) {
        GdThrowUnbuildableType("CGdPathFollowerBase::CreateFromStream", "follower", kind, GetClassName(kind));
    }
    // The kind byte is already consumed here; the loader continues with the byte after it and must
    // read in the order in which the kind's Save writes.
    return entry->loader(owner, in);
}
