/*
 * Builds the weather tool's controls in the constructor, at fixed pixel positions and without
 * texts, and then has languageChange fill in every caption, title and tool tip. Small local tables
 * of references to the pointer members drive the repeated groups, so one loop creates the widgets
 * and stores them in the class. Only after the texts and the initial slider values are set are the
 * buttons and colour sliders connected, so building the form triggers none of the slots. The
 * connections call virtual methods, so an override in a derived class handles the click or the
 * slider move, while the bodies here just log a warning.
 */
#include "EdWeatherToolBase.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// A free function has no tr() of its own, so the context is spelled out. It has to stay equal to
// the context in the translation files, or the lookup falls back to the English source text.
QString TrWeatherTool(const char* text) {
    return QCoreApplication::translate("CEdWeatherToolBase", text);
}

// The maximum is fixed at 100, so callers choose only the lower end, the start value and the
// distance between the ticks.
QSlider* MakeSlider(QWidget* parent, const char* name, const QRect& geometry, int minimum, int value,
                    int tickInterval) {
    auto* slider = EdMakeChild<QSlider>(parent, name, geometry);
    slider->setOrientation(Qt::Horizontal);
    // The range has to come before the value: a new QSlider runs from 0 to 99, so a start value of
    // 100 set first would be cut to 99.
    slider->setRange(minimum, 100);
    slider->setValue(value);
    slider->setSingleStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(tickInterval);
    return slider;
}

QLabel* MakeSwatch(QWidget* parent, const char* name, const QRect& geometry) {
    auto* swatch = EdMakeChild<QLabel>(parent, name, geometry);
    swatch->setFrameShape(QFrame::Box);
    // A plain label leaves its background to the parent. With this flag Qt fills it from the
    // label's own palette, which is what lets a palette colour show as a swatch.
    swatch->setAutoFillBackground(true);
    return swatch;
}

}  // namespace

