/*
 * Links the Qt signals of the view and the session to a panel's virtual handlers. The panel is no
 * QObject itself, so it gives its base a receiver whose slots forward each signal to it.
 */
#include "EdMouseToolPropertyWidget.h"

#include "EdGameWidget.h"
#include "EdSessionData.h"

CEdMouseToolReceiver::CEdMouseToolReceiver(CEdMouseToolPropertyWidget& owner)
    : CEdGameDataReceiver(owner), m_Owner(owner) {}

void CEdMouseToolReceiver::OnMouseToolChange(CEdMouseTool::EMouseTool _Type) {
    m_Owner.OnMouseToolChange(_Type);
}

void CEdMouseToolReceiver::OnMouseToolUpdate(CEdMouseTool::EMouseTool _Type) {
    m_Owner.OnMouseToolUpdate(_Type);
}

void CEdMouseToolReceiver::OnSnapToGridChanged(bool _bState) {
    m_Owner.OnSnapToGridChanged(_bState);
}

// The casts to CEdMouseToolReceiver hold because the listener object is the one created here. The
// receiver only stores the reference, as the panel is still being constructed.
CEdMouseToolPropertyWidget::CEdMouseToolPropertyWidget()
    : CEdGameDataListener(std::make_unique<CEdMouseToolReceiver>(*this)) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance())
        QObject::connect(view, &CEdGameWidget::SigMouseToolChanged,
                         static_cast<CEdMouseToolReceiver*>(GetListenerObject()),
                         &CEdMouseToolReceiver::OnMouseToolUpdate);
}

CEdMouseToolPropertyWidget::~CEdMouseToolPropertyWidget() = default;

bool CEdMouseToolPropertyWidget::ConnectSnapToGrid(CEdSessionData& session) {
    return bool(QObject::connect(&session, &CEdSessionData::Sig_SnapToGridChanged,
                                 static_cast<CEdMouseToolReceiver*>(GetListenerObject()),
                                 &CEdMouseToolReceiver::OnSnapToGridChanged));
}

// Uses the same signal as the constructor, so a tool change then reaches the panel through both
// handlers. Each further call adds another connection and repeats the handler.
bool CEdMouseToolPropertyWidget::ConnectMouseToolChange(CEdGameWidget& view) {
    return bool(QObject::connect(&view, &CEdGameWidget::SigMouseToolChanged,
                                 static_cast<CEdMouseToolReceiver*>(GetListenerObject()),
                                 &CEdMouseToolReceiver::OnMouseToolChange));
}
