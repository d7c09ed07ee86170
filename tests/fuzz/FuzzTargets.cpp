#include "FuzzTargets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "AiBlackboard.h"
#include "AiBuildingProduction.h"
#include "AiChiefsServices.h"
#include "AiClan.h"
#include "AiConstruction.h"
#include "AiDataStore.h"
#include "AiDefenseBuilding.h"
#include "AiGroup.h"
#include "AiGroupFactory.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapStrategic.h"
#include "AiMilitary.h"
#include "AiMilitaryBuilding.h"
#include "AiMilitaryClockwork.h"
#include "AiPersonality.h"
#include "AiResourceBuilding.h"
#include "AiTechTreeBranching.h"
#include "AiUnitProduction.h"
#include "AudFileType.h"
#include "AudOpenAlBackend.h"
#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "CnkTreeFile.h"
#include "Config.h"
#include "DbgLogger.h"
#include "DrwBatchRenderer.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDeviceRecorder.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspImageFile.h"
#include "DspJointMap.h"
#include "DspMaterial.h"
#include "DspMeshFile.h"
#include "DspTestDoubles.h"
#include "DspTextureInfo.h"
#include "DspView.h"
#include "EdAutoTexturerRules.h"
#include "EdCameraManager.h"
#include "EdHeightMapImport.h"
#include "EdImageLoader.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdWaterfallSettings.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "FsPakFiles.h"
#include "FxNodeMaster.h"
#include "FxVariantManager.h"
#include "GdAbilityBase.h"
#include "GdAbilityFactory.h"
#include "GdAttachmentTables.h"
#include "GdBuilding.h"
#include "GdCombatValues.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdFactoryServices.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdLocatorList.h"
#include "GdMain.h"
#include "GdObject.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdSpellFactory.h"
#include "GdTriggerManager.h"
#include "GdWater.h"
#include "GdWayPointManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"
#include "LogCmdReceiver.h"
#include "LogMapInfo.h"
#include "LogMinimap.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MtlFrame.h"
#include "MtlWaterParameters.h"
#include "OsMessageBox.h"
#include "OsPath.h"
#include "RPGData.h"
#include "RPGInventory.h"
#include "RPGScriptData.h"
#include "RPGSpellBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResMeshCache.h"
#include "ScriptAction.h"
#include "ScriptActionLoaders.h"
#include "ScriptCondition.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptServices.h"
#include "SkAnimation.h"
#include "SkSkeleton.h"
#include "SkSkinInfo.h"
#include "SonoChannel.h"
#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoSampleData.h"
#include "SonoSoundSystem.h"
#include "SonoVolumeMixer.h"
#include "TestAudRecordingBackend.h"
#include "TestBuildingModel.h"
#include "TestMapFields.h"
#include "TestMapOpen.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"
#include "TreeKit.h"
#include "UIFont.h"
#include "VisAnimationSet.h"
#include "VisCameraTake.h"
#include "VisCharacterSoundFile.h"
#include "VisMain.h"
#include "VisParameterTables.h"
#include "VisSoundAcknowledgementInformation.h"
#include "VisSoundAtmospherePlugin.h"
#include "VisSoundMain.h"
#include "VisTerrain.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"
#include "XmlFile.h"

namespace {

// One temporary home and working folder for the process, and critical-error boxes answered with Ignore
// (without keeping them: a fuzzing run shows millions).
class CFuzzHome {
public:
    static CFuzzHome& Get() {
        static CFuzzHome home;
        return home;
    }
    void Write(const std::string& relative, const std::uint8_t* data, std::size_t size) {
        Write(relative, std::string(reinterpret_cast<const char*>(data), size));
    }
    void Write(const std::string& relative, const std::string& bytes) {
        m_Dir.WriteFile(relative, bytes);
        os::ForgetResolvedPaths();
    }
    void Remove(const std::string& relative) {
        std::filesystem::remove(m_Dir / relative);
        os::ForgetResolvedPaths();
    }
    const std::filesystem::path& Path() const { return m_Dir.Path(); }

private:
    CFuzzHome() {
        AiChiefsInstallServices();
        ScriptInstallServices();
        RpgInstallServices();
        os::SetMessageBoxHandler([](const os::MessageBoxRequest&) { return os::MessageBoxAnswer::Ignore; });
    }
    TestTempDir m_Dir;
    TestScopedHome m_Home{m_Dir.Path()};
};

// Runs a reader: the documented errors are ordinary results. Allocation failures are not caught: a reader
// must check a size before it allocates.
template <typename F>
void Guarded(F&& read) {
    try {
        read();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::length_error&) {
        throw;
    } catch (const std::runtime_error&) {
    }
}

std::unique_ptr<CBaseMemoryStreamInput> Stream(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<CBaseMemoryStreamInput>(data, std::uint32_t(size), false);
}

// First byte picks a variant of a target; the rest is the file.
struct SSplit {
    std::uint8_t selector = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
std::optional<SSplit> Split(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return std::nullopt;
    return SSplit{data[0], data + 1, size - 1};
}

// A reader variant picked by the first byte, run over a stream of the rest.
template <typename F>
void ReadSelected(const std::uint8_t* data, std::size_t size, F&& read) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome::Get();
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
        read(split->selector, *in);
    });
}

// Byte streams: a program of typed reads over the rest of the input.
void FuzzStream(const std::uint8_t* data, std::size_t size) {
    const std::size_t program = std::min<std::size_t>(size, 16);
    std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data + program, size - program);
    Guarded([&] {
        for (std::size_t i = 0; i < program; ++i) {
            switch (data[i] % 9) {
            case 0: { std::uint8_t v; *in >> v; break; }
            case 1: { std::uint16_t v; *in >> v; break; }
            case 2: { std::uint32_t v; *in >> v; break; }
            case 3: { float v; *in >> v; break; }
            case 4: { std::string v; *in >> v; break; }
            case 5: { std::u16string v; *in >> v; break; }
            case 6: {
                std::unique_ptr<CBaseStreamInputSeekable> sub(in->CreateSubStream(in->Tell(), data[i] / 9u));
                std::string v;
                *sub >> v;
                break;
            }
            case 7: in->Skip(std::int32_t(data[i]) - 128); break;
            default: in->Seek(data[i]); break;
            }
        }
    });
}

// Pak archives: the table, then every packed file read through the file system.
void ReadPackedTree(CFsPakFiles& paks, const std::string& directory, int depth) {
    const SFsPakDirectory contents = paks.GetDirectoryContents(directory);
    for (const auto& file : contents.files) {
        const std::string path = directory.empty() ? file.first : directory + "\\" + file.first;
        const std::uint32_t fileSize = file.second;
        Guarded([&] {
            CFsFileInput input(path);
            char buffer[4096];
            for (std::uint32_t left = fileSize; left > 0;) {
                const std::uint32_t count = std::min<std::uint32_t>(left, sizeof buffer);
                input.Read(buffer, count);
                left -= count;
            }
        });
    }
    if (depth > 8) return;
    for (const std::string& sub : contents.subDirectories)
        if (sub != "." && sub != "..")
            Guarded([&] { ReadPackedTree(paks, directory.empty() ? sub : directory + "\\" + sub, depth + 1); });
}

void FuzzPak(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("fuzz.pak", data, size);
    CFsFileSystem::GetInstance();
    CFsPakFiles& paks = CFsPakFiles::GetInstance();
    paks.CloseAll();
    paks.OpenPakFile("fuzz.pak");
    Guarded([&] { ReadPackedTree(paks, "", 0); });
    paks.CloseAll();
}

// Chunk files: the table, then every chunk opened and read to its end; read by chunk or whole as the last
// byte says.
void FuzzChunk(const std::uint8_t* data, std::size_t size) {
    const auto reading = (size && (data[size - 1] & 1)) ? CCnkFileInput::EReading::eWhole
                                                        : CCnkFileInput::EReading::eByChunk;
    Guarded([&] {
        CCnkFileInput reader(Stream(data, size), "fuzz.cnk", reading);
        for (const auto& entry : reader.GetEntries()) {
            Guarded([&] {
                CBaseMemoryStreamInput* chunk = reader.OpenChunk(entry.header.id, entry.header.key, kCnkAnyVersion);
                std::uint8_t byte;
                while (chunk && chunk->Read(&byte, 1) == 1) {
                }
            });
        }
        reader.CloseChunk();
    });
}

void FuzzHeightField(const std::uint8_t* data, std::size_t size) {
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data, size);
        CGeoHeightField field(*in);
        field.GetHeight(1.5f, 2.5f);
    });
}

// Game database: the fuzzed bytes become one file of the base root (selector: "GameData.cff", the
// language file, "GdBaseValues.xml", "AbilityParameters.xml", "language.xml",
// "projectileStartPositions.xml"), beside a small valid root.
void FuzzDatabase(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    static const char* const kFiles[] = {
        "base/data/GameData.cff",         "base/data/english.cff",
        "base/data/GdBaseValues.xml",     "base/data/AbilityParameters.xml",
        "base/sound/speech/language.xml", "base/data/projectileStartPositions.xml"};
    constexpr std::size_t kFileCount = std::size(kFiles);
    CFuzzHome& home = CFuzzHome::Get();
    static const std::vector<SFuzzSeed> valid = FuzzSeeds("database");
    for (const char* file : kFiles) home.Remove(file);
    if (!valid.empty() && split->selector % kFileCount != 0) {
        const std::string& base = valid.front().bytes;  // a whole "GameData.cff" behind its selector byte
        home.Write(kFiles[0], reinterpret_cast<const std::uint8_t*>(base.data()) + 1, base.size() - 1);
    }
    home.Write(kFiles[split->selector % kFileCount], split->data, split->size);
    CFsFileSystem::GetInstance();
    CResMain::DestroyTheInstance();
    Guarded([] { CResMain::GetInstance(); });
    CResMain::DestroyTheInstance();
}

void LoadMap(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get();
    Guarded([&] {
        CCnkFileInput reader(Stream(data, size), "fuzz.map");
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorLoadMap map(&trigger, &reader, nullptr);
    });
    FuzzDestroyWorld();
}

void FuzzMap(const std::uint8_t* data, std::size_t size) { LoadMap(data, size); }

// A valid map with one chunk (picked by `index`) replaced by the bytes, every chunk stored plain.
std::string ReplaceMapChunk(const FmtCnkFile& valid, std::size_t index, const std::uint8_t* data,
                            std::size_t size) {
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& chunk : valid.chunks)
        chunks.push_back(FmtCnkChunk{chunk.id, chunk.key, chunk.version, chunk.payload, false, {}, {}, {}});
    if (chunks.empty()) return {};
    chunks[index % chunks.size()].payload.assign(reinterpret_cast<const char*>(data), size);
    return FmtCnkWriteFile(valid.header, chunks);
}

// One chunk of a valid map (picked by the first byte) replaced by the rest of the input.
void FuzzMapChunk(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome::Get();
    static const FmtCnkFile valid = FmtCnkReadFile(FuzzSeeds("map").front().bytes);
    const std::string file = ReplaceMapChunk(valid, split->selector, split->data, split->size);
    if (file.empty()) return;
    LoadMap(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

// The AI data store's chunk 3000 alone: selector bit 0 picks map (1) or save game (2), bit 1 the older
// layout (chunk version 3000); what was read is written back.
void FuzzAiChunk(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome::Get();
    const int mode = (split->selector & 1) ? 2 : 1;
    const std::uint16_t version = (split->selector & 2) ? CAiDataStore::kChunk : 1;
    const std::string file = FmtCnkWriteFile(
        {}, {FmtCnkChunk{CAiDataStore::kChunk, 0, version,
                         std::string(reinterpret_cast<const char*>(split->data), split->size), false, {}, {}, {}}});
    CAiDataStore& store = CAiDataStore::Instance();
    Guarded([&] {
        CCnkFileInput reader(Stream(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), "fuzz.map");
        store.Load(reader, mode);
    });
    CBaseMemoryStreamOutput out;
    {
        CCnkFileOutput writer(&out, 1, 1, false);
        store.Save(writer, mode);
    }
    CAiDataStore::DestroyInstance();
}

// A strategic influence map's save-game record: selector bit 0 picks the friendly (1) or hostile (0) map,
// bits 1-3 the grid's side (1 to 8 cells); what was read is saved and summed again.
void FuzzAiInfluence(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    const std::uint32_t side = 1 + ((split->selector >> 1) & 7);
    CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(side, side));
    {
        CAiInfluenceMapStrategic map(split->selector & 1);
        Guarded([&] {
            std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
            map.Load(*in, 2);
        });
        CBaseMemoryStreamOutput out;
        map.Save(out, 2);
        map.Crc(out);
    }
    CAiInfluenceMapGrid::DestroyInstance();
}

// A clan's save-game records: selector bit 0 picks the blackboard (1) or the personality (0); bits 1-3 the
// blackboard's race. Whatever was read is saved, checksummed and dumped again.
// A save-game clan's player part without RPG data: the entity part and a player record of version 9.
std::string FuzzClanPlayerPart() {
    FmtBlobWriter w;
    w.U8(2).U32(900).U16(0).U16(0).U8(1).U16(0).U16(0);
    w.U8(9).U32(0).U32(0).U8(2).U8(0).U16(0);
    for (int i = 0; i < 32; ++i) w.U32(0);
    for (int i = 0; i < 7; ++i) w.U16(0);
    w.U8(0).U8(2).U8(0).U8(0).U8(1).U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(0);
    return w.Data();
}

// The clans' fuzzing reads players without RPG data.
class CFuzzNoRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput&) override { return nullptr; }
};

