// Paints the editor's splash picture (785 × 375, 8-bit RGB) and writes it as PNG to the path on the command
// line. The picture is ours: an evening sky over three ridges of hills with drifting embers, all computed
// here, so no image file of unknown origin sits in the repository.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 785;
constexpr int kHeight = 375;

QRgb Mix(QRgb a, QRgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// A ridge line: a few sine waves of falling amplitude.
double Ridge(double x, double base, double amplitude, double phase) {
    return base - amplitude * (0.55 * std::sin(x * 0.011 + phase) + 0.3 * std::sin(x * 0.027 + 2.0 * phase) +
                               0.15 * std::sin(x * 0.071 + 3.0 * phase));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    const QRgb skyTop = qRgb(22, 14, 38), skyGlow = qRgb(214, 96, 38), skyHaze = qRgb(250, 186, 92);
    const QRgb ridges[3] = {qRgb(92, 44, 46), qRgb(56, 26, 34), qRgb(24, 12, 18)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double v = double(y) / kHeight;
            QRgb c = v < 0.55 ? Mix(skyTop, skyGlow, v / 0.55) : Mix(skyGlow, skyHaze, (v - 0.55) / 0.45);
            // The sun sinking behind the hills, right of the centre.
            const double dx = x - 540.0, dy = y - 250.0, sun = std::sqrt(dx * dx + dy * dy);
            if (sun < 140.0) c = Mix(c, qRgb(255, 226, 150), (1.0 - sun / 140.0) * 0.8);
            for (int r = 0; r < 3; ++r)
                if (y > Ridge(x, 240.0 + 45.0 * r, 38.0 - 8.0 * r, 1.3 * r + 0.4)) c = ridges[r];
            image.setPixel(x, y, c);
        }
    }
    // Embers: a fixed sequence, so every build writes the same bytes.
    uint32_t seed = 0x2E5F1u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 260; ++i) {
        const int x = int(next() % kWidth), y = 24 + int(next() % (kHeight - 84));
        const int size = 1 + int(next() % 3);
        const QRgb ember = Mix(qRgb(255, 120, 30), qRgb(255, 230, 120), (next() % 100) / 100.0);
        for (int sy = 0; sy < size; ++sy)
            for (int sx = 0; sx < size; ++sx)
                if (x + sx < kWidth && y + sy < kHeight)
                    image.setPixel(x + sx, y + sy, Mix(image.pixel(x + sx, y + sy), ember, 0.85));
    }
    // A light band at the top, where the splash screen writes its message in black.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, Mix(image.pixel(x, y), qRgb(236, 222, 200), 0.8));
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
