/*
 * Walks the chunks of a map file in stored order and lists each piece of their payloads with its
 * place, its type and the rule a load applies to it. ReadMapFields makes one CMapFieldReader per
 * chunk and picks a layout by the chunk's id; the layout functions then call the reader in the
 * order the bytes lie, since a call both notes a field and moves the position on. A layout calls
 * Begin or Level before the reads they are to label, and a version or count just read decides what
 * is read next. The functions at the end work on the finished lists: they pick one field per key,
 * print the rules as a table, and compare two files field by field.
 */
#include "TestMapFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "TestFieldLayout.h"

namespace {

using namespace field_layout;

// --- rules a map alone gives ---

// A record of the game database in a map: one it lacks is reported by the look-up where it is read, and again
// where its visual is made, and kept.
SMapFieldRule MapLookup(const std::string& what, SMapFieldRule rule = Any(), const std::string& expect = "illegal") {
    // The inner rule's answer has to be taken before Lookup replaces the rule. A rule that keeps
    // outside values adds nothing of its own; the answer of another, such as a flag's, is put in
    // front of the look-up's text with a semicolon.
    const std::string before = rule.outside == EMapFieldAnswer::Kept ? std::string() : rule.answer + "; ";
    rule = Lookup(what, rule, expect);
    rule.answer = before + "one the database lacks reported by the look-up (and its visual's), kept";
    return rule;
}

// A number only an older version holds, read and not kept: the record a save writes has no such field.
SMapFieldRule Dropped() {
    // Built on Any() so that no value counts as outside; only the answer text tells that the
    // number does not survive a save.
    SMapFieldRule rule = Any();
    rule.answer = "read, not kept (the version a save writes has no such field)";
    return rule;
}

// A number only an older version holds, kept as what the reader makes of it: `answer` says what, `alongside`
// the members of the version a save writes that hold it.
SMapFieldRule Converted(const std::string& answer, std::vector<std::string> alongside) {
    SMapFieldRule rule = Any();
    rule.answer = answer;
    rule.alongside = std::move(alongside);
    return rule;
}

// --- the records ---

}  // namespace

// Older versions store less: version 1 the relations alone, 2 no colours, 3 no common sight.
void field_layout::TeamManagerRecord(CMapFieldReader& r) {
    // Sets a level but begins no record: the fields go to whichever record the caller began, "team
    // manager" for chunk 1014 and "team setup" within chunk 9000.
    r.Level("CGdTeamManager");
    const uint8_t version =
        r.U8("version", Version({1, 2, 3, 4}, "CGdTeamManager::Load: unhandled version!"));
    const uint16_t relations = r.U16("relation count", Count());
    for (uint16_t i = 0; i < relations; ++i) {
        // The two team numbers together are the key and the relation is the value. lastWins is
        // false, so when a pair is stored twice, say (1, 2) with 5 and then (1, 2) with 7,
        // MapKeptEntries keeps the 5.
        r.U8("relation team a", Keyed(Any(), true, false));
        r.U8("relation team b", Keyed(Any(), true, false));
        r.I8("relation", Keyed(Any(), false, false));
    }
    if (version == 1) return;
    const uint16_t teams = r.U16("team count", Count());
    for (uint16_t i = 0; i < teams; ++i) {
        r.Text("team name");
        // The colour is named alongside because it can follow from the id: the next rule gives
        // teams 1 to 3 made colours, so a changed id may show up as a changed colour too.
        r.U8("team id", Along(Any(), {"team colour"}));
        if (version >= 3) r.U8("team colour", Made(Any(), "41, 42, 43 for teams 1 to 3"));
        if (version == 4) r.U32("team common sight");
    }
}

