#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTimer.h"
#include "DrwNode.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FxNode.h"
#include "FxNodeLink.h"
#include "FxNodeMaster.h"
#include "FxNodeMasterHelper.h"
#include "MatVector3.h"

// An element kind that records every value it is applied ("id:x" or "id:x,y,z") and what the master tells
// it about the translator.
class FxRecordingElement : public CFxNode, public CDrwNode {
public:
    explicit FxRecordingElement(IDrwScene* scene, SFxContext* context = nullptr)
        : CFxNode(context), CDrwNode(scene) {}

    void ApplyScalar(int32_t id, float value) override {
        char text[64];
        std::snprintf(text, sizeof text, "%d:%g", int(id), double(value));
        applied.emplace_back(text);
    }
    void ApplyVector(int32_t id, const CMatVector3& v) override {
        char text[96];
        std::snprintf(text, sizeof text, "%d:%g,%g,%g", int(id), double(v.x), double(v.y), double(v.z));
        applied.emplace_back(text);
    }
    void SetHelper(CFxNodeMasterHelper* h) override { helper = h; }
    void SetOwnsHelper(bool owns) override { ownsHelper = owns; }
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override {
        return std::unique_ptr<CDrwNode>(new FxRecordingElement(*this, scene));
    }
    bool Update(CDspView&) override {
        ApplyTracks();
        return true;
    }

    std::vector<std::string> applied;
    CFxNodeMasterHelper* helper = nullptr;
    bool ownsHelper = true;

private:
    FxRecordingElement(const FxRecordingElement& other, IDrwScene* scene)
        : CFxNode(other), CDrwNode(other, scene), helper(other.helper), ownsHelper(other.ownsHelper) {}
};

// A view of the recording display, for the draw-node updates that take one.
struct FxTestView {
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = display.display->CreateView("Fx", -1, 0);
    ~FxTestView() { view->Release(); }
    operator CDspView&() { return *view; }
};

// Hangs a recording element under the master with a link as the effect reader makes it.
inline FxRecordingElement* FxTestAddElement(CFxNodeMaster& master, const std::string& slot = "", int32_t flags = 0,
                                            const std::string& destinationSlot = "",
                                            const std::string& nodeName = "") {
    auto* element = new FxRecordingElement(master.GetScene(), master.GetContext());
    element->SetLink(std::make_unique<CFxNodeLink>(&master, slot, flags, destinationSlot, nodeName, slot,
                                                   destinationSlot));
    return element;
}

// The frame clock in steps of 0.25 s: after the three smoothing steps its total is 1.5, then exact.
class FxTestClock {
public:
    FxTestClock() {
        CBaseTimer::DestroyTheInstance();
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        for (int i = 0; i < 3; ++i) CBaseTimer::GetInstance().Update();
    }
    ~FxTestClock() { CBaseTimer::DestroyTheInstance(); }
    FxTestClock(const FxTestClock&) = delete;
    FxTestClock& operator=(const FxTestClock&) = delete;

    // t a multiple of 0.25 from 1.5 on.
    void AdvanceTo(float t) {
        CBaseTimer& timer = CBaseTimer::GetInstance();
        while (timer.GetTotalTime() < t) timer.Update();
        EXPECT_EQ(timer.GetTotalTime(), t);
    }
    float Now() const { return CBaseTimer::GetInstance().GetTotalTime(); }
};

// The effect-file reader of the tests: each path's recipe builds the effect; reads are counted per path.
class FxTestEffectReader : public IFxEffectFileReader {
public:
    FxTestEffectReader() { IFxEffectFileReader::Set(this); }
    ~FxTestEffectReader() override { IFxEffectFileReader::Set(nullptr); }
    FxTestEffectReader(const FxTestEffectReader&) = delete;
    FxTestEffectReader& operator=(const FxTestEffectReader&) = delete;

    void Read(CFxNodeMaster& master, const std::string& path) override {
        ++reads[path];
        const auto it = recipes.find(path);
        if (it != recipes.end()) it->second(master);
    }

    std::map<std::string, std::function<void(CFxNodeMaster&)>> recipes;
    std::map<std::string, int> reads;
};

// What a "length" attribute does: a window from the clock's time.
inline void FxTestSetWindow(CFxNodeMaster& master, float length) {
    SFxContext& context = master.GetOwnContext();
    context.startTime = context.currentTime = CBaseTimer::GetInstance().GetTotalTime();
    context.endTime = context.startTime + length;
}

// The stream form of a skeleton of root joints at the given positions, joint i named names[i], whose model
// matrix (the instances' entry 0) moves by `model`.
inline std::string FxTestSkeletonBlob(const std::vector<std::pair<std::string, CMatVector3>>& joints,
                                      const CMatVector3& model = {}) {
    FmtSkeleton skeleton;
    skeleton.root[12] = model.x;
    skeleton.root[13] = model.y;
    skeleton.root[14] = model.z;
    for (const auto& [name, p] : joints) {
        FmtSkeletonJoint joint;
        joint.record = uint32_t(skeleton.joints.size());
        joint.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, -p.x, -p.y, -p.z};  // the inverse of the bind transform
        skeleton.records.push_back({name, joint.record, {}});
        skeleton.joints.push_back(joint);
    }
    return FmtSkeletonBlob(skeleton);
}

// A translator that marks which side it was asked for, and says when it dies.
class FxTestTranslator : public CFxNodeMasterHelper {
public:
    explicit FxTestTranslator(bool* deleted = nullptr) : m_Deleted(deleted) {}
    ~FxTestTranslator() override {
        if (m_Deleted) *m_Deleted = true;
    }
    void Translate(std::string& out, const std::string& name, int side) const override {
        out = name.empty() ? name : name + (side == SideSource ? "@source" : "@destination");
    }

private:
    bool* m_Deleted;
};
