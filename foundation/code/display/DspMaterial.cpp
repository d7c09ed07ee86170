/*
 * Loads material records from a stream into tagged lists and routes the non-colour render passes
 * to one shared handler object. CreateFromStream takes the type code, then lets a standard kind or
 * a registered factory build the material from the rest. The default pass methods fetch the
 * handler on each call, so installing another one affects existing materials too. The installed
 * handler and the kind table are process-wide state in function-local statics.
 */
#include "DspMaterial.h"

#include <algorithm>
#include <map>

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "DrwRenderContext.h"
#include "DspMaterialHandlerSet.h"
#include "DspStdMaterials.h"
#include "DspView.h"

namespace {

class CDspNullPassMaterialHandlers : public IDspPassMaterialHandlers {
public:
    std::uint32_t RenderToShadowmap(CDspTexture*, CDspShadowMapData&, const CDrwRenderContext&, float,
                                    std::uint32_t) override {
        return 0;
    }
    std::uint32_t RenderFlatshade(CDspTexture*, const CDrwRenderContext&, const float*, float) override { return 0; }
    std::uint32_t RenderNormals(CDspView&, const CDrwRenderContext&, const float*) override { return 0; }
};

// Starts at the default set, and SetDspPassMaterialHandlers swaps null for that set, so the
// pointer can be dereferenced without a check.
IDspPassMaterialHandlers*& PassHandlers() {
    static IDspPassMaterialHandlers* installed = &DspPassMaterialHandlerSet();
    return installed;
}

// Built on first use, so kinds may register from static initialisers in other source files
// whatever order those run in.
std::map<std::uint16_t, CDspMaterial::Factory>& Kinds() {
    static std::map<std::uint16_t, CDspMaterial::Factory> kinds;
    return kinds;
}

constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

// Keeps only the pointer, so the handlers must outlive their installation. Passing the returned
// pointer back later restores the earlier state.
IDspPassMaterialHandlers* SetDspPassMaterialHandlers(IDspPassMaterialHandlers* handlers) {
    IDspPassMaterialHandlers* previous = PassHandlers();
    PassHandlers() = handlers ? handlers : &DspPassMaterialHandlerSet();
    return previous;
}

IDspPassMaterialHandlers& DspNullPassMaterialHandlers() {
    static CDspNullPassMaterialHandlers none;
    return none;
}

IDspPassMaterialHandlers& DspGetPassMaterialHandlers() { return *PassHandlers(); }

// A zero count leaves the array null; the setters and GetVector compare against the counts before
// touching it.
CDspMaterialDynamicData::CDspMaterialDynamicData(std::uint32_t n, std::uint32_t m)
    : vectors(n ? new float[n][4] : nullptr), integers(m ? new std::uint32_t[m]() : nullptr), vectorCount(n),
      integerCount(m) {}

CDspMaterialDynamicData::~CDspMaterialDynamicData() = default;

void CDspMaterialDynamicData::SetInteger0(std::uint32_t value) {
    if (integerCount > 0) integers[0] = value;
}

void CDspMaterialDynamicData::SetInteger1(std::uint32_t value) {
    if (integerCount > 1) integers[1] = value;
}

void CDspMaterialDynamicData::SetVector0(const float value[4]) {
    if (vectorCount > 0)
        for (int i = 0; i < 4; ++i) vectors[0][i] = value[i];
}

const float* CDspMaterialDynamicData::GetVector(std::uint32_t i) const {
    static const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return i < vectorCount ? vectors[i] : kZero;
}

CDspMaterial::CDspMaterial() : CDspMaterial(1024u) {}

CDspMaterial::CDspMaterial(std::uint32_t renderKey) : renderKeys{renderKey, renderKey, renderKey, renderKey} {}

CDspMaterial::CDspMaterial(CBaseStreamInput& in, std::uint32_t renderKey)
    : renderKeys{renderKey, renderKey, renderKey, renderKey} {
    ReadRecord(in);
}

CDspMaterial::~CDspMaterial() = default;

void CDspMaterial::CopyFrom(const CDspMaterial& source) {
    // Assigning a vector from its own iterator range is undefined behaviour, so self-copy must
    // stop here.
    if (&source == this) return;
    flags = source.flags;
    textures.assign(source.textures.begin(), source.textures.end());
    colors.assign(source.colors.begin(), source.colors.end());
    floats.assign(source.floats.begin(), source.floats.end());
    integers.assign(source.integers.begin(), source.integers.end());
    strings.assign(source.strings.begin(), source.strings.end());
    alphaTexture = source.alphaTexture;
    secondTexture = source.secondTexture;
    std::copy(std::begin(source.renderKeys), std::end(source.renderKeys), renderKeys);
    std::copy(std::begin(source.passValues), std::end(source.passValues), passValues);
    passCount = source.passCount;
    alphaReference = source.alphaReference;
    subKind = source.subKind;
    std::copy(std::begin(source.color), std::end(source.color), color);
    std::copy(std::begin(source.reserved), std::end(source.reserved), reserved);
}

// Parses the common record, appending to the lists in stream order. The first word decides the
// layout: a known version word selects the versioned format, anything else is the flags word of
// the older one.
void CDspMaterial::ReadRecord(CBaseStreamInput& in) {
    std::uint32_t word = 0;
    in >> word;
    std::uint32_t version = 0;
    // Versions count from 1, so 0 can mean no match: 0xFADED003 sits at index 2 and gives version
    // 3.
    for (std::uint32_t v = 0; v < 5; ++v)
        if (word == kVersionWords[v]) version = v + 1;
    if (version == 0) {
        ReadOldRecord(in, word);
        return;
    }
    if (version >= 4) {
        std::int32_t kind = 0;
        in >> kind;
        subKind = kind;
    } else {
        subKind = -1;
    }
    in >> flags;
    // The lower bound lets a damaged count fail before the loop starts: with 24 bytes left, a
    // count of 3 textures would need at least 36.
    for (std::uint32_t n = BaseReadCount(in, 12); n > 0; --n) {  // tag, length, value at least
        STextureEntry entry;
        in >> entry.tag >> entry.name >> entry.value;
        textures.push_back(std::move(entry));
    }
    for (std::uint32_t n = BaseReadCount(in, 16); n > 0; --n) {
        SColorEntry entry;
        in >> entry.tag >> entry.r >> entry.g >> entry.b;
        colors.push_back(entry);
    }
    for (std::uint32_t n = BaseReadCount(in, 8); n > 0; --n) {
        SFloatEntry entry;
        in >> entry.tag >> entry.value;
        floats.push_back(entry);
    }
    // Integers exist from version 2 and strings from version 3; reading them from an older record
    // would consume bytes that belong to whatever follows.
    if (version >= 2)
        for (std::uint32_t n = BaseReadCount(in, 4); n > 0; --n) {
            std::uint32_t value = 0;
            in >> value;
            integers.push_back(value);
        }
    if (version >= 3)
        for (std::uint32_t n = BaseReadCount(in, 4); n > 0; --n) {
            std::string text;
            in >> text;
            strings.push_back(std::move(text));
        }
    // Versions 1 to 4 get bit 0 whatever was stored, which makes FlatshadeEntry pass the alpha
    // texture; version 5 keeps the stored bit.
    if (version <= 4) flags |= 1;
}

// Reads the older layout, whose first word the caller has already taken as the flags. Counts are
// single bytes, so a list gains at most 255 entries, and names end at a zero byte instead of
// carrying a length. Integers and strings do not occur.
void CDspMaterial::ReadOldRecord(CBaseStreamInput& in, std::uint32_t storedFlags) {
    flags = storedFlags;
    subKind = -1;
    std::uint8_t count = 0;
    in >> count;
    for (; count > 0; --count) {
        STextureEntry entry;
        in >> entry.tag;
        for (char c = 0;;) {
            in >> c;
            if (c == 0) break;
            entry.name.push_back(c);
        }
        in >> entry.value;
        textures.push_back(std::move(entry));
    }
    in >> count;
    for (; count > 0; --count) {
        SColorEntry entry;
        in >> entry.tag >> entry.r >> entry.g >> entry.b;
        colors.push_back(entry);
    }
    in >> count;
    for (; count > 0; --count) {
        SFloatEntry entry;
        in >> entry.tag >> entry.value;
        floats.push_back(entry);
    }
}

// Linear search in list order: with duplicate tags the earliest entry wins. FindColor and
// FindFloat work alike.
bool CDspMaterial::FindTexture(std::uint32_t tag, std::string& name, std::uint32_t& value) const {
    for (const STextureEntry& e : textures)
        if (e.tag == tag) {
            name = e.name;
            value = e.value;
            return true;
        }
    return false;
}

bool CDspMaterial::FindColor(std::uint32_t tag, float& r, float& g, float& b) const {
    for (const SColorEntry& e : colors)
        if (e.tag == tag) {
            r = e.r;
            g = e.g;
            b = e.b;
            return true;
        }
    return false;
}

bool CDspMaterial::FindFloat(std::uint32_t tag, float& value) const {
    for (const SFloatEntry& e : floats)
        if (e.tag == tag) {
            value = e.value;
            return true;
        }
    return false;
}

std::uint32_t CDspMaterial::RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData*) {
    return DspGetPassMaterialHandlers().RenderToShadowmap(alphaTexture, view.GetShadowMapData(), context,
                                                          alphaReference, 0);
}

