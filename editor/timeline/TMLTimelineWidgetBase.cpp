/*
 * Builds the timeline form in code: a column of playback controls, a column with the zoom slider
 * above the parameter frame, and the key table. The constructor nests these under m_pLayoutWidget,
 * sets the texts through languageChange and then connects the controls to virtual slots. A click
 * therefore reaches the override of a derived class, and the versions here only log a warning.
 * m_pLayoutWidget itself belongs to no layout, so a derived class has to keep its size in step
 * with the form.
 */
#include "TMLTimelineWidgetBase.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "TMLTimelineTable.h"

namespace {

enum class EButtonImage { Play, PlayLoop, Pause, Stop };

// The 16 × 16 button images, black on transparent.
QIcon MakeButtonImage(EButtonImage kind) {
    QPixmap image(16, 16);
    // A new pixmap has undefined content, so it is filled before anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    switch (kind) {
        case EButtonImage::Play:
            painter.drawPolygon(QPolygon({QPoint(4, 2), QPoint(12, 8), QPoint(4, 14)}));
            break;
        case EButtonImage::PlayLoop:
            painter.drawPolygon(QPolygon({QPoint(5, 4), QPoint(11, 8), QPoint(5, 12)}));
            // The triangle is filled without an outline, the frame is an outline without a fill,
            // so brush and pen swap roles here.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
            // A one-pixel outline reaches one pixel beyond the given size: 15 by 15 covers pixels
            // 0 to 15, the whole image.
            painter.drawRect(0, 0, 15, 15);
            break;
        case EButtonImage::Pause:
            // Without a pen the rectangle covers exactly its size: the bars fill columns 4 to 6
            // and 9 to 11, with a gap of two.
            painter.drawRect(4, 3, 3, 10);
            painter.drawRect(9, 3, 3, 10);
            break;
        case EButtonImage::Stop:
            painter.drawRect(3, 3, 10, 10);
            break;
    }
    // Painting has to be finished before the pixmap is passed on to the icon.
    painter.end();
    return QIcon(image);
}

// The parent owns the button, so the returned pointer must not be deleted separately.
QPushButton* MakeButton(QWidget* parent, const char* name, int height, EButtonImage kind) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(40, height);
    button->setIcon(MakeButtonImage(kind));
    button->setIconSize(QSize(16, 16));
    return button;
}

QString Translate(const char* text) {
    // The context has to match the one in the translation files; a text without a translation
    // comes back unchanged.
    return QCoreApplication::translate("CTMLTimelineWidgetBase", text);
}

}  // namespace

