#pragma once

#include <memory>

#include "BenchRecordingDisplay.h"
#include "Config.h"
#include "FsFileSystem.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisMainTestKit.h"

// A game world in a folder of its own over the recording display: the database, configuration and file system
// start anew there and go with it. A benchmark writes its files into `dir`, then makes `logic` (and its root,
// as a member of its own, which goes before the logic).
class CBenchVisWorld {
public:
    CBenchVisWorld() {
        ForgetProcessState();
        CFsFileSystem::GetInstance();
    }
    ~CBenchVisWorld() {
        logic.reset();
        ForgetProcessState();
    }
    CBenchVisWorld(const CBenchVisWorld&) = delete;
    CBenchVisWorld& operator=(const CBenchVisWorld&) = delete;

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // The empty map's terrain layers are not in the folder: their reports are answered here.
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    SBenchRecordingDisplay display;
    std::unique_ptr<VisTestLogType> logic;

private:
    static void ForgetProcessState() {
        CResMain::DestroyTheInstance();
        CConfig::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
};
