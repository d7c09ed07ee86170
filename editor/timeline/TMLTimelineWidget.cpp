/*
 * Joins the form, the timeline model and an observer. Rebuild lays the model's frames and visible
 * layers out as columns and rows, and has to run again after the model's layout changes. Key and
 * selection signals go straight from the table to the observer, while the playback controls call
 * the overrides here, which emit this widget's own signals.
 */
#include "TMLTimelineWidget.h"

#include <QFrame>
#include <QMetaType>
#include <QPixmap>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>

#include "TMLTimeline.h"
#include "TMLTimelineObserver.h"
#include "TMLTimelineTable.h"

CTMLTimelineWidget::CTMLTimelineWidget(QWidget* parent) : CTMLTimelineWidgetBase(parent) {
    // Connections by name spell the editor's boolean type.
    qRegisterMetaType<b32>("b32");
    QPixmap key(24, 24);
    key.fill(QColor(0xff, 0x00, 0x00));
    m_KeyImage = QIcon(key);
    m_pTimeline = std::make_unique<CTMLTimeline>();
    m_pTimeline->SetWidget(this);
    m_pFrameLayout->setGeometry(m_pLayerParamFrame->rect());
    // Starts the slider at 12 + 8 = 20. setValue does not send sliderMoved, so OnTimelineZoom does
    // not run and the columns stay 12 wide.
    m_pTimelineZoom->setValue(m_iColumnWidth + 8);
    Rebuild();
}

CTMLTimelineWidget::~CTMLTimelineWidget() {
    // The table is still alive, but the model must not rebuild a widget that is going away.
    m_pTimeline->SetWidget(nullptr);
    m_pTimeline.reset();
}

void CTMLTimelineWidget::Connect(CTMLTimelineObserver* observer) {
    if (!observer) return;
    // The model is handed over before the signals are connected, so no slot runs ahead of it.
    observer->SetTimeline(m_pTimeline.get());
    // Unique: Disconnect keeps the selection connection, so connecting again must not double it.
    constexpr auto unique = Qt::UniqueConnection;
    // Signatures are matched as text at run time: a renamed slot or a changed parameter type still
    // compiles, but the connection fails with a warning.
    connect(m_pTimelineTable, SIGNAL(SigKeyAdded(int, int)), observer, SLOT(OnKeyAdded(int, int)), unique);
    connect(m_pTimelineTable, SIGNAL(SigKeyRemoved(int, int)), observer, SLOT(OnKeyRemoved(int, int)),
            unique);
    connect(m_pTimelineTable, SIGNAL(SigKeyMoved(int, int, int)), observer, SLOT(OnKeyMoved(int, int, int)),
            unique);
    connect(m_pTimelineTable, SIGNAL(SigSelectionChanged(int, int, b32)), observer,
            SLOT(OnSelectionChanged(int, int, b32)), unique);
    connect(this, SIGNAL(SigPlay()), observer, SLOT(OnPlay()), unique);
    connect(this, SIGNAL(SigPlayLoop()), observer, SLOT(OnPlayLoop()), unique);
    connect(this, SIGNAL(SigPause()), observer, SLOT(OnPause()), unique);
    connect(this, SIGNAL(SigStop()), observer, SLOT(OnStop()), unique);
    connect(this, SIGNAL(SigPlaybackSpeedChanged()), observer, SLOT(OnPlaybackSpeedChanged()), unique);
}

void CTMLTimelineWidget::Disconnect(CTMLTimelineObserver* observer) {
    if (!observer) return;
    observer->SetTimeline(nullptr);
    disconnect(m_pTimelineTable, SIGNAL(SigKeyAdded(int, int)), observer, SLOT(OnKeyAdded(int, int)));
    disconnect(m_pTimelineTable, SIGNAL(SigKeyRemoved(int, int)), observer, SLOT(OnKeyRemoved(int, int)));
    disconnect(m_pTimelineTable, SIGNAL(SigKeyMoved(int, int, int)), observer,
               SLOT(OnKeyMoved(int, int, int)));
    disconnect(this, SIGNAL(SigPlay()), observer, SLOT(OnPlay()));
    disconnect(this, SIGNAL(SigPlayLoop()), observer, SLOT(OnPlayLoop()));
    disconnect(this, SIGNAL(SigPause()), observer, SLOT(OnPause()));
    disconnect(this, SIGNAL(SigStop()), observer, SLOT(OnStop()));
    disconnect(this, SIGNAL(SigPlaybackSpeedChanged()), observer, SLOT(OnPlaybackSpeedChanged()));
}

