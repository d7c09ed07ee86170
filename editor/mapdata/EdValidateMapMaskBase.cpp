/*
 * Builds the validation form in code and routes its three button clicks to virtual slots, so a
 * derived dialog supplies the work by overriding them. The constructor creates the widgets without
 * texts, languageChange() then fills in the texts, and the click connections come last. The
 * widgets sit in m_pLayout, a child with its own grid, while the dialog itself has no layout.
 */
#include "EdValidateMapMaskBase.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>

#include "EdFormFit.h"

namespace {
// The context string is the key under which translations are looked up, so it must stay equal to
// the one in the translation files; a text without a translation comes back unchanged.
QString TrValidateMapMask(const char* text) {
    return QCoreApplication::translate("CEdValidateMapMaskBase", text);
}
}  // namespace

CEdValidateMapMaskBase::CEdValidateMapMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdValidateMapMaskBase"));
    setModal(modal);
    setMinimumSize(400, 175);

    // The grid manages m_pLayout and not the dialog, so resizing the dialog alone leaves the
    // controls where they are. Whoever handles the resize has to give m_pLayout its new geometry.
    m_pLayout = new QWidget(this);
    m_pLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayout->setGeometry(0, 0, 500, 300);
    m_pLayoutGrid = new QGridLayout(m_pLayout);
    m_pLayoutGrid->setObjectName(QStringLiteral("m_pLayoutGrid"));
    m_pLayoutGrid->setContentsMargins(5, 5, 5, 5);
    m_pLayoutGrid->setSpacing(6);

    m_pList = new QListWidget(m_pLayout);
    m_pList->setObjectName(QStringLiteral("m_pList"));
    m_pLayoutGrid->addWidget(m_pList, 0, 0, 1, 7);

    auto button = [this](const char* objectName) {
        auto* b = new QPushButton(m_pLayout);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    m_pBtnValidatePathing = button("m_pBtnValidatePathing");
    m_pLayoutGrid->addWidget(m_pBtnValidatePathing, 1, 0);
    // The expanding spacers in columns 1 and 5 share the spare width, which keeps the outer
    // buttons at the edges and the middle one, spanning columns 2 to 4, between them.
    m_pLayoutGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    m_pBtnValidateDeadEnds = button("m_pBtnValidateDeadEnds");
    m_pLayoutGrid->addWidget(m_pBtnValidateDeadEnds, 1, 2, 1, 3);
    m_pLayoutGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 5);
    m_pBtnValidateAll = button("m_pBtnValidateAll");
    m_pLayoutGrid->addWidget(m_pBtnValidateAll, 1, 6);

    // Equal minimum and maximum heights pin each frame to 30 pixels, so extra height goes to the
    // message list.
    auto frame = [this](const char* objectName, int row) {
        auto* f = new QFrame(m_pLayout);
        f->setObjectName(QString::fromLatin1(objectName));
        f->setFrameShape(QFrame::NoFrame);
        f->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        f->setMinimumHeight(30);
        f->setMaximumHeight(30);
        m_pLayoutGrid->addWidget(f, row, 0, 1, 7);
        return f;
    };
    m_pFramePathing = frame("m_pFramePathing", 2);
    m_pFrameDeadEnds = frame("m_pFrameDeadEnds", 3);

    // Needs the three buttons to exist. Called from a constructor, it runs this class's version
    // even if a derived class overrides it.
    languageChange();
    // Without a layout the dialog's minimumSizeHint() is invalid (-1, -1), so expandedTo() leaves
    // 501 x 302.
    resize(QSize(501, 302).expandedTo(minimumSizeHint()));

    // The lambdas make virtual calls at click time, so an override in the derived class is reached
    // without a connection of its own.
    connect(m_pBtnValidateAll, &QPushButton::clicked, this, [this] { OnValidateAll(); });
    connect(m_pBtnValidateDeadEnds, &QPushButton::clicked, this, [this] { OnValidateDeadEnds(); });
    connect(m_pBtnValidatePathing, &QPushButton::clicked, this, [this] { OnValidatePathing(); });
    EdFitTexts(*this);
}

CEdValidateMapMaskBase::~CEdValidateMapMaskBase() = default;

// Sets every visible text of the form, so calling it again after a change of translator is enough
// to switch the language.
void CEdValidateMapMaskBase::languageChange() {
    setWindowTitle(TrValidateMapMask("Validate Map..."));
    m_pBtnValidatePathing->setText(TrValidateMapMask("Validate Pathing"));
    m_pBtnValidateDeadEnds->setText(TrValidateMapMask("Validate Dead Ends"));
    m_pBtnValidateAll->setText(TrValidateMapMask("Validate All"));
}

void CEdValidateMapMaskBase::OnValidateAll() {
    qWarning("CEdValidateMapMaskBase::OnValidateAll(): Not implemented yet");
}

void CEdValidateMapMaskBase::OnValidateDeadEnds() {
    qWarning("CEdValidateMapMaskBase::OnValidateDeadEnds(): Not implemented yet");
}

void CEdValidateMapMaskBase::OnValidatePathing() {
    qWarning("CEdValidateMapMaskBase::OnValidatePathing(): Not implemented yet");
}

// No button of this form is connected to this slot or to OnMapChanged(); their callers have to
// invoke or connect them.
void CEdValidateMapMaskBase::OnRequestMapChange() {
    qWarning("CEdValidateMapMaskBase::OnRequestMapChange(): Not implemented yet");
}

void CEdValidateMapMaskBase::OnMapChanged() {
    qWarning("CEdValidateMapMaskBase::OnMapChanged(): Not implemented yet");
}
