#pragma once

#include <QObject>
#include <memory>

class CEdGameDataListener;

// The QObject end of a CEdGameDataListener: a panel is already a QObject through its form, so the listener's
// slots live on this member object and forward to the listener's virtual operations. Connect signals here
// (CEdGameDataListener::GetListenerObject), not to the panel widget.
class CEdGameDataReceiver : public QObject {
    Q_OBJECT
public:
    explicit CEdGameDataReceiver(CEdGameDataListener& owner) : m_Owner(owner) {}

protected slots:
    void OnGameDataChanged();

private:
    CEdGameDataListener& m_Owner;
};

// Base of the panels that show lists taken from the map's game data (player kits, teams, players): told
// through Sig_GameDataChanged() of the palette, the player-kit mask and the team-setup dialog. Derive from
// the panel's form first and from this second. No state; connections end with the panel.
class CEdGameDataListener {
public:
    CEdGameDataListener();
    virtual ~CEdGameDataListener();
    CEdGameDataListener(const CEdGameDataListener&) = delete;
    CEdGameDataListener& operator=(const CEdGameDataListener&) = delete;

    // Refreshes what the panel shows of the game data; the default does nothing.
    virtual void OnGameDataChanged() {}

    // The object that carries the slots (owned by the listener, no parent).
    QObject* GetListenerObject() const { return m_Receiver.get(); }

    // Connects the source's Sig_GameDataChanged() to the listener; false when no connection was made (the
    // source has no such signal, or either side is null).
    static bool ConnectSource(QObject* source, CEdGameDataListener* listener);
    // Removes exactly that connection; false when there was none.
    static bool DisconnectSource(QObject* source, CEdGameDataListener* listener);

protected:
    explicit CEdGameDataListener(std::unique_ptr<CEdGameDataReceiver> receiver);

private:
    std::unique_ptr<CEdGameDataReceiver> m_Receiver;
};