// A save-game group's records: bit 0 picks a group factory's record, else a group's own record after a fixed
// entity part. What was read is saved, checksummed and dumped again.
void FuzzAiGroupRecords(const SSplit& split) {
    static const std::string head = FmtBlobWriter().U8(2).U32(900).U16(0).U16(0).U8(1).U16(0).U16(0).Data();
    const std::string bytes =
        (split.selector & 1 ? std::string() : head) +
        std::string(reinterpret_cast<const char*>(split.data), split.size);
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in =
            Stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        CBaseMemoryStreamOutput out;
        CBaseStringTextOutput text;
        if (split.selector & 1) {
            const CAiGroupFactory factory(*in, 2, nullptr);
            factory.Save(out, 2, nullptr);
            factory.Crc(out);
            factory.DebugDump(text);
        } else {
            const CAiGroup group(0, *in, 2, nullptr);
            group.Save(out, 2, nullptr);
            group.Crc(out);
            group.DebugDump(text);
        }
    });
    CAiDataStore::DestroyInstance();
}

// A military chief's save-game record (its chief base's and group factory's first). What was read is saved,
// checksummed and dumped again.
void FuzzAiChiefRecords(const SSplit& split) {
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split.data, split.size);
        // Bit 0: the construction chief; bit 1: the clockwork chief.
        std::unique_ptr<CAiChiefBase> chief;
        if (split.selector & 1)
            chief = std::make_unique<CAiConstruction>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
        else if (split.selector & 2)
            chief = std::make_unique<CAiMilitaryClockwork>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
        else
            chief = std::make_unique<CAiMilitary>(CGdEntityRef(11, 0, 1), CAiChiefBase::CHIEF_MILITARY, *in, 2, nullptr);
        CBaseMemoryStreamOutput out;
        CBaseStringTextOutput text;
        chief->Save(out, 2, nullptr);
        chief->Crc(out);
        chief->Dump(text);
    });
    CAiDataStore::DestroyInstance();
}

// Selector bit 7: a chief's record (FuzzAiChiefRecords; bit 0 the construction chief, bit 1 the clockwork chief,
// else the military one).
// Selector bit 6: the records of a save-game group (FuzzAiGroupRecords); bit 5: the production's records
// (bits 1-2 the kind, bit 3 the military contractor; with bit 4 the productions, bit 1 then the unit
// production). Bit 4: a save-game clan's own record after a fixed player part, on a 2 x 2 influence grid;
// else bit 0 picks the blackboard (bits 1-3 its race) or the personality.
void FuzzAiClanRecords(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    if (split->selector & 128) {
        FuzzAiChiefRecords(*split);
        return;
    }
    if (split->selector & 64) {
        FuzzAiGroupRecords(*split);
        return;
    }
    if (split->selector & 32) {
        // The production's records: a flat or branching tech tree, a resource, defense or military contractor.
        Guarded([&] {
            std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
            CBaseMemoryStreamOutput out;
            CBaseStringTextOutput text;
            const int kind = (split->selector >> 1) & 3;
            if (split->selector & 16) {
                // The productions: the building production with its three contractors, or the unit production.
                std::unique_ptr<CAiProductionBase> production;
                if (split->selector & 2)
                    production = std::make_unique<CAiUnitProduction>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
                else
                    production = std::make_unique<CAiBuildingProduction>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
                production->Save(out, 2, nullptr);
                production->Crc(out);
                production->Dump(text);
                return;
            }
            if (split->selector & 8) {
                const CAiMilitaryBuilding military(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
                military.Save(out, 2, nullptr);
                military.Crc(out);
                military.Dump(text);
                return;
            }
            if (kind < 2) {
                std::unique_ptr<CAiTechTreeBase> tree;
                if (kind == 0)
                    tree = std::make_unique<CAiTechTree>();
                else
                    tree = std::make_unique<CAiTechTreeBranching>();
                tree->Load(*in, 2, nullptr);
                tree->Save(out, 2, nullptr);
                tree->Crc(out);
                tree->Dump(text);
                return;
            }
            std::unique_ptr<CAiBuildingContractor> contractor;
            if (kind == 2)
                contractor = std::make_unique<CAiResourceBuilding>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
            else
                contractor = std::make_unique<CAiDefenseBuilding>(CGdEntityRef(11, 0, 1), *in, 2, nullptr);
            contractor->Save(out, 2, nullptr);
            contractor->Crc(out);
            contractor->Dump(text);
        });
        return;
    }
    if (split->selector & 16) {
        static CFuzzNoRPGReader reader;
        static const std::string head = FuzzClanPlayerPart();
        const std::string bytes = head + std::string(reinterpret_cast<const char*>(split->data), split->size);
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(2, 2));
        IGdRPGDataReader::Set(&reader);
        Guarded([&] {
            std::unique_ptr<CBaseMemoryStreamInput> in = Stream(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                                bytes.size());
            const CAiClan clan(*in, 2, nullptr);
            CBaseMemoryStreamOutput out;
            CBaseStringTextOutput text;
            clan.Crc(out);
            clan.DebugDump(text);
            clan.Save(out, 1, nullptr);
        });
        RpgInstallServices();
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        return;
    }
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
        CBaseMemoryStreamOutput out;
        CBaseStringTextOutput text;
        if (split->selector & 1) {
            const CAiBlackboard board(*in, CGdEntityRef(11, 0, 1), (split->selector >> 1) & 7);
            board.Save(out);
            board.Crc(out);
            board.Dump(text);
        } else {
            const CAiPersonality personality(*in, 2);
            personality.Save(out, 2);
            personality.Crc(out);
            personality.Dump(text);
        }
    });
}

void FuzzDrs(const std::uint8_t* data, std::size_t size) {
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data, size);
        CCnkTreeFile tree;
        tree.ReadDirectory(*in);
        CCnkTreeIterator it(tree, "", CCnkTreeIterator::WALK_CHILDREN | CCnkTreeIterator::WALK_SIBLINGS);
        for (int steps = 0; it.IsValid() && steps < 4096; ++steps) {
            if (it.GetEntry().dataOffset) {
                Guarded([&] {
                    std::unique_ptr<CBaseStreamInputSeekable> sub(it.OpenStream());
                    std::uint8_t byte;
                    while (sub->Read(&byte, 1) == 1) {
                    }
                });
            }
            if (!it.Next()) break;
        }
        tree.Lookup("a/b");
    });
}

// Meshes, OBB trees and locator lists (selector).
void FuzzMesh(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        switch (selector % 3) {
        case 0: CGeoMesh(in).GetBoundingBox(); break;
        case 1: CGeoOBBTree{in}; break;
        default: CGdLocatorList{in}; break;
        }
    });
}

// Images through the image operations (information, texture, device-free decode) and the minimap decoder.
void FuzzImage(const std::uint8_t* data, std::size_t size) {
    gpu::ImageInfo info;
    if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(data, size, info))) return;
    gpu::CDspDeviceRecorder device(gpu::Caps{}, gpu::PresentParameters{});
    std::shared_ptr<gpu::IDspTexture> texture;
    gpu::ImageLoadRequest request;
    request.mipLevels = 1;
    if (info.resourceType == gpu::ResourceType::CubeTexture)
        gpu::CreateCubeTextureFromFileInMemoryEx(device, data, size, request, texture);
    else if (info.resourceType == gpu::ResourceType::VolumeTexture)
        gpu::CreateVolumeTextureFromFileInMemoryEx(device, data, size, request, texture);
    else
        gpu::CreateTextureFromFileInMemoryEx(device, data, size, request, texture);
    // The editor's picture reader asks for the size raised to powers of two.
    std::vector<std::uint8_t> rgba;
    gpu::DecodeImageFromFileInMemory(data, size, std::bit_ceil(info.width), std::bit_ceil(info.height),
                                     gpu::ImageFilter::Linear, rgba);
    // The texture chooser's previews read only a corner (a few PNG rows, a few DXT blocks).
    gpu::DecodeImageCornerFromFileInMemory(data, size, std::bit_ceil(info.width), std::bit_ceil(info.height),
                                           gpu::ImageFilter::Linear, 28, 28, rgba);
    CLogMinimap minimap;
    minimap.DecodeImage(data, std::uint32_t(std::min<std::size_t>(size, UINT32_MAX)), 1024, 1024);
}

// XML documents, the tuning-file reader's handle, the game's own parameter and table files, and "config.xml"
// (selector: 0 mod 4 documents, 2 mod 4 game files, odd config).
void FuzzXml(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome& home = CFuzzHome::Get();
    CFsFileSystem& fs = CFsFileSystem::GetInstance();
    if (split->selector % 4 == 2) {
        home.Write("base/data/AI/AiCombatValues.xml", split->data, split->size);
        home.Write("addon2/data/Attachedfigures.xml", split->data, split->size);
        home.Write("addon2/data/Attachment_Animationset.xml", split->data, split->size);
        home.Write("base/data/AI/AiGroups.xml", split->data, split->size);
        home.Write("base/data/AI/AiBuildingBlackList.xml", split->data, split->size);
        home.Write("base/data/AI/RealmUnits.xml", split->data, split->size);
        Guarded([] {
            std::map<uint32_t, CAiUnitProduction::Entry> units;
            CAiUnitProduction::ReadUnitList(CAiUnitProduction::UnitListPath(1), units);
        });
        home.Remove("base/data/AI/RealmUnits.xml");
        Guarded([] {
            CAiDataStore store;
            for (const auto& group : store.GetGroups())
                for (const auto& category : group.second) store.GetRoleUnits(category.first);
        });
        home.Remove("base/data/AI/AiGroups.xml");
        home.Remove("base/data/AI/AiBuildingBlackList.xml");
        Guarded([] {
            CGdCombatValues values;
            values.LoadCombatValues();
            CGdAttachedFigureTable figures;
            CGdAttachmentAnimationSetTable sets;
        });
        return;
    }
    if (split->selector % 2 == 0) {
        home.Write("fuzz.xml", split->data, split->size);
        Guarded([] {
            CXmlDomDocument document;
            document.Load("fuzz.xml");
            if (document.GetRootElement()) document.GetRootElement()->GetFirstChild();
        });
        Guarded([] {
            CXmlFile file("fuzz.xml");
            CXmlNodeHandle handle(file);
            if (handle.ToRoot()) handle.ToFirstChild();
        });
        return;
    }
    const std::string config = fs.GetHomeDirectory(CFsFileSystem::kGameFolderName) + "config.xml";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    {
        std::FILE* file = std::fopen(config.c_str(), "wb");
        if (!file) return;
        std::fwrite(split->data, 1, split->size, file);
        std::fclose(file);
    }
    os::ForgetResolvedPaths();
    Guarded([] {
        CConfig& settings = CConfig::GetInstance();
        settings.GetInt("video", "width", 800);
        settings.GetFloat("sound", "volume", 0.5f);
        settings.GetBool("game", "tips", true);
    });
    CConfig::DestroyTheInstance();
}

// The visualisation's parameter files: the input becomes "teamColors.xml", "crossfadeDurationTable.xml" or
// "workerTools.xml" (selector); all three are read and looked up.
void FuzzVisTables(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    static const char* const kFiles[] = {"base/data/teamColors.xml", "base/data/crossfadeDurationTable.xml",
                                         "base/data/workerTools.xml"};
    CFuzzHome& home = CFuzzHome::Get();
    for (const char* file : kFiles) home.Remove(file);
    home.Write(kFiles[split->selector % 3], split->data, split->size);
    Guarded([] {
        CVisParameterTables tables;
        tables.LoadTeamColors();
        tables.LoadCrossFadeTable();
        tables.LoadWorkerTools();
        for (int index : {0, 1, 255}) {
            tables.GetTeamColor(index, true);
            tables.GetTeamColorData(index, -1, false);
            tables.GetTeamObjectColorData(index);
        }
        tables.GetCrossFadeDuration(1, 2);
        tables.GetWorkerToolName(0, 0);
    });
}