namespace {

// Lays out chunk 9000. The count is a record of its own, "team setups", and each setup then begins
// a "team setup" record, so instance 0 is the first setup and MapOlderTeamRecords can point at a
// single one.
void TeamSetups(CMapFieldReader& r) {
    r.Begin("team setups");
    r.Level("CLogTeamSetupList");
    const uint32_t count = r.U32("setup count", Count());
    for (uint32_t s = 0; s < count; ++s) {
        r.Begin("team setup");
        r.Level("CLogTeamSetup");
        // Versions 1 and 2 store no colours.
        const uint8_t version =
            r.U8("version", Version({1, 2, 3}, "CLogTeamSetup::CLogTeamSetup: unhandled version!"));
        r.Text("name");
        const uint8_t teams = r.U8("team count", Count());
        for (uint8_t t = 0; t < teams; ++t) {
            // Set anew for each team, because the player loop of the team before leaves the level
            // at CLogTeamPlayer.
            r.Level("CLogTeam");
            r.Text("name");
            r.U8("number", Along(Any(), {"colour"}));
            if (version == 3) r.U8("colour", Made(Any(), "41, 42, 43 for teams 1 to 3"));
            const uint8_t players = r.U8("player count", Count());
            for (uint8_t p = 0; p < players; ++p) {
                r.Level("CLogTeamPlayer");
                r.U8("player type", Shown("1 to 4"));
                r.Text("name");
                r.U8("fraction", Shown("1 to 8"));
                if (version == 3) r.U8("colour");
                r.Text("player kit");
            }
        }
        // Each setup ends with a team manager's record that has a version byte of its own. A "team
        // setup" record therefore holds two members called "version", told apart by their level,
        // and the two need not be equally old.
        TeamManagerRecord(r);
    }
}

// Lays out chunk 9010. The fields up to the minimap size have no version byte before them, so
// their order is fixed.
void MapInformation(CMapFieldReader& r) {
    r.Begin("map information");
    r.Level("CLogMapInfo");
    r.U8("map type");
    r.U32("value");
    r.Text("save-game map name");
    r.Text("in-game map name");
    r.Text("loading text");
    r.U32("co-op minimum level");
    r.U32("co-op maximum level");
    const uint32_t size = r.U32("minimap size", Count());
    // A TGA header takes 18 bytes, which the reads below add up to: 3 single bytes, 5 of colour
    // map layout, 4 numbers of 2 bytes and 2 more single bytes. A shorter picture cannot hold one
    // and is noted as plain bytes; at size 0 that is an empty field.
    if (size < 18) {
        r.Bytes("minimap", size);
        return;
    }
    // The picture is a TGA file: its header's numbers, then the pixels. A picture that decodes is written
    // anew from its pixels; one that does not is kept as read.
    r.Level("minimap TGA");
    // Writing the picture anew may change its length as well as its header, so both the size field
    // and the whole TGA level are named as changing along with any of these numbers.
    const SMapFieldRule picture =
        Along(Derived("written anew from the decoded picture, kept as read when it cannot be decoded"),
              {"map information / CLogMapInfo / minimap size", "map information / minimap TGA"});
    // Counts the bytes of the id text that stands between the header and the picture data, hence a
    // count's rule, but with the same companions as the other header numbers.
    r.U8("id length", Along(Count(), picture.alongside));
    for (const char* member : {"colour map type", "image type"}) r.U8(member, picture);
    r.Bytes("colour map layout", 5);
    for (const char* member : {"x origin", "y origin", "width", "height"}) r.U16(member, picture);
    for (const char* member : {"pixel depth", "image descriptor"}) r.U8(member, picture);
    // Takes in what is left after the header, so an id text or a colour map lies in this field
    // too. The subtraction cannot wrap, as sizes below 18 have returned already.
    r.Bytes("pixels", size - 18);
}

void WeatherSchedule(CMapFieldReader& r) {
    r.Begin("weather schedule");
    r.Level("CGdWeatherManager");
    r.U8("version", Version({1}, "CGdWeatherManager::CGdWeatherManager: map, unhandled version!"));
    const uint16_t count = r.U16("entry count", Count());
    for (uint16_t i = 0; i < count; ++i) {
        r.Text("weather file");
        r.U8("probability");
    }
}

// For sizes that have to repeat the world's own. The expected error text is empty, which any
// message holds, so a test can ask only that the value is refused.
SMapFieldRule WorldSize() {
    return Matches("the world's size", "");
}

// A row is padded to whole 32-bit words: a width of 33 gives (33 + 31) / 32 = 2 words, so 10 rows
// take 2 * 10 * 4 = 80 bytes. The width is widened to 64 bits before the 31 is added, so a huge
// width does not wrap to a small length but is refused by the reader as running past the chunk.
void BitGrid(CMapFieldReader& r, const std::string& name, const SMapFieldRule& size) {
    const uint32_t width = r.U32(name + " width", size);
    const uint32_t height = r.U32(name + " height", size);
    r.Bytes(name + " bits", uint64_t((uint64_t(width) + 31) / 32) * height * 4);
}

// One byte per cell without padding. The product is taken in 64 bits for the same reason as in
// BitGrid.
void ByteGrid(CMapFieldReader& r, const std::string& name, const SMapFieldRule& size) {
    const uint32_t width = r.U32(name + " width", size);
    const uint32_t height = r.U32(name + " height", size);
    r.Bytes(name + " cells", uint64_t(width) * height);
}

// Counts the samples of a height field's levels. Levels 0 and 1 both have the full size, which is
// the factor 2; each level after them halves the sides, never below 1. A 4 x 4 field has 16 + 16 +
// 4 + 1 = 37 samples, a 4 x 1 field 4 + 4 + 2 + 1 = 11.
uint64_t LevelSamples(uint32_t width, uint32_t height) {
    uint64_t count = 2ull * width * height;
    // Stops at 1 x 1 or after 14 levels, whichever comes first. For a side of 4096 the two meet:
    // twelve halvings bring it to 1, and with levels 0 and 1 that makes 14.
    for (int levels = 2; (width >> 1 || height >> 1) && levels < 14; ++levels) {
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
        count += uint64_t(width) * height;
    }
    return count;
}

// Reads one height field in either of its two stored forms. `name` becomes the level, which keeps
// the ground's field and the aviatic one apart though their members are called the same.
void HeightField(CMapFieldReader& r, const std::string& name, bool ground) {
    r.Level(name);
    SMapFieldRule extent =
        Replaced(0, 0, "the world's extent (its size in cells x 1.4)", "the world's extent",
                 "height field extent other than the world's replaced");
    // With `matches` set, Holds answers false before it gets to the bounds, so the 0 and 0 given
    // above are never compared with. The right number depends on the world: 256 cells need an
    // extent of 256 x 1.4 = 358.4.
    extent.matches = true;
    // The word is only peeked at, because in the untagged form it is already the width. The two
    // cannot be mixed up in a readable map: the tag is 4605213 as a number, far above the largest
    // side of 4096.
    if (r.PeekU32() != 0x0046451D) {
        // The untagged form of the oldest maps: the sizes, an unused float, level 0 only (the levels above
        // are made as the samples are read).
        const uint32_t width = r.U32("width", WorldSize());
        const uint32_t height = r.U32("height", WorldSize());
        r.F32("size x", extent);
        // The level changes for this one float so that the field table lists it apart from the
        // members the current form shares, and is set back before the next extent.
        r.Level(name + ", untagged form");
        r.F32("unused", Dropped());
        r.Level(name);
        r.F32("size z", extent);
        r.Bytes("level 0 samples", uint64_t(width) * height * 4);
        return;
    }
    r.U32("tag", Version({0x0046451D}, ""));
    const uint32_t version = r.U32("version", Version({1, 2}, ""));
    if (version == 2) {
        r.U32("change counter low", Derived("0 (a load does not keep it)"));
        r.U32("change counter high", Derived("0 (a load does not keep it)"));
    }
    const uint32_t width = r.U32("width", WorldSize());
    const uint32_t height = r.U32("height", WorldSize());
    r.F32("size x", extent);
    r.F32("size z", extent);
    // The stored count is noted but not used to find the length: LevelSamples works it out from
    // the sizes just read, so a changed count does not shift what follows.
    r.U32("sample count", Derived("the count the sizes give"));
    const uint64_t samples = LevelSamples(width, height);
    // One sample in the middle of level 0 and one in the middle of level 1, the rest as bytes.
    const uint64_t level0 = uint64_t(width) * height;
    // The split below takes single samples out of the middle, and its subtractions would wrap
    // below zero for an empty field. Fields this small are read in one piece.
    if (level0 < 2 || samples < 2 * level0) {
        r.Bytes("samples", samples * 4);
        return;
    }
    // These names have to stay the same as the members read below, as they tell which fields a
    // replaced height changes besides itself.
    const std::vector<std::string> rebuilt = {"upper level samples before", "upper level sample",
                                              "upper level samples after"};
    // For the 4 x 4 field the parts are 8 samples, 1 and 7 of level 0, then 8, 1 and 37 - 16 - 8 -
    // 1 = 12 of the levels above, together the 37 of LevelSamples. A sample is 4 bytes, hence the
    // factors.
    r.Bytes("level 0 samples before", (level0 / 2) * 4);
    r.F32("level 0 sample", Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "0 (the levels above rebuilt)",
                                     "impossible height replaced", rebuilt));
    r.Bytes("level 0 samples after", (level0 - level0 / 2 - 1) * 4);
    r.Bytes("upper level samples before", (level0 / 2) * 4);
    SMapFieldRule upper = Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "0 (the levels rebuilt)",
                                   "impossible height replaced", rebuilt);
    // Changes only the rule's text, not the layout. WorldTexturesAndGrids sets `ground` for
    // HeightField and leaves it off for AviaticHeightField.
    if (ground) upper = Made(upper, "rebuilt from level 0 where buildings level the ground");
    r.F32("upper level sample", upper);
    r.Bytes("upper level samples after", (samples - level0 - level0 / 2 - 1) * 4);
}

