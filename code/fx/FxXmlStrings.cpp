/*
 * Builds the two parameter tables of the effect system once, in the constructor: the parameters
 * that tracks can animate and the static ones. Track parameters start as compact rows whose
 * position becomes their id, the same number the effect nodes switch on; help texts are then
 * attached by that id. Static parameters are added one by one with ids written out.
 */
#include "FxXmlStrings.h"

#include <utility>

namespace {
using FxStringsOptions = std::vector<std::pair<const char*, int32_t>>;

CMatVector3 FxStringsAll(float v) { return {v, v, v}; }

// Options whose value is their position.
FxStringsOptions FxStringsByPosition(std::initializer_list<const char*> names) {
    // The size is read before the name is added, so the first option gets 0: {"no", "yes"} becomes
    // no = 0, yes = 1. Reordering names therefore changes what a stored value means.
    FxStringsOptions options;
    for (const char* name : names) options.emplace_back(name, int32_t(options.size()));
    return options;
}

// Rows are filled by position, so the order of these fields is fixed by the table below. Scalar
// parameters use the vector fields too, with one number repeated in the three components.
struct SFxStringsTrackRow {
    const char* name;
    int32_t valueKind;
    int32_t editorKind;
    CMatVector3 defaultValue;
    CMatVector3 minimum;
    CMatVector3 maximum;  // ignored for choices: the option count
    int32_t flagA;
    int32_t flagB;
    const char* group;
    FxStringsOptions options;
};
}  // namespace

