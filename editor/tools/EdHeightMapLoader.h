#pragma once

#include <string>

#include "EdHeightMapLoaderBase.h"
#include "EdImageLoader.h"

class QUrl;

// The height-map import: the widget the main window's file dialog shows beside its file view (a preview of
// the picture under the cursor and the height factor), and the import itself. Owns an image loader for its
// lifetime. GUI thread only.
class CEdHeightMapLoader : public CEdHeightMapLoaderBase {
    Q_OBJECT
public:
    CEdHeightMapLoader();
    ~CEdHeightMapLoader() override;

    // Shows the picture at the URL's path (read without the fallback directory, which is restored after)
    // with its size, stretched to 256 × 256.
    void previewUrl(const QUrl& url);
    // Replaces every cell's height by (factor × red) × 0.01 of the pixel over it (bottom row: cell row 0), as
    // one undo step "Undo load heighmap". A picture whose size (after the loader's power-of-two stretch)
    // differs from the map's grid is refused with an "Error" box; nothing changes then.
    void ApplyHeightMap(const std::string& path);
    // Centimetres per step of red.
    int GetHeightFactor() const;

public slots:
    void OnSliderMoved(int value) override;
    void OnValueChanged(int value) override;

private:
    CEdImageLoader m_ImageLoader;
};
