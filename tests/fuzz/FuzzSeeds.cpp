/*
 * Builds the seed inputs of the fuzz targets in memory and hands them out by target name.
 * FuzzSeeds picks a builder, which returns named byte strings; many start with a selector byte
 * that tells the target which reader or mode gets the rest. Builders that need a live world share
 * process-wide singletons (ids, world, AI data store, script host), so they save into a memory
 * stream and tear the world down before they return. Larger results are raw material for others:
 * NewMap feeds the map, chunk and AI seeds, the script record and action seeds feed the transition
 * lists, and the RPG data feeds the player records of the save game.
 */
#include <stb_image_write.h>

#include <functional>
#include <map>
#include <optional>

#include "AiActivityFactory.h"
#include "AiChiefsServices.h"
#include "AiClan.h"
#include "AiClanConfig.h"
#include "AiDataStore.h"
#include "AiGroup.h"
#include "BaseMemoryStream.h"
#include "CnkFileOutput.h"
#include "DrwAtmosphere.h"
#include "DrwClouds.h"
#include "DspStdMaterials.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FmtDdsFile.h"
#include "FmtDrsFile.h"
#include "FmtEffectFile.h"
#include "FmtFontFile.h"
#include "FmtImageFile.h"
#include "FmtMaterialRecord.h"
#include "FmtPakFile.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FmtSkaFile.h"
#include "FmtTreeKitFile.h"
#include "FuzzTargets.h"
#include "GdAbilityBase.h"
#include "GdAbilityFactory.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPortal.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCombatChains.h"
#include "GdEntityArea.h"
#include "GdEntityImpostor.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdEntityFactory.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobChainCollectResource.h"
#include "GdJobManager.h"
#include "GdJobsAttack.h"
#include "GdJobsBasic.h"
#include "GdJobsCast.h"
#include "GdJobsDeath.h"
#include "GdJobsFreeze.h"
#include "GdJobsInteraction.h"
#include "GdMain.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerBase.h"
#include "GdPlayerKit.h"
#include "GdPortalPoint.h"
#include "GdScriptGroup.h"
#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileRockBullet.h"
#include "GdSpellACEffect.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellCharm.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GdSpellFireStorm.h"
#include "GdSpellPeaceEffect.h"
#include "GdSpellSilenceEffect.h"
#include "GdSpellStrikeProcs.h"
#include "GdSpellSummonEffects.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "GdWater.h"
#include "GdWayPointManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoAABox.h"
#include "GeoHeightField.h"
#include "GeoSphere.h"
#include "GtAttack.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "RPGData.h"
#include "RPGInventory.h"
#include "RPGScriptData.h"
#include "RPGSpellBase.h"
#include "ResMain.h"
#include "SampleData.h"
#include "ScriptAction.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsAi.h"
#include "ScriptActionsCamera.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsDialog.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsFigure.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsPlayerTeam.h"
#include "ScriptActionsSpawn.h"
#include "ScriptActionsTutorial.h"
#include "ScriptActionsValue.h"
#include "ScriptActionsWorld.h"
#include "ScriptCondition.h"
#include "ScriptConditionLoaders.h"
#include "ScriptConditionsDialog.h"
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsTutorial.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptServices.h"
#include "ScriptStateMachine.h"
#include "TestResDatabase.h"
#include "TestSoundFiles.h"
#include "TestTakFile.h"
#include "TestTempDir.h"
#include "TestWaterParametersFile.h"
#include "VisLitConfig.h"

// Seeds are small valid files of each reader, made by the program's own writers where it has them and by
// tools/formats and tests/support where it only reads the format; some are files of the sample data root.
namespace {

// Copies with an explicit length, so zero bytes in the middle survive, and the result owns its
// memory and outlives the stream it came from.
std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The selector is one raw byte, not a digit: Selected(1, "ab") gives the three bytes 01 61 62.
// Values from 128 up are passed as char(128) and the like, which yields byte 0x80 whether char is
// signed or not; code that uses the byte as a number has to go through an unsigned type first.
std::string Selected(char selector, const std::string& bytes) { return std::string(1, selector) + bytes; }

// Makes a picture whose texels follow from their index alone, so the same size gives the same
// bytes in each run and the seeds built on it stay equal to the committed files.
FmtImage Pattern(uint32_t width, uint32_t height) {
    FmtImage image{width, height, {}};
    // The casts to a byte wrap. Texel 40, for example, gets 280 - 256 = 24, then 120, 215 and 168;
    // alpha reaches 0 at texel 128. The four channels step differently, so neighbouring texels and
    // channels are not alike, and the pattern starts again after 256 texels.
    for (uint32_t i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i), uint8_t(128 + i)});
    return image;
}

// An 18-byte TGA header claiming a huge picture and holding none of it.
std::string HugeTgaHeader(uint32_t side) {
    // The side is cut to 16 bits further down, the width of the size fields in a TGA header, so
    // 65535 is the largest claim this can make.
    FmtBlobWriter w;
    // The fields add up to the 18 bytes of the header: no id text, no colour map, type 2
    // (uncompressed true colour), a zero colour map description and origin, width, height, 32 bits
    // per texel and 8 alpha bits. With side 16384 a reader that trusts it would want 16384 x 16384
    // x 4 bytes, which is 1 GiB, for a file of 18 bytes.
    w.U8(0).U8(0).U8(2).U16(0).U16(0).U8(0).U16(0).U16(0).U16(uint16_t(side)).U16(uint16_t(side)).U8(32).U8(8);
    return w.Data();
}

// A file a part of the sample data root writes (loose or into the archive).
std::string SampleRootFile(void (*write)(CSampleRoot&), const std::string& relative) {
    // Declared before the root that works below its path, so it is destroyed after the root.
    TestTempDir dir;
    CSampleRoot root(dir.Path());
    write(root);
    // The archive's files are searched before the loose ones, because a part may write its file
    // into either place and the caller names only the path. A path present in both would come from
    // the archive.
    for (const auto& [path, bytes] : root.Packed())
        if (path == relative) return bytes;
    // Reached only when no packed file has the path; a file that was not written at all is left to
    // this call to report.
    return root.Read(relative);
}

// The sample map with what making it reads: the database, the tables (the waterfall's definition), the meshes
// (the buildings' shapes) and the AI's files.
void SampleWriteMapWithItsData(CSampleRoot& root) {
    // The map has to come last: making it reads what the four writes before it leave in the root.
    SampleWriteDatabase(root);
    SampleWriteTables(root);
    SampleWriteMeshes(root);
    SampleWriteScripts(root);
    SampleWriteMap(root);
}

// Both seeds carry the same data after a leading program of 16 bytes: once the values 0 to 15 in
// order, once sixteen times the value 4. The same bytes are thus read as a mix of types and as a
// run of one type.
std::vector<SFuzzSeed> StreamSeeds() {
    FmtBlobWriter w;
    w.U8(1).U16(2).U32(3).F32(4.5f).Str("text").WStr(u"wide").Str("sub");
    // The length 16 is needed because the literal starts with a zero byte; without it the string
    // would end before its first character and the program would be empty.
    const std::string program("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16);
    return {{"typed", program + w.Data()}, {"strings", std::string(16, '\x04') + w.Data()}};
}

// One archive with two files, one of them in nested folders, and one without files, so the reader
// also meets an empty directory.
std::vector<SFuzzSeed> PakSeeds() {
    return {{"two_files", FmtPakWriter().AddFile("base\\texture\\grass.dds", "grass").AddFile("base\\a.txt", "a").Build()},
            {"empty", FmtPakWriter().Build()}};
}

std::vector<SFuzzSeed> ChunkSeeds() {
    // The values stand in the order id, key, version, payload and packed flag, the order in which
    // OlderAiChunkMap fills them from a chunk it has read. This one is stored as it is, with key 0
    // and version 2.
    FmtCnkChunk plain{1000, 0, 2, "payload", false, {}, {}, {}};
    // Sixty-four equal letters, so packing the payload has something to gain; key 3 and version 1
    // differ from the plain chunk's, so a reader that mixes the two fields up gives a different
    // result.
    FmtCnkChunk packed{1001, 3, 1, std::string(64, 'x'), true, {}, {}, {}};
    FmtCnkFileHeader old;
    // Only the format number is lowered; the plain chunk in the file is the same one the format 3
    // seed starts with, which leaves the container layout as the difference.
    old.format = 2;
    // The format 3 file ends in a chunk left at its defaults, after a plain and a packed one.
    return {{"format3", FmtCnkWriteFile({}, {plain, packed, FmtCnkChunk{}})},
            {"format2", FmtCnkWriteFile(old, {plain})}};
}

// The field comes from the program's own class and writer, so the seed follows the layout the
// program writes today. A change of that layout changes these bytes, and the committed file has to
// be written anew.
std::vector<SFuzzSeed> HeightFieldSeeds() {
    CGeoHeightField field(4, 4);
    // The levels are brought up to date before the field goes out, so that the writer does not
    // meet them as the constructor left them.
    field.UpdateLevels();
    CBaseMemoryStreamOutput out;
    field.Write(out);
    return {{"field_4x4", Bytes(out)}};
}

// The records share the id 7, so one id is found in each of the tables and a look-up from one
// table into another has something to hit. Fields not set here keep the defaults of the record
// types.
std::vector<SFuzzSeed> DatabaseSeeds() {
    FmtSkillRecord skill;
    skill.id = 7;
    FmtSpellRecord spell;
    spell.id = 7;
    FmtObject object;
    object.id = 7;
    FmtRace race;
    race.id = 7;
    FmtResource resource;
    resource.id = 7;
    FmtHeadRecord head;
    head.id = 7;
    FmtUnitBase hero;
    hero.number = 7;
    // Kind 3 goes with the hero part that is appended to this base record below; the two have to
    // be changed together.
    hero.kind = 3;
    // Each entry gives a table's chunk id, its version, its records and a flag. The flag is set on
    // the spell table alone, so both of its values occur in one file.
    const std::string gameData = FmtResWriteFile({
        {9027, 2, {FmtBlob(skill)}, false},
        {9002, 2, {FmtBlob(spell)}, true},
        {9014, 2, {FmtBlob(object)}, false},
        {9004, 1, {FmtBlob(race)}, false},
        {9015, 2, {FmtBlob(resource)}, false},
        {9013, 1, {FmtBlob(head)}, false},
        {9049, 1, {FmtBlob(hero, FmtUnitHeroPart{})}, false},
        {9012, 2, {FmtBlob(FmtXPEntry{7, 1000})}, false},
    });
    // The language file uses chunk id 9049 as the game data does, but here it holds texts and
    // there unit records. The one entry gives the description and the name of id 7.
    const std::string language = FmtResWriteFile({{9049, 1, {FmtResTextEntry(7, {u"desc", u"name"})}, false}});
    // Selectors 0 to 5 name the reader: game data, language file, base values, ability parameters,
    // language XML and projectile positions. The two binary files are read by 0 and 1, the rest is
    // XML text. The ability seed's spell id of 70000 does not fit 16 bits, so a reader that
    // narrows it shows up.
    return {
        {"gamedata", Selected(0, gameData)},
        {"language", Selected(1, language)},
        {"base_values",
         Selected(2,
                  "<GdBaseValues><JobData><Job id=\"1\" duration=\"250\"/></JobData><WalkSpeeds>"
                  "<WalkType name=\"normal\" speedwalk=\"1.5\" speedrun=\"3\" acceleration=\"0.5\"/>"
                  "</WalkSpeeds></GdBaseValues>")},
        {"ability_parameters",
         Selected(
             3,
             "<AbilityParameters><AbilityRegeneration><RegenerationParameter abilityid=\"11\" "
             "ManaValue=\"50\" HealthValue=\"19\"/></AbilityRegeneration><AbilityHitback>"
             "<HitbackParameter abilityid=\"15\" spellid=\"70000\"/></AbilityHitback></AbilityParameters>")},
        {"language_xml", Selected(4, "<Language name=\"english\"/>")},
        {"projectile_positions",
         Selected(5, SampleRootFile(SampleWriteTables, "base/data/projectileStartPositions.xml"))},
        // Attributes an element lacks come from the one before; a race past a byte; another element between.
        {"projectile_inherited",
         Selected(5,
                  "<projectileStartPositionsTable><position race=\"1\" type=\"2\" isFemale=\"0\" x=\"1\" "
                  "y=\"2\" z=\"3\"/><position isFemale=\"1\" z=\"9\"/><other race=\"6\"/><position "
                  "race=\"300\" x=\"nan\"/></projectileStartPositionsTable>")},
    };
}

// A new map whose one clan has every part of its AI configuration set.
std::string NewMap() {
    // The services are installed before the editor's map is made and before the AI data store is
    // used below; NewMap does this itself, so it can be called first in a process or again after
    // another builder.
    AiChiefsInstallServices();
    ScriptInstallServices();
    // Declared outside the block, because the bytes are taken after the map and the writer inside
    // it are gone.
    CBaseMemoryStreamOutput file;
    {
        // The map gets the trigger's address, so the trigger is declared first and is destroyed
        // after the map.
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, 64, 64, 0);
        CAiClanConfig clan;
        // Pairs of a parameter number and its value. Gaps between the numbers 0, 5 and 10 keep the
        // list from being a plain run.
        clan.Parameters = {{0, 3}, {5, 1}, {10, 100}};
        // The same enemy stands in the list twice, so the seed shows a reader a repeated name.
        clan.Enemies = {"pl_player", "pl_player"};
        clan.TechTree = {{122, 0}, {7, 1}};
        clan.UnitUpgradeTechTree = {12};
        clan.MilitaryOnlyUnits = {69, 83};
        // Has to be in the store before SaveMap runs, since the map's AI chunk is what
        // AiChunkSeeds and OlderAiChunkMap later look for in the file.
        IGdAiDataStore::Get().SetClanConfig("pl_clan", clan);
        CCnkFileOutput writer(&file, 1, 1, true);
        // Mode 1 writes the map form of the records; mode 2 is the save-game form, as
        // FuzzFigureWorldSaveGame uses it.
        map.SaveMap(writer, 1);
    }
    // Called once the block has closed, so the map, its trigger and the chunk writer are destroyed
    // before the world is. Left out, this world would still stand when the next builder makes its
    // own.
    FuzzDestroyWorld();
    return Bytes(file);
}

// A chunk file holding only the map information, whose minimap is a TGA header claiming 23000 x 23000
// texels: the input that once made the map reader allocate over 4 GB.
std::string HugeMinimapMap() {
    // The fields of the map information up to the picture that follows them. The last value, 18,
    // is the byte length of the TGA header appended below.
    FmtBlobWriter info;
    info.U8(1).U32(0).Str("").Str("").Str("").U32(0).U32(30).U32(18);
    // The record itself is consistent: what is false is only the size inside the picture's header.
    // At four bytes a texel, 23000 x 23000 would be about 2.1 GB. The chunk is written packed.
    FmtCnkChunk chunk{9010, 0, 1, info.Data() + HugeTgaHeader(23000), true, {}, {}, {}};
    return FmtCnkWriteFile({}, {chunk});
}

// The new map with its chunk 3000 in the older layout: one clan with a parameter, an enemy and a tech pair.
std::string OlderAiChunkMap() {
    // Starts from a current map file and rewrites it chunk by chunk, so what differs from NewMap
    // is chunk 3000 and not the rest of the map's content.
    const FmtCnkFile map = FmtCnkReadFile(NewMap());
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& read : map.chunks) {
        // Id, key, version and payload are carried over; the packed flag is set for each chunk,
        // whatever the map's own writer chose.
        FmtCnkChunk chunk{read.id, read.key, read.version, read.payload, true, {}, {}, {}};
        // The older layout has no leading version byte in its payload; the chunk's version field,
        // set to 3000, is what tells it from the present one. A map without this chunk would come
        // out unchanged.
        if (read.id == 3000) {
            chunk.version = 3000;
            // Reads as: one clan, its name, one parameter (4 with value 2), one enemy, one tech
            // pair (122, 0). Each list is led by a 32-bit count.
            chunk.payload = FmtBlobWriter().U32(1).Str("pl_clan").U32(1).I32(4).I32(2).U32(1).Str("pl_player")
                                .U32(1).I32(122).I32(0).Data();
        }
        chunks.push_back(chunk);
    }
    // The header of the map that was read is kept, so the container format stays the one the
    // program's writer chose.
    return FmtCnkWriteFile(map.header, chunks);
}

// A new map with two computer clans, tagged as the script and the clan panel name them, one configured.
std::string TwoClanMap() {
    // Follows the same course as NewMap: install the services, build inside a block, save in mode
    // 1, tear the world down after the block.
    AiChiefsInstallServices();
    ScriptInstallServices();
    CBaseMemoryStreamOutput file;
    {
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, 64, 64, 0);
        CAiClanConfig config;
        config.Parameters = {{4, 10}, {5, 0}};
        // Only the first of the two clans gets a configuration; the second goes into the file with
        // none, so a map holds both cases.
        IGdAiDataStore::Get().SetClanConfig("pl_clan", config);
        // The bytes of a clan's map record, starting with the entity category. Both clans are made
        // from it, so they differ in their tag and not in their record.
        const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
        for (const char* tag : {"pl_clan", "pl_clan_two"}) {
            // The stream is made anew in each round, so each clan is read from the start of the
            // record.
            CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
            CGdEntity* clan = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false);
            // The pointer is not kept: the aspect is given the clan it belongs to, and nothing in
            // this function deletes it. The tag is what the configuration set above is matched by.
            new CGdAspectNPCTag(*clan, tag);
        }
        CCnkFileOutput writer(&file, 1, 1, true);
        map.SaveMap(writer, 1);
    }
    // As in NewMap, the world goes only after the map and the writer; the file's bytes are
    // independent of it by then.
    FuzzDestroyWorld();
    return Bytes(file);
}

std::vector<SFuzzSeed> MapSeeds() {
    // The elements of a braced list are made from left to right, so each builder has torn its
    // world down before the next one makes its own. The name huge_minimap_header is also used by
    // the replay test, which opens that file in the corpus.
    return {{"new_map_64", NewMap()},
            {"huge_minimap_header", HugeMinimapMap()},
            {"older_ai_chunk", OlderAiChunkMap()},
            {"two_clans", TwoClanMap()}};
}

// Chunk 3000 payloads (selector: bit 0 save game, bit 1 older layout).
std::vector<SFuzzSeed> AiChunkSeeds() {
    // A real map supplies the clan record, so this seed follows the program's writer, while the
    // older and mixed layouts below are spelled out by hand.
    const FmtCnkFile map = FmtCnkReadFile(NewMap());
    std::string clans;
    // Drops the payload's first byte, the version, so that the seeds below can put their own
    // beginning before the clan list. If the map had no chunk 3000 the string would stay empty.
    for (const FmtCnkReadChunk& chunk : map.chunks)
        if (chunk.id == 3000) clans = chunk.payload.substr(1);
    // Two clans, "b" before "a", so the names do not arrive in sorted order. The first has one
    // parameter (4, 2), the enemy "x" twice and the tech pair (7, 1); the second has three empty
    // lists.
    const std::string older = FmtBlobWriter().U32(2).Str("b").U32(1).I32(4).I32(2).U32(2).Str("x").Str("x")
                                  .U32(1).I32(7).I32(1).Str("a").U32(0).U32(0).U32(0).Data();
    // A record of version 1 (no unit-upgrade exclusions) before one of an unknown version.
    const std::string mixed = FmtBlobWriter().U8(1).U32(2).Str("one").U8(1).U32(1).I32(0).I32(5).U32(0).U32(0)
                                  .U32(1).I32(69).Str("odd").U8(7).U32(0).Data();
    // The map form puts only the version byte before the clans, the save-game form the version and
    // four more bytes. That prefix needs its length of 5, because it holds zeros and would
    // otherwise end after the first byte. In record_versions the second clan carries version 7
    // behind a clan the reader does know.
    return {
        {"map_clan", Selected(0, "\x01" + clans)},
        {"savegame_clan", Selected(1, std::string("\x01\x00\x00\x00\x00", 5) + clans)},
        {"older_layout", Selected(2, older)},
        {"record_versions", Selected(0, mixed)},
    };
}

// The payloads are written by hand, since the cases of interest are counts and versions that do
// not suit the grid, and a writer would not produce those.
std::vector<SFuzzSeed> AiInfluenceSeeds() {
    // A 2 × 2 grid (selector 2 or 3): the map's version, the store's version, the cell count, the cells.
    const std::string kept = FmtBlobWriter().U8(1).U8(1).U32(4).U32(0).U32(3).U32(0x10005).U32(0xFFFF).Data();
    // Selectors 2 and 3 differ in bit 0 and give the same bytes once to the hostile and once to
    // the friendly map. The short and the long seed hold exactly as many cells as their count
    // says, 2 and 3, so it is the grid that the count disagrees with and not the data. The last
    // seed has store version 2 and ends after its count.
    return {
        {"friendly_kept", Selected(3, kept)},
        {"hostile_kept", Selected(2, kept)},
        {"short_count", Selected(15, FmtBlobWriter().U8(1).U8(1).U32(2).U32(7).U32(8).Data())},
        {"long_count", Selected(1, FmtBlobWriter().U8(1).U8(1).U32(3).U32(1).U32(2).U32(3).Data())},
        {"other_versions", Selected(3, FmtBlobWriter().U8(1).U8(2).U32(4).Data())},
    };
}

