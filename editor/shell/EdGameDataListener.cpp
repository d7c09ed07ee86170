/*
 * Carries a source's Sig_GameDataChanged() through the receiver's slot to the listener's virtual
 * OnGameDataChanged(), so a panel overrides one method and declares no slot itself.
 */
#include "EdGameDataListener.h"

void CEdGameDataReceiver::OnGameDataChanged() {
    m_Owner.OnGameDataChanged();
}

// The receiver only stores this reference, so the unfinished listener is not called.
CEdGameDataListener::CEdGameDataListener() : m_Receiver(std::make_unique<CEdGameDataReceiver>(*this)) {}

CEdGameDataListener::CEdGameDataListener(std::unique_ptr<CEdGameDataReceiver> receiver)
    : m_Receiver(std::move(receiver)) {}

CEdGameDataListener::~CEdGameDataListener() = default;

bool CEdGameDataListener::ConnectSource(QObject* source, CEdGameDataListener* listener) {
    if (!source || !listener) return false;
    // Matched by signature text at run time, so the source can be of any QObject class.
    return bool(QObject::connect(source, SIGNAL(Sig_GameDataChanged()), listener->GetListenerObject(),
                                 SLOT(OnGameDataChanged())));
}

bool CEdGameDataListener::DisconnectSource(QObject* source, CEdGameDataListener* listener) {
    if (!source || !listener) return false;
    return source->disconnect(SIGNAL(Sig_GameDataChanged()), listener->GetListenerObject(),
                              SLOT(OnGameDataChanged()));
}