// The order of steps matters: widgets first, then texts, then size, then connections. Each later
// step uses pointers that the earlier ones have set.
CEdWeatherToolBase::CEdWeatherToolBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdWeatherToolBase"));

    m_pSectionTab = EdMakeChild<QTabWidget>(this, "m_pSectionTab", QRect(5, 5, 568, 505));
    // The pages are added in the order Basic, Lighting, Clouds with empty titles. languageChange
    // names them by index 0, 1 and 2, so a page inserted here shifts the titles there.
    m_pTabBasic = EdMakeChild<QWidget>(m_pSectionTab, "tab");
    m_pSectionTab->addTab(m_pTabBasic, QString());
    m_pTabLighting = EdMakeChild<QWidget>(m_pSectionTab, "TabPage");
    m_pSectionTab->addTab(m_pTabLighting, QString());
    m_pTabClouds = EdMakeChild<QWidget>(m_pSectionTab, "TabPage_2");
    m_pSectionTab->addTab(m_pTabClouds, QString());

    // "Basic": three colour groups of three sliders and a swatch each.
    struct SColorGroup {
        // The references are bound to the pointer members of the form, so assigning to row.group
        // or row.swatch in the loop sets the member itself. The sliders use pointers to pointers
        // because C++ has no arrays of references.
        QGroupBox*& group;
        const char* groupName;
        QRect geometry;
        QSlider** sliders[3];
        const char* sliderNames[3];
        QLabel*& swatch;
        const char* swatchName;
        // Start value shared by the three sliders of the group, on their scale of 1 to 100.
        int initial;
    };
    // The row order is also the first index of kColorLabelNames and m_ColorLabels, so a row that
    // is moved here needs its label names moved with it.
    SColorGroup colorGroups[] = {
        {m_pAlbedoGroup, "m_pAlbedoGroup", QRect(5, 5, 272, 120),
         {&m_pAlbedoRed, &m_pAlbedoGreen, &m_pAlbedoBlue},
         {"m_pAlbedoRed", "m_pAlbedoGreen", "m_pAlbedoBlue"}, m_pAllbedoColorField, "m_pAllbedoColorField", 30},
        {m_pAircolorGroup, "m_pAircolorGroup", QRect(283, 5, 272, 120),
         {&m_pAircolorRed, &m_pAircolorGreen, &m_pAircolorBlue},
         {"m_pAircolorRed", "m_pAircolorGreen", "m_pAircolorBlue"}, m_pAircolorField, "m_pAircolorField", 100},
        {m_pFogcolorGroup, "m_pFogcolorGroup", QRect(5, 131, 272, 120),
         {&m_pFogcolorRed, &m_pFogcolorGreen, &m_pFogcolorBlue},
         {"m_pFogcolorRed", "m_pFogcolorGreen", "m_pFogcolorBlue"}, m_pFogcolorField, "m_pFogcolorField", 100},
    };
    static constexpr const char* kColorLabelNames[3][3] = {
        {"m_pLabelAlbedoRed", "m_pLabelAlbedoGreen", "m_pLabelAlbedoBlue"},
        {"m_pLabelAircolorRed", "m_pLabelAircolorGreen", "m_pLabelAircolorBlue"},
        {"m_pLabelFogcolorRed", "m_pLabelFogcolorGreen", "m_pLabelFogcolorBlue"}};
    for (int g = 0; g < 3; ++g) {
        SColorGroup& row = colorGroups[g];
        row.group = EdMakeChild<QGroupBox>(m_pTabBasic, row.groupName, row.geometry);
        for (int c = 0; c < 3; ++c) {
            // Gives rows at y = 22, 52 and 82. A slider is 26 high, so 4 pixels stay free between
            // two rows and the last one ends at 108, inside the group's height of 120.
            const int y = 22 + c * 30;
            // The colour sliders start at 1, not 0, so no component read from them can be zero.
            m_ColorLabels[g][c] = EdMakeChild<QLabel>(row.group, kColorLabelNames[g][c], QRect(8, y, 40, 22));
            *row.sliders[c] = MakeSlider(row.group, row.sliderNames[c], QRect(50, y, 150, 26), 1, row.initial, 10);
        }
        row.swatch = MakeSwatch(row.group, row.swatchName, QRect(210, 24, 52, 82));
    }

    // Takes the member pointers by reference and fills them in. The rows sit in the right column
    // below the air colour group, which ends at y = 125, and the calls place them 28 pixels apart.
    auto captionRow = [this](const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit, int y) {
        label = EdMakeCaptionLabel(m_pTabBasic, labelName, QRect(289, y, 150, 20));
        edit = EdMakeChild<QLineEdit>(m_pTabBasic, editName, QRect(445, y, 80, 20));
    };
    captionRow("m_pLabelAtmoDensity", m_pLabelAtmoDensity, "m_pAtmoDensity", m_pAtmoDensity, 140);
    captionRow("m_pLabelExposureAdjust", m_pLabelExposureAdjust, "m_pExposureAdjust", m_pExposureAdjust, 168);
    captionRow("m_pLabelFog", m_pLabelFog, "m_pFog", m_pFog, 196);

    m_pLabelFogBlueshift = EdMakeCaptionLabel(m_pTabBasic, "m_pLabelFogBlueshift", QRect(5, 262, 150, 20));
    m_pLabelWater = EdMakeChild<QLabel>(m_pTabBasic, "m_pLabelWater", QRect(5, 290, 40, 22));
    // Unlike the colour sliders this one reaches 0. It starts at 100, the end beside the "dust"
    // label, and the tick interval of 50 marks both ends and the middle.
    m_pFogBlueshift = MakeSlider(m_pTabBasic, "m_pFogBlueshift", QRect(48, 288, 440, 26), 0, 100, 50);
    m_pLabelDust = EdMakeChild<QLabel>(m_pTabBasic, "m_pLabelDust", QRect(495, 290, 40, 22));

    m_pFogWarningLabel = EdMakeChild<QLabel>(m_pTabBasic, "m_pFogWarningLabel", QRect(5, 330, 300, 70));
    m_pFogWarningLabel->setFrameShape(QFrame::Box);
    // The warning text carries bold tags, so the format is set outright instead of leaving Qt to
    // detect it.
    m_pFogWarningLabel->setTextFormat(Qt::RichText);
    // Rich text ignores the text's line breaks: the label wraps instead.
    m_pFogWarningLabel->setWordWrap(true);

    // "Lighting": four groups of a day and a night edit.
    struct SModifierGroup {
        // As with the colour groups, these references let the loop below write straight into the
        // members.
        QGroupBox*& group;
        const char* groupName;
        QLineEdit*& day;
        const char* dayName;
        QLineEdit*& night;
        const char* nightName;
    };
    SModifierGroup modifierGroups[] = {
        {m_pSkyModifierGroup, "m_pSkyModifierGroup", m_pSkyModifierDay, "m_pSkyModifierDay", m_pSkyModifierNight,
         "m_pSkyModifierNight"},
        {m_pAmbientModifierGroup, "m_pAmbientModifierGroup", m_pAmbientModifierDay, "m_pAmbientModifierDay",
         m_pAmbientModifierNight, "m_pAmbientModifierNight"},
        {m_pDirectModifierGroup, "m_pDirectModifierGroup", m_pDirectModifierDay, "m_pDirectModifierDay",
         m_pDirectModifierNight, "m_pDirectModifierNight"},
        {m_pExposureTargetGroup, "m_pExposureTargetGroup", m_pExposureTargetDay, "m_pExposureTargetDay",
         m_pExposureTargetNight, "m_pExposureTargetNight"},
    };
    for (int g = 0; g < 4; ++g) {
        SModifierGroup& row = modifierGroups[g];
        // Lays the four groups out in two columns: g = 0 to 3 gives (5, 5), (283, 5), (5, 105) and
        // (283, 105). The remainder picks the column and the quotient the row; a height of 92
        // leaves 8 pixels between the rows.
        const QRect geometry((g % 2) * 278 + 5, (g / 2) * 100 + 5, 272, 92);
        row.group = EdMakeChild<QGroupBox>(m_pTabLighting, row.groupName, geometry);
        // The object names of the day and night labels repeat in all four groups, so a search by
        // name from the form is ambiguous. m_DayNightLabels keeps each label reachable by group.
        m_DayNightLabels[g][0] = EdMakeCaptionLabel(row.group, "m_pLabelDay", QRect(10, 28, 60, 20));
        row.day = EdMakeChild<QLineEdit>(row.group, row.dayName, QRect(76, 28, 90, 20));
        m_DayNightLabels[g][1] = EdMakeCaptionLabel(row.group, "m_pLabelNight", QRect(10, 56, 60, 20));
        row.night = EdMakeChild<QLineEdit>(row.group, row.nightName, QRect(76, 56, 90, 20));
    }

    // "Clouds": the layer pages stay empty here; the tool puts one layer panel on each.
    m_pLabelAmbientInfluence = EdMakeCaptionLabel(m_pTabClouds, "m_pLabelAmbientInfluence", QRect(5, 8, 120, 20));
    m_pCloudsAmbientInfluence = EdMakeChild<QLineEdit>(m_pTabClouds, "m_pCloudsAmbientInfluence", QRect(131, 8, 80, 20));
    m_pTabLayer = EdMakeChild<QTabWidget>(m_pTabClouds, "m_pTabLayer", QRect(5, 36, 550, 430));
    // Addresses of the four page members, so the loop can fill them by index. The tab index equals
    // the layer index, which CreateCloudPanels and the "Layer %1" titles rely on.
    QWidget** layers[] = {&m_pLayer1, &m_pLayer2, &m_pLayer3, &m_pLayer4};
    static constexpr const char* kLayerNames[] = {"m_pLayer1", "m_pLayer2", "m_pLayer3", "m_pLayer4"};
    for (int i = 0; i < 4; ++i) {
        *layers[i] = EdMakeChild<QWidget>(m_pTabLayer, kLayerNames[i]);
        m_pTabLayer->addTab(*layers[i], QString());
    }

    m_pLoad = EdMakeChild<QPushButton>(this, "m_pLoad", QRect(5, 518, 100, 28));
    m_pSave = EdMakeChild<QPushButton>(this, "m_pSave", QRect(110, 518, 100, 28));
    m_pUndo = EdMakeChild<QPushButton>(this, "m_pUndo", QRect(215, 518, 70, 28));
    m_pRedo = EdMakeChild<QPushButton>(this, "m_pRedo", QRect(290, 518, 70, 28));
    m_pDefault = EdMakeChild<QPushButton>(this, "m_pDefault", QRect(365, 518, 100, 28));
    m_pPreview = EdMakeChild<QPushButton>(this, "m_pPreview", QRect(470, 518, 103, 28));

    // Needs every widget to exist, since it dereferences them without checks. Called from a
    // constructor, it runs this class's version even if a derived class overrides it.
    languageChange();
    // The form has no layout of its own, so QWidget's minimum size hint is invalid (-1 by -1) and
    // expandedTo keeps 578 by 553. That covers the button row, which ends at x = 573 and y = 546.
    resize(QSize(578, 553).expandedTo(minimumSizeHint()));
    setMinimumSize(578, 553);

    // The lambda drops the signal's checked argument and calls through the virtual table. Passing
    // this as the context ends the connection when the form is destroyed.
    connect(m_pPreview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_pUndo, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(m_pRedo, &QPushButton::clicked, this, [this] { OnRedo(); });
    connect(m_pDefault, &QPushButton::clicked, this, [this] { OnDefault(); });
    // Setting a slider from code also emits valueChanged when the value differs, so OnColorChange
    // runs for more than user moves. The fog blueshift slider is left out because it belongs to no
    // colour swatch.
    for (QSlider* slider : {m_pAircolorRed, m_pAircolorGreen, m_pAircolorBlue, m_pFogcolorRed, m_pFogcolorGreen,
                            m_pFogcolorBlue, m_pAlbedoRed, m_pAlbedoGreen, m_pAlbedoBlue})
        connect(slider, &QSlider::valueChanged, this, [this](int value) { OnColorChange(value); });
    EdFitTexts(*this);
}

