#pragma once

// A visualisation root over an empty 256 × 256 map for tests of entity visuals: the files a test writes into
// the working folder, the real effect cache over recorded effect files, a recording sound and a clock moved
// by hand.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "OsPath.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"

// A ".drs" mesh of the box (min, max), with a skeleton of one joint when rigged and a 4 × 4 collision square
// (with its box tree) when shaped.
inline std::string VisTestMesh(std::array<float, 6> box, bool rigged = false, bool shaped = false) {
    FmtMeshFile file;
    file.box = box;
    std::vector<FmtCnkTreeNode> nodes = {{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}};
    if (rigged) {
        FmtSkeleton skeleton;
        skeleton.joints = {FmtSkeletonJoint{}};
        skeleton.records = {{"root", 0, {}}};
        nodes.push_back({"CSkSkeleton", FmtSkeletonBlob(skeleton), 0, {}});
    }
    if (shaped) {
        const std::string mesh =
            FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-2, 0, -2, 0}, {2, 0, -2, 0}, {2, 0, 2, 0}, {-2, 0, 2, 0}});
        const std::string tree = FmtObbTreeBlob(3, {FmtObbNode{}}, {{0, 1, 2}});
        nodes.push_back({"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}});
        nodes.push_back({"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}});
    }
    return FmtWriteCnkTree(nodes);
}

// An object record of the game database with the flag bits, kind byte and model list.
inline std::string VisTestObjectRecord(std::uint32_t id, std::uint8_t flags, std::uint8_t kind,
                                       std::vector<FmtModelEntry> models) {
    FmtObject object;
    object.id = id;
    object.flags = flags;
    object.byte1 = kind;
    object.models = std::move(models);
    return FmtBlob(object);
}

class VisRootTest : public ::testing::Test {
protected:
    void SetUp() override { CVisEffectNode::SetKeepEffectsCached(true); }
    void TearDown() override {
        root.reset();
        logic.reset();
        CVisEffectNode::SetKeepEffectsCached(false);
    }

    // An editor (or game) root whose logic type names the local player (none: null). The root's own sound
    // gives way to the test's.
    CVisMain& MakeRoot(bool editor = true, CGdPlayer* localPlayer = nullptr) {
        root.reset();
        logic.reset();  // one world at a time
        logic = std::make_unique<VisTestLogType>(&trigger, editor);
        logic->localPlayer = localPlayer;
        if (!CVisTime::GetInstance()) CVisTime::CreateInstance(false);
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        view = display.display->CreateView("Vis", -1, 0);
        IVisSound::Set(&sound);
        return *root;
    }
    // A file below the working folder, read afresh by the next look-up.
    static void Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::current_path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        os::ForgetResolvedPaths();
    }
    // The next frame of the clock at `seconds`, with game step `step` (10 steps a second).
    static void Tick(double seconds, std::uint32_t step = 1000000) {
        CVisTime::GetInstance()->Update(seconds, step, 0.0, 10.0f);
    }
    CTestLog log;
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    CTestRecordingDisplay display{0x300, 0x300};
    VisTestEffectFiles files;
    VisTestEffectSound sound;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    CDspView* view = nullptr;
};