// Clan records (selector bit 0: blackboard, bits 1-3 its race).
std::vector<SFuzzSeed> AiClanRecordsSeeds() {
    // A whole personality record, also used inside clan_v4. Fractions are written as bit patterns
    // with U32: 0x3F400000 is 0.75 when read as a 32-bit float.
    const std::string personality = FmtBlobWriter().U8(1).Str("Orcs").U32(0x3F400000).U32(2).U32(1).U32(4).U32(700)
                                        .U32(3).U32(2).U32(0).U32(701).U32(2).U32(1).U32(22).U32(0).U32(900)
                                        .U32(12).U32(1).U32(40).U32(2).U32(7).U32(41).Data();
    // Returns the writer and not its bytes, so callers end the call with Data(). The versions 2 to
    // 5 of the blackboard share these first fields and differ in what follows.
    const auto head = [](uint8_t version) { return FmtBlobWriter().U8(version).U32(4000).U32(3); };
    // The blackboard seeds are put together from the parts defined here. Version 5 is head,
    // places, junctions, tail and table. Version 4 has the old tail in place of the table, version
    // 3 also lacks the places, and version 2 has two skipped blocks between the junctions and the
    // tail. A change to one part changes the seeds of several versions.
    const std::string tail = FmtBlobWriter().U32(1).U32(1).U32(30).U32(1).U32(5).U32(70).U32(1).U32(2).U32(9)
                                 .U32(1).U32(4).U32(2).U32(3900).Data();
    const std::string junctions = FmtBlobWriter().U32(2).U32(0).U32(1).U32(3).U32(0).Data();
    // One place. Its two words are 10.5 and 7.0 when read as 32-bit floats.
    const std::string places = FmtBlobWriter().U32(1).U32(0x41280000).U32(0x40E00000).Data();
    const std::string table = FmtBlobWriter().U32(2).U32(77).U8(1).U32(1).U32(5).U32(2).U32(300).U32(301)
                                  .U32(78).U8(2).Data();
    // Ends the blackboards of versions 4, 3 and 2; version 5 ends in the table instead.
    const std::string oldTail = FmtBlobWriter().U32(11).U32(12).U32(13).U32(14).U32(1).U32(1).U32(2).Data();
    // Written twice in a row in the version 2 seed, before the tail.
    const std::string skipped = FmtBlobWriter().U32(1).U32(1).U32(1).U32(0).Data();
    // Version 2 and a count of 2, then two entries of a byte and five 32-bit values each. The
    // second entry holds 0xFFFFFFFF, which is -1 to a signed reader. The contractor, military
    // version 1 and building production seeds embed the same bytes, so an edit here reaches those
    // as well.
    const std::string flatTree = FmtBlobWriter().U8(2).U32(2).U8(1).U32(120).U32(0).U32(1000005).U32(2).U32(1)
                                     .U8(1).U32(12).U32(1).U32(0xFFFFFFFF).U32(0).U32(0).Data();
    // Shared by the branching tech tree, the military contractor of version 3 and the building
    // production. Its parts carry no lengths, so a value added or dropped in the middle shifts
    // whatever follows it, in those records too.
    const std::string branching = FmtBlobWriter().U8(1).U32(2).U8(1).U32(130).U32(0).U32(1).U32(1).U32(0).U8(1)
                                      .U32(55).U8(1).U32(12).U32(1).U32(1).U32(0).U32(0).U8(0).U32(4).U8(0)
                                      .U8(1).U8(1).U32(5).U32(1).U32(12).U32(1).U8(1).U8(7).U32(0).U8(1).U8(2)
                                      .U32(4).I32(10).U32(2).U32(130).U32(0).U32(12).U32(1).Data();
    // A group's record after its entity part: version, clan, Size Group, activity kind.
    const auto groupHead = [](uint8_t version, uint32_t kind) {
        // The activity kind closes the head and decides which activity record the reader expects
        // next. The seeds therefore pass the same number here and to activityOf;
        // group_kind_unbuilt instead follows kind 5 with the do-nothing record of kind 1, and
        // kinds 0 and 17 are followed by the group's tail at once.
        return FmtBlobWriter().U8(version).U32(11).U32(0).U32(4000).U32(3).U32(kind).Data();
    };
    // The do-nothing activity, kind 1, in the same layout as activityOf gives, but with the word
    // 0x41200000, which is 10.0 as a float, where activityOf writes 0.
    const std::string activity =
        FmtBlobWriter().U8(1).I32(1).U32(11).U32(0).U32(4000).U32(0x41200000).U32(0).U32(30).Data();
    const auto activityOf = [](int32_t kind) {
        // Only the kind varies. What a given activity adds of its own comes after this record and
        // before the group's tail.
        return FmtBlobWriter().U8(1).I32(kind).U32(11).U32(0).U32(4000).U32(0).U32(0).U32(30).Data();
    };
    // Two figure ids, led by their count, then three numbers and a byte. Groups of version 3 have
    // one more 32-bit value after it, which the seeds append themselves; version 1 ends here.
    const std::string groupTail = FmtBlobWriter().U32(2).U32(901).U32(902).I32(3).I32(1).I32(1).U8(2).Data();
    // Writes the listed values in order, without a count before them; where a list needs one, the
    // count is its first value.
    const auto U32s = [](std::initializer_list<uint32_t> values) {
        FmtBlobWriter w;
        for (uint32_t value : values) w.U32(value);
        return w.Data();
    };
    // A record that is just its version byte, or the start of one whose values the caller adds
    // with U32s.
    const auto own = [](uint8_t version) { return FmtBlobWriter().U8(version).Data(); };
    // An attack's own record: enemy, position, found, go home, (arrival step,) (way-points).
    const auto attack = [](uint8_t version) {
        FmtBlobWriter w;
        // The part that the three versions share: 1 byte of version and seven values of 4 bytes,
        // 29 bytes in all.
        w.U8(version).U32(1).U32(0).U32(903).F32(40.0f).F32(50.0f).U32(1).U32(1);
        // The step of version 3 stands before the way-points of version 2, so this test comes
        // first although its version is the later one. With it, version 3 has 29 + 4 + 20 = 53
        // bytes and version 2 has 49.
        if (version >= 3) w.U32(120);
        // A count of two way-points, then their two coordinates each: 4 + 16 = 20 bytes.
        if (version >= 2) w.U32(2).F32(10.0f).F32(12.0f).F32(40.0f).F32(50.0f);
        return w.Data();
    };
    // The chief seeds begin with these bytes, which are the same as the payload of the
    // group_factory seed.
    const std::string chiefFactory = FmtBlobWriter().U8(1).U32(14).U32(0).U32(77).Data();
    // With bit 0 set and no higher family bit, bits 1 to 3 are the race: selector 3 is race 1, 11
    // is race 5 and 13 is race 6. Higher values name the family: 16 a clan, 32 to 50 the
    // production records, 64 and 65 groups and their factory, 128 to 130 the chiefs. The words
    // 0x43000000 after a clan's name are 128.0, the unset home that FuzzSavedPlayerRecord writes
    // with F32.
    return {
        {"personality", Selected(0, personality)},
        {"personality_other_version", Selected(0, FmtBlobWriter().U8(2).Str("x").Data())},
        {"blackboard_v5", Selected(3, head(5).Data() + places + junctions + tail + table)},
        {"blackboard_v4", Selected(11, head(4).Data() + places + junctions + tail + oldTail)},
        {"blackboard_v3", Selected(13, head(3).Data() + junctions + tail + oldTail)},
        {"blackboard_v2", Selected(1, head(2).Data() + junctions + skipped + skipped + tail + oldTail)},
        // The clan's own record: version 4 with a personality and a friendly map, version 3 with the maps'
        // flags only, another version, and one that announces a chief.
        {"clan_v4", Selected(16, FmtBlobWriter().U8(4).U32(0).U32(0).U32(1).Data() + personality +
                                     FmtBlobWriter().U32(0).U32(1).U8(1).U8(1).U32(4).U32(1).U32(2).U32(3).U32(4)
                                         .U32(0).Str("Orcs").U32(0x43000000).U32(0x43000000).I32(3).I32(2).Data())},
        {"clan_v3", Selected(16, FmtBlobWriter().U8(3).U32(0).U32(0).U32(1).U32(1).U32(0).U32(0)
                                     .Str("Elves").U32(0).U32(0).I32(10).I32(3).Data())},
        {"clan_other_version", Selected(16, FmtBlobWriter().U8(5).U32(1).Data())},
        {"clan_chief", Selected(16, FmtBlobWriter().U8(4).U32(1).U32(0).Data())},
        // The production's records: flat trees of versions 2 and 1, a branching tree with every trunk form,
        // contractors of record versions 2 and 1.
        {"techtree_v2", Selected(32, flatTree)},
        {"techtree_v1", Selected(32, FmtBlobWriter().U8(1).U32(1).U32(7).U32(1).U32(8).U32(9).U32(10).Data())},
        {"techtree_branching", Selected(34, branching)},
        {"contractor_resource", Selected(36, FmtBlobWriter().U8(2).U32(1).U32(0).U32(2).U8(2).Data() + flatTree)},
        {"contractor_defense_v1", Selected(38, FmtBlobWriter().U8(1).U32(3).U32(1).U32(3).Data() + flatTree +
                                                   FmtBlobWriter().U8(2).Data())},
        // Military contractors: version 3 with a branching tree, the older layouts 2 and 1.
        {"military_v3", Selected(40, FmtBlobWriter().U8(2).U32(1).U32(0).U32(1).U8(3).U32(2).Data() + branching)},
        {"military_v2", Selected(40, FmtBlobWriter().U8(2).U32(0).U32(0).U32(0).U8(2).U32(1).U32(3).U32(4).U32(1)
                                         .U32(7).U32(0).U32(1).U32(8).U32(1).U32(5).Data())},
        {"military_v1", Selected(40, FmtBlobWriter().U8(1).U32(0).U32(0).U32(0).Data() + flatTree +
                                         FmtBlobWriter().U8(1).U32(0).U32(1).U32(3).U32(4).U32(0).U32(9).Data())},
        // Productions: the building production's order and its three contractors, the unit production of
        // record versions 2 and 1.
        {"production_building",
         Selected(48, FmtBlobWriter().U8(1).U32(2).U32(120).U32(0).U32(1).Data() +
                          FmtBlobWriter().U8(2).U32(1).U32(0).U32(2).U8(2).Data() + flatTree +
                          FmtBlobWriter().U8(2).U32(1).U32(0).U32(1).U8(3).U32(2).Data() + branching +
                          FmtBlobWriter().U8(2).U32(0).U32(0).U32(0).U8(2).Data() + flatTree)},
        {"production_unit_v2", Selected(50, FmtBlobWriter().U8(1).U32(1).U32(100).U32(9).U32(2).U8(2).U32(2)
                                                .U32(100).U32(3).U32(1).U32(300).U32(4).U32(0).U32(1).U32(300)
                                                .U32(1).U32(1).Data())},
        {"production_unit_v1", Selected(50, FmtBlobWriter().U8(0).U8(1).U32(1).U32(7).U32(8).U32(1).U32(100)
                                                .U32(3).U32(1).U32(0).U32(0).Data())},
        // Save-game groups (bit 6): version 3 and 1 with the do-nothing activity, an activity of another
        // version, kinds without a class or outside the family, another group version; the group factory.
        {"group_v3", Selected(64, groupHead(3, 1) + activity + groupTail + FmtBlobWriter().U32(1).Data())},
        {"group_v1", Selected(64, groupHead(1, 1) + activity + groupTail)},
        {"group_activity_v2", Selected(64, groupHead(3, 1) + FmtBlobWriter().U8(2).Data() + groupTail +
                                               FmtBlobWriter().U32(0).Data())},
        {"group_kind_unbuilt", Selected(64, groupHead(3, 5) + activity)},
        {"group_kind_0", Selected(64, groupHead(3, 0) + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_kind_17", Selected(64, groupHead(3, 17) + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_other_version", Selected(64, groupHead(2, 1))},
        // Groups with the scout (versions 4 and 1), aerial scout, patrol and repair activities.
        {"group_scout_v4", Selected(64, groupHead(3, 12) + activityOf(12) +
                                            FmtBlobWriter().U8(4).F32(20.0f).F32(30.0f).U32(2).U32(3).U32(1).U32(0)
                                                .Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_scout_v1", Selected(64, groupHead(3, 12) + activityOf(12) +
                                            FmtBlobWriter().U8(1).F32(20.0f).F32(30.0f).U32(7).U32(8).U32(9).U32(2)
                                                .U32(3).Data() + groupTail + FmtBlobWriter().U32(1).Data())},
        {"group_scout_aerial", Selected(64, groupHead(3, 13) + activityOf(13) +
                                                FmtBlobWriter().U8(1).F32(1.0f).F32(2.0f).U32(3).U32(4).U32(5).U32(6)
                                                    .U32(7).Data() + groupTail + FmtBlobWriter().U32(1).Data())},
        {"group_patrol", Selected(64, groupHead(3, 15) + activityOf(15) +
                                          FmtBlobWriter().U8(1).U32(1).U32(0).U32(2).F32(10.0f).F32(10.0f).F32(50.0f)
                                              .F32(10.0f).Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_repair", Selected(64, groupHead(3, 10) + activityOf(10) +
                                          FmtBlobWriter().U8(1).U32(2).U32(0).U32(903).U32(1).Data() + groupTail +
                                          FmtBlobWriter().U32(0).Data())},
        // Groups with the gathering (versions 4 and 1) and construction activities (normal, defense, resource
        // of versions 3 and 1).
        {"group_gather_v4", Selected(64, groupHead(3, 3) + activityOf(3) +
                                             FmtBlobWriter().U8(4).I32(4).F32(5.0f).F32(6.0f).U32(7).U32(8).U32(9)
                                                 .Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_gather_v1", Selected(64, groupHead(3, 3) + activityOf(3) +
                                             FmtBlobWriter().U8(1).I32(1).U32(2).U32(3).F32(5.0f).F32(6.0f).Data() +
                                             groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_construct_normal", Selected(64, groupHead(3, 8) + activityOf(8) +
                                                    FmtBlobWriter().U8(2).I32(120).U32(1).U32(2).U32(0).U32(70)
                                                        .F32(1.0f).F32(2.0f).F32(3.0f).U8(1).I32(2).I32(-1).I32(2)
                                                        .I32(4).Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_construct_defense_v1", Selected(64, groupHead(3, 7) + activityOf(7) +
                                                        FmtBlobWriter().U8(1).I32(138).U32(0).U32(0).U32(0).U32(0)
                                                            .Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_construct_resource_v3",
         Selected(64, groupHead(3, 6) + activityOf(6) +
                          FmtBlobWriter().U8(2).I32(777).U32(0).U32(0).U32(0).U32(0).F32(1.0f).F32(2.0f).F32(3.0f)
                              .U8(3).U32(7).F32(11.0f).F32(12.0f).F32(0.0f).U32(1).U32(8).U32(2).F32(1.5f).U32(3)
                              .U32(4).F32(0.5f).U32(5).U32(6).Data() + groupTail + FmtBlobWriter().U32(0).Data())},
        {"group_construct_resource_v1",
         Selected(64, groupHead(3, 6) + activityOf(6) +
                          FmtBlobWriter().U8(2).I32(777).U32(0).U32(0).U32(0).U32(0).F32(1.0f).F32(2.0f).F32(3.0f)
                              .U8(1).U32(9).U32(1).F32(2.5f).U32(1).U32(1).Data() + groupTail +
                          FmtBlobWriter().U32(0).Data())},
        {"group_factory", Selected(65, FmtBlobWriter().U8(1).U32(14).U32(0).U32(77).Data())},
        {"group_factory_other_version", Selected(65, FmtBlobWriter().U8(3).U32(14).Data())},
        // Groups with the attack family: the position attack with its way-points (record versions 3, 2 and 1),
        // the unit, thing and player attacks, the intruder attack (own versions 2 and 1), the attack on all,
        // the older attack.
        {"group_attack_v3", Selected(64, groupHead(3, 16) + activityOf(16) + attack(3) + groupTail + U32s({0}))},
        {"group_attack_v2", Selected(64, groupHead(3, 16) + activityOf(16) + attack(2) + groupTail + U32s({0}))},
        {"group_attack_v1", Selected(64, groupHead(3, 16) + activityOf(16) + attack(1) + groupTail + U32s({0}))},
        {"group_attack_unit", Selected(64, groupHead(3, 9) + activityOf(9) + attack(3) + own(1) + groupTail +
                                               U32s({0}))},
        {"group_attack_thing", Selected(64, groupHead(3, 5) + activityOf(5) + attack(2) + own(1) + groupTail +
                                                U32s({1}))},
        {"group_attack_player", Selected(64, groupHead(3, 4) + activityOf(4) + attack(3) + own(1) + groupTail +
                                                 U32s({0}))},
        {"group_attack_intruder_v2", Selected(64, groupHead(3, 14) + activityOf(14) + attack(3) + own(2) +
                                                      U32s({0}) + groupTail + U32s({0}))},
        {"group_attack_intruder_v1", Selected(64, groupHead(3, 14) + activityOf(14) + attack(1) + own(1) +
                                                      groupTail + U32s({0}))},
        {"group_attack_all", Selected(64, groupHead(3, 11) + activityOf(11) + attack(3) + own(2) + U32s({1}) +
                                              groupTail + U32s({0}))},
        {"group_attack_simple", Selected(64, groupHead(3, 2) + activityOf(2) + own(1) + U32s({1, 0, 903}) +
                                                 FmtBlobWriter().F32(5.0f).F32(6.0f).U32(1).Data() + groupTail +
                                                 U32s({0}))},
        // Military chiefs (bit 7): the group factory, the chief base of version 2 with its groups, the counters;
        // another version of the base and of the chief's own record.
        {"chief_military", Selected(char(128), chiefFactory + own(2) + U32s({2, 4, 14, 0, 77, 6, 14, 0, 78}) +
                                                   own(1) + U32s({3, 0, 600, 1, 2, 4, 0}))},
        {"chief_base_other_version", Selected(char(128), chiefFactory + own(1) + own(1) + U32s({1, 0, 9}))},
        {"chief_military_other_version", Selected(char(128), chiefFactory + own(2) + U32s({0}) + own(7))},
        // Construction chiefs (bits 7 and 0): the chief base, the building production with its order and
        // contractors of other versions, the unit production with its order, then version 1 with its goods
        // and gathering groups; a goods count of 5 (refused); another version of the chief's own record.
        {"chief_construction", Selected(char(129), chiefFactory + own(2) + U32s({0}) + own(1) +
                                                       U32s({2, 131, 0, 2}) + own(0) + own(0) + own(0) + own(0) +
                                                       own(0) + own(0) + own(1) + U32s({1, 69, 7, 2}) + own(0) +
                                                       own(1) + U32s({6, 0, 10, 0, 0, 0, 0, 6, 0, 110, 20, 0, 0, 3,
                                                                      3, 2, 1, 1, 4, 2}))},
        {"chief_construction_goods_count", Selected(char(129), chiefFactory + own(2) + U32s({0}) + own(0) +
                                                                   own(0) + own(0) + own(0) + own(0) + own(0) +
                                                                   own(0) + own(0) + own(0) + own(1) +
                                                                   U32s({5, 0, 0, 0, 0, 0}))},
        {"chief_construction_other_version", Selected(char(129), chiefFactory + own(2) + U32s({0}) + own(0) +
                                                                     own(0) + own(0) + own(0) + own(0) + own(0) +
                                                                     own(0) + own(0) + own(0) + own(2))},
        // Clockwork chiefs (bits 7 and 1): the military record, then its own version 2, version 1 with the pairs
        // it drops, another version.
        {"chief_clockwork", Selected(char(130), chiefFactory + own(2) + U32s({1, 4, 14, 0, 77}) + own(1) +
                                                    U32s({2, 0, 600, 4, 900}) + own(2))},
        {"chief_clockwork_v1", Selected(char(130), chiefFactory + own(2) + U32s({0}) + own(1) + U32s({0}) + own(1) +
                                                       U32s({2, 100, 7, 101, 8}))},
        {"chief_clockwork_other_version", Selected(char(130), chiefFactory + own(2) + U32s({0}) + own(1) +
                                                                  U32s({0}) + own(5))},
        // A save-game clan with its military chief.
        {"clan_military_chief", Selected(16, FmtBlobWriter().U8(4).U32(0).U32(1).U32(1).Data() + chiefFactory +
                                                 own(2) + U32s({0}) + own(1) + U32s({1, 1, 2, 0, 0, 0, 0}) +
                                                 FmtBlobWriter().Str("Orcs").U32(0x43000000).U32(0x43000000)
                                                     .I32(3).I32(2).Data())},
        // A save-game clan of AiType 1 with its clockwork chief.
        {"clan_clockwork_chief", Selected(16, FmtBlobWriter().U8(4).U32(0).U32(1).U32(3).Data() + chiefFactory +
                                                  own(2) + U32s({0}) + own(1) + U32s({1, 4, 300}) + own(2) +
                                                  FmtBlobWriter().Str("Orcs").U32(0x43000000).U32(0x43000000)
                                                      .I32(3).I32(2).Data())},
    };
}

std::vector<SFuzzSeed> MapChunkSeeds() {
    // The chunks of a fresh map, one seed each, so that a single chunk reader can be reached
    // without a valid file around it.
    const FmtCnkFile map = FmtCnkReadFile(NewMap());
    // A seed is named after its chunk's id, but its selector is the chunk's place in the new map.
    // A change in the order in which a map's chunks are written therefore moves the selectors.
    // Payloads of up to 20000 bytes are taken.
    std::vector<SFuzzSeed> seeds;
    // The world chunk is large uncompressed; the whole-map target covers it.
    for (size_t i = 0; i < map.chunks.size(); ++i)
        if (map.chunks[i].payload.size() <= 20000)
            seeds.push_back({"chunk_" + std::to_string(map.chunks[i].id), Selected(char(i), map.chunks[i].payload)});
    // The new map's clan chunk replaced by one holding two clans.
    const FmtCnkFile clans = FmtCnkReadFile(TwoClanMap());
    // The place comes from the new map and the payload from the map with two clans: the target
    // then meets the two clans where it expects the clan chunk. Two clan chunks on each side would
    // give one seed for each pair.
    for (size_t i = 0; i < map.chunks.size(); ++i) {
        if (map.chunks[i].id != 1015) continue;
        for (const FmtCnkReadChunk& chunk : clans.chunks)
            if (chunk.id == 1015) seeds.push_back({"chunk_1015_two_clans", Selected(char(i), chunk.payload)});
    }
    return seeds;
}

std::vector<SFuzzSeed> DrsSeeds() {
    // A mesh of a single triangle, as payload of a node in the tree below.
    const std::string mesh = FmtGeoMeshBlob({0, 1, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
    FmtCnkTreeNode meshNode{"CGeoMesh", mesh, 0, {}};
    // The folder node has no payload at all, which nullopt says and which is not the same as an
    // empty one; its data sits in the child.
    FmtCnkTreeNode folder{"CGeoOBBTree", std::nullopt, 0, {{"collisionShape", "TREE", 0, {}}}};
    FmtCnkTreeNode lod0{"CDspMeshFile", "LOD0", 0, {}}, lod1{"CDspMeshFile", "LOD1", 1, {}};
    // Detail level 1 is listed before level 0, so a reader that takes the order in the file for
    // the order of the levels gets them the wrong way round.
    return {{"tree", FmtWriteCnkTree({meshNode, folder, lod1, lod0})}};
}

std::vector<SFuzzSeed> MeshSeeds() {
    // Four corners of a unit square, for the two triangles 0 1 2 and 2 1 3 that share an edge.
    const std::vector<FmtMeshVertex> vertices = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
    FmtObbNode root;
    // Has to agree with the two triangles handed over with version 3 below; version 1 is written
    // with the same count but without a triangle list.
    root.triangleCount = 2;
    FmtLocator locator;
    locator.type = 3;
    locator.name = "hit";
    // Selector 0 is a mesh, 1 a collision tree and 2 a locator list. Version 1 of the list has one
    // locator, version 2 the same one twice, so equal names also occur.
    return {
        {"mesh", Selected(0, FmtGeoMeshBlob({0, 1, 2, 2, 1, 3}, vertices))},
        {"obb_v1", Selected(1, FmtObbTreeBlob(1, {root}, {}))},
        {"obb_v3", Selected(1, FmtObbTreeBlob(3, {root}, {{0, 1, 2}, {2, 1, 3}}))},
        {"locators_v1", Selected(2, FmtLocatorListBlob(1, {locator}))},
        {"locators_v2", Selected(2, FmtLocatorListBlob(2, {locator, locator}))},
    };
}

std::vector<SFuzzSeed> ImageSeeds() {
    // Sides of 6 and 4 are no powers of two in width, and 6 x 3 bytes is no multiple of 4, so a
    // 24-bit BMP of this picture needs padding at the end of its rows.
    const FmtImage image = Pattern(6, 4);
    std::string jpg;
    // The encoder hands its output over in pieces through a plain function pointer, so the lambda
    // may capture nothing and gets the string through the context argument. It has to append,
    // since one picture can arrive in several calls.
    stbi_write_jpg_to_func([](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); },
                           &jpg, 6, 4, 4, image.rgba.data(), 80);
    const FmtDdsPixelFormat argb = FmtDds::A8R8G8B8(), dxt1 = FmtDds::Dxt(1);
    // The values stand in the order width, height, depth, number of levels, cube flag and texel
    // format. Three levels take a 4 x 4 picture down to 1 x 1.
    FmtDdsDescription plain{4, 4, 0, 3, false, argb};
    FmtDdsDescription cube{4, 4, 0, 0, true, dxt1};
    FmtDdsDescription volume{2, 2, 2, 0, false, argb};
    // The three levels one after another: at four bytes a texel 64 + 16 + 4 = 84 bytes. The data
    // has to cover the levels the header announces, as these seeds are meant to be read whole.
    const std::string argbLevels(FmtDdsLevelSize(argb, 4, 4) + FmtDdsLevelSize(argb, 2, 2) + FmtDdsLevelSize(argb, 1, 1), '\x5A');
    // The seed names carry the file endings. A cube has six faces of one 8-byte DXT1 block each,
    // 48 bytes, and the 2 x 2 x 2 volume has 32. The replay test opens huge_header_16384.tga by
    // name, so renaming it breaks that test.
    return {
        {"tga32.tga", FmtWriteTga(image, true)},
        {"tga24.tga", FmtWriteTga(image, false)},
        {"bmp24.bmp", FmtWriteBmp(image)},
        {"png32.png", FmtWritePng(image)},
        // Power-of-two sides, so the preview reads only the first rows or blocks.
        {"png_rgb_filtered.png", FmtWritePngFiltered(Pattern(32, 32), false, {0, 1, 2, 3, 4}, 100)},
        {"png_rgba_filtered.png", FmtWritePngFiltered(Pattern(32, 32), true, {4, 3, 2, 1, 0})},
        {"dds_dxt1_32.dds", FmtWriteDds(FmtDdsDescription{32, 32, 0, 0, false, dxt1},
                                        std::string(FmtDdsLevelSize(dxt1, 32, 32), '\x37'))},
        {"jpg.jpg", jpg},
        {"dds_mips.dds", FmtWriteDds(plain, argbLevels)},
        {"dds_cube.dds", FmtWriteDds(cube, std::string(6 * FmtDdsLevelSize(dxt1, 4, 4), '\x11'))},
        {"dds_volume.dds", FmtWriteDds(volume, std::string(FmtDdsLevelSize(argb, 2, 2, 2), '\x22'))},
        // Once took 10 s and 2 GB: a header claiming 16384 x 16384 texels.
        {"huge_header_16384.tga", HugeTgaHeader(16384)},
    };
}

std::vector<SFuzzSeed> XmlSeeds() {
    // Selector 0 is a plain document, 1 a configuration of several elements side by side without a
    // common root, 2 the game's tables. Among the odd values are 1e40, past the range of a 32-bit
    // float, a word in place of a number, an entry of weight 0, one without a weight, and the id
    // 100 given twice in one list.
    return {
        {"document", Selected(0, "<?xml version=\"1.0\"?><root a=\"1\"><child b=\"2.5\">text</child><!-- c --></root>")},
        {"config", Selected(1, "<video width=\"1024\" height=\"768\"/><sound volume=\"0.75\"/><game tips=\"1\"/>")},
        {"game_tables",
         Selected(2, "<Root><Figure><Unit Base=\"10\" Attach=\"20\"/><!-- c --><Unit Base=\"11\"/></Figure>"
                     "<Animationsets ItemID=\"5\" Animation=\"sword\"/><Set ItemID=\"6\" Animation=\"bow\"/></Root>")},
        {"combat_values",
         Selected(2, "<CombatValues><V StickinessTarget=\"0.2\"/><V BasepointDistancePlayer=\"30\"/>"
                     "<V BasepointDistanceCreep=\"50\" MaxPathlengthPlayer=\"1e40\" AvatarThirdPerson=\"SameAsIso\"/>"
                     "</CombatValues>")},
        {"ai_unit_list", Selected(2, "<Units><Group><List><Unit Weight=\"3\" Id=\"100\"/><Unit Weight=\"0\" Id=\"101\"/>"
                                     "<Unit Weight=\"5\" Id=\"69\"/><Unit Id=\"7\"/><Unit Weight=\"7\" Id=\"100\"/>"
                                     "</List></Group><List><Unit Weight=\"1\" Id=\"302\"/></List></Units>")},
        {"ai_groups",
         Selected(2, "<AiGroups><Group Name=\"Army\"><E Category=\"Ranged\" Percent=\"40\"/><E Category=\"Random\" "
                     "Percent=\"20\"/><E Category=\"Ranged\"/></Group><Group><E Category=\"Mage\"/></Group>"
                     "<Group Name=\"Empty\"/><B Id=\"140\"/><B Id=\"-7\"/></AiGroups>")},
    };
}

std::vector<SFuzzSeed> VisTablesSeeds() {
    // The team colours announce three and hold two, and the second lacks its colorRPG attribute.
    // In the worker tools the second fraction has no id. Selectors 0, 1 and 2 choose among the
    // three tables.
    return {
        {"team_colors",
         Selected(0, "<colors><playerColors num=\"3\" emissive=\"0.5\"><color colorRTS=\"0xFF0000\" "
                     "colorRPG=\"0x0000FF\"/><color colorRTS=\"0x00FF00\"/></playerColors><digitColors>"
                     "<color type=\"1\" value=\"0xFFFFFF\"/></digitColors></colors>")},
        {"cross_fade", Selected(1, "<crossFadeTable><crossFade startJob=\"kVisJobWalk\" duration=\"0.2\">"
                                   "kVisJobRun kVisJobIdle</crossFade></crossFadeTable>")},
        {"worker_tools", Selected(2, "<workerTools><fraction id=\"0\"><equipment id=\"1\" fn=\"a.drs\"/>"
                                     "</fraction><fraction><equipment id=\"3\" fn=\"b.drs\"/></fraction>"
                                     "</workerTools>")},
    };
}

std::vector<SFuzzSeed> AnimationSetSeeds() {
    // The text is the whole input here, without a selector. It has attachment points given twice
    // and with no link, an attitude of 257 that a byte cannot hold, and weights that are negative,
    // fractional or, with 1e30, far past a 32-bit integer. The emote "wave" is there twice.
    return {
        {"figure",
         "<animSet>\n"
         "  <attachments><attachment>\n"
         "    <point name=\"HealthBar\"><link bone=\"Bip01 Head\" xOffset=\"0\" yOffset=\"2.5\" "
         "zOffset=\"0\"/></point>\n"
         "    <point name=\"LeftHand\"><link bone=\"Bip01 L Hand\"/></point>\n"
         "    <point name=\"LeftHand\"/><point name=\"Nowhere\"/>\n"
         "  </attachment></attachments>\n"
         "  <animation job=\"1\" weapon=\"0\" distance=\"2.5\"><variant weight=\"50\">walk_a.ska</variant>"
         "<variant weight=\"30\">walk_b.ska</variant><other weight=\"20.7\">walk_c.ska</other></animation>\n"
         "  <animation job=\"26\" spell=\"12\" attitude=\"257\"><variant>cast.ska</variant></animation>\n"
         "  <animation job=\"0\" weapon=\"2\" spell=\"3\"><list><variant "
         "weight=\"-5\">idle.ska</variant></list>"
         "</animation>\n"
         "  <mouthAnimation>mouth.ska</mouthAnimation><eyebrowAnimation>brow.ska</eyebrowAnimation>\n"
         "  <eyeblinkAnimation>blink.ska</eyeblinkAnimation>\n"
         "  <emote name=\"wave\">wave.ska</emote><emote name=\"wave\">wave_2.ska</emote>\n"
         "</animSet>\n"},
        {"facial_first",
         "<a><eyebrowAnimation>b.ska</eyebrowAnimation><animation><variant weight=\"1e30\">x.ska"
         "</variant></animation><b/></a>"},
        {"no_animation",
         "<a><attachment><p name=\"Chest\"><q><link bone=\"c\" yOffset=\"nan\"/></q></p>"
         "</attachment></a>"},
        {"sample_worker", SampleRootFile(SampleWriteFigures, std::string(sample::kWorkerFigure) + ".ams")},
    };
}

std::vector<SFuzzSeed> WaterfallSeeds() {
    // Two definitions share the name fall_a, and a third has no name. The heights nan and -inf are
    // text that common number parsers accept, and 1e39 is past the largest 32-bit float, about
    // 3.4e38. In the second seed the element sits below another root, so its depth is what is
    // tried.
    return {{"two_definitions",
             "<?xml version=\"1.0\"?>\n"
             "<Waterfall name=\"fall_a\" height=\"1.5\">\n"
             "  <Blockbit x=\"0\" y=\"0\"/><Blockbit x=\"1\" y=\"-1\"/>\n"
             "  <TerrainMod x=\"0\" y=\"2\" height=\"-1\"/><Other/>\n"
             "</Waterfall>\n"
             "<Waterfall name=\"fall_a\" height=\"nan\"/>\n"
             "<Waterfall><TerrainMod x=\"1e39\" height=\"-inf\"/></Waterfall>\n"},
            {"no_definitions", "<Settings><Waterfall name=\"inner\"/></Settings>"}};
}

std::vector<SFuzzSeed> FxSoundVariantSeeds() {
    // The weights run through the awkward cases: missing, empty, 300 (more than a byte), -7, and
    // 99999999999, more than 32 bits. Other seeds have text directly in the set, variants with no
    // set around them, a variant one level too deep, and a file that stops before its closing tag.
    return {
        {"set",
         "<?xml version=\"1.0\"?>\n<effect><other/><fxSoundSet>\n  <variant "
         "weight=\"30\">fire_a.wav</variant>\n"
         "  <variant>fire_b.wav</variant>\n  <!-- <variant>old.wav</variant> -->\n"
         "  <variant weight=\"\">fire_c.wav</variant>\n  <variant weight=\"300\"/>\n"
         "  <variant weight=\"-7\">fire_d.wav</variant>\n</fxSoundSet></effect>\n"},
        {"text_in_set", "<fxSoundSet>fire.wav</fxSoundSet>"},
        {"variants_without_set",
         "<root><variant>x.wav</variant><variant weight=\"99999999999\">y.wav</variant>"
         "</root><second><variant>z.wav</variant></second>"},
        {"nested_sets",
         "<a><b><fxSoundSet><c><variant weight=\"50\">deep.wav</variant></c>"
         "<variant weight=\"50\">near.wav</variant></fxSoundSet></b>text</a>"},
        {"unclosed", "<fxSoundSet><variant weight=\"10\">x.wav</variant>"},
        {"sample_effect_hum", SampleRootFile(SampleWriteEffects, sample::kEffectSoundSet)},
    };
}

// Effect descriptions as the effect tests write them (the file is base/gfx/effects/fuzz.xml).
std::vector<SFuzzSeed> FxEffectSeeds() {
    // One tree that touches many element kinds, each element given as name, attributes and
    // children. The effect elements nest: an embedded Effect holds a second embedded Effect, which
    // holds a Billboard. It also has kinds next to each other that read different attributes of
    // their Link element, such as slot, parent, floor, span and node.
    const FmtXmlElement everyKind = {
        "Effect",
        {{"length", "2.5"}, {"setupfilename", "setup.xml"}, {"setupsourceid", "1"}, {"name", "Seed"}},
        {{"Static", {{"type", "SoundFilename"}, {"value", "sounds.xml"}}, {}},
         {"Static", {{"type", "SoundLoop"}, {"value", "3"}}, {}},
         {"Test", {{"source", "1"}, {"destination", "1"}}, {}},
         FmtFxVectorTrack("Rotate", {{0, {0, 1.5f, 0}}, {2, {0, 3, 0.25f}}}, "TimeElapsed", "Bounce"),
         FmtFxElement(
             "Emitter", {{"resource", "EmitterEmpty.fxe"}, {"particles", "64"}},
             {{"parent", "Source"}, {"slot", "Hand"}, {"destinationslot", "Foot"}, {"aim", "1"}},
             {{"Static", {{"type", "FXVersion"}, {"value", "0"}}, {}},
              FmtFxTrack("Particles", {{0, 64}}),
              FmtFxTrack("Particle Texture Division", {{0, 2}}),
              FmtFxTrack("Shape", {{0, 3}, {1, 40}}, "TimeScaled", "Clamp", "0.5"),
              FmtFxVectorTrack("Start Color", {{0, {1, 0.5f, 0.25f}}}, "Random", "Loop"),
              FmtFxElement("Satellite", {{"resource", "dot.dds"}}, {{"slot", "Tip"}, {"world", "1"}})}),
         FmtFxElement("Billboard", {{"resource", "glow.dds"}}, {{"floor", "1"}},
                      {FmtFxTrack("BlendMode", {{0, 3}, {1, 775}}),
                       FmtFxTrack("Texture Display", {{0, 0}}),
                       FmtFxTrack("Alpha", {{0, 1}, {1, 0}}, "Power"),
                       {"Test", {{"source", "1"}}, {}}}),
         FmtFxElement("Decal", {{"resource", "mark.dds"}}, {{"span", "1"}}, {FmtFxTrack("Size", {{0, 2}})}),
         FmtFxElement("WaterDecal", {{"resource", "ripple.dds"}}, {{"node", "1"}},
                      {FmtFxTrack("Shadow Mode", {{0, 1}}), FmtFxTrack("Time Address", {{0, 2}})}),
         FmtFxElement("Mesh", {{"resource", "stone.drs"}}, {}, {FmtFxTrack("AlphaTest", {{0, 0.5f}})}),
         FmtFxElement("Light", {{"range", "12"}, {"radiance", "0.75"}}, {{"parent", "Destination"}},
                      {FmtFxVectorTrack("Color", {{0, {1, 0.5f, 0}}})}),
         FmtFxElement("Effect", {{"file", "inner.xml"}, {"embedded", "1"}}, {},
                      {FmtFxElement("Light", {{"name", "InlineLight"}}),
                       FmtFxElement("Effect", {{"embedded", "1"}}, {}, {FmtFxElement("Billboard", {})})}),
         FmtFxElement("Smoke", {}, {}, {FmtFxElement("Light", {})}),
         FmtFxElement("Light", {}, {}, {FmtFxTrack("Light Range", {{0, 1}})}, false)}};
    // The same grammar with values out of range: an infinite length, a source id beyond 32 bits,
    // -7 particles, and a track of length 0 whose entries have the index nan, 1e39 or none.
    // Division counts of -1 and 40 and a blend mode at time -1e30 try what is done with a number
    // after it has been parsed.
    const FmtXmlElement oddValues = {
        "fx",
        {{"length", "inf"}, {"setupsourceid", "99999999999"}},
        {FmtFxTrack("Translate", {{0, 1}}),
         FmtFxElement("Emitter", {{"particles", "-7"}}, {{"world", "nan"}},
                      {{"Track",
                        {{"type", "Shape"}, {"length", "0"}, {"dim", "Random"}, {"mode", "Clamp"}},
                        {{"Entry", {{"index", "nan"}, {"value", "1"}}, {}},
                         {"Entry", {{"index", "1e39"}, {"value", "-1e39"}}, {}},
                         {"Entry", {}, {}},
                         {"Other", {{"index", "2"}}, {}}}},
                       FmtFxTrack("Particle Texture Division", {{0, -1}}),
                       FmtFxTrack("Shape2", {{0, 1e30f}})}),
         FmtFxElement("Billboard", {}, {},
                      {FmtFxTrack("Texture Division U", {{0, 40}}),
                       FmtFxTrack("BlendMode", {{-1e30f, 772}, {0, -769}})})}};
    // The seed nested_file names fuzz.xml, the very file it is read as, so the effect includes
    // itself and a reader has to stop that; the Light called After behind it shows whether reading
    // goes on. In unparsable an Element is closed as Elem, and comments has text and comments
    // between the elements.
    return {
        {"every_kind", FmtWriteXmlFile({everyKind})},
        {"odd_values", FmtWriteXmlFile({oddValues})},
        {"nested_file", FmtWriteXmlFile({{"Effect",
                                          {},
                                          {FmtFxElement("Effect", {{"file", "fuzz.xml"}}),
                                           FmtFxElement("Light", {{"name", "After"}})}}})},
        {"own_skeleton",
         FmtWriteXmlFile(
             {{"Effect", {{"skeleton", "rig.drs"}, {"anim", "rig.ska"}}, {FmtFxElement("Light", {})}}})},
        {"animated_mesh",
         FmtWriteXmlFile({{"Effect", {}, {FmtFxElement("AnimatedMesh", {{"resource", "rig.drs"}})}}})},
        {"several_roots", FmtWriteXmlFile({{"Other", {}, {}}, {"Effect", {}, {FmtFxElement("Light", {})}}})},
        {"unparsable", "<Effect><Element type=\"Light\"><Link/></Elem></Effect>"},
        {"comments",
         "<Effect><!--Element--><Element type=\"Light\"><!--Link--><Link/></Element>text"
         "<Element type=\"Light\">x<Link/></Element></Effect>"},
        {"sample_brazier_fire", SampleRootFile(SampleWriteEffects, sample::kBrazierEffect)},
        {"sample_spell_bolt", SampleRootFile(SampleWriteEffects, sample::kSpellEffect)},
    };
}

std::vector<SFuzzSeed> WaterPresetsSeeds() {
    // A group is its name, its presets with their parameters, and extra text put into the file.
    // The lake sets several values and the bare preset none. In the waves, wave1 has three numbers
    // and not four, and ripple0 separates its numbers by blanks and not by commas.
    const std::vector<TestWaterGroup> groups = {
        {"ColorParameters",
         {{"lake", {{"tintColor", "0.8, 0.9, 1"}, {"particleColor", "0.1, 0.2, 0.1"}, {"turbidity", "0.4"},
                    {"bH2O", "1"}, {"bReflection", "0"}}},
          {"bare", {}}},
         "<!-- c -->"},
        {"WaveParameters",
         {{"calm", {{"wave0", "0.1, 12, 340, 2"}, {"wave1", "0.05, 0, 290"}, {"ripple0", "0.3 60 350 1.2"}}}},
         ""},
        {"LavaParameters",
         {{"hot", {{"diffuseTexture", "lava.dds"}, {"coldColor", "0.2, 0.05, 0.02"}, {"hotColor", "1, 0.6, 0.1"},
                   {"hotRadiance", "8"}, {"noiseSize", "4"}, {"hdrExponent", "2"}}}},
         ""},
        {"Other", {{"x", {{"turbidity", "nan"}}}}, ""}};
    // The second file has the same group and the same preset name twice, with turbidity 2 and then
    // -1, so the result shows which of them counts.
    return {{"groups", TestWriteWaterParameters(groups)},
            {"repeated", TestWriteWaterParameters({{"ColorParameters", {{"default", {{"turbidity", "2"}}}}, ""},
                                                   {"ColorParameters", {{"default", {{"turbidity", "-1"}}}}, ""}})}};
}

std::vector<SFuzzSeed> AutoTexturerSeeds() {
    // The first file is a well-formed set of rules whose two probabilities add up to 100, with a
    // commented-out texture, a skipped texture 258 that does not fit a byte, and elements without
    // attributes. The second has an empty and an overflowing number, the third ends inside its
    // elements.
    return {
        {"passes", "<?xml version=\"1.0\"?>\n<!-- rules -->\n<pass name=\"ground\">\n"
                   "  <rule name=\"low\" minslope=\"0\" maxslope=\"30\" minheight=\"1\" maxheight=\"200\">\n"
                   "    <texture id=\"3\" probability=\"30\"/>\n    <texture id=\"40\" probability=\"70\"/>\n"
                   "    <!-- <texture id=\"9\"/> -->\n    <skiptexture id=\"258\"/>\n  </rule>\n"
                   "  <rule><texture/><skiptexture/></rule>\n</pass>\n<pass name=\"second\"><rule/></pass>\n"},
        {"defaults", "<pass><rule minslope=\"\" maxheight=\"-1e39\"><texture probability=\"nan\"/></rule></pass>"},
        {"unclosed", "<pass><rule><texture id=\"2\">"},
    };
}

std::vector<SFuzzSeed> TakesSeeds() {
    // Keys lie on a line: z is -x and y stays at 2, so a key is given by its x, its time and,
    // where it has one, its up angle. Passing nullopt leaves the angle unset.
    auto key = [](float x, float time, std::optional<float> up) {
        TestTakKeyFrame k;
        k.x = x, k.y = 2.0f, k.z = -x, k.time = time, k.upDegrees = up;
        return k;
    };
    TestTakFile smooth;
    smooth.source->type = 1;
    smooth.source->resolution = 10;
    smooth.source->acceleration = 1;
    smooth.source->scriptTag = "pl_HumanAvatar";
    // Times rise from 0 to 4.5, and the last two keys are close in both place and time. One key in
    // the middle has no up angle, so the reader meets a gap between keys that have one.
    smooth.source->keys = {key(0, 0, 90.0f), key(10, 1.5f, std::nullopt), key(25, 4.0f, -30.0f), key(26, 4.5f, 0.0f)};
    smooth.target->type = 2;
    // Two target keys at the same place, two seconds apart: the distance between them is zero.
    smooth.target->keys = {key(5, 0, std::nullopt), key(5, 2.0f, std::nullopt)};
    TestTakFile mixed;
    mixed.source->type = 0;
    mixed.source->relRotation = 1;
    mixed.source->scriptTag = "cam";
    mixed.source->keys = {key(1, 0, 10.0f), key(2, 1.0f, 20.0f)};
    // This target has a script tag and no keys, while the source of the same take has both.
    mixed.target->type = 3;
    mixed.target->scriptTag = "hero";
    TestTakFile broken = smooth;
    // The file missing_time is the first take with the second source key written without its Time
    // child; the rest is the same.
    broken.source->keys[1].dropChild = "Time";
    return {{"interpolated_jump_cut", smooth.Text()}, {"fixed_script_tag", mixed.Text()}, {"missing_time", broken.Text()}};
}

std::vector<SFuzzSeed> MaterialSeeds() {
    std::vector<SFuzzSeed> seeds;
    // Four versions with the same content, so a difference between them comes from the version and
    // not from the values. The record writer decides what of it a version has room for.
    for (uint32_t version : {0u, 1u, 3u, 5u}) {
        FmtMaterialRecord record;
        // The standard material takes its type code from the program's class, while the kinds
        // further down spell theirs out.
        record.typeCode = CDspStdMaterial::kType;
        record.version = version;
        record.subKind = 2;
        record.flags = 1;
        record.textures = {{0x64666673, "grass", 0}};
        record.colors = {{0x63737431, 1, 0.5f, 0.25f}};
        record.floats = {{0x7370636C, 2.0f}};
        record.integers = {4};
        record.strings = {"s"};
        seeds.push_back({"std_v" + std::to_string(version), FmtWriteMaterialRecord(record)});
    }
    // Black hole: parameter version 1 with all five floats, one with a short list, and another version.
    std::string blackHole;
    // Only the first pair has to name its type; the braces after it follow from it. The floats are
    // 0.5, 1, 1.5, 2 and 2.5 in a full record, and the short one stops after 1.
    for (const auto& [parameterVersion, floatCount] : {std::pair{1, 5}, {1, 2}, {2, 5}}) {
        FmtMaterialRecord record;
        record.typeCode = 0x6268;
        // The parameter version travels in the record's subKind field.
        record.subKind = parameterVersion;
        record.textures = {{0x64666673, "swirl", 0}};
        for (int i = 0; i < floatCount; ++i) record.floats.push_back({0, 0.5f * static_cast<float>(i + 1)});
        // The three records go into one seed back to back, without a length between them, so the
        // reader has to leave the stream exactly at the end of one record to find the next.
        blackHole += FmtWriteMaterialRecord(record);
    }
    seeds.push_back({"blackhole", blackHole});
    FmtMaterialRecord lava;
    lava.typeCode = 0x6C76;
    lava.flags = 1;
    lava.textures = {{0x64666673, "lava_d", 0}, {0x7370636C, "lava_s", 0}};
    lava.colors = {{0, 1, 0.25f, 0}, {0, 1, 0.9f, 0.5f}};
    // Eight floats, more than the other kinds here have. They are read by position, which the
    // leading 0 in each pair does not help with, so their order matters.
    lava.floats = {{0, 2}, {0, 6}, {0, 0.5f}, {0, 0.1f}, {0, 4}, {0, 0.02f}, {0, 0.01f}, {0, 0.25f}};
    seeds.push_back({"lava", FmtWriteMaterialRecord(lava)});
    // Reflect-refract: both maps and two floats, one float, and no float.
    std::string reflectRefract;
    for (const std::size_t floatCount : {2u, 1u, 0u}) {
        FmtMaterialRecord record;
        record.typeCode = 0x7272;
        record.textures = {{0x63737431, "tint", 0}, {0x63737432, "decal", 0}};
        const float values[2] = {1.33f, 0.5f};
        // Takes the first floatCount values, so the shorter records are the full one with its end
        // cut off: 1.33 and 0.5, then 1.33 alone, then none.
        for (std::size_t i = 0; i < floatCount; ++i) record.floats.push_back({0, values[i]});
        reflectRefract += FmtWriteMaterialRecord(record);
    }
    seeds.push_back({"reflectrefract", reflectRefract});
    // Volumetric fog: a full record, then one with no colour and a single float.
    std::string fog;
    for (const bool full : {true, false}) {
        // The loop's flag leaves out the colour and the second float together; the texture and the
        // first float are in both records.
        FmtMaterialRecord record;
        record.typeCode = 0xFF00;
        record.textures = {{0x64666673, "fog_density", 0}};
        if (full) record.colors = {{0, 0.5f, 0.6f, 0.7f}};
        record.floats = {{0, 2.0f}};
        // Added after the first float, which has to stay in front: the short record keeps the
        // value 2.0 and lacks this one.
        if (full) record.floats.push_back({0, 0.5f});
        fog += FmtWriteMaterialRecord(record);
    }
    seeds.push_back({"volumetricfog", fog});
    // SH4: both maps, then a record with the colour map only.
    std::string sh4;
    for (const bool parameters : {true, false}) {
        FmtMaterialRecord record;
        record.typeCode = 0x7334;
        record.textures = {{0x64666673, "ridge_color_depth", 0}};
        // The second map is the optional one; the record without it still names its first map, so
        // a missing texture and a missing material stay two different cases.
        if (parameters) record.textures.push_back({0x63737431, "ridge_sh4", 0});
        sh4 += FmtWriteMaterialRecord(record);
    }
    seeds.push_back({"sh4", sh4});
    return seeds;
}

// Both ".drs" forms, read directly (detail levels 0 and 2) and through the pool.
std::vector<SFuzzSeed> ResourceSeeds() {
    std::vector<SFuzzSeed> seeds;
    // Each file gives three seeds with the same bytes: selector 0 and 2 read it directly at that
    // detail level, and 8 goes through the pool. Three files of the format writer would thus make
    // nine seeds.
    for (const auto& [name, bytes] : FmtDrsSeedFiles()) {
        seeds.push_back({name, Selected(0, bytes)});
        seeds.push_back({"detail2_" + name, Selected(2, bytes)});
        seeds.push_back({"pool_" + name, Selected(8, bytes)});
    }
    return seeds;
}

std::vector<SFuzzSeed> MeshFileSeeds() {
    FmtMaterialRecord colour;
    colour.typeCode = 0xF8F0;  // single colour
    FmtMaterialRecord standard;
    standard.typeCode = CDspStdMaterial::kType;
    standard.version = 5;
    standard.textures = {{0x64666673, "grass", 0}};
    FmtMaterialRecord unknown;
    unknown.typeCode = 0x0101;  // a kind no one registered: ends the pairs
    // Four vertices and two triangles, with a second vertex stream beside the default one, so the
    // reader has to join two streams for one mesh.
    FmtStaticMesh twoStreams;
    twoStreams.vertexCount = 4;
    twoStreams.indices = {0, 1, 2, 2, 1, 3};
    twoStreams.streams = {FmtStaticMesh::Stream{}, FmtStaticMesh::Stream{0xC, 8, {}, {}}};
    FmtMeshFile versioned;
    // A mesh file is a list of pairs, a mesh followed by its material record. The two pairs here
    // have different material kinds, so the reader has to find the end of each kind of record to
    // reach the next mesh.
    versioned.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(colour)}, {twoStreams, FmtWriteMaterialRecord(standard)}};
    versioned.vectors = {{{1, 2, 3, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
    FmtMeshFile plain;
    // No version means that the file is written without its header and starts with the first pair.
    plain.version = std::nullopt;
    plain.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(colour)}};
    FmtMeshFile unknownKind;
    // The pair with a known material comes first, so there is something read already when the
    // unknown kind ends the list.
    unknownKind.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(colour)}, {FmtStaticMesh{}, FmtWriteMaterialRecord(unknown)}};
    return {{"versioned", FmtMeshFileBlob(versioned)},
            {"without_header", FmtMeshFileBlob(plain)},
            {"unknown_material", FmtMeshFileBlob(unknownKind)}};
}

