// CMissionWorldObjects: the part of IMissionWorld that the world's object
// list answers: SHOWOBJECT/HIDEOBJECT on an object by its game id (its
// shown flag and its changed mark) and the system points that
// SHOWOBJECTATPOS asks for, both through g_ObjectList.
//
// Groups (the world's group list), the player's mechanoid, cargo and money,
// organisations, the radar's marks, the sound cues, the game clock and the
// application's pause, special actions and settings belong to subsystems
// above this one: the game's mission world (app/MissionWorld.h) derives
// from this class and answers them; a bare instance keeps IMissionWorld's
// neutral answers, which the script tests rely on.
//
// Threads: main thread only.
#pragma once

#include "script/MissionWorld.h"

class CObjectList;

class CMissionWorldObjects : public IMissionWorld
{
public:
    // The list asked; the game's g_ObjectList by default.
    explicit CMissionWorldObjects(CObjectList* list = nullptr);

    EShowResult ShowObject(const char* name, bool show) override;
    bool HasSystemPoint(const char* name) override;

private:
    CObjectList& List() const;

    CObjectList* m_pList;
};