// Sets only counts, widths and labels. Key images are not read from the model, and cells that
// remain inside the new size keep theirs.
void CTMLTimelineWidget::Rebuild() {
    const CTMLTimeline& model = *m_pTimeline;
    const int columns = model.SecondsToFrames(model.FramesToSeconds(model.GetFrameCount()));
    m_pTimelineTable->setColumnCount(columns);

    // Every s-th column is labelled with one more label step; with s = 0 only column 0 is. Even rates
    // above 10 count with half the rate while each label still advances by a full step.
    int perSecond = model.GetKeysPerSecond();
    if (perSecond > 10 && perSecond % 2 == 0) perSecond /= 2;
    const float step = model.GetLabelStep();
    const float everyExact = float(perSecond) * step;
    // Out of the table's reach (or not a number): no column is labelled, without an overflowing cast.
    const int every = everyExact > -1.0f && everyExact < float(columns) + 1.0f ? int(everyExact) : -1;
    QStringList labels;
    labels.reserve(columns);
    float time = 0.0f;
    int counter = 0;
    for (int column = 0; column < columns; ++column) {
        m_pTimelineTable->setColumnWidth(column, m_iColumnWidth);
        // At 10 keys per second and a step of 0.5, every is 5: column 5 reads 0.5 and column 10
        // reads 1. The counter is reset and then incremented in the same pass, which keeps the
        // distance at exactly 5.
        if (counter == every) {
            time += step;
            // Six significant digits hide the error gathered by adding a float step: ten steps of
            // 0.1 print as 1.
            labels.append(QString::number(double(time), 'g', 6));
            counter = 0;
        } else {
            // The empty label is needed, because a column without a header item would show its
            // number instead.
            labels.append(QString());
        }
        ++counter;
    }
    m_pTimelineTable->setHorizontalHeaderLabels(labels);

    QStringList names;
    // Hidden layers take no row, so a table row is a position among the visible layers and not a
    // layer index.
    for (int row = 0; row < model.GetLayerCount(); ++row)
        if (model.GetLayer(row)->GetVisible()) names.append(model.GetLayer(row)->GetName());
    m_pTimelineTable->setRowCount(int(names.size()));
    m_pTimelineTable->setVerticalHeaderLabels(names);
    m_pTimelineTable->setMinimumWidth(50);
}

void CTMLTimelineWidget::UpdateKeyCell(int layerId, int frame) {
    const int row = m_pTimeline->FindLayerRow(layerId);
    if (row < 0) return;
    // Being a toggle, this must run once per change. A drag has already moved its image in the
    // table, so toggling both cells after it would put the image back.
    m_pTimelineTable->SetImage(row, frame, m_pTimelineTable->HasImage(row, frame) ? QIcon() : m_KeyImage);
}

int CTMLTimelineWidget::GetCurrentLayer() const {
    return m_pTimelineTable->currentRow();
}

void CTMLTimelineWidget::OnPlay() {
    emit SigPlay();
}

void CTMLTimelineWidget::OnStop() {
    emit SigStop();
}

void CTMLTimelineWidget::OnPause() {
    emit SigPause();
}

void CTMLTimelineWidget::OnPlayLoop() {
    emit SigPlayLoop();
}

void CTMLTimelineWidget::OnTimelineZoom() {
    // With the slider's default range of 0 to 99 the width runs from 8 to 57; a value of 20 gives
    // 18.
    m_iColumnWidth = m_pTimelineZoom->value() / 2 + 8;
    for (int column = 0; column < m_pTimelineTable->columnCount(); ++column)
        m_pTimelineTable->setColumnWidth(column, m_iColumnWidth);
}

void CTMLTimelineWidget::OnPlaybackSpeedChanged() {
    // Percent to factor, 150 becoming 1.5. The model gets the speed before the signal goes out, so
    // a receiver finds the new value there.
    m_pTimeline->SetPlaybackSpeed(float(m_pPlaybackSpeed->value()) * 0.01f);
    emit SigPlaybackSpeedChanged();
}

void CTMLTimelineWidget::resizeEvent(QResizeEvent* event) {
    CTMLTimelineWidgetBase::resizeEvent(event);
    // The layout widget sits in no layout of its own, so it has to be resized by hand.
    m_pLayoutWidget->setFixedSize(event->size());
}