std::vector<SFuzzSeed> SkeletonSeeds() {
    std::vector<SFuzzSeed> seeds;
    // The same skeleton in the versions 1, 2 and 3, each a seed of its own.
    for (uint32_t version = 1; version <= 3; ++version) {
        FmtSkeleton skeleton;
        skeleton.version = version;
        // Three joints in one chain: the first value is the joint above, -1 for none, and the
        // second counts up from 0, matching the numbers 0, 1 and 2 of the named records below.
        skeleton.joints = {FmtSkeletonJoint{-1, 0}, FmtSkeletonJoint{0, 1}, FmtSkeletonJoint{1, 2}};
        skeleton.records = {{"root", 0, {}}, {"arm", 1, {2}}, {"hand", 2, {7, 8}}};
        seeds.push_back({"skeleton_v" + std::to_string(version), Selected(0, FmtSkeletonBlob(skeleton))});
    }
    // The list for version 1 has a record left at its defaults and one that splits its weight into
    // two halves; version 2 is written with the default record only.
    seeds.push_back({"skin_v1", Selected(1, FmtSkinInfoBlob({{}, FmtSkinRecord{{0.5f, 0.5f, 0}, {0, 1, 0}}}))});
    seeds.push_back({"skin_v2", Selected(1, FmtSkinInfoBlob({{}}, 2))});
    // The middle list is empty, so a reader has to carry on after a count of zero.
    seeds.push_back({"joint_map", Selected(2, FmtJointMapBlob({{0, 1}, {}, {2}}))});
    return seeds;
}

