#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MatVector3.h"
#include "VisCharacterSoundSet.h"
#include "VisSoundVariants.h"

class CXmlNodeHandle;

// A character sound file: per animation file, keyframe times with weighted sound variants and the distances,
// pitch and volume they play with. Shared by every figure that names it (cached by the visualisation sound).
class CVisCharacterSoundFile {
public:
    struct SRecord {
        std::vector<float> times;
        std::map<std::uint8_t, TVisSoundVariants> variants;  // by keyframe index
        float minDistance = 2.0f;
        float maxDistance = 80.0f;
        float pitch = 1.0f;
        float volume = 1.0f;
    };
    // The keyframe cursor of a set is eight bits wide: later keyframes could never be reached.
    static constexpr std::size_t kMaxKeyframes = 255;

    CVisCharacterSoundFile() = default;
    // Loads the file; a file the file system does not have throws.
    explicit CVisCharacterSoundFile(const std::string& path) { Load(path); }

    // Reads the records of a version-2 file; any other version reads nothing. A runtime error while reading
    // keeps what was read; opening errors pass out.
    void Load(const std::string& path);
    // Stores the variants read from `first` and its following siblings for the keyframe, unless it has some.
    void AddVariants(SRecord& record, std::uint8_t keyframe, const CXmlNodeHandle& first);

    // Null when the animation file has no record.
    const SRecord* Find(const std::string& animationFile) const;
    const std::map<std::string, SRecord>& GetRecords() const { return m_Records; }

private:
    void ReadRecords(CXmlNodeHandle& root);

    std::map<std::string, SRecord> m_Records;
};

// A figure's character sounds: follows the animation that plays and plays the variants of the keyframes its
// animation time passes, through the visualisation sound. Without a file it plays nothing.
class CVisCharacterSoundPlayer : public CVisCharacterSoundSet {
public:
    // Keyframes passed longer ago than this are skipped without sound.
    static constexpr float kLateness = 0.5f;

    explicit CVisCharacterSoundPlayer(const CVisCharacterSoundFile* file) : m_File(file) {}

    void SetAnimation(const std::string& animationFile) override;
    void ResetCursor() override;
    void Update(float time, const CMatVector3& position) override;

    const CVisCharacterSoundFile::SRecord* GetRecord() const { return m_Record; }
    std::uint8_t GetNextKeyframe() const { return m_NextKeyframe; }

private:
    const CVisCharacterSoundFile* m_File;
    const CVisCharacterSoundFile::SRecord* m_Record = nullptr;
    float m_LastTime = 0.0f;
    std::uint8_t m_NextKeyframe = 0;
};
