/*
 * Reads three XML files, for colours, job cross-fades and worker tools, and answers lookups in the
 * resulting tables. Each loader walks its file and writes straight into the members, so entries
 * read before an exception stay. The lookups check their arguments and give a fallback where
 * nothing fits, which lets them run before a file is loaded. A playerColors element first replaces
 * the whole team-colour array, in which record 0 is the fallback for unknown teams.
 */
#include "VisParameterTables.h"

#include <cstdlib>
#include <stdexcept>

#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {

constexpr float kRelationTints[3][4] = {
    {0.19f, 0.43f, 0.62f, 1.0f},  // relation 0
    {0.61f, 0.14f, 0.14f, 1.0f},  // hostile
    {0.19f, 0.52f, 0.19f, 1.0f},  // friendly
};
constexpr float kObjectTint[4] = {0.79f, 0.65f, 0.07f, 1.0f};
constexpr std::size_t kMaxJobNameLength = 255;

// "0x%x" of the attribute; 0xFFFFFFFF when missing or unparsable.
std::uint32_t ParseColor(const CXmlNodeHandle& handle, const char* name) {
    const std::string text = handle.GetAttribute(name);
    // The prefix must be a lower-case 0x, and the number ends at the first character that is not a
    // hexadecimal digit.
    if (text.compare(0, 2, "0x") != 0) return 0xFFFFFFFFu;
    const char* digits = text.c_str() + 2;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits, &end, 16);  // saturates on overflow: 0xFFFFFFFF, ignored
    if (end == digits) return 0xFFFFFFFFu;
    // Where unsigned long has 64 bits, 0x100000000 parses without saturating and is turned into
    // the ignored value here.
    return value > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

void SetColorData(CMtlDiffuseSpecularMaskedColorRuntimeData& data, std::uint32_t v, float emissive) {
    constexpr float kScale = 0.003921569f;
    // The colour is laid out as 0xRRGGBB, a byte above that is dropped, and the scale is 1/255:
    // 0xFF8000 gives 1.0, 0.502 and 0.0.
    data.SetVector(static_cast<float>((v >> 16) & 255u) * kScale, static_cast<float>((v >> 8) & 255u) * kScale,
                   static_cast<float>(v & 255u) * kScale, emissive);
}

// A fresh record's data: the answer when no file gave records.
const CVisParameterTables::STeamColor& FreshRecord() {
    // Static, because callers receive pointers into it.
    static const CVisParameterTables::STeamColor record;
    return record;
}

}  // namespace

CVisParameterTables::CVisParameterTables() = default;
CVisParameterTables::~CVisParameterTables() = default;

void CVisParameterTables::ResetTeamColors(std::uint8_t count) {
    // One more than count, since record 0 serves as the fallback. The old array dies here, and
    // with it the pointers that GetTeamColorData and GetTeamObjectColorData gave out.
    m_TeamColors = std::make_unique<STeamColor[]>(static_cast<std::size_t>(count) + 1);
    m_TeamColorCount = count;
    for (std::size_t i = 0; i <= count; ++i) {
        STeamColor& record = m_TeamColors[i];
        record.rts = record.rpg = 0xFFFF00u;
        for (auto& data : record.data) data.SetVector(1.3f, 1.7f, 0.05f, 0.3f);
        record.data[6].SetTint(kObjectTint[0], kObjectTint[1], kObjectTint[2], kObjectTint[3]);
    }
}

