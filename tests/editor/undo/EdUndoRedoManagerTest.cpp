/*
 * Drives the undo list through entries that write what happens to them into a shared log, then
 * checks that log against the list's count, cursor, labels and announcements. The fixture fetches
 * the list singleton for each test, counts the change signal and destroys the singletons when the
 * test ends. Entries are created raw and handed over to Push, which also deletes the ones it
 * refuses. The last two tests check the label swap and the combined entry on their own, without
 * the list.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "EdUndoRedoBase.h"
#include "EdUndoRedoCombo.h"
#include "EdUndoRedoManager.h"
#include "SignalHandler.h"

namespace {

// An entry that logs its applies and its deletion; `changes` decides HasChanges.
class CLoggingEntry : public CEdUndoRedoBase {
public:
    // Only a reference to the log is kept and the destructor writes to it too, so the log must
    // outlive the entry and whatever owns it.
    CLoggingEntry(std::string label, std::string name, std::vector<std::string>& log, bool changes = true)
        : CEdUndoRedoBase(std::move(label)), m_Name(std::move(name)), m_Log(log), m_Changes(changes) {}
    ~CLoggingEntry() override { m_Log.push_back("delete " + m_Name); }
    // Logs the bare name, while the destructor puts "delete " before it, so one log shows applies
    // and deletions in the order they came. Redo ends up here as well and leaves the same line as
    // an undo.
    void Apply() override {
        m_Log.push_back(m_Name);
        SwapLabelWord();
    }
    void Redo() override { Apply(); }
    bool HasChanges() const override { return m_Changes; }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    bool m_Changes;
};

class EdUndoRedoManagerTest : public ::testing::Test {
protected:
    EdUndoRedoManagerTest() {
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigUndoRedoChanged, [this] { ++announced; });
    }
    // The body runs before the members are destroyed, so an entry deleted along with the list can
    // still write to `log`.
    ~EdUndoRedoManagerTest() override { CBaseSingleton::DestroyAll(); }
    CLoggingEntry* Entry(const std::string& name, bool changes = true) {
        return new CLoggingEntry("Undo " + name, name, log, changes);
    }

    CEdUndoRedoManager& list = CEdUndoRedoManager::GetInstance();
    std::vector<std::string> log;
    int announced = 0;
};

TEST_F(EdUndoRedoManagerTest, AnEntryWithoutChangesIsDeletedAndLeavesTheListAlone) {
    // Push and undo leave one entry with the cursor before it. A push that is accepted would now
    // drop that entry, so its survival shows that the refused ones never touched the list.
    list.Push(Entry("a"));
    list.Undo();
    announced = 0;
    log.clear();

    list.Push(Entry("empty", false));
    list.Push(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"delete empty"});
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetCursor(), 0u);  // the undone entry is still there to redo
    EXPECT_TRUE(list.CanRedo());
}

TEST_F(EdUndoRedoManagerTest, PushAfterUndoDropsTheUndoneEntries) {
    list.Push(Entry("a"));
    list.Push(Entry("b"));
    list.Push(Entry("c"));
    list.Undo();
    list.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
    log.clear();
    announced = 0;

    // The cursor stands at 1 of 3 after two undos. The push deletes what lies behind it in list
    // order, b before c, then appends d: a and d remain, with one announcement for the whole step.
    list.Push(Entry("d"));
    EXPECT_EQ(log, (std::vector<std::string>{"delete b", "delete c"}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.CanRedo());
    EXPECT_TRUE(list.CanUndo());
    EXPECT_EQ(list.GetUndoEntry()->GetLabel(), "Undo d");
    EXPECT_EQ(list.GetRedoEntry(), nullptr);
}

TEST_F(EdUndoRedoManagerTest, OutOfRangeCallsDoNothingButClearAlwaysAnnounces) {
    list.Undo();
    list.Redo();
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(list.GetUndoEntry(), nullptr);
    EXPECT_EQ(list.GetRedoEntry(), nullptr);

    list.Push(Entry("a"));
    list.Redo();  // at the end
    // Only the push has been counted; the redo at the end added nothing. In the same way the two
    // undos below raise the count by one, from 1 to 2.
    EXPECT_EQ(announced, 1);
    list.Undo();
    list.Undo();  // at the start
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(log, std::vector<std::string>{"a"});

    list.Clear();
    EXPECT_EQ(log.back(), "delete a");
    EXPECT_EQ(announced, 3);
    // Clearing a list that is already empty still announces, unlike an undo or redo that has
    // nowhere to go.
    list.Clear();
    EXPECT_EQ(announced, 4);
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
}

TEST_F(EdUndoRedoManagerTest, UndoAndRedoWalkTheCursorAndSwapTheLabelWord) {
    list.Push(Entry("place figure"));
    CEdUndoRedoBase* entry = list.GetUndoEntry();

    list.Undo();
    EXPECT_EQ(list.GetRedoEntry(), entry);
    EXPECT_EQ(entry->GetLabel(), "Redo place figure");
    EXPECT_FALSE(list.CanUndo());

    list.Redo();
    EXPECT_EQ(list.GetUndoEntry(), entry);
    EXPECT_EQ(entry->GetLabel(), "Undo place figure");
    // One line comes from the undo and one from the redo; the push itself applies nothing, because
    // the edit has already been made by then.
    EXPECT_EQ(log, (std::vector<std::string>{"place figure", "place figure"}));
    EXPECT_EQ(announced, 3);
}

// The state names what the map holds: undoing back to a state gives it again, a new entry after an undo, an edit
// beside the list and a Clear each give one never seen before.
TEST_F(EdUndoRedoManagerTest, TheStateComesBackByUndoAndRedoOnly) {
    const CEdUndoRedoManager::SState start = list.GetState();
    list.Push(Entry("a"));
    const CEdUndoRedoManager::SState afterA = list.GetState();
    EXPECT_FALSE(afterA == start);
    list.Push(Entry("empty", false));
    // A refused entry must not alter the state, since the map did not change.
    EXPECT_TRUE(list.GetState() == afterA);
    list.Undo();
    EXPECT_TRUE(list.GetState() == start);
    list.Redo();
    EXPECT_TRUE(list.GetState() == afterA);
    list.Undo();
    // The list again holds one entry with the cursor behind it, just as after "a". The state must
    // differ all the same, so count and cursor alone cannot serve as the state.
    list.Push(Entry("b"));
    const CEdUndoRedoManager::SState afterB = list.GetState();
    EXPECT_FALSE(afterB == afterA);
    EXPECT_FALSE(afterB == start);
    list.NoteUnrecordedChange();
    EXPECT_FALSE(list.GetState() == afterB);
    const CEdUndoRedoManager::SState beforeClear = list.GetState();
    list.Clear();
    EXPECT_FALSE(list.GetState() == beforeClear);
    // The list is as empty as at the start, but the map still has the edits that were made, so the
    // starting state must not come back.
    EXPECT_FALSE(list.GetState() == start);
}

// The swap looks for "Undo" first and tries "Redo" only if there is none; the first match is
// replaced and case matters. A label with neither word, the empty one included, stays as it is.
TEST(EdUndoRedoBase, SwapsTheFirstWordOnly) {
    struct Case {
        const char* label;
        const char* swapped;
    } cases[] = {
        {"Undo Undo twice", "Redo Undo twice"},
        {"Redo it, Undo it", "Redo it, Redo it"},  // an "Undo" anywhere wins over a leading "Redo"
        {"Redo Redo", "Undo Redo"},
        {"undo lower case", "undo lower case"},
        {"", ""},
    };
    std::vector<std::string> log;
    for (const Case& c : cases) {
        CLoggingEntry entry(c.label, "x", log);
        entry.Apply();
        EXPECT_EQ(entry.GetLabel(), c.swapped) << c.label;
    }
}

TEST(EdUndoRedoCombo, UndoesInReverseAndRedoesInOrderAndKeepsAChildOnce) {
    // Declared outside the inner scope because the children write to it while the combo is being
    // destroyed.
    std::vector<std::string> log;
    {
        CEdUndoRedoCombo combo("Undo place waterfall");
        EXPECT_FALSE(combo.HasChanges());
        auto* a = new CLoggingEntry("Undo a", "a", log, false);
        combo.Add(a);
        combo.Add(new CLoggingEntry("Undo b", "b", log));
        combo.Add(new CLoggingEntry("Undo c", "c", log));
        // Adding the same child again and adding null are both ignored, so the count stays at 3
        // and `a` has a single place in the order.
        combo.Add(a);
        combo.Add(nullptr);
        EXPECT_EQ(combo.GetCount(), 3u);
        EXPECT_TRUE(combo.HasChanges());  // one child with changes is enough

        combo.Apply();
        EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
        EXPECT_EQ(combo.GetLabel(), "Redo place waterfall");
        log.clear();
        combo.Redo();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(combo.GetLabel(), "Undo place waterfall");
        log.clear();
        // The direction depends on the method called: Apply runs backwards again after a Redo, so
        // later edits are taken back before the ones they built on.
        combo.Apply();
        EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
        log.clear();
    }
    // The log was emptied just before the scope closed, so its three lines can only be deletions,
    // one for each child.
    EXPECT_EQ(log.size(), 3u);  // every child deleted once
}

}  // namespace
