#pragma once

#include <cstdint>
#include <vector>

#include "VisFigure.h"

// The visual of a worker (figure task 1): the tool of the resource it works on in the right hand (by the
// owner's faction), the good it carries in the left, and walk and idle animations of their own while it
// carries one. GUI thread only.
class CVisFigureWorker : public CVisFigure {
public:
    static constexpr const char* kStoneGood = "base\\gfx\\figures\\fraction_1\\good_human_worker_stone.drs";
    static constexpr const char* kIronGood = "base\\gfx\\figures\\fraction_1\\good_human_worker_iron.drs";
    static constexpr const char* kLenyaGood = "base\\gfx\\figures\\fraction_1\\good_human_worker_lenya.drs";
    // A faction whose workers carry no tools.
    static constexpr std::uint32_t kToolessFaction = 9;
    static constexpr std::uint32_t kToolPass = 2;

    CVisFigureWorker(IDrwScene* scene, CGdFigure* figure);
    ~CVisFigureWorker() override;

    // Without a tool, any job but melee brings the default tool back first.
    void PlayJobAnimation(std::int32_t state, std::int32_t jobType) override;
    std::int32_t ChooseGotoState() override;
    std::int32_t ChooseIdleState() override;
    std::int32_t ChooseMeleeState() override;

    void OnGoodChanged(CGdFigure* figure) override;
    // The collecting job's tool event (its kind) and its end.
    void OnCollectStarted(CGdFigure* figure, std::uint32_t kind) override { OnToolChanged(figure, kind); }
    void OnCollectEnded(CGdFigure* figure) override { OnToolReset(figure); }
    void OnToolChanged(CGdFigure* figure, std::uint32_t kind);
    void OnToolReset(CGdFigure* figure);
    void RemoveTools();

    // The mesh in the left hand for a carried good; null for one that shows nothing.
    static const char* GoodMesh(std::uint32_t good);
    // The tool index of a tool event kind; 0 for a kind that changes nothing.
    static int ToolIndex(std::uint32_t kind);

    const std::vector<CDrwNode*>& GetToolNodes() const { return m_Tools; }
    CDrwNode* GetGoodNode() const { return m_Good; }

private:
    // On the animation set's bone of the attachment kind (with its offset), else on the worker itself.
    std::unique_ptr<CDrwNodeLink> HandLink(int kind);
    void RemoveGood();

    std::vector<CDrwNode*> m_Tools;  // children
    CDrwNode* m_Good = nullptr;      // a child
};
