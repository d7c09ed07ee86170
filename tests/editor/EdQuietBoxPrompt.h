#pragma once

#include "EdPrompt.h"

// Boxes are answered with their default button at once; files, texts, colours and dialogs go to Qt's own.
// Installed for its lifetime's start; for unattended runs (tests, benchmarks) where no box may wait.
class CEdQuietBoxPrompt final : public CEdPrompt {
public:
    CEdQuietBoxPrompt() { CEdPrompt::Install(this); }
    int ShowBox(const SBoxRequest& request) override { return request.defaultButton; }
    QString GetFileName(const SFileRequest& request) override { return m_Qt.GetFileName(request); }
    STextAnswer GetText(const STextRequest& request) override { return m_Qt.GetText(request); }
    std::optional<QColor> GetColor(const SColorRequest& request) override { return m_Qt.GetColor(request); }
    int RunModal(QDialog& dialog) override { return m_Qt.RunModal(dialog); }

private:
    CEdPromptQt m_Qt;
};
