/*
 * Builds a one-row form in code, a description label, two combo boxes and a check box on an inner
 * panel, and hands the user's actions to virtual slots. The constructor creates the children
 * first, then sets their text, then measures and fits them, and this order has to stay. The slots
 * here do no more than print a warning, so a derived class has to override them to make the row
 * useful.
 */
#include "EdPathingInconsistencyWidgetBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

#include "EdFormFit.h"

CEdPathingInconsistencyWidgetBase::CEdPathingInconsistencyWidgetBase(QWidget* parent, const char* name,
                                                                     Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdPathingInconsistencyWidgetBase"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setMinimumSize(400, 30);
    setMaximumSize(32767, 30);

    m_pLayout = new QWidget(this);
    m_pLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayout->setGeometry(0, 0, 400, 30);
    m_pLayoutGrid = new QGridLayout(m_pLayout);
    m_pLayoutGrid->setObjectName(QStringLiteral("m_pLayoutGrid"));
    // The margins and a child's height fill the row exactly: 5 + 20 + 5 = 30.
    m_pLayoutGrid->setContentsMargins(5, 5, 5, 5);
    m_pLayoutGrid->setSpacing(6);

    m_pDesc = new QLabel(m_pLayout);
    m_pDesc->setObjectName(QStringLiteral("m_pDesc"));
    // A label paints its palette's Window colour only when it fills its own background; without
    // this the colour set below would not show.
    m_pDesc->setAutoFillBackground(true);
    QPalette palette = m_pDesc->palette();
    palette.setColor(QPalette::Window, QColor(183, 186, 204));
    m_pDesc->setPalette(palette);
    m_pDesc->setFrameShape(QFrame::Box);
    m_pDesc->setFixedSize(100, 20);
    m_pLayoutGrid->addWidget(m_pDesc, 0, 0);

    auto combo = [this](const char* objectName, int column) {
        auto* box = new QComboBox(m_pLayout);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setEditable(false);
        box->setMinimumSize(100, 20);
        box->setMaximumSize(32767, 20);
        m_pLayoutGrid->addWidget(box, 0, column);
        return box;
    };
    m_pSector = combo("m_pSector", 1);
    m_pIsle = combo("m_pIsle", 2);

    m_pHide = new QCheckBox(m_pLayout);
    m_pHide->setObjectName(QStringLiteral("m_pHide"));
    m_pHide->setFixedSize(50, 20);
    m_pLayoutGrid->addWidget(m_pHide, 0, 3);

    // Must follow the creation of m_pHide and precede the measuring below, as the size hint
    // depends on the text. During construction this class's version runs, even if a derived class
    // overrides it.
    languageChange();
    // The layout keeps fixed sizes: the box widens to its text here.
    m_pHide->setFixedWidth(std::max(m_pHide->width(), m_pHide->sizeHint().width()));
    resize(QSize(400, 30).expandedTo(minimumSizeHint()));

    // The activated and clicked signals report the user's choices only; code that sets an index or
    // a check mark does not reach the slots. The lambdas call virtual slots, so overrides need no
    // connections of their own.
    connect(m_pSector, qOverload<int>(&QComboBox::activated), this, [this] { OnSelectSector(); });
    connect(m_pIsle, qOverload<int>(&QComboBox::activated), this, [this] { OnSelectIsle(); });
    connect(m_pHide, &QCheckBox::clicked, this, [this] { OnHide(); });
    EdFitTexts(*this);
}

CEdPathingInconsistencyWidgetBase::~CEdPathingInconsistencyWidgetBase() = default;

void CEdPathingInconsistencyWidgetBase::languageChange() {
    setWindowTitle(QString());
    m_pHide->setText(QCoreApplication::translate("CEdPathingInconsistencyWidgetBase", "Hide"));
}

void CEdPathingInconsistencyWidgetBase::OnSelectSector() {
    qWarning("CEdPathingInconsistencyWidgetBase::OnSelectSector(): Not implemented yet");
}

void CEdPathingInconsistencyWidgetBase::OnSelectIsle() {
    qWarning("CEdPathingInconsistencyWidgetBase::OnSelectIsle(): Not implemented yet");
}

void CEdPathingInconsistencyWidgetBase::OnHide() {
    qWarning("CEdPathingInconsistencyWidgetBase::OnHide(): Not implemented yet");
}
