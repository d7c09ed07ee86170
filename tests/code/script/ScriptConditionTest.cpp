/*
 * Checks the condition base class, its delayed variant and the NOT, AND and OR composites: how
 * updates set values and edges, which bytes a record holds, and what descriptions and checksums
 * contain. Small probe classes derive from the real ones to feed in chosen values and count calls.
 * Expected records are written by hand with a blob writer, so a changed field order or width shows
 * as a byte difference. Loading runs through one local reader function that the composites call
 * back for their operands.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "FsFileOutput.h"
#include "ScriptCondition.h"
#include "ScriptTestKit.h"
#include "TestTempDir.h"

namespace {

// A condition whose updates take their values from a list, counting the questions it is asked.
class CScriptConditionScriptedProbe : public CScriptCondition {
public:
    explicit CScriptConditionScriptedProbe(std::deque<int> values, std::uint32_t typeId = 8)
        : CScriptCondition(typeId), m_Values(std::move(values)) {}

    // BeginUpdate has to run before SetValue so that the old value becomes the previous one; an
    // edge is judged from that pair. Once the list is empty, an update sets no value of its own.
    void Update() override {
        ++updates;
        BeginUpdate();
        if (!m_Values.empty()) {
            SetValue(m_Values.front());
            m_Values.pop_front();
        }
    }
    int IsTrue() override {
        ++asked;
        return CScriptCondition::IsTrue();
    }

    // Tests read both counters through a reference they keep when a composite takes ownership of
    // the probe.
    int updates = 0;
    int asked = 0;

private:
    std::deque<int> m_Values;
};

// A class of its own whose record is the base record alone (a bare CScriptCondition is stored behind a marker).
class CScriptConditionBaseRecordProbe : public CScriptCondition {
public:
    using CScriptCondition::CScriptCondition;
};

// A delayed condition that records on which of its updates it evaluated.
class CScriptConditionDelayedProbe : public CScriptDelayedCondition {
public:
    explicit CScriptConditionDelayedProbe(std::uint32_t typeId = 45) : CScriptDelayedCondition(typeId) {}
    // The caller has already read the type id; the stream goes on with the base record and the
    // delay fields.
    CScriptConditionDelayedProbe(std::uint32_t typeId, CBaseStreamInput& in)
        : CScriptDelayedCondition(typeId, in) {}

    // The due check comes before the base Update because that call advances the counter. The other
    // way round, interval 3 from counter 0 would evaluate on update 3 instead of 4.
    void Update() override {
        ++m_Updates;
        if (IsDue()) {
            BeginScan();
            evaluatedOn.push_back(m_Updates);
        }
        CScriptDelayedCondition::Update();
    }

    std::vector<int> evaluatedOn;

private:
    int m_Updates = 0;
};

// Scans a list of candidate results through SetResult, as a family's Update does.
class CScriptConditionScanProbe : public CScriptCondition {
public:
    CScriptConditionScanProbe() : CScriptCondition(16) {}
    // How many candidates were looked at.
    int Scan(const std::vector<int>& results) {
        // BeginScan drops what an earlier scan left. SetResult answers true once later candidates
        // cannot change the outcome, which in mode 1 is at the first non-zero result.
        BeginScan();
        int looked = 0;
        for (int result : results) {
            ++looked;
            if (SetResult(result)) break;
        }
        return looked;
    }
};

// Save writes the record alone, SaveStored puts the four-byte type id in front of it. The string
// is built with a length because records contain zero bytes.
std::string ScriptConditionSavedBytes(const CScriptCondition& condition, bool withTypeId = false) {
    CBaseMemoryStreamOutput out;
    if (withTypeId)
        condition.SaveStored(out, nullptr);
    else
        condition.Save(out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The base record as a container stores a fresh condition: version 1, value 0, mode 1, previous value 0.
FmtBlobWriter& ScriptConditionFreshRecord(FmtBlobWriter& w) {
    // One byte and three 32-bit fields make 13 bytes. Returning the writer lets a test append a
    // derived class's fields in the same chain.
    return w.U8(1).I32(0).I32(1).I32(0);
}

// Reads what the tests store: the composites, delayed probes (45) and base-record probes (other ids below 67).
std::unique_ptr<CScriptCondition> ScriptConditionTestRead(CBaseStreamInput& in,
                                                          CGdListenerLoadSaveLoad* links,
                                                          std::uint32_t& typeId) {
    in >> typeId;
    // The id is in the out parameter before the choice is made, so a caller that gets null can
    // still name it. The composites receive this function itself and call it for their operands,
    // which is how nested records are read.
    switch (typeId) {
        case CScriptConditionNOT::kTypeId:
            return std::make_unique<CScriptConditionNOT>(in, links, &ScriptConditionTestRead);
        case CScriptConditionAND::kTypeId:
            return std::make_unique<CScriptConditionAND>(in, links, &ScriptConditionTestRead);
        case CScriptConditionOR::kTypeId:
            return std::make_unique<CScriptConditionOR>(in, links, &ScriptConditionTestRead);
        case 45:
            return std::make_unique<CScriptConditionDelayedProbe>(typeId, in);
        default:
            if (typeId < kScriptConditionNamedTypes)
                return std::make_unique<CScriptConditionBaseRecordProbe>(typeId, in);
            return nullptr;
    }
}

std::unique_ptr<CScriptCondition> ScriptConditionLoadStored(const std::string& bytes, std::uint32_t* left) {
    CBaseMemoryStreamInput in(bytes.data(), std::uint32_t(bytes.size()), false);
    std::uint32_t typeId = 0;
    // A null result is passed on here, while a composite that gets one for an operand throws; left
    // then keeps the caller's value.
    std::unique_ptr<CScriptCondition> condition = ScriptConditionTestRead(in, nullptr, typeId);
    *left = *in.BytesLeft();
    return condition;
}

TEST(ScriptConditionTest, FreshConditionHoldsNothingAndSavesThirteenBytes) {
    CScriptCondition condition(8);
    EXPECT_EQ(condition.IsTrue(), 0);
    EXPECT_EQ(condition.HasBecomeTrue(), 0);
    condition.Update();  // the base never becomes true
    EXPECT_EQ(condition.IsTrue(), 0);
    FmtBlobWriter expected;
    EXPECT_EQ(ScriptConditionSavedBytes(condition), ScriptConditionFreshRecord(expected).Data());
    EXPECT_EQ(ScriptTestText(condition), "Value");
}

TEST(ScriptConditionTest, BaseRecordLoadsThePreviousValueOnlyFromVersionOne) {
    struct SCase {
        std::uint8_t version;
        std::uint32_t left;  // the previous value of version 0 is not read
        int previous;
    };
    // Each record has 13 bytes with value 1, mode 0 and previous value 0. Version 0 takes 9,
    // leaves 4 and uses the value 1 as previous value too. Versions 1 and 7 take all 13 and keep
    // the stored 0, so a higher version reads like version 1.
    for (const SCase& c : {SCase{0, 4, 1}, SCase{1, 0, 0}, SCase{7, 0, 0}}) {
        FmtBlobWriter w;
        w.U8(c.version).I32(1).I32(0).I32(0);
        CBaseMemoryStreamInput in(w.Data().data(), std::uint32_t(w.Size()), false);
        CScriptCondition condition(20, in);
        EXPECT_EQ(*in.BytesLeft(), c.left) << int(c.version);
        EXPECT_EQ(condition.GetValue(), 1) << int(c.version);
        EXPECT_EQ(condition.GetMode(), 0) << int(c.version);
        EXPECT_EQ(condition.GetPreviousValue(), c.previous) << int(c.version);
        EXPECT_EQ(condition.GetTypeId(), 20u);
    }
}

TEST(ScriptConditionTest, ScanCombinesResultsByMode) {
    struct SCase {
        int mode;
        std::vector<int> results;
        int value;
        int looked;
    };
    // Non-zero results count as passed and the stored value is 0 or 1: the 3 in {1, 3, 1} and the
    // 5 under mode 2 both end as 1.
    const SCase cases[] = {
        {1, {0, 1, 1}, 1, 2},  // the first candidate that passes ends the scan
        {1, {0, 0}, 0, 2},    {1, {}, 0, 0}, {0, {1, 3, 1}, 1, 3},  // every candidate passed
        {0, {1, 0, 1}, 0, 3},  // one failed, and the scan still runs to the end
        {0, {}, 0, 0},         // no candidate: nothing satisfies the condition
        {2, {0, 5}, 1, 2},
    };
    for (const SCase& c : cases) {
        CScriptConditionScanProbe condition;
        condition.ModeTypeSet(c.mode);
        EXPECT_EQ(condition.Scan(c.results), c.looked) << "mode " << c.mode;
        EXPECT_EQ(condition.GetValue(), c.value)
            << "mode " << c.mode << ", " << c.results.size() << " results";
    }
    // A mode-0 scan after one that failed starts afresh.
    CScriptConditionScanProbe condition;
    // In mode 0 one failure decides the whole scan, so BeginScan has to forget it; otherwise the
    // first scan's 0 would hold {1, 1} at 0 as well.
    condition.ModeTypeSet(0);
    condition.Scan({0});
    condition.Scan({1, 1});
    EXPECT_EQ(condition.GetValue(), 1);
    EXPECT_EQ(condition.GetPreviousValue(), 0);
}

TEST(ScriptConditionTest, DelayedConditionEvaluatesEveryIntervalUpdates) {
    struct SCase {
        std::uint32_t interval;
        std::uint32_t counter;
        std::vector<int> evaluatedOn;
    };
    // A condition is due when its counter has reached the interval; a due update takes one
    // interval off and then counts itself. From 0 with interval 3 the counter goes 1, 2, 3, is due
    // on update 4, falls to 1 and is due again on 7. From 5 it goes to 3 and then 1, so updates 1,
    // 2 and 5 evaluate. Interval 0 is due each time.
    const SCase cases[] = {
        {3, 0, {4, 7}},
        {1, 0, {2, 3, 4, 5, 6, 7}},
        {0, 0, {1, 2, 3, 4, 5, 6, 7}},
        {3, 5, {1, 2, 5}},  // a counter beyond the interval keeps its remainder
    };
    for (const SCase& c : cases) {
        // A condition with this interval and counter, as it is stored.
        FmtBlobWriter w;
        ScriptConditionFreshRecord(w).U8(0).U32(c.interval).U32(c.counter);
        CBaseMemoryStreamInput in(w.Data().data(), std::uint32_t(w.Size()), false);
        CScriptConditionDelayedProbe condition(45, in);
        EXPECT_EQ(*in.BytesLeft(), 0u);
        for (int i = 0; i < 7; ++i) condition.Update();
        EXPECT_EQ(condition.evaluatedOn, c.evaluatedOn)
            << "interval " << c.interval << ", counter " << c.counter;
    }
}

TEST(ScriptConditionTest, MakeDueLetsTheNextUpdateEvaluate) {
    FmtBlobWriter w;
    ScriptConditionFreshRecord(w).U8(0).U32(5).U32(2);
    CBaseMemoryStreamInput in(w.Data().data(), std::uint32_t(w.Size()), false);
    CScriptConditionDelayedProbe condition(45, in);
    // MakeDue lifts the counter from 2 to the interval 5, so update 1 evaluates and leaves 5 - 5 +
    // 1 = 1.
    condition.MakeDue();
    condition.Update();
    EXPECT_EQ(condition.evaluatedOn, std::vector<int>{1});
    EXPECT_EQ(condition.GetUpdateCounter(), 1u);

    CScriptConditionDelayedProbe fresh;
    // Setting an interval also makes the condition due: the counter starts at 4, update 1
    // evaluates and the next to do so is 1 + 4 = 5.
    fresh.SetUpdateInterval(4);
    for (int i = 0; i < 5; ++i) fresh.Update();
    EXPECT_EQ(fresh.evaluatedOn, (std::vector<int>{1, 5}));
}

TEST(ScriptConditionTest, NotReportsAnEdgeWhenItsOperandTurnsFalse) {
    auto operand = std::make_unique<CScriptConditionScriptedProbe>(std::deque<int>{1, 0, 0});
    // The composite owns the operand after the move, so this reference is good only while the
    // composite lives.
    CScriptConditionScriptedProbe& probe = *operand;
    CScriptConditionNOT condition(std::move(operand));
    // The operand's values run 1, 0, 0 with previous values 0, 1, 0. NOT reads each pair inverted,
    // so its one edge is on the second update, where the operand went from true to false.
    condition.Update();
    EXPECT_EQ(condition.IsTrue(), 0);
    EXPECT_EQ(condition.HasBecomeTrue(), 0);
    condition.Update();
    EXPECT_EQ(condition.IsTrue(), 1);
    EXPECT_EQ(condition.HasBecomeTrue(), 1);
    condition.Update();
    EXPECT_EQ(condition.HasBecomeTrue(), 0);
    EXPECT_EQ(probe.updates, 3);
    // Its own fields stay as SetValue left them.
    EXPECT_EQ(condition.GetValue(), 0);
    EXPECT_EQ(condition.WasTrue(), 0);
}

TEST(ScriptConditionTest, AndOrAskTheSecondOperandOnlyWhenNeededButUpdateBoth) {
    struct SCase {
        bool isAnd;
        int first;
        int second;
        int result;
        int secondAsked;
    };
    // AND asks the second operand only after a true first one, OR only after a false one: AND over
    // 0 and 1 is settled at the first.
    const SCase cases[] = {
        {true, 0, 1, 0, 0},  {true, 1, 0, 0, 1},  {true, 1, 1, 1, 1},
        {false, 1, 0, 1, 0}, {false, 0, 1, 1, 1}, {false, 0, 0, 0, 1},
    };
    for (const SCase& c : cases) {
        auto first = std::make_unique<CScriptConditionScriptedProbe>(std::deque<int>{c.first});
        auto second = std::make_unique<CScriptConditionScriptedProbe>(std::deque<int>{c.second});
        CScriptConditionScriptedProbe& a = *first;
        CScriptConditionScriptedProbe& b = *second;
        std::unique_ptr<CScriptCondition> condition;
        if (c.isAnd)
            condition = std::make_unique<CScriptConditionAND>(std::move(first), std::move(second));
        else
            condition = std::make_unique<CScriptConditionOR>(std::move(first), std::move(second));
        // Both operands are updated even when the first settles the result; a skipped one would
        // carry a stale previous value into its next edge.
        condition->Update();
        const std::string label =
            (c.isAnd ? "AND " : "OR ") + std::to_string(c.first) + std::to_string(c.second);
        EXPECT_EQ(condition->IsTrue(), c.result) << label;
        // This count belongs to the single IsTrue call above. Another read of the composite before
        // this line could raise it.
        EXPECT_EQ(b.asked, c.secondAsked) << label;
        EXPECT_EQ(a.updates, 1) << label;
        EXPECT_EQ(b.updates, 1) << label;
        // No edge: the composite's own fields never change.
        EXPECT_EQ(condition->HasBecomeTrue(), 0) << label;
    }
}

TEST(ScriptConditionTest, ResetClearsTheValueAndMakesDelayedConditionsDue) {
    auto delayed = std::make_unique<CScriptConditionDelayedProbe>();
    CScriptConditionDelayedProbe& inner = *delayed;
    // Interval 3 starts at counter 3 and the one update takes it to 1, so a 3 after Reset can only
    // come from MakeDue.
    inner.SetUpdateInterval(3);
    inner.Update();
    CScriptConditionNOT notCondition(std::move(delayed));
    notCondition.SetValue(1);
    notCondition.Reset();
    EXPECT_EQ(notCondition.GetValue(), 0);
    EXPECT_EQ(inner.GetUpdateCounter(), 3u);  // NOT passes MakeDue on

    auto first = std::make_unique<CScriptConditionDelayedProbe>();
    CScriptConditionDelayedProbe& left = *first;
    left.SetUpdateInterval(3);
    left.Update();
    // Value and counter are both 1 here, and a Reset passed on to the operand would change both.
    left.SetValue(1);
    CScriptConditionAND andCondition(std::move(first), std::make_unique<CScriptCondition>(8));
    andCondition.Reset();
    EXPECT_EQ(left.GetUpdateCounter(), 1u);  // AND does not
    EXPECT_EQ(left.GetValue(), 1);           // nor SetValue
}

TEST(ScriptConditionTest, NotOverAFreshConditionSavesItsOperandBehindItsTypeId) {
    CScriptConditionNOT condition(std::make_unique<CScriptConditionBaseRecordProbe>(8));
    FmtBlobWriter expected;
    expected.U32(5);
    ScriptConditionFreshRecord(expected).U8(0).U32(8);
    ScriptConditionFreshRecord(expected);
    const std::string bytes = ScriptConditionSavedBytes(condition, true);
    // 4 bytes for the id, 13 for the base record, 1 version byte, 4 for the operand's id and 13
    // for its record make 35.
    EXPECT_EQ(bytes.size(), 35u);
    EXPECT_EQ(bytes, expected.Data());
}

TEST(ScriptConditionTest, CompositeRecordsRoundTrip) {
    // OR( NOT( AND( delayed, Value ) ), TimeElapsed ), with values and counters that are not the defaults.
    FmtBlobWriter w;
    // Operands sit inside their parent's record: after the base record and a version byte comes
    // the first operand, and AND and OR then have the second one and a closing version byte. So
    // AND's closing byte comes before OR's second operand.
    w.U32(7).U8(1).I32(1).I32(1).I32(0).U8(0);                 // OR's base record (value 1), binary version
    w.U32(5).U8(0).I32(0).I32(1).U8(0);                        // NOT, version 0: previous := value 0
    w.U32(6).U8(1).I32(0).I32(0).I32(1).U8(0);                 // AND in mode 0, previous 1
    w.U32(45).U8(1).I32(1).I32(1).I32(0).U8(0).U32(4).U32(2);  // delayed: interval 4, counter 2
    w.U32(8).U8(1).I32(1).I32(1).I32(1);                       // Value
    w.U8(0);                                                   // AND's version
    w.U32(9).U8(1).I32(0).I32(1).I32(1);                       // TimeElapsed
    w.U8(0);                                                   // OR's version
    // Starts at a value the load must overwrite, so a later 0 shows that the stream was used up.
    std::uint32_t left = 99;
    const std::unique_ptr<CScriptCondition> loaded = ScriptConditionLoadStored(w.Data(), &left);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(left, 0u);
    // A cast to a reference throws std::bad_cast on a wrong class, so each step also checks what
    // was built.
    auto& orCondition = dynamic_cast<CScriptConditionOR&>(*loaded);
    auto& notCondition = dynamic_cast<CScriptConditionNOT&>(orCondition.GetFirst());
    auto& andCondition = dynamic_cast<CScriptConditionAND&>(notCondition.GetOperand());
    auto& delayed = dynamic_cast<CScriptConditionDelayedProbe&>(andCondition.GetFirst());
    EXPECT_EQ(orCondition.GetValue(), 1);
    EXPECT_EQ(andCondition.GetMode(), 0);
    EXPECT_EQ(andCondition.GetPreviousValue(), 1);
    EXPECT_EQ(delayed.GetUpdateInterval(), 4u);
    EXPECT_EQ(delayed.GetUpdateCounter(), 2u);
    EXPECT_EQ(orCondition.GetSecond().GetTypeId(), 9u);

    // Saved again, the version-0 NOT comes back as version 1 with its previous value; the rest is unchanged.
    FmtBlobWriter again;
    // The first 22 bytes are OR's 18 and NOT's id. The next 9, a version-0 record without previous
    // value, give way to a 13-byte one, and the copy goes on at 22 + 9 = 31.
    again.Bytes(w.Data().substr(0, 22)).U8(1).I32(0).I32(1).I32(0).Bytes(w.Data().substr(31));
    EXPECT_EQ(ScriptConditionSavedBytes(*loaded, true), again.Data());
}

TEST(ScriptConditionTest, CompositeWhoseOperandBuildsNothingStopsTheLoad) {
    FmtBlobWriter w;
    // The first operand is complete; the second has id 67, for which the reader returns null. The
    // zeros leave bytes behind that id, so the load does not stop for lack of data.
    w.U32(6);
    ScriptConditionFreshRecord(w).U8(0).U32(8);
    ScriptConditionFreshRecord(w).U32(67).Zeros(32);
    std::uint32_t left = 0;
    try {
        ScriptConditionLoadStored(w.Data(), &left);
        // Reached only if nothing was thrown; without it such a load would pass unnoticed.
        ADD_FAILURE() << "an operand of type 67 loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CScriptCondition::CreateFromStream: unhandled type id (Type: 67)\n");
    }
}

TEST(ScriptConditionTest, DescriptionAndChecksumOfNotOverAnd) {
    auto first = std::make_unique<CScriptCondition>(8);
    first->SetValue(1);
    auto second = std::make_unique<CScriptConditionDelayedProbe>(45);
    second->SetUpdateInterval(3);
    second->ModeTypeSet(0);
    CScriptConditionNOT condition(std::make_unique<CScriptConditionAND>(std::move(first), std::move(second)));
    condition.SetValue(1);

    EXPECT_EQ(ScriptTestText(condition), "NOT( AND( Value,\\n    UpdateInterval ); );");

    // The documented feed: NOT's fields, then AND's type id and fields, then each operand's type id and feed.
    FmtBlobWriter feed;
    // A condition feeds value, type id, mode and previous value, which is not the order of its
    // record. An operand's id appears twice, once from its parent and once from its own feed. The
    // delayed one adds interval 3 and counter 3, as setting the interval made it due.
    feed.I32(1).U32(5).I32(1).I32(0);
    feed.U32(6).I32(0).U32(6).I32(1).I32(0);
    feed.U32(8).I32(1).U32(8).I32(1).I32(0);
    feed.U32(45).I32(0).U32(45).I32(0).I32(0).U32(3).U32(3);
    EXPECT_EQ(ScriptTestCrc(condition),
              CBaseChecksum32::Update(0, feed.Data().data(), std::uint32_t(feed.Size())));
}

TEST(ScriptConditionTest, OperandSeparatorIsABackslashAndAnNInTheFile) {
    TestTempDir dir;
    const std::string path = (dir / "conditions.txt").string();
    {
        // The output object has to be gone before the file is read below, so it gets a scope of
        // its own.
        CFsFileTextOutput file(path);
        CScriptConditionOR(std::make_unique<CScriptCondition>(31), std::make_unique<CScriptCondition>(11))
            .WriteDescription(file);
    }
    // Type 11 has no name: its description is empty.
    EXPECT_EQ(dir.ReadFile("conditions.txt"), "OR( DialogStarted,\\n     );");
}

TEST(ScriptConditionTest, TypeNames) {
    // Ids without a name, the gaps as well as 67 and the highest 32-bit number, give an empty
    // string and not null; EXPECT_STREQ tells the two apart.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "ScriptTagInCircleRange"},
        {5, "NOT"},
        {11, ""},
        {40, "AvatarHasSkill"},
        {62, ""},
        {64, ""},
        {65, "IsSuranWithAvatar"},
        {66, "IsGameLoadUnblocked"},
        {67, ""},
        {0xFFFFFFFFu, ""},
    };
    for (const auto& [typeId, name] : cases) EXPECT_STREQ(ScriptConditionTypeName(typeId), name) << typeId;
}

}  // namespace
