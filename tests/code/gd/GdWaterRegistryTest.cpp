/*
 * Checks the byte form in which a water registry is saved, that reading it back restores cells and
 * counter, and how new ids are chosen. The last id is static state shared by the whole process, so
 * the test sets it itself before each step that depends on it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdWaterRegistry.h"
#include "GdWorldTestKit.h"

TEST(GdWaterRegistry, SavedFormAndTheProcessWideIdCounter) {
    CGdWaterRegistry::SetLastWaterId(41);
    CGdWaterRegistry registry(256, 256);
    registry.SetCell(3, 2, 7);
    registry.SetCell(256, 0, 9);  // outside: nothing
    CBaseMemoryStreamOutput out;
    registry.Save(out);
    const std::string bytes = BytesOf(out);
    ASSERT_EQ(bytes.size(), 8u + 131072 + 2);
    EXPECT_EQ(bytes.substr(0, 8), FmtBlobWriter().U32(256).U32(256).Data());
    EXPECT_EQ(bytes.substr(8 + (2 * 256 + 3) * 2, 2), FmtBlobWriter().U16(7).Data());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), FmtBlobWriter().U16(41).Data());

    // With the counter at 0, the 41 seen after reading can only have come from the stream.
    CGdWaterRegistry::SetLastWaterId(0);
    CBaseMemoryStreamInput in = InputOf(bytes);
    CGdWaterRegistry read(in, 256, 256);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(read.GetCells(), registry.GetCells());
    EXPECT_EQ(CGdWaterRegistry::GetLastWaterId(), 41);
    EXPECT_EQ(read.AllocateWaterId(nullptr), 42);

    // Ids skip 0 and those registered.
    read.Register(65535, nullptr);
    read.Register(1, nullptr);
    // Counting on from 65534 meets 65535 (taken), 0 (never an id) and 1 (taken), so 2 is the first
    // free one.
    CGdWaterRegistry::SetLastWaterId(65534);
    EXPECT_EQ(read.AllocateWaterId(nullptr), 2);
    EXPECT_TRUE(read.IsRegistered(2));
    read.Unregister(2);
    EXPECT_FALSE(read.IsRegistered(2));

    // A registry of another size than the world's is refused before its cells are read.
    CBaseMemoryStreamInput other = InputOf(FmtBlobWriter().U32(0xFFFF).U32(0xFFFF).Data());
    EXPECT_THROW(CGdWaterRegistry(other, 256, 256), std::runtime_error);
}
