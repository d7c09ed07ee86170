/*
 * Lets the user edit the running weather: controls are filled from a weather record, read back
 * into one and handed to the visualisation. FromVisWeather and ToVisWeather are the two
 * directions, both driven by the same tables of sliders and edits, so a control added to a table
 * works both ways. Preview and Default put the applied weather into a history, newest first,
 * through which Undo and Redo move a cursor. Loading and saving go through the visualisation,
 * which holds the weather in effect; the controls take effect only on Preview.
 */
#include "EdWeatherTool.h"

#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSlider>
#include <exception>

#include "EdFileName.h"
#include "EdGameWidget.h"
#include "EdPrompt.h"
#include "EdSessionData.h"
#include "EdText.h"
#include "EdWeatherTexture.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "MyQDoubleValidator.h"
#include "VisLitConfig.h"
#include "VisMain.h"
#include "XmlFile.h"

namespace {

// Looked up on each call, since the view or its visualisation may not exist; the callers below
// then do nothing.
CVisMain* CentralVisMain() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->GetVisMain() : nullptr;
}

// Sliders show hundredths of the single-precision value, truncated toward zero; the product is taken
// without rounding it back to single precision, so 0.29 shows as 28.
int SliderFromValue(float value) {
    return static_cast<int>(static_cast<double>(value) * 100.0);
}
float ValueFromSlider(const QSlider& slider) {
    // Inverse of the scale above: slider 28 gives 0.28.
    return static_cast<float>(slider.value() * 0.01);
}

void SetSwatch(QLabel& swatch, const QSlider& red, const QSlider& green, const QSlider& blue) {
    // 100 gives 254, not 255: the factor is the single-precision 2.55 (a little less) and the product is
    // truncated.
    auto component = [](const QSlider& slider) {
        return static_cast<int>(static_cast<double>(slider.value()) * static_cast<double>(2.55f));
    };
    QPalette palette = swatch.palette();
    palette.setColor(QPalette::Window, QColor(component(red), component(green), component(blue)));
    swatch.setPalette(palette);
    // A label does not paint its window colour by itself; without this the swatch would stay
    // unchanged.
    swatch.setAutoFillBackground(true);
}

const QString kXmlFilter = QStringLiteral("XML (*.xml)");

}  // namespace

// --- CEdWeatherToolView

void CEdWeatherToolView::GetWeather(SVisLitWeather& weather) const {
    // Without a visualisation the record keeps what the caller put in.
    if (CVisMain* vis = CentralVisMain()) vis->GetWeather(weather);
}

void CEdWeatherToolView::SetWeather(const SVisLitWeather& weather) {
    if (CVisMain* vis = CentralVisMain()) vis->SetWeather(weather);
}

void CEdWeatherToolView::LoadLitEnvironment(const std::string& weatherFile) {
    if (CVisMain* vis = CentralVisMain()) vis->LoadLitEnvironment(weatherFile);
}

bool CEdWeatherToolView::WriteLitConfig(const std::string& path) {
    CVisMain* vis = CentralVisMain();
    // False also when there is no visualisation to write.
    return vis && vis->WriteLitConfig(path);
}

// --- CEdWeatherTool

CEdWeatherTool::CEdWeatherTool(QWidget* parent, IEdWeatherVisualisation* visualisation, CEdSessionData* session)
    : CEdWeatherToolBase(parent), m_pVisualisation(visualisation ? visualisation : &m_View) {
    // The validators limit typing to these ranges and two decimals; texts set from code are not
    // checked.
    m_pAtmoDensity->setValidator(new CMyQDoubleValidator(0.0, 10.0, 2, m_pAtmoDensity));
    m_pFog->setValidator(new CMyQDoubleValidator(0.0, 12.0, 2, m_pFog));
    m_pExposureAdjust->setValidator(new CMyQDoubleValidator(0.5, 2.0, 2, m_pExposureAdjust));
    // Comes before FromVisWeather, which also passes the cloud values on to the controls.
    CreateCloudPanels();

    SVisLitWeather weather;
    m_pVisualisation->GetWeather(weather);
    FromVisWeather(weather);
    // Kept unchanged for OnDefault. It is not put into the history, which stays empty until the
    // first Preview or Default.
    m_StartWeather = std::make_unique<SVisLitWeather>(weather);

    // A session passed in wins over the central view's. With neither, the warning label is left as
    // the form made it and no signal is connected.
    if (!session) {
        if (CEdGameWidget* view = CEdGameWidget::GetInstance()) session = &view->GetSessionData();
    }
    if (session) {
        m_pFogWarningLabel->setVisible(!session->GetFogDisplay());
        connect(session, &CEdSessionData::Sig_FogDisplayChanged, this, &CEdWeatherTool::OnFogSettingsChanged);
    }
}

