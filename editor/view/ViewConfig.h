#pragma once

#include <cstdint>

#include "ViewConfigBase.h"

class CEdSessionData;

// Where the view settings panel writes: the open map's visualisation and clock, the user configuration and
// the central view's session data. The default reaches them through CEdGameWidget::GetInstance and
// CVisTime::GetInstance (calls without a map or clock do nothing); tests install their own.
class IEdViewSettingsTarget {
public:
    virtual ~IEdViewSettingsTarget() = default;
    virtual void SetClockTime(float dayFraction) = 0;
    virtual void SetDayTime(float dayFraction) = 0;
    virtual void SetFilterDistance(float distance) = 0;
    virtual void SetMinScreenArea(float area) = 0;
    // −2 without a map.
    virtual float GetTextureSizeBias() const = 0;
    virtual void SetTextureSizeBias(float bias) = 0;
    // Null without a central view.
    virtual CEdSessionData* GetSessionData() const = 0;

    // The installed target, else the default one.
    static IEdViewSettingsTarget& Get();
    // Makes `target` the one Get answers (null: the default again) and returns the previous one; not owned.
    static IEdViewSettingsTarget* Install(IEdViewSettingsTarget* target);
};

// The dock panel "Configure View Settings": day time, draw distance and minimum screen area go to the open
// map at once (and again after every map change), the texture size bias only through its Apply button, the
// two quality levels through their "Set" buttons into the session data. Keeps no state beyond its widgets.
// GUI thread only.
class CViewConfig : public CViewConfigBase {
    Q_OBJECT
public:
    // Shows the stored bias and sets the sliders, whose handlers apply the start values to the open map.
    explicit CViewConfig(QWidget* parent = nullptr);
    ~CViewConfig() override;

    // The quality lists take the session data's levels.
    void SyncQualityCombos();

public slots:
    void OnDaytimeChanged(int value) override;
    void OnMaxDistanceChanged(int value) override;
    void OnTextureSizeBiasChanged(int value) override;
    void OnApplyTextureSizeBias() override;
    void OnMinScreenAreaChanged(int value) override;
    void OnWaterQualitySet() override;
    void OnShadowMapQualitySet() override;
    void OnMapChanged() override;
};
