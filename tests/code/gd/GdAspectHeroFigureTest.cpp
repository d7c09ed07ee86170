/*
 * Takes the hero figure aspect, which carries a single 16-bit hero position, through its save
 * record, factory loading, version errors, checksum and text dump. The position is kept in save
 * games, while a map stores no more than the aspect's type.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectFactory.h"
#include "GdAspectHeroFigure.h"
#include "GdFactoryTestKit.h"

TEST(GdAspectHeroFigure, SaveFormsTravelThroughTheFactory) {
    FactoryGameData game;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    // The two bytes of 0x0203 differ, so a swapped byte order or a lost high byte would show in
    // the saved record and in the loaded value.
    CGdAspectHeroFigure hero(figure, 0x0203);
    EXPECT_EQ(hero.GetType(), CGdAspect::TYPE_HERO_FIGURE);
    EXPECT_EQ(hero.Trigger(0), 1);

    CBaseMemoryStreamOutput save;
    hero.Save(save, 2, nullptr);
    // After the type come the base head with no events, the aspect's version 1 and the position.
    EXPECT_EQ(Bytes(save), FmtBlobWriter().U16(21).U8(1).U8(1).U16(0).U8(1).U16(0x0203).Data());
    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    auto in = InputOf(Bytes(save));
    CGdAspect* loaded = IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(static_cast<CGdAspectHeroFigure*>(loaded)->GetHeroPosition(), 0x0203);
    delete loaded;

    // A map holds the bare type, all that the factory reads of it.
    ExpectBareMapRecord(hero, copyOwner);

    // Records of another version, read directly as the map reader would and through the factory.
    auto mapRecord = InputOf(FmtBlobWriter().U8(2).U16(1).Data());
    // The constructor starts behind the type, which the factory normally consumes, so this record
    // begins with the version byte. It is called directly because the factory does not build this
    // type from a map.
    EXPECT_EQ(RuntimeErrorOf([&] { CGdAspectHeroFigure(copyOwner, mapRecord, 1, nullptr); }),
              "CGdAspectHeroFigure: map-file wrong version!");
    // Version 0 is refused just like a newer one would be in the map form: an older number gets no
    // conversion.
    auto wrong = InputOf(FmtBlobWriter().U16(21).U8(1).U8(1).U16(0).U8(0).U16(1).Data());
    EXPECT_EQ(RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(copyOwner, wrong, 2, nullptr); }),
              "CGdAspectHeroFigure: save-file wrong version!");
    EXPECT_TRUE(copyOwner.GetAspects().empty());
}

TEST(GdAspectHeroFigure, ChecksumAndDump) {
    TestGameData game;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    CGdAspectHeroFigure hero(figure, 7);
    // The expected value is built by feeding the base part and then the position as 16 bits. Order
    // and width both matter, since either would change the register.
    CBaseChecksum32 expected;
    hero.CGdAspect::Crc(expected);
    expected << uint16_t(7);
    CBaseChecksum32 crc;
    hero.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());

    CBaseStringTextOutput base;
    hero.CGdAspect::DebugDump(base);
    CBaseStringTextOutput dump;
    hero.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectHeroFigure #\n" + base.GetText() + "HeroPosition: 7\n# \\AspectHeroFigure #\n");
}
