#include "ScriptAction.h"

CScriptAction::~CScriptAction() = default;