// Every version, as a file and as the stream body after the magic.
std::vector<SFuzzSeed> AnimationSeeds() {
    std::vector<SFuzzSeed> seeds;
    for (const auto& [name, bytes] : FmtSkaSeedFiles()) {
        seeds.push_back({"file_" + name, Selected(1, bytes)});
        // Cuts off the four bytes of the magic, which the file form keeps. A seed file shorter
        // than that would make substr throw and stop the seed writer.
        seeds.push_back({"body_" + name, Selected(0, bytes.substr(4))});
    }
    seeds.push_back(
        {"sample_worker_walk",
         Selected(1, SampleRootFile(SampleWriteFigures, std::string(sample::kWorkerFigure) + "_walk.ska"))});
    return seeds;
}

// A two-page font with a missing code, as a stream and as a file, and one naming a glyph it lacks.
std::vector<SFuzzSeed> FontSeeds() {
    FmtFont font;
    // The codes 'a' to 'd' need four entries in the map: a is glyph 0, b glyph 1, c is missing
    // (0xFFFF) and d is glyph 2. The map's length has to follow the range of codes.
    font.first = 'a';
    font.last = 'd';
    font.pages = {"page0.tga", "page1.tga"};
    font.map = {0, 1, 0xFFFF, 2};
    // Three glyphs, so the valid numbers are 0 to 2. The second lies on page 1, the others on page
    // 0, which uses both of the pages named above.
    font.glyphs = {{0, 0, 0.5f, 0.5f, 0.1f, 0.5f, 0.1f, 1, -1, 0, 0xFF000000u},
                   {0.5f, 0, 1, 0.5f, 0, 0.25f, 0, 0.5f, -0.5f, 1, 0x00FF0000u},
                   {0, 0.5f, 0.25f, 1, 0, 0.4f, 0, 1, -1, 0, 0xFF000000u}};
    FmtFont bad = font;
    // The entry for c now says glyph 3, one past the last one. The seed keeps the rest of the font
    // intact, so the bad number is the only reason to refuse it.
    bad.map[2] = 3;
    return {{"stream", Selected(0, FmtWriteFont(font))},
            {"file", Selected(1, FmtWriteFont(font))},
            {"glyph_past_count", Selected(1, FmtWriteFont(bad))}};
}

// One filled record of each RPG reader (selectors as FuzzRpgRecords), and the older versions still read.
// The records of a player's RPG data, each set with something: script data, spell book and memory, the
// inventory holder, equipment, quests, an avatar and a hero.
struct SFuzzRpgRecords {
    // The stand-alone records are saved one by one for the readers of single records. The avatar
    // and the hero further down have a book, a memory and equipment of their own, so filling a
    // field here does not fill theirs.
    CRPGScriptData script;
    CRPGSpellBook book;
    CRPGSpellMemory memory;
    CRPGInventory holder;
    CRPGEquipment equipment{11};
    CRPGQuest quests;
    CRPGAvatar avatar;
    CRPGHero hero{2};

    // Sets at least one value in each part, so that no record is saved empty. The result is the
    // same at each construction, which the seeds compared with committed files depend on.
    SFuzzRpgRecords() {
        script.SetVariable("Quest_Step", "3");
        // The value starts with a number and goes on with text, which a reader that takes it for a
        // number would cut short.
        script.FindOrAddVariable("Hero", CRPGScriptVariable("Hero", std::string("12 Ada")));
        script.GetTimeStamps().emplace("Timer", CRPGScriptData::SRPGScriptTimeStamp("Timer", 140));
        book.SetSlot(0, 33);
        book.SetSlot(4, 71);
        memory.SetSlot(1, 33);
        // Spell 33 is in the book and in the memory above, so the recast step belongs to a spell
        // the player has.
        memory.SetReCastStep(33, 900);
        holder.GetBackpack().SetItem(0, CResItemSlot(3, 300, {}, 20));
        // Slots 0 and 3 are filled and the two between them are left alone, so the saved backpack
        // has a gap. This item has the plain id 0 and is described by its generic id instead; the
        // one before has a plain id and an empty generic one.
        holder.GetBackpack().SetItem(3, CResItemSlot(2, 0, CResGenericItemID(213, 4, 5, 12), 1));
        equipment.SetItem(6, CResItemSlot(1, 106, {}, 1));
        quests.GetQuests()[7].State = 1;
        // One quest gets a state, an objective and a reward, so the lists nested inside the quest
        // record are not empty when it is saved.
        quests.GetQuests()[7].Objectives[CResUnitID(30, 2)] = {3, 1};
        quests.GetQuests()[7].RewardEquipment.push_back(CResItemSlot(1, 106, {}, 1));
        avatar.SetName(u"Ada");
        avatar.AddXP(150);
        avatar.GetSkills().AddSkill(4);
        avatar.GetSpellBook().SetSlot(0, 33);
        avatar.GetSpellMemory().SetSlot(0, 33);
        avatar.GetSpellMemory().SetReCastStep(33, 70);
        avatar.GetEquipment().SetItem(6, CResItemSlot(1, 106, {}, 1));
        hero.SetNPCTag("HeroTag");
        hero.SetName(u"Bo");
    }
};

// Works for a record type with a Save(out) that can be called on a const object. The result has
// neither a selector nor a length, so it can be put into a larger record as it is, as
// FuzzWholeRpgData does.
template <class Record>
std::string FuzzSavedRecord(const Record& record) {
    CBaseMemoryStreamOutput out;
    record.Save(out);
    return Bytes(out);
}

// The whole RPG data of a player: counters, the avatar, one hero, the holder, quests, script data, one travel
// stone, the generator's words.
std::string FuzzWholeRpgData(const SFuzzRpgRecords& r) {
    FmtBlobWriter data;
    // The version byte and the counters come first. What follows carries no tags or lengths, so
    // the order of the appends below is the format: the avatar, a count of one and that hero, the
    // holder, the quests, the script data, the travel stone and the generator's three words.
    data.U8(6).U8(1).U32(5).U32(300).U32(1).U32(77).U32(0);
    data.Bytes(FuzzSavedRecord(r.avatar))
        .U16(1)
        .Bytes(FuzzSavedRecord(r.hero))
        .Bytes(FuzzSavedRecord(r.holder));
    data.Bytes(FuzzSavedRecord(r.quests)).Bytes(FuzzSavedRecord(r.script));
    // One travel stone, led by a version byte and its count: two map names, two texts and a step
    // number.
    data.U8(2).U16(1).Str("map_a").Str("map_b").Str("Header").Str("Tag").U32(900);
    data.U16(0).U16(1000).U16(2000);
    return data.Data();
}

std::vector<SFuzzSeed> RpgRecordSeeds() {
    // Lets the list below stay short, and as a generic lambda it takes the different record types.
    // It is also called on parts that the holder returns.
    const auto saved = [](const auto& record) { return FuzzSavedRecord(record); };
    // One filled set of records serves the whole list. It is const, so one seed cannot change what
    // the next one saves.
    const SFuzzRpgRecords r;
    FmtBlobWriter upgrades, plans, oldPlans;
    // Written by hand from the format: the version 1, then an entry for player 11 with an empty
    // first list and the two values 13 and 23 in the second. Each list is led by a 16-bit count.
    upgrades.U8(1).U16(1).U32(11).U16(0).U16(2).U32(13).U32(23).U16(0);
    plans.U8(2).U16(1).U32(51).U32(0).U16(0).U16(0).U16(1).U32(0).U32(68).U16(1).U32(59).U32(0);
    // Version 1 of the building plans has fewer lists per entry than version 2 above it, while
    // both begin with the same entry 51. The two seeds share selector 4, so the reader has to tell
    // them apart by the leading version byte.
    oldPlans.U8(1).U16(1).U32(51).U32(0).U16(0).U16(1).U32(0).U32(63);
    // Version 1 of the holder: building plans and backpack only.
    const std::string holderV1 =
        std::string(1, '\1') + saved(r.holder.GetBuildingPlan()) + saved(r.holder.GetBackpack());
    // The selector is the place of the record's reader, 0 to 11. The older versions share a
    // selector with the present form: 4 for building plans and 7 for the inventory.
    return {{"script_data", Selected(0, saved(r.script))},
            {"spell_book", Selected(1, saved(r.book))},
            {"spell_memory", Selected(2, saved(r.memory))},
            {"unit_upgrades", Selected(3, upgrades.Data())},
            {"building_plans", Selected(4, plans.Data())},
            {"building_plans_v1", Selected(4, oldPlans.Data())},
            {"backpack", Selected(5, saved(r.holder.GetBackpack()))},
            {"equipment", Selected(6, saved(r.equipment))},
            {"inventory", Selected(7, saved(r.holder))},
            {"inventory_v1", Selected(7, holderV1)},
            {"quests", Selected(8, saved(r.quests))},
            {"avatar", Selected(9, saved(r.avatar))},
            {"hero", Selected(10, saved(r.hero))},
            {"rpg_data", Selected(11, FuzzWholeRpgData(r))}};
}

// Stored conditions (selector 0: a plain one, a delayed one, nested composites, a record of version 0) and an
// action's base record (odd selectors), as FuzzScriptRecords reads them.
std::vector<SFuzzSeed> ScriptRecordSeeds() {
    // SaveStored writes the type id in front of the record, which is what the reader uses to find
    // the class. Actions below are saved with Save and lack that id. The second argument is null,
    // since no context object is at hand here.
    const auto stored = [](const CScriptCondition& condition) {
        CBaseMemoryStreamOutput out;
        condition.SaveStored(out, nullptr);
        return Bytes(out);
    };
    // A condition of the base class with the type id 8. The id is all that tells a reader what to
    // make of the record, and StoredScriptSeeds later leaves out those records that the class of
    // the id cannot read whole.
    CScriptCondition plain(8);
    plain.SetValue(1);
    // Held by a unique_ptr because it moves into the AND condition below; it is empty after that,
    // which is why the delayed seed uses an object of its own.
    auto delayed = std::make_unique<CScriptDelayedCondition>(45);
    delayed->SetUpdateInterval(3);
    delayed->ModeTypeSet(0);
    // The tree is OR(NOT(AND(delayed 45, plain 27)), plain 66), four levels deep. Each composite
    // owns its children and stores them inside its own record, so reading it back recurses.
    CScriptConditionOR nested(std::make_unique<CScriptConditionNOT>(std::make_unique<CScriptConditionAND>(
                                  std::move(delayed), std::make_unique<CScriptCondition>(27))),
                              std::make_unique<CScriptCondition>(66));
    CScriptDelayedCondition interval(0);
    interval.SetUpdateInterval(5);
    FmtBlobWriter oldRecord, action;
    // A record of version 0: type id 20, the version byte and two numbers. The present writer no
    // longer makes this form, so it has to be spelled out.
    oldRecord.U32(20).U8(0).I32(1).I32(1);
    // The base record of an action: a version byte 0 and the id 7. The older action records in
    // ScriptActionSeeds start with the same five bytes.
    action.U8(0).U32(7);
    // Conditions use selector 0 and the action an odd one, 45; only the condition seeds have an
    // even selector, and StoredScriptSeeds sorts them out by that.
    std::vector<SFuzzSeed> seeds = {{"condition", Selected(0, stored(plain))},
                                     {"delayed", Selected(0, stored(interval))},
                                     {"composites", Selected(0, stored(nested))},
                                     {"condition_v0", Selected(0, oldRecord.Data())},
                                     {"action", Selected(45, action.Data())}};
    // Every range, entity, quest and game-state condition class.
    const std::pair<const char*, std::unique_ptr<CScriptCondition>> built[] = {
        {"tag_circle", std::make_unique<CScriptConditionScriptTagInCircleRange>("hero", "zone", 4.0f)},
        {"tag_rect", std::make_unique<CScriptConditionScriptTagInRectRange>("hero", 0, 0, 10, 10)},
        {"any_figure", std::make_unique<CScriptConditionAnyFigureInCircleRange>(5, 1, 2)},
        {"race", std::make_unique<CScriptConditionRaceInCircleRange>(3, 5.0f, "zone")},
        {"team", std::make_unique<CScriptConditionTeamInCircleRange>("Blue", 5.0f, 1.0f, 2.0f, 1)},
        {"player", std::make_unique<CScriptConditionPlayerInCircleRange>("pl_Human", 5.0f, "zone", 0)},
        {"unit", std::make_unique<CScriptConditionUnitInCircleRange>("pl_Human", 2, 69, 5.0f, 1.0f, 2.0f)},
        {"player_building",
         std::make_unique<CScriptConditionPlayerBuildingInCircleRange>("pl_Human", 2, 120, 5.0f, "zone")},
        {"interval", std::make_unique<CScriptConditionUpdateInterval>(3)},
        {"tag_alive", std::make_unique<CScriptConditionScriptTagAlive>("hero")},
        {"avatar_alive", std::make_unique<CScriptConditionScriptTagAvatarAlive>("pl_Human")},
        {"has_job", std::make_unique<CScriptConditionFigureHasJob>("hero", 1)},
        {"has_hate", std::make_unique<CScriptConditionScriptTagHasHate>("hero")},
        {"fighting", std::make_unique<CScriptConditionScriptTagIsFighting>("hero")},
        {"say_ended", std::make_unique<CScriptConditionCutSceneSayEnded>()},
        {"quest", std::make_unique<CScriptConditionQuestState>("pl_Human", "q_first", 99)},
        {"timer", std::make_unique<CScriptConditionVisualTimerActive>()},
        {"daytime", std::make_unique<CScriptConditionIsDaytimeBetween>(6.0f, 18.0f)},
        {"female", std::make_unique<CScriptConditionAvatarIsFemale>("pl_Human", 1)},
        {"workers", std::make_unique<CScriptConditionWorkerHaveJob>(2, 1)},
        {"question", std::make_unique<CScriptConditionUserQuestionBox>("Caption", "Question?")},
        {"flying", std::make_unique<CScriptConditionFigureIsFlying>("hero")},
        {"ability", std::make_unique<CScriptConditionHeroHasAbility>("hero", 94)},
        {"surian", std::make_unique<CScriptConditionIsSurianWithAvatar>()},
        {"unblocked", std::make_unique<CScriptConditionIsGameUnblocked>()},
        {"value", std::make_unique<CScriptConditionValue>("pl_Human", "v", "", "w", 2)},
        {"time_elapsed", std::make_unique<CScriptConditionTimeElapsed>("t", 50)},
        {"mana_health", std::make_unique<CScriptConditionHasManaHealth>("hero", 33, 1)},
        {"building_count", std::make_unique<CScriptConditionPlayerBuildingCount>("pl_Human", 3, 1)},
        {"figure_count", std::make_unique<CScriptConditionPlayerFigureCount>("pl_Human", 4, 0, 1)},
        {"unit_exists", std::make_unique<CScriptConditionPlayerUnitExists>("pl_Human", 69, 2)},
        {"money", std::make_unique<CScriptConditionPlayerHasMoney>("pl_Human", 500)},
        {"good", std::make_unique<CScriptConditionPlayerHasGood>("pl_Human", 4, 10)},
        {"building_exists", std::make_unique<CScriptConditionPlayerBuildingExists>("pl_Human", 0, 120, 7, 2, 1)},
        {"spell_active", std::make_unique<CScriptConditionFigureSpellActive>("hero", 13)},
        {"has_item", std::make_unique<CScriptConditionPlayerHasItem>("pl_Human", 1, 2, 3, 1, 1)},
        {"lever", std::make_unique<CScriptConditionLeverState>("lever", 1)},
        {"tag_exists", std::make_unique<CScriptConditionTagExists>("hero")},
        {"hero_item", std::make_unique<CScriptConditionHeroHasItemEquipped>("pl_Human", "hero", 9)},
        {"lua_test", std::make_unique<CScriptConditionTestLuaFunction>("Test", 1)},
        {"dialog_selected", std::make_unique<CScriptConditionDialogSelected>("pl_Human", "talk", 3)},
        {"dialog_started", std::make_unique<CScriptConditionDialogStarted>("pl_Human", "guard")},
        {"dialog_stopped", std::make_unique<CScriptConditionDialogStopped>("pl_Human", "guard")},
        {"tut_figure", std::make_unique<CScriptConditionTutorialFigureSelected>("hero")},
        {"tut_group", std::make_unique<CScriptConditionTutorialGroupContainsUnits>(1, 2, 3)},
        {"tut_amount", std::make_unique<CScriptConditionTutorialUnitAmountSelected>(2)},
        {"tut_equipment", std::make_unique<CScriptConditionTutorialEquipmentDialogVisible>(1)},
        {"tut_questbook", std::make_unique<CScriptConditionTutorialQuestbookDialogVisible>(1)},
        {"tut_level", std::make_unique<CScriptConditionTutorialAvatarHasMinLevel>("pl_Human", 5)},
        {"tut_skill", std::make_unique<CScriptConditionTutorialAvatarHasSkill>("pl_Human", 4)},
        {"tut_item", std::make_unique<CScriptConditionTutorialAvatarHasItemEquipped>("pl_Human", 5)},
        {"tut_casting", std::make_unique<CScriptConditionTutorialAvatarIsCastingSpell>("pl_Human", 6)},
        {"tut_following", std::make_unique<CScriptConditionTutorialFigureIsFollowing>("hero", "guide")},
        {"tut_rally", std::make_unique<CScriptConditionTutorialRallyPointInRange>("pl_Human", 2, 1, 2, 3, 4.5f)},
        {"tut_text_on", std::make_unique<CScriptConditionTutorialIsTextOnScreen>(7)},
        {"tut_text_done", std::make_unique<CScriptConditionTutorialIsTextFinished>(7)},
        {"tut_loot", std::make_unique<CScriptConditionTutorialIsLootDialogVisible>()},
        {"tut_camera", std::make_unique<CScriptConditionTutorialIsCameraActive>(8)},
        {"tut_page", std::make_unique<CScriptConditionTutorialInventoryPageSelected>(2)},
        {"tut_spell", std::make_unique<CScriptConditionTutorialSpellMemorized>("pl_Human", 1, 2)},
        {"tut_points", std::make_unique<CScriptConditionTutorialGetSkillPointsLeft>("pl_Human", 1, 5)},
        {"tut_building", std::make_unique<CScriptConditionTutorialGetBuildingTypeSelected>(120)},
        {"tut_tool", std::make_unique<CScriptConditionTutorialGetBuildHouseMouseToolActive>(3)},
        {"tut_state", std::make_unique<CScriptConditionTutorialStateSet>("s")},
    };
    // The list is a plain array and not a vector built from a braced list, since that would have
    // to copy its elements and a unique_ptr can only be moved. Each name is also the file's name
    // in the corpus, so it must not occur twice.
    for (const auto& [name, condition] : built) seeds.push_back({name, Selected(0, stored(*condition))});
    // The figure count's older versions, without one or both flags.
    FmtBlobWriter countV1, countV0;
    // Type id 17, the base part (version 1 and three numbers), then the class's own version 1 with
    // its kit name, the compared count's bytes and one flag. Version 0 on the next line is the
    // same without the flag at the end.
    countV1.U32(17).U8(1).I32(0).I32(1).I32(0).U8(1).Str("pl_Human").U8(3).U32(0);
    countV0.U32(17).U8(1).I32(0).I32(1).I32(0).U8(0).Str("pl_Human").U8(3);
    seeds.push_back({"figure_count_v1", Selected(0, countV1.Data())});
    seeds.push_back({"figure_count_v0", Selected(0, countV0.Data())});
    return seeds;
}

