#pragma once

#include <optional>
#include <string>

namespace quillory {

// The variables that decide where a user's own files go, as the process has them.
struct Environment {
    std::optional<std::string> xdgDataHome = {};
    std::optional<std::string> home = {};
    std::optional<std::string> xdgCacheHome = {};

    static Environment OfProcess();
};

// The user's home folder: $HOME, or the home folder of the user's account when HOME is unset or
// empty; empty when neither is known.
std::string HomeFolder(const Environment& env);

// $XDG_DATA_HOME/quillory/, or ~/.local/share/quillory/ when XDG_DATA_HOME is unset, empty or
// relative (the rule Qt's GenericDataLocation follows). A missing HOME falls back to the home
// folder of the user's account. Throws Error when no home folder is known.
std::string UserDataFolder(const Environment& env);

// $XDG_CACHE_HOME/quillory/, or ~/.cache/quillory/, by the same rules: the folder of what the
// program keeps for itself and can do without (the link check's memory). Throws Error when no
// home folder is known.
std::string UserCacheFolder(const Environment& env);

// True when the process can create files in folder. Tried, not reckoned from permission bits:
// those stop nothing for root, and a read-only mount stops everyone. The try leaves nothing
// behind.
bool CanCreateFilesIn(const std::string& folder);

// Fills dataDir (ending in '/', made when missing) from the install in installDir: the installed
// config file and sample links files where missing on the first run (dataDir has no config file
// yet), and each installed page image where the user has none, or where the user's copy is the
// one an install put there (Gfx/.installed records what each run copied), so that an image of
// the user's own is never replaced. Reads installDir only. Throws Error("Unable to write to
// <path>").
void FillDataFolder(const std::string& installDir, const std::string& dataDir);

// The folder the user's files live in (the config file, Data Files, BookMark Files, Frame Files
// and the Gfx the pages name), for the program installed in installDir; both end in '/'.
// While the process can create files in installDir (or it is no folder at all, which then fails
// as before), that is installDir itself. Otherwise it is UserDataFolder, filled from the install
// by FillDataFolder. Nothing is ever written into installDir.
std::string PrepareDataFolder(const std::string& installDir, const Environment& env);

} // namespace quillory
