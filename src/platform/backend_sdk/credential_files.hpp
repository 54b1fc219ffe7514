// The two small files of the data folder that let a player stay who they are across restarts:
//
//   session.json    the logged-in session: the backend it belongs to, the token, the user
//   device-id.json  this device's random id, one per backend, for the anonymous board player
//
// Both are secrets to the player: on the desktop they are written as the saved progress is
// (temporary file, flush, rename) and readable by their owner only (0600). Each entry names the
// backend it was made with (the server's address, or "embedded"), so a token or an id is only
// ever sent to the backend that issued it. A damaged or unreadable file is logged (never its
// contents) and treated as absent.
#pragma once

#include <optional>
#include <string>

#include "platform/backend_sdk/transport.hpp"
#include "platform/storage/text_storage.hpp"

namespace zoki::backend {

/// The session kept for `backend`, if the file holds one for it.
std::optional<Session> ReadSession(TextStorage& file, const std::string& backend);
/// Replaces the file with this session (an empty token: with none). False when it could not be
/// written (logged).
bool WriteSession(TextStorage& file, const std::string& backend, const std::optional<Session>& session);

/// This device's id for `backend`: the one kept in the file, or a new random one written there.
/// Empty when no id could be made or kept (logged): the board then has no player.
std::string DeviceId(TextStorage& file, const std::string& backend);

}  // namespace zoki::backend
