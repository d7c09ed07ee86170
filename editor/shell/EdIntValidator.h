#pragma once

#include <QIntValidator>

// Qt's integer validator lets numbers above the top through as intermediate input (so that "150" could be
// typed into a field that ends at 100); this one stops at the top while the number is typed. An empty field
// stays intermediate.
class CEdIntValidator final : public QIntValidator {
public:
    CEdIntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}
    State validate(QString& input, int& pos) const override {
        const State state = QIntValidator::validate(input, pos);
        return state == Intermediate && !input.isEmpty() ? Invalid : state;
    }
};
