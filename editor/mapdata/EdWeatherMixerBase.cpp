/*
 * Builds the list and the four buttons of the weather mixer and forwards the clicks to virtual
 * slots. The widgets sit in a grid on an inner widget rather than on the panel itself, so resizing
 * the panel does not resize them; a derived class has to do that. The constructor creates
 * everything before it calls languageChange, which writes to the list header and the buttons. The
 * map and undo slots have no button and must be called from elsewhere.
 */
#include "EdWeatherMixerBase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrWeatherMixer(const char* text) {
    return QCoreApplication::translate("CEdWeatherMixerBase", text);
}

}  // namespace

CEdWeatherMixerBase::CEdWeatherMixerBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdWeatherMixerBase"));
    setMinimumSize(270, 270);

    // The grid belongs to this inner widget, which starts at the same 270 by 273 pixels the panel
    // is given below.
    m_pWidgetLayout = EdMakeChild<QWidget>(this, "m_pWidgetLayout", QRect(0, 0, 270, 273));
    m_pLayout = new QGridLayout(m_pWidgetLayout);
    m_pLayout->setObjectName(QStringLiteral("m_pWidgetLayout"));
    m_pLayout->setContentsMargins(11, 11, 11, 11);
    m_pLayout->setSpacing(6);

    m_pWeatherList = EdMakeChild<QTreeWidget>(m_pWidgetLayout, "m_pWeatherList");
    // The columns must exist before one can be hidden or given a resize mode.
    m_pWeatherList->setColumnCount(3);
    m_pWeatherList->setColumnHidden(kColumnIndex, true);
    m_pWeatherList->setRootIsDecorated(false);
    m_pWeatherList->setAllColumnsShowFocus(true);
    // At most one row is selected, which fits handlers that work on a single row.
    m_pWeatherList->setSelectionMode(QAbstractItemView::SingleSelection);
    // File names are long paths that differ at their end: the probability stays in view and names lose
    // their start first.
    m_pWeatherList->header()->setStretchLastSection(false);
    m_pWeatherList->header()->setSectionResizeMode(kColumnFile, QHeaderView::Stretch);
    m_pWeatherList->header()->setSectionResizeMode(kColumnProbability, QHeaderView::ResizeToContents);
    m_pWeatherList->setTextElideMode(Qt::ElideLeft);
    // The list spans both grid columns; the buttons fill the two rows below it, two in each.
    m_pLayout->addWidget(m_pWeatherList, 0, 0, 1, 2);

    m_pBtnWeatherAdd = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnWeatherAdd");
    m_pLayout->addWidget(m_pBtnWeatherAdd, 1, 0);
    m_pBtnWeatherEdit = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnWeatherEdit");
    m_pLayout->addWidget(m_pBtnWeatherEdit, 1, 1);
    m_pBtnWeatherRemove = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnWeatherRemove");
    m_pLayout->addWidget(m_pBtnWeatherRemove, 2, 0);
    m_pBtnWeatherPreview = EdMakeChild<QPushButton>(m_pWidgetLayout, "m_pBtnWeatherPreview");
    m_pLayout->addWidget(m_pBtnWeatherPreview, 2, 1);

    languageChange();
    resize(QSize(270, 273).expandedTo(minimumSizeHint()));
    // Calling through a lambda picks the override at click time, although the connection is made
    // while only the base part exists.
    connect(m_pBtnWeatherAdd, &QPushButton::clicked, this, [this] { OnAddWeather(); });
    connect(m_pBtnWeatherEdit, &QPushButton::clicked, this, [this] { OnEditWeather(); });
    connect(m_pBtnWeatherRemove, &QPushButton::clicked, this, [this] { OnRemoveWeather(); });
    connect(m_pBtnWeatherPreview, &QPushButton::clicked, this, [this] { OnPreviewWeather(); });
    // Runs last, when the texts to be fitted are set.
    EdFitTexts(*this);
}

CEdWeatherMixerBase::~CEdWeatherMixerBase() = default;

void CEdWeatherMixerBase::languageChange() {
    setWindowTitle(TrWeatherMixer("Weather Settings"));
    // The third label is empty because its column is hidden, but it keeps the labels matched to
    // the three columns.
    m_pWeatherList->setHeaderLabels(
        {TrWeatherMixer("Weather File"), TrWeatherMixer("Probability"), QString()});
    m_pBtnWeatherAdd->setText(TrWeatherMixer("Add Weather"));
    m_pBtnWeatherEdit->setText(TrWeatherMixer("Edit Weather"));
    m_pBtnWeatherRemove->setText(TrWeatherMixer("Remove Weather"));
    m_pBtnWeatherPreview->setText(TrWeatherMixer("Preview Weather"));
}

void CEdWeatherMixerBase::OnAddWeather() {
    qWarning("CEdWeatherMixerBase::OnAddWeather(): Not implemented yet");
}

void CEdWeatherMixerBase::OnEditWeather() {
    qWarning("CEdWeatherMixerBase::OnEditWeather(): Not implemented yet");
}

void CEdWeatherMixerBase::OnRemoveWeather() {
    qWarning("CEdWeatherMixerBase::OnRemoveWeather(): Not implemented yet");
}

void CEdWeatherMixerBase::OnPreviewWeather() {
    qWarning("CEdWeatherMixerBase::OnPreviewWeather(): Not implemented yet");
}

void CEdWeatherMixerBase::OnMapChanged() {
    // Not tied to a button here; the warning shows that a caller reached a form without an
    // override.
    qWarning("CEdWeatherMixerBase::OnMapChanged(): Not implemented yet");
}

void CEdWeatherMixerBase::OnUndoRedoWeatherChanged() {
    qWarning("CEdWeatherMixerBase::OnUndoRedoWeatherChanged(): Not implemented yet");
}