// Animation sets: the input is an ".ams" document; every look-up of the set is asked over the keys the
// figures use, and variants are drawn.
void FuzzAnimationSet(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("fuzz.ams", data, size);
    Guarded([] {
        CVisAnimationSet set("fuzz.ams");
        for (int kind = 0; kind < 60; ++kind) {
            set.GetPartOffset(kind);
            set.GetPartBone(kind);
        }
        set.GetHealthBarOffset();
        set.GetHealthBarBone();
        for (const auto& [key, variants] : set.GetAnimations()) {
            SVisAnimationKey relaxed{key.job, 1, key.weapon + 1, std::uint8_t(key.attitude + 1)};
            set.FindAnimation(relaxed, 0, 6);
            set.PickVariant(key.weapon, key.attitude, key.job, key.extra, 0, 6);
        }
        for (std::int32_t job : {0, 1, 2, 26}) set.PickAnimation(6, 0, job, 0);
        for (const auto& [name, file] : set.GetEmotes()) set.GetEmoteFile(name);
    });
}

// Takes files: the input is a ".tak" document; a loaded take is played, its state recorded and its tracks
// changed through every kind.
void FuzzTakes(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("fuzz.tak", data, size);
    Guarded([] {
        CVisCameraTake take;
        take.LoadFromFile("fuzz.tak");
        for (int type : {1, 2, 0, 3, 1}) {
            for (CVisCameraTrack* track : {take.GetSourceTrack(), take.GetTargetTrack()}) {
                track->SelectKey(0);
                for (float time : {-1.0f, 0.0f, 0.5f, 2.0f, 1e6f}) {
                    track->GetPosition(time);
                    track->GetKeyFrameAt(time);
                }
                track->GetKeyPosition(1);
                CBaseMemoryStreamOutput state;
                track->GetKeyFrames();
                track->SaveState(state);
            }
            take.SetSourceTrackType(type);
            take.SetTargetTrackType(type);
        }
    });
}

// Auto-texturer rule files: the input is a ".at" document; every rule read is asked for picks and for matches
// over a small field with a slope, a cliff and a NaN sample.
void FuzzAutoTexturer(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("fuzz.at", data, size);
    Guarded([] {
        CGeoHeightField field(8, 8);
        field.SetSize(11.2f, 11.2f);
        field.SetSample(2, 2, 5.0f);
        field.SetSample(3, 2, 5000.0f);
        field.SetSample(5, 5, std::nanf(""));
        field.UpdateLevels();
        const CEdAutoTexturerRules rules("fuzz.at");
        for (uint32_t p = 0; p < rules.GetPassCount(); ++p)
            for (const CEdAutoTexturerRule& rule : rules.GetPass(p).GetRules()) {
                for (int i = 0; i < 4; ++i) rule.PickTexture();
                for (uint16_t c : {uint16_t(0), uint16_t(2), uint16_t(5), uint16_t(7), uint16_t(65535)})
                    rule.Matches(c, c, field, uint8_t(c));
            }
    });
}

void FuzzMaterial(const std::uint8_t* data, std::size_t size) {
    MtlRegisterMaterialKinds();
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data, size);
        while (in->Tell() < size) {
            const std::uint32_t before = in->Tell();
            std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(*in);
            if (!material || in->Tell() == before) break;
        }
    });
}

// Display resources (".drs", both forms) read from a file: selector bits 0-2 are the detail level wanted;
// bit 3 loads through the pool instead, twice acquired and twice released. No display: meshes stay empty.
void FuzzResource(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome::Get().Write("fuzz.drs", split->data, split->size);
    CFsFileSystem::GetInstance();
    if (split->selector & 8) {
        CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
        Guarded([&] {
            const CDrwResource* first = pool.Acquire("fuzz.drs");
            const CDrwResource* second = pool.Acquire("fuzz.drs");
            pool.Release(second);
            pool.Release(first);
        });
        if (pool.GetEntryCount() != 0) std::abort();  // a reference lost or an entry kept after a failed load
        return;
    }
    Guarded([&] {
        CDrwResource resource("fuzz.drs", split->selector & 7);
        if (const CSkSkeleton* skeleton = resource.GetSkeleton())
            for (const CSkSkeleton::SJoint& joint : skeleton->GetJoints()) skeleton->FindJoint(joint.name);
        resource.GetLocatorOffset();
    });
}

void FuzzMeshFile(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get();
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data, size);
        CDspMeshFile file(*in);
        file.GetBoundingSphere();
    });
}

// Skeletons with their joint look-up, skin weights and joint maps (selector).
void FuzzSkeleton(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        switch (selector % 3) {
        case 0: {
            const CSkSkeleton skeleton(in);
            for (const CSkSkeleton::SJoint& joint : skeleton.GetJoints()) skeleton.FindJoint(joint.name);
            skeleton.FindJoint("");
            skeleton.FindJoint("no such joint");
            for (const CMatMatrix44& matrix : skeleton.GetMatrices()) {
                CSkSkeleton::GetParent(matrix);
                CSkSkeleton::GetRecordIndex(matrix);
            }
            break;
        }
        case 1: CSkSkinInfo{in}; break;
        default: CDspJointMap{in}; break;
        }
    });
}

// Keyframe animations from a stream (selector 0: the body after the magic) or a ".ska" file (selector 1),
// then the key search over every track at its own key times, around them and outside the range.
void FuzzAnimation(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome& home = CFuzzHome::Get();
    Guarded([&] {
        std::unique_ptr<CSkAnimation> animation;
        if (split->selector % 2 == 0) {
            std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
            animation = std::make_unique<CSkAnimation>(*in);
        } else {
            home.Write("fuzz.ska", split->data, split->size);
            CFsFileSystem::GetInstance();
            animation = std::make_unique<CSkAnimation>("fuzz.ska");
        }
        static const float kTimes[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), std::nanf("")};
        const std::vector<float>& keyTimes = animation->GetKeyTimes();
        for (unsigned track = 0; track <= animation->GetTrackCount(); ++track) {
            for (float t : kTimes) animation->FindKey(t, track);
            if (track == animation->GetTrackCount()) break;
            const SSkTrack& run = animation->GetTracks()[track];
            for (std::uint32_t k = 0; k < run.keyCount && k < 64; ++k) {
                const float t = keyTimes[run.firstKey + k];
                animation->FindKey(t, track);
                animation->FindKey(std::nextafter(t, -INFINITY), track);
            }
        }
        for (const SSkEvent& event : animation->GetEvents()) animation->GetEventText(event);
    });
}


// Bitmap fonts from a stream (selector 0) or a ".dft" file (selector 1), then every code of the font and a
// few around it measured and laid out, with and without a clip rectangle.
void FuzzFont(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome& home = CFuzzHome::Get();
    Guarded([&] {
        std::unique_ptr<CUIFont> font;
        if (split->selector % 2 == 0) {
            std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
            font = std::make_unique<CUIFont>(*in);
        } else {
            home.Write("fuzz.dft", split->data, split->size);
            CFsFileSystem::GetInstance();
            font = std::make_unique<CUIFont>("fuzz.dft");
        }
        CTestNullView view(640, 480);  // the font lays out against its size alone
        CDrwBatchRenderer batch;
        const SUIRect clip{10.0f, 10.0f, 300.0f, 200.0f};
        const std::uint32_t first = font->GetFirstCode(), last = std::min<std::uint32_t>(font->GetLastCode(), first + 512);
        std::u16string text;
        float x = 0.0f, y = 0.0f;
        for (std::uint32_t code = first == 0 ? 0 : first - 1; code <= last + 1; ++code) {
            text.push_back(char16_t(code));
            font->LayoutChar(batch, view, 1, code, 0xFF000000u, 0xFFFFFFFFu, x, y, 0.0f, code % 2 ? &clip : nullptr);
        }
        font->GetTextWidth(text);
    });
}

// The water presets file: read over the built-in presets, every preset looked up and derived.
void FuzzWaterPresets(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/data/waterParameters.xml", data, size);
    Guarded([] {
        CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
        presets.ResetToDefaults();
        presets.Load("base/data/waterParameters.xml");
        for (const auto& [name, color] : presets.GetColorPresets())
            CMtlWaterParameters::ComputeOptics(presets.GetColorParameters(name));
        for (const auto& [name, waves] : presets.GetWavePresets())
            CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters(name));
        for (const auto& [name, lava] : presets.GetLavaPresets()) presets.GetLavaParameters(name).GetNumbers();
    });
    // The maps only grow while the singleton lives.
    CMtlWaterParameters::DestroyTheInstance();
}

// An effect's sound description, read into its weighted variants and picked from.
void FuzzFxSoundVariants(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/gfx/effects/sounds.xml", data, size);
    Guarded([] {
        CFxVariantManager variants;
        variants.Load("base/gfx/effects/sounds.xml");
        for (int i = 0; i < 4; ++i) variants.PickVariant();
    });
}

// True when writing the effect would write nested effects' own files (whose names come from the input).
bool FuzzFxWritesApart(const CDrwNode& node) {
    for (const CDrwNode* child : node.GetChildren()) {
        const auto* nested = dynamic_cast<const CFxNodeMaster*>(child);
        if ((nested && !nested->GetEmbedded()) || FuzzFxWritesApart(*child)) return true;
    }
    return false;
}

// An effect description read into a template (nested files beside it included), copied into an instance and
// written back in memory when that writes no other file.
void FuzzFxEffect(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/gfx/effects/fuzz.xml", data, size);
    Guarded([] {
        CFxNodeMaster effectTemplate("base/gfx/effects/fuzz.xml", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0);
        CFxNodeMaster instance(effectTemplate, nullptr, nullptr);
        if (!FuzzFxWritesApart(effectTemplate))
            CFxNodeMaster::WriteNode(effectTemplate, effectTemplate, true, "base/gfx/effects/");
    });
}

// Sound files: the file-type probe and the WAV "fmt " reader over the bytes as they are, and the same bytes as
// a volume table.
void FuzzSoundFile(const std::uint8_t* data, std::size_t size) {
    SAudWavInfo info;
    if (AudReadWavInfo(data, std::uint32_t(size), info) && info.dataSize > 0) {
        if (std::uint64_t(info.dataOffset) + info.dataSize > size) std::abort();  // the data must lie inside
        volatile std::uint8_t last = data[info.dataOffset + info.dataSize - 1];
        (void)last;
    }
    AudProbeFileType(data, std::uint32_t(size));
    CFuzzHome::Get().Write("base/data/volumes.xml", data, size);
    CSonoVolumeMixer mixer;
    mixer.LoadVolumeTable("base/data/volumes.xml", "Volumes");
    for (const auto& [id, volume] : mixer.GetVolumeTable()) mixer.GetVolume(id);
}

// A sound file as the sound layer reads it: shared sample data (the whole image, its kind probed) played as
// a 2D sample, decoded from memory, and as a stream, decoded through the file callbacks while it plays;
// both mixed for a moment on the loopback device. The root lives until the process ends.
void FuzzSampleData(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<CSonoSoundSystem> root = std::make_unique<CSonoSoundSystem>(
        CSonoSettings(), CSonoMusicConfig(),
        std::make_unique<CAudOpenAlBackend>(CAudOpenAlBackend::EOutput::kLoopback));
    if (!root->IsRunning()) std::abort();
    auto& output = static_cast<CAudOpenAlBackend&>(root->GetBackend());
    // Another target may have destroyed every singleton on the way.
    CSonoSampleDataManager::GetInstance().SetBackend(&output);
    CFuzzHome::Get().Write("sound/fuzz.snd", data, size);
    std::vector<float> mixed(2 * 256);
    for (ESonoChannelKind kind : {kSonoChannel2d, kSonoChannelStream}) {
        CSonoSoundRequest* request = root->GetRequest("sound/fuzz.snd", kind);
        request->SetLoops(2);
        request->GetSampleData()->IsMonoWav();
        if (CSonoChannelEffectState* effect = root->Play(*request, CSonoChannelEffectFadeIn(100))) {
            effect->GetChannel()->GetLengthMs();
            effect->GetChannel()->GetPositionMs();
        }
    }
    for (int frame = 0; frame < 3; ++frame) {
        output.RenderLoopback(mixed.data(), 256);
        root->Update();
    }
    CSonoChannelPool& pool = *root->GetChannelPool();
    for (const auto& channel : pool.Get2dChannels()) channel->Stop();
    for (const auto& channel : pool.GetStreamChannels()) channel->Stop();
    root->GetRequestCache().Clear();
}

