#include "EdFormFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QFont>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room around a push button's text inside its frame.
constexpr int kPushFrame = 6;
// What a container keeps right of its widened content, at most.
constexpr int kEdgeMargin = 10;
// Room around a line edit's text inside its frame: the text margin on each side and the cursor.
constexpr int kLineTextRoom = 2 * 2 + 2;
constexpr const char* kFitSample = "edFitSample";
// What a window frame's title bar takes beside the title: icon, minimise, maximise and close buttons, margins.
constexpr int kTitleBarRoom = 110;

// The widest text a number field takes: its sample, else its validator's longer bound.
QString FieldSample(const QLineEdit& field) {
    const QVariant sample = field.property(kFitSample);
    if (sample.isValid()) return sample.toString();
    if (const auto* ints = qobject_cast<const QIntValidator*>(field.validator())) {
        const QString low = QString::number(ints->bottom()), high = QString::number(ints->top());
        return low.size() > high.size() ? low : high;
    }
    if (const auto* doubles = qobject_cast<const QDoubleValidator*>(field.validator())) {
        // Open ranges say nothing about the numbers typed.
        if (std::abs(doubles->bottom()) > 1e9 || std::abs(doubles->top()) > 1e9) return {};
        const int decimals = std::min(doubles->decimals(), 6);
        const QString low = QString::number(doubles->bottom(), 'f', decimals);
        const QString high = QString::number(doubles->top(), 'f', decimals);
        return low.size() > high.size() ? low : high;
    }
    return {};
}

bool PlacedByLayout(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(&widget) >= 0;
}

// The size the widget's text needs; an invalid size for widgets without text.
QSize TextNeed(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty() || label->wordWrap()) return {};
        return label->sizeHint();
    }
    if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
        if (push->text().isEmpty()) return {};
        // The style's hint of a push button holds a minimum width and margins of its own: a button is cut only
        // where its text itself does not fit inside the frame.
        QString text = push->text();
        text.remove(QLatin1Char('&'));
        return {push->fontMetrics().horizontalAdvance(text) + kPushFrame, 0};
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        const QString sample = FieldSample(*field);
        if (sample.isEmpty()) return {};
        const int frame = field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QMargins margins = field->textMargins() + field->contentsMargins();
        return {field->fontMetrics().horizontalAdvance(sample) + kLineTextRoom + frame + margins.left() +
                    margins.right(),
                0};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        // Its items are its texts; a box filled later has none yet.
        if (combo->count() == 0 || combo->isEditable()) return {};
        return {combo->minimumSizeHint().width(), 0};
    }
    if (qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QCheckBox*>(&widget)) {
        if (static_cast<const QAbstractButton&>(widget).text().isEmpty()) return {};
        return widget.sizeHint();
    }
    return {};
}

// Plain containers hold children placed by coordinates; the children of other widgets (the parts of a combo box,
// table or spin box) are placed by the widgets themselves.
bool IsContainer(const QWidget& widget) {
    const QByteArray name = widget.metaObject()->className();
    return name == "QWidget" || name == "QFrame" || name == "QGroupBox" || name == "QTabWidget" ||
           name == "QStackedWidget";
}

bool SameRow(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// Fits the children placed by coordinates inside `parent`, deepest first: each widens to its text and to what
// its own children need, and what stands right of a widened child in its row moves right by as much. Returns the
// width `parent` needs: its content's new right edge plus the margin the design left there (up to kEdgeMargin).
// `grownTo` (when given) gets that content width when some child grew, else 0.
int FitChildren(QWidget& parent, int* grownTo = nullptr) {
    struct SPlaced {
        QWidget* widget;
        QRect designed;
        int need;
    };
    std::vector<SPlaced> placed;
    int contentRight = 0;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || PlacedByLayout(*child)) continue;
        const QRect designed = child->geometry();
        const int need = std::max(IsContainer(*child) ? FitChildren(*child) : 0, TextNeed(*child).width());
        placed.push_back({child, designed, need});
        contentRight = std::max(contentRight, designed.right() + 1);
    }
    std::sort(placed.begin(), placed.end(),
              [](const SPlaced& a, const SPlaced& b) { return a.designed.left() < b.designed.left(); });
    for (const SPlaced& p : placed) {
        const int delta = p.need - p.widget->width();
        if (delta <= 0) continue;
        p.widget->resize(p.need, p.widget->height());
        for (const SPlaced& other : placed)
            if (other.designed.left() > p.designed.right() && SameRow(other.designed, p.designed))
                other.widget->move(other.widget->x() + delta, other.widget->y());
    }
    int newRight = 0;
    for (const SPlaced& p : placed) newRight = std::max(newRight, p.widget->geometry().right() + 1);
    // Containers a layout places: their children by coordinates still fit inside, through the layout.
    for (QObject* object : parent.children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow() && PlacedByLayout(*child) &&
                                                         IsContainer(*child)) {
            // Its width is the layout's, not laid out yet: what grew is held as its least width.
            int grown = 0;
            FitChildren(*child, &grown);
            if (grown > child->minimumWidth()) child->setMinimumWidth(grown);
        }
    // A container with a layout of its own needs at least what its layout needs now.
    const int laidOut = parent.layout() ? parent.layout()->totalMinimumSize().width() : 0;
    if (grownTo) *grownTo = 0;
    if (newRight <= contentRight) return std::max(parent.width(), laidOut);
    const int margin = std::clamp(parent.width() - contentRight, 0, kEdgeMargin);
    if (grownTo) *grownTo = newRight + margin;
    return std::max({parent.width(), newRight + margin, laidOut});
}

}  // namespace

void EdFitTexts(QWidget& form) {
    const QSize designed = form.size();
    int width = FitChildren(form);
    // A window's title shares the frame's title bar with its buttons; title bars commonly use a bold font.
    if (qobject_cast<const QDialog*>(&form) && form.isWindow() && !form.windowTitle().isEmpty()) {
        QFont bold = form.font();
        bold.setBold(true);
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(form.windowTitle()) + kTitleBarRoom);
    }
    const QSize size(width, designed.height());
    if (size == designed) return;
    if (form.minimumSize() == form.maximumSize()) {
        form.setMinimumSize(designed);
        form.setMaximumSize(size);
    } else {
        form.setMinimumWidth(std::max(form.minimumWidth(), size.width()));
    }
    form.resize(size);
}

void EdSetFitSample(QLineEdit& field, const QString& sample) {
    field.setProperty(kFitSample, sample);
}