// A record of every script action class built, and the older versions their loaders read, as
// FuzzScriptActions reads them (the selector is the class's place in the loader tables).
std::vector<SFuzzSeed> ScriptActionSeeds() {
    const std::span<const SScriptActionLoader> loaders = FuzzScriptActionLoaders();
    // Turns a type id into the class's place in the loader tables, which the target uses as its
    // index. A class added in the middle of the tables moves the places after it, and the seeds of
    // those classes change with it.
    const auto selector = [&loaders](std::uint32_t typeId) {
        for (std::size_t i = 0; i < loaders.size(); ++i) {
            // The place has to fit the one selector byte, so it can tell 256 classes apart.
            if (loaders[i].typeId == typeId) return char(i);
        }
        // An id that has no loader gets place 0, the first class's, so a new action class has to
        // be in the tables before a seed of it reaches its own loader.
        return char(0);
    };
    std::vector<SFuzzSeed> seeds;
    const auto add = [&](const char* name, const CScriptAction& action) {
        // Save leaves the type id out; in these seeds the selector stands for it.
        // StoredScriptSeeds turns the selector back into an id when it puts the records into a
        // transition.
        CBaseMemoryStreamOutput out;
        action.Save(out, nullptr);
        seeds.push_back({name, Selected(selector(action.GetTypeId()), Bytes(out))});
    };
    // From here on one current record per class, saved by the class itself. The texts are short
    // and the numbers mostly differ within a call, so two exchanged fields give a different
    // record.
    add("still_camera", CScriptActionSetStillCamera(1.0f, 2.0f, 3.5f, 0.0f, -1.0f, 8.0f));
    add("stop_still_camera", CScriptActionStopStillCamera());
    add("cut_scene_begin", CScriptActionCutSceneBegin("intro"));
    add("cut_scene_end", CScriptActionCutSceneEnd());
    add("cut_scene_say", CScriptActionCutSceneSay("txt", "hero", "Hello", 0x00FF00u, 2));
    add("cut_scene_outcry", CScriptActionCutSceneOutCry("txt", "hero", "Hey", 0xFF0000u, 1, "ugh"));
    add("set_dialog", CScriptActionSetDialog("smith", 2));
    add("say", CScriptActionSay("hero", "txt", "A line longer than thirty bytes, shortened", 3));
    add("choice", CScriptActionChoice("txt", "Yes", 3, 7));
    add("dialog_request_end", CScriptActionDialogRequestEnd("pl_Human", "smith"));
    add("request_dialog_begin", CScriptActionRequestDialogBegin("pl_Human", "smith"));
    add("show_choices", CScriptActionShowChoices());
    add("dialog_enable", CScriptActionDialogEnable("smith", -1));
    add("camera_take", CScriptActionAddCameraTake("intro.tak", "cam", "hero"));
    add("camera_track_begin", CScriptActionCameraTrackBegin());
    add("camera_track_end", CScriptActionCameraTrackEnd());
    add("current_take", CScriptActionSetCurrentTake("intro"));
    add("set_camera", CScriptActionSetCamera("cam", 2));
    add("third_person", CScriptActionThirdPersonFigureLookAtDirection("hero"));
    add("fade_in", CScriptActionFadeIn());
    // The older records start with the five bytes of the base part, a version 0 and the id 7, and
    // then the class's own version byte. That second byte is what chooses the older layout: in
    // outCryV1 it is the 1 after the 7.
    FmtBlobWriter sayV0, outCryV0, outCryV1, beginV0;
    sayV0.U8(0).U32(7).U8(0).Str("txt").Str("hero").Str("Hello").U32(5);
    outCryV0.U8(0).U32(7).U8(0).Str("a").Str("b").Str("c").U32(0xFFFFFF).U8(0).U32(9);
    outCryV1.U8(0).U32(7).U8(1).Str("a").Str("b").Str("c").U32(0xFFFFFF).I32(1).U8(1).U32(9).U8(3);
    beginV0.U8(0).U32(7).U8(0);
    // Taken from the class constants, so these selectors follow the loader tables as the ones made
    // by add do.
    const char say = selector(CScriptActionCutSceneSay::kType);
    const char outCry = selector(CScriptActionCutSceneOutCry::kType);
    seeds.push_back({"cut_scene_say_v0", Selected(say, sayV0.Data())});
    seeds.push_back({"cut_scene_outcry_v0", Selected(outCry, outCryV0.Data())});
    seeds.push_back({"cut_scene_outcry_v1", Selected(outCry, outCryV1.Data())});
    seeds.push_back({"cut_scene_begin_v0", Selected(selector(CScriptActionCutSceneBegin::kType), beginV0.Data())});

    add("tutorial_say", CScriptActionTutorialSay(7, "npc", "txt", 1, 255));
    add("tutorial_solved", CScriptActionTutorialSetSolved(7));
    add("tutorial_marker", CScriptActionTutorialSetUIMarker(0.25f, 0.5f, 0.75f, 1.0f, "bar"));
    add("tutorial_marker_reset", CScriptActionTutorialResetUIMarker());
    add("tutorial_state", CScriptActionSetTutorialState("intro"));
    add("tutorial_state_reset", CScriptActionResetTutorialState("intro"));
    add("item_delete_button", CScriptActionItemDeleteButtonEnable(1));
    add("message_box", CScriptActionMessageBox("Caption", "Message"));
    add("minimap_alert", CScriptActionMinimapAlert("hero", 2));
    add("bink_video", CScriptActionPlayBinkVideo("intro.bik"));
    add("switch_map", CScriptActionSwitchMap("map", "a", "b"));
    add("end_game", CScriptActionEndGame());
    add("start_effect", CScriptActionStartEffect("hero", "fx.xml", 1));
    add("stop_effect", CScriptActionStopEffect("hero"));
    add("start_sound", CScriptActionStartSound("s.wav", 2));
    // The longer constructor of the same class. The place for its older record is looked up under
    // the extended type id below, since the class has more than one.
    add("start_sound_ex", CScriptActionStartSound("s.wav", 1, 2, 3, 4, 5, 6, 7, 2));
    add("stop_sound", CScriptActionStopSound("s.wav"));
    add("one_time_anim", CScriptActionPlayOneTimeAnim("hero", "wave", 1));
    add("hide_weapons", CScriptActionFigureHideWeapons("hero", 0));
    CScriptActionFigureRenderOnly renderOnly("a", 1);
    // Adds a second tag to the one from the constructor, so the saved list has more than one
    // entry.
    renderOnly.Add("b");
    add("render_only", renderOnly);
    add("render_only_unhide", CScriptActionFigureRenderOnlyUnhide());
    add("shadow_render", CScriptActionShadowRenderEnableByScript(5));
    add("fow_discover", CScriptActionFOWDiscover(4, "x", 5.0f, 2.0f, 7));
    add("fow_cover", CScriptActionFOWCover(4));
    FmtBlobWriter alertV0, soundV0, fowV0, fowV1, onlyV0;
    // Version 0 gives the alert's place as two coordinates, where the present seed names a figure.
    alertV0.U8(0).U32(7).U8(0).F32(1.0f).F32(2.0f).U8(3);
    soundV0.U8(0).U32(7).U8(0).Str("s").I32(2).F32(1).F32(2).F32(3).F32(4).F32(5);
    fowV0.U8(0).U32(7).U8(0).Str("x").F32(5).F32(2).F32(1).F32(3);
    fowV1.U8(0).U32(7).U8(1).Str("x").F32(5).F32(2).F32(1).F32(3).I32(7);
    // A count byte of 2 and two tags, in the way version 0 keeps the list.
    onlyV0.U8(0).U32(7).U8(0).U8(2).Str("a").Str("b");
    seeds.push_back({"minimap_alert_v0", Selected(selector(CScriptActionMinimapAlert::kType), alertV0.Data())});
    seeds.push_back({"start_sound_v0", Selected(selector(CScriptActionStartSound::kTypeExtended), soundV0.Data())});
    seeds.push_back({"fow_discover_v0", Selected(selector(CScriptActionFOWDiscover::kType), fowV0.Data())});
    seeds.push_back({"fow_discover_v1", Selected(selector(CScriptActionFOWDiscover::kType), fowV1.Data())});
    seeds.push_back({"render_only_v0", Selected(selector(CScriptActionFigureRenderOnly::kType), onlyV0.Data())});

    add("spawn_npc", CScriptActionSpawnNPC("orc", "pl_Human", -3, 500, 1.5f, 2.0f, "red"));
    // The same class with its shorter constructor; the older respawn record below is filed under a
    // type id of its own for the same reason.
    add("respawn_npc", CScriptActionSpawnNPC("guard", "gate"));
    add("spawn_rts", CScriptActionSpawnRTS("w", 100, 2, "pl_Human", "camp"));
    add("spawn_rts_to_player", CScriptActionSpawnRTSToPlayer(100, "pl_Human", 4.0f, 5.0f, 3));
    add("spawn_hero", CScriptActionSpawnHero("pl_Human", "Mira", "camp", 0.25f));
    add("spawn_avatar", CScriptActionSpawnAvatar("pl_Human", 3.0f, 4.0f, 0.5f));
    add("spawn_hq", CScriptActionSpawnHQ(0, 35.0f, 36.0f, "red", "kitHQ", "pl_Human", 9));
    // The shared spawn's older records: v3 without the effect, v2 without the team, v1 and v0 inline.
    const auto spawnHead = [](std::uint8_t version) {
        FmtBlobWriter w;
        // The part that the shared spawn records have in common: base part, version, two names and
        // a position. It returns the writer, so each version can go on appending what it has of
        // its own.
        w.U8(0).U32(7).U8(version).Str("t").Str("x").F32(1.5f).F32(-2.0f);
        return w;
    };
    FmtBlobWriter unitInfo, spawnV3 = spawnHead(3), spawnV2 = spawnHead(2), spawnV1 = spawnHead(1),
                            spawnV0 = spawnHead(0), heroV0, avatarV0;
    // The unit's description as a record with its own version 0. Versions 3 and 2 contain it
    // whole, while versions 1 and 0 spell out a few of its fields inline.
    unitInfo.U8(0).U32(4).Str("kitA").U32(7).F32(0.5f).U32(500).U32(1).U8(1).U8(2).U32(3).U32(9).U16(4).U32(5);
    // Version 3 has the team "blue" before the unit's description; version 2 below starts with the
    // description at once.
    spawnV3.Str("blue").Bytes(unitInfo.Data());
    // The byte, the name and the number after the description belong to the NPC spawn, whose seed
    // this is; the plain spawn of version 3 ends without such a part.
    spawnV2.Bytes(unitInfo.Data()).U8(1).Str("pl_Human").I32(-3);
    spawnV1.U32(600).U8(2).Str("blue").Str("kitB").U32(9).F32(1.25f);
    // Differs from version 1 only at the end: a single byte where version 1 has a direction as a
    // float.
    spawnV0.U32(600).U8(2).Str("blue").Str("kitB").U32(9).U8(0);
    heroV0.U8(0).U32(7).U8(0).Str("pl_Human").Str("Mira").F32(1).F32(2).F32(0.5f);
    avatarV0.U8(0).U32(7).U8(0).Str("pl_Human").F32(1).F32(2).F32(0.5f);
    // Each older layout is tried through a different class that shares the spawn record, which
    // covers more loaders than one class with four versions would.
    seeds.push_back({"spawn_v3", Selected(selector(CScriptActionSpawn::kType), spawnV3.Data())});
    seeds.push_back({"spawn_npc_v2", Selected(selector(CScriptActionSpawnNPC::kType), spawnV2.Data())});
    seeds.push_back({"respawn_v1", Selected(selector(CScriptActionSpawn::kTypeRespawn), spawnV1.Data())});
    seeds.push_back({"spawn_rts_v0", Selected(selector(CScriptActionSpawnRTS::kType), spawnV0.Data())});
    seeds.push_back({"spawn_hero_v0", Selected(selector(CScriptActionSpawnHero::kType), heroV0.Data())});
    seeds.push_back({"spawn_avatar_v0", Selected(selector(CScriptActionSpawnAvatar::kType), avatarV0.Data())});

    add("value_modify", CScriptActionValueModify("pl_Human", "v", -4, kScriptValueSwitch));
    add("counter_modify", CScriptActionCounterModify("", "a", "pl_Human", "b", kScriptValueDivide));
    add("time_stamp_set", CScriptActionTimeStampSet("t", "pl_Human"));
    add("time_stamp_reset", CScriptActionTimeStampReset("t", "pl_Human"));
    add("health_mana_modify", CScriptActionHealthManaModify("hero", 0, 150, 1));
    add("value_random", CScriptActionValueRandom("", "r", 1, 6));
    add("set_quest_state", CScriptActionSetQuestState("pl_Human", "q", 2, 1));
    add("give_avatar_xp", CScriptActionGiveAvatarXP("pl_Human", 250));
    add("player_add_money", CScriptActionPlayerAddMoney("pl_Human", 40));
    add("player_sub_money", CScriptActionPlayerSubMoney("pl_Human", 40));
    add("player_add_cp", CScriptActionPlayerAddCP("pl_Human", "pl_Other"));
    add("player_transfer_good", CScriptActionPlayerTransferGood("pl_Human", 4, -3));
    add("string_variable_set", CScriptActionStringVariableSet("pl_Human", "n", "x"));
    add("start_visual_timer", CScriptActionStartVisualTimer(90));
    add("stop_visual_timer", CScriptActionStopVisualTimer());
    add("add_loot", CScriptActionAddLoot("guard", 1, 2, 3, 4));
    add("remove_loot", CScriptActionRemoveLoot("guard", 1, 3, 4));
    add("figure_weapons_hide", CScriptActionFigureWeaponsHide("guard", 1));
    add("display_visual_text", CScriptActionDisplayVisualText("Go"));
    add("add_spell_avatar", CScriptActionAddSpellAvatar("pl_Human", 501));
    add("team_transfer_good", CScriptActionTeamTransferGood("red", 1, 5));
    add("team_game_over", CScriptActionTeamGameOver("red"));
    FmtBlobWriter resetV0;
    // Version 0 has the time stamp's name alone; the present record of the class, saved above,
    // also names the player kit.
    resetV0.U8(0).U32(7).U8(0).Str("t");
    seeds.push_back(
        {"time_stamp_reset_v0", Selected(selector(CScriptActionTimeStampReset::kType), resetV0.Data())});
    // AI, player and team actions, and the older records of game over and the generic item.
    add("ai_activate", CScriptActionActivateClan("pl_Orcs"));
    // These actions take the tag of a computer player and at most a few numbers, so a short record
    // per class is enough to reach each loader.
    add("ai_deactivate", CScriptActionAiDeActivateClan("pl_Orcs"));
    add("ai_clear_enemies", CScriptActionAiClearEnemyList("pl_Orcs"));
    add("ai_full_techtree", CScriptActionAiFullTechtree("pl_Orcs"));
    add("ai_add_enemy", CScriptActionAiAddEnemy("pl_Orcs", "hero"));
    add("ai_remove_enemy", CScriptActionAiRemoveEnemy("pl_Orcs", "hero"));
    add("ai_add_techtree", CScriptActionAiAddToTechtree("pl_Orcs", 120, 3));
    add("ai_parameter", CScriptActionAiSetClanParameterGeneric("pl_Orcs", 5, 1));
    add("ai_attack_frequency", CScriptActionAiSetClanParameterAttackFrequency("pl_Orcs", 10));
    add("ai_troupsize", CScriptActionAiSetClanParameterTroupsize("pl_Orcs", 11));
    add("ai_military", CScriptActionAiSetClanParameterMilitaryOffensive("pl_Orcs", 12));
    add("ai_construction", CScriptActionAiSetClanParameterConstructionOffensive("pl_Orcs", 13));
    add("ai_level", CScriptActionAiSetClanParameterLevel("pl_Orcs", -1));
    add("player_building", CScriptActionPlayerAddBuilding("pl_Human", 120));
    add("player_building_upgrade", CScriptActionPlayerAddBuildingUpgrade("pl_Human", 7));
    add("player_unit_upgrade", CScriptActionPlayerUnitUpgradeAdd("pl_Human", 30));
    add("player_travel_stone", CScriptActionPlayerAddTravelStone("pl_Human", "stone"));
    add("player_fraction", CScriptActionPlayerChangeFraction("pl_Human", 9));
    add("player_team", CScriptActionPlayerChangeTeam("pl_Human", "two"));
    add("player_game_over", CScriptActionPlayerGameOver("pl_Human", "lost", "sad"));
    add("player_give_item", CScriptActionPlayerGiveItem("pl_Human", 1, 40, 3));
    add("player_take_item", CScriptActionPlayerTakeItem("pl_Human", 3, 9, 5));
    // The five numbers differ, and the older record below leaves out the second of them, 22: it
    // holds 11 and 33 as 32-bit values, then 4 and 5 as 16-bit ones.
    add("player_give_generic", CScriptActionPlayerGiveItemGeneric("pl_Human", 11, 22, 33, 4, 5));
    add("player_give_variable", CScriptActionPlayerGiveVariableItemGeneric("pl_Human", "p", "i", "s", "l", 2));
    add("player_hero_add", CScriptActionPlayerHeroAdd("pl_Human", "Mira"));
    add("player_hero_remove", CScriptActionPlayerHeroRemove("pl_Human", "Mira"));
    add("player_kill_count", CScriptActionPlayerKillCountInc("pl_Human", 30, 2));
    add("player_kit_create", CScriptActionPlayerKitCreate("pk_A"));
    add("player_switch_platform", CScriptActionPlayerSwitchPlatform("pl_Human", "Island", "Dock"));
    add("player_vanish", CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam("pl_Human", "two"));
    add("player_transfer_kit", CScriptActionTransferPlayerkit("pl_Human", "pk_A"));
    add("team_common_sight", CScriptActionTeamSetCommonSight("two", 1));
    add("platform_travel", CScriptActionPlatformTravelEnable(1));
    FmtBlobWriter overV1, overV0, genericV0;
    // The game over record grew by a text per version: version 0 has the player, version 1 also
    // "lost", and the present one also "sad".
    overV1.U8(0).U32(7).U8(1).Str("pl_Human").Str("lost");
    overV0.U8(0).U32(7).U8(0).Str("pl_Human");
    genericV0.U8(0).U32(7).U8(0).Str("pl_Human").U32(11).U32(33).U16(4).U16(5);
    seeds.push_back({"player_game_over_v1", Selected(selector(CScriptActionPlayerGameOver::kType), overV1.Data())});
    seeds.push_back({"player_game_over_v0", Selected(selector(CScriptActionPlayerGameOver::kType), overV0.Data())});
    seeds.push_back(
        {"player_give_generic_v0", Selected(selector(CScriptActionPlayerGiveItemGeneric::kType), genericV0.Data())});
    // The walk has three goals of different kinds: the named one from the constructor, then a
    // point and a second entity. The older versions below know positions in their lists only.
    CScriptActionCommandGoto goTo("w", "camp", CScriptActionCommandGoto::Patrol, 1, 0);
    goTo.AddGotoPoint(1.0f, 2.0f);
    goTo.AddGotoEntity("gate");
    add("command_goto", goTo);
    add("look_at", CScriptActionFigureLookAt("a", "b"));
    add("hold_position", CScriptActionHoldPosition("a"));
    add("figure_vanish", CScriptActionFigureVanish("a"));
    add("figure_kill", CScriptActionFigureKill("a"));
    add("avatar_kill", CScriptActionAvatarKill("x", "pl_Two"));
    add("health_compare", CScriptActionHealthCompare("pl_Human"));
    add("stop_job", CScriptActionFigureStopJob("a"));
    add("change_player", CScriptActionFigureChangePlayer("a", "pl_Two"));
    add("teleport", CScriptActionFigureTeleport("a", "b", 1));
    add("change_team", CScriptActionFigureChangeTeam("a", "red"));
    add("cast_spell", CScriptActionFigureCastSpell("mage", 12, 1.5f, "foe", 3.0f, 4.0f));
    add("attack", CScriptActionAttack("a", "b", 1));
    add("job_talk", CScriptActionFigureJobTalk("a"));
    add("teleport_stored", CScriptActionTeleport2StoredPosition("a"));
    add("kill_rts", CScriptActionKillAllRTSUnits("pl_Two", 1.0f, 2.0f, 8.0f));
    add("change_unit", CScriptActionFigureChangeUnit("a", 69, 65));
    add("follow", CScriptActionFigureFollow("a", "b"));
    add("freeze", CScriptActionFigureFreeze("a"));
    add("combat_switch", CScriptActionCombatSwitch("a", 0));
    add("unswappable", CScriptActionFigureSetUnswappable("a", 1));
    add("clear_hate", CScriptActionClearAllHate("a"));
    add("combat_off_all", CScriptActionCombatTurnOffAll(1));
    add("corpse_rot", CScriptActionFigureSetCorpseRot("a", 1));
    add("roaming", CScriptActionFigureRoamingEnable("a", 0));
    add("modify_mana", CScriptActionFigureModifyMana("a", 2.5f));
    add("lootable", CScriptActionFigureLootableDirectly("a"));
    add("copy_equipment", CScriptActionFigureCopyEquipment("a", "b"));
    add("dragon_call", CScriptActionDragonCall(1));
    add("resurrect", CScriptActionResurrect("pl_Human", "Mira"));
    // Older records: teleports and unit changes of version 0, walk orders with positions only or one.
    FmtBlobWriter teleportV0, unitV0, gotoV1, gotoV0;
    // Keeps the place as a name and two coordinates; the name is empty here, so the coordinates
    // are what is left to go by.
    teleportV0.U8(0).U32(7).U8(0).Str("a").Str("").F32(1).F32(2);
    unitV0.U8(0).U32(7).U8(0).Str("a").U32(69);
    // Version 1 has a count of 2 and the points (1, 2) and (3, 4); version 0 on the next line has
    // a single point and no count.
    gotoV1.U8(0).U32(7).U8(1).Str("w").Str("").U32(2).F32(1).F32(2).F32(3).F32(4).U8(5).U32(0).U32(1);
    gotoV0.U8(0).U32(7).U8(0).Str("w").Str("t").F32(1).F32(2).U8(1).U32(0).U32(0);
    seeds.push_back({"teleport_v0", Selected(selector(CScriptActionFigureTeleport::kType), teleportV0.Data())});
    seeds.push_back({"change_unit_v0", Selected(selector(CScriptActionFigureChangeUnit::kType), unitV0.Data())});
    seeds.push_back({"command_goto_v1", Selected(selector(CScriptActionCommandGoto::kType), gotoV1.Data())});
    seeds.push_back({"command_goto_v0", Selected(selector(CScriptActionCommandGoto::kType), gotoV0.Data())});

    // World-object and entity actions, and their older or unknown versions.
    add("building_change_team", CScriptActionBuildingChangeTeam("keep", "red"));
    add("kill_building", CScriptActionKillBuilding("keep"));
    add("change_object", CScriptActionChangeObject("box", 21, 1.5f, 2.5f, 0.25f));
    add("place_object", CScriptActionPlaceObject(20, 1.5f, 2.5f, 0.25f, "new"));
    add("place_object_target", CScriptActionPlaceObject(20, "camp", 0.25f, "new"));
    add("lever_enable", CScriptActionLeverEnable("gate", 1));
    add("lever_switch_state", CScriptActionLeverSwitchState("gate", 2));
    add("portal_enable", CScriptActionPortalEnable("gate"));
    add("portal_disable", CScriptActionPortalDisable("gate"));
    add("weather_set", CScriptActionWeatherSet("rain.xml", 1, 2500));
    add("atmo_zone", CScriptActionAtmoZoneChangeType("zone", "day.wav", "night.wav"));
    // The ability number 70000 needs more than 16 bits, which the present record can hold; version
    // 0 below has one byte for it and uses 200.
    add("ability_add", CScriptActionEntityAbilityAdd("a", 70000));
    add("ability_remove", CScriptActionEntityAbilityRemove("a", 12));
    add("entity_loot_add", CScriptActionEntityLootAdd("chest", 80, 3, 0, 2, 5, 9));
    add("entity_loot_remove", CScriptActionEntityLootRemove("chest", 2, 40, 1));
    add("impostor_modify", CScriptActionImpostorModify("hills", 5));
    add("set_level", CScriptActionSetLevel("all", 12));
    add("increase_level", CScriptActionIncreaseLevel());
    add("surian_with_avatar", CScriptActionSetSurianWithAvatar(1));
    FmtBlobWriter weatherV0, abilityV0, abilityV2;
    // Version 0 ends after the file and one number; the fade time of 2500 in the present record
    // has no place in it.
    weatherV0.U8(0).U32(7).U8(0).Str("fog.xml").I32(1);
    abilityV0.U8(0).U32(7).U8(0).Str("a").U8(200);
    // Just the base part and the version byte 2, with nothing after it: a reader that goes on
    // after an unknown version runs out of data at once.
    abilityV2.U8(0).U32(7).U8(2);
    seeds.push_back({"weather_set_v0", Selected(selector(CScriptActionWeatherSet::kType), weatherV0.Data())});
    seeds.push_back({"ability_add_v0", Selected(selector(CScriptActionEntityAbilityAdd::kType), abilityV0.Data())});
    seeds.push_back(
        {"ability_remove_v2", Selected(selector(CScriptActionEntityAbilityRemove::kType), abilityV2.Data())});
    return seeds;
}

// Chunk 4000 of a saved host with variables, unit information, a running timer and machines; the older
// layouts of versions 1 and 0; a machine count beyond the records.
std::vector<SFuzzSeed> ScriptChunkSeeds() {
    std::string saved;
    // The script host is created only after these two singletons exist, and they are destroyed
    // after it, in reverse order, at the end of the block's work.
    CGdTriggerManager::GetInstance();
    CGdIdAdministration::GetInstance();
    {
        CScriptMain::Create();
        // The reference is valid until Destroy below; what is needed from the host is saved into
        // bytes before that.
        CScriptMain& host = *CScriptMain::Get();
        host.AddIntVariable("count", 3);
        host.AddStringVariable("name", "Arin");
        CScriptMain::SUnitInformation guard;
        guard.PlayerKit = "pk_kit1";
        // One loot entry with a value of its own in each of its five fields.
        guard.Loot = {{1, 7, 8, 3, 4}};
        host.AddUnitInformation("guard", guard);
        // One machine with a single state and one with none at all, beside the machine with
        // transitions that follows.
        host.CreateStateMachine("m", 1)->AddState("s");
        host.CreateStateMachine("n", 0);
        // States with transitions carrying actions; the condition records are added by hand below.
        CScriptStateMachine* walk = host.CreateStateMachine("walk", 0);
        // The machine is a small graph with a cycle: A goes to B with two actions, A goes to
        // itself with one, and B goes back to A with none. The transitions name their goal state,
        // so reading them needs the states to be there.
        CScriptState* a = walk->AddState("A");
        CScriptState* b = walk->AddState("B");
        CScriptTransition* ab = a->AddTransition("AtoB", *b);
        // AddAction takes the action over; the two on this transition are kept in order, which the
        // stored list shows.
        ab->AddAction(std::make_unique<CScriptActionCutSceneSay>("txt", "hero", "Hello", 0x00FF00u, 2));
        ab->AddAction(std::make_unique<CScriptActionFadeIn>());
        a->AddTransition("again", *a)->AddAction(std::make_unique<CScriptActionSetCamera>("cam", 2));
        b->AddTransition("back", *a);
        walk->Log(1);
        // Started before the save, so that the record has a timer that is running.
        host.StartVisualTimer(4);
        // The chunk writer lives in an inner block of its own and is destroyed before the file's
        // bytes are read below.
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 1, false);
            // Mode 2, the save-game form, which has the running state of the machines and not just
            // their layout.
            host.Save(writer, 2, nullptr);
        }
        // Reads the file back to get the chunk's payload without its container, since the target
        // is given the payload alone.
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(Bytes(file)).chunks)
            if (chunk.id == CScriptMain::kChunk) saved = chunk.payload;
        // The host goes first, then the singletons it was created on; the order is the reverse of
        // the one at the top.
        CScriptMain::Destroy();
    }
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    // Writes the layouts of versions 0 and 1 with one function: the two places that ask for
    // version 1 are the fields version 0 lacks. The rest, with the unit "guard" and the variable
    // "old", is the same for both.
    const auto older = [](uint8_t version) {
        FmtBlobWriter blob;
        blob.U8(version).U8(0).U16(0).U16(0).Str("").U32(0).U32(0).U32(0).U32(0).U16(1).Str("guard");
        // A byte at the start of the unit's entry that came with version 1.
        if (version == 1) blob.U8(0);
        blob.U32(3).Str("pk_kit2").U32(9).F32(0.5f).U32(40).U32(1);
        // Version 1 goes on with more values for the unit, among them a list led by a 16-bit count
        // of 1; version 0 goes straight to the variables.
        if (version == 1) blob.U8(1).U8(2).U32(7).U32(8).U16(1).U32(0);
        blob.U16(1).U8(0).U32(4).Str("old").U16(0).U32(0).U32(0);
        return blob.U32(5).U8(1).U16(1).U32(0xFFFFFFFFu).U8(58).Data();
    };
    FmtBlobWriter beyond;
    beyond.U8(2).Str("maps\\x\\_x.lua").U32(2).U32(2).U8(0).U16(0).U16(0).Str("").U32(0).U32(0).U32(0).U32(0);
    beyond.U16(0).U32(1).U16(0).U32(7).U8(1).U16(0);
    // One machine whose transition holds a composite over a condition id without a class (the load stops), and
    // one with a stored action id without a class.
    const auto withTransition = [](const std::string& stored) {
        // Writes a host with one machine "m", one state "A" and one transition "t" and puts the
        // given bytes where the transition keeps its actions and conditions. What comes after them
        // is valid, so it shows whether the reader found its way past the unknown record.
        FmtBlobWriter blob;
        blob.U8(2).Str("").U32(2).U32(2).U8(0).U16(0).U16(0).Str("").U32(0).U32(0).U32(0).U32(0).U16(0).U32(0).U16(1);
        blob.U8(0).U32(0).Str("m").U16(1).U8(0).Str("A").U32(0).U32(3).U32(0).U16(1);
        // The stored lists go in without a length. A reader that does not know a record in them
        // therefore cannot skip it, and has to stop or treat it as empty.
        blob.U8(0).Str("t").U32(9).U32(3).U32(0).U32(1).Bytes(stored).Str("m").U32(1).U32(3).U32(0);
        return blob.U32(1).U8(1).U16(1).U32(0xFFFFFFFFu).U8(58).Data();
    };
    FmtBlobWriter unknownCondition, unknownAction;
    // No actions and one condition: a NOT whose child has the type id 67, for which there is no
    // class. The composite is known, so the failure comes up one level down and not at the list
    // itself.
    unknownCondition.U16(0).U16(1).U32(CScriptConditionNOT::kTypeId).U8(1).U32(0).U32(1).U32(0).U8(0);
    unknownCondition.U32(67).U8(1).U32(0).U32(1).U32(0);
    // One action with the id 52, for which there is no class, holding only the base part, and then
    // an empty list of conditions.
    unknownAction.U16(1).U32(52).U8(0).U32(0).U16(0);
    return {{"saved", saved},
            {"version1", older(1)},
            {"version0", older(0)},
            {"count_beyond", beyond.Data()},
            {"unknown_condition", withTransition(unknownCondition.Data())},
            {"unknown_action", withTransition(unknownAction.Data())}};
}

