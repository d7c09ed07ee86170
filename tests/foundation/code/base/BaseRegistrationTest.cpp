#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseRegistration.h"
#include "BaseSingleton.h"
#include "TestRegistrationFaults.h"

namespace {

// A listener list as the engine's: entries in order, RemoveListener ignores one it does not hold, every add
// is noted for the fault seam. `failAdd` makes the next add throw after it stored the entry.
class BaseRegTestRegistry {
public:
    void AddListener(int* listener, const char* description) {
        entries.push_back({listener, description});
        BaseNoteRegistration(description);
        if (failAdd) {
            failAdd = false;
            throw std::runtime_error("add failed halfway");
        }
    }
    void RemoveListener(int* listener) {
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == listener; });
        if (it != entries.end()) entries.erase(it);
        ++removals;
    }
    bool Has(const int* listener) const {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const auto& e) { return e.first == listener; });
    }
    std::vector<std::pair<int*, std::string>> entries;
    int removals = 0;
    bool failAdd = false;
};

class BaseRegTestSingleton : public TBaseSingleton<BaseRegTestSingleton>, public BaseRegTestRegistry {};

// An object that registers itself twice in its constructor, then goes on with a step that may throw.
class BaseRegTestOwner {
public:
    BaseRegTestOwner(BaseRegTestRegistry& first, BaseRegTestRegistry& second, bool failAfter) {
        m_First.Listen(first, &m_Id, "first");
        m_Second.Listen(second, &m_Id, "second");
        if (failAfter) throw std::runtime_error("a later step failed");
    }

private:
    int m_Id = 0;
    CBaseRegistration m_First;
    CBaseRegistration m_Second;
};

}  // namespace

TEST(BaseRegistration, ItsGoingUndoingOrMovingTakesTheEntryOutExactlyOnce) {
    BaseRegTestRegistry registry;
    int a = 0, b = 0;
    {
        CBaseRegistration entry;
        EXPECT_FALSE(entry);
        entry.Undo();  // an empty one does nothing
        entry.Listen(registry, &a, "a");
        EXPECT_TRUE(entry.IsHeld());
        EXPECT_TRUE(registry.Has(&a));
    }
    EXPECT_FALSE(registry.Has(&a));
    EXPECT_EQ(registry.removals, 1);

    CBaseRegistration first;
    first.Listen(registry, &a, "a");
    first.Undo();
    first.Undo();
    EXPECT_EQ(registry.removals, 2);

    // Moved: the new holder takes it out, the old one nothing.
    CBaseRegistration moving;
    moving.Listen(registry, &a, "a");
    CBaseRegistration moved(std::move(moving));
    EXPECT_FALSE(moving.IsHeld());
    moving.Undo();
    EXPECT_TRUE(registry.Has(&a));
    // Assigned over: the entry the target held goes first, the source's stays until the target goes.
    CBaseRegistration other;
    other.Listen(registry, &b, "b");
    other = std::move(moved);
    EXPECT_FALSE(registry.Has(&b));
    EXPECT_TRUE(registry.Has(&a));
    other.Undo();
    EXPECT_TRUE(registry.entries.empty());

    // Holding anew takes the old entry out.
    CBaseRegistration again;
    again.Listen(registry, &a, "a");
    again.Listen(registry, &b, "b");
    ASSERT_EQ(registry.entries.size(), 1u);
    EXPECT_EQ(registry.entries[0].first, &b);
}

TEST(BaseRegistration, AnUndoThatReachesItsOwnHolderRunsOnce) {
    int calls = 0;
    struct SHolder {
        CBaseRegistration entry;
        int* calls = nullptr;
    } holder;
    holder.calls = &calls;
    holder.entry.Hold([h = &holder] {
        ++*h->calls;
        h->entry.Undo();
    });
    holder.entry.Undo();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(holder.entry.IsHeld());
}

TEST(BaseRegistration, ARegistryThatWentFirstIsNotTouched) {
    int listener = 0;
    {
        CBaseRegistration entry;
        {
            BaseRegTestRegistry registry;
            entry.Listen(registry, &listener, "gone");
            // Told that it goes (or taking the entry out itself): the holder forgets.
            entry.Release();
        }
        EXPECT_FALSE(entry.IsHeld());
    }
    // A singleton is reached again when the entry goes: one destroyed meanwhile is not made anew.
    CBaseRegistration entry;
    entry.ListenToInstance<BaseRegTestSingleton>(&listener, "singleton");
    EXPECT_TRUE(BaseRegTestSingleton::GetInstance().Has(&listener));
    BaseRegTestSingleton::DestroyTheInstance();
    entry.Undo();
    EXPECT_FALSE(BaseRegTestSingleton::HasInstance());
    entry.ListenToInstance<BaseRegTestSingleton>(&listener, "singleton");
    entry.Undo();
    EXPECT_TRUE(BaseRegTestSingleton::GetInstance().entries.empty());
    BaseRegTestSingleton::DestroyTheInstance();
}

TEST(BaseRegistration, AnAddThatThrowsHalfwayIsTakenBack) {
    BaseRegTestRegistry registry;
    registry.failAdd = true;
    int listener = 0;
    CBaseRegistration entry;
    EXPECT_THROW(entry.Listen(registry, &listener, "halfway"), std::runtime_error);
    entry.Undo();
    EXPECT_TRUE(registry.entries.empty());
}

// The invariant every self-registering constructor keeps: whatever step after a registration throws,
// the registries hold nothing of the object afterwards.
TEST(BaseRegistration, AConstructorThatThrowsAfterRegisteringLeavesNothingRegistered) {
    BaseRegTestRegistry first, second;
    EXPECT_THROW(BaseRegTestOwner(first, second, true), std::runtime_error);
    EXPECT_TRUE(first.entries.empty());
    EXPECT_TRUE(second.entries.empty());

    CTestRegistrationFaults faults;
    EXPECT_EQ(faults.Count([&] { BaseRegTestOwner owner(first, second, false); }), 2);
    EXPECT_EQ(faults.GetNotes(), (std::vector<std::string>{"first", "second"}));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(faults.ThrowAt(n, [&] { BaseRegTestOwner owner(first, second, false); })) << n;
        EXPECT_TRUE(first.entries.empty()) << n;
        EXPECT_TRUE(second.entries.empty()) << n;
    }
}

TEST(BaseRegistration, TheSeamCallsOnlyAnInstalledHookAndGivesTheOneBefore) {
    BaseNoteRegistration("nobody listens");
    static std::vector<std::string> heard;
    heard.clear();
    const FBaseRegistrationHook previous = BaseSetRegistrationHook([](const char* d) { heard.push_back(d); });
    EXPECT_EQ(previous, nullptr);
    BaseNoteRegistration("noted");
    EXPECT_NE(BaseSetRegistrationHook(previous), nullptr);
    BaseNoteRegistration("not noted");
    EXPECT_EQ(heard, (std::vector<std::string>{"noted"}));
}
