// The menus' 3-D pieces and the horizon's limit as procedural models
// (SampleMenuModels.cpp says how each frame sees them); SampleProps.cpp
// writes them with their records. Pure functions; any thread.
#pragma once

#include "tools/mksample/SampleMeshKit.h"

#include <vector>

std::vector<SKitPart> MainMenuBackdrop(); // "MOD_INT_MENU1"
std::vector<SKitPart> EffectorLeft();     // "MOD_INT_MENU_EFFR_LEFT"
std::vector<SKitPart> EffectorRays();     // "MOD_INT_EFECTOR_FX_RAYS"
std::vector<SKitPart> InterfaceRoom();    // "MOD_INTERFACE"
std::vector<SKitPart> HorizonLimit();     // "MOD_HOR_LIMIT"
