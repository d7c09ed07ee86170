/*
 * Builds a one-row form of a combo box and a copy button, and supplies the entity lookup, file
 * listing and clipboard helpers its derived panels use. The constructor creates the widgets, sets
 * their texts and then routes the user's actions to virtual slots, so the derived class decides
 * what a choice or a copy does. Selection changes are not connected here; each derived panel
 * connects that signal itself and makes a first call by hand.
 */
#include "EdSetAnimationMaskBase.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include "BaseStreamException.h"
#include "EdFormFit.h"
#include "FsDirectoryListing.h"
#include "GdIdAdministration.h"

namespace {
QString TrSetAnimationMask(const char* text) { return QCoreApplication::translate("CEdSetAnimationMaskBase", text); }
}  // namespace

CEdSetAnimationMaskBase::CEdSetAnimationMaskBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdSetAnimationMaskBase"));
    setMinimumSize(150, 30);

    m_pLayout = new QWidget(this);
    m_pLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayout->setGeometry(0, 0, 250, 30);
    // The row's layout carries the widget's name as well.
    m_pRowLayout = new QHBoxLayout(m_pLayout);
    m_pRowLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pRowLayout->setContentsMargins(5, 5, 5, 5);
    m_pRowLayout->setSpacing(5);

    m_pLstAnims = new QComboBox(m_pLayout);
    m_pLstAnims->setObjectName(QStringLiteral("m_pLstAnims"));
    m_pLstAnims->setEditable(false);
    m_pRowLayout->addWidget(m_pLstAnims);

    m_pBtnCopy = new QPushButton(m_pLayout);
    m_pBtnCopy->setObjectName(QStringLiteral("m_pBtnCopy"));
    m_pBtnCopy->setFixedSize(40, 20);
    m_pRowLayout->addWidget(m_pBtnCopy);

    // Needs m_pBtnCopy to exist. A virtual call from a constructor runs this class's version, even
    // when a derived class overrides it.
    languageChange();
    resize(QSize(251, 39).expandedTo(minimumSizeHint()));
    // QComboBox emits activated when the user chooses an entry, not when code fills the list or
    // sets the index, so refilling starts no preview. The lambdas call the virtual slots at signal
    // time, when the derived object is complete and its overrides run.
    connect(m_pLstAnims, qOverload<int>(&QComboBox::activated), this, [this](int) { OnAnimSelected(); });
    connect(m_pBtnCopy, &QPushButton::clicked, this, [this] { OnCopy(); });
    EdFitTexts(*this);
}

CEdSetAnimationMaskBase::~CEdSetAnimationMaskBase() = default;

void CEdSetAnimationMaskBase::languageChange() {
    setWindowTitle(TrSetAnimationMask("Set Animation"));
    m_pBtnCopy->setText(TrSetAnimationMask("Copy"));
}

void CEdSetAnimationMaskBase::OnCopy() { qWarning("CEdSetAnimationMaskBase::OnCopy(): Not implemented yet"); }

void CEdSetAnimationMaskBase::OnAnimSelected() {
    qWarning("CEdSetAnimationMaskBase::OnAnimSelected(): Not implemented yet");
}

void CEdSetAnimationMaskBase::OnSelectionChanged() {
    qWarning("CEdSetAnimationMaskBase::OnSelectionChanged(): Not implemented yet");
}

void CEdSetAnimationMaskBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout ties the inner widget to the panel, so without this it would keep its old size
    // when the panel is resized.
    m_pLayout->setFixedSize(size());
}

CGdEntity* CEdSetAnimationMaskBase::FindEntity(const std::optional<CGdEntityRef>& ref) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ref && ids ? ids->GetEntityByRef(*ref) : nullptr;
}

std::vector<std::string> CEdSetAnimationMaskBase::ListFiles(const std::string& pattern) {
    std::vector<std::string> names;
    try {
        const CFsDirectoryListing listing(pattern);
        // The callers put the folder in front of these names again to get a full path.
        for (const CFsDirectoryEntry& entry : listing.GetEntries())
            if (!entry.directory) names.push_back(entry.name);
    } catch (const CFsException&) {
        // A folder that cannot be listed offers nothing.
    }
    return names;
}

void CEdSetAnimationMaskBase::PutIntoClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}
