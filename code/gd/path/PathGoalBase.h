#pragma once

#include <cstdint>
#include <vector>

// One node of a search as the node storage keeps it: the key, the node it was reached from (a start node
// is its own parent), the estimate h to the goal, the cost g from the start and the state (1 open,
// 2 closed). heapIndex is the record's place in the open heap, kNotInHeap while it is not there. A machine
// may keep what it learnt of the node in data (marked by hasData) to spare itself reading the node again.
template <class Node>
struct SPathNodeRecord {
    static constexpr uint32_t kNotInHeap = 0xFFFFFFFFu;
    enum : int32_t { STATE_OPEN = 1, STATE_CLOSED = 2 };

    Node key{};
    Node parent{};
    float estimate = 0.0f;
    float cost = 0.0f;
    int32_t state = STATE_OPEN;
    uint32_t heapIndex = kNotInHeap;
    uint32_t data = 0;
    bool hasData = false;

    float Total() const { return estimate + cost; }
};

// What every search goal holds: the node that ends the search and the one it starts from, the cost units
// one machine call may spend (2^32 − 2: no practical limit until StepWithBudget sets it), the units the
// whole search may spend (0: no limit) and the units charged per closed node. Goals are plain values that
// a machine copies.
template <class Node>
class CPathGoalBase {
public:
    static constexpr uint32_t kUnlimitedBudget = 0xFFFFFFFEu;

    virtual ~CPathGoalBase() = default;
    virtual void SetNodeCost(uint32_t n) { NodeCost = n; }
    // Range goals remember the node that satisfied them in TargetNode.
    virtual bool IsGoal(const Node& node) = 0;
    virtual void Restart() {}
    // Appends the records a fresh search starts with (open, parent = StartNode); none ends the search.
    virtual void GetStartNodes(std::vector<SPathNodeRecord<Node>>& out) const = 0;

    Node TargetNode{};
    Node StartNode{};
    uint32_t BudgetPerCall = kUnlimitedBudget;
    uint32_t TotalLimit = 0;
    uint32_t NodeCost = 1;

protected:
    CPathGoalBase() = default;
    CPathGoalBase(const CPathGoalBase&) = default;
    CPathGoalBase& operator=(const CPathGoalBase&) = default;
};
