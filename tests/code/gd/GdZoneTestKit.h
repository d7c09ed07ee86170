#pragma once

// A small world for the water areas, zones and areas: records written field by field, read through the
// entity factory, and the game data torn down afterwards.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdEntityFactory.h"
#include "GdFactoryServices.h"
#include "GdLogLines.h"
#include "GdTagTestKit.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"

// The head of a map record up to the end of the positioned part: category, sub-category 0, the entity
// record (version 2, no aspects) and the positioned record (version 9: world and visual position, angles).
inline FmtBlobWriter MapHead(uint32_t category, const CMatVector3& position) {
    FmtBlobWriter w;
    w.U32(category).U32(0).U8(2).U16(0).U8(9);
    for (int i = 0; i < 2; ++i) w.F32(position.x).F32(position.y).F32(position.z);
    w.F32(0).F32(0).F32(0);
    return w;
}

// What the positioned base writes for `entity` in `mode` (category and sub-category first): the head of a
// record of that mode.
inline std::string RecordHead(const CGdEntityPositioned& entity, int mode) {
    CBaseMemoryStreamOutput out;
    entity.CGdEntityPositioned::Save(out, mode, nullptr);
    return BytesOf(out);
}

inline std::string RecordOf(const CGdEntity& entity, int mode) {
    CBaseMemoryStreamOutput out;
    entity.Save(out, mode, nullptr);
    return BytesOf(out);
}

inline void ClearLog() {
    CDbgLogger::GetInstance().ClearConsole();
}

// A registered world of width × height cells with the system's own entity factory.
class ZoneWorld {
public:
    ZoneWorld(uint16_t width = 32, uint16_t height = 32) : world(game.NewWorld(width, height)) {
        IGdEntityFactory::Set(nullptr);
    }

    // Ground samples at grid points, committed at once.
    void SetHeights(const std::vector<std::pair<CMatVector2, float>>& samples) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (const auto& [point, value] : samples) grid.SetHeight(point, value);
        world.Commit(grid);
    }
    void SetAllHeights(float value) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t r = 0; r < world.GetWorldSizeY(); ++r)
            for (uint32_t c = 0; c < world.GetWorldSizeX(); ++c)
                grid.SetHeight(CMatVector2(float(c), float(r)), value);
        world.Commit(grid);
    }
    uint8_t Flags(int column, int row) const {
        return world.GetWorldFlags().Get(uint32_t(column), uint32_t(row));
    }

    // Reads a whole record (category first) through the entity factory, which registers the entity.
    template <class T>
    T* Read(const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in = InputOf(bytes);
        CGdEntity* entity = IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false);
        EXPECT_TRUE(in.IsEof()) << "record not consumed whole";
        T* typed = dynamic_cast<T*>(entity);
        if (!typed) throw std::logic_error("the factory built another class");
        return typed;
    }
    // Registers a new entity, as creators do.
    template <class T>
    T* Add(T* entity) {
        game.Admin().AddEntity(entity);
        return entity;
    }

    WorldGameData game;
    CGdWorld& world;
};
