/*
 * Turns a map position into the text of the status line. ShowPosition takes the loaded world's
 * height field and hands it to FormatPosition, and the result goes to the virtual SetText, so a
 * derived class decides where it appears.
 */
#include "EdStatusBarBase.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"

namespace {

// 1 / 1.4, so x = 10 falls in cell 7.
constexpr float kWorldToCell = 0.71428573f;
constexpr float kRadToDeg = 57.29578f;

// Fixed notation whatever the process locale says.
void AppendFixed(std::string& out, float value, int decimals) {
    // Holds the longest float used here: 39 digits, sign, point and 3 decimals make 44 characters.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

}  // namespace

void CEdStatusBarBase::ShowPosition(float x, float z) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || world->GetHeightField().IsEmpty()) return;
    // The text is a temporary, so a SetText override must not keep the pointer.
    SetText(FormatPosition(world->GetHeightField(), x, z).c_str());
}

std::string CEdStatusBarBase::FormatPosition(const CGeoHeightField& heights, float x, float z) {
    const float h = heights.GetHeight(x * heights.GetInvCellSizeX(), z * heights.GetInvCellSizeZ());

    // GetSample wraps both indices by the grid's power-of-two size.
    const auto i = static_cast<uint32_t>(static_cast<int32_t>(x * kWorldToCell));
    // Goes through int32_t because converting a negative float straight to unsigned is undefined.
    const auto j = static_cast<uint32_t>(static_cast<int32_t>(z * kWorldToCell));
    const float a = heights.GetSample(i, j), b = heights.GetSample(i + 1, j);
    const float c = heights.GetSample(i, j + 1), d = heights.GetSample(i + 1, j + 1);
    const float cx = heights.GetCellSizeX(), cz = heights.GetCellSizeZ();
    const float dz = cz * (a - b + c - d);
    const float dx = cx * (a + b - c - d);
    const float k = 2.0f * cx * cz;
    // Angle between the cell's normal and the vertical. With cells of 1.4, a = c = 0 and b = d =
    // 1.4: dz = -3.92, dx = 0, k = 3.92, and acos(0.707) gives 45 degrees.
    const float slope = std::acos(k / std::sqrt(dz * dz + dx * dx + k * k)) * kRadToDeg;

    std::string text = "(";
    AppendFixed(text, x, 1);
    text += ':';
    AppendFixed(text, z, 1);
    text += ") Height: ";
    AppendFixed(text, h, 3);
    text += " m  [Slope: ";
    AppendFixed(text, slope, 3);
    text += " Degrees] ";
    return text;
}
