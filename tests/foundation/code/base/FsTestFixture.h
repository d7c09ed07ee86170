#pragma once

#include <gtest/gtest.h>

#include "BaseStreamException.h"
#include "FsFileSystem.h"
#include "FsTestPakFiles.h"
#include "TestTempDir.h"

// A temporary HOME and working directory, a pak registry stand-in, and a fresh file system per test.
class FsTest : public testing::Test {
protected:
    ~FsTest() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    CFsFileSystem& Fs() { return CFsFileSystem::GetInstance(); }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    FsTestPakFiles paks;
};

// Runs `f` and returns the CFsException it throws (a failure when it throws none).
template <typename F>
inline CFsException Catch(F&& f) {
    try {
        f();
    } catch (const CFsException& e) {
        return e;
    }
    ADD_FAILURE() << "no CFsException";
    return CFsException(-1, "", "");
}
