/*
 * Shows the map's texture slots as a grid of buttons and lets the user bind one slot to each of
 * three mouse buttons. Pictures arrive through OnTextureChanged(), for which the constructor
 * registers the panel with the texture set. Presses arrive through eventFilter(), which stores the
 * slot in m_Slots, updates its label, activates the texture tool and passes the three slots on
 * with SendSlots(). The same filter opens and closes the preview window, tracked by
 * m_PreviewWindow and m_PreviewId together.
 */
#include "EdTextureSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <string>

#include "EdFormKit.h"
#include "EdGameWidget.h"
#include "EdText.h"
#include "EdToolView.h"
#include "TextureSelection.h"

namespace {
constexpr int kColumns = 4;
}  // namespace

CEdTextureSettings::CEdTextureSettings(QWidget* parent) : CEdTextureSettingsBase(parent) {
    // The frame grows to show the four columns beside the vertical scroll bar.
    const int columnsWidth = kColumns * kButtonSide + (kColumns - 1) + 2 * 3;
    // The columns need 4 × 28 for the buttons, 3 for the gaps and 6 for the margins, 121 in all;
    // with a 16 pixel scroll bar the frame becomes at least 141 wide. Gaps and margins repeat the
    // values given to the grid below and must change with them.
    const int frameWidth = std::max(m_pFrame->width(),
                                    columnsWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    m_pFrame->resize(frameWidth, m_pFrame->height());
    setMinimumWidth(std::max(minimumWidth(), frameWidth));
    m_pView = new QScrollArea(m_pFrame);
    m_pView->setObjectName(QStringLiteral("m_pView"));
    m_pView->setGeometry(0, 0, m_pFrame->width(), m_pFrame->height());
    m_pView->setMinimumSize(m_pFrame->size());
    m_pView->setMaximumSize(m_pFrame->size());
    m_pView->setWidgetResizable(true);
    m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("m_pButtonBox"));
    box->setFlat(true);
    box->setGeometry(m_pView->geometry());
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(1);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pButtons = new QButtonGroup(box);
    m_pButtons->setExclusive(false);
    for (int id = 0; id < kButtons; ++id) {
        auto* button = new QPushButton(box);
        button->setObjectName(QStringLiteral("m_pSlot%1").arg(id));
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setIconSize(QSize(kButtonSide - 4, kButtonSide - 4));
        grid->addWidget(button, id / kColumns, id % kColumns);
        m_pButtons->addButton(button, id);
        // A push button reports clicks of the left mouse button only; the filter sees presses of
        // the middle and right ones as well.
        button->installEventFilter(this);
    }
    // The scroll area takes ownership of the box and with it the grid, the group and the buttons.
    m_pView->setWidget(box);

    // The texture set outlives the panel; one already torn down is not made again when it goes.
    m_SetListening.ListenToInstance<CTextureSelection>(static_cast<CEdTextureChangeListener*>(this),
                                                       "CEdTextureSettings::CEdTextureSettings");
    // Comes last: the reports it sets off need the registration, the buttons and the view's
    // widget.
    CTextureSelection::GetInstance().ReadFromWorld();
}

CEdTextureSettings::~CEdTextureSettings() {
    ClosePreview();
    // Ends the reports while the buttons and labels still exist.
    m_SetListening.Undo();
}

void CEdTextureSettings::OnMouseToolChange(CEdMouseTool::EMouseTool type) {
    if (type == CEdMouseTool::eTexture) SendSlots();
}

void CEdTextureSettings::SendSlots() {
    CEdMouseTool::SToolValue value;
    for (int i = 0; i < 3; ++i) value.slot[i] = m_Slots[i];
    IEdToolView::Get().SetMouseToolValue(CEdMouseTool::eTexture, value);
}

void CEdTextureSettings::OnTextureChanged(int slot) {
    QAbstractButton* button = m_pButtons->button(slot);
    if (!button) return;
    CTextureSelection& set = CTextureSelection::GetInstance();
    const std::string name = set.GetTextureName(slot);
    button->setIcon(QIcon(set.GetPreview(name, kButtonSide, kButtonSide)));
    button->setToolTip(QStringLiteral("[%1] ").arg(slot) + EdText(name));
    const QWidget* box = m_pView->widget();
    // Setting the plain window colour takes the red away again once a slot no longer blocks.
    EdSetBackground(*button, set.IsBlocked(slot) ? QColor(255, 0, 0) : box->palette().color(QPalette::Window));
    button->show();
    QLabel* shown = slot == m_Slots[0] ? m_pTexture0
                    : slot == m_Slots[1] ? m_pTexture1
                    : slot == m_Slots[2] ? m_pTexture2
                                         : nullptr;
    if (shown) shown->setPixmap(set.GetSlotPreview(slot, kButtonSide, kButtonSide));
}

bool CEdTextureSettings::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // The group's id() is -1 for a button it does not hold, so events from other objects go
    // straight to the base class.
    const int id = button ? m_pButtons->id(button) : -1;
    if (id < 0) return CEdTextureSettingsBase::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // QPushButton sinks by itself for the left button alone; this shows the press for the
            // others too.
            button->setDown(true);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Stays -1 for other mouse buttons: the three slots are then left as they are, yet the
            // tool is still activated and sent them.
            int which = -1;
            if (mouse->button() == Qt::LeftButton) which = 0;
            if (mouse->button() == Qt::MiddleButton) which = 1;
            if (mouse->button() == Qt::RightButton) which = 2;
            if (which >= 0) {
                m_Slots[which] = uint8_t(id);
                QLabel* labels[3] = {m_pTexture0, m_pTexture1, m_pTexture2};
                labels[which]->setPixmap(CTextureSelection::GetInstance().GetSlotPreview(id, kButtonSide, kButtonSide));
            }
            IEdToolView::Get().SetMouseTool(CEdMouseTool::eTexture);
            SendSlots();
            if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->setFocus();
            break;
        }
        case QEvent::MouseButtonRelease:
            button->setDown(false);
            break;
        case QEvent::Enter:
            if (m_pPreview->isChecked())
                ShowPreview(id);
            else
                ClosePreview();
            break;
        default:
            break;
    }
    return CEdTextureSettingsBase::eventFilter(watched, event);
}

QDialog* CEdTextureSettings::GetPreviewWindow() const { return m_PreviewWindow.data(); }

void CEdTextureSettings::ShowPreview(int id) {
    // A window the user closed is gone: the same button opens it again.
    if (m_PreviewWindow && m_PreviewId == id) return;
    ClosePreview();
    auto* window = new QDialog(this);
    window->setObjectName(QStringLiteral("CEdTexturePreview"));
    // Closing deletes the window, which resets the QPointer m_PreviewWindow to null; m_PreviewId
    // keeps its value, so the test above needs both.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(kPreviewSide, kPreviewSide);
    QPalette palette = window->palette();
    // The picture is asked for in the size of the window, since a brush repeats a smaller one as
    // tiles.
    palette.setBrush(QPalette::Window,
                     QBrush(CTextureSelection::GetInstance().GetSlotPreview(id, kPreviewSide, kPreviewSide)));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->show();
    m_PreviewWindow = window;
    m_PreviewId = id;
}

// Can be called with no window open, as deleting null does nothing.
void CEdTextureSettings::ClosePreview() {
    delete m_PreviewWindow.data();
    m_PreviewWindow = nullptr;
    m_PreviewId = -1;
}
