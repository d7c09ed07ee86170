/*
 * Builds the settings form from hand-placed widgets and turns their signals into calls of virtual
 * slots. The constructor first makes the widgets, then lets languageChange fill in the texts, and
 * connects the sliders and buttons last. Each connection goes through a lambda that calls the slot
 * on this object, so a derived class only overrides the slot and connects nothing itself. The slot
 * bodies here just log a warning.
 */
#include "ViewConfigBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// Looks the text up under the fixed context "CViewConfigBase", so translations must be filed under
// that name; without a translation Qt returns the English text itself.
QString TrViewConfig(const char* text) {
    return QCoreApplication::translate("CViewConfigBase", text);
}

// With the groups at x = 5, a width of 240 leaves 5 pixels free on the right of the 250 pixel
// form.
constexpr int kGroupWidth = 240;

// `y` is measured in the form, while whatever is placed in the group uses the group's own
// coordinates.
QGroupBox* MakeGroup(QWidget* parent, const char* name, int y, int height) {
    auto* group = EdMakeChild<QGroupBox>(parent, name, QRect(5, y, kGroupWidth, height));
    group->setFlat(true);
    return group;
}

// The slider reports whole steps from 0 to `maximum`; any scaling is up to the slot that receives
// the value. A new slider stands at 0 and Qt emits valueChanged only on a real change, so setting
// 0 on it calls no slot.
QSlider* MakeSlider(QGroupBox* group, const char* name, int maximum) {
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setGeometry(10, 22, 170, 20);
    slider->setRange(0, maximum);
    slider->setSingleStep(1);
    return slider;
}

// Starts 5 pixels after the slider's right end (10 + 170 = 180) and ends at 235, inside the 240
// wide group. The font is copied, changed and set again because a widget's font cannot be altered
// in place.
QLabel* MakeValueLabel(QGroupBox* group, const char* name) {
    auto* label = EdMakeChild<QLabel>(group, name, QRect(185, 22, 50, 20));
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

}  // namespace

CViewConfigBase::CViewConfigBase(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CViewConfigBase"));
    setMinimumSize(250, 350);

    // The four slider groups: group, slider (0 to maximum) and its bold value label.
    const struct {
        // Pointers to members let one loop create the widgets and store them in the matching
        // fields.
        QGroupBox* CViewConfigBase::*group;
        QSlider* CViewConfigBase::*slider;
        QLabel* CViewConfigBase::*label;
        const char* names[3];
        // Each row starts 5 pixels below the end of the one before: 5 + 50 gives 60, 115 + 50
        // gives 170. A changed height therefore means moving every later row and the two quality
        // groups.
        int y, height, maximum;
    } rows[] = {
        {&CViewConfigBase::m_GroupDayTime, &CViewConfigBase::m_pSliderDaytime, &CViewConfigBase::m_pLabelTime,
         {"m_GroupDayTime", "m_pSliderDaytime", "m_pLabelTime"}, 5, 50, 95},
        {&CViewConfigBase::m_GroupMaxDistance, &CViewConfigBase::m_pSliderMaxDistance,
         &CViewConfigBase::m_pLabelMaxDistance,
         {"m_GroupMaxDistance", "m_pSliderMaxDistance", "m_pLabelMaxDistance"}, 60, 50, 9999},
        {&CViewConfigBase::m_GroupMinScreenArea, &CViewConfigBase::m_pSliderMinScreenArea,
         &CViewConfigBase::m_pLabelMinScreenArea,
         {"m_GroupMinScreenArea", "m_pSliderMinScreenArea", "m_pLabelMinScreenArea"}, 115, 50, 10},
        {&CViewConfigBase::m_GroupTextureSizeBias, &CViewConfigBase::m_pSliderTextureSizeBias,
         &CViewConfigBase::m_pLabelTextureSizeBias,
         {"m_GroupTextureSizeBias", "m_pSliderTextureSizeBias", "m_pLabelTextureSizeBias"}, 170, 75, 8},
    };
    for (const auto& row : rows) {
        QGroupBox* group = this->*row.group = MakeGroup(this, row.names[0], row.y, row.height);
        this->*row.slider = MakeSlider(group, row.names[1], row.maximum);
        this->*row.label = MakeValueLabel(group, row.names[2]);
    }
    // The extra button is why this group is 75 high, not 50: the slider ends at 42 and the button
    // runs from 46 to 70.
    m_pButtonApply = EdMakeChild<QPushButton>(m_GroupTextureSizeBias, "m_pButtonApply", QRect(10, 46, 220, 24));

    m_pGroupWaterQuality = MakeGroup(this, "m_pGroupWaterQuality", 250, 52);
    m_pWaterQuality = EdMakeChild<QComboBox>(m_pGroupWaterQuality, "m_pWaterQuality", QRect(10, 22, 140, 24));
    m_pButtonSetWaterQuality =
        EdMakeChild<QPushButton>(m_pGroupWaterQuality, "m_pButtonSetWaterQuality", QRect(160, 22, 70, 24));

    m_pGroupShadowMapQquality = MakeGroup(this, "m_pGroupShadowMapQquality", 305, 52);
    m_pShadowMapQuality =
        EdMakeChild<QComboBox>(m_pGroupShadowMapQquality, "m_pShadowMapQuality", QRect(10, 22, 140, 24));
    m_pButtonSetShadowmapQuality =
        EdMakeChild<QPushButton>(m_pGroupShadowMapQquality, "m_pButtonSetShadowmapQuality", QRect(160, 22, 70, 24));

    // Needs all the widgets above, since it uses them without null checks. Called from a
    // constructor, it runs this class's version even when a derived class overrides it.
    languageChange();
    // The last group ends at 305 + 52 = 357, so a height of 362 keeps the 5 pixel margin at the
    // bottom.
    resize(QSize(250, 362).expandedTo(minimumSizeHint()));

    // The virtual call is resolved when the signal arrives, so a slider moved in a derived
    // constructor already reaches the derived slot.
    connect(m_pSliderDaytime, &QSlider::valueChanged, this, [this](int v) { OnDaytimeChanged(v); });
    connect(m_pSliderMaxDistance, &QSlider::valueChanged, this, [this](int v) { OnMaxDistanceChanged(v); });
    connect(m_pSliderTextureSizeBias, &QSlider::valueChanged, this, [this](int v) { OnTextureSizeBiasChanged(v); });
    connect(m_pSliderMinScreenArea, &QSlider::valueChanged, this, [this](int v) { OnMinScreenAreaChanged(v); });
    connect(m_pButtonApply, &QPushButton::clicked, this, [this] { OnApplyTextureSizeBias(); });
    connect(m_pButtonSetShadowmapQuality, &QPushButton::clicked, this, [this] { OnShadowMapQualitySet(); });
    connect(m_pButtonSetWaterQuality, &QPushButton::clicked, this, [this] { OnWaterQualitySet(); });
    EdFitTexts(*this);
}

