// mksample's configuration files: "DATA\CONFIG\cfg.ini", the key-name table
// "Data\CONFIG\DICode.ini" and the force-feedback effects in "Data\FFE\".
// Each writer prints what went wrong and returns false on failure.
//
// A tree written over an older one keeps the player's settings: every
// value of "cfg.ini" that differs from what mksample wrote there last time
// (the copy "cfg.sample.ini" beside it) goes back into the new file, and so
// do keys the sample does not write (the mod chosen). Without that copy
// (a tree from before it was kept) every value of the old file counts as
// the player's.
#pragma once

#include <string>
#include <vector>

bool WriteSampleConfig(const std::string& root);
bool WriteSampleKeyCodes(const std::string& root);
bool WriteSampleEffects(const std::string& root);

struct SPlayerSettings
{
    struct SEntry
    {
        std::string section, key, value;
    };
    std::vector<SEntry> entries;
};
// The player's values of root's "cfg.ini", read before the sample is
// written over it; none when the tree has no "cfg.ini".
SPlayerSettings ReadPlayerSettings(const std::string& root);
// After the sample's "cfg.ini" is written: keeps a copy of it as
// "cfg.sample.ini" and writes the player's values over it.
bool KeepPlayerSettings(const std::string& root, const SPlayerSettings& player);