// Reads a stencil and then exactly three layers; no count is stored for them. Each layer ends with
// its own density grid, whose length depends on the sizes in front of it.
void GrassRecord(CMapFieldReader& r) {
    r.Level("CGdGrass");
    const uint8_t version =
        r.U8("version", Version({1, 2, 3, 4}, "CGdGrass::CGdGrass: mapfile: wrong version!"));
    // The grass grids are not held to the world's size as the other grids are. Their sizes count
    // what follows, so too large a one is refused for want of data.
    SMapFieldRule asRead = Count();
    asRead.range = "as read";
    BitGrid(r, "stencil", asRead);
    for (int layer = 0; layer < 3; ++layer) {
        r.Level("CGdGrass layer");
        r.Text("blade texture");
        SMapFieldRule count = Replaced(0, 128, "0 to 128", "128", "impossible grass layer value replaced");
        // The number is an unsigned integer, for which the test for infinity and NaN means
        // nothing; the bounds alone decide.
        count.finite = false;
        r.U32("MaxGrassCount", count);
        r.F32("Width",
              Replaced(0, 10, "0 to 10", "2 (the default)", "impossible grass layer value replaced"));
        r.F32("HeightScale",
              Replaced(0, 10, "0 to 10", "2 (the default)", "impossible grass layer value replaced"));
        r.F32("HeightVariance", Replaced(0, 1, "0 to 1 (a version-4 value above 1 divided by 128 first)",
                                         "0.15 (the default)", "impossible grass layer value replaced"));
        r.F32("WindWobbelRadius", Shown("0 to 5"));
        r.F32("WindWobbelSpeed", Shown("0 to 10"));
        if (version >= 2) r.F32("WindLuminanceModulator");
        if (version == 4) {
            r.F32("ColorVariance");
            r.F32("LuminanceFactorMin", Shown("0 to 1"));
            r.F32("LuminanceFactorMax", Shown("0 to 1"));
        } else {
            // Steps of 1/256.
            r.Level("CGdGrass layer, versions 1 to 3");
            // 64 steps become a colour variance of 64 / 256 = 0.25. The two luminance values run
            // the other way: 64 steps become 1 - 64 / 256 = 0.75.
            r.I32("colour variance steps",
                  Converted("kept as ColorVariance, steps / 256", {"ColorVariance"}));
            r.I32("luminance minimum steps",
                  Converted("kept as LuminanceFactorMin, 1 - steps / 256", {"LuminanceFactorMin"}));
            r.I32("luminance maximum steps",
                  Converted("kept as LuminanceFactorMax, 1 - steps / 256", {"LuminanceFactorMax"}));
            // Back to the common level, so that the blade colours of version 3 share their names
            // with those of version 4.
            r.Level("CGdGrass layer");
        }
        if (version >= 3) {
            r.Vector("BladeColor", Shown("0 to 1"));
            r.F32("BladeColorWeightUpper");
            r.F32("BladeColorWeightLower");
        }
        ByteGrid(r, "density", asRead);
    }
}

// Covers the part of the world's record that comes before its texture slots; the rest is read by
// WorldTexturesAndGrids, which needs the version to know whether a water registry follows.
void WorldRecord(CMapFieldReader& r) {
    r.Level("CGdWorld");
    const uint8_t version =
        r.U8("version", Version({11, 12, 13, 14}, "CGdWorld::CGdWorld:: cant handle map-version"));
    // The sizes here are the ones WorldSize() rules refer to further on, so changing one alone
    // puts it at odds with the grids.
    const SMapFieldRule size = Matches("the size of every grid, a power of two up to 4096", "");
    r.U16("size x", size);
    r.U16("size y", size);
    if (version >= 12) {
        r.Text("music loop");
        r.Text("music opener");
        r.U32("music waits for cut-scene");
    }
    if (version >= 13)
        for (int i = 0; i < 4; ++i) r.Text("level sound");
    WorldTexturesAndGrids(r, version);
}

}  // namespace

// The world record from its texture slots on: the same in a map and in a save game.
void field_layout::WorldTexturesAndGrids(CMapFieldReader& r, uint8_t version) {
    // A count's rule, since the slots follow, but with a range text that names the upper limit as
    // well.
    SMapFieldRule slots = Count();
    slots.range = "at most 32";
    const uint8_t count = r.U8("texture slot count", slots);
    for (uint8_t i = 0; i < count; ++i) {
        r.Text("texture name");
        r.U32("texture value");
    }
    r.Level("CGdWorld grids");
    const SMapFieldRule grid = WorldSize();
    BitGrid(r, "BlockMerged", grid);
    ByteGrid(r, "Types", grid);
    ByteGrid(r, "WorldFlags", grid);
    HeightField(r, "HeightField", true);
    HeightField(r, "AviaticHeightField", false);
    GrassRecord(r);
    // Before version 14 the record ends with the grass. Reading on would take the next entity's
    // bytes for a water registry.
    if (version < 14) return;
    r.Level("CGdWaterRegistry");
    const uint32_t width = r.U32("width", WorldSize());
    const uint32_t height = r.U32("height", WorldSize());
    // Two bytes for each cell, unlike the byte grids above.
    r.Bytes("cells", uint64_t(width) * height * 2);
    r.U16("last water id");
}