// The music configuration's two files: the bytes as a cross-fade table and as skip-in points, then every fade
// and a point of every track read back.
void FuzzMusicConfig(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/data/music.xml", data, size);
    const CSonoMusicConfig config("base/data/music.xml");
    CSonoMusicManager music(nullptr, config);
    music.LoadSkipInPoints("base/data/music.xml");
    for (int last = 0; last < kSoundCategoryCount; ++last)
        for (int next = 0; next < kSoundCategoryCount; ++next) music.Fade(last, next);
    for (const auto& [track, points] : music.GetSkipInPoints())
        if (music.GetSkipInPoint(track) < 0) std::abort();  // only points above 0 are kept
}

// The visualisation sound's weapon file, read on a silent root, then a pick and a play of every key.
void FuzzVisWeaponSounds(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<CSonoSoundSystem> root = std::make_unique<CSonoSoundSystem>(
        CSonoSettings(), CSonoMusicConfig(), std::make_unique<TestAudRecordingBackend>(nullptr, true, false));
    CFuzzHome::Get().Write("base/sound/weapons.xml", data, size);
    const std::unique_ptr<CVisSound> sound = CVisSound::Create(root.get(), nullptr, nullptr, nullptr, nullptr);
    std::srand(1);
    std::string file;
    for (const auto& [key, variants] : sound->GetWeaponSounds()) {
        if (variants.empty()) std::abort();  // only lists with entries are kept
        sound->PickWeaponSound(key, file);
        sound->PlayWeaponSound({}, std::uint8_t(key.first), std::uint32_t(key.second));
    }
}

// The acknowledgement file into its table (the assertions answered by going on).
void FuzzVisAcknowledgements(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/sound/acknowledgement.xml", data, size);
    const CVisSoundAcknowledgementInformation table(false, 0);
    for (const auto& [key, variants] : table.GetEntries())
        if (variants.empty() || !table.Find(key)) std::abort();
}

// An atmosphere set file, picked from a few times; a kept set always has a variant.
void FuzzVisAtmosphereSets(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/sound/atmo/fuzz.xml", data, size);
    CVisSoundAtmospherePlugin plugin(nullptr);
    std::srand(1);
    SVisSoundAtmosphereVariant variant;
    std::string stereo;
    float stereoVolume = 0.0f;
    for (int pick = 0; pick < 4; ++pick) plugin.PickSound("base/sound/atmo/fuzz.xml", variant, stereo, stereoVolume);
    for (const auto& [name, set] : plugin.GetSets())
        if (!set || set->variants.empty()) std::abort();
}

// A character sound file, then a set that walks every record's keyframes twice.
void FuzzVisCharacterSounds(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/sound/figure.xml", data, size);
    Guarded([] {
        const CVisCharacterSoundFile file("base/sound/figure.xml");
        CVisCharacterSoundPlayer player(&file);
        std::srand(1);
        for (const auto& [name, record] : file.GetRecords()) {
            if (record.times.size() > CVisCharacterSoundFile::kMaxKeyframes) std::abort();
            player.ResetCursor();
            player.SetAnimation(name);
            for (float time : {0.1f, 0.5f, 1.0f, 2.0f, 0.0f, 100.0f}) player.Update(time, {});
        }
    });
}

// The waterfall tool's definitions file, read into its map of definitions.
void FuzzWaterfalls(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("base/data/editorWaterfallSettings.xml", data, size);
    Guarded([] {
        CXmlDomDocument document;
        document.Load("base/data/editorWaterfallSettings.xml");
        TEdWaterfalls waterfalls;
        EdReadWaterfalls(document.FirstChildElement(), waterfalls);
    });
}

// A script transition's stored actions and conditions (a u16 count, then each behind its type id), read through
// the two factories; false when a factory built nothing, which stops a load.
struct SFuzzStoredScripts {
    std::vector<std::unique_ptr<CScriptAction>> actions;
    std::vector<std::unique_ptr<CScriptCondition>> conditions;
};

bool FuzzReadStoredScripts(CBaseStreamInput& in, SFuzzStoredScripts& read) {
    std::uint16_t count = 0;
    std::uint32_t typeId = 0;
    in >> count;
    for (std::uint16_t i = 0; i < count; ++i) {
        read.actions.push_back(CScriptAction::CreateFromStream(in, typeId));
        if (!read.actions.back()) return false;
    }
    in >> count;
    for (std::uint16_t i = 0; i < count; ++i) {
        read.conditions.push_back(CScriptCondition::CreateFromStream(in, nullptr, typeId));
        if (!read.conditions.back()) return false;
    }
    return true;
}

std::string FuzzStoreScripts(const SFuzzStoredScripts& stored) {
    CBaseMemoryStreamOutput out;
    out << std::uint16_t(stored.actions.size());
    for (const auto& action : stored.actions) action->SaveStored(out, nullptr);
    out << std::uint16_t(stored.conditions.size());
    for (const auto& condition : stored.conditions) condition->SaveStored(out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// What was read is fed and described, and its stored bytes read back whole into the same bytes.
void FuzzStoredScripts(CBaseStreamInput& in) {
    SFuzzStoredScripts read;
    if (!FuzzReadStoredScripts(in, read)) return;
    CBaseChecksum32 checksum;
    CBaseStringTextOutput text;
    for (const auto& action : read.actions) {
        action->Crc(checksum);
        action->WriteDescription(text);
    }
    for (const auto& condition : read.conditions) {
        condition->CrcStored(checksum);
        condition->WriteDescription(text);
    }
    const std::string stored = FuzzStoreScripts(read);
    CBaseMemoryStreamInput again(stored.data(), std::uint32_t(stored.size()), false);
    SFuzzStoredScripts reread;
    try {
        if (!FuzzReadStoredScripts(again, reread) || *again.BytesLeft() != 0 || FuzzStoreScripts(reread) != stored)
            std::abort();
    } catch (const std::runtime_error&) {
        std::abort();  // stored bytes must read back
    }
}

// Saved game records read from a save game, picked by the first byte: even, the route of a walking figure;
// odd, the actions and conditions of a script transition.
void FuzzGameRecords(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        if (selector % 2 == 0) {
            CGdWayPointManager route;
            route.Load(in);
            for (std::size_t i = 0; i < route.GetPoints().size() + 2; ++i) route.Next();
        } else {
            FuzzStoredScripts(in);
        }
    });
}

// The RPG records of a player's save-game data, picked by the first byte: 0 script data, 1 spell book, 2 spell
// memory, 3 unit upgrades, 4 building plans, 5 backpack, 6 equipment, 7 the inventory holder, 8 the quest book,
// 9 the avatar, 10 a hero, 11 the whole RPG data. What was read is written, checksummed and dumped again.
template <class Record>
void FuzzRpgRecord(Record& record, CBaseStreamInput& in) {
    record.Load(in);
    CBaseMemoryStreamOutput out, checksum;
    CBaseStringTextOutput dump;
    record.Save(out);
    record.Crc(checksum);
    record.Dump(dump);
}

void FuzzRpgRecords(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        switch (selector % 12) {
            case 0: { CRPGScriptData r; FuzzRpgRecord(r, in); break; }
            case 1: { CRPGSpellBook r; FuzzRpgRecord(r, in); break; }
            case 2: { CRPGSpellMemory r; FuzzRpgRecord(r, in); break; }
            case 3: { CRPGUnitUpgrade r; FuzzRpgRecord(r, in); break; }
            case 4: { CRPGBuildingPlan r; FuzzRpgRecord(r, in); break; }
            case 5: { CRPGInventoryBase r(2); FuzzRpgRecord(r, in); break; }
            case 6: { CRPGEquipment r(11); FuzzRpgRecord(r, in); break; }
            case 7: { CRPGInventory r; FuzzRpgRecord(r, in); break; }
            case 8: { CRPGQuest r; FuzzRpgRecord(r, in); break; }
            case 9: { CRPGAvatar r; FuzzRpgRecord(r, in); break; }
            case 10: { CRPGHero r; FuzzRpgRecord(r, in); break; }
            default: {
                CRPGData record(in);
                CBaseMemoryStreamOutput out, checksum;
                CBaseStringTextOutput dump;
                record.Save(out);
                record.Crc(checksum);
                record.Dump(dump);
                break;
            }
        }
    });
}

// Save-game records of a figure, picked by the first byte: 0 one job, read into a chain of its own; 1 the job
// manager's block with its chains, their jobs and followers; 2 one path follower; 3 one ability. What was read
// is written, checksummed and dumped again.
void FuzzFigureRecords(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzFigureWorld world;
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
        CBaseMemoryStreamOutput out, checksum;
        CBaseStringTextOutput dump;
        switch (split->selector % 4) {
            case 0: {
                std::unique_ptr<CGdJobChain> chain = world.BareChain();
                std::unique_ptr<CGdJob> job = CGdJob::CreateFromStream(*chain, *in, 2, nullptr);
                if (!job) break;
                job->Save(out, 2, nullptr);
                job->Crc(checksum);
                job->DebugDump(dump);
                break;
            }
            case 1: {
                CGdJobManager manager(&world.Figure());
                manager.Load(*in, 2, nullptr);
                manager.Save(out, 2, nullptr);
                manager.Crc(checksum);
                manager.DebugDump(dump);
                break;
            }
            case 2: {
                std::unique_ptr<CGdPathFollowerBase> follower =
                    CGdPathFollowerBase::CreateFromStream(world.Figure(), *in, 2);
                if (!follower) break;
                follower->Save(out);
                follower->Crc(checksum);
                follower->DebugDump(dump);
                break;
            }
            default: {
                // The ability belongs to the figure once made.
                CGdAbilityBase* ability = CGdAbilityFactory::GetInstance().CreateFromStream(world.Figure(), *in, 2, nullptr);
                if (ability) ability->Save(out, 2, nullptr);
                break;
            }
        }
    });
}

// Spell entities as chunk 1002 holds them, read through the spell factory, or (selector bit 1) projectile
// entities as chunk 1009 holds them, read through the projectile factory after their category and kind: a map
// record (odd first byte) or a save-game record (even). What was read is written, checksummed and dumped again.
void FuzzSpellRecords(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzFigureWorld world;
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
        const int mode = split->selector % 2 == 1 ? 1 : 2;
        std::unique_ptr<CGdEntity> entity;
        if ((split->selector & 2) != 0) {
            std::uint32_t category = 0, kind = 0;
            *in >> category >> kind;
            if (category != CGdEntity::CATEGORY_PROJECTILE) return;
            entity.reset(IGdProjectileFactory::Get().CreateFromStream(kind, *in, mode, nullptr));
        } else {
            entity.reset(CGdSpellFactory::GetInstance().CreateFromStream(*in, mode, nullptr));
        }
        if (!entity) return;
        CBaseMemoryStreamOutput out, checksum;
        CBaseStringTextOutput dump;
        entity->Save(out, mode, nullptr);
        entity->Crc(checksum);
        entity->DebugDump(dump);
    });
}

// Commands as they arrive from another player or a replay: a byte picking the command (4000 + byte), then
// its parameters, again and again, dispatched against an empty world by one receiver (so groups made by
// earlier commands are there for later ones).
void FuzzCommands(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get();
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(data, size);
        CLogCmdReceiver receiver(nullptr);
        for (int count = 0; count < 64 && in->BytesLeft().value_or(0) > 0; ++count) {
            std::uint8_t id = 0;
            *in >> id;
            receiver.DispatchCommand(4000u + id, *in);
        }
    });
}

// A file of the lit_config seeds, without its selector byte.
std::string LitSeed(const std::string& name) {
    static const std::vector<SFuzzSeed> seeds = FuzzSeeds("lit_config");
    for (const SFuzzSeed& seed : seeds)
        if (seed.name == name && !seed.bytes.empty()) return seed.bytes.substr(1);
    return {};
}

// The lit configuration and weather files, read by a visualisation root over an empty map (selector): 0 the
// input is "base/data/litConfig.xml", read as the root starts; otherwise it is a weather file beside a valid
// configuration: 1 the map's weather, read as the root starts; 2 a weather the map changes to while shown,
// read with its fade; 3 a file the weather tool picks (its path inside the installation folder), applied
// again and saved into a new file that is read back.
void FuzzLitConfig(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome& home = CFuzzHome::Get();
    const int variant = split->selector % 4;
    if (variant == 0) {
        home.Write(kFuzzLitConfig, split->data, split->size);
    } else {
        home.Write(kFuzzLitConfig, LitSeed("config"));
        home.Write(kFuzzWeather, split->data, split->size);
    }
    // Nothing here reads the grass, whose making takes most of a root's: the roots of this target go without.
    CVisTerrain::SetGrassFactory([](CGdWorld&) { return std::unique_ptr<IVisGrassVisual>(); });
    Guarded([&] {
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, 64, 64, 0);
        CGdWeatherManager& weather = CGdWeatherManager::Create();
        if (variant == 1) weather.SetWeather(kFuzzWeather, 0, 0);
        CVisMain root(&map, nullptr, nullptr, nullptr, nullptr);
        if (variant == 2) {
            weather.SetWeather(kFuzzWeather, 0, 1000);
            root.UpdateWeather();
        } else if (variant == 3) {
            root.LoadLitEnvironment(std::string("/games/Korvath2/redist/") + kFuzzWeather);
            CVisMain::SLitWeather picked;
            root.GetWeather(picked);
            root.SetWeather(picked);
            home.Write("weather_saved.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");
            if (root.WriteLitConfig("weather_saved.xml")) {
                CVisMain::SLitEnviroment back;
                root.ReadLitConfig("weather_saved.xml", back, 0.0f);
            }
        }
        root.Update();
        root.UpdateExposure();
    });
    CVisTerrain::SetGrassFactory({});
    FuzzDestroyWorld();
}

