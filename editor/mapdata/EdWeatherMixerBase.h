#pragma once

#include <QWidget>

class QGridLayout;
class QPushButton;
class QTreeWidget;

// The form of the weather mixer: the schedule's list (file, probability and a hidden column with the
// entry's position) above four buttons. The slots only warn here; CEdWeatherMixer implements them.
class CEdWeatherMixerBase : public QWidget {
    Q_OBJECT
public:
    // List columns: the shown two and the hidden position.
    enum EColumn { kColumnFile = 0, kColumnProbability = 1, kColumnIndex = 2 };

    // Named "CEdWeatherMixerBase" when `name` is null.
    explicit CEdWeatherMixerBase(QWidget* parent = nullptr, const char* name = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdWeatherMixerBase() override;

public slots:
    virtual void languageChange();
    virtual void OnAddWeather();
    virtual void OnEditWeather();
    virtual void OnRemoveWeather();
    virtual void OnPreviewWeather();
    virtual void OnMapChanged();
    virtual void OnUndoRedoWeatherChanged();

protected:
    QWidget* m_pWidgetLayout = nullptr;
    QGridLayout* m_pLayout = nullptr;
    QTreeWidget* m_pWeatherList = nullptr;
    QPushButton* m_pBtnWeatherAdd = nullptr;
    QPushButton* m_pBtnWeatherEdit = nullptr;
    QPushButton* m_pBtnWeatherRemove = nullptr;
    QPushButton* m_pBtnWeatherPreview = nullptr;
};