namespace {

// The aspects a map record carries, by type.
void MapAspect(CMapFieldReader& r, uint16_t type) {
    // Reads one aspect's record after its type. The level is left at the aspect's name, or at that
    // of an item slot, so the caller has to set its own level again.
    switch (type) {
        case 1:   // NPC tag
        case 13:  // player kit
            // Both types are stored alike, a version and a tag; only the level tells them apart in
            // the list.
            r.Level(type == 1 ? "CGdAspectNPCTag" : "CGdAspectPlayerKit");
            r.U8("version", Version({1}, "wrong version!"));
            r.Text("tag");
            return;
        case 3:
            r.Level("CGdAspectLever");
            r.U8("version", Version({1}, "CGdAspectLever::CGdAspectLever: unhandled version!"));
            r.U8("lever type");
            r.U32("enabled");
            r.U32("switch state");
            return;
        case 6: {
            r.Level("CGdAspectLoot");
            const uint8_t version = r.U8("version", Version({1, 2}, "CGdAspectLoot"));
            const uint8_t count = r.U8("entry count", Count());
            for (uint8_t i = 0; i < count; ++i) {
                // The drop chance comes first in a version 2 entry. In version 1 the entry starts
                // with the item type, and a list of slots follows after the last entry instead.
                if (version == 2) r.U8("drop chance");
                r.U8("item type");
                r.U32("item id");
                r.U16("level");
                r.U32("skill");
            }
            if (version == 1) {
                // The slots the loot once rolled: a map keeps the list alone.
                r.Level("CGdAspectLoot, version 1");
                const uint8_t slots = r.U8("slot count", Count());
                for (uint8_t i = 0; i < slots; ++i) {
                    r.U16("slot number", Dropped());
                    r.U8("slot type", Dropped());
                    r.U32("slot item", Dropped());
                    for (const char* member :
                         {"slot generic id", "slot generic prefix", "slot generic suffix"})
                        r.U32(member, Dropped());
                    r.U16("slot generic level", Dropped());
                    r.U16("slot count of items", Dropped());
                }
            }
            return;
        }
        case 14:
            r.Level("CGdAspectInitialWorkerSpawn");
            // Only version 2 has an extra word between the version and the worker amount. Versions
            // 1 and 3 go straight on to the amount.
            if (r.U8("version", Version({1, 2, 3}, "CGdAspectInitialWorkerSpwan: map-file wrong version!")) ==
                2) {
                r.Level("CGdAspectInitialWorkerSpawn, version 2");
                r.U32("unused", Dropped());
                r.Level("CGdAspectInitialWorkerSpawn");
            }
            r.U16("worker amount");
            return;
        case 22:
            r.Level("CGdAspectPortal");
            if (r.U8("version", Version({1, 2}, "CGdAspectPortal: map-file wrong version!")) == 1) {
                r.Level("CGdAspectPortal, version 1");
                // The meaning turns round between the versions: an enabled portal (1) has a
                // disable counter of 0, a disabled one (0) a counter of 1.
                r.U32("enabled",
                      Converted("kept as the disable counter: 0 gives 1, another 0", {"disable counter"}));
                r.Level("CGdAspectPortal");
            } else {
                r.U32("disable counter");
            }
            r.Text("target map");
            r.Text("target point");
            r.Text("UI string");
            return;
        case 23:
            r.Level("CGdAspectTravelStone");
            r.U8("version", Version({1}, "CGdAspectTravelStone: map-file wrong version!"));
            r.Text("target map");
            r.Text("UI tag");
            r.Text("UI tag header");
            return;
        case 24: {
            r.Level("CGdAspectMerchant");
            r.U8("version", Version({1}, "CGdAspectMerchant::CGdAspectMerchant: unhandled version!"));
            r.I32("enabled");
            r.F32("price factor");
            const uint16_t count = r.U16("item count", Count());
            for (uint16_t i = 0; i < count; ++i) {
                r.Level("CResItemSlot");
                r.U8("version", Version({1}, "CResItemSlot::Load: unhandled version!"));
                r.U8("type");
                r.U32("item");
                r.U32("generic id");
                r.U32("generic prefix");
                r.U32("generic suffix");
                r.U16("generic level");
                r.U16("count");
            }
            return;
        }
        case 25: {
            r.Level("CGdAspectRoam");
            r.U8("version", Version({1}, "CGdAspectRoam: map-file wrong version!"));
            // The position is made anew from the figure when the map is saved, so a changed number
            // here does not come back from a save.
            const SMapFieldRule home = Derived("the figure's place (x, z) when the map is saved");
            r.F32("roam position x", home);
            r.F32("roam position z", home);
            return;
        }
        default:
            // EntityLevel calls in here only for the types in its kCarried set, and each of those
            // has a case above. A type added there needs its case here, or the reading stops at
            // this error.
            r.Fail("aspect type " + std::to_string(type) + " is no aspect a map carries");
    }
}

// CGdEntity's map record: the aspects it carries, then the bare types of those its owner makes.
void EntityLevel(CMapFieldReader& r) {
    r.Level("CGdEntity");
    // Takes the four bytes EntityRecord has only peeked at. The record's name has been chosen by
    // then, so this field already carries it.
    r.U32("category", Kind("the record's category", "read as that kind's record, or refused"));
    r.U32("sub-category", Derived("0"));
    uint32_t count = 0;
    // The count is 32 bits wide in version 1 and 16 bits in version 2. Reading the wrong width
    // would shift each byte after it.
    if (r.U8("version", Version({1, 2}, "CGdEntity::CGdEntity: mapfile: wrong file version!")) == 1) {
        r.Level("CGdEntity, version 1");
        count = r.U32("aspect count", Count());
    } else {
        count = r.U16("aspect count", Count());
    }
    // Types outside this set are stored as the bare two-byte number with nothing after it, so the
    // loop goes straight on to the next type.
    static const std::set<uint16_t> kCarried = {1, 3, 6, 13, 14, 22, 23, 24, 25};
    for (uint32_t i = 0; i < count; ++i) {
        // Needed within the loop, because MapAspect leaves the level at the aspect it has read.
        r.Level("CGdEntity");
        const uint16_t type =
            r.U16("aspect type",
                  Kind("an aspect type", "read as that aspect's record (or its bare type), or refused"));
        if (kCarried.count(type)) MapAspect(r, type);
    }
}

// The positioned level: what each kind makes of its place as it is read.
void PositionedLevel(CMapFieldReader& r, uint32_t category) {
    // Reads the place and angles shared by the kinds that stand somewhere in the world. The
    // category does not change the layout, only the rules: which other fields a load makes from
    // the position.
    r.Level("CGdEntityPositioned");
    const uint8_t version =
        r.U8("version",
             Version({1, 2, 3, 4, 5, 6, 7, 8, 9}, "CGdEntity::CGdEntityPositioned: mapfile: wrong version!"));
    const std::vector<std::string> vis = {"VisPosition x", "VisPosition y", "VisPosition z"};
    std::vector<std::string> ground = vis;
    ground.push_back("WorldPosition y");
    SMapFieldRule x = Placement("-1000 (off every map)"), y = Placement("0"), v = Placement("the position's");
    if (category == 1 || category == 3 || category == 5) {
        // Figures and objects stand on the ground (objects raised by their height delta, which follows ground
        // they would sink below) and show where they stand.
        x = Along(x, ground);
        // Objects and resources have a height delta that can change with the ground they are put
        // on. Figures store none.
        if (category != 1) x = Along(x, {"height delta"});
        y = Made(y, category == 1 ? "made: the ground's height"
                                  : "made: the ground's height and the height delta");
        v = Made(v, "made: the position");
    } else if (category == 13) {
        // A water floods the ground at or below its level from its place.
        x = Along(x, {"CGdWorld / CGdWorld grids", "CGdWorld / CGdWaterRegistry"});
    } else if (category == 2) {
        // A building levels the ground it stands on and clears its grass.
        ground.insert(ground.end(),
                      {"CGdWorld / HeightField", "CGdWorld / AviaticHeightField", "CGdWorld / CGdGrass"});
        // Moving a building changes the ground under it, so both height fields and the grass are
        // named next to its own height and visual place.
        x = Along(x, ground);
        y = Along(y, ground);
        v = Made(v, "made: the position");
    }
    r.F32("WorldPosition x", x);
    r.F32("WorldPosition y", y);
    // Uses the rule of x, since both are horizontal and moving either has the same effects. Only
    // y, the height, has a rule of its own.
    r.F32("WorldPosition z", x);
    // Older versions: no place of the visual (the position's), angles of other orders or none.
    if (version == 9) {
        r.F32("VisPosition x", v);
        r.F32("VisPosition y", v);
        r.F32("VisPosition z", v);
    } else if (version == 7) {
        r.Level("CGdEntityPositioned, version 7");
        for (const char* member : {"unused 1", "unused 2", "unused 3"}) r.F32(member, Dropped());
        r.Level("CGdEntityPositioned");
    } else if (version == 2) {
        r.F32("Angle y", Placement("0"));
        return;
    } else if (version == 1) {
        r.Level("CGdEntityPositioned, version 1");
        r.U16("heading in degrees", Converted("kept as Angle y, degrees x pi / 180", {"Angle y"}));
        return;
    }
    r.F32("Angle x", Placement("0"));
    r.F32("Angle y", Placement("0"));
    r.F32("Angle z", Placement("0"));
    if (version >= 3 && version <= 5) {
        r.Level("CGdEntityPositioned, versions 3 to 5");
        r.F32("unused", Dropped());
    }
}

// Reads one entity from its category to its last byte. The layouts carry no length, so the next
// record is found only by reading this one exactly.
void EntityRecord(CMapFieldReader& r) {
    // Peeked at rather than read, because Begin needs the record's name before the first field is
    // noted.
    const uint32_t category = r.PeekU32();
    static const std::map<uint32_t, const char*> kNames = {{1, "CGdFigure"},
                                                           {2, "CGdBuilding"},
                                                           {3, "CGdObject"},
                                                           {4, "CGdScriptGroup"},
                                                           {5, "CGdObjectResource"},
                                                           {6, "CGdEntityImpostor"},
                                                           {7, "CGdPlayer"},
                                                           {8, "CGdWorld"},
                                                           {10, "CGdPlayerKit"},
                                                           {11, "CAiClan"},
                                                           {13, "CGdWater"},
                                                           {17, "CGdEntityAtmoZone"},
                                                           {18, "CGdEntityMusicZone"},
                                                           {19, "CGdPortalPoint"},
                                                           {20, "CGdEntityAreaDefense"},
                                                           {21, "CGdEntityAreaNoBuild"},
                                                           {22, "CGdEntityScriptZone"}};
    const auto name = kNames.find(category);
    // Without a known category there is no way to tell where the record ends, so the reading stops
    // here rather than skip it.
    if (name == kNames.end()) r.Fail("category " + std::to_string(category) + " is no entity of a map");
    r.Begin(name->second);
    EntityLevel(r);
    switch (category) {
        case 1:
            PositionedLevel(r, category);
            r.Level("CGdFigure");
            {
                const uint8_t version = r.U8(
                    "version", Version({1, 2, 3, 4}, "CGdFigure::CGdFigure: mapfile: unhandled version"));
                r.U32("unit number", MapLookup("a unit of the database"));
                r.U32("unit kind",
                      MapLookup("1 (NPC) or 2 (RTS) naming a unit of the database; another kind reported, kept",
                             Any(), ""));
                if (version == 2) {
                    r.Level("CGdFigure, version 2");
                    r.U16("unused", Dropped());
                }
                // The team came with version 3 and the level with version 4. Version 2 has two
                // unused bytes in their place, and version 1 ends with the unit kind.
                if (version >= 3) r.U8("team");
                if (version == 4) r.U16("level", Normalised(1, 65535, "1 to 65535", "0 becomes 1"));
            }
            return;
        case 2: {
            PositionedLevel(r, category);
            r.Level("CGdBuilding");
            const uint8_t version =
                r.U8("version", Version({4, 5, 6, 7}, "CGdBuilding::CGdBuilding: map-file: wrong version!"));
            r.U16("type", MapLookup("a building of the database"));
            r.U8("team");
            r.U16("level", Normalised(1, 65535, "1 to 65535", "0 becomes 1"));
            r.U32("owner");
            r.U8("RTS", MapLookup("0 or 1, with the type naming a building of the database", Flag()));
            if (version >= 6)
                r.U8("flatten", Along(Flag(), {"CGdWorld / HeightField", "CGdWorld / AviaticHeightField",
                                               "CGdWorld / CGdGrass", "WorldPosition y", "VisPosition y"}));
            if (version >= 7) r.U8("decal disabled", Flag());
            // Version 4 ends here; the upgrade list came with version 5. The flags of versions 6
            // and 7 stand before the list, which is why their tests come first.
            if (version < 5) return;
            const uint16_t count = r.U16("upgrade count", Count());
            for (uint16_t i = 0; i < count; ++i) r.U32("upgrade id", MapLookup("an upgrade of the database"));
            return;
        }
        case 3:
        case 5: {
            PositionedLevel(r, category);
            r.Level("CGdObject");
            const uint8_t version =
                r.U8("version", Version({1, 2, 3, 4}, "CGdObject::CGdObject: mapfile: wrong version!"));
            const std::string database =
                category == 3 ? "an object of the database" : "a resource of the database";
            if (version == 1) {
                r.Level("CGdObject, version 1");
                // Saved as the current version's type.
                r.U16("type", Along(MapLookup(database), {"type"}));
                r.Level("CGdObject");
            } else {
                r.U32("type", MapLookup(database));
            }
            if (version >= 3) {
                SMapFieldRule delta =
                    Made(Placement("0"),
                         "where the ground and the delta stand below 0: minus the ground's height");
                // The height delta shares its error text with the scale below, so the text that
                // comes with the placement rule is replaced.
                delta.expect = "impossible height delta or scale replaced";
                r.F32("height delta", Along(delta, {"WorldPosition y", "VisPosition y"}));
            }
            // The property page writes any scale above 0 and makes 1 of the others.
            if (version == 4)
                r.F32("scale", Replaced(0.001, 100, "finite, 0.001 to 100", "1",
                                        "impossible height delta or scale replaced"));
            // A resource is an object with one more version byte at its end. Category 3 ends with
            // the object's own part.
            if (category == 5) {
                r.Level("CGdObjectResource");
                r.U8("version",
                     Version({2}, "CGdObjectResource::CGdObjectResource: mapfile: wrong version!"));
            }
            return;
        }
        case 4: {
            r.Level("CGdScriptGroup");
            r.U8("version", Version({1}, "CGdScriptGroup::CGdScriptGroup: unhandled version!"));
            const uint16_t count = r.U16("member count", Count());
            for (uint16_t i = 0; i < count; ++i) r.Text("member");
            return;
        }
        case 6:
            r.Level("CGdEntityImpostor");
            {
                const uint8_t version = r.U8(
                    "version", Version({1, 2}, "CGdEntityImpostor::CGdEntityImpostor: unhandled version!"));
                r.Text("name");
                r.Vector("translation");
                for (int row = 0; row < 3; ++row) r.Vector("rotation row " + std::to_string(row));
                r.F32("fog distance");
                r.U8("slices");
                if (version == 2) r.U8("active", Derived("1 (a map's backdrops start active)"));
            }
            return;
        // A player and a clan add nothing to the entity level: their aspects end the record.
        case 7:
        case 11:
            return;
        case 8:
            WorldRecord(r);
            return;
        case 10: {
            r.Level("CGdPlayerKit");
            const uint8_t version =
                r.U8("version", Version({1, 2, 3}, "CGdPlayerKit::CGdPlayerKit: mapfile: wrong version!"));
            // Version 1 ends right after its version byte, without even a count of goods.
            if (version == 1) return;
            const uint8_t count = r.U8("good count", Count());
            for (uint8_t i = 0; i < count; ++i) {
                r.U8("good type");
                r.U16("good amount");
            }
            if (version == 3) r.U32("active");
            return;
        }
        case 13: {
            PositionedLevel(r, category);
            r.Level("CGdWater");
            // The high bit marks the flooding of older maps; the rest is the layout's version.
            const uint8_t version = r.U8("version", Version({1, 2, 3, 4, 5, 0x81, 0x82, 0x83, 0x84, 0x85},
                                                            "CGdWater::CGdWater: mapfile: wrong version!")) &
                                    0x7F;
            r.F32("level", Along(Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "-1e9 (dry, under any ground)",
                                          "impossible level replaced"),
                                 {"CGdWorld / CGdWorld grids", "CGdWorld / CGdWaterRegistry"}));
            r.U8("type");
            // The high bit was masked off above, so 0x81 ends here just as 1 does, and 0x85 goes
            // on to the water id as 5.
            if (version == 1) return;
            r.Text("colour parameters");
            // Versions 2 and 3 hold the colour and wave texts, version 4 puts the lava text
            // between them, and version 5 adds the water id at the end.
            if (version >= 4) r.Text("lava parameters");
            r.Text("wave parameters");
            if (version == 5) r.U16("water id");
            return;
        }
        case 17:
            PositionedLevel(r, category);
            r.Level("CGdEntityAtmoZone");
            // Both versions have the shape and the day sound; version 1 stops there, while version
            // 2 adds the night sound and the hours.
            if (r.U8("version", Version({1, 2}, "")) == 1) {
                ZoneShape(r);
                r.Text("day sound");
                return;
            }
            ZoneShape(r);
            r.Text("day sound");
            r.Text("night sound");
            r.F32("daytime start");
            r.F32("daytime end");
            return;
        case 18:
            PositionedLevel(r, category);
            r.Level("CGdEntityMusicZone");
            {
                // Version 1 has two texts and no times, version 2 the four texts of one set and
                // then the times. Version 3 turns the order round: times, probability, then two
                // sets of four texts.
                const uint8_t version = r.U8("version", Version({1, 2, 3}, ""));
                ZoneShape(r);
                if (version == 1) {
                    r.Text("set 0 opener");
                    r.Text("set 0 loop");
                    return;
                }
                if (version == 2) {
                    for (const char* text : {"opener", "loop", "alternative opener", "alternative loop"})
                        r.Text(std::string("set 0 ") + text);
                }
                r.F32("time start");
                r.F32("time end");
                if (version == 2) return;
                r.F32("probability");
                for (int set = 0; set < 2; ++set)
                    for (const char* text : {"opener", "loop", "alternative opener", "alternative loop"})
                        r.Text(std::string("set ") + std::to_string(set) + " " + text);
            }
            return;
        case 19:
            PositionedLevel(r, category);
            r.Level("CGdPortalPoint");
            r.U8("version", Version({1}, ""));
            r.Text("name");
            return;
        case 20:
            PositionedLevel(r, category);
            r.Level("CGdEntityAreaDefense");
            {
                const uint8_t version =
                    r.U8("version",
                         Version({1, 2, 3},
                                 "CGdEntityAreaDefense::CGdEntityAreaDefense: mapfile: wrong version!"));
                r.F32("radius", ExtentRadius("0", "impossible radius replaced"));
                r.Text("name");
                // The two numbers of version 3 stand before the priority, which version 2 has
                // already, so they cannot be read after it.
                if (version == 3) {
                    r.U32("troupsize");
                    r.I32("tower");
                }
                if (version >= 2) r.I32("priority");
            }
            return;
        case 21:
            PositionedLevel(r, category);
            r.Level("CGdEntityAreaNoBuild");
            r.U8("version",
                 Version({1}, "CGdEntityAreaNoBuild::CGdEntityAreaNoBuild: mapfile: wrong version!"));
            r.F32("radius", ExtentRadius("0", "impossible radius replaced"));
            return;
        case 22:
            PositionedLevel(r, category);
            r.Level("CGdEntityScriptZone");
            r.U8("version", Version({1}, ""));
            ZoneShape(r);
            return;
        // Each category in kNames has its case above. The error catches one that is named there
        // without a layout here.
        default:
            r.Fail("category " + std::to_string(category));
    }
}