// The process's one headless GL context (never ended: the driver keeps state to the end of the process).
gpu::CDspEglContext* FuzzGlContext() {
    static gpu::CDspEglContext* context = [] {
        auto* c = new gpu::CDspEglContext();
        c->SetClientSize(64, 48);
        c->SetScreenSize(1920, 1080);
        return c->Create() ? c : nullptr;
    }();
    return context;
}

// A display with its device on the headless context, for one input: textures, meshes and views go with it.
class CFuzzDisplay {
public:
    CFuzzDisplay() {
        gpu::CDspEglContext* context = FuzzGlContext();
        if (!context || !CreateDisplay(0, context, 0, 0)) return;
        CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
        bool reset = false;
        if (display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false) && display->GetValidDevice(reset))
            m_View = display->CreateView("view", -1, 0);
    }
    ~CFuzzDisplay() {
        if (m_View) m_View->Release();
        DestroyDisplay();
    }
    CFuzzDisplay(const CFuzzDisplay&) = delete;
    CFuzzDisplay& operator=(const CFuzzDisplay&) = delete;
    // Null when no GL display could be made.
    CDspView* View() const { return m_View; }

private:
    CDspView* m_View = nullptr;
};

// What a map's open made of each entity it saved: identity, unit or type, and position (bit for bit).
struct SFuzzMapEntity {
    std::uint32_t category = 0, subCategory = 0, id = 0, unit = 0, kind = 0;
    std::uint32_t position[3] = {};
    bool operator==(const SFuzzMapEntity&) const = default;
};

std::vector<SFuzzMapEntity> FuzzMapEntities() {
    std::vector<SFuzzMapEntity> entities;
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (const CGdWorld* world = administration.GetWorld())
        entities.push_back({world->GetCategory(), 0, 0, world->GetWorldSizeX(), world->GetWorldSizeY(), {}});
    for (std::uint32_t category = 0; category < 32; ++category) {
        CGdIdAdministration::EntityMap map;
        for (const auto& [id, entity] : administration.GetCategoryMap(map, category)) {
            if (!entity->IsSaved() || category == CGdEntity::CATEGORY_WORLD) continue;
            SFuzzMapEntity e{entity->GetCategory(), entity->GetSubCategory(), id, 0, 0, {}};
            if (const auto* figure = dynamic_cast<const CGdFigure*>(entity)) {
                e.unit = figure->GetUnitID().GetNumber();
                e.kind = figure->GetUnitID().GetKind();
            } else if (const auto* building = dynamic_cast<const CGdBuilding*>(entity)) {
                e.unit = building->GetType();
            } else if (const auto* object = dynamic_cast<const CGdObject*>(entity)) {
                e.unit = object->GetObjectType();
            }
            if (const auto* placed = dynamic_cast<const CGdEntityPositioned*>(entity)) {
                const CMatVector3& p = placed->GetWorldPosition();
                e.position[0] = std::bit_cast<std::uint32_t>(p.x);
                e.position[1] = std::bit_cast<std::uint32_t>(p.y);
                e.position[2] = std::bit_cast<std::uint32_t>(p.z);
            }
            entities.push_back(e);
        }
    }
    return entities;
}

// The critical errors reported while it lives, answered as every box of the fuzz programs is.
class CFuzzReports {
public:
    CFuzzReports()
        : m_Previous(os::SetMessageBoxHandler([this](const os::MessageBoxRequest& request) {
              m_Texts.push_back(request.text);
              return os::MessageBoxAnswer::Ignore;
          })) {}
    ~CFuzzReports() { os::SetMessageBoxHandler(m_Previous); }
    CFuzzReports(const CFuzzReports&) = delete;
    CFuzzReports& operator=(const CFuzzReports&) = delete;
    const std::vector<std::string>& Texts() const { return m_Texts; }

private:
    std::vector<std::string> m_Texts;
    os::MessageBoxHandler m_Previous;
};

// What the first open of a map made and reported.
struct SFuzzMapOpened {
    std::vector<SFuzzMapEntity> entities;
    SMapOpenFacts facts;
};

// Where two saves of a map differ, chunk by chunk; "" when every chunk is the same.
std::string FuzzChunkDifferences(const std::string& first, const std::string& second) {
    const FmtCnkFile a = FmtCnkReadFile(first), b = FmtCnkReadFile(second);
    if (a.chunks.size() != b.chunks.size())
        return std::to_string(a.chunks.size()) + " chunks, then " + std::to_string(b.chunks.size());
    for (std::size_t i = 0; i < a.chunks.size(); ++i) {
        const FmtCnkReadChunk &x = a.chunks[i], &y = b.chunks[i];
        if (x.id == y.id && x.version == y.version && x.payload == y.payload) continue;
        std::size_t at = 0;
        while (at < std::min(x.payload.size(), y.payload.size()) && x.payload[at] == y.payload[at]) ++at;
        return "chunk " + std::to_string(x.id) + " (" + std::to_string(x.payload.size()) + " bytes, then " +
               std::to_string(y.payload.size()) + ") from offset " + std::to_string(at);
    }
    return {};
}

// A saved map opened and saved again: its entities, its reports and the save. A save that does not open again
// ends the process.
struct SFuzzMapReopened {
    std::vector<SFuzzMapEntity> entities;
    std::vector<std::string> reports;
    std::string saved;
};

SFuzzMapReopened FuzzReopen(const std::string& saved) {
    SFuzzMapReopened out;
    try {
        CFuzzReports recorder;
        CLogTriggerEditor trigger(10.0f);
        CCnkFileInput reader(Stream(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()),
                             "fuzz.map");
        CLogTypeEditorLoadMap map(&trigger, &reader, nullptr);
        out.entities = FuzzMapEntities();
        out.reports = recorder.Texts();
        CBaseMemoryStreamOutput written;
        {
            CCnkFileOutput writer(&written, 1, 1, true);
            map.SaveMap(writer, 1);
        }
        out.saved.assign(reinterpret_cast<const char*>(written.GetData()), written.GetSize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "map_open: the saved map does not open and save again: %s\n", e.what());
        std::abort();
    }
    FuzzDestroyWorld();
    return out;
}

// The first save holds what the open read, but for what a report of the open named and what the records' own
// rules make anew (MapOpenChanges). The saved map opens again with the entities its first open made,
// reporting nothing the first open did not (a figure whose unit the save rewrote is reported with other
// words), and saves again as the first save, chunk for chunk; team records of older versions, which the save
// writes in the current one, settle at the first save instead: the second save may differ from the first in
// them alone and the third is the second. A save that writes what does not read back, reads back as another
// map, or an open that changes the map without a word, ends the process, so the fuzzer reports it.
void FuzzReopenSavedMap(const std::string& input, const std::string& saved, const SFuzzMapOpened& opened) {
    if (const std::string changed = MapOpenChanges(input, saved, opened.facts); !changed.empty()) {
        std::fprintf(stderr, "map_open: the first save changed what the open read without a word:\n%s",
                     changed.c_str());
        std::abort();
    }
    const SFuzzMapReopened again = FuzzReopen(saved);
    std::vector<SMapRecord> older;
    try {
        older = MapOlderTeamRecords(FmtCnkReadFile(input));
    } catch (const std::exception&) {
        // A file the strict reader cannot read holds no records it can name.
    }
    if (older.empty()) {
        if (const std::string differences = FuzzChunkDifferences(saved, again.saved); !differences.empty()) {
            std::fprintf(stderr, "map_open: the second save differs from the first: %s\n",
                         differences.c_str());
            std::abort();
        }
    } else {
        if (const std::string differences = MapSaveDifferences(saved, again.saved, older);
            !differences.empty()) {
            std::fprintf(stderr,
                         "map_open: the second save differs from the first beyond older team records:\n%s",
                         differences.c_str());
            std::abort();
        }
        if (const std::string differences = FuzzChunkDifferences(again.saved, FuzzReopen(again.saved).saved);
            !differences.empty()) {
            std::fprintf(stderr, "map_open: the third save differs from the second: %s\n",
                         differences.c_str());
            std::abort();
        }
    }
    const std::vector<std::string>& first = opened.facts.reports;
    for (const std::string& report : again.reports) {
        if (std::find(first.begin(), first.end(), report) != first.end()) continue;
        std::fprintf(stderr, "map_open: the saved map reports what its first open did not: %s\n",
                     report.c_str());
        std::abort();
    }
    const std::vector<SFuzzMapEntity>& reopened = again.entities;
    if (reopened == opened.entities) return;
    std::fprintf(stderr, "map_open: the saved map opens with other entities (%zu, first open %zu)\n",
                 reopened.size(), opened.entities.size());
    for (std::size_t i = 0; i < std::max(reopened.size(), opened.entities.size()); ++i) {
        const SFuzzMapEntity none;
        const SFuzzMapEntity& a = i < opened.entities.size() ? opened.entities[i] : none;
        const SFuzzMapEntity& b = i < reopened.size() ? reopened[i] : none;
        if (a == b) continue;
        std::fprintf(stderr,
                     "  category %u id %u unit %u/%u at %08x %08x %08x, now category %u id %u unit %u/%u at "
                     "%08x %08x %08x\n",
                     a.category, a.id, a.unit, a.kind, a.position[0], a.position[1], a.position[2],
                     b.category, b.id, b.unit, b.kind, b.position[0], b.position[1], b.position[2]);
    }
    std::abort();
}

