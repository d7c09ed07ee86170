#pragma once

#include <gtest/gtest.h>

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