void ClanConfiguration(CMapFieldReader& r) {
    r.Level("CAiClanConfig");
    // A configuration this build cannot read keeps the whole chunk as read.
    SMapFieldRule version = Version({1, 2}, "");
    // Unlike the other versions, an unknown one is not refused: the rule has to say that the value
    // stays, and the reading goes on with the layout of version 2.
    version.outside = EMapFieldAnswer::Kept;
    version.answer = "another: the chunk kept as read, unedited";
    const uint8_t read = r.U8("version", version);
    uint32_t count = r.U32("parameter count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        // The id is the key and lastWins is set: of the pairs (3, 10) and (3, 20) the later
        // counts, and 20 is kept. Team relations are the other way round.
        r.I32("parameter id", Keyed(Any(), true, true));
        r.I32("parameter value", Keyed(Any(), false, true));
    }
    count = r.U32("enemy count", Count());
    for (uint32_t i = 0; i < count; ++i) r.Text("enemy");
    count = r.U32("tech tree count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        r.I32("tech tree type");
        r.I32("tech tree flag");
    }
    // Version 1 has no unit upgrades; one this build cannot read is kept whole, as laid out here.
    if (read != 1) {
        count = r.U32("unit upgrade count", Count());
        for (uint32_t i = 0; i < count; ++i) r.I32("unit upgrade");
    }
    count = r.U32("military-only unit count", Count());
    // A key without a value: the list works as a set, so a unit named twice leaves a single entry
    // in MapKeptEntries.
    for (uint32_t i = 0; i < count; ++i) r.I32("military-only unit", Keyed(Any(), true, true));
}