// A transition's stored lists (selector 1 of the game records): one seed per family of action classes with the
// action seeds' records of that family, then one per family of condition classes with the condition seeds'
// records that a condition class reads whole.
void StoredScriptSeeds(std::vector<SFuzzSeed>& seeds) {
    // Puts the two lists together as a transition stores them: a 16-bit count and the actions,
    // then a 16-bit count and the conditions. The callers count the records themselves, as the
    // bytes give no hint of their number.
    const auto seed = [&seeds](const std::string& family, std::uint16_t actions, const std::string& actionBytes,
                               std::uint16_t conditions, const std::string& conditionBytes) {
        FmtBlobWriter lists;
        lists.U16(actions).Bytes(actionBytes).U16(conditions).Bytes(conditionBytes);
        seeds.push_back({"script_" + family, Selected(1, lists.Data())});
    };
    const std::span<const SScriptActionLoader> loaders = FuzzScriptActionLoaders();
    const std::pair<const char*, std::span<const SScriptActionLoader>> actionFamilies[] = {
        {"camera_dialog", ScriptActionCameraDialogLoaders()}, {"presentation", ScriptActionPresentationLoaders()},
        {"spawn", ScriptActionSpawnLoaders()},                {"value", ScriptActionValueLoaders()},
        {"ai_player", ScriptActionAiPlayerLoaders()},         {"figure_command", ScriptActionFigureCommandLoaders()},
        {"world", ScriptActionWorldLoaders()}};
    // The action seeds are made once and then sorted into the families, so a new action seed turns
    // up here without a further step.
    const std::vector<SFuzzSeed> actionSeeds = ScriptActionSeeds();
    for (const auto& [family, members] : actionFamilies) {
        std::uint16_t count = 0;
        FmtBlobWriter bytes;
        for (const SFuzzSeed& action : actionSeeds) {
            // Goes from the selector back to the type id. The cast comes first because a place
            // from 128 up would be negative as a signed char; the modulo keeps the index inside
            // the table.
            const std::uint32_t typeId = loaders[std::uint8_t(action.bytes[0]) % loaders.size()].typeId;
            for (const SScriptActionLoader& member : members) {
                if (member.typeId != typeId) continue;
                // In a transition's list the type id stands before the record, so the selector
                // byte is cut off and the four bytes of the id take its place.
                bytes.U32(typeId).Bytes(action.bytes.substr(1));
                ++count;
                // One match is enough: the record must go in once, so that the count stays equal
                // to the number of records written.
                break;
            }
        }
        seed(family, count, bytes.Data(), 0, "");
    }

    // Gives the family a condition belongs to by its type id. Composite and dialog conditions are
    // recognised by a range of ids, which holds as long as their ids stay next to each other; the
    // other families are looked up in their loader tables.
    const auto familyOf = [](std::uint32_t typeId) -> std::string {
        if (typeId >= CScriptConditionNOT::kTypeId && typeId <= CScriptConditionOR::kTypeId) return "composite";
        if (typeId >= CScriptConditionDialogSelected::kTypeId && typeId <= CScriptConditionDialogStopped::kTypeId)
            return "dialog";
        const std::pair<const char*, std::span<const SScriptConditionLoader>> families[] = {
            {"range", ScriptConditionRangeLoaders()}, {"state", ScriptConditionStateLoaders()},
            {"value", ScriptConditionValueLoaders()}, {"tutorial", ScriptConditionTutorialLoaders()}};
        for (const auto& [family, members] : families)
            for (const SScriptConditionLoader& member : members)
                if (member.typeId == typeId) return family;
        // An id outside these families has no name, so its records would be gathered under
        // "condition_".
        return "";
    };
    // A map keeps the families sorted by name, so the seeds come out in the same order at each
    // run. An entry holds the number of records and their bytes.
    std::map<std::string, std::pair<std::uint16_t, std::string>> conditionFamilies;
    for (const SFuzzSeed& condition : ScriptRecordSeeds()) {
        // An odd selector marks an action's record among these seeds, which does not belong into a
        // list of conditions.
        if (condition.bytes[0] % 2 != 0) continue;
        const std::string stored = condition.bytes.substr(1);
        // The plain bases of the condition seeds carry type ids of classes whose records they lack.
        CBaseMemoryStreamInput in(stored.data(), std::uint32_t(stored.size()), false);
        // Set by the read below and used after it to choose the family.
        std::uint32_t typeId = 0;
        try {
            // A record is taken only if a condition came out of it and no byte is left over. One
            // that stops early or leaves a rest would shift the records behind it in the joined
            // list.
            if (!CScriptCondition::CreateFromStream(in, nullptr, typeId) || *in.BytesLeft() != 0) continue;
        } catch (const std::runtime_error&) {
            // A record that its class cannot read is left out and the loop goes on; an exception
            // of another kind than runtime_error still ends the builder.
            continue;
        }
        // The entry is made on first use with a count of 0 and no bytes. Both names refer into the
        // map, so the two lines below change the entry itself.
        auto& [count, bytes] = conditionFamilies["condition_" + familyOf(typeId)];
        ++count;
        bytes += stored;
    }
    // A composite made of classes that have full records of their own, OR(NOT(AND(tag exists, Lua
    // test)), rally point). It is added without the read-back test that the loop above applies.
    CScriptConditionOR composite(
        std::make_unique<CScriptConditionNOT>(std::make_unique<CScriptConditionAND>(
            std::make_unique<CScriptConditionTagExists>("hero"),
            std::make_unique<CScriptConditionTestLuaFunction>("Test", 1))),
        std::make_unique<CScriptConditionTutorialRallyPointInRange>("pl_Human", 2, 1, 2, 3, 4.5f));
    CBaseMemoryStreamOutput out;
    composite.SaveStored(out, nullptr);
    // Uses the same entry that composites found by the loop would go into, so the family has one
    // seed with one count.
    auto& [count, bytes] = conditionFamilies["condition_composite"];
    ++count;
    bytes += Bytes(out);
    for (const auto& [family, list] : conditionFamilies) seed(family, 0, "", list.first, list.second);
}

std::vector<SFuzzSeed> GameRecordSeeds() {
    CGdWayPointManager route;
    // Three way-points, the last one at the origin, where a point and an unset one look alike.
    route.AddPoints({{10.0f, 20.0f}, {30.5f, 40.0f}, {0.0f, 0.0f}});
    // One step along the route before it is saved, so that the stored position is not the one a
    // new route starts with.
    route.Next();
    CBaseMemoryStreamOutput out;
    route.Save(out);
    std::vector<SFuzzSeed> seeds = {{"route", Selected(0, Bytes(out))}};
    // Appends to the same list; the route uses selector 0 and the script lists selector 1.
    StoredScriptSeeds(seeds);
    return seeds;
}

// Every job class that can be made as a record (selector 0), the job manager's block empty, with a chain the
// loader does not know, with each chain class it knows and walking (1), a follower of every kind (2) and a
// shadow creature's ability (3).
std::vector<SFuzzSeed> FigureRecordSeeds() {
    std::vector<SFuzzSeed> seeds;
    // Has to live to the end of the function: the chain, the target and the managers below refer
    // to its figures.
    CFuzzFigureWorld world;
    // The jobs need a chain to belong to. This one is kept alive for the whole loop over them,
    // since they hold a reference to it.
    std::unique_ptr<CGdJobChain> chain = world.BareChain();
    CGdTarget target;
    world.Foe().FillTarget(target);
    CGtAttack attack;
    attack.SetFightDuration(1000);
    attack.SetWeaponType(1);
    attack.GetDamage() = {{1, 10.0f, 14.0f}};
    // Each entry is a name and a function that makes the job when it is called, so a job exists
    // only while it is saved. The functions capture the chain, the target and the attack by
    // reference, which have to outlive the loop.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<CGdJob>()>>> jobs = {
        {"idle", [&] { return std::make_unique<CGdJobIdle>(*chain); }},
        {"collect", [&] { return std::make_unique<CGdJobCollectResource>(*chain, target, uint8_t(5)); }},
        {"build", [&] { return std::make_unique<CGdJobBuild>(*chain); }},
        {"melee", [&] { return std::make_unique<CGdJobHitTargetMelee>(*chain, target, attack, 28, 1u); }},
        {"ranged1", [&] { return std::make_unique<CGdJobHitTargetRanged1>(*chain, target, attack); }},
        {"ranged2", [&] { return std::make_unique<CGdJobHitTargetRanged2>(*chain, target); }},
        {"cast", [&] { return std::make_unique<CGdJobCast>(*chain, target, 33u); }},
        {"die", [&] { return std::make_unique<CGdJobDie>(*chain); }},
        {"corpse_rot", [&] { return std::make_unique<CGdJobCorpseRot>(*chain); }},
        {"rod", [&] { return std::make_unique<CGdJobRod>(*chain, target, attack); }},
        {"talk", [&] { return std::make_unique<CGdJobTalk>(*chain, 9u, 0u); }},
        {"critical_hit", [&] { return std::make_unique<CGdJobCriticalHit>(*chain, 540u); }},
        {"freeze", [&] { return std::make_unique<CGdJobFreeze>(*chain, 540u); }},
        {"evisceration", [&] { return std::make_unique<CGdJobEvisceration>(*chain, target); }},
        {"instant_cast", [&] { return std::make_unique<CGdJobInstantCast>(*chain); }},
    };
    for (const auto& [name, make] : jobs) {
        CBaseMemoryStreamOutput out;
        // The new job is a temporary that lives to the end of this statement, long enough for the
        // save.
        make()->Save(out, 2, nullptr);
        seeds.push_back({"job_" + name, Selected(0, Bytes(out))});
    }
    CGdJobManager manager(&world.Figure());
    CBaseMemoryStreamOutput empty;
    // The manager's block with no chain in it, taken before one is appended below.
    manager.Save(empty, 2, nullptr);
    seeds.push_back({"manager_empty", Selected(1, Bytes(empty))});
    std::unique_ptr<CGdJobChain> held = world.BareChain();
    // The job refers to the chain object, not to the pointer. Moving the unique_ptr into the
    // manager leaves the object where it is, so the reference stays good.
    held->SetCurrentJob(std::make_unique<CGdJobFreeze>(*held, 540u));
    manager.AppendJobChain(std::move(held));
    CBaseMemoryStreamOutput holding;
    manager.Save(holding, 2, nullptr);
    seeds.push_back({"manager_cast_chain_freezing", Selected(1, Bytes(holding))});
    CGdFigure& figure = world.Figure();
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<CGdJobChain>()>>> chains = {
        {"die", [&] { return std::make_unique<CGdJobChainDie>(figure); }},
        {"critical_hit", [&] { return std::make_unique<CGdJobChainCriticalHit>(figure); }},
        {"freeze", [&] { return std::make_unique<CGdJobChainFreeze>(figure, 30u); }},
        {"script_talk", [&] { return std::make_unique<CGdJobChainScriptTalk>(figure, 1u); }},
    };
    for (const auto& [name, make] : chains) {
        // A new manager for each chain, so each seed has a block with that one chain and nothing
        // from the round before.
        CGdJobManager running(&figure);
        running.AppendJobChain(make());
        CBaseMemoryStreamOutput out;
        running.Save(out, 2, nullptr);
        seeds.push_back({"manager_" + name, Selected(1, Bytes(out))});
    }
    // The combat logic's chains: melee, ranged and rod attacks and a spell cast, each at the foe.
    for (const uint32_t type : {CGdJobChain::CHAIN_ATTACK_MELEE, CGdJobChain::CHAIN_ATTACK_RANGED, CGdJobChain::CHAIN_ROD,
                                CGdJobChain::CHAIN_CAST_SPELL}) {
        CGdJobManager fighting(&figure);
        // The chain comes from the combat logic by its type number, as the game makes it; the
        // spell 33 is handed over for the attack types as well, since the call is the same for the
        // four.
        fighting.AppendJobChain(IGdCombatChains::Get().CreateChain(type, figure, target, attack, 33u, 0));
        CBaseMemoryStreamOutput out;
        fighting.Save(out, 2, nullptr);
        seeds.push_back({"manager_" + std::string(CGdJobChain::GetClassName(uint8_t(type))), Selected(1, Bytes(out))});
    }
    // The interaction chains before their start (a started one would walk or act at once), each at the foe.
    const uint32_t foe = world.Foe().GetID();
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<CGdJobChain>()>>> interactions = {
        {"talk", [&] { return std::make_unique<CGdJobChainTalk>(figure, foe, 1u, 1u); }},
        {"loot", [&] { return std::make_unique<CGdJobChainLoot>(figure, foe); }},
        {"switch_lever", [&] { return std::make_unique<CGdJobChainSwitchLever>(figure, foe); }},
        {"walk_to_portal", [&] { return std::make_unique<CGdJobChainWalkToPortal>(figure, foe); }},
        {"walk_to_merchant", [&] { return std::make_unique<CGdJobChainWalkToMerchant>(figure, foe); }},
    };
    for (const auto& [name, make] : interactions) {
        CBaseMemoryStreamOutput out;
        // The block's head is written by hand, its version and a count of one chain, because
        // handing the chain to a manager would start it. It has to follow the head that
        // CGdJobManager writes.
        out << CGdJobManager::kSaveVersion << uint16_t(1);
        make()->Save(out, 2, nullptr);
        seeds.push_back({"manager_" + name, Selected(1, Bytes(out))});
    }
    // A walk under way and a figure standing idle.
    for (const bool walking : {true, false}) {
        CGdJobManager running(&figure);
        // The two cases go through the manager's own calls, so the chain is in the state it has in
        // a running game and not as a constructor leaves it.
        if (walking) running.AddGotoChain(40.0f, 30.0f);
        else running.StartIdleChain();
        CBaseMemoryStreamOutput out;
        running.Save(out, 2, nullptr);
        seeds.push_back({walking ? "manager_walking" : "manager_idle", Selected(1, Bytes(out))});
    }
    // The work chains: a collecting chain as made, and a building chain on its way to its place (written by
    // hand: making one needs a building), each alone in a manager block.
    {
        CGdJobChainCollectResource collect(figure, CMatVector2(40.0f, 30.0f), 1u);
        CBaseMemoryStreamOutput out;
        // The same hand-written head of version and count as for the interaction chains.
        out << CGdJobManager::kSaveVersion << uint16_t(1);
        collect.Save(out, 2, nullptr);
        seeds.push_back({"manager_CGdJobChainCollectResource", Selected(1, Bytes(out))});
        FmtBlobWriter build;
        build.U8(CGdJobManager::kSaveVersion).U16(1);
        // The common part of a chain: its type, its version, and the remaining fields as a chain
        // on its way would have them. The type and the versions come from the classes, so only the
        // field values are fixed here.
        build.U8(CGdJobChain::CHAIN_BUILD_HOUSE).U8(CGdJobChain::kSaveVersion).U16(1).U32(0).U32(0).U16(0).U8(0);
        // The building chain's own part, with a version byte of its own, 2, at the front.
        build.U8(2).U32(7).U8(0).U32(1).U32(1);
        seeds.push_back({"manager_CGdJobChainBuildHouse", Selected(1, build.Data())});
    }
    // A follower of every kind, towards the foe (the range kinds within 1 to 6).
    const float range[2] = {1.0f, 6.0f};
    for (uint8_t kind = 0; kind < CGdPathFollowerBase::FOLLOWER_TYPE_COUNT; ++kind) {
        // The range is handed over only for the kinds that have one; the others get a null
        // pointer. The loop runs up to the type count, so a new follower kind gets its seed
        // without a change here.
        std::unique_ptr<CGdPathFollowerBase> follower =
            CGdPathFollowerBase::Create(kind, figure, target, CGdPathFollowerBase::HasRange(kind) ? range : nullptr);
        CBaseMemoryStreamOutput out;
        follower->Save(out);
        seeds.push_back({std::string("follower_") + CGdPathFollowerBase::GetClassName(kind), Selected(2, Bytes(out))});
    }
    CBaseMemoryStreamOutput ability;
    if (CGdAbilityBase* shadow = CGdAbilityFactory::GetInstance().Create(&world.Figure(), 101))
        shadow->Save(ability, 2, nullptr);
    // Added even if the factory made no ability; the seed is then the selector byte alone.
    seeds.push_back({"ability_shadow_creature", Selected(3, Bytes(ability))});
    // One ability of each class: the fixed types, then one of each parameter kind.
    std::vector<uint32_t> abilityTypes = {54, 42, 61, 93, 438, 67, 72, 77, 82};
    // The fixed types come first, then those of the shared list, so a type added to that list gets
    // a seed here.
    abilityTypes.insert(abilityTypes.end(), std::begin(kFuzzAbilityTypes), std::end(kFuzzAbilityTypes));
    for (const uint32_t type : abilityTypes) {
        CGdAbilityBase* made = CGdAbilityFactory::GetInstance().Create(&world.Figure(), type);
        // The factory gives a null pointer for a type it has no ability for, and such a type makes
        // no seed.
        if (!made) continue;
        CBaseMemoryStreamOutput out;
        made->Save(out, 2, nullptr);
        // The name has both the class and the type number, because several types can share a class
        // and would otherwise end up in the same corpus file.
        seeds.push_back({"ability_" + std::string(CGdAbilityFactory::ChooseClass(type)) + "_" + std::to_string(type),
                         Selected(3, Bytes(out))});
    }
    return seeds;
}

// The charm, pet and summon spells with the effects they place, saved while they hold their figures: the foe
// charms and summons, the warrior is charmed and counted; the crowd charm also in its version 1.
void AppendSummonSpellSeeds(CFuzzFigureWorld& world, std::vector<SFuzzSeed>& seeds) {
    CGdTarget figure;
    world.Figure().FillTarget(figure);
    CGdTarget foe;
    world.Foe().FillTarget(foe);
    // The foe is the caster throughout; the target is the warrior for the charms and the foe
    // itself for the two spells that take the foe's target.
    const uint32_t caster = world.Foe().GetID();
    CGdSpellFactory& factory = CGdSpellFactory::GetInstance();
    // The place in this list matters: the second entry, spell 452, is picked out again by its
    // index for the version 1 record below, so a new spell belongs at the end.
    std::vector<CGdEntity*> spells = {factory.Create(caster, 2, 2.0f, 168, figure),
                                      factory.Create(caster, 2, 2.0f, 452, figure),
                                      factory.Create(caster, 2, 2.0f, 352, foe),
                                      factory.Create(caster, 2, 2.0f, 353, foe),
                                      factory.Create(caster, 2, 2.0f, 134, figure)};
    // Made with new and not by the factory, so it has to be registered here by hand, and it gets
    // its unit only after that, so that its record has one to count.
    auto* limit = new CGdSpellLimitUnitCountEffect(caster, 2, 2.0f, foe, 2, 131);
    CGdIdAdministration::GetInstance().AddEntity(limit);
    limit->AddUnit(world.Figure());
    spells.push_back(limit);
    spells.push_back(CGdSpellLimitLifetimeEffect::Place(caster, 2, 2.0f, world.Figure(), 600));
    for (CGdEntity* spell : spells) {
        // The factory can return a null pointer for a spell; it stays in the list and is skipped
        // here, which keeps the places of the others.
        if (!spell) continue;
        const uint32_t id = dynamic_cast<CGdSpellBase&>(*spell).GetSpellID();
        // Mode 2 is the save-game record with selector 0 and mode 1 the map record with selector
        // 1, so bit 0 of the selector tells the target which form to read.
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            spell->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(id) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
        }
    }
    // Version 1 of the crowd charm: one owner and team in place of the list.
    if (const auto* crowd = dynamic_cast<const CGdSpellGrandMasterCharm*>(spells[1])) {
        CBaseMemoryStreamOutput out;
        crowd->Save(out, 2, nullptr);
        std::string old = Bytes(out);
        // Cuts off the end of the current record: 3 bytes in front of the list and 9 for each
        // charmed figure, so 12 bytes when there is one. It depends on the list being the last
        // thing the record has.
        old.resize(old.size() - 3 - 9 * crowd->GetCharmed().size());
        // The older ending of 6 bytes: version 1, one owner and one team. A record with one
        // charmed figure is thus 6 bytes shorter than the current one.
        old += FmtBlobWriter().U8(1).U32(7).U8(1).Data();
        seeds.push_back({"spell_452_version_1", Selected(0, old)});
    }
}