CEdWeatherToolBase::~CEdWeatherToolBase() = default;

// Can run again at any time after construction: it replaces captions, titles and tool tips but
// leaves slider positions and the text of the edits alone.
void CEdWeatherToolBase::languageChange() {
    setWindowTitle(TrWeatherTool("Weather Tool"));
    m_pSectionTab->setTabText(0, TrWeatherTool("Basic"));
    m_pSectionTab->setTabText(1, TrWeatherTool("Lighting"));
    m_pSectionTab->setTabText(2, TrWeatherTool("Clouds"));

    m_pAlbedoGroup->setTitle(TrWeatherTool("Overall ground color (added to sky color)"));
    m_pAlbedoGroup->setToolTip(
        TrWeatherTool("Use to tint the sky color in a similar color to the ground. Yellow for desert "
                      "maps, green for forrest map, full values for snow maps."));
    m_pAircolorGroup->setTitle(TrWeatherTool("Air color"));
    m_pAircolorGroup->setToolTip(
        TrWeatherTool("Color of the sky particles, white gives you a blue sky with the default settings"));
    m_pFogcolorGroup->setTitle(TrWeatherTool("Fog color"));
    static constexpr const char* kComponents[3] = {"red", "green", "blue"};
    // Group by group, index 0 to 2 is red, green, blue, the same order in which the constructor
    // stored the labels.
    for (auto& group : m_ColorLabels)
        for (int c = 0; c < 3; ++c) group[c]->setText(TrWeatherTool(kComponents[c]));

    const QString heightTip = TrWeatherTool("0.5 - 0.7 high mountain, 1.0 sea level, 1.0 - 10.0 weird");
    m_pLabelAtmoDensity->setText(TrWeatherTool("Density of atmosphere"));
    m_pLabelAtmoDensity->setToolTip(heightTip);
    m_pLabelExposureAdjust->setText(TrWeatherTool("Exposure adjust"));
    m_pLabelExposureAdjust->setToolTip(
        TrWeatherTool("Compensate glow, values under 1.0 darken the scene, 1.0 is neutral, 0.71 is default"));
    // The English text is the lookup key of its translation, so even the double and trailing
    // blanks count: a changed blank here loses the translated string.
    m_pExposureAdjust->setToolTip(
        TrWeatherTool("Brightness modifier to compensate glow,  1 is neutral,  0.71 is default "));
    m_pLabelFog->setText(TrWeatherTool("Fog density"));
    m_pLabelFog->setToolTip(
        TrWeatherTool("0.3 high mountain, 1.0 clear sky, 3.0 hazy sky, 10.0 - 12.0 foggy"));
    m_pLabelFogBlueshift->setText(TrWeatherTool("Fog blueshift"));
    m_pLabelFogBlueshift->setToolTip(
        TrWeatherTool("Dust does scatter light, so in the distance it gets a blue tint. Water fog "
                      "is color neutral in the distance."));
    m_pLabelWater->setText(TrWeatherTool("water"));
    m_pLabelDust->setText(TrWeatherTool("dust"));
    m_pFogWarningLabel->setText(TrWeatherTool(
        "<b>Fog rendering is disabled, \nyou won't see the full effect \nof the fog settings.</b>"));

    m_pSkyModifierGroup->setTitle(TrWeatherTool("Sky brightness modifier"));
    m_pSkyModifierGroup->setToolTip(TrWeatherTool(
        "Modifies the brightness of the sky, clouds, celestial bodies, does not affect 3d objects "));
    m_pAmbientModifierGroup->setTitle(TrWeatherTool("Ambient light modifier"));
    m_pAmbientModifierGroup->setToolTip(
        TrWeatherTool("Modifies brightness of the indirect illumination of the terrain and 3d "
                      "objects caused the sky and clouds as light source, default = 1"));
    m_pDirectModifierGroup->setTitle(TrWeatherTool("Direct light modifier"));
    m_pDirectModifierGroup->setToolTip(
        TrWeatherTool("Modifies brightness of the direct illumination of the terrain and 3d "
                      "objects caused by celestial bodies and point light sources"));
    m_pExposureTargetGroup->setTitle(TrWeatherTool("Exposure Target"));
    m_pExposureTargetGroup->setToolTip(
        TrWeatherTool("Average screen brightness the auto exposer tries to reach, values "
                      "between 0.5 - 2.0 are allowed."));
    for (auto& group : m_DayNightLabels) {
        group[0]->setText(TrWeatherTool("Day"));
        group[1]->setText(TrWeatherTool("Night"));
    }

    m_pLabelAmbientInfluence->setText(TrWeatherTool("Ambient influence"));
    m_pLabelAmbientInfluence->setToolTip(heightTip);
    // The number is put in after the translation, so one entry serves all four tabs and a
    // translator can move the placeholder. Index 0 becomes "Layer 1".
    for (int i = 0; i < 4; ++i) m_pTabLayer->setTabText(i, TrWeatherTool("Layer %1").arg(i + 1));

    m_pLoad->setText(TrWeatherTool("Load from XML"));
    m_pSave->setText(TrWeatherTool("Save to XML"));
    m_pUndo->setText(TrWeatherTool("Undo"));
    m_pRedo->setText(TrWeatherTool("Redo"));
    m_pDefault->setText(TrWeatherTool("Default"));
    m_pPreview->setText(TrWeatherTool("Preview"));
}