CEdWeatherTool::~CEdWeatherTool() = default;

std::size_t CEdWeatherTool::GetHistorySize() const {
    return m_History.size();
}

namespace {

// The slider controls and the record's colour components they show.
struct SSliderField {
    QSlider* CEdWeatherToolBase::*slider;
    CMatVector3 SVisLitEnviroment::*vector;  // null: the scalar below
    // Used only together with a vector: 0, 1 and 2 are red, green and blue.
    int component;
    float SVisLitEnviroment::*scalar;
};

// The line edits and the record's values they show.
struct SEditField {
    QLineEdit* CEdWeatherToolBase::*edit;
    float SVisLitEnviroment::*field;  // null: the weather's own exposure adjust
};

}  // namespace

// Friend-free access to the form's protected members through pointers to members of a derived class.
struct CEdWeatherToolFields : CEdWeatherToolBase {
    // Naming a protected member through the derived class satisfies the access check, while the
    // resulting pointer still has the type of a CEdWeatherToolBase member and so can be applied to
    // the tool itself. The table is built once, on the first call.
    static const std::vector<SSliderField>& Sliders() {
        static const std::vector<SSliderField> rows = {
            {&CEdWeatherToolFields::m_pAircolorRed, &SVisLitEnviroment::airColor, 0, nullptr},
            {&CEdWeatherToolFields::m_pAircolorGreen, &SVisLitEnviroment::airColor, 1, nullptr},
            {&CEdWeatherToolFields::m_pAircolorBlue, &SVisLitEnviroment::airColor, 2, nullptr},
            {&CEdWeatherToolFields::m_pFogcolorRed, &SVisLitEnviroment::fogColor, 0, nullptr},
            {&CEdWeatherToolFields::m_pFogcolorGreen, &SVisLitEnviroment::fogColor, 1, nullptr},
            {&CEdWeatherToolFields::m_pFogcolorBlue, &SVisLitEnviroment::fogColor, 2, nullptr},
            {&CEdWeatherToolFields::m_pAlbedoRed, &SVisLitEnviroment::albedo, 0, nullptr},
            {&CEdWeatherToolFields::m_pAlbedoGreen, &SVisLitEnviroment::albedo, 1, nullptr},
            {&CEdWeatherToolFields::m_pAlbedoBlue, &SVisLitEnviroment::albedo, 2, nullptr},
            {&CEdWeatherToolFields::m_pFogBlueshift, nullptr, 0, &SVisLitEnviroment::fogBlueShift},
        };
        return rows;
    }
    // Works like Sliders(). The row with the null field stands for exposureAdjust, which lies in
    // the weather record and not in its environment.
    static const std::vector<SEditField>& Edits() {
        static const std::vector<SEditField> rows = {
            {&CEdWeatherToolFields::m_pAtmoDensity, &SVisLitEnviroment::density},
            {&CEdWeatherToolFields::m_pFog, &SVisLitEnviroment::fogConcentration},
            {&CEdWeatherToolFields::m_pExposureAdjust, nullptr},
            {&CEdWeatherToolFields::m_pSkyModifierDay, &SVisLitEnviroment::daySkyModifier},
            {&CEdWeatherToolFields::m_pSkyModifierNight, &SVisLitEnviroment::nightSkyModifier},
            {&CEdWeatherToolFields::m_pAmbientModifierDay, &SVisLitEnviroment::dayAmbientModifier},
            {&CEdWeatherToolFields::m_pAmbientModifierNight, &SVisLitEnviroment::nightAmbientModifier},
            {&CEdWeatherToolFields::m_pDirectModifierDay, &SVisLitEnviroment::dayDirectModifier},
            {&CEdWeatherToolFields::m_pDirectModifierNight, &SVisLitEnviroment::nightDirectModifier},
            {&CEdWeatherToolFields::m_pExposureTargetDay, &SVisLitEnviroment::dayExposureTarget},
            {&CEdWeatherToolFields::m_pExposureTargetNight, &SVisLitEnviroment::nightExposureTarget},
        };
        return rows;
    }
};

