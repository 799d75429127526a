// CUnitScannerSubjects: the units' answers to the scanner strip
// (IScannerSubjects, location/ScannerSubjects.h): the player's glider, a
// glider's pilot value (its mechanoid's level, 0 without one) and whether it
// fires, the radiate flag of a building's kind (a kind whose "NORADIATE" is
// 0 shows on the scanner), and whether a pick-up thing shows: below the
// money kinds and not a network copy driven here (the radar's test).
// RegisterUnitManagers installs one.
//
// Threads: main thread.
#pragma once

#include "location/ScannerSubjects.h"

class CUnitScannerSubjects : public IScannerSubjects
{
public:
    const CMMObject* GetPlayerGlider() override;
    int GetPilotValue(const CMMObject* glider) override;
    bool IsFiring(const CMMObject* glider) override;
    bool HasScannerFlag(const CMMObject* building) override;
    bool IsShownThing(const CMMObject* thing) override;
};
