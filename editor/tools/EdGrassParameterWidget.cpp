/*
 * Edits one grass layer through a working copy, m_Layer. OnLayerSelected() fills the copy from the
 * map, the fields from the copy, and prepares a fresh undo entry. The edit handlers change the
 * copy and hand it to ApplyLayer(), which writes it to the layer the combo box stands on. Copy and
 * combo index must therefore belong together, so a new map and an outside change of the shown
 * layer both go back through OnLayerSelected().
 */
#include "EdGrassParameterWidget.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "EdFormKit.h"
#include "EdIntValidator.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "FsFileSystem.h"
#include "GdWorld.h"
#include "MyQDoubleValidator.h"
#include "SignalHandler.h"
#include "VisGrass.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1 / 255

QString FloatText(float value) {
    return QString::number(double(value), 'g', 6);
}

// toFloat() reads the C locale, so "1.5" gives 1.5, while "1,5", an empty field or other
// unreadable text gives 0.
float ReadFloat(const QLineEdit& field) {
    bool ok = false;
    const float value = field.text().trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

// Decimal only; text that is empty, negative or too large for 32 bits counts as 0.
uint32_t ReadCount(const QLineEdit& field) {
    bool ok = false;
    const uint32_t value = field.text().trimmed().toUInt(&ok, 10);
    return ok ? value : 0u;
}

// The record's component as a colour byte, truncated; components outside 0 … 1 stay at the ends.
int ColourByte(float component) {
    return std::clamp(int(component * 255.0f), 0, 255);
}

}  // namespace

CEdGrassParameterWidget::CEdGrassParameterWidget(QWidget* parent) : CEdGrassParameterWidgetBase(parent) {
    m_pMaxGrassCount->setValidator(new CEdIntValidator(0, 128, m_pMaxGrassCount));
    struct SRange {
        QLineEdit* field;
        double top;
    };
    // The wind luminance modulator, the colour variance and the two colour weights get no
    // validator, so there ReadFloat() alone decides what a text is worth.
    for (const SRange& r : {SRange{m_pGrassWidth, 10.0}, SRange{m_pGrassHeight, 10.0},
                            SRange{m_pGrassHeightVariance, 1.0}, SRange{m_pWindInfluenceRadius, 5.0},
                            SRange{m_pWindSpeed, 10.0}, SRange{m_pGrassLuminanceMin, 1.0},
                            SRange{m_pGrassLuminanceMax, 1.0}})
        r.field->setValidator(new CMyQDoubleValidator(0.0, r.top, 3, r.field));
    // The base constructor has left the combo box on its first entry, so copy and combo agree from
    // the start.
    OnLayerSelected(0);
    connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigGrassLayerParamsChanged, this,
            &CEdGrassParameterWidget::OnGrassLayerParamsChanged);
}

CEdGrassParameterWidget::~CEdGrassParameterWidget() = default;

// A bad index leaves copy, fields and pending entry alone. The sign is tested first, since the
// cast would turn -1 into 4294967295. Without a map the previous copy is shown again.
void CEdGrassParameterWidget::OnLayerSelected(int layer) {
    if (layer < 0 || uint32_t(layer) >= CGdGrass::kLayerCount) return;
    if (CGdWorld* world = EdUndoRedoAccess::World()) m_Layer = world->GetGrass().GetLayer(uint32_t(layer));
    // setText() causes neither returnPressed nor a focus loss, so filling the fields applies
    // nothing.
    m_pTextureFile->setText(EdText(m_Layer.BladeTextureFilename));
    m_pMaxGrassCount->setText(QString::number(m_Layer.MaxGrassCount));
    m_pGrassWidth->setText(FloatText(m_Layer.Width));
    m_pGrassHeight->setText(FloatText(m_Layer.HeightScale));
    m_pGrassHeightVariance->setText(FloatText(m_Layer.HeightVariance));
    m_pWindInfluenceRadius->setText(FloatText(m_Layer.WindWobbelRadius));
    m_pWindSpeed->setText(FloatText(m_Layer.WindWobbelSpeed));
    m_pWindLuminanceModulator->setText(FloatText(m_Layer.WindLuminanceModulator));
    m_pColorVariance->setText(FloatText(m_Layer.ColorVariance));
    m_pGrassLuminanceMin->setText(FloatText(m_Layer.LuminanceFactorMin));
    m_pGrassLuminanceMax->setText(FloatText(m_Layer.LuminanceFactorMax));
    m_pWeightUpper->setText(FloatText(m_Layer.BladeColorWeightUpper));
    m_pWeightLower->setText(FloatText(m_Layer.BladeColorWeightLower));
    const CMatVector3& c = m_Layer.BladeColor;
    ShowColor(QColor(ColourByte(c.x), ColourByte(c.y), ColourByte(c.z)));
    // An entry made for the layer shown before was never pushed: nothing was edited since.
    m_Pending = std::make_unique<CEdUndoRedoGrass>("Undo grass modifications");
}

