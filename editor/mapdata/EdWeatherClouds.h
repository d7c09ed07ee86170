#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QToolBox;

// The panel of one cloud layer: nine edits of the layer's values and a tool box of four pages ("page1",
// "page2", "page", "page_2") that the weather tool fills with one texture panel each. A form used as it is.
class CEdWeatherClouds : public QWidget {
    Q_OBJECT
public:
    // The nine values in the order of the edits.
    enum EValue {
        kAverageNumber,
        kVelocityX,
        kVelocityY,
        kDisplaySizeMin,
        kDisplaySizeMax,
        kDisplayHeightMin,
        kDisplayHeightMax,
        kSimulationHeightMin,
        kSimulationHeightMax,
        kValueCount
    };

    // Named "CEdWeatherClouds" when `name` is null.
    explicit CEdWeatherClouds(QWidget* parent = nullptr, const char* name = nullptr,
                              Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdWeatherClouds() override;

    QLineEdit* GetEdit(EValue value) const { return m_Edits[value]; }
    QToolBox* GetTextureToolbox() const { return m_pTextureToolbox; }

public slots:
    virtual void languageChange();

protected:
    QLineEdit* m_pAverageNumber = nullptr;
    QLineEdit* m_pVelocityX = nullptr;
    QLineEdit* m_pVelocityY = nullptr;
    QLineEdit* m_pDisplaySizeMin = nullptr;
    QLineEdit* m_pDisplaySizeMax = nullptr;
    QLineEdit* m_pDisplayHeightMin = nullptr;
    QLineEdit* m_pDisplayHeightMax = nullptr;
    QLineEdit* m_pSimulationHeightMin = nullptr;
    QLineEdit* m_pSimulationHeightMax = nullptr;
    QToolBox* m_pTextureToolbox = nullptr;

private:
    std::array<QLabel*, kValueCount> m_Labels{};
    std::array<QLineEdit*, kValueCount> m_Edits{};
    std::array<QWidget*, 4> m_Pages{};
};