CFxXmlStrings::CFxXmlStrings() {
    constexpr int32_t F = SFxParameter::ValueFloat, V = SFxParameter::ValueVector;
    constexpr int32_t num = SFxParameter::EditNumber, vec = SFxParameter::EditVector,
                      col = SFxParameter::EditColour, whole = SFxParameter::EditWhole,
                      choice = SFxParameter::EditChoice;
    // Choice rows pass z as their maximum only to fill the slot; the loop below replaces it.
    const CMatVector3 z = FxStringsAll(0.0f), one = FxStringsAll(1.0f), radianceMin = FxStringsAll(0.00000001f),
                      radianceMax = FxStringsAll(1000000.0f);
    const FxStringsOptions noYes = FxStringsByPosition({"no", "yes"});
    // The stored value is the position, not the number shown: "8" is 3.
    const FxStringsOptions divisions = FxStringsByPosition({"Disabled", "2", "4", "8", "16"});
    // A row's position is its id. Inserting or moving a row shifts the ids after it and breaks the
    // nodes' switches and the help indices below, so new rows belong at the end. Names are kept
    // exactly as written, trailing spaces included. Choices written as pairs carry their own
    // values, and these differ between lists: "blend" is 779 for "BlendMode" but 5 for "Particle
    // BlendMode".
    const std::vector<SFxStringsTrackRow> rows = {
        {"Translate", V, vec, z, z, one, 0, 0, "Transform", {}},
        {"Rotate", V, vec, z, z, one, 0, 0, "Transform", {}},
        {"Scale", V, vec, one, z, one, 0, 0, "Transform", {}},
        {"Anim", F, num, z, z, one, 1, 0, "", {}},
        {"Color", V, col, one, z, one, 1, 0, "Shape", {}},
        {"Alpha", F, num, one, z, one, 1, 0, "Shape", {}},
        {"Size", F, num, one, z, one, 0, 0, "Shape", {}},
        {"Time", F, num, z, z, one, 0, 0, "", {}},
        {"BlendMode", F, choice, FxStringsAll(779), z, z, 1, 0, "Shape",
         {{"disable", 770}, {"add", 771}, {"add soft", 773}, {"blend", 779}, {"max", 783}, {"min", 782},
          {"multiply", 776}, {"subtract", 774}}},
        {"Light Range", F, num, FxStringsAll(6), z, FxStringsAll(50), 1, 0, "", {}},
        {"Start Color", V, col, {1, 1, 0}, z, one, 1, 0, "Shape", {}},
        {"End Color", V, col, {0, 0, 1}, z, one, 1, 0, "Shape", {}},
        {"Start Alpha ", F, num, one, z, one, 1, 0, "Shape", {}},
        {"End Alpha", F, num, z, z, one, 1, 0, "Shape", {}},
        {"Start Radiance", F, num, one, radianceMin, radianceMax, 1, 1, "Shape", {}},
        {"End Radiance", F, num, one, radianceMin, radianceMax, 1, 1, "Shape", {}},
        {"Start Size ", F, num, FxStringsAll(0.2f), z, FxStringsAll(5), 1, 0, "Shape", {}},
        {"End Size", F, num, one, z, FxStringsAll(5), 1, 0, "Shape", {}},
        {"StartEnd Weight", F, num, z, FxStringsAll(-1), one, 1, 0, "Shape", {}},
        {"Random Color", F, num, z, z, one, 1, 0, "Shape", {}},
        {"Random Luminance", F, num, z, z, one, 1, 0, "Shape", {}},
        {"Random Size", F, num, z, z, one, 1, 0, "Shape", {}},
        {"Particle BlendMode", F, choice, one, z, z, 1, 0, "Shape",
         {{"add", 1}, {"add soft", 2}, {"blend", 5}, {"max", 7}, {"min", 6}, {"multiply", 4}, {"subtract", 3}}},
        {"Use Lighting", F, choice, z, z, z, 1, 0, "Shape", noYes},
        {"Shape", F, whole, z, z, FxStringsAll(255), 1, 0, "Shape", {}},
        {"Force", F, num, FxStringsAll(5), z, one, 0, 0, "Transform", {}},
        {"Force Direction", V, vec, z, FxStringsAll(-1), one, 1, 0, "Transform", {}},
        {"Force Variance", V, vec, FxStringsAll(0.25f), z, one, 1, 0, "Transform", {}},
        {"Force Gravity", V, vec, z, FxStringsAll(-1), one, 1, 0, "Transform", {}},
        {"Phase Variance", F, num, one, z, one, 1, 0, "Transform", {}},
        {"Phase Start", F, num, z, z, one, 1, 0, "Transform", {}},
        {"Rotation Speed", F, num, z, FxStringsAll(-10), FxStringsAll(10), 1, 0, "Transform", {}},
        {"Emitter Geometry", V, vec, z, z, FxStringsAll(10), 1, 0, "Transform", {}},
        {"Speed Factor", F, num, FxStringsAll(0.3f), z, FxStringsAll(5), 1, 0, "Transform", {}},
        {"Playback Mode", F, choice, z, z, z, 1, 0, "Shape",
         FxStringsByPosition({"Foreward", "Backward", "PingPong", "Sinus", "Parabola", "Curve", "FadeIn", "FadeOut",
                              "SmoothFadeIn", "SmoothFadeOut"})},
        {"Random Force Factor", F, num, z, z, one, 1, 0, "Transform", {}},
        {"Particles", F, whole, FxStringsAll(100), one, FxStringsAll(2000), 1, 0, "Shape", {}},
        {"Trail Length", F, num, z, z, FxStringsAll(100), 1, 0, "", {}},
        {"Use Radiance", F, choice, z, z, z, 1, 0, "Shape", noYes},
        {"Rotation Offset", F, num, z, z, FxStringsAll(360), 1, 0, "Transform", {}},
        {"Radiance", F, num, one, radianceMin, radianceMax, 1, 1, "", {}},
        {"Shape2", F, whole, z, z, FxStringsAll(255), 1, 0, "Shape", {}},
        {"Shape3", F, whole, z, z, FxStringsAll(255), 1, 0, "Shape", {}},
        {"AlignY", F, choice, one, z, z, 1, 0, "", noYes},
        {"AlphaTest", F, num, z, z, one, 1, 0, "", {}},
        {"Synchrony", F, num, one, z, one, 1, 0, "", {}},
        {"Radius", F, num, FxStringsAll(3), z, FxStringsAll(100), 1, 0, "", {}},
        {"Radius Weight", V, vec, one, z, one, 0, 0, "", {}},
        {"Phase", V, vec, {0, 0.25f, 0.5f}, z, one, 0, 0, "", {}},
        {"Frequency", V, vec, one, z, one, 0, 0, "", {}},
        {"Height Influence", V, vec, z, z, one, 0, 0, "", {}},
        {"Sine Size", V, vec, FxStringsAll(2), z, one, 0, 0, "", {}},
        {"Particle Texture Division", F, choice, FxStringsAll(3), z, z, 1, 0, "Shape",
         FxStringsByPosition({"Disabled", "2x2", "4x4", "8x8", "16x16"})},
        {"Texture Division U", F, choice, z, z, z, 1, 0, "Shape", divisions},
        {"Texture Division V", F, choice, z, z, z, 1, 0, "Shape", divisions},
        {"Texture Display", F, choice, z, z, z, 1, 0, "", FxStringsByPosition({"default", "premultiply"})},
        {"Optical Density", F, num, z, z, one, 0, 1, "Shape", {}},
        {"Start Emissive Color", V, col, z, z, one, 1, 0, "Shape", {}},
        {"End Emissive Color", V, col, z, z, one, 1, 0, "Shape", {}},
        {"HDR Exponent", F, num, FxStringsAll(0.25f), z, one, 1, 0, "Shape", {}},
        {"Glow Alpha", F, num, z, z, one, 1, 0, "Shape", {}},
        {"Time Address", F, choice, z, z, z, 1, 0, "",
         FxStringsByPosition({"repeat", "clamp", "clamp to transparency"})},
        {"Shadow Mode", F, choice, z, z, z, 1, 0, "",
         FxStringsByPosition({"none", "cast", "receive", "cast + receive"})},
        {"Hardness Modifier", F, num, FxStringsAll(5), z, one, 0, 0, "Shape", {}},
    };
    // Checks the constant alone, since the rows are a run-time vector; changing the number of rows
    // means changing the constant and this line with it.
    static_assert(kTrackParameterCount == 64);

    m_TrackParameters.reserve(rows.size());
    for (const SFxStringsTrackRow& row : rows) {
        SFxParameter p;
        p.name = row.name;
        // Taken before the push below, so the first row gets 0 and the last of 64 gets 63.
        p.id = int32_t(m_TrackParameters.size());
        p.valueKind = row.valueKind;
        p.editorKind = row.editorKind;
        // For a choice this is an option's value, not its place in the list: 3 for "Particle
        // Texture Division" means "8x8", and 1 for "Particle BlendMode" means "add", its first
        // option.
        p.defaultValue = row.defaultValue;
        p.minimum = row.minimum;
        // A choice's maximum is its number of options, not its largest value: "BlendMode" gets (8,
        // 1, 1) although its values go up to 783.
        p.maximum = row.editorKind == choice ? CMatVector3(float(row.options.size()), 1.0f, 1.0f) : row.maximum;
        p.flagA = row.flagA;
        p.flagB = row.flagB;
        p.group = row.group;
        // Names and values go into two parallel lists, so entry i of one belongs to entry i of the
        // other and both must grow together.
        for (const auto& [name, value] : row.options) {
            p.optionNames.emplace_back(name);
            p.optionValues.push_back(value);
        }
        m_TrackParameters.push_back(std::move(p));
    }
    // These indices are parameter ids: 23 is "Use Lighting", 56 "Optical Density", 57 and 58 the
    // two emissive colours. The loop must have filled the table before they can be used.
    m_TrackParameters[23].help = "Use particle color as albedo for passive lighting.";
    m_TrackParameters[56].help =
        "When optical density is > 0, the alpha channel\nis multiplied with an opacity value calculated\nfrom "
        "density and particle size.";
    m_TrackParameters[57].help = "The emissive color is multiplied with radiance and added to the particle color.";
    // Copies the text just set for 57, so it has to follow that line.
    m_TrackParameters[58].help = m_TrackParameters[57].help;

    // Room is reserved up front because addStatic returns a pointer into this vector, and a
    // reallocation on a later add would leave that pointer dangling.
    m_StaticParameters.reserve(kStaticParameterCount);
    // Appends one static parameter and returns it for further editing. The pointer is meant for
    // use before the next call. No minimum is passed or set, so that field keeps the value its
    // type gives it.
    auto addStatic = [this](const char* name, int32_t id, int32_t valueKind, int32_t editorKind, float value,
                            float maximum, int32_t flag, const char* filter, const char* group) {
        SFxStaticParameter p;
        p.name = name;
        p.id = id;
        p.valueKind = valueKind;
        p.editorKind = editorKind;
        // The current value starts out equal to the default, with the number repeated in the three
        // components.
        p.value = p.defaultValue = FxStringsAll(value);
        p.maximum = FxStringsAll(maximum);
        p.flag = flag;
        p.fileFilter = filter;
        p.group = group;
        m_StaticParameters.push_back(std::move(p));
        return &m_StaticParameters.back();
    };
    constexpr int32_t sFloat = SFxStaticParameter::ValueFloat, sString = SFxStaticParameter::ValueString;
    addStatic("SoundFilename", 0, sString, SFxStaticParameter::EditFile, 0, 0, 0, "Sound Description (*.xml)",
              "Static");
    addStatic("SoundDistanceMin", 1, sFloat, SFxStaticParameter::EditNumber, 0, 1, 0, "", "Static");
    addStatic("SoundDistanceMax", 2, sFloat, SFxStaticParameter::EditNumber, 5, 1, 0, "", "Static");
    // Ids are explicit because the order here is not the id order: this entry sits at position 3
    // with id 4, and "SoundLoop" follows at position 4 with id 3. Look these parameters up by id,
    // not by index.
    addStatic("SoundVolume", 4, sFloat, SFxStaticParameter::EditNumber, 4, 1, 0, "", "Static");
    SFxStaticParameter* loop = addStatic("SoundLoop", 3, sFloat, SFxStaticParameter::EditChoice, 1, 4, 1, "", "Static");
    loop->optionNames = {"Loop", "No Loop", "Repeat 1x", "Repeat 2x"};
    // The default of 1 passed above therefore means "No Loop".
    loop->optionValues = {0, 1, 2, 3};
    // Replaces the (4, 4, 4) set by addStatic with the form used for track choices: the option
    // count, then 1 and 1. Adding an option means raising the 4.
    loop->maximum = {4.0f, 1.0f, 1.0f};
    // The emitter node recognises this parameter by id 5. The default of 1 stands for its
    // non-legacy mode, and 0 selects the legacy one.
    addStatic("FXVersion", 5, sFloat, SFxStaticParameter::EditWhole, 1, 1, 0, "", "Shape");
}