// The editor's Open: the map is read as the view widget reads it (selector even: the rest is the whole file;
// odd: chunk selector / 2 of a valid map replaced by the rest), the visualisation root is built over the
// world on a headless GL display (terrain, fog of war, ocean, water, the map's weather), one frame is updated
// and drawn by the editor's cameras, and the map is saved to memory and opened again (FuzzReopenSavedMap).
void FuzzMapOpen(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome& home = CFuzzHome::Get();
    static const FmtCnkFile valid = FmtCnkReadFile(FuzzSeeds("map_open").front().bytes.substr(1));
    // The weather the seed maps name, over the lit configuration (other targets may have left other files).
    home.Write(kFuzzLitConfig, LitSeed("config"));
    home.Write(kFuzzWeather, LitSeed("map_weather"));
    const std::string file = split->selector % 2
                                 ? ReplaceMapChunk(valid, split->selector / 2u, split->data, split->size)
                                 : std::string(reinterpret_cast<const char*>(split->data), split->size);
    CFuzzDisplay display;
    if (!display.View()) {
        std::fprintf(stderr, "map_open: no headless GL display\n");
        std::abort();
    }
    std::string saved;
    SFuzzMapOpened opened;
    Guarded([&] {
        CLogTriggerEditor trigger(10.0f);
        std::unique_ptr<CLogTypeEditorLoadMap> map;
        {
            CFuzzReports recorder;
            CCnkFileInput reader(Stream(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                                 "fuzz.map");
            map = std::make_unique<CLogTypeEditorLoadMap>(&trigger, &reader, nullptr);
            opened.facts.reports = recorder.Texts();
        }
        opened.entities = FuzzMapEntities();
        opened.facts.buildings = MapOpenBuildings();
        CVisMain root(map.get(), nullptr, nullptr, nullptr, nullptr);
        root.SetAutoLighting(false);
        root.SetFarDistance(1000.0f);
        const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        const CMatVector3 start(world ? world->GetWorldSizeXMeter() * 0.5f : 0.0f, 30.0f,
                                world ? world->GetWorldSizeYMeter() * 0.5f : 0.0f);
        CEdCameraManager cameras(display.View(), start);
        root.Update();
        cameras.UpdateFrame(&root);
        CBaseMemoryStreamOutput out;
        {
            CCnkFileOutput writer(&out, 1, 1, true);
            map->SaveMap(writer, 1);
        }
        saved.assign(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    });
    FuzzDestroyWorld();
    if (!saved.empty()) FuzzReopenSavedMap(file, saved, opened);
}

// The texture service's own loads around the image decoders: the input is a texture file, looked up by its
// name through the extension fallback and the search folders and loaded with the size bias and usage the
// selector picks (bits 0-1 the file's extension, 2-3 the bias, 4 the usage, 5 whether the name carries its
// extension). It is then asked for again at more detail, locked, reloaded, saved, read as a pixel buffer, and
// read from a stream.
void FuzzTextures(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    static const char* const kExtensions[] = {".dds", ".jpg", ".tga", ".bmp"};
    static const float kBiases[] = {0.0f, -1.0f, -2.0f, 1.0f};
    static const std::uint32_t kUsages[] = {0, DSP_USAGE_POINTMIPFILTER | DSP_USAGE_AUTOGENMIPMAP};
    const std::uint8_t s = split->selector;
    const std::string extension = kExtensions[s & 3];
    const float bias = kBiases[(s >> 2) & 3];
    const std::uint32_t usage = kUsages[(s >> 4) & 1];
    CFuzzHome& home = CFuzzHome::Get();
    for (const char* other : kExtensions) home.Remove(std::string("gfx/fuzz/texture") + other);
    home.Write("gfx/fuzz/texture" + extension, split->data, split->size);
    CFsFileSystem::GetInstance();
    gpu::CDspDeviceRecorder device(gpu::Caps{}, gpu::PresentParameters{});
    CDspBaseTexturesDX9::Create(device, 3000);
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    Guarded([&] {
        textures.SetSearchPath("gfx/fuzz/", 0);
        const std::int32_t handle =
            textures.Load((s & 0x20) ? "some/folder/TEXTURE" + extension : "texture", usage, bias);
        if (handle < 0) return;
        const std::int32_t detailed = textures.Load("texture", usage, bias + 2.0f);
        SDspTextureInfo info;
        textures.GetInfo(handle, info);
        SDspTextureLock lock;
        if (info.kind == DSP_TEXKIND_2D && textures.Lock(handle, lock, DSP_LOCK_DEFAULT)) textures.Unlock();
        textures.ReloadAll();
        CBaseMemoryStreamOutput saved;
        textures.SaveToStream(handle, 0, saved, true);
        textures.Release(detailed);
        textures.Release(handle);
        const std::int32_t buffer = textures.LoadPixelBuffer("texture");
        if (buffer >= 0) textures.ReleasePixelBuffer(buffer);
    });
    Guarded([&] {
        std::unique_ptr<CBaseMemoryStreamInput> in = Stream(split->data, split->size);
        const std::int32_t handle = textures.LoadFromStream(*in, std::uint32_t(split->size), usage, bias);
        if (handle >= 0) textures.Release(handle);
    });
    CDspBaseTexturesDX9::Destroy();
}

constexpr std::uint32_t kFuzzMapSide = 64;

// The editor's picture reader and the height-map import over a 64 x 64 map: the input is a picture file found
// under the ending the selector picks (bits 0-2), read whole, as a preview corner of at most selector bits
// 3-7 (plus one) pixels a side, and imported as the map's heights.
void FuzzEditorImage(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    static const char* const kEndings[] = {"", ".tga", ".dds", ".bmp", ".jpg", ".png"};
    CFuzzHome& home = CFuzzHome::Get();
    for (const char* ending : kEndings) home.Remove(std::string("heights") + ending);
    home.Write(std::string("heights") + kEndings[(split->selector & 7) % 6], split->data, split->size);
    CFsFileSystem::GetInstance();
    Guarded([&] {
        CEdImageLoader loader;
        const std::uint32_t corner = (split->selector >> 3) + 1u;
        loader.LoadCorner("heights", corner, corner);
        const std::unique_ptr<CEdImage> picture = loader.Load("heights");
        // A picture of another size is refused on its size alone: only one that fits gets a map (making one
        // takes most of the time of an input).
        if (picture->GetWidth() != kFuzzMapSide || picture->GetHeight() != kFuzzMapSide) return;
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, kFuzzMapSide, kFuzzMapSide, 0);
        EdImportHeightMap(*picture, 99, *CGdIdAdministration::GetInstance().GetWorld());
    });
    FuzzDestroyWorld();
}

// The game database's own reads of a ".drs" file: the input becomes "fuzz.drs", whose collision and placement
// shapes the mesh cache reads and whose locators a building that names it as its model reads.
void FuzzMeshShapes(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get().Write("fuzz.drs", data, size);
    CFsFileSystem::GetInstance();
    Guarded([] {
        CResMeshCache& cache = CResMeshCache::GetInstance();
        if (const CGeoMesh* mesh = cache.GetCollisionShape("fuzz")) mesh->GetBoundingBox();
        if (const CGeoMesh* mesh = cache.GetPlacementShape("fuzz")) mesh->GetBoundingBox();
        cache.GetCollisionTree("fuzz");
    });
    CResMeshCache::DestroyTheInstance();
    Guarded([] {
        static const std::string record = [] {
            FmtBuildingBase base;
            base.id = 7;
            base.models = {{0, 1, 0, "fuzz", ""}};
            return FmtBlob(base, FmtBuildingRTSPart{});
        }();
        CBaseMemoryStreamInput in(reinterpret_cast<const std::uint8_t*>(record.data()),
                                  std::uint32_t(record.size()), false);
        const CResBuildingRTS building(in);
        building.GetWorkPositions();
        building.GetFlamePositions();
        building.GetAttackPositionsRanged();
        building.GetUnitExitTransform();
        building.GetRallyPointTransform();
        building.GetAnchorTransform();
    });
}

// The tree kit's reader: a block loads (or fails), computes, and every array the queries hand out is read to
// its stated length, for the tree and an instance at each distance band.
float FuzzTreeSum(const float* values, std::size_t count) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i) sum += values[i];
    return sum;
}

float FuzzTreeIndexed(const STreeKitIndexed& part, bool tangents) {
    const std::size_t n = part.vertexCount;
    float sum = FuzzTreeSum(part.positions, n * 3) + FuzzTreeSum(part.normals, n * 3) +
                FuzzTreeSum(part.texCoords0, n * 2) + FuzzTreeSum(part.texCoords1, n * 2) +
                FuzzTreeSum(part.windMatrixValues, n);
    if (tangents) sum += FuzzTreeSum(part.tangents, n * 3) + FuzzTreeSum(part.binormals, n * 3);
    for (std::size_t i = 0; i < n; ++i) sum += part.windWeights[i];
    for (std::uint32_t i = 0; i < part.stripLength; ++i)
        if (part.strip[i] >= n) std::abort();  // an index past the vertices is a finding
    return sum;
}

float FuzzTreeGeometry(ITreeKitTree& tree, std::int32_t level) {
    STreeKitGeometry g;
    tree.GetGeometry(g, TREEKIT_ALL, level, level, level);
    float sum = FuzzTreeIndexed(g.branches, true) + FuzzTreeIndexed(g.fronds, false);
    for (const STreeKitLeaves& slot : g.leaves) {
        const std::size_t n = slot.leafCount;
        sum += FuzzTreeSum(slot.centres, n * 3) + FuzzTreeSum(slot.normals, n * 3) +
               FuzzTreeSum(slot.texCoords, n * 8) + FuzzTreeSum(slot.windMatrixValues, n);
        for (std::size_t i = 0; i < n; ++i) sum += float(slot.clusterIndices[i] + slot.windWeights[i]);
    }
    return sum + FuzzTreeSum(g.billboard.corners, 12);
}

