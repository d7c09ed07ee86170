#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "MatVector2.h"
#include "MatVector3.h"

class CGdEntity;
class CRPGScriptData;
class CScriptMainListener;

// The field writers every script action family shares: one encoding for the saved record and the checksum
// feed, one for the argument list of the description.

// Colour of every constructor that takes none: white.
inline constexpr std::uint32_t kScriptActionWhite = 0xFFFFFF;

// Record and feed: a text is a u32 byte count and the bytes; numbers little-endian at their own width; a
// position x, y; a vector x, y, z.
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const CMatVector2& position);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const CMatVector3& vector);
CBaseStreamInput& operator>>(CBaseStreamInput& in, CMatVector2& position);
CBaseStreamInput& operator>>(CBaseStreamInput& in, CMatVector3& vector);

// Writes the fields in order (Save and Crc), or reads them (load constructors).
template <class... Fields>
void ScriptActionPut(CBaseStreamOutput& out, const Fields&... fields) {
    (out << ... << fields);
}
template <class... Fields>
void ScriptActionGet(CBaseStreamInput& in, Fields&... fields) {
    (in >> ... >> fields);
}

// The argument list of a description, as one piece: floats fixed with two decimals, integers as decimals of
// their own sign, a byte as the character of its code, texts as they stand (no quoting of their own).
template <class... Pieces>
void ScriptActionWriteArgs(CBaseStreamTextOutput& out, const Pieces&... pieces) {
    std::ostringstream text;
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(2);
    (text << ... << pieces);
    out.Write(text.str());
}

// A text for a description: longer than 30 bytes, its first 30 and " (...)".
std::string ScriptActionShortText(const std::string& text);

// The script host's event senders: `event` is called on every listener registered with the host, in
// registration order (IGdScriptMain::Broadcast). Texts go by reference to the action's own fields.
void ScriptActionSend(const std::function<void(CScriptMainListener&)>& event);

// The ground position (x, z) of the entity that carries `tag`; false when no entity does or it is not placed
// in the world. For the actions that follow a tagged entity.
bool ScriptActionGroundPositionOfTag(const std::string& tag, CMatVector2& position);

// The entity that carries `tag`; null when none does (or no id administration exists).
CGdEntity* ScriptEntityOfTag(const std::string& tag);
// The script data of a player's or computer clan's RPG data; null for any other entity and for a player
// without RPG data (one read from a map).
CRPGScriptData* ScriptPlayerScriptData(CGdEntity* entity);
// The host's global script data for an empty owner tag, else that of the tagged player; null when the tag
// names nothing or no player, or when there is no host.
CRPGScriptData* ScriptOwnerScriptData(const std::string& ownerTag);
