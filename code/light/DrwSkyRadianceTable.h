#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DrwScatteringModel.h"

class CDspTexture;
class CDspTexturedMaterial;

// The sky radiance tabulated on n azimuths × m elevations (quadratic elevation spacing, densest at the
// horizon), computed a few rows per frame under a time budget and shown as a blend of the two most recently
// finished tables weighted by the running computation's progress. Each finished table is encoded into one of
// two 32-bit textures that the sky dome's material samples; CPU queries read the same blend from the float
// buffers. Slot o is computed; (o + 2) mod 3 is the newest finished slot, (o + 1) mod 3 the older one.
// GUI thread only. Without a texture service the textures stay empty (handle −1); everything else works.
class CDrwSkyRadianceTable {
public:
    static constexpr float kMaxRadiance = 3.995f;
    // A monotonic tick counter (the processor's time-stamp counter by default).
    using TickSource = std::function<std::uint64_t()>;

    // `columns` a power of two, `rows` at least 2, else std::invalid_argument. Nothing runs; buffers zero,
    // exposures 1.
    CDrwSkyRadianceTable(std::uint32_t columns, std::uint32_t rows);
    ~CDrwSkyRadianceTable();
    CDrwSkyRadianceTable(const CDrwSkyRadianceTable&) = delete;
    CDrwSkyRadianceTable& operator=(const CDrwSkyRadianceTable&) = delete;

    // Encodes the buffer of the slot about to be left (finished or not) into the next texture, hands it to the
    // material as the newest table, moves on to the next slot and starts computing `model` there with every
    // radiance times `scale`; `exposure` is remembered with the slot.
    void Begin(const CDrwScatteringModel& model, float scale, float exposure);
    // Whether nothing runs and all three slots hold finished tables of this model, scale and exposure: a new
    // table would compute the same values again.
    bool IsSettled(const CDrwScatteringModel& model, float scale, float exposure) const;
    // Computes rows until the computation ends or the tick counter passes now + `budget`; at least one row
    // while running.
    void Advance(std::uint64_t budget);
    // Blended radiance divided by the exposure it was computed with; azimuth from atan2(z, x), radians.
    CDrwScatteringModel Interpolate() const;
    CMatVector3 Lookup(float azimuth, float elevation) const;

    // 32-bit texel (alpha, red, green, blue from the high byte down) of a radiance up to kMaxRadiance, and back.
    static std::uint32_t EncodeTexel(const CMatVector3& radiance);
    static CMatVector3 DecodeTexel(std::uint32_t texel);
    // Row r's elevation and column c's azimuth.
    float GetRowElevation(std::uint32_t row) const;
    float GetColumnAzimuth(std::uint32_t column) const;

    void SetTickSource(TickSource source) { m_Ticks = std::move(source); }

    bool IsRunning() const { return m_Running; }
    std::uint32_t GetSlot() const { return m_Slot; }
    std::uint32_t GetRow() const { return m_Row; }
    std::uint32_t GetColumns() const { return m_Columns; }
    std::uint32_t GetRows() const { return m_Rows; }
    // Progress of the running computation: row / m.
    float GetProgress() const { return float(m_Row) / float(m_Rows); }
    float GetScale() const { return m_Scale; }
    float GetExposure(std::uint32_t slot) const { return m_Exposures[slot % 3]; }
    const CDrwScatteringModel& GetModel(std::uint32_t slot) const { return m_Models[slot % 3]; }
    std::vector<CMatVector3>& GetBuffer(std::uint32_t slot) { return m_Buffers[slot % 3]; }
    const std::vector<CMatVector3>& GetBuffer(std::uint32_t slot) const { return m_Buffers[slot % 3]; }
    // The texels last encoded into texture `index` (0 or 1), row-major.
    const std::vector<std::uint32_t>& GetEncoded(std::uint32_t index) const { return m_Encoded[index & 1]; }
    std::uint32_t GetTextureIndex() const { return m_TextureIndex; }
    CDspTexture& GetTexture(std::uint32_t index) const { return *m_Textures[index & 1]; }
    CDspTexturedMaterial& GetMaterial() const { return *m_Material; }

private:
    void ComputeRow();

    std::uint32_t m_Columns, m_Rows, m_Mask;
    float m_UScale, m_VMax;
    std::array<CDrwScatteringModel, 3> m_Models;
    bool m_Running = false;
    std::uint32_t m_Slot = 0;
    std::uint32_t m_TextureIndex = 0;
    float m_Scale = 1.0f;
    std::uint32_t m_Row = 0;
    std::array<std::vector<CMatVector3>, 3> m_Buffers;
    std::array<float, 3> m_Exposures{1.0f, 1.0f, 1.0f};
    std::array<float, 3> m_Scales{1.0f, 1.0f, 1.0f};
    std::array<bool, 3> m_Finished{false, false, false};
    std::array<std::unique_ptr<CDspTexture>, 2> m_Textures;
    std::array<std::vector<std::uint32_t>, 2> m_Encoded;
    std::unique_ptr<CDspTexturedMaterial> m_Material;
    TickSource m_Ticks;
};
