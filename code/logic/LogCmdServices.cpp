/*
 * Creates the concrete objects behind the interfaces; it sits here because make_unique needs the
 * complete types, which the header only forward-declares.
 */
#include "LogCmdServices.h"

#include "LogCmdReceiver.h"
#include "LogCmdSender.h"
#include "LogGroups.h"

std::unique_ptr<CLogCmdReceiver> ILogCmdReceiver::Create(CGdMain& gameData) {
    return std::make_unique<CLogCmdReceiver>(&gameData);
}
std::unique_ptr<CLogCmdSender> ILogCmdSender::Create(CLogTriggerBase* trigger, CGdMain& gameData) {
    return std::make_unique<CLogCmdSender>(trigger, &gameData);
}
std::unique_ptr<CLogGroups> ILogGroups::Create(CLogCmdSender* sender) {
    return std::make_unique<CLogGroups>(sender);
}