CTMLTimelineWidgetBase::CTMLTimelineWidgetBase(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QStringLiteral("CTMLTimelineWidgetBase"));
    setMinimumSize(520, 144);
    setFocusPolicy(Qt::WheelFocus);
    setMouseTracking(false);

    m_pLayoutWidget = new QWidget(this);
    m_pLayoutWidget->setObjectName(QStringLiteral("m_pLayoutWidget"));
    m_pLayoutWidgetLayout = new QHBoxLayout(m_pLayoutWidget);
    // The layout has the same object name as its widget, so a search by name needs the type to
    // tell them apart.
    m_pLayoutWidgetLayout->setObjectName(QStringLiteral("m_pLayoutWidget"));
    m_pLayoutWidgetLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayoutWidgetLayout->setSpacing(0);

    // Created without a parent; addLayout below hands it to the outer layout, which then owns it.
    m_pLayoutButtons = new QVBoxLayout;
    m_pLayoutButtons->setObjectName(QStringLiteral("m_pLayoutButtons"));
    m_pLayoutButtons->setSpacing(1);
    m_pButtonPlay = MakeButton(m_pLayoutWidget, "m_pButtonPlay", 18, EButtonImage::Play);
    m_pButtonPlay_2 = MakeButton(m_pLayoutWidget, "m_pButtonPlay_2", 20, EButtonImage::PlayLoop);
    m_pButtonPause = MakeButton(m_pLayoutWidget, "m_pButtonPause", 18, EButtonImage::Pause);
    m_pButtonStop = MakeButton(m_pLayoutWidget, "m_pButtonStop", 18, EButtonImage::Stop);
    m_pPlaybackSpeed = new QSpinBox(m_pLayoutWidget);
    m_pPlaybackSpeed->setObjectName(QStringLiteral("m_pPlaybackSpeed"));
    // The range has to come first: a spin box stops at 99 by default and would clamp the 100 set
    // next.
    m_pPlaybackSpeed->setRange(1, 999);
    m_pPlaybackSpeed->setValue(100);
    m_pPlaybackSpeed->setMinimumWidth(18);
    // The casts give the braced list a single element type. The order of the list is the order on
    // the form from top to bottom.
    for (QWidget* w : {static_cast<QWidget*>(m_pButtonPlay), static_cast<QWidget*>(m_pButtonPlay_2),
                       static_cast<QWidget*>(m_pButtonPause), static_cast<QWidget*>(m_pButtonStop),
                       static_cast<QWidget*>(m_pPlaybackSpeed)})
        m_pLayoutButtons->addWidget(w);
    // Takes up the height left over, which keeps the controls together at the top.
    m_pLayoutButtons->addStretch();
    m_pLayoutWidgetLayout->addLayout(m_pLayoutButtons);

    m_pLayout2 = new QVBoxLayout;
    m_pLayout2->setObjectName(QStringLiteral("m_pLayout2"));
    // No range is set, so Qt's default of 0 to 99 applies; the width computed in
    // CTMLTimelineWidget::OnTimelineZoom depends on it.
    m_pTimelineZoom = new QSlider(Qt::Horizontal, m_pLayoutWidget);
    m_pTimelineZoom->setObjectName(QStringLiteral("m_pTimelineZoom"));
    m_pTimelineZoom->setTickPosition(QSlider::NoTicks);
    m_pLayout2->addWidget(m_pTimelineZoom);
    m_pLayerParamFrame = new QFrame(m_pLayoutWidget);
    m_pLayerParamFrame->setObjectName(QStringLiteral("m_pLayerParamFrame"));
    m_pLayerParamFrame->setFrameShape(QFrame::NoFrame);
    m_pLayerParamFrame->setMinimumWidth(140);
    // The strip container fills the frame, so the client's strips follow its size.
    auto* frameFill = new QVBoxLayout(m_pLayerParamFrame);
    frameFill->setContentsMargins(0, 0, 0, 0);
    m_pFrameLayout = new QWidget(m_pLayerParamFrame);
    m_pFrameLayout->setObjectName(QStringLiteral("m_pFrameLayout"));
    frameFill->addWidget(m_pFrameLayout);
    m_pFrameLayoutLayout = new QVBoxLayout(m_pFrameLayout);
    m_pFrameLayoutLayout->setObjectName(QStringLiteral("m_pFrameLayout"));
    m_pLayout2->addWidget(m_pLayerParamFrame, 1);
    m_pLayoutWidgetLayout->addLayout(m_pLayout2);

    m_pTimelineTable = new CTMLTimelineTable(m_pLayoutWidget);
    m_pTimelineTable->setObjectName(QStringLiteral("m_pTimelineTable"));
    // The only item in this row with a stretch factor, so the table gets the extra width when the
    // form grows.
    m_pLayoutWidgetLayout->addWidget(m_pTimelineTable, 1);

    // Needs every button, the spin box and the slider to exist already. Called from a constructor,
    // it runs this class's version even if a derived class overrides it.
    languageChange();
    // Gives the contents a usable size of 520 × 144 until the first resize event arrives.
    m_pLayoutWidget->resize(minimumSize());

    // Connected only after the starting values are set, so the initial speed of 100 does not call
    // OnPlaybackSpeedChanged.
    connect(m_pButtonPlay, &QPushButton::clicked, this, &CTMLTimelineWidgetBase::OnPlay);
    connect(m_pButtonPause, &QPushButton::clicked, this, &CTMLTimelineWidgetBase::OnPause);
    connect(m_pButtonStop, &QPushButton::clicked, this, &CTMLTimelineWidgetBase::OnStop);
    // sliderMoved is sent while the user drags the handle and not by setValue, so code can
    // position the slider without causing a zoom.
    connect(m_pTimelineZoom, &QSlider::sliderMoved, this, &CTMLTimelineWidgetBase::OnTimelineZoom);
    connect(m_pButtonPlay_2, &QPushButton::clicked, this, &CTMLTimelineWidgetBase::OnPlayLoop);
    connect(m_pPlaybackSpeed, &QSpinBox::valueChanged, this, &CTMLTimelineWidgetBase::OnPlaybackSpeedChanged);
}

CTMLTimelineWidgetBase::~CTMLTimelineWidgetBase() = default;

// Only sets texts, so it can be called again after a change of language. The buttons get empty
// texts because they show just their icon.
void CTMLTimelineWidgetBase::languageChange() {
    setWindowTitle(Translate("Timeline"));
    m_pButtonPlay->setText(QString());
    m_pButtonPlay->setToolTip(Translate("Play"));
    m_pButtonPlay_2->setText(QString());
    m_pButtonPlay_2->setToolTip(Translate("Play"));
    m_pButtonPause->setText(QString());
    m_pButtonPause->setToolTip(Translate("Pause"));
    m_pButtonStop->setText(QString());
    m_pButtonStop->setToolTip(Translate("Stop"));
    m_pPlaybackSpeed->setToolTip(Translate("Playback Speed Percentage"));
    m_pTimelineZoom->setToolTip(Translate("Zoom"));
}

void CTMLTimelineWidgetBase::OnPlay() {
    qWarning("CTMLTimelineWidgetBase::OnPlay(): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnStop() {
    qWarning("CTMLTimelineWidgetBase::OnStop(): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnPause() {
    qWarning("CTMLTimelineWidgetBase::OnPause(): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnPlayLoop() {
    qWarning("CTMLTimelineWidgetBase::OnPlayLoop(): Not implemented yet");
}

// The constructor connects nothing to the three key slots; the table's key signals are connected
// to an observer in CTMLTimelineWidget::Connect.
void CTMLTimelineWidgetBase::OnKeyAdded(int, int) {
    qWarning("CTMLTimelineWidgetBase::OnKeyAdded(int,int): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnKeyRemoved(int, int) {
    qWarning("CTMLTimelineWidgetBase::OnKeyRemoved(int,int): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnKeyMoved(int, int, int) {
    qWarning("CTMLTimelineWidgetBase::OnKeyMoved(int,int,int): Not implemented yet");
}

void CTMLTimelineWidgetBase::OnTimelineZoom() {
    qWarning("CTMLTimelineWidgetBase::OnTimelineZoom(): Not implemented yet");
}

// Called for typed, stepped and programmatic changes alike. The new value is not passed along, so
// an override reads it from m_pPlaybackSpeed.
void CTMLTimelineWidgetBase::OnPlaybackSpeedChanged() {
    qWarning("CTMLTimelineWidgetBase::OnPlaybackSpeedChanged(): Not implemented yet");
}