void AiChunk(CMapFieldReader& r) {
    // The layout byte and the clan count belong to instance 0 of the record. AiClanConfigurations
    // begins the record again for each clan, so the first clan is instance 1.
    r.Begin("clan AI configuration");
    r.Level("CAiDataStore");
    SMapFieldRule layout = Version({1}, "");
    layout.outside = EMapFieldAnswer::Kept;
    layout.answer = "another: the chunk kept as read, unedited";
    r.U8("layout", layout);
    AiClanConfigurations(r);
}

}  // namespace

// The clans' configurations of the AI store's chunk, after its layout (and in a save game its active flag).
void field_layout::AiClanConfigurations(CMapFieldReader& r) {
    const uint32_t count = r.U32("clan count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        r.Begin("clan AI configuration");
        r.Level("CAiDataStore");
        r.Text("clan name");
        ClanConfiguration(r);
    }
}

bool SMapFieldRule::Holds(double value) const {
    // A value tied to the rest of the map cannot be judged alone, so such a rule holds for no
    // number at all, not even the one stored. The finite test comes before the comparisons, as
    // infinity could pass a rule without bounds.
    if (matches || (finite && !std::isfinite(value))) return false;
    // A list of values decides alone, and bounds are not looked at then. With neither list nor
    // bounds any value holds; with bounds both ends belong to the range.
    if (!values.empty()) return std::find(values.begin(), values.end(), value) != values.end();
    if (!bounded) return true;
    return value >= low && value <= high;
}

