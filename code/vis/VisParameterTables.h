#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"

// The visualisation's small parameter files: team colours with their prepared material data and the digit
// colours ("teamColors.xml"), the animation cross-fade durations between visualisation jobs
// ("crossfadeDurationTable.xml") and the worker tool meshes per fraction and equipment ("workerTools.xml").
// The visualisation manager holds one and answers its look-ups through it. Readers never throw: a missing or
// unreadable file stops the reader and keeps what was read. GUI thread only.
class CVisParameterTables {
public:
    static constexpr const char* kTeamColorsPath = "base\\data\\teamColors.xml";
    static constexpr const char* kCrossFadePath = "base\\data\\crossfadeDurationTable.xml";
    static constexpr const char* kWorkerToolsPath = "base\\data\\workerTools.xml";
    static constexpr int kFractions = 10;
    static constexpr int kEquipmentSlots = 4;
    static constexpr int kDigitTypes = 4;
    static constexpr float kDefaultCrossFade = 0.3f;

    // One player colour: RTS and RPG colour (0xRRGGBB) and the seven colour data: 0–2 RTS colour for relation
    // 0, hostile and friendly; 3–5 the same for the RPG colour; 6 the object colour.
    struct STeamColor {
        std::uint32_t rts = 0;
        std::uint32_t rpg = 0;
        CMtlDiffuseSpecularMaskedColorRuntimeData data[7];
    };

    CVisParameterTables();
    ~CVisParameterTables();
    CVisParameterTables(const CVisParameterTables&) = delete;
    CVisParameterTables& operator=(const CVisParameterTables&) = delete;

    void LoadTeamColors(const std::string& path = kTeamColorsPath);
    void LoadCrossFadeTable(const std::string& path = kCrossFadePath);
    void LoadWorkerTools(const std::string& path = kWorkerToolsPath);

    // Index taken as a byte; above the count record 0 answers. 0 without any records.
    std::uint32_t GetTeamColor(int index, bool rts) const;
    // Relation taken as a signed byte: 0, < 0 hostile, > 0 friendly. Above the count record 0's friendly
    // data whatever the relation. Never null: without records a fresh record's data.
    const CMtlDiffuseSpecularMaskedColorRuntimeData* GetTeamColorData(int index, int relation, bool rts) const;
    const CMtlDiffuseSpecularMaskedColorRuntimeData* GetTeamObjectColorData(int index) const;
    std::uint8_t GetTeamColorCount() const { return m_TeamColorCount; }
    bool HasTeamColors() const { return m_TeamColors != nullptr; }

    // Digit colour of a type 0..3 (0 until the file sets it; 0xFFFFFFFF when the file gives none); 0 outside.
    std::uint32_t GetDigitColor(int type) const;

    // The stored duration, or 0.3 s for a pair not in the table.
    float GetCrossFadeDuration(int startJob, int endJob) const;
    const std::map<std::pair<int, int>, float>& GetCrossFadeTable() const { return m_CrossFade; }
    // Position of the name among the visualisation job names, compared exactly; 0 for any other name.
    static int JobFromName(const std::string& name);
    // The job names in number order (31).
    static const std::array<const char*, 31>& JobNames();

    // The mesh name of (fraction, equipment); "" outside the table or when the file gave none.
    const std::string& GetWorkerToolName(int fraction, int equipment) const;

private:
    void ResetTeamColors(std::uint8_t count);

    std::unique_ptr<STeamColor[]> m_TeamColors;
    std::uint8_t m_TeamColorCount = 0;
    std::array<std::uint32_t, kDigitTypes> m_DigitColors{};
    std::map<std::pair<int, int>, float> m_CrossFade;
    std::array<std::string, kFractions * kEquipmentSlots> m_WorkerTools;
};
