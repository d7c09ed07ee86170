/*
 * Builds a panel with a six-column tree above a grid of buttons and routes their signals to
 * virtual slots, so that a derived class supplies the behaviour without touching the layout. The
 * constructor creates the widgets first, then sets their texts, and connects the signals near the
 * end. The captions are set in one method that can be run again to retranslate the form. The grid
 * belongs to an inner widget rather than to the panel, so each resize has to be passed on by hand.
 */
#include "EdEntityListWidgetBase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The class name is the translation context, so catalogue entries must be filed under it; with no
// matching entry Qt returns the English source text.
QString TrEntityListWidget(const char* text) {
    return QCoreApplication::translate("CEdEntityListWidgetBase", text);
}

}  // namespace

CEdEntityListWidgetBase::CEdEntityListWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdEntityListWidgetBase"));
    setMinimumSize(250, 280);
    setMaximumSize(32767, 32767);
    EdSetBackground(*this, QColor(212, 208, 200));

    // The panel itself has no layout, so this starting rectangle holds only until resizeEvent
    // gives the inner widget the panel's real size.
    m_pWidgetLayout = EdMakeChild<QWidget>(this, "m_pWidgetLayout", QRect(0, 0, 250, 280));
    m_pGridLayout = new QGridLayout(m_pWidgetLayout);
    m_pGridLayout->setObjectName(QStringLiteral("m_pWidgetLayout"));
    m_pGridLayout->setContentsMargins(11, 11, 11, 11);
    m_pGridLayout->setSpacing(6);

    m_pLstEntities = EdMakeChild<QTreeWidget>(m_pWidgetLayout, "m_pLstEntities");
    m_pLstEntities->setColumnCount(6);
    m_pLstEntities->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pLstEntities->setRootIsDecorated(true);
    // With sorting on, Qt keeps rows ordered as items are added or their sorted cell changes, so
    // code that fills the tree can't rely on insertion order.
    m_pLstEntities->setSortingEnabled(true);
    m_pLstEntities->sortByColumn(0, Qt::AscendingOrder);
    m_pGridLayout->addWidget(m_pLstEntities, 0, 0, 1, 2);
    m_pBtnGoTo = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnGoTo");
    m_pGridLayout->addWidget(m_pBtnGoTo, 1, 0);
    m_pBtnHide = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnHide");
    m_pGridLayout->addWidget(m_pBtnHide, 1, 1);
    m_pBtnSelect = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnSelect");
    m_pGridLayout->addWidget(m_pBtnSelect, 2, 0);
    m_pBtnDelete = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnDelete");
    m_pGridLayout->addWidget(m_pBtnDelete, 2, 1);
    m_pBtnRefresh = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnRefresh");
    m_pGridLayout->addWidget(m_pBtnRefresh, 3, 0, 1, 2);

    // Each call places the second widget right after the first, so the chain has to be built from
    // front to back.
    setTabOrder(m_pLstEntities, m_pBtnGoTo);
    setTabOrder(m_pBtnGoTo, m_pBtnHide);
    setTabOrder(m_pBtnHide, m_pBtnSelect);
    setTabOrder(m_pBtnSelect, m_pBtnDelete);
    setTabOrder(m_pBtnDelete, m_pBtnRefresh);

    // Needs the tree and all buttons to exist. During construction the virtual call runs this
    // class's version, so an override in a derived class is not reached from here.
    languageChange();
    // The panel has no layout of its own, so its size hint is invalid (-1, -1) and the result is
    // 250 by 289.
    resize(QSize(250, 289).expandedTo(minimumSizeHint()));

    // The lambdas call the slots virtually when a signal arrives, so overrides in a derived class
    // are reached. Passing this as context ends the connections with the panel.
    connect(m_pLstEntities, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // Shares its slot with the Goto button. The clicked item is dropped, so the slot has to take
    // its target from the tree's state.
    connect(m_pLstEntities, &QTreeWidget::itemDoubleClicked, this, [this] { OnGotoEntity(); });
    connect(m_pBtnGoTo, &QPushButton::clicked, this, [this] { OnGotoEntity(); });
    connect(m_pBtnHide, &QPushButton::clicked, this, [this] { OnHide(); });
    connect(m_pBtnSelect, &QPushButton::clicked, this, [this] { OnSelectEntity(); });
    connect(m_pBtnDelete, &QPushButton::clicked, this, [this] { OnDeleteEntity(); });
    connect(m_pBtnRefresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    EdFitTexts(*this);
}

CEdEntityListWidgetBase::~CEdEntityListWidgetBase() = default;

void CEdEntityListWidgetBase::languageChange() {
    setWindowTitle(TrEntityListWidget("Entity List"));
    // The order fixes the column indices, from 0 for Entities to 5 for Loot, and must match the
    // column count set in the constructor.
    m_pLstEntities->setHeaderLabels({TrEntityListWidget("Entities"), TrEntityListWidget("H"),
                                     TrEntityListWidget("Id"), TrEntityListWidget("Count/Level"),
                                     TrEntityListWidget("Tag"), TrEntityListWidget("Loot")});
    m_pBtnGoTo->setText(TrEntityListWidget("Goto"));
    m_pBtnHide->setText(TrEntityListWidget("Hide"));
    m_pBtnSelect->setText(TrEntityListWidget("Select"));
    m_pBtnDelete->setText(TrEntityListWidget("Delete"));
    m_pBtnRefresh->setText(TrEntityListWidget("Refresh"));
}

void CEdEntityListWidgetBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Fixing the size sets both minimum and maximum, so the grid can't push the inner widget past
    // the panel. A 400 by 500 panel leaves the grid 378 by 478 inside its margins of 11.
    m_pWidgetLayout->setFixedSize(event->size());
}

void CEdEntityListWidgetBase::OnDeleteEntity() {
    qWarning("CEdEntityListWidgetBase::OnDeleteEntity(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnRefresh() {
    qWarning("CEdEntityListWidgetBase::OnRefresh(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnSelectionChanged() {
    qWarning("CEdEntityListWidgetBase::OnSelectionChanged(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnGotoEntity() {
    qWarning("CEdEntityListWidgetBase::OnGotoEntity(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnHide() {
    qWarning("CEdEntityListWidgetBase::OnHide(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnSelectEntity() {
    qWarning("CEdEntityListWidgetBase::OnSelectEntity(): Not implemented yet");
}

void CEdEntityListWidgetBase::OnRenderFilterChanged(u32) {
    qWarning("CEdEntityListWidgetBase::OnRenderFilterChanged(u32): Not implemented yet");
}