std::string SMapField::Where() const {
    // The first field of chunk 1014, for example, reads "chunk 1014 at 0: team manager #0 /
    // CGdTeamManager / version". The offset counts within the chunk's payload, not within the
    // file.
    return "chunk " + std::to_string(chunk) + " at " + std::to_string(at) + ": " + record + " #" +
           std::to_string(instance) + " / " + level + " / " + member;
}

namespace {
// `whole`: bytes a chunk holds after its records are refused (a load that reads a count of records passes
// over them).
std::vector<SMapField> ReadMapFields(const FmtCnkFile& file, int only, bool whole = true) {
    std::vector<SMapField> fields;
    // Kept outside the loop, so instance numbers run on from chunk to chunk. When `only` picks one
    // id, they count the records of the chunks read and not of the whole file.
    std::map<std::string, int> instances;
    for (size_t index = 0; index < file.chunks.size(); ++index) {
        const FmtCnkReadChunk& chunk = file.chunks[index];
        // A negative `only` reads each chunk. Passed-over chunks still count in `index`, so a
        // field's chunkIndex points into the file's full chunk list.
        if (only >= 0 && chunk.id != only) continue;
        CMapFieldReader r(chunk, index, fields, instances);
        switch (chunk.id) {
            case 9000:
                TeamSetups(r);
                break;
            case 9010:
                MapInformation(r);
                break;
            case 1019:
                WeatherSchedule(r);
                break;
            case 1014:
                // Begun here because TeamManagerRecord begins no record itself.
                r.Begin("team manager");
                TeamManagerRecord(r);
                break;
            case 3000:
                AiChunk(r);
                break;
            default:
                // The other ids from 1000 to 1024 hold entity records one after another up to the
                // chunk's end. The loop cannot stand still: an entity takes at least its
                // category's four bytes, or the reader throws.
                if (chunk.id < 1000 || chunk.id > 1024) r.Fail("no map chunk");
                while (!r.AtEnd()) EntityRecord(r);
        }
        // Left-over bytes mean that the layout and the data disagree, even if each single read
        // went well.
        if (whole && !r.AtEnd()) r.Fail("bytes left over");
    }
    return fields;
}
}  // namespace

std::vector<SMapField> MapFields(const FmtCnkFile& file) {
    return ReadMapFields(file, -1);
}

std::vector<SMapField> MapFields(const FmtCnkFile& file, uint16_t chunk) {
    // An unsigned 16-bit id is never negative when widened, so it cannot be taken for the -1 that
    // asks for all chunks.
    return ReadMapFields(file, chunk);
}

// Picks the fields a test changes one by one. The first number in file order stands for the later
// ones with the same key; texts and bytes are left out before their key is noted.
std::vector<SMapField> MapWalkFields(const std::vector<SMapField>& fields) {
    std::vector<SMapField> walk;
    std::set<std::string> seen;
    for (const SMapField& field : fields) {
        if (!field.IsNumber() || !seen.insert(field.Key()).second) continue;
        walk.push_back(field);
    }
    return walk;
}