// Makes the same handler call as the shadow-map pass, including the view's shadow-map data.
std::uint32_t CDspMaterial::RenderDepth(CDspView& view, const CDrwRenderContext& context,
                                        const CDspMaterialDynamicData*) {
    return DspGetPassMaterialHandlers().RenderToShadowmap(alphaTexture, view.GetShadowMapData(), context,
                                                          alphaReference, 0);
}

// Shared by both flat-shade passes. Opacity below 0.5 draws nothing, so 0.49 returns 0 while
// exactly 0.5 goes on to the handler. Without bit 0 in the flags the handler gets no alpha
// texture, and without dynamic data the colour falls back to magenta.
std::uint32_t CDspMaterial::FlatshadeEntry(const CDrwRenderContext& context, const CDspMaterialDynamicData* data) {
    if (context.opacity < 0.5f) return 0;
    return DspGetPassMaterialHandlers().RenderFlatshade((flags & 1) ? alphaTexture : nullptr, context,
                                                        data ? data->color : kMagenta, alphaReference);
}

std::uint32_t CDspMaterial::RenderFlatshade(CDspView&, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData* data) {
    return FlatshadeEntry(context, data);
}

std::uint32_t CDspMaterial::RenderFlatshade80(CDspView&, const CDrwRenderContext& context,
                                              const CDspMaterialDynamicData* data) {
    return FlatshadeEntry(context, data);
}

std::uint32_t CDspMaterial::RenderNormals(CDspView& view, const CDrwRenderContext& context,
                                          const CDspMaterialDynamicData* data) {
    return DspGetPassMaterialHandlers().RenderNormals(view, context, data ? data->color : kMagenta);
}

// An existing entry is left alone, so the first factory for a code stays and a second attempt
// gives false.
bool CDspMaterial::RegisterKind(std::uint16_t typeCode, Factory factory) {
    return Kinds().emplace(typeCode, factory).second;
}

// Standard kinds come first, so a registered factory is consulted only when they give null for the
// code. A code registered with a null factory counts as unknown.
std::unique_ptr<CDspMaterial> CDspMaterial::CreateFromStream(CBaseStreamInput& in) {
    std::uint16_t code = 0;
    in >> code;
    if (std::unique_ptr<CDspMaterial> standard = DspCreateStandardMaterial(code, in)) return standard;
    const auto found = Kinds().find(code);
    if (found == Kinds().end() || !found->second) return nullptr;
    return found->second(in);
}