// Changes the controls only; neither the visualisation nor the history is touched, so it can also
// follow a load.
void CEdWeatherTool::FromVisWeather(const SVisLitWeather& weather) {
    const SVisLitEnviroment& e = weather.environment;
    for (const SSliderField& row : CEdWeatherToolFields::Sliders()) {
        const float value = row.vector ? (e.*row.vector)[row.component] : e.*row.scalar;
        (this->*row.slider)->setValue(SliderFromValue(value));
    }
    for (const SEditField& row : CEdWeatherToolFields::Edits()) {
        const float value = row.field ? e.*row.field : weather.exposureAdjust;
        (this->*row.edit)->setText(EdWeatherNumberText(value));
    }
    CloudsFromVisWeather(weather);
    // A slider set to the value it already has emits no change signal, so the swatches are painted
    // explicitly.
    OnColorChange(0);
}

// Overwrites only the values that have a control. The caller should pass a record that is already
// filled, so that the rest keeps its meaning.
void CEdWeatherTool::ToVisWeather(SVisLitWeather& weather) const {
    SVisLitEnviroment& e = weather.environment;
    for (const SSliderField& row : CEdWeatherToolFields::Sliders()) {
        const float value = ValueFromSlider(*(this->*row.slider));
        if (row.vector)
            (e.*row.vector)[row.component] = value;
        else
            e.*row.scalar = value;
    }
    for (const SEditField& row : CEdWeatherToolFields::Edits()) {
        // An edit whose text is no number yields 0.
        const float value = EdWeatherNumberValue((this->*row.edit)->text());
        if (row.field)
            e.*row.field = value;
        else
            weather.exposureAdjust = value;
    }
    CloudsToVisWeather(weather);
}

void CEdWeatherTool::ApplyWeather(const SVisLitWeather& weather) {
    FromVisWeather(weather);
    // The visualisation gets the record itself and not the controls' reading of it, so values are
    // not cut to the sliders' hundredths.
    m_pVisualisation->SetWeather(weather);
}

void CEdWeatherTool::PushHistory(const SVisLitWeather& weather) {
    // Entries in front of the cursor are newer ones that were undone; a new weather drops them.
    // With C, B, A and the cursor on B, pushing D leaves D, B, A.
    m_History.erase(m_History.begin(), m_History.begin() + static_cast<std::ptrdiff_t>(m_HistoryCursor));
    m_History.insert(m_History.begin(), weather);
    // The newest entry is at the front, so cutting the end drops the oldest.
    if (m_History.size() > kHistorySize) m_History.resize(kHistorySize);
    m_HistoryCursor = 0;
}

void CEdWeatherTool::OnFogSettingsChanged(bool on) {
    // The label warns while the fog display is off, hence the negation.
    m_pFogWarningLabel->setVisible(!on);
}

// The slider value passed in is ignored; all three swatches are recomputed from their sliders.
void CEdWeatherTool::OnColorChange(int) {
    SetSwatch(*m_pAircolorField, *m_pAircolorRed, *m_pAircolorGreen, *m_pAircolorBlue);
    SetSwatch(*m_pFogcolorField, *m_pFogcolorRed, *m_pFogcolorGreen, *m_pFogcolorBlue);
    SetSwatch(*m_pAllbedoColorField, *m_pAlbedoRed, *m_pAlbedoGreen, *m_pAlbedoBlue);
}

