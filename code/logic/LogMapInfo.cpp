/*
 * Reads and writes a map's description as one chunk whose fields must keep the same order in the
 * loading constructor and in Save. The minimap comes last, as a byte count followed by an image
 * file. Loading decodes that image into the picture or, if that fails, keeps the raw bytes, and
 * Save prefers kept bytes to the picture. Loading closes the chunk on success and on error alike.
 */
#include "LogMapInfo.h"

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"

CLogMapInfo::CLogMapInfo(uint32_t worldWidth, uint32_t worldHeight) : m_Minimap(worldWidth, worldHeight) {}

CLogMapInfo::CLogMapInfo(CCnkFileInput& reader, uint32_t worldWidth, uint32_t worldHeight)
    : CLogMapInfo(worldWidth, worldHeight) {
    // The delegated constructor has already set the new-map values, so a file without the chunk
    // simply keeps them.
    if (!reader.HasChunk(kChunk, 0, kChunkVersion)) return;
    CBaseMemoryStreamInput* in = reader.OpenChunk(kChunk, 0, kChunkVersion);
    try {
        if (in) {
            uint8_t type = 0;
            uint32_t levelMin = 0, levelMax = 0, size = 0;
            *in >> type >> m_Value >> m_SaveGameName >> m_InGameName >> m_LoadingText >> levelMin >> levelMax;
            m_MapType = type;
            // Levels travel as unsigned words and are cast back here, so -1 is stored as
            // 4294967295 and returns as -1.
            m_LevelMin = int32_t(levelMin);
            m_LevelMax = int32_t(levelMax);
            *in >> size;
            // The image is decoded where it lies in the chunk, not copied out first.
            const uint8_t* image = size ? in->TakeInPlace(size) : nullptr;
            // A size of 0 is valid and leaves the blank picture; only a promised image that the
            // chunk cannot supply is an error.
            if (size && !image) in->ThrowReadError();
            if (size && !m_Minimap.DecodeImage(image, size, worldWidth, worldHeight)) {
                // Nothing of the user's file may be lost because this editor cannot show it.
                m_UndecodedMinimap.assign(image, image + size);
                CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "LOGIC",
                                                    "Minimap of %u bytes cannot be decoded for a %u x %u world; "
                                                    "it is shown blank and saved unchanged",
                                                    size, worldWidth, worldHeight);
            }
        }
    } catch (const CBaseStreamException& e) {
        // A short chunk, named here.
        reader.CloseChunk();
        // The chunk is closed first because this call leaves by throwing.
        BaseRethrowInRecord("CLogMapInfo::CLogMapInfo: chunk " + std::to_string(kChunk), e);
    } catch (...) {
        reader.CloseChunk();
        throw;
    }
    reader.CloseChunk();
}

void CLogMapInfo::Save(CCnkFileOutput& writer) const {
    CBaseMemoryStreamOutput* out =
        writer.BeginChunk(kChunk, 0, kChunkVersion, CCnkFileOutput::kMapChunkCapacity);
    if (!out) return;
    if (writer.IsOk()) {
        const std::string image = m_UndecodedMinimap.empty() ? m_Minimap.EncodeTga() : m_UndecodedMinimap;
        *out << uint8_t(m_MapType) << m_Value << m_SaveGameName << m_InGameName << m_LoadingText
             << uint32_t(m_LevelMin) << uint32_t(m_LevelMax) << uint32_t(image.size());
        // An empty image is written as size 0 with no bytes, which the loading constructor
        // accepts.
        if (!image.empty()) out->Write(image.data(), uint32_t(image.size()));
    }
    writer.EndChunk();
}
