#include "EdHeightMapLoader.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <memory>

#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"

namespace {
constexpr int kPreviewSide = 256;
}  // namespace

CEdHeightMapLoader::CEdHeightMapLoader() : CEdHeightMapLoaderBase(nullptr) {}

CEdHeightMapLoader::~CEdHeightMapLoader() = default;

int CEdHeightMapLoader::GetHeightFactor() const {
    return m_pSpinFactor->value();
}

void CEdHeightMapLoader::OnSliderMoved(int value) {
    m_pSpinFactor->setValue(value);
}

void CEdHeightMapLoader::OnValueChanged(int value) {
    m_pSliderFactor->setValue(value);
}

void CEdHeightMapLoader::previewUrl(const QUrl& url) {
    const std::string path = EdBytes(url.isLocalFile() ? url.toLocalFile() : url.path());
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    const std::string fallback = files.GetFallbackDirectory();
    files.ClearFallbackDirectory();
    std::unique_ptr<CEdImage> picture = m_ImageLoader.Load(path);
    files.SetFallbackDirectoryPath(fallback);
    if (!picture) return;
    const int width = int(picture->GetWidth()), height = int(picture->GetHeight());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture->GetPixel(uint32_t(x), uint32_t(y));
            line[x] = qRgb(p[0], p[1], p[2]);
        }
    }
    m_pLabelSize->setText(QStringLiteral("Size: ") + QString::number(width) + QStringLiteral(" x ") +
                          QString::number(height));
    m_pHeightMapPreview->setPixmap(QPixmap::fromImage(
        image.scaled(kPreviewSide, kPreviewSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void CEdHeightMapLoader::ApplyHeightMap(const std::string& path) {
    std::unique_ptr<CEdImage> picture = m_ImageLoader.Load(path);
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!picture || !world) return;
    const uint32_t sizeX = world->GetWorldSizeX(), sizeZ = world->GetWorldSizeY();
    const CGeoHeightField& heights = world->GetHeightField();
    if (picture->GetWidth() != sizeX || picture->GetHeight() != sizeZ || heights.IsEmpty()) {
        CEdPrompt::Information(this, QStringLiteral("Error"),
                               QStringLiteral("Heightmap size doesn't fit worldmap size!"));
        return;
    }
    auto entry = std::make_unique<CEdUndoRedoModifyTerrain>("Undo load heighmap");
    const int factor = GetHeightFactor();
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    for (uint32_t c = 0; c < sizeX; ++c) {
        for (uint32_t r = 0; r < sizeZ; ++r) {
            const uint32_t z = sizeZ - 1 - r;
            entry->AddHeight(uint16_t(c), uint16_t(z), heights.GetSample(c, z), 0);
            const int red = picture->GetPixel(c, r)[0];
            grid.SetHeight(CMatVector2(float(c), float(z)), float(factor * red) * 0.01f);
        }
    }
    world->Commit(grid);
    EdUndoRedoAccess::MarkAviaticOutdated();
    picture.reset();
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
}