void CEdWeatherTool::OnPreview() {
    SVisLitWeather weather;
    // Starting from the current weather keeps the values that no control shows.
    m_pVisualisation->GetWeather(weather);
    ToVisWeather(weather);
    m_pVisualisation->SetWeather(weather);
    PushHistory(weather);
}

void CEdWeatherTool::OnUndo() {
    // Older entries have higher indices. The last one has nothing behind it, so a history of one
    // entry cannot be undone.
    if (m_History.empty() || m_HistoryCursor + 1 >= m_History.size()) return;
    ++m_HistoryCursor;
    ApplyWeather(m_History[m_HistoryCursor]);
}

void CEdWeatherTool::OnRedo() {
    // Index 0 is the newest entry, with nothing to redo beyond it.
    if (m_History.empty() || m_HistoryCursor == 0) return;
    --m_HistoryCursor;
    ApplyWeather(m_History[m_HistoryCursor]);
}

void CEdWeatherTool::OnDefault() {
    // A copy: the history may be what the start environment is applied from.
    const SVisLitWeather start = *m_StartWeather;
    ApplyWeather(start);
    // Being pushed like a preview, the return to the start weather can itself be undone.
    PushHistory(start);
}

void CEdWeatherTool::OnLoad() {
    const QString path = CEdPrompt::GetOpenFileName(this, QString(), QString(), kXmlFilter);
    if (path.isEmpty()) return;
    const std::string file = EdExistingPathBytes(path);
    bool valid = false;
    try {
        // The file is parsed once just to test it, before the visualisation is asked to load it;
        // an exception counts as invalid.
        valid = CXmlFile(file).IsLoaded();
    } catch (const std::exception&) {
        valid = false;
    }
    if (!valid) {
        // A bad file is the user's choice, not a broken program: warn and keep everything as it is.
        CEdPrompt::Warning(nullptr, QStringLiteral("Error"),
                           QStringLiteral("CEdWeatherTool::OnLoad : Weather file is NOT valid!"));
        return;
    }
    m_pVisualisation->LoadLitEnvironment(file);
    SVisLitWeather weather;
    // The controls are filled from what the visualisation holds after loading, not from the file.
    // The history is left alone.
    m_pVisualisation->GetWeather(weather);
    FromVisWeather(weather);
}

void CEdWeatherTool::OnSave() {
    QString path;
    // Asks again as long as the path is refused; an empty path means the user cancelled. A name
    // without suffix is checked with the ".xml" it may get below.
    do {
        path = CEdPrompt::GetSaveFileName(this, QString(), QString(), kXmlFilter);
        if (path.isEmpty()) return;
    } while (EdRefusePath(nullptr, QStringLiteral("Error"), path,
                          QFileInfo(path).suffix().isEmpty() ? QStringLiteral(".xml") : QString()));
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // An existing file is taken under the exact name chosen: if "storm" exists it is overwritten
    // as "storm", otherwise the name becomes "storm.xml". Declining to overwrite ends the save.
    if (files.FileExists(EdPathBytes(path))) {
        if (!EdAskOverwrite(this, path)) return;
    } else if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".xml");
        // The longer name may be taken even though the chosen one was free.
        if (files.FileExists(EdPathBytes(path)) && !EdAskOverwrite(this, path)) return;
    }
    // Converted only now, because the suffix may have been added above.
    const std::string file = EdPathBytes(path);
    try {
        // The visualisation writes its sections into an existing document: start one that holds only the
        // declaration.
        CFsFileTextOutput output(file);
        output.Write(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"));
    } catch (const std::exception& error) {
        // If the new document cannot be started, the save stops before the visualisation writes to
        // it.
        CEdPrompt::Warning(nullptr, QStringLiteral("Error"), EdText(std::string(error.what())));
        return;
    }
    // The output object went out of scope with the try block, so it no longer exists when the
    // visualisation works on the same file.
    m_pVisualisation->WriteLitConfig(file);
}
