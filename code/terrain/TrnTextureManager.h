#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDspTexture;
struct STrnDisplayOptions;

// The terrain's layer textures by layer id, each with its mean colour, and its detail textures by id (the
// transition texture under id 0). Owns every texture it loads. GUI thread only.
class CTrnTextureManager {
public:
    struct SLayerEntry {
        std::unique_ptr<CDspTexture> texture;
        float color[3] = {1.0f, 0.0f, 1.0f};  // mean colour; magenta until a texture gave one
    };
    struct SDetailEntry {
        std::unique_ptr<CDspTexture> texture;
        float words[3] = {1.0f, 0.0f, 1.0f};  // zeroed when a texture is loaded
    };

    // `options`: the owner's option words (word 7, the anisotropy, is read on loads and ApplySamplerState); they
    // must outlive the manager. Null reads anisotropy 0.
    explicit CTrnTextureManager(const STrnDisplayOptions* options);
    ~CTrnTextureManager();
    CTrnTextureManager(const CTrnTextureManager&) = delete;
    CTrnTextureManager& operator=(const CTrnTextureManager&) = delete;

    // (Re)loads the layer texture of an id by file name, sets its sampler states and takes its mean colour. A
    // failed load still stores the texture object (handle −1) and keeps the entry's colour.
    void LoadLayerTexture(std::uint32_t id, const std::string& name);
    // (Re)loads a detail texture by file name and sets its sampler states.
    void LoadDetailTexture(std::uint32_t id, const std::string& name);
    // The entry's texture; a missing id inserts a default entry and gives null.
    CDspTexture* GetLayerTexture(std::uint32_t id);
    CDspTexture* GetDetailTexture(std::uint32_t id);
    // The entry's mean colour (r, g, b); a missing id inserts a default entry.
    const float* GetLayerColor(std::uint32_t id);
    // Maximum anisotropy = option word 7 on every layer texture, in id order. Called when that option or the draw
    // mode changes.
    void ApplySamplerState();

    const std::map<std::uint32_t, SLayerEntry>& GetLayers() const { return m_Layers; }
    const std::map<std::uint32_t, SDetailEntry>& GetDetails() const { return m_Details; }

    // The root of the mean of the squared red, green and blue bytes (over 255) of every fourth texel of the
    // texture's top-left quarter, read from a system-memory copy; a texture narrower or lower than 2 texels gives
    // its texel (0, 0). → false, `out` untouched, when the texture cannot be copied or locked.
    static bool ComputeMeanColor(CDspTexture& texture, float out[3]);

private:
    std::uint32_t Anisotropy() const;

    std::map<std::uint32_t, SLayerEntry> m_Layers;
    std::map<std::uint32_t, SDetailEntry> m_Details;
    const STrnDisplayOptions* m_Options;
};
