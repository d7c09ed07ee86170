/*
 * Checks which state CMyQDoubleValidator gives to typed text, for range, number of decimals and
 * locale. Check() runs one string through validate(), and Name() turns the state into a word so
 * that a failure prints readably. A plain QDoubleValidator serves as the yardstick for what the
 * class itself adds.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "EdFormTestKit.h"
#include "MyQDoubleValidator.h"

namespace {

QValidator::State Check(const QValidator& v, const char* text) {
    // validate() takes both arguments by non-const reference, so it needs local variables; the
    // cursor stands at the end, as after typing.
    QString input = QString::fromLatin1(text);
    int pos = input.size();
    return v.validate(input, pos);
}

const char* Name(QValidator::State s) {
    return s == QValidator::Acceptable     ? "Acceptable"
           : s == QValidator::Intermediate ? "Intermediate"
                                           : "Invalid";
}

TEST(MyQDoubleValidatorTest, RefusesWhatCannotBecomeValidUnlessANegativeNumberIsOnItsWay) {
    CMyQDoubleValidator v(-100.0, 100.0, 2, nullptr);
    QDoubleValidator base(-100.0, 100.0, 2, nullptr);
    // The yardstick gets the C locale so that the comparison does not depend on the machine's
    // settings.
    base.setLocale(QLocale::c());
    const struct {
        const char* input;
        QValidator::State expected;
    } cases[] = {
        {"50", QValidator::Acceptable},  {"-50.25", QValidator::Acceptable},
        {"150", QValidator::Invalid},    {"100.5", QValidator::Invalid},
        {"-", QValidator::Intermediate}, {"-150", QValidator::Intermediate},
        {"", QValidator::Intermediate},  {"1.234", QValidator::Invalid},
        {"abc", QValidator::Invalid},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Name(Check(v, c.input)), Name(c.expected)) << '"' << c.input << '"';
    }
    // The refusals are this class's: the base lets a number above the range through as unfinished.
    EXPECT_STREQ(Name(Check(base, "150")), "Intermediate");
    EXPECT_STREQ(Name(Check(base, "")), Name(Check(v, "")));
}

TEST(MyQDoubleValidatorTest, ReadsNumbersInTheCLocaleWhateverTheDefault) {
    // This holds the default locale in force before the change. The validators are built while
    // German is the default, since a QValidator takes its locale at construction, and the old
    // default returns before any expectation can fail.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CMyQDoubleValidator v(0.0, 10.0, 3, nullptr, "m_pValidator");
    CMyQDoubleValidator plain(nullptr);
    QLocale::setDefault(previous);
    EXPECT_EQ(v.objectName(), QStringLiteral("m_pValidator"));
    EXPECT_STREQ(Name(Check(v, "1.5")), "Acceptable");
    EXPECT_STREQ(Name(Check(v, "1,5")), "Invalid");
    EXPECT_STREQ(Name(Check(plain, "-1234.5")), "Acceptable");
    EXPECT_STREQ(Name(Check(plain, "1,5")), "Invalid");
}

}  // namespace