// No control of the form is connected to this slot, so it runs only when called or connected from
// elsewhere. Like the slots below it has a body instead of being pure virtual, which lets the form
// be created by itself.
void CEdWeatherToolBase::OnFogSettingsChanged(bool) {
    qWarning("CEdWeatherToolBase::OnFogSettingsChanged(bool): Not implemented yet");
}

void CEdWeatherToolBase::OnPreview() {
    qWarning("CEdWeatherToolBase::OnPreview(): Not implemented yet");
}

void CEdWeatherToolBase::OnSave() {
    qWarning("CEdWeatherToolBase::OnSave(): Not implemented yet");
}

// Shared by all nine colour sliders. The value does not tell which one moved, so an override has
// to read the sliders it needs.
void CEdWeatherToolBase::OnColorChange(int) {
    qWarning("CEdWeatherToolBase::OnColorChange(int): Not implemented yet");
}

void CEdWeatherToolBase::OnLoad() {
    qWarning("CEdWeatherToolBase::OnLoad(): Not implemented yet");
}

// The form never disables the Undo and Redo buttons, so unless a derived class does, an override
// must expect clicks when there is nothing to undo or redo.
void CEdWeatherToolBase::OnUndo() {
    qWarning("CEdWeatherToolBase::OnUndo(): Not implemented yet");
}

void CEdWeatherToolBase::OnRedo() {
    qWarning("CEdWeatherToolBase::OnRedo(): Not implemented yet");
}

void CEdWeatherToolBase::OnDefault() {
    qWarning("CEdWeatherToolBase::OnDefault(): Not implemented yet");
}
