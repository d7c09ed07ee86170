#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QIntValidator>
#include <QVBoxLayout>
#include <QFrame>
#include <algorithm>

#include "EdCutWidgetKit.h"
#include "EdFormFit.h"
#include "EdFormTestKit.h"

namespace {

// A fixed dialog as the forms build it: a group box with a label too narrow for its text and a field right of
// it, a button below, and a frame whose label is placed by a layout.
struct SFitFormFixture {
    QDialog form;
    QGroupBox* box = new QGroupBox(&form);
    QLabel* label = new QLabel(QStringLiteral("A caption far longer than its box"), box);
    QLineEdit* field = new QLineEdit(box);
    QPushButton* below = new QPushButton(QStringLiteral("OK"), &form);
    QWidget* laidOut = new QWidget(&form);
    QLabel* inLayout = new QLabel(QStringLiteral("A label its layout places"), laidOut);
    SFitFormFixture() {
        form.setFixedSize(200, 150);
        box->setGeometry(10, 10, 180, 60);
        label->setGeometry(10, 20, 40, 20);
        field->setGeometry(60, 20, 100, 20);
        below->setGeometry(10, 80, 60, 24);
        laidOut->setGeometry(10, 110, 60, 30);
        auto* layout = new QHBoxLayout(laidOut);
        layout->addWidget(inLayout);
    }
};

TEST(EdFormFitTest, ANarrowTextWidensAndMovesItsRowAndItsParentsGrow) {
    EdFormApplication();
    SFitFormFixture f;
    const QRect inLayoutBefore = f.inLayout->geometry();
    EdFitTexts(f.form);
    const int grown = f.label->sizeHint().width() - 40;
    ASSERT_GT(grown, 20);
    EXPECT_EQ(f.label->geometry(), QRect(10, 20, 40 + grown, 20));
    EXPECT_EQ(f.field->geometry(), QRect(60 + grown, 20, 100, 20));
    // The box keeps a margin of 10 right of the moved field; the form keeps its designed size as its least one and
    // grows with the box, keeping its own margin.
    const int box = std::max(180, 170 + grown);
    EXPECT_EQ(f.box->geometry(), QRect(10, 10, box, 60));
    EXPECT_EQ(f.form.minimumSize(), QSize(200, 150));
    EXPECT_EQ(f.form.maximumSize(), QSize(std::max(200, 20 + box), 150));
    EXPECT_EQ(f.form.size(), QSize(std::max(200, 20 + box), 150));
    // Another row, a fitting text and a layout's child stay as they were.
    EXPECT_EQ(f.below->geometry(), QRect(10, 80, 60, 24));
    EXPECT_EQ(f.inLayout->geometry(), inLayoutBefore);
}

TEST(EdFormFitTest, AFormWhoseTextsFitIsLeftAsDesigned) {
    EdFormApplication();
    SFitFormFixture f;
    f.label->setText(QStringLiteral("A"));
    EdFitTexts(f.form);
    EXPECT_EQ(f.label->geometry(), QRect(10, 20, 40, 20));
    EXPECT_EQ(f.box->geometry(), QRect(10, 10, 180, 60));
    EXPECT_EQ(f.form.minimumSize(), QSize(200, 150));
    EXPECT_EQ(f.form.maximumSize(), QSize(200, 150));
}

}  // namespace

// A number field narrower than its widest number widens, and so does the container placed by coordinates whose
// layout holds the field's row (as the property page's position rows).
TEST(EdFormFitTest, ANumberFieldTakesItsWidestNumberAndItsLaidOutRowGrows) {
    EdFormApplication();
    QWidget form;
    form.resize(200, 100);
    auto* column = new QWidget(&form);
    column->setGeometry(10, 10, 60, 40);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QFrame(column);
    layout->addWidget(row);
    auto* field = new QLineEdit(row);
    field->setGeometry(0, 0, 40, 20);
    EdSetFitSample(*field, QStringLiteral("-000.000"));
    auto* counted = new QLineEdit(&form);
    counted->setGeometry(100, 60, 20, 20);
    counted->setValidator(new QIntValidator(0, 60000, counted));
    EdFitTexts(form);

    field->setText(QStringLiteral("-427.379"));
    const int need = field->fontMetrics().horizontalAdvance(field->text());
    EXPECT_GT(field->width(), need);
    EXPECT_GE(row->minimumWidth(), field->width());
    EXPECT_GE(column->width(), field->width());
    EXPECT_GT(counted->width(), counted->fontMetrics().horizontalAdvance(QStringLiteral("60000")));
}

// A combo box narrower than its widest item widens and moves its row; a box filled later (empty now) stays.
TEST(EdFormFitTest, AComboBoxTakesItsWidestItem) {
    EdFormApplication();
    QWidget form;
    form.resize(250, 60);
    auto* combo = new QComboBox(&form);
    combo->setGeometry(10, 10, 50, 22);
    combo->addItems({QStringLiteral("Layer"), QStringLiteral("Fixed Position")});
    auto* right = new QPushButton(QStringLiteral("Go"), &form);
    right->setGeometry(70, 10, 40, 22);
    auto* empty = new QComboBox(&form);
    empty->setGeometry(10, 36, 30, 20);
    EdFitTexts(form);
    combo->setCurrentIndex(1);
    EXPECT_LE(EdTextWidthNeed(*combo), combo->width());
    EXPECT_EQ(right->x(), 70 + combo->width() - 50);
    EXPECT_EQ(empty->geometry(), QRect(10, 36, 30, 20));
}

// A dialog narrower than its title beside the frame's buttons widens to it.
TEST(EdFormFitTest, ADialogIsWideEnoughForItsTitle) {
    EdFormApplication();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Mass Change Level"));
    dialog.resize(120, 80);
    EdFitTexts(dialog);
    QFont bold = dialog.font();
    bold.setBold(true);
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);
    EXPECT_EQ(dialog.height(), 80);
}
