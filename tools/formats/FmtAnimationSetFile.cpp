/*
 * Builds the animation set as one in-memory tree of XML elements and hands it to FmtWriteXmlFile
 * under a single root. The order in which children are appended to the root is the order of the
 * output, so the blocks below can't be swapped freely.
 */
#include "FmtAnimationSetFile.h"

#include "FmtXmlFile.h"

std::string FmtWriteAnimationSet(const FmtAnimationSet& set) {
    FmtXmlElement root{"animationSet", {}, {}, {}};
    FmtXmlElement container{"attachment", {}, {}, {}};
    for (const FmtAmsAttachment& a : set.attachments) {
        FmtXmlElement link{"link",
                           {{"bone", a.bone},
                            {"xOffset", FmtXmlNumber(a.x)},
                            {"yOffset", FmtXmlNumber(a.y)},
                            {"zOffset", FmtXmlNumber(a.z)}},
                           {},
                           {}};
        container.children.push_back({"point", {{"name", a.point}}, {link}, {}});
    }
    // The container is copied into the root here, so every point has to be in it by now. A set
    // without attachments still writes the empty container.
    root.children.push_back({"attachments", {}, {container}, {}});
    for (const FmtAmsAnimation& a : set.animations) {
        FmtXmlElement animation{"animation", {{"job", std::to_string(a.job)}}, {}, {}};
        // The test is for presence, so weapon 0 is written as "0". With both keys set the spell is
        // dropped, and with neither no key attribute appears.
        if (a.weapon)
            animation.attributes.emplace_back("weapon", std::to_string(*a.weapon));
        else if (a.spell)
            animation.attributes.emplace_back("spell", std::to_string(*a.spell));
        // Attitude 0 counts as absent, while a distance of 0 is written once it is set.
        if (a.attitude) animation.attributes.emplace_back("attitude", std::to_string(a.attitude));
        if (a.distance) animation.attributes.emplace_back("distance", FmtXmlNumber(*a.distance));
        for (const FmtAmsVariant& v : a.variants)
            animation.children.push_back({"variant", {{"weight", std::to_string(v.weight)}}, {}, v.file});
        root.children.push_back(std::move(animation));
    }
    for (const auto& [tag, file] : {std::pair{"mouthAnimation", set.mouth},
                                    {"eyebrowAnimation", set.eyebrow},
                                    {"eyeblinkAnimation", set.eyeblink}})
        if (!file.empty()) root.children.push_back({tag, {}, {}, file});
    for (const auto& [name, file] : set.emotes)
        root.children.push_back({"emote", {{"name", name}}, {}, file});
    return FmtWriteXmlFile({root});
}
