#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "GdFactoryTestKit.h"

namespace {
// The aspects a map file carries.
const std::set<int32_t> kMapTypes = {1, 3, 6, 13, 14, 22, 23, 24, 25};

// A test aspect with a u32 of its own that, like the aspects that only exist while a game runs, writes it
// only into save games unless its type is one a map carries.
class FactoryAspect : public CGdAspect {
public:
    // The base constructor enters the aspect in the owner's list, so a plain new is enough to
    // attach it and deleting it takes it out again.
    FactoryAspect(CGdEntity& owner, int32_t type, uint32_t initial)
        : CGdAspect(owner, type), value(initial) {}
    FactoryAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                  CGdListenerLoadSaveLoad* links)
        : CGdAspect(owner, type, in, mode, links) {
        // This must use the same condition as Save. If the two differed, the reader would be four
        // bytes off for everything that follows in the stream.
        if (HasOwnPart(mode)) in >> value;
    }
    int Trigger(uint32_t) override { return 0; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override {
        CGdAspect::Save(out, mode, links);
        if (HasOwnPart(mode)) out << value;
    }
    bool HasOwnPart(int mode) const { return mode != 1 || kMapTypes.count(GetType()) != 0; }
    uint32_t value = 0;
};

// The type is a template argument because creators are plain function pointers without a type
// parameter. Each instance passes its own number to the constructor.
template <int32_t Type>
CGdAspect* CreateFactoryAspect(CGdEntity& owner, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links) {
    return new FactoryAspect(owner, Type, in, mode, links);
}

// The fold expression makes one registration per number in the pack. 11 and 12 are left out
// because Register throws std::invalid_argument for them.
template <int32_t... Types>
void RegisterAllAspects(ScopedRegistrations& registrations, std::integer_sequence<int32_t, Types...>) {
    ((Types != 11 && Types != 12 ? registrations.Aspect(Types, &CreateFactoryAspect<Types>) : void()), ...);
}

void RegisterEveryType(ScopedRegistrations& registrations) {
    // The sequence runs from 0 to 27, so 28 is the first number past the known types.
    RegisterAllAspects(registrations, std::make_integer_sequence<int32_t, 28>());
}

template <uint32_t Category>
CGdEntity* CreateOwner(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new TestEntity(Category, subCategory, in, mode, links);
}
}  // namespace

// Tries each number from 0 to 30 in both modes and sorts the results into built, dropped and
// unhandled. Type 5, for example, is dropped from a map after its two type bytes but built from a
// save game, while type 12 throws in both modes.
TEST(GdAspectFactory, EveryTypeInBothModes) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryType(registrations);
    TestEntity owner(CGdEntity::CATEGORY_OBJECT);
    // Four extra bytes follow each record, so a reader that takes too much moves the position past
    // the record size instead of stopping at the end of the data.
    const std::string tail = FmtBlobWriter().U32(0xDEADBEEF).Data();
    for (int mode : {1, 2}) {
        for (uint32_t type = 0; type <= 30; ++type) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " type " + std::to_string(type));
            FmtBlobWriter record;
            record.U16(uint16_t(type));
            // Save games put two version bytes and a 16-bit event count before the aspect's own
            // data. A count of 0 means no event records follow.
            if (mode == 2) record.U8(1).U8(1).U16(0);
            const bool unhandled = type == 12 || type > 27;
            // Maps build just the listed types. Save games build the handled types except 11,
            // whose record is skipped.
            const bool built = !unhandled && (mode == 1 ? kMapTypes.count(int32_t(type)) != 0 : type != 11);
            if (built) record.U32(500 + type);
            const std::string bytes = record.Data() + tail;
            auto in = InputOf(bytes);
            if (unhandled) {
                const std::string error = RuntimeErrorOf(
                    [&] { IGdAspectFactory::Get().CreateFromStream(owner, in, mode, nullptr); });
                EXPECT_EQ(error, std::string("CGdAspectFactory::CreateFromStream: ") +
                                     (mode == 1 ? "Map" : "SaveGame") +
                                     ", unhandled type! (Type: " + std::to_string(type) + ")\n");
                // The exception comes straight after the type, before a byte of the body is taken.
                EXPECT_EQ(in.Tell(), 2u);
                continue;
            }
            CGdAspect* aspect = IGdAspectFactory::Get().CreateFromStream(owner, in, mode, nullptr);
            EXPECT_EQ(in.Tell(), record.Size());
            if (!built) {
                EXPECT_EQ(aspect, nullptr);
                continue;
            }
            ASSERT_NE(aspect, nullptr);
            EXPECT_EQ(aspect->GetType(), int32_t(type));
            EXPECT_EQ(static_cast<FactoryAspect*>(aspect)->value, 500 + type);
            EXPECT_EQ(owner.GetAspects().back(), aspect);
            // Deleting inside the loop keeps the owner's list from growing, and the check after
            // the loop relies on each aspect having removed itself.
            delete aspect;
        }
    }
    EXPECT_TRUE(owner.GetAspects().empty());
}