CViewConfigBase::~CViewConfigBase() = default;

void CViewConfigBase::languageChange() {
    setWindowTitle(TrViewConfig("Configure View Settings"));
    m_GroupDayTime->setTitle(TrViewConfig("Set Daytime"));
    m_pLabelTime->setText(TrViewConfig("12"));
    m_GroupMaxDistance->setTitle(TrViewConfig("Set Max Distance"));
    m_pLabelMaxDistance->setText(TrViewConfig("200"));
    m_GroupMinScreenArea->setTitle(TrViewConfig("Set Min Screen Area"));
    m_pLabelMinScreenArea->setText(TrViewConfig("0.1"));
    m_GroupTextureSizeBias->setTitle(TrViewConfig("Set Texture Size Bias"));
    m_pLabelTextureSizeBias->setText(TrViewConfig("-2.0"));
    m_pButtonApply->setText(TrViewConfig("Apply Texture Size Bias"));
    m_pGroupWaterQuality->setTitle(TrViewConfig("Water Quality"));
    // Emptied first, so that a repeated call does not double the entries; the first one added then
    // becomes the current one.
    m_pWaterQuality->clear();
    m_pWaterQuality->addItem(TrViewConfig("Plain"));
    m_pWaterQuality->addItem(TrViewConfig("Bump&Reflection"));
    m_pButtonSetWaterQuality->setText(TrViewConfig("Set"));
    m_pGroupShadowMapQquality->setTitle(TrViewConfig("Shadow Map Quality"));
    m_pShadowMapQuality->clear();
    m_pShadowMapQuality->addItem(TrViewConfig("simple"));
    m_pShadowMapQuality->addItem(TrViewConfig("partially smooth"));
    m_pShadowMapQuality->addItem(TrViewConfig("smooth"));
    m_pButtonSetShadowmapQuality->setText(TrViewConfig("Set"));
}

void CViewConfigBase::OnDaytimeChanged(int) { qWarning("CViewConfigBase::OnDaytimeChanged(int): Not implemented yet"); }
void CViewConfigBase::OnMaxDistanceChanged(int) {
    qWarning("CViewConfigBase::OnMaxDistanceChanged(int): Not implemented yet");
}
void CViewConfigBase::OnTextureSizeBiasChanged(int) {
    qWarning("CViewConfigBase::OnTextureSizeBiasChanged(int): Not implemented yet");
}
void CViewConfigBase::OnApplyTextureSizeBias() {
    qWarning("CViewConfigBase::OnApplyTextureSizeBias(): Not implemented yet");
}
void CViewConfigBase::OnMinScreenAreaChanged(int) {
    qWarning("CViewConfigBase::OnMinScreenAreaChanged(int): Not implemented yet");
}
void CViewConfigBase::OnWaterQualitySet() { qWarning("CViewConfigBase::OnWaterQualitySet(): Not implemented yet"); }
void CViewConfigBase::OnShadowMapQualitySet() {
    qWarning("CViewConfigBase::OnShadowMapQualitySet(): Not implemented yet");
}
// No widget of this form triggers this slot; it has to be called or connected from outside.
void CViewConfigBase::OnMapChanged() { qWarning("CViewConfigBase::OnMapChanged(): Not implemented yet"); }
