/*
 * Connects the controls of the view settings panel to a replaceable target. Slider handlers turn
 * integer steps into engine values, update the labels and pass the values to the target; the
 * texture size bias waits in its label until it is applied. Unless another target is installed,
 * calls go to the central view, which is looked up afresh each time.
 */
#include "ViewConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "BaseAssert.h"
#include "EdGameWidget.h"
#include "EdSessionData.h"
#include "VisMain.h"
#include "VisTime.h"

namespace {

// Holds no pointer to the view, so it can exist before the view does and after it is gone. Without
// a view the setters do nothing.
class CEdCentralViewSettings : public IEdViewSettingsTarget {
public:
    void SetClockTime(float t) override {
        if (CVisTime* clock = CVisTime::GetInstance()) clock->SetTime(t);
    }
    void SetDayTime(float t) override {
        if (CVisMain* vis = Vis()) vis->SetDayTime(t);
    }
    void SetFilterDistance(float d) override {
        if (CVisMain* vis = Vis()) vis->SetFilterDistance(d);
    }
    void SetMinScreenArea(float a) override {
        if (CVisMain* vis = Vis()) vis->SetMinScreenArea(a);
    }
    float GetTextureSizeBias() const override {
        const CVisMain* vis = Vis();
        // This fallback corresponds to slider step 0: (−2 + 2) * 4 = 0.
        return vis ? vis->GetTextureSizeBias() : -2.0f;
    }
    void SetTextureSizeBias(float b) override {
        if (CVisMain* vis = Vis()) vis->SetTextureSizeBias(b);
    }
    CEdSessionData* GetSessionData() const override {
        CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? &view->GetSessionData() : nullptr;
    }

private:
    static CVisMain* Vis() {
        const CEdGameWidget* view = CEdGameWidget::GetInstance();
        return view ? view->GetVisMain() : nullptr;
    }
};

CEdCentralViewSettings s_Central;
IEdViewSettingsTarget* s_Installed = nullptr;

IEdViewSettingsTarget& Target() { return IEdViewSettingsTarget::Get(); }

}  // namespace

IEdViewSettingsTarget& IEdViewSettingsTarget::Get() { return s_Installed ? *s_Installed : s_Central; }

// Null brings the central view back. The caller keeps ownership of the target and must keep it
// alive while installed; the returned pointer lets it restore the previous one.
IEdViewSettingsTarget* IEdViewSettingsTarget::Install(IEdViewSettingsTarget* target) {
    IEdViewSettingsTarget* previous = s_Installed;
    s_Installed = target;
    return previous;
}

CViewConfig::CViewConfig(QWidget* parent) : CViewConfigBase(parent) {
    const float bias = Target().GetTextureSizeBias();
    m_pLabelTextureSizeBias->setText(QString::number(double(bias), 'g', 6));
    // Inverse of the formula in OnTextureSizeBiasChanged: a bias of −0.5 gives step 6. A bias
    // between two quarter steps is truncated to a whole step.
    m_pSliderTextureSizeBias->setValue(int((bias + 2.0f) * 4.0f));
    m_pSliderDaytime->setValue(40);
    m_pSliderMaxDistance->setValue(2000);
    m_pSliderMinScreenArea->setValue(1);
}

CViewConfig::~CViewConfig() = default;

// One step is a quarter of an hour: 43 gives 10 hours and 45 minutes, shown as "10:45". Only zero
// minutes need padding, as the other values have two digits.
void CViewConfig::OnDaytimeChanged(int value) {
    const int hours = value / 4;
    const int minutes = (value % 4) * 15;
    m_pLabelTime->setText(QString::number(hours) + QStringLiteral(":") +
                          (minutes == 0 ? QStringLiteral("00") : QString::number(minutes)));
    // The factors are 1/60 and 1/24, so the time becomes a fraction of a day: 10:45 is about
    // 0.448.
    const float fraction = (float(hours) + float(minutes) * 0.016666666f) * 0.041666668f;
    Target().SetClockTime(fraction);
    Target().SetDayTime(fraction);
}

void CViewConfig::OnMaxDistanceChanged(int value) {
    // Integer division drops the last digit, so 2000 to 2009 all give 200.
    const int distance = value / 10;
    Target().SetFilterDistance(float(distance));
    m_pLabelMaxDistance->setText(QString::number(distance));
}

void CViewConfig::OnMinScreenAreaChanged(int value) {
    const float area = float(value) * 0.001f;
    Target().SetMinScreenArea(area);
    m_pLabelMinScreenArea->setText(QString::number(double(area), 'g', 6));
}

// Changes only the label; the target gets nothing until OnApplyTextureSizeBias. Step 6 shows −0.5.
void CViewConfig::OnTextureSizeBiasChanged(int value) {
    m_pLabelTextureSizeBias->setText(QString::number(double(float(value) * 0.25f - 2.0f), 'g', 6));
}

// The label text is the pending value. Quarter steps survive the trip through six-digit text
// exactly.
void CViewConfig::OnApplyTextureSizeBias() { Target().SetTextureSizeBias(m_pLabelTextureSizeBias->text().toFloat()); }

// Sends the current slider positions to the target again by calling the handlers directly, since
// unmoved sliders emit no change. The texture size bias is left out.
void CViewConfig::OnMapChanged() {
    OnMaxDistanceChanged(m_pSliderMaxDistance->value());
    OnDaytimeChanged(m_pSliderDaytime->value());
    OnMinScreenAreaChanged(m_pSliderMinScreenArea->value());
}

void CViewConfig::OnWaterQualitySet() {
    // With no item selected the index is −1, which becomes 255 here and so fails the range check
    // below.
    const auto item = uint8_t(m_pWaterQuality->currentIndex());
    if (item > 2)
        AssertFailedMsg(".\\ViewConfig.cpp", 0, "CViewConfig::OnWaterQualitySet",
                        "CViewConfig::OnWaterQualitySet(): recieved invalid current item#");
    if (CEdSessionData* session = Target().GetSessionData()) session->SetWaterQuality(item);
}

void CViewConfig::OnShadowMapQualitySet() {
    const auto item = uint8_t(m_pShadowMapQuality->currentIndex());
    // Four filters are valid here, 0 to 3, one more than for water quality.
    if (item > 3)
        AssertFailedMsg(".\\ViewConfig.cpp", 0, "CViewConfig::OnShadowMapQualitySet",
                        "CViewConfig::OnShadowMapQualitySet(): recieved invalid current item#");
    if (CEdSessionData* session = Target().GetSessionData()) session->SetShadowMapFilter(item);
}

void CViewConfig::SyncQualityCombos() {
    const CEdSessionData* session = Target().GetSessionData();
    // Without a session the combo boxes keep their present selection.
    if (!session) return;
    m_pWaterQuality->setCurrentIndex(session->GetWaterQuality());
    m_pShadowMapQuality->setCurrentIndex(session->GetShadowMapFilter());
}
