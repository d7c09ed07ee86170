/*
 * Builds the dialog's controls, lays them out in a container widget and wires them up. Creation
 * comes first, then the texts, the size, the connections and finally the fitting of the controls
 * to their texts. Cell edits go to a virtual slot that the derived class overrides, while the two
 * buttons merely end the dialog with a result. Nothing here reads or stores relations.
 */
#include "EdTeamAggroTableBase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// Fixes the translation context to this class name, under which the texts must be listed in the
// translation files.
QString TrTeamAggroTable(const char* text) {
    return QCoreApplication::translate("CEdTeamAggroTableBase", text);
}

}  // namespace

CEdTeamAggroTableBase::CEdTeamAggroTableBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTeamAggroTableBase"));
    setModal(modal);
    setMinimumSize(300, 200);

    // The grid layout belongs to this container and not to the dialog, so a resized dialog does
    // not stretch it by itself; CEdTeamAggroTable does that in resizeEvent.
    m_pWidgetLayout = EdMakeChild<QWidget>(this, "m_pWidgetLayout", QRect(0, 0, 600, 400));
    m_pLayout = new QGridLayout(m_pWidgetLayout);
    m_pLayout->setObjectName(QStringLiteral("m_pWidgetLayout"));
    m_pLayout->setContentsMargins(11, 11, 11, 11);
    m_pLayout->setSpacing(6);

    m_pTeamAggroTable = EdMakeChild<QTableWidget>(m_pWidgetLayout, "m_pTeamAggroTable");
    m_pTeamAggroTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pTeamAggroTable->setMinimumSize(0, 0);
    m_pTeamAggroTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTeamAggroTable->setAutoScroll(true);
    m_pTeamAggroTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTeamAggroTable->setRowCount(0);
    m_pTeamAggroTable->setColumnCount(0);
    m_pLayout->addWidget(m_pTeamAggroTable, 0, 0, 1, 3);
    // The stretching spacer takes the spare width of the button row and keeps both buttons at the
    // right.
    m_pLayout->addItem(new QSpacerItem(320, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_pSave = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pSave");
    m_pLayout->addWidget(m_pSave, 1, 1);
    m_pClose = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pClose");
    m_pLayout->addWidget(m_pClose, 1, 2);

    languageChange();
    resize(QSize(601, 407).expandedTo(minimumSizeHint()));
    // The lambda makes a virtual call, so an override receives the edit. The connection is live
    // from here on: a derived constructor that fills the table must block the table's signals.
    connect(m_pTeamAggroTable, &QTableWidget::cellChanged, this,
            [this](int row, int column) { OnValueChanged(row, column); });
    connect(m_pSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);
    EdFitTexts(*this);
}

CEdTeamAggroTableBase::~CEdTeamAggroTableBase() = default;

void CEdTeamAggroTableBase::languageChange() {
    setWindowTitle(TrTeamAggroTable("Edit TeamAggro"));
    m_pSave->setText(TrTeamAggroTable("&Save"));
    // Must follow setText, which replaces the button's shortcut with the one derived from the
    // ampersand in the text.
    m_pSave->setShortcut(QKeySequence(TrTeamAggroTable("Alt+S")));
    m_pClose->setText(TrTeamAggroTable("&Close"));
    m_pClose->setShortcut(QKeySequence(TrTeamAggroTable("Alt+C")));
}

void CEdTeamAggroTableBase::OnValueChanged(int, int) {
    qWarning("CEdTeamAggroTableBase::OnValueChanged(int,int): Not implemented yet");
}