namespace {
const char* TypeName(EMapFieldType type) {
    switch (type) {
        case EMapFieldType::U8:
            return "u8";
        case EMapFieldType::I8:
            return "i8";
        case EMapFieldType::U16:
            return "u16";
        case EMapFieldType::U32:
            return "u32";
        case EMapFieldType::I32:
            return "i32";
        case EMapFieldType::F32:
            return "f32";
        case EMapFieldType::Text:
            return "text";
        case EMapFieldType::Bytes:
            return "bytes";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers
    // that warn about unhandled enumerators point at a type added without a name.
    return "?";
}
}  // namespace

std::string MapFieldTable(const std::vector<SMapField>& fields) {
    // One row per level, member and rule; the records that hold it listed in the order met.
    struct SRow {
        // Points into the caller's list, which does not change during the call, so the pointers
        // stay good while the rows are built.
        const SMapField* field;
        std::vector<std::string> records;
    };
    std::vector<SRow> rows;
    std::map<std::string, size_t> byKey;
    for (const SMapField& field : fields) {
        if (!field.IsNumber()) continue;
        const std::string key =
            field.level + " / " + field.member + " / " + field.rule.range + " / " + field.rule.answer;
        // The map holds row numbers and not pointers, because the vector may move its rows as it
        // grows. If the key is new, rows.size() is the number the row gets from the push_back
        // below.
        auto [it, added] = byKey.emplace(key, rows.size());
        if (added) rows.push_back({&field, {}});
        std::vector<std::string>& records = rows[it->second].records;
        if (std::find(records.begin(), records.end(), field.record) == records.end())
            records.push_back(field.record);
    }
    std::string table =
        "| record | level | member | type | range | outside the range |\n|---|---|---|---|---|---|\n";
    for (const SRow& row : rows) {
        std::string records;
        for (const std::string& record : row.records) records += (records.empty() ? "" : ", ") + record;
        const SMapField& f = *row.field;
        table += "| " + records + " | " + f.level + " | " + f.member + " | " + TypeName(f.type) + " | " +
                 f.rule.range + " | " + f.rule.answer + " |\n";
    }
    return table;
}

std::string MapFieldDifferences(const FmtCnkFile& fileA, const std::vector<SMapField>& a,
                                const FmtCnkFile& fileB, const std::vector<SMapField>& b,
                                const std::vector<size_t>& ignored) {
    std::string out;
    if (a.size() != b.size())
        out += std::to_string(a.size()) + " fields / " + std::to_string(b.size()) + "\n";
    // The positions left out apply to both lists at once: field i is compared with field i, so the
    // lists have to be laid out alike up to there.
    const std::set<size_t> skip(ignored.begin(), ignored.end());
    size_t shown = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < 8; ++i) {
        const SMapField &x = a[i], &y = b[i];
        if (skip.count(i)) continue;
        // Once key or size differ, the lists no longer run side by side and later lines would mean
        // nothing, so the comparison ends. A text of another length shows twice: first its length
        // as a number, then here.
        if (x.Key() != y.Key() || x.size != y.size) {
            out += "field " + std::to_string(i) + ": " + x.Where() + " / " + y.Where() + "\n";
            ++shown;
            break;
        }
        const std::string& px = fileA.chunks[x.chunkIndex].payload;
        const std::string& py = fileB.chunks[y.chunkIndex].payload;
        // Compares the stored bytes and not the numbers, so 0.0 and -0.0 differ, while a NaN
        // equals one with the same bits.
        if (px.compare(x.at, x.size, py, y.at, y.size) == 0) continue;
        out += x.Where();
        if (x.IsNumber()) {
            // Starts from zero because one- and two-byte fields fill only part of the word. Signed
            // numbers are printed as their raw bits: an i8 of -1 shows as 255.
            uint32_t vx = 0, vy = 0;
            std::memcpy(&vx, px.data() + x.at, x.size);
            std::memcpy(&vy, py.data() + y.at, y.size);
            if (x.type == EMapFieldType::F32) {
                out += ": " + std::to_string(FloatOf(vx)) + " / " + std::to_string(FloatOf(vy));
            } else {
                out += ": " + std::to_string(vx) + " / " + std::to_string(vy);
            }
        }
        out += "\n";
        ++shown;
    }
    return out;
}

std::map<std::string, std::string> MapKeptEntries(const FmtCnkFile& file,
                                                  const std::vector<SMapField>& fields,
                                                  const std::function<bool(const SMapField&)>& mine,
                                                  std::vector<size_t>& rest) {
    std::map<std::string, std::string> kept;
    std::string firstMember, key, value;
    bool lastWins = false, open = false;
    auto close = [&] {
        // Plays out what a load keeps of repeated keys: a later entry replaces the earlier one
        // only with lastWins, otherwise the first stays. The key names no record, so entries of
        // different records that `mine` selects together share one set of keys.
        if (open && (lastWins || !kept.count(key))) kept[key] = value;
        key.clear(), value.clear(), open = false;
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const SMapField& f = fields[i];
        const bool selected = mine(f);
        // A count belongs to a keyed list only if a selected keyed field of the same level comes
        // right after it. The count of an empty list has no such neighbour and goes to `rest`.
        const bool count = selected && f.rule.outside == EMapFieldAnswer::Count && i + 1 < fields.size() &&
                           fields[i + 1].rule.keyed && fields[i + 1].level == f.level && mine(fields[i + 1]);
        if (!selected || !(f.rule.keyed || count)) {
            // Given back as positions in `fields`, for the caller to compare by other means. The
            // count of a keyed list is in neither result, so stored duplicates alone make no
            // difference.
            rest.push_back(i);
            continue;
        }
        if (count) {
            close();
            // The member that opens the list marks where an entry starts: for relations each
            // "relation team a" closes the entry before it.
            firstMember = fields[i + 1].member;
            continue;
        }
        if (f.member == firstMember) close();
        open = true;
        lastWins = f.rule.lastWins;
        (f.rule.key ? key : value) += f.member + "=" + file.chunks[f.chunkIndex].payload.substr(f.at, f.size);
    }
    // No further entry follows to close the last one, so it has to be stored here.
    close();
    return kept;
}

std::vector<SMapRecord> MapOlderTeamRecords(const FmtCnkFile& file) {
    std::vector<SMapRecord> older;
    for (const uint16_t id : {9000, 1014}) {
        // The first chunk of the id is the one a load reads.
        const auto chunk = std::find_if(file.chunks.begin(), file.chunks.end(),
                                        [id](const FmtCnkReadChunk& c) { return c.id == id; });
        if (chunk == file.chunks.end()) continue;
        const FmtCnkFile one{file.header, {*chunk}};
        std::vector<SMapField> fields;
        try {
            // The lone chunk makes the instance numbers start at 0, and bytes after its records
            // are accepted, since a load reading by count passes over them. A chunk that cannot be
            // read names no records at all.
            fields = ReadMapFields(one, -1, false);
        } catch (const std::exception&) {
            continue;
        }
        for (const SMapField& field : fields) {
            if (field.member != "version" || (field.record != "team setup" && field.record != "team manager"))
                continue;
            const SMapRecord record{field.record, field.instance};
            // The offset is within the payload, so the version byte can be read back directly; 1
            // and 2 are the versions without colours. A setup whose own version and team manager's
            // version are both old is named once only.
            if (uint8_t(one.chunks[0].payload[field.at]) <= 2 &&
                std::find(older.begin(), older.end(), record) == older.end())
                older.push_back(record);
        }
    }
    return older;
}

std::string MapSaveDifferences(const std::string& first, const std::string& second,
                               const std::vector<SMapRecord>& passedOver) {
    FmtCnkFile a, b;
    std::vector<SMapField> fa, fb;
    try {
        a = FmtCnkReadFile(first);
        b = FmtCnkReadFile(second);
        fa = MapFields(a);
        fb = MapFields(b);
    } catch (const std::exception& e) {
        // A file that cannot be read gives a text as well, so an empty result means that both
        // files were read and no difference was found.
        return std::string("a save does not read as a map: ") + e.what() + "\n";
    }
    auto kept = [&passedOver](std::vector<SMapField>& fields) {
        // Drops whole records by name and instance from both lists, so that what remains still
        // lines up by position. The chunks stay untouched, as the fields' chunkIndex and offsets
        // point into them.
        std::erase_if(fields, [&passedOver](const SMapField& f) {
            return std::find(passedOver.begin(), passedOver.end(), SMapRecord{f.record, f.instance}) !=
                   passedOver.end();
        });
    };
    kept(fa);
    kept(fb);
    std::string out;
    if (a.chunks.size() != b.chunks.size())
        out += std::to_string(a.chunks.size()) + " chunks / " + std::to_string(b.chunks.size()) + "\n";
    return out + MapFieldDifferences(a, fa, b, fb);
}
