/*
 * Stands in for what the display needs around it, so a test runs without a real window and can see
 * what was called. The window answers with fixed or test-set sizes and keeps cursor clips as text.
 * The service double installs itself through SetDspDisplayServices for its lifetime and appends
 * the recorded calls of its services to one list, so a test can check their order across services
 * and drain it between steps. The null view does nothing, and the log double gives the test its
 * own home folder and parses the log file found there.
 */
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseMain.h"
#include "DspContextProvider.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspView.h"
#include "BaseSingleton.h"
#include "FsFileSystem.h"
#include "TestTempDir.h"

// A window for the display: a client size, a screen offset for client-to-screen, and the clip calls it got.
class CTestWindow : public gpu::IDspContextProvider {
public:
    // Read afresh by each GetClientSize, so a test resizes the window by assigning these.
    std::uint32_t clientWidth = 640, clientHeight = 480;
    std::vector<std::string> clips;

    bool MakeCurrent() override { return true; }
    bool HasWindow() const override { return true; }
    std::uint32_t WindowFramebuffer() const override { return 0; }
    void SwapBuffers() override {}
    void GetClientSize(std::uint32_t& w, std::uint32_t& h) const override {
        w = clientWidth;
        h = clientHeight;
    }
    void GetScreenSize(std::uint32_t& w, std::uint32_t& h) const override {
        w = 1920;
        h = 1080;
    }
    // The offset is added in place: client (0, 0) becomes (100, 50) and (640, 480) becomes (740,
    // 530), which shows whether a rectangle was converted once, twice or not at all.
    void ClientToScreen(std::int32_t& x, std::int32_t& y) const override {
        x += 100;
        y += 50;
    }
    // A release ignores the four coordinates and logs "free"; otherwise the entry is left, top,
    // right, bottom, such as "100,50,740,530".
    void ClipCursor(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, bool release) override {
        clips.push_back(release ? std::string("free")
                                : std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                                      std::to_string(b));
    }
    void SetCursorImage(const std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetCursorVisible(bool) override {}
    void SetCursorPosition(std::int32_t, std::int32_t) override {}
};

// Every device-wide service, recording its calls in one ordered list; installed for the test's scope.
class CTestServices : public IDspShaderManager,
                      public IDspTextureService,
                      public IDspBufferManager,
                      public IDspPostEffects,
                      public IDspRenderStateBlock,
                      public IDspVertexDeclarationBuilder,
                      public IDspShadowmapPass {
public:
    std::vector<std::string> calls;
    std::shared_ptr<gpu::IDspSurface> cursorSurface;
    // Goes up only when BuildDeclaration succeeds, so the first two successes give 7 and 8
    // whatever failed between them.
    std::int32_t nextDeclaration = 7;
    // Default-pool resources the services hold while the device lives, as the real ones do.
    std::shared_ptr<gpu::IDspTexture> accumulation;

    CTestServices() {
        CDspDisplayServices s;
        s.shaderManager = this;
        s.textureService = this;
        s.bufferManager = this;
        s.postEffects = this;
        s.renderState = this;
        s.dynamicMesh = &m_Mesh;
        s.declarations = this;
        s.shadowmapPass = this;
        m_Previous = SetDspDisplayServices(s);
    }
    // Puts back the set that was installed before, so nested instances must end in reverse order.
    ~CTestServices() override { SetDspDisplayServices(m_Previous); }

    // Swapping leaves `calls` empty, so the next Take returns only what came after this one. The
    // vector object itself stays, which keeps the reference inside m_Mesh valid.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    void Create(gpu::IDspDevice&, std::int32_t a, std::int32_t b) override {
        calls.push_back("ShaderManager.Create " + std::to_string(a) + " " + std::to_string(b));
    }
    void OnLostDevice() override { calls.push_back("ShaderManager.OnLostDevice"); }
    void SetDevice(gpu::IDspDevice&) override { calls.push_back("ShaderManager.SetDevice"); }
    void ResetCurrent() override { calls.push_back("ShaderManager.ResetCurrent"); }
    bool SetVertexDeclaration(std::int32_t handle) override {
        calls.push_back("ShaderManager.SetVertexDeclaration " + std::to_string(handle));
        return true;
    }
    void Create(gpu::IDspDevice&, std::int32_t capacity) override {
        calls.push_back("Textures.Create " + std::to_string(capacity));
    }
    void OnDeviceLost() override { calls.push_back("Textures.OnDeviceLost"); }
    void OnDeviceReset() override { calls.push_back("Textures.OnDeviceReset"); }
    // The request is logged even when the answer is null; only handle 5 yields the surface the
    // test put in cursorSurface.
    std::shared_ptr<gpu::IDspSurface> GetSurfaceLevel0(std::int32_t handle) override {
        calls.push_back("Textures.GetSurfaceLevel0 " + std::to_string(handle));
        return handle == 5 ? cursorSurface : nullptr;
    }
    // This query and the three sampler and binding members after it leave no record, so expected
    // call lists must not include them.
    std::shared_ptr<gpu::IDspSurface> GetSurface(std::int32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
    bool GetBinding(std::int32_t, SDspTextureBinding&) override { return false; }
    bool GetSamplerStatesChanged() const override { return false; }
    void ClearSamplerStatesChanged() override {}
    void CreateInstance(gpu::IDspDevice&) override { calls.push_back("Buffers.CreateInstance"); }
    void ReleaseDeviceBuffers() override { calls.push_back("Buffers.ReleaseDeviceBuffers"); }
    void RestoreDeviceBuffers() override { calls.push_back("Buffers.RestoreDeviceBuffers"); }
    // Unlike the other recorded calls, this one makes a real resource on the given device.
    // Direct3D 9 does not allow a reset while default-pool resources are alive, so holding it
    // makes the release order matter.
    void CreateAccumulationTargets(gpu::IDspDevice& device) override {
        calls.push_back("Post.CreateAccumulationTargets");
        device.CreateTexture(256, 256, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8, gpu::Pool::Default,
                             accumulation);
    }
    void ReleaseAccumulationTargets() override {
        calls.push_back("Post.ReleaseAccumulationTargets");
        accumulation.reset();
    }
    void LoadEffects(gpu::IDspDevice&) override { calls.push_back("Post.LoadEffects"); }
    void ReleaseEffects() override { calls.push_back("Post.ReleaseEffects"); }
    std::int32_t RunPostProcedure(const std::string& name) override {
        calls.push_back("Post.RunPostProcedure " + name);
        return 0;
    }
    void SetEffectTexture(std::int32_t handle, const std::string& parameter) override {
        calls.push_back("Post.SetEffectTexture " + std::to_string(handle) + " " + parameter);
    }
    // Differs from the shader manager's Create only in taking unsigned counts. Calls through an
    // interface pick the right one; a direct call on this class needs matching argument types.
    void Create(gpu::IDspDevice&, std::uint32_t samplers, std::uint32_t stages) override {
        calls.push_back("RenderState.Create " + std::to_string(samplers) + " " + std::to_string(stages));
    }
    void ResetToDefaults() override { calls.push_back("RenderState.ResetToDefaults"); }
    void Apply() override { calls.push_back("RenderState.Apply"); }
    // Only the first mask and code, the second mask and the stream count are logged; differences
    // in the other array elements do not show. A zero first mask fails after logging and leaves
    // `handle` untouched.
    bool BuildDeclaration(gpu::IDspDevice&, const std::uint32_t masks[4], const std::uint32_t codes[4],
                          std::uint32_t streams, std::int32_t& handle) override {
        calls.push_back("BuildDeclaration " + std::to_string(masks[0]) + " " + std::to_string(codes[0]) + " " +
                        std::to_string(masks[1]) + " " + std::to_string(streams));
        if (masks[0] == 0) return false;
        handle = nextDeclaration++;
        return true;
    }
    // std::to_string prints a float with six decimals, so a reference of 0.5 is logged as
    // "0.500000".
    void SetPixelShader(std::int32_t texture, float reference) override {
        calls.push_back("Shadowmap.SetPixelShader " + std::to_string(texture) + " " + std::to_string(reference));
    }
    // Destroy is shared by several services: one record names them all.
    void Destroy() override { calls.push_back("Destroy"); }

private:
    // Its Create has the render-state block's signature: a separate object.
    class CMesh : public IDspDynamicMesh {
    public:
        explicit CMesh(std::vector<std::string>& log) : m_Log(log) {}
        void Create(gpu::IDspDevice&, std::uint32_t v, std::uint32_t i) override {
            m_Log.push_back("DynamicMesh.Create " + std::to_string(v) + " " + std::to_string(i));
        }
        // The same text as the outer class's Destroy, so the list does not tell which of them was
        // called.
        void Destroy() override { m_Log.push_back("Destroy"); }

    private:
        std::vector<std::string>& m_Log;
    };
    // Writes into the outer `calls`, which is declared earlier and so outlives it; mesh calls
    // therefore appear in order among those of the other services.
    CMesh m_Mesh{calls};
    CDspDisplayServices m_Previous;
};

// A view without a device, for code that is handed a view it neither draws into nor reads beyond its size.
class CTestNullView : public CDspView {
public:
    CTestNullView() = default;
    // Sets the base class's viewport, with its origin at (0, 0), as the size that readers of the
    // view get.
    CTestNullView(std::uint32_t width, std::uint32_t height) { m_Viewport = CDspViewport{0, 0, width, height}; }
    void Release() override {}
    void BindDevice() override {}
    void SetStreamSource(std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void ResetStreamCache() override {}
    bool SetVertexDeclaration(std::int32_t) override { return false; }
    void SetIndices(std::int32_t, std::uint32_t) override {}
    void SetWorldMatrix(const CMatMatrix43&) override {}
    void SetViewport(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetScissorRect(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void EnableScissor(bool) override {}
    // False tells a caller that checks the result not to go on drawing.
    bool Begin(std::uint32_t) override { return false; }
    void End() override {}
    void DrawIndexed(std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t) override {}
    void Draw(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetRenderTarget(std::int32_t, std::uint32_t) override {}
    void SetRenderTargetRect(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                             std::uint32_t) override {}
    void SetRenderTargetViewport(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                                 std::uint32_t) override {}
    void UpdateMatrices() override {}
};

// The log of the test's scope in a fresh home folder; Lines() gives its lines as "LEVEL|module|text".
class CTestLog {
public:
    // The order matters: singletons go first, then the file system's process state, and only then
    // does the home change, so objects made under the old home are not carried into the new one.
    CTestLog() {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
        m_Home = std::make_unique<TestScopedHome>(m_Dir.Path());
    }
    // The singletons end while the test's home is still in place; the home is given up last.
    ~CTestLog() {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
        m_Home.reset();
    }

    // Reads the whole file again on each call and gives an empty list if it cannot be opened. The
    // level comes out as its index in kLevels: "[WARN][Display]: lost" becomes "2|Display|lost".
    std::vector<std::string> Lines() const {
        static const char* const kLevels[] = {"NOISE", "INFO", "WARN", "ERROR"};
        std::string text;
        // Binary mode keeps each "\r\n" as written, which the splitting below searches for.
        if (FILE* f = std::fopen((m_Dir.Path() / "Documents" / "Korvath2" / "Diag" / "log.txt").c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\r\n", start);
            // A last line without a line end runs to the end of the text; `start` then passes the
            // size and ends the loop.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 2;
            // "[LEVEL][module]: text"
            const std::size_t levelEnd = line.find(']'), moduleEnd = line.find("]: ", levelEnd + 1);
            // Drops lines not in the log's form, such as the later lines of a multi-line message.
            // With no ']' at all, levelEnd + 1 wraps to 0, a valid search start, and the npos test
            // rejects the line.
            if (line.empty() || line[0] != '[' || levelEnd == std::string::npos || moduleEnd == std::string::npos)
                continue;
            const std::string level = line.substr(1, levelEnd - 1);
            int number = 0;
            for (int i = 0; i < 4; ++i)
                if (level == kLevels[i]) number = i;
            // In "[WARN][Display]: lost" levelEnd is 5 and moduleEnd 14, so the module is the 7
            // characters from 7 and the text starts at 17.
            lines.push_back(std::to_string(number) + "|" + line.substr(levelEnd + 2, moduleEnd - levelEnd - 2) + "|" +
                            line.substr(moduleEnd + 3));
        }
        return lines;
    }

private:
    // Declared before m_Home, so the folder exists before the home points to it and outlives it.
    TestTempDir m_Dir;
    std::unique_ptr<TestScopedHome> m_Home;
};
