#pragma once

#include <cstdint>

#include "EdWeatherTextureBase.h"

// One cloud texture slot of a cloud layer panel. The file name comes only from the file dialog ("Change
// filename", the part after the first "redist/") or is emptied ("Delete filename"); an empty name leaves
// the slot out of the weather. The layer number is the index of the layer page holding the panel (0 to 3).
// GUI thread only.
class CEdWeatherTexture : public CEdWeatherTextureBase {
public:
    explicit CEdWeatherTexture(QWidget* parent = nullptr, const char* name = nullptr);
    ~CEdWeatherTexture() override;

    std::int32_t GetLayer() const { return m_Layer; }
    void SetLayer(std::int32_t layer) { m_Layer = layer; }

    QString GetFilename() const;
    void SetFilename(const QString& name);
    // Density, min u, min v, max u, max v as read from the edits (0 for a text that is no number).
    struct SValues {
        float density = 0.0f, minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;
    };
    SValues GetValues() const;
    void SetValues(const SValues& values);

    void OnFilenameClicked() override;
    void OnDelete() override;

private:
    std::int32_t m_Layer = 0;
};

// The weather panels' numbers: shown in the general format with 6 significant digits, read back as floats
// (0 for a text that is no number).
QString EdWeatherNumberText(float value);
float EdWeatherNumberValue(const QString& text);
