/*
 * Builds the dialog's widgets in code and routes their signals to virtual slots. The constructor
 * nests a list and a button row in a grid on one outer child widget, sets the texts, then
 * connects. The slots here only log, so a derived class has to override them to make the buttons
 * do anything.
 */
#include "EdListViewBase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include "EdFormFit.h"

CEdListViewBase::CEdListViewBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdListViewBase"));
    setModal(modal);
    setMinimumSize(300, 425);

    // The grid belongs to this child and not to the dialog, so Qt does not resize it with the
    // window; CEdListView does that in its resizeEvent.
    m_pLayoutOuter = new QWidget(this);
    m_pLayoutOuter->setObjectName(QStringLiteral("m_pLayoutOuter"));
    m_pLayoutOuter->setGeometry(0, 0, 300, 430);
    m_pLayoutOuterGrid = new QGridLayout(m_pLayoutOuter);
    m_pLayoutOuterGrid->setObjectName(QStringLiteral("m_pLayoutOuter"));
    m_pLayoutOuterGrid->setContentsMargins(0, 0, 0, 0);
    m_pLayoutOuterGrid->setSpacing(0);

    // Created without a parent; addLayout below hands it to the grid, and the button row to it in
    // turn.
    m_pLayoutView = new QVBoxLayout();
    m_pLayoutView->setObjectName(QStringLiteral("m_pLayoutView"));
    m_pLayoutView->setSpacing(6);
    m_pListView = new QTreeWidget(m_pLayoutOuter);
    m_pListView->setObjectName(QStringLiteral("m_pListView"));
    // A QTreeWidget starts with one column. Zero lets the first AddColumn of CEdListView take
    // index 0.
    m_pListView->setColumnCount(0);
    m_pLayoutView->addWidget(m_pListView);

    m_pLayoutButtons = new QHBoxLayout();
    m_pLayoutButtons->setObjectName(QStringLiteral("m_pLayoutButtons"));
    m_pLayoutButtons->setSpacing(6);
    // The expanding spacer takes up the spare width and keeps both buttons at the right.
    m_pLayoutButtons->addItem(new QSpacerItem(70, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnCancel = new QPushButton(m_pLayoutOuter);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pLayoutButtons->addWidget(m_pBtnCancel);
    m_pBtnSelect = new QPushButton(m_pLayoutOuter);
    m_pBtnSelect->setObjectName(QStringLiteral("m_pBtnSelect"));
    m_pLayoutButtons->addWidget(m_pBtnSelect);
    m_pLayoutView->addLayout(m_pLayoutButtons);

    // Zero-size spacers around the list and buttons, which sit in row 1 over columns 1 and 2.
    m_pLayoutOuterGrid->addItem(new QSpacerItem(0, 0), 0, 1, 1, 2);
    m_pLayoutOuterGrid->addItem(new QSpacerItem(0, 0), 1, 0);
    m_pLayoutOuterGrid->addLayout(m_pLayoutView, 1, 1, 1, 2);
    m_pLayoutOuterGrid->addItem(new QSpacerItem(0, 0), 1, 3);
    m_pLayoutOuterGrid->addItem(new QSpacerItem(0, 0), 2, 1, 1, 2);

    // During construction this virtual call reaches the version of this class, even when a derived
    // class overrides it.
    languageChange();
    resize(QSize(300, 431).expandedTo(minimumSizeHint()));

    // The slots are virtual, so these connections made in the base reach the overrides once the
    // derived object exists. A double click on a row takes the same path as the Select button.
    connect(m_pListView, &QTreeWidget::itemSelectionChanged, this, &CEdListViewBase::OnSelectionChanged);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &CEdListViewBase::OnCancel);
    connect(m_pBtnSelect, &QPushButton::clicked, this, &CEdListViewBase::OnSelect);
    connect(m_pListView, &QTreeWidget::itemDoubleClicked, this, &CEdListViewBase::OnSelect);
    EdFitTexts(*this);
}

CEdListViewBase::~CEdListViewBase() = default;

// Sets texts only and creates nothing, so it can be called again after a change of language.
void CEdListViewBase::languageChange() {
    setWindowTitle(QCoreApplication::translate("CEdListViewBase", "CEdListViewBase"));
    m_pBtnCancel->setText(QCoreApplication::translate("CEdListViewBase", "Cancel"));
    m_pBtnSelect->setText(QCoreApplication::translate("CEdListViewBase", "Select"));
}

void CEdListViewBase::OnSelect() {
    qWarning("CEdListViewBase::OnSelect(): Not implemented yet");
}

void CEdListViewBase::OnCancel() {
    qWarning("CEdListViewBase::OnCancel(): Not implemented yet");
}

void CEdListViewBase::OnSelectionChanged() {
    qWarning("CEdListViewBase::OnSelectionChanged(): Not implemented yet");
}