void CVisParameterTables::LoadTeamColors(const std::string& path) {
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return;
        CXmlNodeHandle colors(file);
        if (!colors.GetNode() || !colors.Find("colors")) return;
        CXmlNodeHandle child(colors);
        for (bool more = VisToFirstXmlElement(child); more; more = VisToNextXmlElement(child)) {
            const std::string name = child.GetName();
            if (name == "playerColors") {
                int num = -1;
                child.GetAttributeInt("num", num);
                // Only the low byte counts: a num left at -1 becomes 255, and 256 becomes 0.
                const auto count = static_cast<std::uint8_t>(num & 0xFF);
                ResetTeamColors(count);
                float emissive = 0.0f;
                child.GetAttributeFloat("emissive", emissive);
                CXmlNodeHandle color(child);
                // Without colour elements the records keep the values ResetTeamColors gave them.
                if (!color.ToFirstChild() || !color.Find("color")) continue;
                // The counter is wider than a byte, so the loop also ends for a count of 255.
                for (std::size_t i = 1; i <= count; ++i) {
                    STeamColor& record = m_TeamColors[i];
                    const std::uint32_t rts = ParseColor(color, "colorRTS");
                    if (rts != 0xFFFFFFFFu) {
                        record.rts = rts;
                        // Slots 0 to 2 hold the RTS colour per relation, 3 to 5 the RPG colour and
                        // 6 the object colour. Slot 6 takes the RTS colour but keeps the tint set
                        // by ResetTeamColors.
                        for (int d : {0, 1, 2, 6}) SetColorData(record.data[d], rts, emissive);
                        for (int r = 0; r < 3; ++r)
                            record.data[r].SetTint(kRelationTints[r][0], kRelationTints[r][1], kRelationTints[r][2],
                                                   kRelationTints[r][3]);
                    }
                    const std::uint32_t rpg = ParseColor(color, "colorRPG");
                    if (rpg != 0xFFFFFFFFu) {
                        record.rpg = rpg;
                        for (int r = 0; r < 3; ++r) {
                            SetColorData(record.data[3 + r], rpg, emissive);
                            record.data[3 + r].SetTint(kRelationTints[r][0], kRelationTints[r][1],
                                                       kRelationTints[r][2], kRelationTints[r][3]);
                        }
                    }
                    // Without a further element the remaining records repeat this one.
                    VisToNextXmlElement(color);
                }
            } else if (name == "digitColors") {
                CXmlNodeHandle digit(child);
                for (bool d = VisToFirstXmlElement(digit); d; d = VisToNextXmlElement(digit)) {
                    if (digit.GetName() != "color") continue;
                    const std::uint32_t value = ParseColor(digit, "value");
                    int type = 0;
                    // Types outside the table are ignored.
                    if (digit.GetAttributeInt("type", type) && type >= 0 && type < kDigitTypes)
                        m_DigitColors[static_cast<std::size_t>(type)] = value;
                }
            }
        }
    } catch (const std::runtime_error&) {
        // A missing or unreadable file keeps what was read.
    }
}

void CVisParameterTables::LoadCrossFadeTable(const std::string& path) {
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return;
        CXmlNodeHandle fade(file);
        if (!fade.GetNode() || !fade.Find("crossFade")) return;
        do {
            // In a do-while loop, continue goes to the condition, so the walk still moves to the
            // next sibling.
            if (!VisIsXmlElement(fade)) continue;
            float duration = 0.0f;
            fade.GetAttributeFloat("duration", duration);
            const int start = JobFromName(fade.GetAttribute("startJob"));
            // The text names the end jobs, separated by single spaces: start kVisJobIdle with the
            // text "kVisJobWalk kVisJobRun" fills the pairs (0, 1) and (0, 2). The emplace below
            // does not overwrite, so the first duration given for a pair stands.
            const std::string list = fade.GetText();
            std::size_t begin = 0;
            while (true) {
                const std::size_t space = list.find(' ', begin);
                const std::string name = list.substr(begin, space == std::string::npos ? std::string::npos : space - begin);
                // Over-long names lie outside the job table's fixed name buffer.
                if (name.size() <= kMaxJobNameLength) m_CrossFade.emplace(std::make_pair(start, JobFromName(name)), duration);
                if (space == std::string::npos) break;
                begin = space + 1;
            }
        } while (fade.ToNextSibling());
    } catch (const std::runtime_error&) {
    }
}

void CVisParameterTables::LoadWorkerTools(const std::string& path) {
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return;
        CXmlNodeHandle fraction(file);
        if (!fraction.GetNode() || !fraction.Find("fraction")) return;
        int fractionId = -1;
        do {
            if (!VisIsXmlElement(fraction)) continue;
            fraction.GetAttributeInt("id", fractionId);  // a missing id keeps the previous fraction's
            CXmlNodeHandle equipment(fraction);
            if (!equipment.ToFirstChild() || !equipment.Find("equipment")) continue;
            do {
                if (!VisIsXmlElement(equipment)) continue;
                // Starts anew for each element, unlike the fraction id, so an equipment without an
                // id fails the range check.
                int equipmentId = -1;
                equipment.GetAttributeInt("id", equipmentId);
                if (fractionId < 0 || fractionId >= kFractions || equipmentId < 0 || equipmentId >= kEquipmentSlots)
                    continue;
                // One row of kEquipmentSlots names per fraction; a repeated pair of ids overwrites
                // the earlier name.
                m_WorkerTools[static_cast<std::size_t>(fractionId * kEquipmentSlots + equipmentId)] =
                    equipment.GetAttribute("fn");
            } while (equipment.ToNextSibling());
        } while (fraction.ToNextSibling());
    } catch (const std::runtime_error&) {
    }
}