// Every timed effect spell on the first warrior as a save-game record (even selector) and a map record (odd),
// the attack-this effect also in its older version 2 without the attack target.
std::vector<SFuzzSeed> SpellRecordSeeds() {
    std::vector<SFuzzSeed> seeds;
    // Owns the figures the spells refer to, so it stays alive until the last record is saved.
    CFuzzFigureWorld world;
    CGdTarget target;
    world.Figure().FillTarget(target);
    CGdTarget foe;
    world.Foe().FillTarget(foe);
    const uint32_t caster = world.Foe().GetID();
    std::vector<CGdEntity*> spells;
    // These come ready from the factory. The id is the spell's number, and each is cast at
    // level-independent fixed values by the foe on the warrior.
    for (const uint32_t id : {349u, 450u, 449u, 121u, 122u}) {
        spells.push_back(CGdSpellFactory::GetInstance().Create(caster, 2, 2.0f, id, target));
    }
    // Placed by other spells; registered as their creators do.
    for (CGdEntity* placed : std::initializer_list<CGdEntity*>{
             new CGdSpellACEffect(caster, 2, 2.0f, target, 98, 30, 5.0f),
             new CGdSpellSilenceEffect(caster, 2, 2.0f, target, 30),
             new CGdSpellPeaceEffect(caster, 2, 2.0f, target, 40),
             new CGdSpellAttackThisEffect(caster, 2, 2.0f, target, 0, 1, foe)}) {
        // The factory is not involved in these four, so the step it would do, giving the spell to
        // the id administration, is done here before the spell is saved.
        CGdIdAdministration::GetInstance().AddEntity(placed);
        spells.push_back(placed);
    }
    // The hit-modifying spells and the salvo effect, which the salvo casts make by class.
    for (const uint32_t id : {360u, 358u, 355u, 356u, 346u, 359u, 409u}) {
        spells.push_back(CGdSpellFactory::GetInstance().Create(caster, 2, 2.0f, id, target));
    }
    spells.push_back(
        CGdSpellFactory::GetInstance().CreateOfClass("CGdSpellSalvoEffect", caster, 2, 2.0f, target, 139));
    std::string older;
    // Each spell gives two seeds. A null pointer is passed over, and an entity that is no spell
    // would make the cast below throw.
    for (CGdEntity* spell : spells) {
        if (!spell) continue;
        auto& base = dynamic_cast<CGdSpellBase&>(*spell);
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            spell->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(base.GetSpellID()) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
            // Keeps the save-game form of spell 95 for the version 2 record further down. The copy
            // includes the selector byte, so the later cuts count from the end and not from the
            // start.
            if (mode == 2 && base.GetSpellID() == 95) older = seeds.back().bytes;
        }
    }
    // The ticking damage spells, cast by the foe at the warrior; the fire storm also in its version 2.
    std::string storm;
    // The length of the fire storm's own part at the end of its record, filled in once such a
    // spell has been made; 0 means that there was none and that no older seed can be cut from it.
    size_t stormPart = 0;
    for (const uint32_t id : kFuzzTickingSpellIds) {
        CGdEntity* spell = CGdSpellFactory::GetInstance().Create(caster, 2, 2.0f, id, target);
        if (!spell) continue;
        if (const auto* fire = dynamic_cast<const CGdSpellFireStorm*>(spell))
            stormPart = 15 + 4 * fire->GetHitEntities().size();
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            spell->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(id) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
            // The bytes are kept only for spell 40 in its save-game form, the one the version 2
            // seed is made from.
            if (mode == 2 && id == 40) storm = seeds.back().bytes;
        }
    }
    // Version 3 ends in radius, step count, TargetFlying, the id count and the ids.
    if (stormPart != 0 && storm.size() > stormPart) {
        // The part is a version byte, radius, step count and TargetFlying of 4 bytes each, a
        // 2-byte count and 4 bytes per id. That makes 15 + 4 for each hit entity, for example 23
        // bytes with two of them.
        const size_t part = storm.size() - stormPart;
        // TargetFlying starts after the version byte, the radius and the step count, at 1 + 4 + 4
        // = 9, and is the field that version 2 does not have. It has to go before or after the
        // version is changed, but the position is that of the version 3 layout.
        storm.erase(part + 9, 4);
        // The version byte is the first of the part. It lies before the erased bytes, so its
        // position is still the same.
        storm[part] = 2;
        seeds.push_back({"spell_40_version_2", storm});
    }
    // The control spells, combat buffs, strike procs and counter shields, cast by the foe on the warrior, and
    // the effects they place.
    std::vector<CGdEntity*> combat;
    for (const uint32_t id : kFuzzCombatSpellIds)
        combat.push_back(CGdSpellFactory::GetInstance().Create(caster, 2, 2.0f, id, target));
    for (CGdEntity* placed : std::initializer_list<CGdEntity*>{
             new CGdSpellStunEffect(caster, 2, 1.0f, target, 160, 20),
             new CGdSpellEvadeEffect(caster, 2, 1.0f, target, 20),
             new CGdSpellBleedEffect(caster, 2, 2.0f, target, 209),
             new CGdSpellRavageEffect(caster, 2, 2.0f, target, 170)}) {
        // Registered by hand as above, because these effects are made by class and not through the
        // factory.
        CGdIdAdministration::GetInstance().AddEntity(placed);
        combat.push_back(placed);
    }
    for (CGdEntity* spell : combat) {
        if (!spell) continue;
        // Read from the spell itself, since the list mixes spells made by id with effects that
        // were given one in their constructor.
        const uint32_t id = dynamic_cast<CGdSpellBase&>(*spell).GetSpellID();
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            spell->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(id) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
        }
    }
    // Peace, slow walk and the war cry effects, cast by the foe at the warrior.
    for (const uint32_t id : kFuzzInstantSpellIds) {
        CGdEntity* spell = CGdSpellFactory::GetInstance().Create(caster, 2, 2.0f, id, target);
        if (!spell) continue;
        // The same two forms as for the other spells, named by the id they were made with.
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            spell->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(id) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
        }
    }
    // The attack-this effect's version 2: no attack target.
    if (older.size() > 27) {
        // Takes the attack target off the end, 20 bytes of the version 3 record. The test above
        // asks for more than 27, which leaves room for these 20 and the 7 that the next line
        // counts back.
        older.resize(older.size() - 20);
        // After the cut the effect's own part is 7 bytes long, with its version byte first. In a
        // seed of 80 bytes after the cut that is the byte at index 73.
        older[older.size() - 7] = 2;
        seeds.push_back({"spell_95_version_2", older});
    }
    // Projectiles of every kind in flight from the foe to the warrior (selector bit 1).
    CGtAttack arrowAttack;
    // One damage entry, and a spell that goes off with a hit, so the arrow's attack record has
    // both lists and fields filled.
    arrowAttack.GetDamage().push_back({1, 4.0f, 6.0f});
    arrowAttack.SetProcSpell(40);
    // The kinds that come in two sub-categories, fire balls 3 and 4 and rock bullets 5 and 6, are
    // listed with each of them. The list only holds pointers; the projectiles are handed over to
    // the id administration in the loop.
    const std::initializer_list<CGdProjectileBase*> projectiles = {
        new CGdProjectileArrow(1, caster, 2, target, 20.0f, arrowAttack),
        new CGdProjectileFireBall(3, caster, 2, target, 12.0f, 182, 2.0f, 1, 3),
        new CGdProjectileFireBall(4, caster, 2, target, 12.0f, 145, 2.0f, 0, 0),
        new CGdProjectileRockBullet(5, caster, 2, target, 12.0f, 192, 2.0f, 3),
        new CGdProjectileRockBullet(6, caster, 2, target, 12.0f, 144, 2.0f, 0),
        new CGdProjectileElemental(caster, 2, target, 12.0f, 61, 2.0f),
        new CGdProjectileIceComet(caster, 2, target, 12.0f, 190, 2.0f, 3),
        new CGdProjectileUncoverShadow(caster, 2, target, 12.0f, 61, 2.0f),
        new CGdProjectileTowerArrow(caster, 2, target, 12.0f, 148, 2.0f)};
    for (CGdProjectileBase* projectile : projectiles) {
        // Registered before it is saved, as the spells above are.
        CGdIdAdministration::GetInstance().AddEntity(projectile);
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            projectile->Save(out, mode, nullptr);
            // The name uses the sub-category, which tells the projectiles of one class apart.
            // Selectors 2 and 3 are the spell selectors 0 and 1 with bit 1 set.
            seeds.push_back({"projectile_" + std::to_string(projectile->GetSubCategory()) +
                                 (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 3 : 2), Bytes(out))});
        }
    }
    // Works on the same world and adds to the same list. Its charm and summon spells come after
    // the records above are saved, so they do not show in them.
    AppendSummonSpellSeeds(world, seeds);
    // The soul-exchange damage over time on the warrior, cast by no one as the exchange casts it.
    for (const uint32_t id : kFuzzCorpseSpellIds) {
        // Caster 0 and team 0 stand for no one, which is a case the spells cast by the foe do not
        // cover.
        CGdEntity* drain = CGdSpellFactory::GetInstance().Create(0, 0, 2.0f, id, target);
        if (!drain) continue;
        for (const int mode : {2, 1}) {
            CBaseMemoryStreamOutput out;
            drain->Save(out, mode, nullptr);
            seeds.push_back({"spell_" + std::to_string(id) + (mode == 1 ? "_map" : "_save"),
                             Selected(char(mode == 1 ? 1 : 0), Bytes(out))});
        }
    }
    return seeds;
}

// Command ids are 4000 + the leading byte. Every known command with zero parameters, then a group built and
// sent walking, and a point count far past the data.
std::vector<SFuzzSeed> CommandSeeds() {
    std::vector<SFuzzSeed> seeds;
    // One seed for each id from 4001 to 4069, named after the full id. The 64 zero bytes give a
    // command's counts the value 0 and its ids the value 0, and leave some data over for commands
    // that need less.
    for (int id = 1; id <= 69; ++id)
        seeds.push_back({"zeros_" + std::to_string(4000 + id), FmtBlobWriter().U8(uint8_t(id)).Zeros(64).Data()});
    FmtBlobWriter group;
    // Several commands one after another in one input, so the reader has to end each at the right
    // byte. The first makes group 1 of player 7 out of the units 11, 12 and 13.
    group.U8(2).U32(7).U16(1).U16(3).U32(11).U32(12).U32(13);
    // The group is sent along two points, (1.5, 2.5) and (30, 40), led by a 16-bit count.
    group.U8(5).U32(7).U16(1).U16(2).F32(1.5f).F32(2.5f).F32(30.0f).F32(40.0f).U8(1).U32(0).U32(5);
    // Names a single unit of the group, 12, and then the group as a whole with a command that has
    // no further data.
    group.U8(3).U32(7).U16(1).U16(1).U32(12).U8(4).U32(7).U16(1);
    seeds.push_back({"group_goto", group.Data()});
    // The count says 65535 points, about 512 KB of coordinates, and there are 4 bytes. A reader
    // has to check the count against what is left before it makes room for it.
    seeds.push_back({"huge_point_count", FmtBlobWriter().U8(5).U32(7).U16(1).U16(0xFFFF).F32(1.0f).Data()});
    return seeds;
}

// A weather file as the weather tool saves it (the program's writer over a file holding only the
// declaration): a stormy environment with two cloud layers, the first with two sprites.
std::string SavedWeather() {
    TestTempDir dir;
    // The writer works on a file that is already there, so one with nothing but the XML
    // declaration is laid down first.
    dir.WriteFile("storm.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");
    CDrwAtmosphere atmosphere;
    // The clouds are built on the atmosphere, so the atmosphere is declared first and goes last.
    CDrwClouds clouds(atmosphere);
    SVisLitWeather weather;
    SDrwCloudParameters layer{12.0f, 0.5f, 0.2f, 40.0f, 90.0f, 120.0f, 160.0f, 0.0f, 1.0f};
    // The second layer is the first one scaled by a half, so the two differ in their values but
    // need no second list of numbers.
    weather.layers = {layer, layer.Scaled(0.5f)};
    // The last number of a texture is the layer it belongs to: two for layer 0 and one for layer
    // 1. The first two use the same picture with different corners of it.
    weather.textures = {{"base/gfx/sky/sample_clouds.dds", 0, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0},
                        {"base/gfx/sky/sample_clouds.dds", 0, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0},
                        {"base/gfx/sky/sample_stars.dds", 0, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f, 1}};
    // Takes the layers and textures over into the clouds object, which is what the writer is given
    // below.
    VisLitConfig::ApplyWeatherClouds(clouds, weather);
    SVisLitEnviroment storm;
    storm.density = 4.0f;
    storm.fogConcentration = 3.0f;
    storm.fogColor = {0.5f, 0.5f, 0.6f};
    storm.ambientInfluence = 0.6f;
    SVisLitSettings settings;
    settings.exposureAdjust = 1.2f;
    // The environment and the settings are handed over directly, the sky objects and the clouds by
    // pointer.
    VisLitConfig::Write((dir / "storm.xml").string(), storm, settings, &atmosphere.GetSkyObjects(), &clouds);
    // The file is read into a string before the temporary directory goes out of scope on return.
    return dir.ReadFile("storm.xml");
}

// The sample root's configuration first (weathers are read over it, here and by the Open target), the saved
// weather as the map's weather, as a change and as the weather tool's pick, and files with the sections the
// writer leaves out or that overflow the cloud layers.
std::vector<SFuzzSeed> LitConfigSeeds() {
    // Both strings are used by more than one seed, so they are made once here.
    const std::string config = SampleRootFile(SampleWriteTables, "base/data/litConfig.xml");
    const std::string weather = SavedWeather();
    std::string layers = "<clouds ambientInfluence=\"0.5\">";
    // Six layers, each with six named textures and one without a name, seven in all. The number of
    // clouds goes from 0 to 2000 in steps of 400, and the smallest size, 90, is larger than the
    // largest, 40.
    for (int i = 0; i < 6; ++i) {
        layers += "<layer avgNumClouds=\"" + std::to_string(i * 400) +
                  "\" velocity_x=\"-3\" displaySize_min=\"90\" "
                  "displaySize_max=\"40\">";
        for (int k = 0; k < 6; ++k)
            layers += "<texture name=\"sky/cloud" + std::to_string(k) + ".dds\" density=\"2\"/>";
        // The seventh texture has no name and only one corner coordinate, so the reader has to
        // fill in the rest.
        layers += "<texture min_u=\"1\"/></layer>";
    }
    layers += "</clouds>";
    // The sections here have values that contradict themselves or are out of place: an empty
    // height, a preset that does not exist, a minimum of 4 above a maximum of 0.1, a twilight
    // width of 0 and an infinite sun.
    const std::string otherSections =
        "<world oceanHeight=\"\" oceanReflects=\"7\" oceanColorParameters=\"noSuchPreset\" "
        "terrainSpecular=\"-1\"/><test waterdecal_interval=\"0.5\" waterdecal_filename=\"drop.dds\"/>"
        "<autoExposure correctionPower=\"-2\" minResponse=\"4\" maxResponse=\"0.1\"/><lighting "
        "ignoreHDRExponents=\"1\" twilightWidth=\"0\"/><celestialBodies sunDiameter=\"inf\"/>";
    // The selector says in which role the text is read: 0 the configuration, 1 a map's weather, 2
    // a change of weather, 3 the weather tool. The tool is given the configuration itself, not the
    // saved weather.
    return {
        {"config", Selected(0, config)},
        {"map_weather", Selected(1, weather)},
        {"weather_change", Selected(2, weather)},
        {"weather_tool", Selected(3, config)},
        {"overflowing_layers", Selected(2, layers)},
        {"other_sections", Selected(1, otherSections)},
    };
}

// A 64 x 64 map as the editor saves it, with a basin holding a lake and a weather schedule naming the fuzz
// weather.
std::string LakeMap() {
    CBaseMemoryStreamOutput file;
    {
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, 64, 64, 0);
        // Taken after the map has been made, since the map is what sets up the world that is asked
        // for in the next line.
        CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
        CGdWorld& world = *ids.GetWorld();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 64; ++column) {
                // The column is the first coordinate and the row the second.
                const CMatVector2 point{float(column), float(row)};
                // The grid's rectangle is widened to the point before its height is set, so that
                // Commit covers the changed points.
                grid.ExtendRect(point);
                // Columns 20 to 39 and rows 24 to 39 are at height 0 and the rest at 6: a basin of
                // 20 x 16 points. With the lake's level of 2 the water stands 2 deep and the rim
                // is 4 above it.
                grid.SetHeight(point, column >= 20 && column < 40 && row >= 24 && row < 40 ? 0.0f : 6.0f);
            }
        // The heights are set in the grid first and get into the world with this call, so it has
        // to come before the water is placed and the map is saved.
        world.Commit(grid);
        CGdWater::SWaterData lake;
        lake.Level = 2.0f;
        lake.Type = 1;
        lake.ColorParameters = "Lake";
        lake.WaveParameters = "Calm";
        // The water is placed at the middle of cell 30 in both directions, which lies inside the
        // basin; a place on the rim would be above the water's level.
        ids.AddEntity(
            new CGdWater(CMatVector3(30.5f * CGdWorld::kCellSize, 0.0f, 30.5f * CGdWorld::kCellSize), lake,
                         CGdWater::kVersion));
        // The schedule names the weather by the shared constant, so the target that provides this
        // file and the map agree on its name.
        CGdWeatherManager::GetInstance()->AddWeather({kFuzzWeather, 100});
        CCnkFileOutput writer(&file, 1, 1, true);
        map.SaveMap(writer, 1);
    }
    // Like the other map builders: the world goes once the map and its writer are gone.
    FuzzDestroyWorld();
    return Bytes(file);
}

// The lake map whole (first: the other seeds replace its chunks), the sample root's map whole, and each chunk
// of the lake map replaced by itself (the world chunk too: the root draws its terrain).
std::vector<SFuzzSeed> MapOpenSeeds() {
    const std::string lake = LakeMap();
    // The lake map has to stay the first seed and keep its name: the other seeds replace its
    // chunks, and the replay test opens lake_map from the corpus to warm up. Selector 0, like the
    // other even ones, is not used for a single chunk.
    std::vector<SFuzzSeed> seeds = {
        {"lake_map", Selected(0, lake)},
        {"sample_map", Selected(0, SampleRootFile(&SampleWriteMapWithItsData, sample::kMap))}};
    const FmtCnkFile map = FmtCnkReadFile(lake);
    // A chunk's selector is twice its place plus one, so it is odd, while a whole map has an even
    // one. The limit of 128 keeps it in a byte: place 127 gives 255.
    for (size_t i = 0; i < map.chunks.size() && i < 128; ++i)
        seeds.push_back(
            {"chunk_" + std::to_string(map.chunks[i].id), Selected(char(2 * i + 1), map.chunks[i].payload)});
    return seeds;
}

// Selector bits: 0-1 the extension (".dds", ".jpg", ".tga", ".bmp"), 2-3 the size bias (0, -1, -2, 1), 4 the
// usage, 5 the name asked with its extension.
std::vector<SFuzzSeed> TextureSeeds() {
    const FmtDdsPixelFormat argb = FmtDds::A8R8G8B8(), dxt1 = FmtDds::Dxt(1);
    std::string levels;
    // Levels of side 8, 4, 2 and 1, each filled with its own side as the byte value, so the level
    // a texel came from can be told by its value. The loop ends because 1 / 2 is 0.
    for (uint32_t side = 8; side >= 1; side /= 2)
        levels += std::string(FmtDdsLevelSize(argb, side, side), char(side));
    // Sides of 12 and 10 are no powers of two, unlike those of the DDS seeds.
    const FmtImage image = Pattern(12, 10);
    std::string jpg;
    stbi_write_jpg_to_func(
        [](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); }, &jpg,
        12, 10, 4, image.rgba.data(), 80);
    auto sample = [](const char* path) { return SampleRootFile(SampleWriteTextures, path); };
    // Worked selectors: 0x08 has bits 2-3 equal to 2, a bias of -2, with the ending .dds. In 0x24
    // the bias is -1 and bit 5 asks for the name with its ending. 0x0D is ending 1, .jpg, with the
    // last bias, +1, so it asks for a larger size than the file has. The bytes have to fit the
    // ending that bits 0-1 choose.
    return {
        {"argb_mips_dropped",
         Selected(0x08, FmtWriteDds(FmtDdsDescription{8, 8, 0, 4, false, argb}, levels))},
        {"argb_mips_more_detail",
         Selected(0x24, FmtWriteDds(FmtDdsDescription{8, 8, 0, 4, false, argb}, levels))},
        {"transition_argb", Selected(0x04, sample("base/gfx/terrain/smooth_transition.dds"))},
        {"grass_dxt5", Selected(0x10, sample("base/gfx/common/grass01.dds"))},
        {"stars_dxt1", Selected(0x28, sample("base/gfx/sky/sample_stars.dds"))},
        {"healthbar_tga32", Selected(0x02, sample("base/gfx/ui/healthbar/healthbar_shaded.tga"))},
        {"cube_dxt1", Selected(0x00, FmtWriteDds(FmtDdsDescription{4, 4, 0, 0, true, dxt1},
                                                 std::string(6 * FmtDdsLevelSize(dxt1, 4, 4), '\x11')))},
        {"volume_argb", Selected(0x08, FmtWriteDds(FmtDdsDescription{2, 2, 2, 0, false, argb},
                                                   std::string(FmtDdsLevelSize(argb, 2, 2, 2), '\x22')))},
        {"bmp24", Selected(0x03, FmtWriteBmp(image))},
        {"jpg_bias_up", Selected(0x0D, jpg)},
    };
}

// Selector bits: 0-2 the ending ("", ".tga", ".dds", ".bmp", ".jpg", ".png"), 3-7 the preview corner's side
// less one. Pictures of the map's 64 x 64, of a size stretched to it, and of one it refuses.
std::vector<SFuzzSeed> EditorImageSeeds() {
    const FmtDdsPixelFormat dxt1 = FmtDds::Dxt(1);
    // The shift binds before the or: 1 | 27 << 3 is 217, ending 1 with a preview side of 28, and 3
    // | 31 << 3 is 251, ending 3 with the largest side, 32. A selector without upper bits, such as
    // 5, has a side of 1. The PNG with ending 0 has to be recognised by its content.
    return {
        {"tga_64", Selected(char(1 | 27 << 3), FmtWriteTga(Pattern(64, 64), true))},
        {"png_40x33_stretched", Selected(5, FmtWritePng(Pattern(40, 33)))},
        {"bmp_64", Selected(char(3 | 31 << 3), FmtWriteBmp(Pattern(64, 64)))},
        {"dds_dxt1_64", Selected(2, FmtWriteDds(FmtDdsDescription{64, 64, 0, 0, false, dxt1},
                                                std::string(FmtDdsLevelSize(dxt1, 64, 64), '\x5C')))},
        {"png_without_ending",
         Selected(char(0 | 7 << 3), FmtWritePngFiltered(Pattern(64, 64), false, {0, 1, 2, 3, 4}))},
        {"tga_8_refused", Selected(1, FmtWriteTga(Pattern(8, 8), false))},
    };
}

// Both ".drs" forms of the format writers, the sample root's meshes (with locators and collision shapes), and
// a chunk tree with all three shapes and locator lists of each version.
std::vector<SFuzzSeed> MeshShapeSeeds() {
    std::vector<SFuzzSeed> seeds;
    for (const auto& [name, bytes] : FmtDrsSeedFiles()) seeds.push_back({name, bytes});
    // Meshes without locators and collision shapes are passed over, because they have nothing for
    // the shape reader beyond what the format writers' files cover.
    for (const SSampleMesh& mesh : SampleMeshes())
        if (mesh.locators || mesh.collision) {
            // The part after the last slash. Without a slash find_last_of gives npos, and npos + 1
            // is 0, so the whole path is used.
            const std::string name = mesh.path.substr(mesh.path.find_last_of('/') + 1);
            seeds.push_back({name, SampleRootFile(SampleWriteMeshes, mesh.path)});
        }
    const std::vector<FmtMeshVertex> vertices = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
    const std::string mesh = FmtGeoMeshBlob({0, 1, 2, 2, 1, 3}, vertices);
    FmtObbNode root;
    // Has to agree with the two triangles handed over with the tree below.
    root.triangleCount = 2;
    const std::string tree = FmtObbTreeBlob(3, {root}, {{0, 1, 2}, {2, 1, 3}});
    FmtLocator work;
    work.type = 4;
    work.name = "work";
    // A copy with another type but the same name, "work", so the list has locators that share a
    // name and differ in kind.
    FmtLocator exit = work;
    exit.type = 1;
    // The two versions differ in the locator list alone; the meshes and trees around it are the
    // same.
    for (const uint32_t version : {1u, 2u}) {
        // The collision and the placement shape are children of a mesh node, and a second
        // collision shape sits below a tree node, so both kinds of shape are there under the same
        // name. The visual mesh is plain text, which the shape reader has to leave alone. The
        // locator list has one entry twice.
        const std::vector<FmtCnkTreeNode> nodes = {
            {"CDspMeshFile", "visual mesh bytes", 0, {}},
            {"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}, {"placementShape", mesh, 0, {}}}},
            {"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}},
            {"CGdLocatorList", FmtLocatorListBlob(version, {work, exit, work}), 0, {}}};
        seeds.push_back({"shapes_locators_v" + std::to_string(version), FmtWriteCnkTree(nodes)});
    }
    return seeds;
}

std::vector<SFuzzSeed> SoundFileSeeds() {
    // 32 frames of a 440 Hz tone in one channel at 22050 Hz. The wave seed uses it whole and the
    // list seed takes it apart.
    const std::string wave = TestWavImage(TestSineFrames(440, 22050, 32, 0.5), 1, 22050);
    // A wave file starts with 12 bytes, RIFF, a size and WAVE, and a LIST chunk goes in right
    // after them. That chunk says 3 bytes and has a fourth to pad it to an even length, so a
    // reader has to skip 4. The strings with zero bytes are given their length, as they would end
    // early without it. The ID3, MPEG and Ogg seeds are just the first bytes a reader tells the
    // kinds apart by.
    return {{"wave_pcm", wave},
            {"wave_adpcm_tag", TestWavImage(TestSineFrames(440, 22050, 8, 0.5, 2), 2, 22050, 2)},
            {"wave_list_first", wave.substr(0, 12) + std::string("LIST\x03\x00\x00\x00xyz\x00", 12) + wave.substr(12)},
            {"id3", std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10)},
            {"mpeg_sync", std::string("\xFF\xFB\x90\x64", 4)},
            {"ogg", std::string("OggS\x00\x02", 6)},
            {"volume_table", "<Sound><Volumes weapon=\"0.5\" weapons=\"0.9\" ab=\"2\"/></Sound>"}};
}

std::vector<SFuzzSeed> MusicConfigSeeds() {
    // Durations and points at the edges: -3, -4, a word in place of a number, 2147483647, the
    // largest signed 32-bit value, and 99999999999, which is beyond it. One track name occurs
    // twice, one is empty and one is missing, and both tables also occur in one file below other
    // elements.
    return {{"cross_fade",
             "<?xml version=\"1.0\"?>\n<music><crossFadeTable default=\"500\"/>\n"
             "<kSoundCategoryBattle duration=\"100\"><c>kSoundCategoryLocation</c><c>nonsense</c>"
             "</kSoundCategoryBattle>\n<kSoundCategoryOpening duration=\"-3\"><c>kSoundCategoryNone</c>"
             "</kSoundCategoryOpening><other duration=\"9\"><c>kSoundCategoryDeath</c></other></music>\n"},
            {"skip_in",
             "<trackSkipInPoints><track fn=\"music/a.ogg\"><value>1500</value><value>0</value><value>-4</value>"
             "<value>x</value></track><track fn=\"music/a.ogg\"><value>9</value></track><track><value>3</value>"
             "</track><track fn=\"\"/><other fn=\"b\"/></trackSkipInPoints>"},
            {"both_nested",
             "<a><b><trackSkipInPoints><track fn=\"t\"><value>2147483647</value></track></trackSkipInPoints>"
             "</b><crossFadeTable default=\"99999999999\"><kSoundCategoryJingle/></crossFadeTable></a>"},
            {"unclosed", "<crossFadeTable default=\"7\">"}};
}

std::vector<SFuzzSeed> VisWeaponSoundSeeds() {
    // The same material and action come twice, with a different set of sounds each, so it shows
    // whether the later one replaces or adds. The weights include a missing one, -5 and
    // 4294967295, the largest unsigned 32-bit value, and the last file ends inside its elements.
    return {{"weapons",
             "<sounds><weaponSoundSet volume=\"3\" min=\"1\" max=\"50\" pitchRandom=\"0.5\">"
             "<kWeaponMaterialTypeSpearAxe action=\"hit\"><s weight=\"30\">a.wav</s><s>b.wav</s><s/></kWeaponMaterialTypeSpearAxe>"
             "<kWeaponMaterialTypeHand><s weight=\"-5\">c.wav</s></kWeaponMaterialTypeHand>"
             "<kWeaponMaterialTypeSpearAxe action=\"hit\"><s>late.wav</s></kWeaponMaterialTypeSpearAxe>"
             "<unknown action=\"x\"><s weight=\"4294967295\">d.wav</s></unknown></weaponSoundSet></sounds>"},
            {"empty_set", "<weaponSoundSet/>"},
            {"unclosed", "<weaponSoundSet volume=\"2\"><kWeaponMaterialTypeNone>"}};
}

std::vector<SFuzzSeed> VisAcknowledgementSeeds() {
    // The id list "12,13,,x" has an empty entry and one that is no number. Category 258 does not
    // fit a byte and would become 2, the category of the set before it, if it were cut. The other
    // files are one with version 1, one without sets and one that is not XML.
    return {{"sets",
             "<acknowledgements version=\"0\" volume=\"0.5\"><attackSet category=\"2\" id=\"12,13,,x\">"
             "<group type=\"attackOptimistic\"><f weight=\"20\">a.wav</f><f>b.wav</f></group>"
             "<group type=\"nonsense\"><f>c.wav</f></group></attackSet>"
             "<attackedSet category=\"258\" id=\"5\"><group type=\"attackedPanic\"><f>d.wav</f></group></attackedSet>"
             "<acknowledgementSet id=\"7\"><group><f>e.wav</f></group></acknowledgementSet>"
             "<gotoWarSet id=\"7\"><group type=\"attackRealistic\"><f/></group></gotoWarSet></acknowledgements>"},
            {"wrong_version", "<acknowledgements version=\"1\"/>"},
            {"no_sets", "<acknowledgements version=\"0\"/>"},
            {"not_xml", "<<<"}};
}

std::vector<SFuzzSeed> VisCharacterSoundSeeds() {
    // Version 258 has the low byte 2, the version of the first seed, so a reader that cuts it to a
    // byte takes it for that. The first file also has an animation name twice, a variant inside
    // another element, and an animation and a key without attributes.
    return {{"walk",
             "<characterSoundSet version=\"2\"><animation fn=\"walk.ska\" volume=\"0.5\" pitch=\"1.25\" "
             "minFalloff=\"3\" maxFalloff=\"40\"><keyframe time=\"0.2\"><variant weight=\"100\">a.wav</variant>"
             "</keyframe><keyframe time=\"1.0\"><wrapper><variant>b.wav</variant></wrapper><variant>c.wav</variant>"
             "</keyframe></animation><animation fn=\"walk.ska\"/><other/><animation><keyframe/></animation>"
             "</characterSoundSet>"},
            {"version_258", "<characterSoundSet version=\"258\"><animation fn=\"a\"><keyframe time=\"-1\"/>"
                            "</animation></characterSoundSet>"},
            {"version_3", "<characterSoundSet version=\"3\"><animation fn=\"a\"/></characterSoundSet>"}};
}

std::vector<SFuzzSeed> VisAtmosphereSetSeeds() {
    // The third variant has its smallest falloff distance, 4, above its largest, 0.5, and a weight
    // of 300. The last one has a weight of -1 and no file. A set without variants and a file cut
    // off in its first tag follow.
    return {{"set",
             "<atmo volume=\"0.5\" stereoVolume=\"0.3\" stereo=\"loop.wav\"><variant>plain.wav</variant>"
             "<note weight=\"50\">x.wav</note><variant weight=\"300\" volume=\"2\" falloffMin=\"4\" "
             "falloffMax=\"0.5\">near.wav</variant><variant weight=\"-1\"/></atmo>"},
            {"no_variants", "<atmo stereo=\"loop.wav\"><other/></atmo>"},
            {"not_xml", "<atmo"}};
}

// Short sound files of each kind the decoder takes: mono and stereo PCM waves, a wave whose data chunk is
// cut short, and a tenth of a second of Ogg Vorbis.
std::vector<SFuzzSeed> SampleDataSeeds() {
    // 64 samples of 2 bytes, 128 bytes of sound, shared by the whole and the cut wave.
    const std::vector<int16_t> mono = TestSineFrames(440, 22050, 64, 0.5);
    const std::string wave = TestWavImage(mono, 1, 22050);
    // The cut wave loses its last 40 bytes, so 88 of the 128 bytes of sound are left while the
    // header still announces them all. The Ogg seed has 2205 frames, a tenth of a second at 22050
    // Hz, and goes through a real encoder.
    return {{"wave_mono", wave},
            {"wave_stereo", TestWavImage(TestSineFrames(440, 22050, 64, 0.5, 2), 2, 22050)},
            {"wave_cut", wave.substr(0, wave.size() - 40)},
            {"ogg_vorbis",
             TestEncodeSound(TestSineFrames(440, 22050, 2205, 0.5), 1, 22050, ETestEncoding::kOggVorbis)}};
}

}  // namespace

