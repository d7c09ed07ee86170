/*
 * Writes the map's height field as a grey PNG in two passes over the samples: the first finds the
 * highest one, the second scales by it and fills a texture, which is then saved to m_FileName.
 * Reset() locks the close button, and both ends of Export() unlock it again.
 */
#include "EdHeightMapExport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "BaseStreamException.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "EdGameWidget.h"
#include "EdText.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"

namespace {

constexpr unsigned kResumedFrameRate = 25;

void SetViewFrameRate(unsigned rate) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetFrameRate(rate);
}

QString Fixed3(double value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

CEdHeightMapExport::CEdHeightMapExport(QWidget* parent) : CEdHeightMapExportBase(parent) {}

CEdHeightMapExport::~CEdHeightMapExport() = default;

void CEdHeightMapExport::Reset() {
    m_pBtnClose->setEnabled(false);
    m_pStatus->clear();
    m_pProgress->reset();
    // With minimum and maximum both 0, Qt draws a busy bar until Export() sets the real range.
    m_pProgress->setMaximum(0);
    for (QLineEdit* field : {m_pMeterX, m_pMeterZ, m_pGridX, m_pGridZ, m_pMaxHeight}) field->clear();
}

void CEdHeightMapExport::Export() {
    Reset();
    const QString running = QStringLiteral("Exporting heightmap...");
    m_pStatus->setText(running);
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    const CGeoHeightField* heights = world ? &world->GetHeightField() : nullptr;
    if (!heights || heights->IsEmpty()) {
        m_pStatus->setText(running + QStringLiteral(" failed"));
        m_pBtnClose->setEnabled(true);
        return;
    }
    const uint32_t sizeX = world->GetWorldSizeX(), sizeZ = world->GetWorldSizeY();
    m_pMeterX->setText(Fixed3(world->GetWorldSizeXMeter()));
    m_pMeterZ->setText(Fixed3(world->GetWorldSizeYMeter()));
    m_pGridX->setText(QString::number(sizeX));
    m_pGridZ->setText(QString::number(sizeZ));
    m_pMaxHeight->setText(QStringLiteral("n/a"));
    // Each pass adds one step per column: with 256 columns the first ends at 256 and the second at
    // 512.
    m_pProgress->setMaximum(int(2 * sizeX));
    m_pProgress->setValue(0);

    // Starts at 0, so on a map with no sample above 0 it stays 0; the scale below is then 0 too,
    // which avoids dividing by zero.
    float highest = 0.0f;
    for (uint32_t x = 0; x < sizeX; ++x) {
        for (uint32_t z = 0; z < sizeZ; ++z) {
            const float h = heights->GetSample(x, z);
            if (h > highest) highest = h;
        }
        m_pProgress->setValue(int(x + 1));
        QApplication::processEvents();
    }
    m_pMaxHeight->setText(Fixed3(highest));
    const float scale = highest != 0.0f ? float(1.0 / double(highest)) : 0.0f;

    SetViewFrameRate(0);
    auto texture = std::make_unique<CDspStdSysMemTexture>(sizeX, sizeZ, DSP_FMT_X8R8G8B8);
    QString outcome = running + QStringLiteral(" done.");
    SDspTextureLock lock;
    // The loops below write sizeX by sizeZ pixels without further checks, so the locked area must
    // be at least that large.
    if (!texture->Lock(lock) || !lock.bits || lock.width < sizeX || lock.height < sizeZ) {
        outcome = running + QStringLiteral(" failed");
    } else {
        auto* bytes = static_cast<uint8_t*>(lock.bits);
        for (uint32_t x = 0; x < sizeX; ++x) {
            for (uint32_t z = 0; z < sizeZ; ++z) {
                // With a highest sample of 50 the scale is 0.02, so a height of 25 gives 127.5,
                // cut to grey 127.
                const uint32_t v = uint32_t(int32_t(heights->GetSample(x, z) * scale * 255.0f)) & 0xFFu;
                // Rows are flipped: with 4 of them, z = 0 lands in row 3 and z = 3 in row 0. The
                // pitch, in bytes, may exceed sizeX * 4.
                auto* pixel = reinterpret_cast<uint32_t*>(bytes + size_t(sizeZ - 1 - z) * lock.pitch) + x;
                *pixel = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
            m_pProgress->setValue(int(sizeX + x + 1));
        }
        texture->Unlock();
        try {
            texture->SaveToFile(m_FileName, DSP_IFF_PNG, false);
        } catch (const CBaseStreamException& e) {
            // A target that cannot be written must not end the editor with the map unsaved.
            outcome = running + QStringLiteral(" failed: ") + EdText(e.GetMessage());
        }
    }
    // Reached after a save, a failed lock and a caught stream exception alike, so the view does
    // not stay at rate 0.
    SetViewFrameRate(kResumedFrameRate);
    texture.reset();
    m_pStatus->setText(outcome);
    m_pBtnClose->setEnabled(true);
}
