// The assets the game asked for by name and the data lacks: a text key, a
// picture, a texture, a model, a sound, music or a video.
//
// A lookup that a player would see fail (a key drawn as itself, a piece
// left blank, a silent sound) calls NoteMissingAsset; the first miss of each
// (kind, name) writes the debug-log line
//     Missing asset: <kind> <name>
// so a played session can list what the data tree lacks (the name is
// escaped as EscapeForLog does). Lookups that only probe for an optional
// record (a variant, a night version) do not call it.
//
// Threads: any; the list is guarded by its own lock.
#pragma once

#include <string>
#include <vector>

void NoteMissingAsset(const char* kind, const char* name);
// "<kind> <name>" of every miss noted so far, in the order first noted.
std::vector<std::string> GetMissingAssets();
void ClearMissingAssets();
