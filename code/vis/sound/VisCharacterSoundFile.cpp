/*
 * Turns a character sound file into records, one per animation file name, and plays them as an
 * animation's time passes their keyframes. Loading walks down from the root through animation,
 * keyframe and variant elements. The player keeps a pointer into the loaded records, so the file
 * object has to outlive it. Between calls its only progress is a keyframe cursor and the last time
 * seen, and changing the animation does not reset either of them.
 */
#include "VisCharacterSoundFile.h"

#include <stdexcept>

#include "SonoVolumeMixer.h"
#include "VisSound.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

namespace {
// The first element of the name at or below `parent`'s children; false when none.
bool CharacterSoundFindBelow(const CXmlNodeHandle& parent, const std::string& name, CXmlNodeHandle& found) {
    CXmlNodeHandle child(parent);
    // The search starts at the first child because VisFindXmlElement also walks the later siblings
    // of its start; from `parent` itself it would run on into the next animation or keyframe.
    if (!child.ToFirstChild() || !VisFindXmlElement(child, name)) return false;
    found = child;
    return true;
}
}  // namespace

void CVisCharacterSoundFile::Load(const std::string& path) {
    CXmlFile file(path);
    if (!file.IsLoaded()) return;
    CXmlNodeHandle root(file);
    if (!VisFindXmlElement(root, "characterSoundSet")) return;
    int version = 0;
    root.GetAttributeInt("version", version);
    // Only the low byte counts: 2 and 258 (0x102) both pass.
    if ((version & 0xFF) != 2) return;
    try {
        ReadRecords(root);
    } catch (const std::runtime_error&) {
        // What was read stays.
    }
}

void CVisCharacterSoundFile::ReadRecords(CXmlNodeHandle& root) {
    CXmlNodeHandle animation(root);
    if (!VisFindXmlElement(animation, "animation")) return;
    do {
        if (animation.GetName() != "animation") continue;
        SRecord record;
        const std::string name = animation.GetAttribute("fn");
        animation.GetAttributeFloat("volume", record.volume);
        animation.GetAttributeFloat("pitch", record.pitch);
        animation.GetAttributeFloat("minFalloff", record.minDistance);
        animation.GetAttributeFloat("maxFalloff", record.maxDistance);
        CXmlNodeHandle keyframe(animation);
        if (CharacterSoundFindBelow(animation, "keyframe", keyframe)) {
            do {
                if (keyframe.GetName() != "keyframe") continue;
                // At most 255 times keep the eight-bit cursor able to reach the size and end the
                // loop in Update; with 256 it would wrap to 0 first.
                if (record.times.size() >= kMaxKeyframes) break;
                const auto index = static_cast<std::uint8_t>(record.times.size());
                float time = 0.0f;
                keyframe.GetAttributeFloat("time", time);
                // Stored even for a keyframe without variants, so that positions in `times` and
                // the keys of `variants` stay in step.
                record.times.push_back(time);
                CXmlNodeHandle variant(keyframe);
                if (CharacterSoundFindBelow(keyframe, "variant", variant)) AddVariants(record, index, variant);
            } while (VisToNextXmlElement(keyframe));
        }
        // The first record of a name wins; a later animation with the same name is dropped.
        m_Records.emplace(name, std::move(record));
    } while (VisToNextXmlElement(animation));
}

void CVisCharacterSoundFile::AddVariants(SRecord& record, std::uint8_t keyframe, const CXmlNodeHandle& first) {
    TVisSoundVariants variants = VisSoundReadVariants(first);
    if (!variants.empty()) record.variants.emplace(keyframe, std::move(variants));
}

const CVisCharacterSoundFile::SRecord* CVisCharacterSoundFile::Find(const std::string& animationFile) const {
    const auto it = m_Records.find(animationFile);
    return it == m_Records.end() ? nullptr : &it->second;
}

void CVisCharacterSoundPlayer::SetAnimation(const std::string& animationFile) {
    m_Record = m_File ? m_File->Find(animationFile) : nullptr;
}

void CVisCharacterSoundPlayer::ResetCursor() {
    m_NextKeyframe = 0;
    m_LastTime = 0.0f;
}

void CVisCharacterSoundPlayer::Update(float time, const CMatVector3& position) {
    if (!m_File || !m_Record) return;
    const std::vector<float>& times = m_Record->times;
    while (m_NextKeyframe < times.size()) {
        const float keyTime = times[m_NextKeyframe];
        // Strictly later: a keyframe at 0 waits until the time is above 0. Keyframes are taken in
        // file order, so one still ahead holds back those behind it.
        if (!(time > keyTime)) break;
        // With a keyframe at 1.0, an update at 1.2 plays it and one at 1.6 does not; the cursor
        // moves past it either way.
        if (time - keyTime < kLateness) {
            const auto variants = m_Record->variants.find(m_NextKeyframe);
            const SVisSoundVariant* pick =
                variants == m_Record->variants.end() ? nullptr : VisSoundPickVariant(variants->second);
            if (pick)
                IVisSound::Get().Play3d(pick->file, SonoFourCC("anim"), position,
                                        SVisSound3d{m_Record->maxDistance, m_Record->minDistance, 1, m_Record->volume,
                                                    m_Record->pitch, 2});
        }
        ++m_NextKeyframe;
    }
    // The animation started over.
    if (time < m_LastTime) m_NextKeyframe = 0;
    // The rewind comes after the loop, so the early keyframes of the new round are looked at in
    // the next call.
    m_LastTime = time;
}
