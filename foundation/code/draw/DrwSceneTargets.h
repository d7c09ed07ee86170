#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDspRendertargetCubeTexture;
class CDspRendertargetTexture;
class CDspStdSysMemTexture;
class CDspTexture;
class CDspView;
struct CMatMatrix43;
struct CMatMatrix44;
struct CMatVector4;
struct CDrwSceneConfig;

// The extra render targets of a frame and the views that draw into them: the environment and fog-environment
// cube maps ("Envmap 0"–"Envmap 5", "FogEnvmap 0"–"FogEnvmap 5"), the water reflection ("Reflectionmap"),
// the linear depth ("Depthmap"), the luminance source with its read-back pair, and the luminance measurement
// of automatic exposure. Needs the display for its textures and views: without one every texture has no
// device object and every view is null. Without environment maps the environment, reflection, luminance and
// read-back textures are absent (null slots) and their views draw into the back buffer; the passes using
// them must not run. GUI thread only.
class CDrwSceneTargets {
public:
    static constexpr std::uint32_t kFaces = 6;
    // The texture format of every colour target (A8R8G8B8) and of the depth map (R32F).
    static constexpr std::uint32_t kColourFormat = 1, kDepthFormat = 29;
    // Read only, without waiting for the device.
    static constexpr std::uint32_t kReadbackLockMode = 0xC05;

    explicit CDrwSceneTargets(const CDrwSceneConfig& config);
    // Views first, then the owned depth map, the read-back textures and the render targets.
    ~CDrwSceneTargets();
    CDrwSceneTargets(const CDrwSceneTargets&) = delete;
    CDrwSceneTargets& operator=(const CDrwSceneTargets&) = delete;

    // Puts the twelve face views at the camera's position, unrotated, each with its face's 90° projection
    // (near 0.1, no far plane).
    void SetCubeFaceCameras(const CMatMatrix43& camera);
    // "Reflectionmap" becomes the camera mirrored in the plane a·x + b·y + c·z + d = 0 (a, b, c not all 0)
    // with the projection widened and flipped vertically (x column × 0.875, y column × −0.875), clipped at
    // the plane raised by 0.3; the reflection scales follow.
    void SetReflectionCamera(const CMatVector4& plane, const CMatMatrix43& camera, const CMatMatrix44& projection);
    // "Depthmap" looks through the camera with the extents (near 0.1, no far plane; a negative extent follows
    // from the other and the view's aspect) and writes (distance along forward − camera's) × scale + offset.
    void SetDepthCamera(const CMatMatrix43& camera, float xExtent, float yExtent, float depthScale, float depthOffset);
    // The luminance source scaled into the current read-back target.
    void DownsampleLuminance();
    // The current read-back target into its system-memory copy.
    void ReadLuminance();
    // The luminance measure of the next read-back slot's copy: ln 2 × S / W over its non-black pixels, S the
    // sum of −log2 of the pixels' mapped luminance, W the sum of their column weights 1 − 2·|x|. 0 when the
    // copy cannot be locked (pixels then unchanged), is not A8R8G8B8, or W ≤ 0.
    float MeasureLuminance();
    // Replaces the depth map (deleting the owned one; the new one is the caller's) and binds "Depthmap" to it.
    void SetDepthTarget(CDspTexture* texture);

    // The published slots the materials and the visualisation read (null when absent; not owned).
    CDspTexture* GetReflectionMap() const { return m_ReflectionSlot; }
    CDspTexture* GetEnvironmentCube() const { return m_EnvironmentSlot; }
    // The fog cube, or the environment cube when there is none.
    CDspTexture* GetFogEnvironmentCube() const { return m_FogEnvironmentSlot; }
    CDspTexture* GetLuminanceSource() const { return m_LuminanceSlot; }
    CDspTexture* GetDepthMap() const { return m_DepthSlot; }

    CDspView* GetEnvironmentView(std::uint32_t face) const { return m_EnvViews[face]; }
    CDspView* GetFogEnvironmentView(std::uint32_t face) const { return m_FogEnvViews[face]; }
    CDspView* GetReflectionView() const { return m_ReflectionView; }
    CDspView* GetDepthView() const { return m_DepthView; }
    CDspRendertargetTexture* GetReadbackTarget() const;
    CDspStdSysMemTexture* GetReadbackCopy() const;
    bool OwnsDepthMap() const { return m_OwnsDepthMap; }

    // The terrain display's light map and the scale and offset (four floats each; x and z used) that map grid
    // positions onto it. The visualisation links it; null without a terrain. Not owned.
    void SetTerrainLightMap(const CDspTexture* texture, const float scale[4], const float offset[4]);
    const CDspTexture* GetTerrainLightMap() const { return m_TerrainLightMap; }
    const float* GetTerrainLightMapScale() const { return m_TerrainLightMapScale; }
    const float* GetTerrainLightMapOffset() const { return m_TerrainLightMapOffset; }

    float GetReflectionScaleX() const { return m_ReflectionScaleX; }
    float GetReflectionScaleY() const { return m_ReflectionScaleY; }
    // The last measured read-back, readbackSize² A8R8G8B8 words row by row (empty without environment maps).
    const std::vector<std::uint32_t>& GetPixels() const { return m_Pixels; }
    std::uint32_t GetReadbackSize() const { return m_ReadbackSize; }
    float GetLogLuminanceMin() const { return m_LogLuminanceMin; }
    float GetLogLuminanceMax() const { return m_LogLuminanceMax; }
    void SetLogLuminanceRange(float minimum, float maximum) {
        m_LogLuminanceMin = minimum;
        m_LogLuminanceMax = maximum;
    }

private:
    struct SReadback {
        std::unique_ptr<CDspRendertargetTexture> target;
        std::unique_ptr<CDspStdSysMemTexture> copy;
    };

    void ReleaseViews();

    const CDspTexture* m_TerrainLightMap = nullptr;
    float m_TerrainLightMapScale[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_TerrainLightMapOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_ReflectionScaleX = 1.0f;
    float m_ReflectionScaleY = 1.0f;
    CDspTexture* m_ReflectionSlot = nullptr;
    CDspTexture* m_EnvironmentSlot = nullptr;
    CDspTexture* m_FogEnvironmentSlot = nullptr;
    CDspTexture* m_LuminanceSlot = nullptr;
    CDspTexture* m_DepthSlot = nullptr;
    std::unique_ptr<CDspRendertargetCubeTexture> m_EnvCube;
    std::unique_ptr<CDspRendertargetCubeTexture> m_FogEnvCube;
    std::array<CDspView*, kFaces> m_EnvViews{};
    std::array<CDspView*, kFaces> m_FogEnvViews{};
    std::unique_ptr<CDspRendertargetTexture> m_ReflectionMap;
    std::unique_ptr<CDspRendertargetTexture> m_LuminanceSource;
    CDspView* m_ReflectionView = nullptr;
    CDspView* m_DepthView = nullptr;
    CDspTexture* m_DepthMap = nullptr;
    bool m_OwnsDepthMap = false;
    std::int32_t m_ReadbackCount = 1;
    std::uint32_t m_ReadbackIndex = 0;
    std::vector<SReadback> m_Readbacks;
    std::uint32_t m_ReadbackSize = 0;
    std::vector<std::uint32_t> m_Pixels;
    float m_LogLuminanceMin = 0.005f;
    float m_LogLuminanceMax = 8.0f;
};
