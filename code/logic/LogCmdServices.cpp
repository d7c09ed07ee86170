#include "LogCmdServices.h"

namespace {
class CLogCmdReceiverNull : public ILogCmdReceiver {
public:
    void DispatchCommand(uint32_t, CBaseStreamInput&) override {}
};
class CLogCmdSenderNull : public ILogCmdSender {
public:
    uint32_t GetGlobalPlayer() const override { return 0; }
};
class CLogGroupsNull : public ILogGroups {};
}  // namespace

std::unique_ptr<ILogCmdReceiver> ILogCmdReceiver::Create(CGdMain&) {
    return std::make_unique<CLogCmdReceiverNull>();
}
std::unique_ptr<ILogCmdSender> ILogCmdSender::Create(CLogTriggerBase*, CGdMain&) {
    return std::make_unique<CLogCmdSenderNull>();
}
std::unique_ptr<ILogGroups> ILogGroups::Create(ILogCmdSender&) {
    return std::make_unique<CLogGroupsNull>();
}
