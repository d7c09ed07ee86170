/*
 * Exercises CScriptAction on its own, without a derived action: its saved record, its checksum
 * feed and its description text. Derived actions put their fields behind this base record, so its
 * length of five bytes matters to them as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "ScriptAction.h"
#include "ScriptTestKit.h"

namespace {


TEST(ScriptActionTest, BaseRecordAndFeedCarryTheStateMachineId) {
    CScriptAction action(0);
    action.SetStateMachineId(7);
    FmtBlobWriter record;
    record.U8(0).U32(7);
    EXPECT_EQ(ScriptTestSaved(action), record.Data());
    // The feed starts with the 32-bit type id where the record has its version byte. The type id
    // is not in the base record.
    FmtBlobWriter feed;
    feed.U32(0).U32(7);
    EXPECT_EQ(ScriptTestCrc(action),
              CBaseChecksum32::Update(0, feed.Data().data(), std::uint32_t(feed.Size())));

    // Executing the bare base changes nothing that is saved or fed.
    action.Execute();
    EXPECT_EQ(ScriptTestSaved(action), record.Data());
    EXPECT_EQ(action.GetTypeId(), 0u);
    EXPECT_EQ(action.GetStateMachineId(), 7u);
}

TEST(ScriptActionTest, BaseRecordLoadsWhateverItsVersionByte) {
    for (std::uint8_t version : {0, 5, 255}) {
        FmtBlobWriter w;
        w.U8(version).U32(0x01020307u).U8(0xAB);  // the byte after it belongs to the derived record
        CBaseMemoryStreamInput in(w.Data().data(), std::uint32_t(w.Size()), false);
        // The type id comes from the constructor argument, and the stream supplies only the
        // machine id. One byte must stay unread for the derived class.
        CScriptAction action(45, in);
        EXPECT_EQ(action.GetStateMachineId(), 0x01020307u) << int(version);
        EXPECT_EQ(action.GetTypeId(), 45u);
        EXPECT_EQ(*in.BytesLeft(), 1u);
    }
}

TEST(ScriptActionTest, DescriptionIsTheTypeName) {
    // Types may share a name, as 39 and 40 do. Ids without a name, including the largest 32-bit
    // value, give an empty text.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "ValueModify"}, {23, ""},
        {39, "StartSound"}, {40, "StartSound"},
        {45, "Say"},        {46, "Choice"},
        {52, "DialogEnd"},  {125, "AtmoZoneChangeTypenFOWCover"},
        {149, ""},          {152, "CopyEquipment"},
        {153, ""},          {160, ""},
        {0xFFFFFFFFu, ""},
    };
    for (const auto& [typeId, name] : cases) {
        CBaseStringTextOutput out;
        CScriptAction(typeId).WriteDescription(out);
        EXPECT_EQ(out.GetText(), name) << typeId;
    }
}

}  // namespace
