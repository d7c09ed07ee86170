/*
 * Builds the grass panel from fixed rectangles and routes its signals to virtual slots. The
 * constructor creates the children, lets languageChange() put in the texts and only then connects
 * the signals, so filling the widgets calls no handler. Buttons and the layer combo are connected
 * directly, while line edits go through a helper that reports both Return and a focus loss. The
 * lambdas call the slots virtually, so a signal ends in the override of a derived class.
 */
#include "EdGrassParameterWidgetBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"
#include "EdPanelKeys.h"

namespace {

// The first argument is the context under which translations are looked up; a text without a
// translation comes back as it stands.
QString TrGrassParameterWidget(const char* text) {
    return QCoreApplication::translate("CEdGrassParameterWidgetBase", text);
}

// A step of 26 with widgets 22 high leaves a gap of 4 pixels between rows.
constexpr int kRowHeight = 22;
constexpr int kRowStep = 26;
constexpr int kFirstRow = 90;

}  // namespace

CEdGrassParameterWidgetBase::CEdGrassParameterWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdGrassParameterWidgetBase"));
    setMinimumSize(350, 500);
    setFocusPolicy(Qt::NoFocus);

    m_pComboGrassLayer = EdMakeChild<QComboBox>(this, "m_pComboGrassLayer", QRect(5, 5, 340, kRowHeight));
    m_pLabelTextureFile = EdMakeChild<QLabel>(this, "m_pLabelTextureFile", QRect(5, 35, 340, kRowHeight));
    m_pTextureFile = EdMakeChild<QLineEdit>(this, "m_pTextureFile", QRect(5, 60, 300, kRowHeight));
    m_pBtnSelectTexture = EdMakeChild<QPushButton>(this, "m_pBtnSelectTexture", QRect(310, 60, 35, kRowHeight));

    int row = 0;
    // Places a label and its field in the next row and stores both in the members passed by
    // reference. T, the widget class, follows from the member's type. The first call gives y = 90,
    // the thirteenth 90 + 12 * 26 = 402.
    auto place = [this, &row]<typename T>(QLabel*& label, const char* labelName, T*& field, const char* fieldName) {
        const int y = kFirstRow + row++ * kRowStep;
        label = EdMakeChild<QLabel>(this, labelName, QRect(5, y, 185, kRowHeight));
        field = EdMakeChild<T>(this, fieldName, QRect(195, y, 150, kRowHeight));
    };
    // The order of these calls is the order of the rows; inserting one moves the later rows and
    // the wipe button down by 26.
    place(m_pLabelMaxGrassCount, "m_pLabelMaxGrassCount", m_pMaxGrassCount, "m_pMaxGrassCount");
    place(m_pLabelGrassWidth, "m_pLabelGrassWidth", m_pGrassWidth, "m_pGrassWidth");
    place(m_pLabelGrassScale, "m_pLabelGrassScale", m_pGrassHeight, "m_pGrassHeight");
    place(m_pLabelGrassHeightVariance, "m_pLabelGrassHeightVariance", m_pGrassHeightVariance,
          "m_pGrassHeightVariance");
    place(m_pLabelWindInfluenceRadius, "m_pLabelWindInfluenceRadius", m_pWindInfluenceRadius,
          "m_pWindInfluenceRadius");
    place(m_pLabelWindSpeed, "m_pLabelWindSpeed", m_pWindSpeed, "m_pWindSpeed");
    place(m_pLabelWindLuminanceModulator, "m_pLabelWindLuminanceModulator", m_pWindLuminanceModulator,
          "m_pWindLuminanceModulator");
    place(m_pLabelColorVariance, "m_pLabelColorVariance", m_pColorVariance, "m_pColorVariance");
    place(m_pLabelGrassLuminanceMin, "m_pLabelGrassLuminanceMin", m_pGrassLuminanceMin, "m_pGrassLuminanceMin");
    place(m_pLabelGrassLuminanceMax, "m_pLabelGrassLuminanceMax", m_pGrassLuminanceMax, "m_pGrassLuminanceMax");
    place(m_pLabelColorVariance_2, "m_pLabelColorVariance_2", m_pColorButton, "m_pColorButton");
    place(m_pLabelColorVariance_2_2, "m_pLabelColorVariance_2_2", m_pWeightUpper, "m_pWeightUpper");
    place(m_pLabelColorVariance_2_2_2, "m_pLabelColorVariance_2_2_2", m_pWeightLower, "m_pWeightLower");
    // row is 13 here, so the button starts at 90 + 13 * 26 + 8 = 436 and ends at 462, inside the
    // minimum height of 500.
    const int wipeY = kFirstRow + row * kRowStep + 8;
    m_pWipeGrassDensity = EdMakeChild<QPushButton>(this, "m_pWipeGrassDensity", QRect(5, wipeY, 340, 26));

    // Needs the children above, since it writes to them. It also fills the combo box, whose first
    // entry becomes current, so a derived constructor finds index 0.
    languageChange();
    resize(QSize(350, 506).expandedTo(minimumSizeHint()));

    // activated reports a choice made by the user, even of the same entry again; changing the
    // index from code does not call the slot.
    connect(m_pComboGrassLayer, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnLayerSelected(i); });
    connect(m_pBtnSelectTexture, &QPushButton::clicked, this, [this] { OnSelectTextureFile(); });
    // A call through the member pointer is still virtual, so the base slots named below end in
    // their overrides. Return followed by leaving the field runs the slot twice.
    auto relay = [this](QLineEdit* field, void (CEdGrassParameterWidgetBase::*slot)()) {
        connect(field, &QLineEdit::returnPressed, this, [this, slot] { (this->*slot)(); });
        // Qt's editingFinished stays silent when an unchanged field is left; this panel applies then too.
        auto* focusOut = new CEdFocusOutRelay(field, [this, slot] { (this->*slot)(); });
        field->installEventFilter(focusOut);
        m_Relays.push_back(focusOut);
    };
    for (QLineEdit* field : {m_pMaxGrassCount, m_pGrassWidth, m_pGrassHeight, m_pGrassHeightVariance,
                             m_pWindInfluenceRadius, m_pWindSpeed, m_pWindLuminanceModulator, m_pColorVariance,
                             m_pGrassLuminanceMin, m_pGrassLuminanceMax, m_pWeightUpper, m_pWeightLower})
        relay(field, &CEdGrassParameterWidgetBase::OnValueChanged);
    // The texture name has a slot of its own, so a derived class can tell a new texture from a
    // changed number.
    relay(m_pTextureFile, &CEdGrassParameterWidgetBase::OnTextureFileChanged);
    connect(m_pWipeGrassDensity, &QPushButton::clicked, this, [this] { OnWipeGrassDensity(); });
    connect(m_pColorButton, &QPushButton::clicked, this, [this] { OnBaseColorChanged(); });

    // A button shortcut would share Ctrl+W with the main window's Wireframe everywhere.
    installEventFilter(new CEdPanelKeys(this, QKeySequence(TrGrassParameterWidget("Ctrl+W")),
                                        [this] { m_pWipeGrassDensity->click(); }));

    QWidget* order[] = {m_pComboGrassLayer,     m_pTextureFile,         m_pBtnSelectTexture,
                        m_pMaxGrassCount,       m_pGrassWidth,          m_pGrassHeight,
                        m_pGrassHeightVariance, m_pWindInfluenceRadius, m_pWindSpeed,
                        m_pWindLuminanceModulator, m_pColorVariance,    m_pGrassLuminanceMin,
                        m_pGrassLuminanceMax,   m_pWipeGrassDensity};
    // Each call puts the second widget behind the first, so the chain is built from front to back;
    // 14 entries give 13 calls.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    EdFitTexts(*this);
}

