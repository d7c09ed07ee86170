#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FsFileSystem.h"
#include "OsPath.h"
#include "FmtBlobWriter.h"
#include "ScriptAction.h"
#include "ScriptActionLoaders.h"

// What the script tests read of an action or a condition: its record, its description and its checksum feed.

template <class T>
std::string ScriptTestSaved(const T& object) {
    CBaseMemoryStreamOutput out;
    object.Save(out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The action record behind the type id, read through a family's loader table; the whole record must be read.
inline std::unique_ptr<CScriptAction> ScriptTestReload(std::span<const SScriptActionLoader> loaders,
                                                       std::uint32_t typeId, const std::string& record) {
    CBaseMemoryStreamInput in(record.data(), std::uint32_t(record.size()), false);
    std::unique_ptr<CScriptAction> action = ScriptActionLoad(loaders, typeId, in);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "type " << typeId << ": record not read whole";
    return action;
}

// The base part of an action record (version byte 0, the state machine id) and the class's version byte.
inline FmtBlobWriter ScriptTestRecordHead(std::uint32_t stateMachineId, std::uint8_t version) {
    FmtBlobWriter head;
    head.U8(0).U32(stateMachineId).U8(version);
    return head;
}

template <class T>
std::string ScriptTestText(const T& object) {
    CBaseStringTextOutput out;
    object.WriteDescription(out);
    return out.GetText();
}

template <class T>
std::uint32_t ScriptTestCrc(const T& object) {
    CBaseChecksum32 crc;
    object.Crc(crc);
    return crc.GetRegister();
}

// The checksum of a feed written out byte for byte.
inline std::uint32_t ScriptTestCrcOf(const std::string& feed) {
    return CBaseChecksum32::Update(0, feed.data(), std::uint32_t(feed.size()));
}

// The base's two feed words of an action: its type id and state machine id 0; the class's fields follow.
inline FmtBlobWriter ScriptTestFeedHead(std::uint32_t typeId) {
    FmtBlobWriter feed;
    feed.U32(typeId).U32(0);
    return feed;
}

// One line of a recording double: "Name(a,b,c)", each argument as a stream writes it.
template <class... Args>
std::string ScriptTestCall(const char* name, const Args&... args) {
    std::ostringstream line;
    line << name << '(';
    [[maybe_unused]] const char* separator = "";
    ((line << separator << args, separator = ","), ...);
    line << ')';
    return line.str();
}

// "ScriptLog.txt" in the diagnostics folder. The folder is made again when missing: the file system fixes it
// at its first use, and a test that ran in a home of its own may have removed it since.
inline std::filesystem::path ScriptTestLogPath() {
    const std::filesystem::path path(
        os::ToNativeSeparators(CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt")));
    std::filesystem::create_directories(path.parent_path());
    return path;
}

// The script log's text; empty when there is none.
inline std::string ScriptTestLog() {
    std::ifstream in(ScriptTestLogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
