/*
 * Saves editor maps and map information and checks the written bytes with parsers that do not
 * share the program's streams. A test builds a logic or a CLogMapInfo, writes it to a file in a
 * temporary folder or to a memory stream, and parses the result into chunks that are compared by
 * id, order and payload. The minimap tests go the other way as well: they build chunk 9010 by hand
 * and look at what the reader makes of it. Writers and logics sit in inner scopes, so that each is
 * gone before its bytes are read or the map is opened again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FmtImageFile.h"
#include "GdAspectNPCTag.h"
#include "GdEntityFactory.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "LogCmdReceiver.h"
#include "LogCmdSender.h"
#include "LogGroups.h"
#include "LogMapFile.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTestKit.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "TestTempDir.h"

namespace {
// Compared as a whole vector, so a chunk that is missing, added or moved fails the test. A change
// to the order of the save has to be made here too.
const std::vector<uint16_t> kMapOrder = {9000, 9010, 1019, 1014, 1000, 1013, 1015, 1016, 1001, 1003, 1006, 1007,
                                         1008, 1004, 1010, 1011, 1012, 1002, 1009, 1018, 1020, 1021, 1022, 1024,
                                         3000};
// Holds every id of kMapOrder in the same relative order, plus 9009, 1023, 900, 4000, 1017, 2000
// and 2001.
const std::vector<uint16_t> kSaveGameOrder = {9009, 9000, 9010, 1023, 1019, 900,  4000, 1014, 1000, 1013, 1015,
                                              1016, 1001, 1003, 1006, 1007, 1008, 1004, 1010, 1011, 1012, 1002,
                                              1009, 1018, 1020, 1021, 1022, 1024, 1017, 3000, 2000, 2001};

std::vector<uint16_t> Ids(const FmtCnkFile& file) {
    std::vector<uint16_t> ids;
    for (const auto& chunk : file.chunks) ids.push_back(chunk.id);
    return ids;
}

// Returns a reference into the given file, which must therefore outlive the result. With duplicate
// ids the first chunk wins; a missing id throws, so that it can't pass as an empty payload.
const FmtCnkReadChunk& SavedChunk(const FmtCnkFile& file, uint16_t id) {
    for (const auto& chunk : file.chunks) {
        if (chunk.id == id) return chunk;
    }
    throw std::runtime_error("no chunk " + std::to_string(id));
}

// Reads the little-endian fields of a payload, independently of the program's streams.
class Fields {
public:
    // Keeps a reference and no copy: the payload has to live as long as the reader.
    explicit Fields(const std::string& bytes) : m_Bytes(bytes) {}
    uint8_t U8() { return uint8_t(m_Bytes.at(m_At++)); }
    uint32_t U32() {
        const uint32_t v = LogU32(m_Bytes, m_At);
        m_At += 4;
        return v;
    }
    // A string is a 32-bit length followed by its characters, so "setup" moves the position by 4 +
    // 5 = 9 bytes. When the length runs past the end, substr shortens the text but the position
    // still moves by the full length, and the next U8 throws.
    std::string Str() {
        const uint32_t n = U32();
        std::string s = m_Bytes.substr(m_At, n);
        m_At += n;
        return s;
    }
    // Leaves the position where it is, unlike the other readers.
    std::string Rest() { return m_Bytes.substr(m_At); }

private:
    const std::string& m_Bytes;
    size_t m_At = 0;
};

// The minimap bytes of a chunk 9010 payload; checks the size field against them.
std::string MinimapOf(const std::string& payload) {
    // The image has no fixed offset because three strings of varying length come before it, so the
    // fields are read one after the other just to get past them.
    Fields fields(payload);
    fields.U8();
    fields.U32();
    for (int i = 0; i < 3; ++i) fields.Str();
    fields.U32();
    fields.U32();
    // Has to be read before Rest, which starts at the current position; the other way round the
    // four size bytes would count as image.
    const uint32_t size = fields.U32();
    std::string image = fields.Rest();
    EXPECT_EQ(image.size(), size);
    return image;
}

std::string SaveToMemory(CLogTypeBase& logic, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // The inner scope destroys the writer before the bytes are collected, so anything it still
        // writes at its end is included.
        CCnkFileOutput writer(&file, 1, 1, false);
        logic.SaveMap(writer, mode);
    }
    return LogBytesOf(file);
}
}  // namespace

TEST(LogMapSave, NewMapSavedReopenedAndSavedAgainAsTheGameDoes) {
    LogWorldGuard guard;
    TestTempDir dir;
    const std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger(10.0f);
    {
        // The logic must be gone before the map is opened again below, because both work with the
        // one CGdIdAdministration instance.
        CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
        LogSaveMapFile(logic, path, 1);
    }
    // The temporary file must have been renamed or removed, and with no earlier level.map there is
    // nothing to keep as a backup.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "level.bak"));
    // Kept until the end of the test, where the backup is compared with it.
    const std::string first = LogReadBytes(path);
    const FmtCnkFile saved = FmtCnkReadFile(first);
    EXPECT_EQ(saved.header.callerWordA, 1u);
    EXPECT_EQ(saved.header.callerWordB, 1u);
    EXPECT_EQ(Ids(saved), kMapOrder);

    // The default team setup.
    Fields setups(SavedChunk(saved, 9000).payload);
    EXPECT_EQ(setups.U32(), 1u);
    EXPECT_EQ(setups.U8(), 3);
    EXPECT_EQ(setups.Str(), "setup");
    // Fatal, because the loop below reads exactly five teams; with another count every later field
    // would be read from the wrong place.
    ASSERT_EQ(setups.U8(), 5);
    struct Team {
        const char* name;
        uint8_t number, colour;
        const char* player;
        uint8_t playerColour;
        const char* kit;
    };
    // A null player stands for a team whose player count byte is 0. Such a team has no further
    // fields, so the loop goes straight on to the next name.
    const Team expected[] = {{"tm_Neutral", 1, 41, nullptr, 0, nullptr}, {"tm_Animal", 2, 42, nullptr, 0, nullptr},
                             {"tm_Creep", 3, 43, nullptr, 0, nullptr},   {"left", 4, 1, "player one", 1, "pk_kit1"},
                             {"right", 5, 2, "player two", 2, "pk_kit2"}};
    for (const Team& team : expected) {
        SCOPED_TRACE(team.name);
        EXPECT_EQ(setups.Str(), team.name);
        EXPECT_EQ(setups.U8(), team.number);
        EXPECT_EQ(setups.U8(), team.colour);
        // The value doubles as the number of player records that follow, so a mismatch must stop
        // the test before they are read.
        ASSERT_EQ(setups.U8(), team.player ? 1 : 0);
        if (!team.player) continue;
        EXPECT_EQ(setups.U8(), 3);  // player type
        EXPECT_EQ(setups.Str(), team.player);
        EXPECT_EQ(setups.U8(), 1);  // fraction
        EXPECT_EQ(setups.U8(), team.playerColour);
        EXPECT_EQ(setups.Str(), team.kit);
    }
    EXPECT_EQ(setups.U8(), 4);  // the relations' record follows

    // Map information with its defaults and a 256 x 256 minimap.
    Fields info(SavedChunk(saved, 9010).payload);
    EXPECT_EQ(info.U8(), 1);
    EXPECT_EQ(info.U32(), 0u);
    EXPECT_EQ(info.Str(), "");
    EXPECT_EQ(info.Str(), "");
    EXPECT_EQ(info.Str(), "");
    EXPECT_EQ(info.U32(), 0u);
    EXPECT_EQ(info.U32(), 30u);
    const uint32_t imageSize = info.U32();
    const std::string image = info.Rest();
    EXPECT_EQ(imageSize, image.size());
    FmtImage minimap;
    ASSERT_TRUE(FmtReadTga(image, minimap));
    EXPECT_EQ(minimap.width, 256u);
    EXPECT_EQ(minimap.height, 256u);
    EXPECT_EQ(uint8_t(image[2]), 2);   // uncompressed true colour
    EXPECT_EQ(uint8_t(image[16]), 32);  // bits per pixel

    // The length 5 is needed: built from the bare literal, the string would end at the first zero
    // byte and hold only the 1.
    EXPECT_EQ(SavedChunk(saved, 3000).payload, std::string("\x01\0\0\0\0", 5));
    EXPECT_EQ(SavedChunk(saved, 3000).version, 1);

    // Reopen and save: the save count rises by one, the content stays.
    uint32_t saveCount = 0;
    {
        CCnkFileInput reader(path);
        // The second header word carries the save count. It is 1 here, so the save below passes 2,
        // which the header check after the scope expects.
        saveCount = reader.GetCallerWordB();
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        EXPECT_EQ(logic.GetTeamSetups().GetCount(), 1u);
        EXPECT_EQ(logic.GetTeamSetups().GetSetup(0).GetTeamCount(), 5u);
        EXPECT_EQ(logic.GetMapInfo().GetMinimap().GetWidth(), 256u);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetMapFile(), path);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetState(), uint32_t(CGdIdAdministration::STATE_READY));
        // The casts check that a loaded map gets these concrete classes behind the interfaces its
        // getters return.
        EXPECT_NE(dynamic_cast<CLogCmdReceiver*>(&logic.GetCmdReceiver()), nullptr);
        EXPECT_NE(dynamic_cast<CLogCmdSender*>(&logic.GetCmdSender()), nullptr);
        EXPECT_NE(dynamic_cast<CLogGroups*>(&logic.GetGroups()), nullptr);
        // Replaces the file while the reader that opened it is still in scope.
        LogSaveMapFile(logic, path, saveCount + 1);
    }
    // The administration goes away with the logic, so the next map starts with a fresh one.
    EXPECT_FALSE(CGdIdAdministration::HasInstance());
    const FmtCnkFile resaved = FmtCnkReadFile(LogReadBytes(path));
    EXPECT_EQ(resaved.header.callerWordA, 1u);
    EXPECT_EQ(resaved.header.callerWordB, 2u);
    EXPECT_EQ(Ids(resaved), kMapOrder);
    // The save count lives in the file header, which is why the payloads can be equal although the
    // count has changed.
    for (uint16_t id : kMapOrder) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SavedChunk(resaved, id).payload, SavedChunk(saved, id).payload);
    }
    // The second save moved the file it replaced to level.bak, byte for byte.
    EXPECT_EQ(LogReadBytes(dir / "level.bak"), first);
}

TEST(LogMapSave, FailedSaveLeavesTheOldMapIntact) {
    LogWorldGuard guard;
    TestTempDir dir;
    const std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger(10.0f);
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    LogSaveMapFile(logic, path, 1);
    const std::string old = LogReadBytes(path);

    // A temporary file that cannot be created (the name is taken by a folder), and a full device.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_THROW(LogSaveMapFile(logic, path, 2), CFsException);
    // The folder has to go first, since the symbolic link below needs the same name.
    std::filesystem::remove(path + ".tmp");
    // Only some systems have this device. It can be opened but refuses every write for lack of
    // space, so the save fails at a later point than with the folder.
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", path + ".tmp");
        EXPECT_THROW(LogSaveMapFile(logic, path, 2), CFsException);
    }
    // Both failures must come before the old map is touched: its bytes are the same, and it has
    // not been moved to the backup name either.
    EXPECT_EQ(LogReadBytes(path), old);
    EXPECT_FALSE(std::filesystem::exists(dir / "level.bak"));
}

TEST(LogMapSave, WriterErrorFailsTheSave) {
    LogWorldGuard guard;
    CLogTriggerEditor trigger(10.0f);
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    // Without a stream there is nowhere for the chunks to go. SaveMap must report this with an
    // exception instead of returning normally.
    CCnkFileOutput writer(nullptr, 1, 1, true);
    try {
        logic.SaveMap(writer, 1);
        FAIL() << "a save whose chunks were lost reported success";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 8);
    }
}

TEST(LogMapSave, ChunksOfEachMode) {
    LogWorldGuard guard;
    CLogTriggerEditor trigger(10.0f);
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);

    // The same logic is saved in two modes one after the other, so a save must leave it usable.
    const FmtCnkFile saveGame = FmtCnkReadFile(SaveToMemory(logic, 2));
    EXPECT_EQ(Ids(saveGame), kSaveGameOrder);
    EXPECT_EQ(SavedChunk(saveGame, 9009).payload, std::string(4, '\0'));

    std::vector<uint16_t> other = Ids(FmtCnkReadFile(SaveToMemory(logic, 3)));
    // Mode 3 leaves out these three chunks. The check for chunk 1000 after the loop makes sure
    // that an empty file would not pass.
    for (uint16_t id : {9000, 9009, 9010}) EXPECT_EQ(std::count(other.begin(), other.end(), id), 0) << id;
    EXPECT_EQ(std::count(other.begin(), other.end(), 1000), 1);
}

TEST(LogMapSave, MapInformationRoundTrip) {
    LogWorldGuard guard;
    CLogMapInfo info(4, 2);
    info.SetMapType(CLogMapInfo::MAP_CAMPAIGN);
    info.SetValue(77);
    info.SetSaveGameName("save name");
    info.SetInGameName("in game");
    info.SetLoadingText("loading");
    info.SetLevelRange(5, 12);
    CLogMinimap picture(4, 2);
    // Texels are written as alpha, red, green, blue from the highest byte down: 0xFF102030 is
    // alpha FF, red 10, green 20, blue 30. The two texels set are the first and the last of the
    // picture, so swapped rows or columns would show.
    picture.SetTexel(0, 0, 0xFF102030u);
    picture.SetTexel(3, 1, 0x80A0B0C0u);
    info.SetMinimap(picture);

    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 1, true);
        info.Save(writer);
    }
    const std::string bytes = LogBytesOf(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "info");
    // The 64 x 64 are limits and not the size to expect: the picture read back is still 4 x 2.
    CLogMapInfo read(reader, 64, 64);
    EXPECT_EQ(read.GetMapType(), CLogMapInfo::MAP_CAMPAIGN);
    EXPECT_EQ(read.GetValue(), 77u);
    EXPECT_EQ(read.GetSaveGameName(), "save name");
    EXPECT_EQ(read.GetInGameName(), "in game");
    EXPECT_EQ(read.GetLoadingText(), "loading");
    EXPECT_EQ(read.GetLevelMin(), 5);
    EXPECT_EQ(read.GetLevelMax(), 12);
    EXPECT_EQ(read.GetMinimap(), picture);

    // The image as an independent reader sees it: rows top first, RGBA.
    FmtImage image;
    ASSERT_TRUE(FmtReadTga(MinimapOf(FmtCnkReadFile(bytes).chunks.at(0).payload), image));
    // 4 x 2 texels with 4 bytes each. The size is checked first because the next lines take four
    // bytes from either end.
    ASSERT_EQ(image.rgba.size(), 32u);
    EXPECT_EQ(std::string(image.rgba.begin(), image.rgba.begin() + 4), std::string("\x10\x20\x30\xFF"));
    EXPECT_EQ(std::string(image.rgba.end() - 4, image.rgba.end()), std::string("\xA0\xB0\xC0\x80"));
}

namespace {
void PutU32(std::string& out, uint32_t v) {
    // Low byte first: 30 becomes 1E 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

// A chunk file holding only chunk 9010 with the given minimap bytes.
std::string MapInfoFile(const std::string& image) {
    // The fields follow the order that MinimapOf skips: one byte, a number, three strings, two
    // numbers, then the size and the image.
    std::string payload(1, '\1');
    PutU32(payload, 0);
    for (const char* text : {"save", "in game", "loading"}) {
        PutU32(payload, uint32_t(std::strlen(text)));
        payload += text;
    }
    PutU32(payload, 1);
    PutU32(payload, 30);
    // Taken from the real length, so a broken picture is the only thing wrong with such a file.
    PutU32(payload, uint32_t(image.size()));
    payload += image;
    FmtCnkChunk chunk;
    chunk.id = CLogMapInfo::kChunk;
    chunk.version = CLogMapInfo::kChunkVersion;
    chunk.payload = payload;
    return FmtCnkWriteFile(FmtCnkFileHeader{}, {chunk});
}

std::unique_ptr<CLogMapInfo> ReadMapInfo(const std::string& file, uint32_t width, uint32_t height) {
    // The reader ends with this function, so the returned object must have taken all it needs in
    // its constructor.
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true), "info");
    return std::make_unique<CLogMapInfo>(reader, width, height);
}

std::string SavedMinimap(const CLogMapInfo& info) {
    CBaseMemoryStreamOutput out;
    {
        CCnkFileOutput writer(&out, 1, 1, true);
        info.Save(writer);
    }
    return MinimapOf(FmtCnkReadFile(LogBytesOf(out)).chunks.at(0).payload);
}

FmtImage Flat(uint32_t width, uint32_t height, uint8_t value) {
    // Alpha gets the same value as the colours. The cast makes the product a size_t before it can
    // overflow 32 bits.
    return FmtImage{width, height, std::vector<uint8_t>(size_t(width) * height * 4, value)};
}

size_t ConsoleLinesWith(const std::string& text) {
    size_t n = 0;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    // Adds 1 for each line that contains the text, however often it occurs there. The log is
    // shared by the whole process, so callers clear the console before they count.
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) n += log.GetConsoleLine(i).find(text) != std::string::npos;
    return n;
}
}  // namespace

// A minimap the editor cannot show (not an image, larger than the world, or a header that claims more
// pixels than its bytes hold) is shown blank, reported once, and saved back byte for byte.
TEST(LogMapSave, UndecodableMinimapIsKeptAndSavedUnchanged) {
    LogWorldGuard guard;
    // 23000 is 89 * 256 + 216, stored as the bytes D8 59. The claimed pixels would take 23000 *
    // 23000 * 4 = 2,116,000,000 bytes, and none follow the 18 bytes of the header.
    std::string hugeHeader(18, '\0');  // uncompressed 32-bit TGA claiming 23000 x 23000 texels
    hugeHeader[2] = 2;
    hugeHeader[12] = char(23000 & 0xFF);
    hugeHeader[13] = char(23000 >> 8);
    hugeHeader[14] = char(23000 & 0xFF);
    hugeHeader[15] = char(23000 >> 8);
    hugeHeader[16] = 32;
    const struct {
        const char* name;
        std::string image;
    } cases[] = {
        {"not an image", "this is no picture"},
        {"larger than the world", FmtWriteTga(Flat(8, 8, 0x7F), true)},
        {"header without pixels", hugeHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the single expected line belongs to this one.
        CDbgLogger::GetInstance().ClearConsole();
        std::unique_ptr<CLogMapInfo> info = ReadMapInfo(MapInfoFile(c.image), 4, 4);
        // The blank picture takes the size of the limits, 4 x 4, whatever the unreadable image
        // claimed.
        EXPECT_EQ(info->GetMinimap(), CLogMinimap(4, 4));
        EXPECT_EQ(info->GetUndecodedMinimap(), c.image);
        EXPECT_EQ(ConsoleLinesWith("Minimap"), 1u);
        EXPECT_EQ(SavedMinimap(*info), c.image);

        // A picture the editor renders replaces the kept bytes.
        CLogMinimap rendered(4, 4);
        rendered.SetTexel(1, 2, 0xFF00FF00u);
        info->SetMinimap(rendered);
        EXPECT_TRUE(info->GetUndecodedMinimap().empty());
        // SavedMinimap returns only the image, so it is wrapped in a new chunk before it is read
        // again. Were the old bytes still kept, they would be saved in place of the rendered
        // picture.
        const std::string saved = SavedMinimap(*info);
        EXPECT_EQ(ReadMapInfo(MapInfoFile(saved), 4, 4)->GetMinimap(), rendered);
    }
}

TEST(LogMapSave, MinimapIsBoundedByTheWorldAndTheSideLimit) {
    LogWorldGuard guard;
    const std::string tga = FmtWriteTga(Flat(8, 2, 0x40), true);
    CDbgLogger::GetInstance().ClearConsole();
    // The 8 x 2 picture meets three limits: 8 x 2 fits exactly, 16 x 16 leaves room and keeps the
    // picture's own height of 2, and 8 x 1 is one row too low, so the bytes are kept undecoded.
    // Only the last one adds a console line.
    EXPECT_EQ(ReadMapInfo(MapInfoFile(tga), 8, 2)->GetMinimap().GetWidth(), 8u);
    EXPECT_EQ(ReadMapInfo(MapInfoFile(tga), 16, 16)->GetMinimap().GetHeight(), 2u);
    EXPECT_EQ(ReadMapInfo(MapInfoFile(tga), 8, 1)->GetUndecodedMinimap(), tga);
    EXPECT_EQ(ConsoleLinesWith("Minimap"), 1u);

    // An empty minimap is no picture at all: nothing to keep or report.
    std::unique_ptr<CLogMapInfo> empty = ReadMapInfo(MapInfoFile(""), 2, 2);
    EXPECT_EQ(empty->GetMinimap(), CLogMinimap(2, 2));
    EXPECT_TRUE(empty->GetUndecodedMinimap().empty());
    // The console was not cleared in between, so the count of 1 still stems from the 8 x 1 case.
    EXPECT_EQ(ConsoleLinesWith("Minimap"), 1u);

    CLogMinimap decoded;
    // The limits of 100000 passed below are meant to leave kMaxSide as the only bound that the
    // width breaks, here by one texel.
    const std::string tooWide = FmtWriteTga(Flat(CLogMinimap::kMaxSide + 1, 1, 1), true);
    EXPECT_FALSE(decoded.DecodeImage(reinterpret_cast<const uint8_t*>(tooWide.data()), uint32_t(tooWide.size()),
                                     100000, 100000));
    EXPECT_EQ(decoded.GetWidth(), 0u);
}

// A map with varied ground, types and grass: its compressed chunks are no longer runs of zeros.
TEST(LogMapSave, PaintedMapSavesByteIdenticallyAfterReopening) {
    LogWorldGuard guard;
    TestTempDir dir;
    const std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger(10.0f);
    std::string first;
    {
        CLogTypeEditorEmptyMap logic(&trigger, 64, 64, 0);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        // A fixed seed gives the same ground on every run, and the unsigned arithmetic wraps at 32
        // bits by definition. The first step gives 7 * 1103515245 + 12345, which wraps to
        // 3429651764.
        uint32_t seed = 7;
        for (int row = 0; row <= 64; ++row) {
            for (int column = 0; column <= 64; ++column) {
                seed = seed * 1103515245u + 12345u;
                const CMatVector2 point(float(column) + 0.5f, float(row) + 0.5f);
                // A slope of 0.25 per step plus noise below 1, since the upper 12 bits reach at
                // most 4095. The first seed gives 3270 / 4096, about 0.8. The upper bits are used
                // because the low ones of such a generator repeat after short periods.
                grid.SetHeight(point, float(row + column) * 0.25f + float(seed >> 20) / 4096.0f);
                // The top three bits give a type from 0 to 7; the first seed gives 6.
                grid.SetType(point, uint8_t(seed >> 29));
                // Spreads the values over the indices 0 to 2 by column, each from 0 to 255; the
                // first seed gives 204.
                grid.SetGrassValue(point, uint32_t(column % 3), uint8_t(seed >> 24));
            }
        }
        world.Commit(grid);
        LogSaveMapFile(logic, path, 1);
        first = LogReadBytes(path);

        // zlib's own compressor writes other bytes for the same payloads.
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 1, true);
            writer.SetCompressor(CCnkFileOutput::COMPRESSOR_ZLIB);
            logic.SaveMap(writer, 1);
        }
        const FmtCnkFile viaZlib = FmtCnkReadFile(LogBytesOf(file));
        const FmtCnkFile saved = FmtCnkReadFile(first);  // every chunk inflated by zlib's uncompress
        EXPECT_EQ(Ids(saved), kMapOrder);
        for (uint16_t id : kMapOrder) {
            SCOPED_TRACE(id);
            // Comparing inside EXPECT_TRUE keeps a failure from printing two large binary
            // payloads.
            EXPECT_TRUE(SavedChunk(saved, id).payload == SavedChunk(viaZlib, id).payload);
        }
        EXPECT_GT(SavedChunk(saved, 1000).storedSize, 20000u);  // the heights do not vanish into runs
    }
    // The height fields' change counters start again when a map is read, so the first resave may differ
    // in them; from then on a reopened map saves to the same bytes.
    auto reopenAndSave = [&] {
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        LogSaveMapFile(logic, path, 1);
        return LogReadBytes(path);
    };
    const std::string second = reopenAndSave();
    // Compares the third file with the second. The first is left out of the byte comparison
    // because of the counters.
    EXPECT_TRUE(reopenAndSave() == second);
    const FmtCnkFile a = FmtCnkReadFile(first), b = FmtCnkReadFile(second);
    for (uint16_t id : kMapOrder) {
        SCOPED_TRACE(id);
        // Chunk 1000 holds the height fields with their counters, so only its size is compared,
        // after the loop.
        if (id != 1000) {
            EXPECT_TRUE(SavedChunk(a, id).payload == SavedChunk(b, id).payload);
        }
    }
    EXPECT_EQ(SavedChunk(a, 1000).payload.size(), SavedChunk(b, 1000).payload.size());
}

TEST(LogMapSave, MapWithComputerClansOpensAndSavesAsRead) {
    LogWorldGuard guard;
    TestTempDir dir;
    const std::string path = (dir / "clans.map").string();
    CLogTriggerEditor trigger(10.0f);
    {
        CLogTypeEditorEmptyMap logic(&trigger, 64, 64, 0);
        // Clans exist only as read: each is its map record, category 11 and an entity part without aspects.
        const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
        for (const char* tag : {"pl_orcs", "pl_elves"}) {
            // A new stream for each clan, because reading uses it up. Both clans come from the
            // same record and differ only in the tag, by which one of them is looked up after
            // loading.
            CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
            new CGdAspectNPCTag(*IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false), tag);
        }
        LogSaveMapFile(logic, path, 1);
    }
    const FmtCnkFile saved = FmtCnkReadFile(LogReadBytes(path));
    {
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_CLAN), 2u);
        const CGdEntity* elves = admin.GetEntityByTag("pl_elves");
        ASSERT_NE(elves, nullptr);
        EXPECT_EQ(elves->GetCategory(), uint32_t(CGdEntity::CATEGORY_CLAN));
        LogSaveMapFile(logic, path, 1);
    }
    const FmtCnkFile resaved = FmtCnkReadFile(LogReadBytes(path));
    EXPECT_EQ(Ids(resaved), kMapOrder);
    for (uint16_t id : kMapOrder) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(SavedChunk(resaved, id).payload == SavedChunk(saved, id).payload);
    }
    // Makes sure that chunk 1015 really holds something; two chunks without content would also
    // have compared equal above.
    EXPECT_GT(SavedChunk(saved, 1015).payload.size(), 8u);
}