TEST(GdAspectFactory, DroppedCollisionRecordIsPassedOverWhole) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    // Neither version is tested: the record is dropped as it stands.
    const std::string bytes =
        FmtBlobWriter().U16(11).U8(7).U8(9).U16(2).U32(5).U8(1).U32(6).U8(2).U16(99).Data();
    auto in = InputOf(bytes);
    EXPECT_EQ(IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr), nullptr);
    // The skip uses the event count: two events of five bytes each, so the position is 16 and the
    // trailing 99 stays unread.
    EXPECT_EQ(in.Tell(), 2u + 1 + 1 + 2 + 2 * 5);
    EXPECT_EQ(EventCount(game.Clock()), 0u);
}

TEST(GdAspectFactory, TypeWithoutItsClassStopsTheRead) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    ScopedRegistrations registrations;
    registrations.Aspect(24, &CreateFactoryAspect<24>);
    // 23 is tried as a map type and 5 as a save game type. Both numbers are known to the factory,
    // so the error is the one for a missing class and not the one for an unhandled type.
    CGdAspectFactory::GetInstance().Unregister(23);
    CGdAspectFactory::GetInstance().Unregister(5);
    const struct {
        int mode;
        uint16_t type;
        const char* error;
    } cases[] = {
        {1, 23, "CGdAspectFactory::CreateFromStream: Map, no class is built for type! (Type: 23)\n"},
        {2, 5, "CGdAspectFactory::CreateFromStream: SaveGame, no class is built for type! (Type: 5)\n"},
    };
    for (const auto& c : cases) {
        const std::string bytes = FmtBlobWriter().U16(c.type).U8(1).U8(1).U16(0).U32(1).Data();
        auto in = InputOf(bytes);
        EXPECT_EQ(
            RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(owner, in, c.mode, nullptr); }),
            c.error);
        EXPECT_EQ(in.Tell(), 2u);
    }
    EXPECT_TRUE(owner.GetAspects().empty());

    CGdAspectFactory& factory = CGdAspectFactory::GetInstance();
    EXPECT_TRUE(factory.HasClass(24));
    EXPECT_FALSE(factory.HasClass(23));
    // -1 and 28 lie outside the range 0 to 27, and 11 and 12 are the numbers inside it that take
    // no class.
    for (int32_t type : {-1, 11, 12, 28}) {
        EXPECT_THROW(factory.Register(type, &CreateFactoryAspect<24>), std::invalid_argument) << type;
    }
    EXPECT_THROW(factory.Register(23, nullptr), std::invalid_argument);
}

// An entity with its aspects goes through save and load by way of the entity and aspect factories.
TEST(GdAspectFactory, AspectsTravelWithTheirOwner) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryType(registrations);
    registrations.Entity(CGdEntity::CATEGORY_OBJECT, &CreateOwner<CGdEntity::CATEGORY_OBJECT>);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CBaseMemoryStreamOutput out;
        // Two entities are written back to back, so a wrong length in the first record would spoil
        // the second.
        for (int copy = 0; copy < 2; ++copy) {
            TestEntity* chest = NewEntity(CGdEntity::CATEGORY_OBJECT, 4);
            new FactoryAspect(*chest, CGdAspect::TYPE_LOOT, 11);
            auto* hate = new FactoryAspect(*chest, CGdAspect::TYPE_HATE, 22);
            new FactoryAspect(*chest, CGdAspect::TYPE_ROAM, 33);
            // The event belongs to the hate aspect and travels in its save record. Loading two
            // copies therefore gives 2 events from a save game and 0 from a map, where the aspect
            // is left out.
            game.Clock().TriggerAddAtStep(hate, 40, 3);
            chest->Save(out, mode, nullptr);
        }
        // The originals and their events have to go first, or the event count after loading would
        // include them.
        game.Admin().Clear();
        ASSERT_EQ(EventCount(game.Clock()), 0u);

        const std::string bytes = Bytes(out);
        auto in = InputOf(bytes);
        for (int copy = 0; copy < 2; ++copy) {
            CGdEntity* loaded = IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetSubCategory(), 4u);
            std::vector<std::pair<int32_t, uint32_t>> aspects;
            for (const CGdAspect* aspect : loaded->GetAspects())
                aspects.emplace_back(aspect->GetType(), static_cast<const FactoryAspect*>(aspect)->value);
            if (mode == 1) {
                // Maps keep only the aspects a map author places.
                EXPECT_EQ(aspects, (std::vector<std::pair<int32_t, uint32_t>>{{6, 11}, {25, 33}}));
            } else {
                EXPECT_EQ(aspects, (std::vector<std::pair<int32_t, uint32_t>>{{6, 11}, {7, 22}, {25, 33}}));
            }
        }
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(EventCount(game.Clock()), mode == 1 ? 0u : 2u);
        game.Admin().Clear();
    }
}
