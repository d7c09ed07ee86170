#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The form of the player kit dialog: the kit list on the left, the shown kit's name, three good amounts and
// active flag in a group on the right, and the Delete, Create and Close buttons below. The slots only warn
// here; CEdPlayerKitMask implements them.
class CEdPlayerKitMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdPlayerKitMaskBase" when `name` is null.
    explicit CEdPlayerKitMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdPlayerKitMaskBase() override;

signals:
    void Sig_GameDataChanged();

public slots:
    virtual void OnPlayerKitSelected(QListWidgetItem* item);
    virtual void OnOpenCreationDialog();
    virtual void OnDelete();
    virtual void languageChange();
    virtual void OnSave();
    virtual void OnClose();
    virtual void OnCreate(QString name);
    virtual void OnToggleActive(bool active);

protected:
    QListWidget* m_pPlayerKitList = nullptr;
    QGroupBox* m_pPlayerKitGroup = nullptr;
    QLabel* m_pPlayerKitNameLabel = nullptr;
    QLineEdit* m_pPlayerKitName = nullptr;
    QLabel* m_pStoneLabel = nullptr;
    QLineEdit* m_pStone = nullptr;
    QLabel* m_pIronLabel = nullptr;
    QLineEdit* m_pIron = nullptr;
    QLabel* m_pLenyaLabel = nullptr;
    QLineEdit* m_pLenya = nullptr;
    QCheckBox* m_pActiveFlag = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pNew = nullptr;
    QPushButton* m_pClose = nullptr;
};
