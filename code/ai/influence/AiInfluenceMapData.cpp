#include "AiInfluenceMapData.h"

#include "BaseStream.h"

CAiInfluenceMapData::CAiInfluenceMapData(uint32_t layers, uint32_t cells) : m_Layers(layers, Layer(cells, 0)) {}

void CAiInfluenceMapData::Crc(CBaseStreamOutput& checksum) const {
    // Little-endian 16-bit cells as stored: the same bytes as one << per cell.
    for (const Layer& layer : m_Layers) BaseWriteArray(checksum, layer);
}
