// Files written where another local user could be waiting: in a temporary folder, or beside a
// package being replaced. Every file is made new (never an existing one, never through a link) and
// every folder only this user can enter, so nobody can swap a file of theirs in before it is read,
// loaded or renamed.
#pragma once

#include <string>
#include <string_view>

#include "simhost/text/result.h"

namespace zrkhost::image {

// A new folder only this user can enter (mode 0700; on Windows inside the user's own temporary
// folder), named PREFIX and six random characters, in `parent` or, when empty, the system's
// temporary folder. Failed with the reason when none can be made.
text::Result<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix);

// Writes `bytes` to a file made at `path`, which must not exist (not even as a link), with `mode`
// on POSIX systems; flushed to the disk before it returns. Failed with the reason otherwise, the
// file removed.
text::Result<void> WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode);

// WriteNewFile to a name of its own beside `path` ("PATH.zrkhost-XXXXXX"), which the caller
// renames over `path` when it is complete; its name, or failed with the reason (nothing left).
text::Result<std::string> WriteFileBeside(const std::string& path, std::string_view bytes, unsigned mode);

// Puts the folder `next` in the place of the folder `path` and `path` at `next`'s name: in one
// step where the system can (Linux), otherwise in two renames. Failed with the reason otherwise.
text::Result<void> ExchangeFolders(const std::string& path, const std::string& next);

// The permission bits of `path`; `fallback` when it has none to give (a new package).
unsigned ModeOf(const std::string& path, unsigned fallback);

}  // namespace zrkhost::image
