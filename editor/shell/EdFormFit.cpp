#include "EdFormFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

namespace {

// Room around a push button's text inside its frame.
constexpr int kPushFrame = 6;
// What a container keeps right of its widened content, at most.
constexpr int kEdgeMargin = 10;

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
int FitChildren(QWidget& parent) {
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
            const int need = FitChildren(*child);
            if (need > child->width()) child->setMinimumWidth(std::max(child->minimumWidth(), need));
        }
    if (newRight <= contentRight) return parent.width();
    const int margin = std::clamp(parent.width() - contentRight, 0, kEdgeMargin);
    return std::max(parent.width(), newRight + margin);
}

}  // namespace

void EdFitTexts(QWidget& form) {
    const QSize designed = form.size();
    const QSize size(FitChildren(form), designed.height());
    if (size == designed) return;
    if (form.minimumSize() == form.maximumSize()) {
        form.setMinimumSize(designed);
        form.setMaximumSize(size);
    } else {
        form.setMinimumWidth(std::max(form.minimumWidth(), size.width()));
    }
    form.resize(size);
}