void FuzzTrees(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    kit->SetTextureFlip(size % 2 == 0);
    std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
    if (!tree->LoadTree(data, std::uint32_t(size)) || !tree->Compute(nullptr, 1, 1)) return;
    float sum = 0.0f;
    for (std::int32_t level = -1; level < tree->GetBranchLodLevelCount() || level < tree->GetLeafLodLevelCount(); ++level)
        sum += FuzzTreeGeometry(*tree, level);
    const float* adjustments = tree->GetLeafLodSizeAdjustments();
    sum += FuzzTreeSum(adjustments, std::size_t(tree->GetLeafLodLevelCount()));
    const float camera[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {0.0f, -1.0f, 0.0f};
    kit->SetCamera(camera, direction);
    std::uint32_t tableSize = 0;
    const float* table = tree->GetLeafBillboardTable(tableSize);
    if (tableSize > 48 * 4) std::abort();
    sum += FuzzTreeSum(table, tableSize);
    tree->DeleteBranchGeometry();
    tree->DeleteFrondGeometry();
    kit->SetDropToBillboard(true);
    for (float distance : {5.0f, 17.5f, 30.0f}) {
        std::unique_ptr<ITreeKitTree> instance = tree->MakeInstance();
        instance->SetTreePosition(distance, 0.0f, 0.0f);
        instance->ComputeLodLevel();
        sum += FuzzTreeGeometry(*instance, -1);
        instance->DeleteTransientData();
    }
    volatile float keep = sum;
    (void)keep;
}

// Script files as the script host reads them (through the file system) and compiles them; compiled only, never
// run, so an input cannot loop. One state for the process, as the editor keeps one per map.
// A file the host cannot read is a fault of the target, not an input: it prints the reason and aborts.
void FuzzLuaScript(const std::uint8_t* data, std::size_t size) {
    static CScriptLuaState lua;
    lua.SetPrintSink([](std::uint32_t, void*, std::string_view line) {
        std::fprintf(stderr, "%.*s", int(line.size()), line.data());
        std::abort();
    }, 0);
    CFuzzHome::Get().Write("fuzz_script.lua", data, size);
    lua.RunString("local chunk, message = loadfile('fuzz_script.lua')\n"
                  "if message and message:find('^cannot read') then print(message) end");
    CFuzzHome::Get().Remove("fuzz_script.lua");
}

// The base script the map script runs under: DoScript runs the file it names, PostScriptLoad the map's own
// OnPostScriptLoad when it defines one.
constexpr const char* kFuzzGdsBase =
    "function DoScript(t) dofile(t.sScriptFile) end\n"
    "function PostScriptLoad() if OnPostScriptLoad then OnPostScriptLoad() end end\n";

// A map's platform script run by the script host as the editor starts it, over a new empty map: GdsBase.lua,
// the script, PostScriptLoad; then two steps run the machines it built, and the map is saved as a save game.
// The host's limits are small (a million instructions a call, 16 MB above what the host holds), so a loop or
// a runaway allocation ends an input at once; message boxes are answered Ignore, so a failing script runs
// once.
void FuzzMapScript(const std::uint8_t* data, std::size_t size) {
    CFuzzHome& home = CFuzzHome::Get();
    home.Write("base/script/GDS/GdsBase.lua", kFuzzGdsBase);
    home.Write("maps/fuzz/script/_fuzz.lua", data, size);
    Guarded([&] {
        CLogTriggerEditor trigger(10.0f);
        CLogTypeEditorEmptyMap map(&trigger, 64, 64, 0);
        CScriptMain& host = *CScriptMain::Get();
        SScriptLuaLimits limits;
        limits.instructions = 1'000'000;
        limits.bytes = host.GetLuaState().GetMemoryInUse() + (std::size_t(16) << 20);
        host.GetLuaState().SetLimits(limits);
        host.PostScriptLoad("maps\\fuzz");
        map.GetGameData().DoStep(1);
        map.GetGameData().DoStep(2);
        CBaseMemoryStreamOutput saved;
        CCnkFileOutput writer(&saved, 1, 1, true);
        map.SaveMap(writer, 2);
    });
    FuzzDestroyWorld();
    // The host logs every stop: the log would grow with each input.
    std::filesystem::remove(
        os::ToNativeSeparators(CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt")));
}

// How far the reading of one save game got: the chunks it opened and the stages it passed.
struct SFuzzSaveReach {
    std::vector<std::uint16_t> opened;  // chunk ids, in file order
    std::vector<std::uint32_t> categories;  // entity categories of which the reading made any
    bool read = false;
    bool stepped = false;
    bool saved = false;
};

// A file stream that notes where each read starts: a chunk is opened where its header is read again.
class CFuzzReachStream : public CBaseMemoryStreamInput {
public:
    using CBaseMemoryStreamInput::CBaseMemoryStreamInput;
    std::uint32_t Read(void* buffer, std::uint32_t length) override {
        if (recording) starts.insert(Tell());
        return CBaseMemoryStreamInput::Read(buffer, length);
    }
    bool recording = false;
    std::set<std::uint32_t> starts;
};

// The entity categories of the save game's chunks.
constexpr std::uint32_t kFuzzEntityCategories[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

// Reads a save game as the game does (the editor never loads one): the game data root in mode 2 with its
// listener links (every entity record, the script host's chunk 4000, the AI store's save form in chunk 3000),
// then the team setups and the map information. Chunk 9009 (the player and the step source's state) is read
// by nothing. With `step`, one step runs what was read. Returns the world saved as a save game again; `reach`
// (optional) learns how far the reading got, also when it throws.
std::string FuzzReadSaveGame(const std::string& file, bool step, SFuzzSaveReach* reach = nullptr) {
    std::string saved;
    {
        auto stream = std::make_unique<CFuzzReachStream>(file.data(), std::uint32_t(file.size()), false);
        CFuzzReachStream& noted = *stream;
        CCnkFileInput reader(std::move(stream), "fuzz.sav");
        noted.recording = true;
        struct SNoteOpened {
            ~SNoteOpened() {
                if (!reach) return;
                for (const CCnkFileInput::SEntry& entry : reader.GetEntries())
                    if (noted.starts.count(entry.offset)) reach->opened.push_back(entry.header.id);
            }
            SFuzzSaveReach* reach;
            const CCnkFileInput& reader;
            const CFuzzReachStream& noted;
        } noteOpened{reach, reader, noted};
        CGdMain main(reader, 2, 1, nullptr, 0x5151);
        const CLogTeamSetupList setups(reader);
        const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        const CLogMapInfo info(reader, world ? world->GetWorldSizeX() : 0,
                               world ? world->GetWorldSizeY() : 0);
        if (reach) {
            reach->read = true;
            for (const std::uint32_t category : kFuzzEntityCategories)
                if (CGdIdAdministration::GetInstance().GetCategoryCount(category) != 0)
                    reach->categories.push_back(category);
        }
        if (step) main.DoStep(CGdTriggerManager::GetInstance().GetStep() + 1);
        if (reach) reach->stepped = step;
        CBaseMemoryStreamOutput out;
        {
            CCnkFileOutput writer(&out, 1, 1, false);
            if (CBaseMemoryStreamOutput* player = writer.BeginChunk(CLogTypeBase::kPlayerChunk, 0, 1, 64)) {
                *player << std::uint32_t(0);
                writer.EndChunk();
            }
            setups.Save(writer);
            info.Save(writer);
            main.Save(writer, 2);
        }
        saved.assign(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
        if (reach) reach->saved = true;
    }
    FuzzDestroyWorld();
    return saved;
}

// With KV2_FUZZ_REACH set, a run of the save_game target ends with how far its inputs got: per chunk, how
// many inputs opened it; per entity category, how many readings made any; and how many inputs were read
// whole, stepped and saved again.
class CFuzzReachTally {
public:
    static CFuzzReachTally* Get() {
        static CFuzzReachTally* tally = std::getenv("KV2_FUZZ_REACH") ? new CFuzzReachTally : nullptr;
        return tally;
    }
    void Add(const SFuzzSaveReach& reach) {
        ++m_Inputs;
        for (const std::uint16_t id : std::set<std::uint16_t>(reach.opened.begin(), reach.opened.end()))
            ++m_Chunks[id];
        for (const std::uint32_t category : reach.categories) ++m_Categories[category];
        m_Read += reach.read;
        m_Stepped += reach.stepped;
        m_Saved += reach.saved;
    }

private:
    CFuzzReachTally() {
        std::atexit([] { Get()->Print(); });
    }
    void Print() const {
        std::fprintf(stderr, "save_game reach: %zu inputs, %zu read whole, %zu stepped, %zu saved again\n", m_Inputs,
                     m_Read, m_Stepped, m_Saved);
        for (const auto& [id, count] : m_Chunks) std::fprintf(stderr, "  chunk %u opened by %zu\n", unsigned(id), count);
        for (const auto& [category, count] : m_Categories)
            std::fprintf(stderr, "  entity category %u read by %zu\n", unsigned(category), count);
    }

    std::size_t m_Inputs = 0, m_Read = 0, m_Stepped = 0, m_Saved = 0;
    std::map<std::uint16_t, std::size_t> m_Chunks;
    std::map<std::uint32_t, std::size_t> m_Categories;
};

}  // namespace

std::string FuzzReadAndSaveGame(const std::string& file, bool step) {
    try {
        return FuzzReadSaveGame(file, step);
    } catch (...) {
        FuzzDestroyWorld();
        throw;
    }
}

namespace {

// Runs `read` over the figure world's database, written before and removed after, and returns the error it
// threw ("" when none).
template <typename F>
std::string OverFigureDatabase(F&& read) {
    CFuzzHome::Get();
    FuzzWriteFigureDatabase();
    CResMain::DestroyTheInstance();
    std::string error;
    try {
        read();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    FuzzDestroyWorld();
    CResMain::DestroyTheInstance();
    FuzzRemoveFigureDatabase();
    return error;
}

}  // namespace

std::vector<std::uint32_t> FuzzSaveGameMissingCategories(const std::string& file) {
    SFuzzSaveReach reach;
    OverFigureDatabase([&] { FuzzReadSaveGame(file, false, &reach); });
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t category : kFuzzEntityCategories)
        if (std::find(reach.categories.begin(), reach.categories.end(), category) == reach.categories.end())
            missing.push_back(category);
    return missing;
}

std::string FuzzSaveGameShortfall(const std::string& file, const std::set<std::uint16_t>& rewritten) {
    SFuzzSaveReach reach;
    std::string saved;
    const std::string shortfall = OverFigureDatabase([&] {
        saved = FuzzReadSaveGame(file, false, &reach);
        FuzzReadSaveGame(saved, true);
    });
    if (!shortfall.empty()) return shortfall;
    const FmtCnkFile before = FmtCnkReadFile(file);
    const FmtCnkFile after = FmtCnkReadFile(saved);
    for (const FmtCnkReadChunk& chunk : before.chunks) {
        if (chunk.id == CLogTypeBase::kPlayerChunk) continue;
        if (std::find(reach.opened.begin(), reach.opened.end(), chunk.id) == reach.opened.end())
            return "chunk " + std::to_string(chunk.id) + " is not read";
        const auto again = std::find_if(after.chunks.begin(), after.chunks.end(), [&](const FmtCnkReadChunk& c) {
            return c.id == chunk.id && c.key == chunk.key && c.version == chunk.version;
        });
        if (again == after.chunks.end()) return "chunk " + std::to_string(chunk.id) + " is not written again";
        // The loader seeds the random generator anew after reading its state (chunk 900).
        if (again->payload != chunk.payload && chunk.id != CGdRandomGenerator::kChunk && !rewritten.count(chunk.id))
        {
            const auto differ = std::mismatch(chunk.payload.begin(), chunk.payload.end(), again->payload.begin(),
                                              again->payload.end());
            return "chunk " + std::to_string(chunk.id) + " is not written again as it was read (from byte " +
                   std::to_string(differ.first - chunk.payload.begin()) + " of " +
                   std::to_string(chunk.payload.size()) + ", written again " + std::to_string(again->payload.size()) +
                   ")";
        }
    }
    if (after.chunks.size() != before.chunks.size()) return "saved again, it has other chunks";
    return "";
}

namespace {

// A whole save game (selector even: the rest; odd: chunk selector / 2 of the seed save game replaced by the
// rest) over the figure world's database: read, stepped once and saved again; the saved file must read back.
void FuzzSaveGame(const std::uint8_t* data, std::size_t size) {
    const std::optional<SSplit> split = Split(data, size);
    if (!split) return;
    CFuzzHome::Get();
    static const std::string seed = FuzzSeeds("save_game").front().bytes.substr(1);
    static const FmtCnkFile valid = FmtCnkReadFile(seed);
    // Every input is made from the seed: one that stops early would keep them all from the records behind.
    static const bool seedChecked = [] {
        const std::string shortfall = FuzzSaveGameShortfall(seed);
        if (!shortfall.empty()) {
            std::fprintf(stderr, "save_game: the seed save game does not read back whole: %s\n", shortfall.c_str());
            std::abort();
        }
        const std::vector<std::uint32_t> missing = FuzzSaveGameMissingCategories(seed);
        if (missing.empty()) return true;
        std::fprintf(stderr, "save_game: the seed save game holds no entity of category %u\n", unsigned(missing.front()));
        std::abort();
    }();
    (void)seedChecked;
    FuzzWriteFigureDatabase();
    CResMain::DestroyTheInstance();
    const std::string file = split->selector % 2
                                 ? ReplaceMapChunk(valid, split->selector / 2u, split->data, split->size)
                                 : std::string(reinterpret_cast<const char*>(split->data), split->size);
    SFuzzSaveReach reach;
    std::string saved;
    Guarded([&] { saved = FuzzReadSaveGame(file, true, &reach); });
    FuzzDestroyWorld();
    if (CFuzzReachTally* tally = CFuzzReachTally::Get()) tally->Add(reach);
    if (!saved.empty()) {
        try {
            FuzzReadSaveGame(saved, false);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "save_game: a save game written from a read one does not read back: %s\n",
                         e.what());
            std::abort();
        }
    }
    CResMain::DestroyTheInstance();
    FuzzRemoveFigureDatabase();
}

// Script records, picked by the first byte: even, a condition behind its type id; odd, an action's base
// record (of the selector's type). What was read is written, checksummed, described, updated and reset.
void FuzzScriptRecords(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        CBaseMemoryStreamOutput out;
        CBaseChecksum32 checksum;
        CBaseStringTextOutput text;
        if (selector % 2 == 0) {
            std::uint32_t typeId = 0;
            const std::unique_ptr<CScriptCondition> condition = CScriptCondition::CreateFromStream(in, nullptr, typeId);
            if (!condition) return;
            condition->SaveStored(out, nullptr);
            condition->Crc(checksum);
            condition->WriteDescription(text);
            condition->Update();
            condition->HasBecomeTrue();
            condition->IsTrue();
            condition->Reset();
        } else {
            CScriptAction action(selector, in);
            action.Save(out, nullptr);
            action.Crc(checksum);
            action.WriteDescription(text);
        }
    });
}

}  // namespace

std::span<const SScriptActionLoader> FuzzScriptActionLoaders() {
    static const std::vector<SScriptActionLoader> loaders = [] {
        std::vector<SScriptActionLoader> all;
        for (const auto family :
             {ScriptActionCameraDialogLoaders(), ScriptActionPresentationLoaders(), ScriptActionSpawnLoaders(),
              ScriptActionValueLoaders(), ScriptActionAiPlayerLoaders(),
              ScriptActionFigureCommandLoaders(),
              ScriptActionWorldLoaders()})
            all.insert(all.end(), family.begin(), family.end());
        return all;
    }();
    return loaders;
}

namespace {

// Script actions: the selector picks the class (by its place in the loader tables), the
// rest is its record behind the type id. What loads saves, feeds and describes itself, and its saved record
// loads again into the same bytes.
void FuzzScriptActions(const std::uint8_t* data, std::size_t size) {
    ReadSelected(data, size, [](std::uint8_t selector, CBaseStreamInput& in) {
        const std::span<const SScriptActionLoader> loaders = FuzzScriptActionLoaders();
        const std::uint32_t typeId = loaders[selector % loaders.size()].typeId;
        const std::unique_ptr<CScriptAction> action = ScriptActionLoad(loaders, typeId, in);
        CBaseChecksum32 checksum;
        CBaseStringTextOutput text;
        action->Crc(checksum);
        action->WriteDescription(text);
        CBaseMemoryStreamOutput out;
        action->Save(out, nullptr);
        const std::string saved(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
        CBaseMemoryStreamInput again(saved.data(), std::uint32_t(saved.size()), false);
        const std::unique_ptr<CScriptAction> reloaded = ScriptActionLoad(loaders, typeId, again);
        CBaseMemoryStreamOutput resaved;
        reloaded->Save(resaved, nullptr);
        if (*again.BytesLeft() != 0 || reloaded->GetTypeId() != typeId ||
            std::string(reinterpret_cast<const char*>(resaved.GetData()), resaved.GetSize()) != saved) {
            std::abort();  // a saved record must read back whole into the same record
        }
    });
}

// The script host's chunk 4000 of a save game, read into a host of its own world and written again.
void FuzzScriptChunk(const std::uint8_t* data, std::size_t size) {
    CFuzzHome::Get();
    const std::string file = FmtCnkWriteFile(
        {}, {FmtCnkChunk{CScriptMain::kChunk, 0, CScriptMain::kChunkVersion,
                         std::string(reinterpret_cast<const char*>(data), size), false, {}, {}, {}}});
    CGdTriggerManager::GetInstance();
    CGdIdAdministration::GetInstance();
    Guarded([&] {
        CCnkFileInput reader(Stream(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), "fuzz.sav");
        CScriptMain::CreateOrLoad(reader, 2, nullptr);
    });
    if (CScriptMain* host = CScriptMain::Get()) {
        CBaseMemoryStreamOutput out;
        CCnkFileOutput writer(&out, 1, 1, false);
        host->Save(writer, 2, nullptr);
    }
    CScriptMain::Destroy();
    CGdIdAdministration::GetInstance().Clear();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
}

// Readers log what they skip; the console list would grow with every input (and look like a leak).
template <void (*Fuzz)(const std::uint8_t*, std::size_t)>
void Run(const std::uint8_t* data, std::size_t size) {
    Fuzz(data, size);
    CDbgLogger::GetInstance().ClearConsole();
}

const std::vector<SFuzzTarget> kTargets = {
    {"stream", &Run<FuzzStream>},
    {"pak", &Run<FuzzPak>},
    {"chunk", &Run<FuzzChunk>},
    {"heightfield", &Run<FuzzHeightField>},
    {"database", &Run<FuzzDatabase>},
    {"map", &Run<FuzzMap>},
    {"map_chunk", &Run<FuzzMapChunk>},
    {"ai_chunk", &Run<FuzzAiChunk>},
    {"ai_influence", &Run<FuzzAiInfluence>},
    {"ai_clan_records", &Run<FuzzAiClanRecords>},
    {"drs", &Run<FuzzDrs>},
    {"mesh", &Run<FuzzMesh>},
    {"image", &Run<FuzzImage>},
    {"xml", &Run<FuzzXml>},
    {"material", &Run<FuzzMaterial>},
    {"resource", &Run<FuzzResource>},
    {"meshfile", &Run<FuzzMeshFile>},
    {"skeleton", &Run<FuzzSkeleton>},
    {"animation", &Run<FuzzAnimation>},
    {"vis_tables", &Run<FuzzVisTables>},
    {"font", &Run<FuzzFont>},
    {"water_presets", &Run<FuzzWaterPresets>},
    {"takes", &Run<FuzzTakes>},
    {"animation_set", &Run<FuzzAnimationSet>},
    {"auto_texturer", &Run<FuzzAutoTexturer>},
    {"waterfalls", &Run<FuzzWaterfalls>},
    {"game_records", &Run<FuzzGameRecords>},
    {"commands", &Run<FuzzCommands>},
    {"figure_records", &Run<FuzzFigureRecords>},
    {"spell_records", &Run<FuzzSpellRecords>},
    {"lit_config", &Run<FuzzLitConfig>},
    {"map_open", &Run<FuzzMapOpen>},
    {"textures", &Run<FuzzTextures>},
    {"editor_image", &Run<FuzzEditorImage>},
    {"mesh_shapes", &Run<FuzzMeshShapes>},
    {"trees", &Run<FuzzTrees>},
    {"fx_sound_variants", &Run<FuzzFxSoundVariants>},
    {"fx_effect", &Run<FuzzFxEffect>},
    {"lua_script", &Run<FuzzLuaScript>},
    {"map_script", &Run<FuzzMapScript>},
    {"save_game", &Run<FuzzSaveGame>},
    {"sound_file", &Run<FuzzSoundFile>},
    {"sample_data", &Run<FuzzSampleData>},
    {"music_config", &Run<FuzzMusicConfig>},
    {"vis_weapon_sounds", &Run<FuzzVisWeaponSounds>},
    {"vis_acknowledgements", &Run<FuzzVisAcknowledgements>},
    {"vis_character_sounds", &Run<FuzzVisCharacterSounds>},
    {"vis_atmosphere_sets", &Run<FuzzVisAtmosphereSets>},
    {"rpg_records", &Run<FuzzRpgRecords>},
    {"script_records", &Run<FuzzScriptRecords>},
    {"script_actions", &Run<FuzzScriptActions>},
    {"script_chunk", &Run<FuzzScriptChunk>},
};

}  // namespace

namespace {
// Holds the job it is given and lets it go when it ends.
class CFuzzBareChain : public CGdJobChain {
public:
    explicit CFuzzBareChain(CGdFigure& owner) : CGdJobChain(CHAIN_CAST_SPELL, owner) {}
    void OnJobEnd(int) override { DeleteCurrentJob(); }
};

}  // namespace

void FuzzWriteFigureDatabase() {
    TestResFigureData data(3, kFuzzWarrior);
    FmtUnitBase& unit = data.unit;
    unit.mana = 40;
    unit.armour = 3;
    unit.scale = 1.5f;
    unit.height = 3;
    unit.sizeClass = 2;
    unit.angle = 90;
    unit.spells.entries = {{33, 0x3F800000u, 0}};
    data.part.slotWeight = 2;
    FmtAttack attack;
    attack.weaponType = 1;
    attack.range1 = 2.0f;
    attack.damage = {{1, 10.0f, 12.0f}};
    data.part.attacks.attacks = {attack};
    // The timed effect spells' records, so that their save-game records can be read back.
    FmtResChunk spells{9002, 2, {}, false};
    {
        // The warrior's own spell: known, so that its combat looks it up without a report, but never cast
        // (no warrior has the mana), so that the steps of a save game stay what they were.
        FmtSpellRecord spell;
        spell.id = 33;
        spell.orderValue = 33;
        spell.parameters = {{3, 1000000, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.parameters = {{9, 20, 3}, {11, 2, 3}, {12, 500, 3}, {21, 3000, 3}, {31, 40, 3}, {32, 5, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzTickingSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.parameters = {{9, 20, 3},  {10, 8, 3},   {11, 3, 3},  {12, 500, 3},  {13, 4, 3},
                            {17, 4, 3},  {20, 1000, 3}, {21, 3000, 3}, {22, 20, 3}, {31, 40, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzCombatSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.parameters = {{8, 15, 3},  {9, 20, 3},   {10, 8, 3},  {11, 3, 3},    {12, 500, 3},
                            {13, 4, 3},  {16, 1000, 3}, {17, 4, 3},  {19, 211, 3},  {21, 3000, 3},
                            {22, 20, 3}, {23, 5, 3},   {26, 4, 3},  {31, 40, 3},   {46, 2, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzSummonSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.flags1 = id == 353 ? 0x2 : 0;
        spell.parameters = {{3, 2, 4},   {17, 5, 3},  {19, 349, 3}, {21, 5000, 3},
                            {22, 50, 3}, {29, kFuzzWarrior, 3}, {30, 12, 3}, {46, 2, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzInstantSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.parameters = {{9, 5, 3},     {10, 8, 3},  {20, 1000, 3}, {21, 3000, 3},
                            {22, 20, 3},   {25, 10, 3}, {26, 4, 3},    {31, 40, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    for (const std::uint32_t id : kFuzzCorpseSpellIds) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.orderValue = id;
        spell.parameters = {{12, 500, 3}, {13, 4, 3}};
        spells.entries.push_back(FmtBlob(spell));
    }
    data.more.push_back(spells);
    // An object that is a lever, a portal and a travel stone, and a wood deposit: the save game's objects.
    FmtObject object;
    object.id = kFuzzObject;
    object.flags = 0x1 | 0x4 | 0x20;
    FmtResource wood;
    wood.id = kFuzzResource;
    wood.kind = 1;
    wood.amount = 80;
    wood.height = 2.0f;
    wood.radius = 1.0f;
    data.more.push_back(FmtResChunk{9014, 2, {FmtBlob(object)}, false});
    data.more.push_back(FmtResChunk{9015, 2, {FmtBlob(wood)}, false});
    // A house with a model: a work place in front of it and an aim point above, so that it has positions.
    FmtBuildingBase house;
    house.id = uint16_t(kFuzzBuilding);
    house.health = 200;
    house.armour = 2;
    house.entityByte = 3;
    house.models = {{0, 1, 0, (CFuzzHome::Get().Path() / "fuzz_house").string(), ""}};
    data.more.push_back(FmtResChunk{9008, 4, {FmtBlob(house, FmtBuildingRTSPart{})}, false});
    CFuzzHome::Get().Write("fuzz_house.drs", BuildingModelDrs({ModelLocator(4, 0.0f, 0.0f, -3.0f),
                                                               ModelLocator(7, 0.0f, 5.0f, 0.0f)}));
    const std::string database = data.File();
    CFuzzHome::Get().Write("base/data/GameData.cff", reinterpret_cast<const std::uint8_t*>(database.data()),
                           database.size());
    CFuzzHome::Get().Write("base/data/AbilityParameters.xml", R"(<?xml version="1.0"?>
<AbilityParameters><parameters>
<AbilityLifestealer><LifestealerParameter abilityid="900" value="50"/></AbilityLifestealer>
<AbilityRegeneration><RegenerationParameter abilityid="901" ManaValue="30" HealthValue="20"/>
 <RegenerationParameter abilityid="902" ManaValue="30" HealthValue="20"/></AbilityRegeneration>
<AbilityDamagegain><DamagegainParameter abilityid="903" DamagegainType="BUILDING" value="50"/></AbilityDamagegain>
<AbilityKillResult><KillresultParameter abilityid="904" type="CURRENT" ManaValue="5" HealthValue="10"/></AbilityKillResult>
<AbilityHateModifier><HateModfierParameter abilityid="905" value="50"/></AbilityHateModifier>
<AbilityEffectbonus><Effectbonus abilityid="906" BonusType="MELEE" value="50"/>
 <Effectbonus abilityid="907" BonusType="HEALTH" value="50"/></AbilityEffectbonus>
<AbilityResistance><ResistanceParameter abilityid="908" ResistanceType="FIRE" value="40"/></AbilityResistance>
<AbilityPermaSpell><PermaSpellParameter abilityid="909" spellid="360"/></AbilityPermaSpell>
<AbilityAuraSpell><AuraSpellParameter abilityid="910" recasttime="2" range="10" spellid="0"/></AbilityAuraSpell>
<AbilitySalvoSpell><SalvoSpellParameter abilityid="911" targets="3"/></AbilitySalvoSpell>
<AbilitySalvoProjectiles><SalvoProjectilesParameter abilityid="912" targets="2"/></AbilitySalvoProjectiles>
<AbilityHitback><HitbackParameter abilityid="913" spellid="346"/></AbilityHitback>
<AbilityOnFigureDie><Parameter abilityid="914" spellid="346"/></AbilityOnFigureDie>
<AbilityOnBuildingCrush><Parameter abilityid="915" spellid="346"/></AbilityOnBuildingCrush>
<BindAbilityToSkill><BindAbilityToSkillParameter abilityid="902" skillid="5"/>
 <BindAbilityToSkillParameter abilityid="907" skillid="5"/></BindAbilityToSkill>
</parameters></AbilityParameters>
)");
}

void FuzzRemoveFigureDatabase() {
    CFuzzHome::Get().Remove("base/data/GameData.cff");
    CFuzzHome::Get().Remove("base/data/AbilityParameters.xml");
    CFuzzHome::Get().Remove("fuzz_house.drs");
}

struct CFuzzFigureWorld::SState {
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeEditorEmptyMap> map;
    CGdFigure* figure = nullptr;
    CGdFigure* foe = nullptr;
};

CFuzzFigureWorld::CFuzzFigureWorld() : m_State(std::make_unique<SState>()) {
    FuzzWriteFigureDatabase();
    CResMain::DestroyTheInstance();
    m_State->map = std::make_unique<CLogTypeEditorEmptyMap>(&m_State->trigger, 64, 64, 0);
    const CResUnitBase& base = CResMain::GetInstance().UnitGetRTS(kFuzzWarrior);
    m_State->figure = CGdFigure::CreateAndRegister(CMatVector3(20.0f, 0.0f, 20.0f), 0, base, 4, 1, 0);
    m_State->foe = CGdFigure::CreateAndRegister(CMatVector3(24.0f, 0.0f, 22.0f), 0, base, 4, 2, 0);
}

CFuzzFigureWorld::~CFuzzFigureWorld() {
    m_State->map.reset();
    FuzzDestroyWorld();
    CResMain::DestroyTheInstance();
    FuzzRemoveFigureDatabase();
}

CLogTypeBase& CFuzzFigureWorld::Map() const {
    return *m_State->map;
}

CGdFigure& CFuzzFigureWorld::Figure() const { return *m_State->figure; }
CGdFigure& CFuzzFigureWorld::Foe() const { return *m_State->foe; }
std::unique_ptr<CGdJobChain> CFuzzFigureWorld::BareChain() const {
    return std::make_unique<CFuzzBareChain>(*m_State->figure);
}

void FuzzDestroyWorld() {
    CAiDataStore::DestroyInstance();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdRandomGenerator::DestroyTheInstance();
    CGdWeatherManager::Destroy();
    CGdEntityQuadTree::DestroyInstance();
}

const std::vector<SFuzzTarget>& FuzzTargets() { return kTargets; }

const SFuzzTarget* FindFuzzTarget(const std::string& name) {
    for (const SFuzzTarget& target : kTargets)
        if (name == target.name) return &target;
    return nullptr;
}