// Runs before QWidget's destructor deletes the child fields, so they still exist here. Deleting a
// QObject also takes it off its parent and ends its work as an event filter, so none is deleted
// twice.
CEdGrassParameterWidgetBase::~CEdGrassParameterWidgetBase() {
    for (QObject* relay : m_Relays) delete relay;
}

void CEdGrassParameterWidgetBase::languageChange() {
    setWindowTitle(TrGrassParameterWidget("Grass Tool"));
    // Emptied first, so that a repeated call does not append the three names again. An entry's
    // position is the layer index given to OnLayerSelected(), so the order matters.
    m_pComboGrassLayer->clear();
    m_pComboGrassLayer->addItem(TrGrassParameterWidget("Grass Layer 1"));
    m_pComboGrassLayer->addItem(TrGrassParameterWidget("Grass Layer 2"));
    m_pComboGrassLayer->addItem(TrGrassParameterWidget("Grass Layer 3"));
    m_pLabelTextureFile->setText(TrGrassParameterWidget("Texture Filename"));
    m_pBtnSelectTexture->setText(TrGrassParameterWidget("->"));
    m_pLabelMaxGrassCount->setText(TrGrassParameterWidget("Max Grass Density per Sector"));
    m_pLabelGrassWidth->setText(TrGrassParameterWidget("Grass Width"));
    m_pLabelGrassScale->setText(TrGrassParameterWidget("Grass Height"));
    m_pLabelGrassHeightVariance->setText(TrGrassParameterWidget("Grass Height Variance"));
    m_pLabelWindInfluenceRadius->setText(TrGrassParameterWidget("Wind Influence Radius"));
    m_pLabelWindSpeed->setText(TrGrassParameterWidget("Wind Speed"));
    m_pLabelWindLuminanceModulator->setText(TrGrassParameterWidget("Wind Luminance Modulator"));
    m_pLabelColorVariance->setText(TrGrassParameterWidget("Color Variance"));
    m_pLabelGrassLuminanceMin->setText(TrGrassParameterWidget("Luminance for min density"));
    m_pLabelGrassLuminanceMax->setText(TrGrassParameterWidget("Luminance for max density"));
    m_pLabelColorVariance_2->setText(TrGrassParameterWidget("Blade Base Color"));
    m_pColorButton->setText(QString());
    m_pLabelColorVariance_2_2->setText(TrGrassParameterWidget("Color Weight Upper"));
    m_pLabelColorVariance_2_2_2->setText(TrGrassParameterWidget("Color Weight Lower"));
    m_pWipeGrassDensity->setText(TrGrassParameterWidget("Wipe Grass Density"));
    m_pWipeGrassDensity->setToolTip(TrGrassParameterWidget("clear density [ctrl+w]"));
}

// This slot and those below warn instead of being pure virtual, so the form can be created by
// itself and a handler left without an override shows up in the log.
void CEdGrassParameterWidgetBase::OnLayerSelected(int) {
    qWarning("CEdGrassParameterWidgetBase::OnLayerSelected(int): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnSelectTextureFile() {
    qWarning("CEdGrassParameterWidgetBase::OnSelectTextureFile(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnValueChanged() {
    qWarning("CEdGrassParameterWidgetBase::OnValueChanged(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnTextureFileChanged() {
    qWarning("CEdGrassParameterWidgetBase::OnTextureFileChanged(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnWipeGrassDensity() {
    qWarning("CEdGrassParameterWidgetBase::OnWipeGrassDensity(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnBaseColorChanged() {
    qWarning("CEdGrassParameterWidgetBase::OnBaseColorChanged(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnMapChanged() {
    qWarning("CEdGrassParameterWidgetBase::OnMapChanged(): Not implemented yet");
}

void CEdGrassParameterWidgetBase::OnGrassLayerParamsChanged(u32) {
    qWarning("CEdGrassParameterWidgetBase::OnGrassLayerParamsChanged(u32): Not implemented yet");
}