std::uint32_t CVisParameterTables::GetTeamColor(int index, bool rts) const {
    if (!m_TeamColors) return 0;
    // The cut to a byte makes -1 into 255; an index above the count falls back to record 0, while
    // the count itself is still valid.
    std::uint8_t i = static_cast<std::uint8_t>(index);
    if (i > m_TeamColorCount) i = 0;
    return rts ? m_TeamColors[i].rts : m_TeamColors[i].rpg;
}

const CMtlDiffuseSpecularMaskedColorRuntimeData* CVisParameterTables::GetTeamColorData(int index, int relation,
                                                                                       bool rts) const {
    const std::uint8_t i = static_cast<std::uint8_t>(index);
    const int base = rts ? 0 : 3;
    if (!m_TeamColors) return &FreshRecord().data[base + 2];
    // An unknown team gets the friendly slot of record 0, whatever the relation.
    if (i > m_TeamColorCount) return &m_TeamColors[0].data[base + 2];
    const auto r = static_cast<std::int8_t>(relation);
    // Zero, negative and positive relations choose offsets 0, 1 and 2: index 3 with relation -1 in
    // RPG mode reads slot 4 of record 3.
    return &m_TeamColors[i].data[base + (r == 0 ? 0 : r < 0 ? 1 : 2)];
}

const CMtlDiffuseSpecularMaskedColorRuntimeData* CVisParameterTables::GetTeamObjectColorData(int index) const {
    if (!m_TeamColors) return &FreshRecord().data[6];
    std::uint8_t i = static_cast<std::uint8_t>(index);
    if (i > m_TeamColorCount) i = 0;
    return &m_TeamColors[i].data[6];
}

std::uint32_t CVisParameterTables::GetDigitColor(int type) const {
    return type >= 0 && type < kDigitTypes ? m_DigitColors[static_cast<std::size_t>(type)] : 0;
}

float CVisParameterTables::GetCrossFadeDuration(int startJob, int endJob) const {
    // The pair is ordered, so a fade from walk to run is looked up apart from one from run to
    // walk.
    const auto it = m_CrossFade.find({startJob, endJob});
    return it == m_CrossFade.end() ? kDefaultCrossFade : it->second;
}

const std::array<const char*, 31>& CVisParameterTables::JobNames() {
    // The position is the job number, from 0 to 30, so the two unused names must stay to hold 3
    // and 9.
    static const std::array<const char*, 31> names = {
        "kVisJobIdle",          "kVisJobWalk",
        "kVisJobRun",           "kNotInUseAnymore_1",
        "kVisJobBuild",         "kVisJobCollectLenya",
        "kVisJobCrushStone",    "kVisJobCollectSilver",
        "kVisJobHitTargetMelee", "kNotInUseAnymore_2",
        "kVisJobHitTargetRanged", "kVisJobHit",
        "kVisJobDie",           "kVisJobCorpseRot",
        "kVisJobCarryShoulder", "kVisJobAim",
        "kVisJobAim65Degree",   "kVisJobHitTargetRanged65Degree",
        "kVisJobSpellCast",     "kVisJobSpellResolve",
        "kVisJobSpellSelfResolve", "kVisJobSpellResolve65Degree",
        "kVisJobSpellCast65Degree", "kVisJobIdleShoulder",
        "kVisJobTalkTalk",      "kVisJobTalkListen",
        "kVisJobMeleeAbility",  "kVisJobRod",
        "kVisJobRod65Degree",   "kVisJobRodNegative",
        "kVisJobRodNegative65Degree",
    };
    return names;
}

int CVisParameterTables::JobFromName(const std::string& name) {
    const auto& names = JobNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<int>(i);
    // A name that is not in the table comes back as 0, the same as kVisJobIdle.
    return 0;
}

const std::string& CVisParameterTables::GetWorkerToolName(int fraction, int equipment) const {
    // A static string, so the returned reference outlives the call.
    static const std::string empty;
    if (fraction < 0 || fraction >= kFractions || equipment < 0 || equipment >= kEquipmentSlots) return empty;
    return m_WorkerTools[static_cast<std::size_t>(fraction * kEquipmentSlots + equipment)];
}
