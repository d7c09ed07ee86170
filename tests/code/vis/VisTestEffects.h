#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DrwNode.h"
#include "FxCache.h"
#include "FxNodeLink.h"
#include "FxNodeMaster.h"
#include "VisSound.h"

// Effect files for the real effect cache: every read is recorded; a file whose name holds "timed" has a
// window of `length` seconds; each effect gets one element linked from the source slot "LeftHand" to the
// destination slot "RightHand", so an instance shows how its resolver translated them.
class VisTestEffectFiles : public IFxEffectFileReader {
public:
    VisTestEffectFiles() { IFxEffectFileReader::Set(this); }
    ~VisTestEffectFiles() override {
        IFxEffectFileReader::Set(nullptr);
        CFxCache::DestroyTheInstance();
    }
    void Read(CFxNodeMaster& master, const std::string& path) override {
        reads.push_back(path);
        if (path.find("timed") != std::string::npos) {
            master.GetOwnContext().startTime = 0.0f;
            master.GetOwnContext().endTime = length;
        }
        new CDrwNode(nullptr, std::make_unique<CFxNodeLink>(&master, "LeftHand", 0, "RightHand", "", "LeftHand",
                                                            "RightHand"));
    }
    // The slots an instance's element was linked with.
    static std::string Slots(const CFxNodeMaster& effect) {
        if (effect.GetChildren().empty()) return "no element";
        const auto* link = dynamic_cast<const CFxNodeLink*>(effect.GetChildren().front()->GetLink());
        return link ? link->GetSlot() + ">" + link->GetDestinationSlot() : "no link";
    }

    std::vector<std::string> reads;
    float length = 3.0f;
};

// Records the effect sounds the visuals start and the sound spheres they hang under their nodes.
class VisTestEffectSound : public IVisSound {
public:
    struct SPlay {
        std::uint32_t code;
        const CFxNodeMaster* effect;
        const CDrwNode* node;
    };
    struct SSphere {
        const CDrwNode* node;
        std::string file;
        std::uint32_t code;
        float maxDistance, minDistance;
        int loops;
    };
    VisTestEffectSound() { IVisSound::Set(this); }
    ~VisTestEffectSound() override { IVisSound::Set(nullptr); }
    void PlayEffectSound(std::uint32_t code, CFxNodeMaster& effect, CDrwNode& node) override {
        plays.push_back({code, &effect, &node});
    }
    void AddSoundSphere(CDrwNode& node, const std::string& file, std::uint32_t code, float maxDistance,
                        float minDistance, int loops) override {
        spheres.push_back({&node, file, code, maxDistance, minDistance, loops});
    }
    std::vector<SPlay> plays;
    std::vector<SSphere> spheres;
};
