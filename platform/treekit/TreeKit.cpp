/*
 * Creates trees that work from the kit's one settings object, so flip, billboard and camera
 * changes reach existing trees too, and error text is read from there.
 */
#include "TreeKit.h"

#include <cmath>

#include "TreeKitTree.h"

namespace {

class CTreeKit final : public ITreeKit {
public:
    std::unique_ptr<ITreeKitTree> CreateTree() override { return std::make_unique<CTreeKitTree>(m_Settings); }
    void SetTextureFlip(bool flip) override { m_Settings.textureFlip = flip; }
    void SetDropToBillboard(bool drop) override { m_Settings.dropToBillboard = drop; }
    void SetCamera(const float position[3], const float direction[3]) override {
        for (int i = 0; i < 3; ++i) {
            // NaN or infinity becomes 0 per component, keeping it out of the distance and
            // orientation arithmetic.
            m_Settings.cameraPosition[i] = std::isfinite(position[i]) ? position[i] : 0.0f;
            m_Settings.cameraDirection[i] = std::isfinite(direction[i]) ? direction[i] : 0.0f;
        }
    }
    const std::string& GetCurrentError() const override { return m_Settings.error; }

private:
    STreeKitSettings m_Settings;
};

}  // namespace

std::unique_ptr<ITreeKit> CreateTreeKit() { return std::make_unique<CTreeKit>(); }
