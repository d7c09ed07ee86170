/*
 * Declares the standard material kinds as holders of draw settings, plus the interface through
 * which they are drawn. A material comes from a direct constructor or from
 * DspCreateStandardMaterial, which matches a type code and builds the kind from the stream. From
 * then on its public fields are the whole input of a colour pass: RenderColor passes them on to
 * the Render overload for that class. The installed handler set is shared by all materials, so
 * replacing it changes how existing ones are drawn too.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DspMaterial.h"

class CDspTexture;

// The engine's standard material kinds. Each colour pass goes to the kind's handler (IDspStdMaterialHandlers).

class CDspStdMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x7364;
    // Expects the stream just after the type code, which the caller has already read to choose
    // this class.
    explicit CDspStdMaterial(CBaseStreamInput& in);
    // Defined out of line because CDspTexture is only forward-declared here, and deleting one
    // needs its full type.
    ~CDspStdMaterial() override;
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;

    CDspTexture* texture = nullptr;
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    float second[3] = {1.0f, 1.0f, 1.0f};
    std::uint32_t alphaTest = 0;
    std::uint32_t cobweb = 0;
    // Has the opposite sense of CDspTexturedMaterial::owned. Both start false, which means "not
    // borrowed" here but "not owned" there, so don't copy one into the other.
    bool borrowed = false;
};

class CDspSingleColorMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xF8F0;
    // The array parameter is really a pointer, so the compiler doesn't check its length: pass at
    // least three floats.
    CDspSingleColorMaterial(const float rgb[3], std::uint32_t depthTestOff);
    CDspSingleColorMaterial(const float rgb[3], float alphaValue, std::uint32_t depthTestOff);
    // A record without an alpha float gets alpha 1.
    explicit CDspSingleColorMaterial(CBaseStreamInput& in);
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;
    // Changes depthTestOff alone; the colours and alpha keep their values.
    void SetMode(std::uint32_t depthTestOffValue) { depthTestOff = depthTestOffValue; }

    std::uint32_t depthTestOff = 0;
    // Full red and blue without green: magenta until a constructor sets another colour.
    float diffuse[3] = {1.0f, 0.0f, 1.0f};
    float specular[3] = {1.0f, 0.0f, 1.0f};
    float third[3] = {0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
};

class CDspMonoColorMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xF8F1;
    CDspMonoColorMaterial(const float rgb[3], std::uint32_t depthTestOff);
    explicit CDspMonoColorMaterial(CBaseStreamInput& in);
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;

    std::uint32_t depthTestOff = 0;
    // Four floats although the colour constructor takes three; the fourth starts at 1.
    float monoColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    std::uint32_t blendMode = 770;
};

// Has no colour field of its own, only draw states, and apart from copying it can only be built
// from a stream record.
class CDspVertexColorMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xF8F2;
    explicit CDspVertexColorMaterial(CBaseStreamInput& in);
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;

    std::uint32_t depthTestOff = 0;
    std::uint32_t cullCode = 1795;
    std::uint32_t blendMode = 770;
    std::uint32_t lastPixel = 0;
};

// The kind with the most state: two textures, two tints, and separate blend, depth and alpha
// settings. Normalise may rewrite blendMode on the first colour pass, so a value read before
// drawing can differ from one read afterwards.
class CDspTexturedMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xF8F3;
    explicit CDspTexturedMaterial(const std::string& fileName);
    // The caller keeps ownership of the texture and has to keep it alive for as long as the
    // material uses it.
    explicit CDspTexturedMaterial(CDspTexture* borrowedTexture);
    // A record without integers has blend mode 770; with sub-kind 1 and no floats the glow alpha is 0.
    explicit CDspTexturedMaterial(CBaseStreamInput& in);
    ~CDspTexturedMaterial() override;
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;
    // 1024 ↔ 2048 with the reference; other keys stay.
    void SetAlphaReference(float value);
    // Once, on the first colour pass: modes below 768 get 769 added; 779 → 780 and 772 → 771 with display mode 1.
    void Normalise();

    // The default is already above 768, so the addition in Normalise doesn't touch it. A mode of 1
    // would become 1 + 769 = 770, the same mode as this default.
    std::uint32_t blendMode = 770;
    CDspTexture* texture = nullptr;
    CDspTexture* skyTexture = nullptr;
    bool depthTestOff = false;
    bool depthWriteOff = false;
    bool useVertexColor = true;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    float secondTint[3] = {1.0f, 1.0f, 1.0f};
    float value = 0.0f;
    // Change it through SetAlphaReference, since writing the field directly leaves the 1024/2048
    // key as it was.
    float alphaTestReference = 0.0f;
    float alpha = 1.0f;
    float glowAlpha = 0.0f;
    std::uint32_t displayMode = 0;
    float interpolation = 0.0f;
    // Starts false; while it is false, blendMode has to be in its final form already.
    bool normaliseOnFirstDraw = false;
    // Tells the textures this material must free from those it merely points to.
    bool owned = false;
};

// Has no stream constructor, and takes Describe from the base class, unlike the other kinds here.
class CDspFontMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xF8F5;
    CDspFontMaterial() = default;
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    CDspTexture* fontTexture = nullptr;  // not owned
};

class CDspDebugMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6462;
    CDspDebugMaterial() = default;
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    // Sets the name only; the other fields of d keep what the caller put there.
    void Describe(CDspMaterialDescription& d) const override { d.name = "Debug"; }

    std::uint32_t displayMode = 3;
    std::uint32_t alphaTest = 0;
};

// The standard handlers' colour passes. Each returns the vertex elements the pass reads, 0 = nothing drawn.
class IDspStdMaterialHandlers {
public:
    virtual ~IDspStdMaterialHandlers() = default;
    // The overload is chosen at compile time from the static type of the material, so each
    // RenderColor has to pass itself as its own class; a plain CDspMaterial reference matches none
    // of them. A new kind needs another pure overload here, and then every implementation must
    // define it.
    virtual std::uint32_t Render(CDspView& view, CDspStdMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspSingleColorMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspMonoColorMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspVertexColorMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspTexturedMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspFontMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t Render(CDspView& view, CDspDebugMaterial& material, const CDrwRenderContext& context,
                                 const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
};
// Installs the handlers (null: the default, the real handlers of DspMaterialHandlerSet.h); → the previous ones.
IDspStdMaterialHandlers* SetDspStdMaterialHandlers(IDspStdMaterialHandlers* handlers);
// Returns a reference because there is a set to use even after null was installed: null selects
// the default. To draw nothing, install the null object instead.
IDspStdMaterialHandlers& DspGetStdMaterialHandlers();
// The null object: draws nothing (tests install it on purpose).
IDspStdMaterialHandlers& DspNullStdMaterialHandlers();

// The standard kind of a type code built from the rest of a record; null (nothing read) for another code.
std::unique_ptr<CDspMaterial> DspCreateStandardMaterial(std::uint16_t typeCode, CBaseStreamInput& in);