// Without a map or a valid combo index nothing is written, and the pending entry is kept for a
// later edit.
void CEdGrassParameterWidget::ApplyLayer(bool reloadTexture) {
    const int index = m_pComboGrassLayer->currentIndex();
    CGdWorld* world = EdUndoRedoAccess::World();
    if (!world || index < 0 || uint32_t(index) >= CGdGrass::kLayerCount) return;
    const uint32_t layer = uint32_t(index);
    // StoreLayer() has to run before SetLayer() below, while the map still holds the record to go
    // back to. Moving the entry out leaves m_Pending null, so the following edits skip this block
    // until OnLayerSelected() makes a new one.
    if (m_Pending) {
        m_Pending->StoreLayer(layer);
        CEdUndoRedoManager::GetInstance().Push(std::move(m_Pending));
    }
    world->GetGrass().SetLayer(m_Layer, layer);
    if (IVisGrass* visual = IVisGrass::Find()) {
        if (reloadTexture) visual->RebuildLayer(layer);
        visual->RefreshLayers();
    }
}

// Reads all number fields again, whichever one was edited, so unreadable text in any of them puts
// 0 into the record. Texture name and blade colour keep their values in the copy.
void CEdGrassParameterWidget::OnValueChanged() {
    m_Layer.MaxGrassCount = ReadCount(*m_pMaxGrassCount);
    m_Layer.Width = ReadFloat(*m_pGrassWidth);
    m_Layer.HeightScale = ReadFloat(*m_pGrassHeight);
    m_Layer.HeightVariance = ReadFloat(*m_pGrassHeightVariance);
    m_Layer.WindWobbelRadius = ReadFloat(*m_pWindInfluenceRadius);
    m_Layer.WindWobbelSpeed = ReadFloat(*m_pWindSpeed);
    m_Layer.WindLuminanceModulator = ReadFloat(*m_pWindLuminanceModulator);
    m_Layer.ColorVariance = ReadFloat(*m_pColorVariance);
    m_Layer.LuminanceFactorMin = ReadFloat(*m_pGrassLuminanceMin);
    m_Layer.LuminanceFactorMax = ReadFloat(*m_pGrassLuminanceMax);
    m_Layer.BladeColorWeightUpper = ReadFloat(*m_pWeightUpper);
    m_Layer.BladeColorWeightLower = ReadFloat(*m_pWeightLower);
    ApplyLayer(false);
}

void CEdGrassParameterWidget::OnTextureFileChanged() {
    m_Layer.BladeTextureFilename = EdBytes(m_pTextureFile->text());
    ApplyLayer(true);
}

void CEdGrassParameterWidget::OnSelectTextureFile() {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // Set for the time of the dialog only; clearing it before the checks below keeps it from
    // outliving the early return.
    files.SetFallbackDirectory();
    const QString path = CEdPrompt::GetOpenFileName(this, tr("Enter Filename"), QStringLiteral("base/"),
                                                    QStringLiteral("*.*"), QStringLiteral("Select Texture File"));
    files.ClearFallbackDirectory();
    // Texture names are relative to the data roots, which all lie below a "redist/" folder.
    const QString marker = QStringLiteral("redist/");
    // Keeps what follows the first marker: "D:/game/redist/base/grass.dds" becomes
    // "base/grass.dds". A path without the marker, an empty one included, changes nothing.
    const qsizetype at = path.indexOf(marker);
    if (at < 0) return;
    m_pTextureFile->setText(path.mid(at + marker.size()));
    // Text set from code fires none of the field's slots, so the edit is applied by hand.
    OnTextureFileChanged();
}

void CEdGrassParameterWidget::OnBaseColorChanged() {
    CEdPrompt::SColorRequest request;
    request.parent = this;
    request.initial = QColor(Qt::white);
    const std::optional<QColor> chosen = CEdPrompt::Get().GetColor(request);
    if (!chosen || !chosen->isValid()) return;
    ShowColor(*chosen);
    m_Layer.BladeColor = CMatVector3(float(chosen->red()) * kByteToUnit, float(chosen->green()) * kByteToUnit,
                                     float(chosen->blue()) * kByteToUnit);
    ApplyLayer(false);
}

void CEdGrassParameterWidget::OnWipeGrassDensity() {
    const int index = m_pComboGrassLayer->currentIndex();
    CGdWorld* world = EdUndoRedoAccess::World();
    if (!world || index < 0 || uint32_t(index) >= CGdGrass::kLayerCount) return;
    // Acts on the map directly and not through ApplyLayer(), so m_Layer and the pending entry stay
    // as they are.
    world->GetGrass().WipeDensity(uint32_t(index));
    CEdUndoRedoManager::GetInstance().NoteUnrecordedChange();
    if (IVisGrass* visual = IVisGrass::Find()) visual->RefreshLayers();
}

void CEdGrassParameterWidget::OnMapChanged() {
    OnLayerSelected(m_pComboGrassLayer->currentIndex());
}

// Other layers are ignored. Reloading the shown one also replaces the pending entry, so the next
// edit starts a new undo step.
void CEdGrassParameterWidget::OnGrassLayerParamsChanged(u32 layer) {
    if (int(layer) == m_pComboGrassLayer->currentIndex()) OnLayerSelected(int(layer));
}

void CEdGrassParameterWidget::ShowColor(const QColor& colour) {
    EdSetBackground(*m_pColorButton, colour);
}
