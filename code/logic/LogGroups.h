#pragma once

#include <cstdint>
#include <vector>

#include "GdFigureListener.h"
#include "LogCmdServices.h"
#include "LogFigureRegistrations.h"

class CLogCmdSender;

// The logic type's second figure list, kept in step with figure deaths, destruction and owner changes.
// Nothing in the editor fills it (AddFigure is the game's). Registrations are counted per figure, as in
// CLogCmdReceiverGroup. Single-threaded.
class CLogGroups : public ILogGroups, public CGdFigureListener {
public:
    explicit CLogGroups(CLogCmdSender* sender);
    // Stops listening to every figure of the list that still exists.
    ~CLogGroups() override;
    CLogGroups(const CLogGroups&) = delete;
    CLogGroups& operator=(const CLogGroups&) = delete;

    // Appends the id and listens to it when it names a registered figure.
    void AddFigure(uint32_t id);
    const std::vector<uint32_t>& GetFigures() const { return m_Figures; }
    uint32_t GetRegistrationCount(uint32_t figureId) const { return m_Registrations.GetCount(figureId); }
    CLogCmdSender* GetSender() const { return m_Sender; }

    void OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

private:
    void Drop(uint32_t figureId);

    std::vector<uint32_t> m_Figures;
    CLogCmdSender* m_Sender;
    CLogFigureRegistrations m_Registrations;
};
