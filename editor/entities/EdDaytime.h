#pragma once

#include <QString>

// A typed "hh:mm" day time as the zone fields take it: the first two and the last two characters, where mm
// counts hundredths of an hour (12:30 is 12.3 hours). What is no number counts 0.
struct SEdDaytime {
    unsigned hours = 0;
    unsigned hundredths = 0;

    explicit SEdDaytime(const QString& text)
        : hours(static_cast<unsigned>(text.left(2).toInt())),
          hundredths(static_cast<unsigned>(text.right(2).toInt())) {}

    // At most 24:00 with hundredths below 60; negative numbers wrap and are out of range too.
    bool InRange() const { return hours <= 24 && hundredths <= 59 && !(hours == 24 && hundredths != 0); }
    // Orders two times.
    unsigned Value() const { return hours * 100 + hundredths; }
    // The fraction of a day, in single precision as stored.
    float Fraction() const {
        return (static_cast<float>(hours) + static_cast<float>(hundredths) * 0.01f) * 0.041666668f;
    }
};
