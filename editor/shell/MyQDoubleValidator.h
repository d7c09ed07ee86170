#pragma once

#include <QDoubleValidator>

// The number validator of the editor's numeric fields: what QDoubleValidator would let through as unfinished
// (for example a number above the range) is refused, unless it starts with "-" on the way to a negative
// number; an empty field keeps the base's answer. Numbers are read in the C locale ("1.5", never "1,5"),
// whatever the default locale is.
class CMyQDoubleValidator : public QDoubleValidator {
    Q_OBJECT
public:
    explicit CMyQDoubleValidator(QObject* parent, const char* name = nullptr);
    CMyQDoubleValidator(double bottom, double top, int decimals, QObject* parent, const char* name = nullptr);

    State validate(QString& input, int& pos) const override;
};
