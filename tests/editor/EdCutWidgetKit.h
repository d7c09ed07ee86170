#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionDockWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

// What a control's text needs across: a label's or a check or radio button's hint, a push button's text inside its
// frame, a line edit's text inside its frame, a combo box's current text beside its arrow; 0 for other widgets.
inline int EdTextWidthNeed(const QWidget& widget) {
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        if (combo->currentText().isEmpty() || combo->isEditable()) return 0;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return combo->fontMetrics().horizontalAdvance(combo->currentText()) + combo->width() - field.width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text().isEmpty() || label->wordWrap() ? 0 : label->sizeHint().width();
    if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
        QString text = push->text();
        text.remove(QLatin1Char('&'));
        return text.isEmpty() ? 0 : push->fontMetrics().horizontalAdvance(text) + 6;
    }
    if (qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QCheckBox*>(&widget))
        return static_cast<const QAbstractButton&>(widget).text().isEmpty() ? 0 : widget.sizeHint().width();
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget))
        return line->text().isEmpty() ? 0 : line->fontMetrics().horizontalAdvance(line->text()) + 8;
    return 0;
}

// The shown widgets under `root` that are cut, one line each (object name, class, what is missing): a control
// that a parent clips, a widget of a layout smaller than its least size, a text wider than its widget. The insides of
// scroll areas, spin boxes, combo boxes and tab bars are those widgets' own business.
inline QStringList EdCutWidgets(const QWidget& root) {
    QStringList cut;
    const QRect rootRect = root.rect();
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow()) continue;
        bool inside = false;
        for (const QWidget* p = widget->parentWidget(); p && p != &root; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
                qobject_cast<const QComboBox*>(p) || qobject_cast<const QTabBar*>(p))
                inside = true;
        if (inside) continue;
        const QString name = widget->objectName() + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className());
        // The part of it that shows: clipped by every parent up to the root.
        QRect shown(widget->mapTo(&root, QPoint(0, 0)), widget->size());
        for (const QWidget* p = widget->parentWidget(); p && p != &root; p = p->parentWidget())
            shown &= QRect(p->mapTo(&root, QPoint(0, 0)), p->size());
        shown &= rootRect;
        // The dock's own title buttons are Qt's; a plain container may run past its parent where nothing shows.
        if (widget->objectName().startsWith(QLatin1String("qt_dockwidget_"))) continue;
        const QByteArray kind = widget->metaObject()->className();
        const bool container = kind == "QWidget" || kind == "QFrame" || kind == "QStackedWidget";
        if (!container && shown.size() != widget->size())
            cut << name + QStringLiteral(": shows %1x%2 of %3x%4")
                              .arg(shown.width()).arg(shown.height()).arg(widget->width()).arg(widget->height());
        const QWidget* parent = widget->parentWidget();
        if (parent && parent->layout() && parent->layout()->indexOf(widget) >= 0) {
            const QSize least = widget->minimumSizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
            if (least.isValid() && (widget->width() < least.width() || widget->height() < least.height()))
                cut << name + QStringLiteral(": %1x%2 below its least %3x%4")
                                  .arg(widget->width()).arg(widget->height()).arg(least.width()).arg(least.height());
        }
        if (const int need = EdTextWidthNeed(*widget); need > widget->width())
            cut << name + QStringLiteral(": text needs %1, has %2").arg(need).arg(widget->width());
    }
    return cut;
}

// What a dock's width must be for its title to show whole beside the title bar's buttons.
inline int EdDockTitleNeed(const QDockWidget& dock) {
    QStyleOptionDockWidget option;
    option.initFrom(&dock);
    option.rect = QRect(0, 0, dock.width(), 25);
    option.title = dock.windowTitle();
    option.closable = dock.features() & QDockWidget::DockWidgetClosable;
    option.movable = dock.features() & QDockWidget::DockWidgetMovable;
    option.floatable = dock.features() & QDockWidget::DockWidgetFloatable;
    const QRect text = dock.style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, &dock);
    return dock.fontMetrics().horizontalAdvance(dock.windowTitle()) + dock.width() - text.width();
}