// Tree files: the sample root's trees, the writer's at the format's limits, a placeholder and a broken one.
std::vector<SFuzzSeed> TreeSeeds() {
    // The unnamed namespace ends above, so this function and those after it have external linkage,
    // and their names must not clash with others in the program.
    std::vector<SFuzzSeed> seeds;
    // The names come from the sample data, so a tree added there gets a seed here; its name
    // without the ending is the seed's.
    for (const char* name : sample::kTreeNames)
        seeds.push_back({name, SampleRootFile(SampleWriteTrees, std::string(sample::kTreeFolder) + name + ".spt")});
    FmtTreeKitTree widest;
    widest.shadow = true;
    widest.shadowTexture = "shadow.dds";
    widest.size = 20.0f;
    // Eight branch levels, from 32 sides down to 3, the fewest that enclose anything, and below it
    // eight levels of leaves with a 0 in the middle, so an empty level is followed by filled ones.
    widest.branchSides = {32, 28, 24, 20, 16, 12, 8, 3};
    widest.fronds = 64;
    widest.leaves = {2000, 1000, 0, 500, 250, 120, 60, 30};
    widest.clusters = 12;
    seeds.push_back({"widest", FmtWriteTreeKitFile(widest)});
    FmtTreeKitTree least;
    least.branchSides = {3};
    least.fronds = 1;
    least.leaves = {0};
    least.clusters = 1;
    // A comment and an empty line, which a reader that goes line by line has to pass over.
    least.extraLines = {"# a comment", ""};
    seeds.push_back({"least", FmtWriteTreeKitFile(least)});
    std::string foreign(512, '\0');
    // Fills the bytes from their index: 7, 138, then 269 cut to 13. The content looks arbitrary
    // but is the same at each run, so the seed matches its committed file.
    for (std::size_t i = 0; i < foreign.size(); ++i) foreign[i] = char((i * 131 + 7) & 0xFF);
    seeds.push_back({"placeholder", foreign});
    // The leaves line is well-formed and the clusters line has the value 99, so the failure comes
    // after part of the tree has been read.
    seeds.push_back({"broken_line", "KTREE 1\r\nleaves = 10 5\r\nclusters = 99\r\n"});
    return seeds;
}

// Script files: what game scripts use (state tables, closures, the old library functions, long strings and
// comments), a syntax error, an unfinished long string and a precompiled chunk's header (refused: text only).
std::vector<SFuzzSeed> LuaScriptSeeds() {
    // The machine script mixes old library names such as table.getn and string.gfind with a
    // metatable and varargs. The strings script covers long brackets of two levels, escapes and
    // goto. The bytecode head needs its length of 12, because it has zero bytes in the middle.
    return {
        {"machine", "-- state machine of a map\n"
                    "local states = {idle = 1, [\"alarm\"] = 2}\n"
                    "function OnStep(n, ...)\n"
                    "  local args = {...}\n"
                    "  for i = 1, table.getn(args) do n = n + math.mod(args[i], 3) end\n"
                    "  for w in string.gfind(\"a b\", \"%a\") do n = n .. w end\n"
                    "  return n, states.idle ~= nil and 0x1F or -1.5e3\n"
                    "end\n"
                    "t = setmetatable({}, {__index = function(_, k) return k end})\n"},
        {"strings", "s = [==[long\n]] string]==] .. 'esc\\n\\065\\z  tail' --[[ block\ncomment ]] goto done ::done::"},
        {"syntax_error", "function broken(\n  return = 1\nend"},
        {"open_string", "x = [[never closed"},
        {"bytecode", std::string("\x1bLuaR\x00\x01\x04\x08\x04\x08\x00", 12) + "\x19\x93\r\n\x1a\n"},
    };
}

// Platform scripts: machines with conditions and actions, the libraries a script may use and those it may
// not, and scripts that run into the limits, at load and in a step.
std::vector<SFuzzSeed> MapScriptSeeds() {
    // The replay test runs the committed file machine first to warm up, so that name has to stay.
    // The scripts endless_loop, pcall_loop and runaway_memory end only through the host's limits,
    // and step_loop gets past loading and hangs in a condition, so its limit has to hold during a
    // step. In removed, pcall keeps each refused call from ending the script, so the whole list is
    // tried.
    return {
        {"machine",
         "local m = ScriptMain:CreateStateMachine('fuzz', 0)\n"
         "local a, b = m:AddState('A'), m:AddState('B')\n"
         "local t = a:AddTransition('AtoB', b)\n"
         "t:AddCondition(CScriptConditionNOT(CScriptCondition(8)))\n"
         "t:AddAction(CScriptActionValueModify('', 'v', 2, CScriptActionValueModify.Add))\n"
         "ScriptMain:AddIntVariable('v', 1)\n"
         "ScriptMain:AddStringVariable('s', 'text')\n"
         "function OnPostScriptLoad() x = ScriptMain:GetEntityX('nobody') end\n"},
        {"libraries",
         "local n = 0\n"
         "for w in string.gfind('a b c', '%a') do n = n + 1 end\n"
         "local co = coroutine.wrap(function(v) return coroutine.yield(v) end)\n"
         "co(1) co(2)\n"
         "t = {os.time(), os.clock(), os.date('%Y'), os.difftime(3, 1), table.getn({1, 2}),\n"
         "     math.mod(7, 3), debug.traceback('x'), _TRACEBACK and 1}\n"
         "pcall(error, 'e')\n"
         "xpcall(function() error('f') end, function(m) return m .. '!' end)\n"
         "load('return 1')()\n"
         "setfenv(function() return y end, {y = 1})\n"},
        {"removed",
         "for _, f in ipairs{function() io.open('x', 'w') end, function() os.execute('x') end,\n"
         "    function() os.remove('x') end, function() os.getenv('HOME') end,\n"
         "    function() package.loadlib('x', 'y') end, function() debug.sethook() end,\n"
         "    function() setmetatable({}, {__gc = print}) end} do pcall(f) end\n"},
        {"endless_loop", "while true do end"},
        {"pcall_loop", "while true do pcall(function() while true do end end) end"},
        {"runaway_memory", "t = {} while true do t[#t + 1] = string.rep('x', 65536) .. #t end"},
        {"error", "error('stop')"},
        {"syntax_error", "function ("},
        {"step_loop",
         "function Spin() while true do end end\n"
         "local m = ScriptMain:CreateStateMachine('spin', 0)\n"
         "local a = m:AddState('A')\n"
         "a:AddTransition('loop', a):AddCondition(CScriptConditionTestLuaFunction('Spin', 1))\n"},
    };
}

// A player's save-game record of the category (7 a human player, 11 a computer clan) and id, team 1, with 500
// of good 1 and the whole RPG data; a clan's record follows it with the clan's part: no chiefs, personality,
// blackboard or influence maps yet, its name, an unset home (128, 128) and activation state 0.
std::string FuzzSavedPlayerRecord(uint32_t category, uint32_t id) {
    FmtBlobWriter w;
    // Entity part: version 2, the id, no abilities, no spell links, no events, no aspects.
    w.U32(category).U32(0).U8(2).U32(id).U16(0).U16(0).U8(1).U16(0).U16(0);
    // The two kinds share the record up to the RPG data; this flag sets the type fields on the way
    // and chooses the ending.
    const bool human = category == CGdEntity::CATEGORY_PLAYER;
    // The player part's version 9, the team 1, a flag that is 1 for a human, and the player type,
    // which is 0 or the computer player's constant.
    w.U8(9).U32(1).U32(human ? 1 : 0).U8(uint8_t(human ? 0 : CGdPlayerBase::kComputerPlayerType)).U8(0);
    // One good: number 1, with an amount of 500.
    w.U16(1).U8(1).U32(500).U8(0);
    // Eight entries of four words each, 32 zero words or 128 bytes.
    for (int slot = 0; slot < 8 * 4; ++slot) w.U32(0);  // the avatar and the seven heroes: none
    w.U16(0).U16(0).U16(0).U16(0).U16(0).U16(20).U16(10);
    w.U8(0).U8(1).U8(0).U8(2).U8(1).U32(0).U32(0).U32(0).U32(0);
    w.U16(0).U16(0).U16(0);
    // Goes in without a length, so FuzzWholeRpgData and this record have to stay in the form that
    // the player's reader expects at this place.
    w.Bytes(FuzzWholeRpgData(SFuzzRpgRecords()));
    if (human) {
        // A human player's own ending: its version 1 and a zero.
        w.U8(1).I32(0);
    } else {
        // The clan's ending: version 4, six zeros for the parts that are not there yet, the name,
        // the home and the state. The clan seeds of AiClanRecordsSeeds write the same part, with
        // some of those parts filled in.
        w.U8(4).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Str("pl_clan").F32(128.0f).F32(128.0f).I32(0).I32(
            0);
    }
    return w.Data();
}

// The figure world saved as the game saves (9009, 9000, 9010, then the game data in mode 2) after ten steps:
// its two warriors, an object with a lever, a portal and a travel stone, a wood deposit with a worker on its
// way, a named portal point, a player kit with goods, a no-build and a defence area, a script zone, an
// atmosphere and a music zone, an impostor, a water, a script group, a human player with RPG data and a house
// of its own, a computer clan with its AI configuration (the AI on), a script machine with a variable,
// conditions and actions of classes and bare ones, and a dialog condition's listener links; then, in flight, a
// spell on the first warrior and an arrow at it, and a gathering group the clan has just formed of a warrior
// of its own.
std::string FuzzFigureWorldSaveGame() {
    // Outside the block, since the bytes are taken after the world and the writer are gone.
    CBaseMemoryStreamOutput file;
    {
        CFuzzFigureWorld world;
        // The object's aspects come from its type. The casts below test for them, so an object
        // type without a portal or a stone still gives a save, only without those settings.
        CGdObject* object = CreateObject(uint16_t(kFuzzObject), CMatVector3(30.0f, 0.0f, 30.0f), 0.5f);
        if (auto* portal = dynamic_cast<CGdAspectPortal*>(object->GetAspect(CGdAspect::TYPE_PORTAL))) {
            portal->SetTargetMap("harbor");
            portal->SetTargetPoint("dock");
            portal->Disable();
        }
        if (auto* stone =
                dynamic_cast<CGdAspectTravelStone*>(object->GetAspect(CGdAspect::TYPE_TRAVEL_STONE))) {
            stone->SetTargetMap("ford");
            stone->SetUITag("tag");
        }
        CGdObjectResource* wood =
            CreateResource(uint16_t(kFuzzResource), CMatVector3(34.0f, 0.0f, 30.0f), 0.0f, 60, 80, 1);
        // The worker is entered by its id and its delivery is counted as on the way, so the
        // deposit's record refers to a figure that is saved in the same file.
        wood->AddWorker(world.Figure().GetID());
        wood->IncIncoming();
        CreatePortalPoint(CMatVector3(36.0f, 0.0f, 36.0f))->SetName("dock", true);
        CreatePlayerKit("kit_fuzz")->AddGood(1, 30);
        CreateNoBuildArea(CMatVector3(40.0f, 0.0f, 40.0f), 6.0f);
        // Its box follows the radius once the editor sets one, as a loaded area's does.
        CreateDefenseArea(CMatVector3(44.0f, 0.0f, 44.0f), 5.0f, "pl_clan")->SetRadius(5.0f);
        // A box of 4 in each direction around the origin, used for the script zone and for the
        // music zone; each zone is given its place separately.
        const CGeoAABox box(-2.0f, -2.0f, -2.0f, 2.0f, 2.0f, 2.0f);
        CreateScriptZone(CMatVector3(48.0f, 0.0f, 20.0f), box);
        CreateAtmoZone(CGeoSphere(4.0f, CMatVector3(50.0f, 0.0f, 30.0f)), "day");
        CreateMusicZone(CMatVector3(50.0f, 0.0f, 40.0f), box, "opener", "loop");
        CGdEntityImpostorDesc backdrop;
        backdrop.Name = "backdrop";
        backdrop.FogDistance = 80.0f;
        CreateImpostorEntity(backdrop);
        // Below the ground: a water that floods nothing, so that the warriors stay dry.
        CGdIdAdministration::GetInstance().AddEntity(
            new CGdWater(CMatVector3(56.0f, 0.0f, 56.0f), CGdWater::SWaterData{-1.0f, 1, "Lake2", "calm", "hot"}, 5));
        // The foe gets its tag before the script group takes the member "foe" by that name below.
        new CGdAspectNPCTag(world.Foe(), "foe");
        auto* group = new CGdScriptGroup("sg_fuzz");
        // Registered first and filled after that. The group keeps its member by tag, so the name
        // is all it is given.
        CGdIdAdministration::GetInstance().AddEntity(group);
        group->AddMember("foe");
        // The two players are read from save-game records and not built by constructors. Their ids
        // 900 and 901 are used again below: the house belongs to 900, and the clan's tag, its
        // gatherer and its group to 901.
        for (const auto& [category, id] :
             {std::pair{CGdEntity::CATEGORY_PLAYER, 900u}, {CGdEntity::CATEGORY_CLAN, 901u}}) {
            const std::string record = FuzzSavedPlayerRecord(category, id);
            CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
            IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false);
        }
        // The tag "pl_clan" is what ties the clan to its AI configuration and to the defence area
        // made above.
        new CGdAspectNPCTag(*CGdIdAdministration::GetInstance().GetEntity(901), "pl_clan");
        // Without grass beneath and on its ground settled, as placing it or loading it leaves it (a load's
        // settling counts in the ground's change counter).
        CGdBuildingFootprint::ClearGrassUnderBuilding(
            *CreateBuilding(CMatVector3(12.0f, 0.0f, 44.0f), 0.0f, uint16_t(kFuzzBuilding), false, 1, 900, true, 1));
        // Brings the ground into the state that loading the building would leave it in, so that
        // saving, loading and saving again can give the same bytes.
        CGdBuildingFootprint::SettleBuildingGround();
        CAiClanConfig config;
        config.Parameters = {{4, 10}, {5, 0}};
        IGdAiDataStore::Get().SetClanConfig("pl_clan", config);
        // Switches the AI on before the steps below, so the clan thinks during them and its record
        // is not that of a clan which never ran.
        IGdAiDataStore::Get().SetActiveFlag(1);
        // The first condition never holds, so nothing fires; the bare bases stand beside classes of their ids.
        CScriptMain::Get()->GetLuaState().RunString(
            "local m = ScriptMain:CreateStateMachine('fuzz', 0)\n"
            "local a, b = m:AddState('A'), m:AddState('B')\n"
            "local t = a:AddTransition('never', b)\n"
            "t:AddCondition(CScriptCondition(8))\n"
            "t:AddCondition(CScriptConditionValue('', 'v', 7, CScriptConditionValue.Equal))\n"
            "local d = CScriptDelayedCondition(45) d:SetUpdateInterval(5) t:AddCondition(d)\n"
            "t:AddCondition(CScriptConditionNOT(CScriptConditionTagExists('pl_clan')))\n"
            "t:AddCondition(CScriptConditionDialogStarted('pl', 'npc'))\n"
            "t:AddAction(CScriptAction(0))\n"
            "t:AddAction(CScriptActionValueModify('', 'v', 1, CScriptActionValueModify.Add))\n"
            "b:AddTransition('back', a):AddCondition(CScriptConditionAnyFigureInCircleRange(20, 20, 5))\n"
            "ScriptMain:AddIntVariable('v', 7)\n");
        // Steps 1 to 10, after the players, the house and the script are in place, so the saved
        // state is that of a running game.
        for (uint32_t step = 1; step <= 10; ++step) world.Map().GetGameData().DoStep(step);
        // In the air and under way when the game is saved: a spell on the warrior and an arrow at it.
        CGdTarget target;
        // Filled after the steps, from the warrior as it is now, and shared by the spell and the
        // arrow.
        world.Figure().FillTarget(target);
        CGdSpellFactory::GetInstance().Create(world.Foe().GetID(), 2, 2.0f, 349, target);
        CGtAttack arrowAttack;
        arrowAttack.GetDamage().push_back({1, 4.0f, 6.0f});
        CGdIdAdministration::GetInstance().AddEntity(
            new CGdProjectileArrow(1, world.Foe().GetID(), 2, target, 20.0f, arrowAttack));
        // Formed after the steps, so that the clan's first ticks do not dissolve it.
        auto& clan = dynamic_cast<CAiClan&>(*CGdIdAdministration::GetInstance().GetEntity(901));
        // The figure is made for the clan's id and then added to the clan, and only after that
        // does it go into the group, by its id.
        CGdFigure* gatherer = CGdFigure::CreateAndRegister(
            CMatVector3(40.0f, 0.0f, 24.0f), clan.GetID(), CResMain::GetInstance().UnitGetRTS(kFuzzWarrior),
            CGdFigure::TASK_WARRIOR, 2, 0);
        clan.AddToClan(*gatherer);
        // The activity is made first and handed to the group, which is of the gathering type that
        // suits it.
        CAiGroup* gathering = AiCreateGroup(CAiActivityFactory::Instance().CreateGather(clan.GetRef(), 1),
                                            clan.GetRef(), CAiGroup::TYPE_GATHERING, 2);
        gathering->AddFigure(gatherer->GetID());
        CCnkFileOutput writer(&file, 1, 1, true);
        // Mode 2 writes the save-game form. It has to happen inside the block, while the world and
        // its entities exist.
        world.Map().SaveMap(writer, 2);
    }
    // The world has been destroyed at the end of the block, so no separate tear-down is needed as
    // it is in the map builders.
    return Bytes(file);
}

// The figure world's save game whole, and each of its chunks alone (selector 2 × the chunk's place + 1).
std::vector<SFuzzSeed> SaveGameSeeds() {
    const std::string save = FuzzFigureWorldSaveGame();
    // The whole save has to stay first: the replay test takes the front of this list, drops its
    // selector and checks that it reads back into the same bytes.
    std::vector<SFuzzSeed> seeds = {{"figure_world", Selected(0, save)}};
    const FmtCnkFile file = FmtCnkReadFile(save);
    // The same scheme as in MapOpenSeeds: an odd selector for a single chunk, 2 x place + 1, with
    // 128 places as the limit of one byte.
    for (size_t i = 0; i < file.chunks.size() && i < 128; ++i)
        seeds.push_back({"chunk_" + std::to_string(file.chunks[i].id),
                         Selected(char(2 * i + 1), file.chunks[i].payload)});
    return seeds;
}

// Finds the builder by the target's name, which has to match the name in the target table letter
// for letter. The builders run at each call and nothing is kept, so asking twice for a target with
// a world builds that world twice. A seed's name becomes its file name in the target's corpus
// folder, so two seeds of one name would overwrite each other, and a new or renamed seed fails the
// replay test until it is committed.
std::vector<SFuzzSeed> FuzzSeeds(const std::string& target) {
    if (target == "stream") return StreamSeeds();
    if (target == "pak") return PakSeeds();
    if (target == "chunk") return ChunkSeeds();
    if (target == "heightfield") return HeightFieldSeeds();
    if (target == "database") return DatabaseSeeds();
    if (target == "map") return MapSeeds();
    if (target == "map_chunk") return MapChunkSeeds();
    if (target == "ai_chunk") return AiChunkSeeds();
    if (target == "ai_influence") return AiInfluenceSeeds();
    if (target == "ai_clan_records") return AiClanRecordsSeeds();
    if (target == "drs") return DrsSeeds();
    if (target == "mesh") return MeshSeeds();
    if (target == "image") return ImageSeeds();
    if (target == "xml") return XmlSeeds();
    if (target == "material") return MaterialSeeds();
    if (target == "resource") return ResourceSeeds();
    if (target == "meshfile") return MeshFileSeeds();
    if (target == "skeleton") return SkeletonSeeds();
    if (target == "animation") return AnimationSeeds();
    if (target == "vis_tables") return VisTablesSeeds();
    if (target == "font") return FontSeeds();
    if (target == "water_presets") return WaterPresetsSeeds();
    if (target == "takes") return TakesSeeds();
    if (target == "animation_set") return AnimationSetSeeds();
    if (target == "auto_texturer") return AutoTexturerSeeds();
    if (target == "waterfalls") return WaterfallSeeds();
    if (target == "game_records") return GameRecordSeeds();
    if (target == "commands") return CommandSeeds();
    if (target == "figure_records") return FigureRecordSeeds();
    if (target == "spell_records") return SpellRecordSeeds();
    if (target == "lit_config") return LitConfigSeeds();
    if (target == "map_open") return MapOpenSeeds();
    if (target == "textures") return TextureSeeds();
    if (target == "editor_image") return EditorImageSeeds();
    if (target == "mesh_shapes") return MeshShapeSeeds();
    if (target == "trees") return TreeSeeds();
    if (target == "fx_sound_variants") return FxSoundVariantSeeds();
    if (target == "fx_effect") return FxEffectSeeds();
    if (target == "lua_script") return LuaScriptSeeds();
    if (target == "map_script") return MapScriptSeeds();
    if (target == "save_game") return SaveGameSeeds();
    if (target == "sound_file") return SoundFileSeeds();
    if (target == "sample_data") return SampleDataSeeds();
    if (target == "music_config") return MusicConfigSeeds();
    if (target == "vis_weapon_sounds") return VisWeaponSoundSeeds();
    if (target == "vis_acknowledgements") return VisAcknowledgementSeeds();
    if (target == "vis_character_sounds") return VisCharacterSoundSeeds();
    if (target == "vis_atmosphere_sets") return VisAtmosphereSetSeeds();
    if (target == "rpg_records") return RpgRecordSeeds();
    if (target == "script_records") return ScriptRecordSeeds();
    if (target == "script_actions") return ScriptActionSeeds();
    if (target == "script_chunk") return ScriptChunkSeeds();
    // An unknown name gives an empty list and no error. A new target without a line above thus
    // gets an empty folder from the seed writer, which the replay test reports if no other file is
    // in it.
    return {};
}
