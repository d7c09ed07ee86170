/*
 * Assembles effect descriptions as XML elements in memory, to be nested by the caller and written
 * out later. Elements take finished tracks and statics as children, and both track builders share
 * one helper for their attributes. Only the sound set is turned directly into file text.
 */
#include "FmtEffectFile.h"

namespace {
FmtXmlAttributes FmtFxTrackAttributes(const std::string& type, const std::string& dim,
                                      const std::string& mode, const std::string& length) {
    // The type is always written, while an empty optional value leaves its attribute out
    // altogether instead of writing it blank.
    FmtXmlAttributes attributes = {{"type", type}};
    if (!length.empty()) attributes.emplace_back("length", length);
    if (!dim.empty()) attributes.emplace_back("dim", dim);
    if (!mode.empty()) attributes.emplace_back("mode", mode);
    return attributes;
}
}  // namespace

FmtXmlElement FmtFxElement(const std::string& type, FmtXmlAttributes attributes, FmtXmlAttributes link,
                           std::vector<FmtXmlElement> children, bool linkFirst) {
    // The type goes in front of the caller's attributes, which should not include one of their
    // own.
    attributes.insert(attributes.begin(), {"type", type});
    FmtXmlElement element{"Element", std::move(attributes), {}, {}};
    // A link is written even when it has no attributes, so each element has one from here.
    if (linkFirst) element.children.push_back({"Link", link, {}, {}});
    for (FmtXmlElement& child : children) element.children.push_back(std::move(child));
    if (!linkFirst) element.children.push_back({"Link", std::move(link), {}, {}});
    return element;
}

FmtXmlElement FmtFxTrack(const std::string& type, const std::vector<std::pair<float, float>>& entries,
                         const std::string& dim, const std::string& mode, const std::string& length) {
    FmtXmlElement track{"Track", FmtFxTrackAttributes(type, dim, mode, length), {}, {}};
    // Entries keep the caller's order; they are not sorted by index.
    for (const auto& [index, value] : entries)
        track.children.push_back(
            {"Entry", {{"index", FmtXmlNumber(index)}, {"value", FmtXmlNumber(value)}}, {}, {}});
    return track;
}

FmtXmlElement FmtFxVectorTrack(const std::string& type,
                               const std::vector<std::pair<float, std::vector<float>>>& entries,
                               const std::string& dim, const std::string& mode, const std::string& length) {
    FmtXmlElement track{"Track", FmtFxTrackAttributes(type, dim, mode, length), {}, {}};
    for (const auto& [index, values] : entries) {
        FmtXmlElement entry{"Entry", {{"index", FmtXmlNumber(index)}}, {}, {}};
        // Attribute names count from 1, so {5, 6, 7} becomes value1, value2 and value3. The number
        // of components is not checked.
        for (size_t i = 0; i < values.size(); ++i)
            entry.attributes.emplace_back("value" + std::to_string(i + 1), FmtXmlNumber(values[i]));
        track.children.push_back(std::move(entry));
    }
    return track;
}

FmtXmlElement FmtFxStatic(const std::string& type, const std::string& value) {
    return {"Static", {{"type", type}, {"value", value}}, {}, {}};
}

std::string FmtWriteFxSoundSet(const std::vector<std::pair<int, std::string>>& variants) {
    FmtXmlElement set{"fxSoundSet", {}, {}, {}};
    // The weight is an attribute, but the file name is the element's own content.
    for (const auto& [weight, file] : variants)
        set.children.push_back({"variant", {{"weight", std::to_string(weight)}}, {}, file});
    return FmtWriteXmlFile({set});
}
