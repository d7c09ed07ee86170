#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EdID.h"

namespace {

// Logs each removal it hears and runs an optional action meanwhile.
class CLoggingListener : public CEdIDListener {
public:
    CLoggingListener(std::string name, std::vector<std::string>& log) : m_Name(std::move(name)), m_Log(log) {}
    void OnIDRemoved(uint32_t id) override {
        const bool found = CEdID::GetInstance().Find(id) != nullptr;
        m_Log.push_back(m_Name + " " + std::to_string(id) + (found ? " still there" : ""));
        if (action) action();
    }
    std::function<void()> action;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

class EdIDTest : public ::testing::Test {
protected:
    ~EdIDTest() override { CBaseSingleton::DestroyAll(); }
    CEdID& ids = CEdID::GetInstance();
    std::vector<std::string> log;
};

TEST_F(EdIDTest, RegisterHandsOutRisingIdsOncePerReference) {
    const CGdEntityRef a(1, 0, 10), b(1, 0, 11), sameWordsOtherSub(1, 1, 10);
    EXPECT_EQ(ids.Register(a), 1u);
    EXPECT_EQ(ids.Register(b), 2u);
    EXPECT_EQ(ids.Register(a), 1u);
    EXPECT_EQ(ids.GetLastID(), 2u);
    EXPECT_EQ(ids.Register(sameWordsOtherSub), 3u);
    ASSERT_NE(ids.Find(2), nullptr);
    EXPECT_EQ(*ids.Find(2), b);
    EXPECT_EQ(ids.Find(0), nullptr);
    EXPECT_EQ(ids.Find(4), nullptr);

    // Removing entries never lowers the counter: ids are not handed out twice.
    ids.Remove(3);
    EXPECT_EQ(ids.Register(CGdEntityRef(3, 0, 1)), 4u);
}

TEST_F(EdIDTest, SetPointsAnIdAtAnotherReferenceWithoutTouchingTheCounter) {
    const CGdEntityRef old(2, 0, 7), renewed(2, 0, 8);
    ids.Register(CGdEntityRef(1, 0, 1));
    ids.Set(5, old);
    EXPECT_EQ(ids.FindEntity(old), 5u);
    ids.Set(5, renewed);
    EXPECT_EQ(ids.FindEntity(old), 0u);
    EXPECT_EQ(ids.FindEntity(renewed), 5u);
    EXPECT_EQ(ids.GetLastID(), 1u);
    EXPECT_EQ(ids.Register(CGdEntityRef(1, 0, 2)), 2u);

    // Two ids may come to hold one reference; the lower one is found.
    ids.Set(3, renewed);
    EXPECT_EQ(ids.FindEntity(renewed), 3u);
    EXPECT_EQ(ids.Register(renewed), 3u);
    // Once the lower one goes, the other is found again.
    ids.Remove(3);
    EXPECT_EQ(ids.FindEntity(renewed), 5u);
}

TEST_F(EdIDTest, RemoveTellsEveryListenerOnceInOrderAfterTheEntryIsGone) {
    CLoggingListener first("first", log), second("second", log);
    ids.AddListener(&first, "CEdEntitySelection");
    ids.AddListener(&second, "CEdUndoRedoEntity");
    const uint32_t id = ids.Register(CGdEntityRef(1, 0, 1));

    ids.Remove(id + 1);
    EXPECT_TRUE(log.empty());
    ids.Remove(id);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "second 1"}));
    ids.Remove(id);
    EXPECT_EQ(log.size(), 2u);

    ids.RemoveListener(&first);
    ids.RemoveListener(&first);  // no longer there: nothing happens
    ids.Set(7, CGdEntityRef(1, 0, 2));
    ids.Remove(7);
    EXPECT_EQ(log.back(), "second 7");
    EXPECT_EQ(log.size(), 3u);
    ids.RemoveListener(&second);
}

TEST_F(EdIDTest, ListenersMayChangeTheListWhileBeingTold) {
    CLoggingListener self("self", log), other("other", log), removed("removed", log), late("late", log);
    self.action = [&] { ids.RemoveListener(&self); };
    other.action = [&] {
        ids.RemoveListener(&removed);
        ids.AddListener(&late, "late");
    };
    ids.AddListener(&self, "self");
    ids.AddListener(&other, "other");
    ids.AddListener(&removed, "removed");

    ids.Set(1, CGdEntityRef(1, 0, 1));
    ids.Remove(1);
    // A listener that removes itself does not stop the rest; one removed before its turn (it may be gone)
    // and one added meanwhile are not told of this removal.
    EXPECT_EQ(log, (std::vector<std::string>{"self 1", "other 1"}));

    log.clear();
    other.action = nullptr;
    ids.Set(2, CGdEntityRef(1, 0, 2));
    ids.Remove(2);
    EXPECT_EQ(log, (std::vector<std::string>{"other 2", "late 2"}));
    ids.RemoveListener(&other);
    ids.RemoveListener(&late);
}

}  // namespace
