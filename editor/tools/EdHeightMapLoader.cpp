/*
 * Previews a height-map picture and imports it into the current world. previewUrl only displays;
 * ApplyHeightMap loads the picture anew from its own path, so an import does not depend on an
 * earlier preview. Both go through the one image loader. The slider and the spin box mirror each
 * other, and the spin box supplies the factor for the import.
 */
#include "EdHeightMapLoader.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <memory>

#include "EdHeightMapImport.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"

namespace {
constexpr int kPreviewSide = 256;
}  // namespace

CEdHeightMapLoader::CEdHeightMapLoader() : CEdHeightMapLoaderBase(nullptr) {}

CEdHeightMapLoader::~CEdHeightMapLoader() = default;

int CEdHeightMapLoader::GetHeightFactor() const {
    return m_pSpinFactor->value();
}

// Does not loop with OnValueChanged: sliderMoved is emitted only while the user drags, so a
// setValue on the slider does not lead back here.
void CEdHeightMapLoader::OnSliderMoved(int value) {
    m_pSpinFactor->setValue(value);
}

void CEdHeightMapLoader::OnValueChanged(int value) {
    m_pSliderFactor->setValue(value);
}

void CEdHeightMapLoader::previewUrl(const QUrl& url) {
    const std::string path = EdPathBytes(url.isLocalFile() ? url.toLocalFile() : url.path());
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // The fallback directory is state shared through the file system's single instance. It is
    // saved and cleared for this one load and put back before the result is tested, so a failed
    // load restores it too.
    const std::string fallback = files.GetFallbackDirectory();
    files.ClearFallbackDirectory();
    std::unique_ptr<CEdImage> picture = m_ImageLoader.Load(path);
    files.SetFallbackDirectoryPath(fallback);
    // A picture that fails to load leaves the previous preview and size text standing.
    if (!picture) return;
    const int width = int(picture->GetWidth()), height = int(picture->GetHeight());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps one 32-bit QRgb per pixel, which is what allows a scan line to be
        // written as an array of QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture->GetPixel(uint32_t(x), uint32_t(y));
            line[x] = qRgb(p[0], p[1], p[2]);
        }
    }
    // Shows the loaded picture's own size, taken before the scaling below, since that is the size
    // the import compares with the map.
    m_pLabelSize->setText(QStringLiteral("Size: ") + QString::number(width) + QStringLiteral(" x ") +
                          QString::number(height));
    m_pHeightMapPreview->setPixmap(QPixmap::fromImage(
        image.scaled(kPreviewSide, kPreviewSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// Returns without a message when the picture does not load or no world is open; the box below
// appears only when the import itself refuses.
void CEdHeightMapLoader::ApplyHeightMap(const std::string& path) {
    std::unique_ptr<CEdImage> picture = m_ImageLoader.Load(path);
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!picture || !world) return;
    std::unique_ptr<CEdUndoRedoModifyTerrain> entry = EdImportHeightMap(*picture, GetHeightFactor(), *world);
    // Null means no height was changed, so there is nothing to mark as outdated and nothing to
    // undo.
    if (!entry) {
        CEdPrompt::Information(this, QStringLiteral("Error"),
                               QStringLiteral("Heightmap size doesn't fit worldmap size!"));
        return;
    }
    EdUndoRedoAccess::MarkAviaticOutdated();
    // The entry was given only the old heights, so the picture can be freed before the entry is
    // handed over.
    picture.reset();
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
}
