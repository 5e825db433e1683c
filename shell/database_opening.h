// Opening the application's database into the shared slot: at start-up,
// after a restore, and again for a later command when the last opening failed
// by an internal fault. The lock flag follows what an opened database stores.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"
#include "shell/state.h"
#include "storage/startup_open.h"

namespace ov {

// The application's database opened as start-up opens it. An opening that
// fails by an internal fault (memory ran out) is tried again for a few
// seconds first: such a fault says nothing of the file, and the user would
// rather wait for memory than be told the database cannot be opened.
AppDatabaseOpening open_app_database_patiently(const std::filesystem::path& data_dir, std::string_view version);

// Whether an opened database asks for the application lock: a stored
// password, or a setting that cannot be read.
bool opened_data_locked(Connection& c);

// The connection for a command that holds `guard`. When the last opening
// failed by a fault, the database is opened once more first; a database so
// opened sets the lock flag from its data, and a guarded command then meets
// app_locked when that data asks for the lock.
Result<Connection*> command_connection(AppState& state, SharedDatabase::Guard& guard, bool guarded);

}  // namespace ov
