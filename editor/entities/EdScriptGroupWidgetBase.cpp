/*
 * Builds the two-list form: group members on the left, available tags on the right, the move
 * buttons between them, Ok and Cancel below. Layouts arrange the content inside m_pLayout, a plain
 * child that resizeEvent() keeps as large as the dialog. Clicks and double clicks end in virtual
 * slots for a derived class to override; the form moves no rows itself.
 */
#include "EdScriptGroupWidgetBase.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "EdFormFit.h"

namespace {

QString TrScriptGroupWidget(const char* text) {
    return QCoreApplication::translate("CEdScriptGroupWidgetBase", text);
}

// With sorting on, a row added later goes to its sorted place rather than to the end, so the row
// order says nothing about the order of the moves.
QTreeWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(1);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

CEdScriptGroupWidgetBase::CEdScriptGroupWidgetBase(QWidget* parent, const char* name, bool modal,
                                                   Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdScriptGroupWidgetBase"));
    setModal(modal);

    // The dialog itself gets no layout, so this size is only a start until the first
    // resizeEvent().
    m_pLayout = new QWidget(this);
    m_pLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayout->setGeometry(0, 0, 420, 170);
    auto* outer = new QVBoxLayout(m_pLayout);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);

    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("layout8"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    m_pViewScriptGroup = MakeList(m_pLayout, "m_pViewScriptGroup");
    // Both lists span the three grid rows. Between them, in column 1, two expanding spacers hold
    // frame3 at half height.
    grid->addWidget(m_pViewScriptGroup, 0, 0, 3, 1);
    grid->addItem(new QSpacerItem(20, 41, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    frame3 = new QFrame(m_pLayout);
    frame3->setObjectName(QStringLiteral("frame3"));
    frame3->setFrameShape(QFrame::NoFrame);
    frame3->setFrameShadow(QFrame::Raised);
    frame3->setFixedSize(31, 70);
    grid->addWidget(frame3, 1, 1);
    grid->addItem(new QSpacerItem(20, 41, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    // frame3 has no layout, so its buttons have fixed places: 5 + 21 + 5 fills its width of 31,
    // and the lower button ends at 40 + 21 = 61 of 70.
    m_pBtnAddToGroup = MakeButton(frame3, "m_pBtnAddToGroup");
    m_pBtnAddToGroup->setGeometry(5, 10, 21, 21);
    m_pBtnRemoveFromGroup = MakeButton(frame3, "m_pBtnRemoveFromGroup");
    m_pBtnRemoveFromGroup->setGeometry(5, 40, 21, 21);
    m_pViewAvailableScriptTags = MakeList(m_pLayout, "m_pViewAvailableScriptTags");
    grid->addWidget(m_pViewAvailableScriptTags, 0, 2, 3, 1);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("layout7"));
    buttons->setSpacing(6);
    // Takes the spare width, which pushes Ok and Cancel to the right edge.
    buttons->addItem(new QSpacerItem(157, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnOk = MakeButton(m_pLayout, "m_pBtnOk");
    m_pBtnOk->setFixedSize(80, 25);
    buttons->addWidget(m_pBtnOk);
    m_pBtnCancel = MakeButton(m_pLayout, "m_pBtnCancel");
    m_pBtnCancel->setFixedSize(80, 25);
    buttons->addWidget(m_pBtnCancel);
    outer->addLayout(buttons);

    languageChange();
    // Without a layout on the dialog minimumSizeHint() is invalid (-1, -1), so 419 by 170 stands.
    resize(QSize(419, 170).expandedTo(minimumSizeHint()));

    // The row is not passed on: the double click has already made it the current one, which an
    // override can ask for.
    connect(m_pViewScriptGroup, &QTreeWidget::itemDoubleClicked, this, [this] { OnScriptTagRemoved(); });
    connect(m_pBtnAddToGroup, &QPushButton::clicked, this, [this] { OnScriptTagAdded(); });
    connect(m_pBtnRemoveFromGroup, &QPushButton::clicked, this, [this] { OnScriptTagRemoved(); });
    // Here the clicked row is handed on, which picks the overload with an item; the add button
    // calls the one without.
    connect(m_pViewAvailableScriptTags, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnScriptTagAdded(item); });
    connect(m_pBtnOk, &QPushButton::clicked, this, [this] { OnOkPressed(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { OnCancelPressed(); });
    EdFitTexts(*this);
}

CEdScriptGroupWidgetBase::~CEdScriptGroupWidgetBase() = default;

void CEdScriptGroupWidgetBase::languageChange() {
    setWindowTitle(TrScriptGroupWidget("ScriptGroup Widget"));
    m_pViewScriptGroup->setHeaderLabels({TrScriptGroupWidget("ScriptTags in ScriptGroup")});
    // The arrows follow the layout: the group list is on the left, so "<-" adds to it.
    m_pBtnAddToGroup->setText(TrScriptGroupWidget("<-"));
    m_pBtnRemoveFromGroup->setText(TrScriptGroupWidget("->"));
    m_pViewAvailableScriptTags->setHeaderLabels({TrScriptGroupWidget("Available ScriptTags")});
    m_pBtnOk->setText(TrScriptGroupWidget("Ok"));
    m_pBtnCancel->setText(TrScriptGroupWidget("Cancel"));
}

// setFixedSize() sets minimum and maximum along with the size, and the layouts inside share out
// the new space. As m_pLayout is in no layout of the dialog, its fixed size does not stop the
// dialog from being resized.
void CEdScriptGroupWidgetBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_pLayout->setFixedSize(event->size());
}

// A placeholder like the slots below: it logs a warning and moves nothing.
void CEdScriptGroupWidgetBase::OnScriptTagAdded(QTreeWidgetItem*) {
    qWarning("CEdScriptGroupWidgetBase::OnScriptTagAdded(QListViewItem*): Not implemented yet");
}

void CEdScriptGroupWidgetBase::OnScriptTagRemoved() {
    qWarning("CEdScriptGroupWidgetBase::OnScriptTagRemoved(): Not implemented yet");
}

void CEdScriptGroupWidgetBase::OnOkPressed() {
    qWarning("CEdScriptGroupWidgetBase::OnOkPressed(): Not implemented yet");
}

// Cancel comes through this slot rather than straight to reject(), so without an override the
// button leaves the dialog open.
void CEdScriptGroupWidgetBase::OnCancelPressed() {
    qWarning("CEdScriptGroupWidgetBase::OnCancelPressed(): Not implemented yet");
}

void CEdScriptGroupWidgetBase::OnScriptTagAdded() {
    qWarning("CEdScriptGroupWidgetBase::OnScriptTagAdded(): Not implemented yet");
}
