/*
 * Both constructors install the same C-based locale, and validate() narrows the base class's
 * verdict afterwards.
 */
#include "MyQDoubleValidator.h"

namespace {

QLocale NumberLocale() {
    QLocale c = QLocale::c();
    // Group separators are rejected on input, so "1,000" is not read as 1000.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

}  // namespace

CMyQDoubleValidator::CMyQDoubleValidator(QObject* parent, const char* name) : QDoubleValidator(parent) {
    if (name) setObjectName(QString::fromLatin1(name));
    setLocale(NumberLocale());
}

CMyQDoubleValidator::CMyQDoubleValidator(double bottom, double top, int decimals, QObject* parent,
                                         const char* name)
    : QDoubleValidator(bottom, top, decimals, parent) {
    if (name) setObjectName(QString::fromLatin1(name));
    setLocale(NumberLocale());
}

QValidator::State CMyQDoubleValidator::validate(QString& input, int& pos) const {
    const State state = QDoubleValidator::validate(input, pos);
    // With a negative bottom, a lone "-" stays Intermediate, so typing can go on to "-5".
    if (state == Intermediate && !input.isEmpty() && !input.startsWith(QLatin1Char('-'))) return Invalid;
    return state;
}
