// The sample's key bindings: section [INPUT] of "Data\CONFIG\cfg.ini" with
// the bindings of the options page's rows by key name (the rest take their
// defaults), the mouse and joystick options. The default table lets Caps
// Lock switch always-run and fire the rockets, and the grave accent switch
// cruise and open the command menu; here each key does one thing: the
// rockets' first key is R and cruise is C, keys no other action uses. The
// default table also gives most actions their first key again as the
// second, which the key page then shows twice ("D | D"); the sample leaves
// those second bindings empty. The options' factory values
// ("default.ini") hold the same bindings.
#include "platform/Ini.h"

#include <cstdio>
#include <string>

// The bindings alone, into [INPUT] of the file at path.
bool WriteSampleBindings(const std::string& path)
{
    static const char* const kBindings[][2] = {
        {"FORWARD", "W"},          {"FORWARD2", "UP"},      {"BACKWARD", "S"},
        {"BACKWARD2", "DOWN"},     {"RIGHT", "RIGHT"},      {"RIGHT2", ""},
        {"LEFT", "LEFT"},          {"LEFT2", ""},           {"STRAFERIGHT", "D"},
        {"STRAFERIGHT2", ""},      {"STRAFELEFT", "A"},     {"STRAFELEFT2", ""},
        {"FIRE", "LCTRL"},         {"FIRE2", "MOUSE1"},     {"FIRE3", "JOY1"},
        {"JUMP", "SPACE"},         {"ROCKET", "R"},         {"BOMB2", ""},
        {"MINE2", ""},             {"NIGHTLIGHTTOGGLE2", ""}, {"SHOWHOLD2", ""},
        {"SHOWMAP2", ""},          {"SHOWJOURNAL2", ""},    {"BOOSTER2", ""},
        {"INVISIVILITY2", ""},     {"SHIELD2", ""},         {"STASIS2", ""},
        {"PUSHER2", ""},           {"ALWAYSRUN2", ""},      {"RUN2", ""},
        {"SELECT2", ""},           {"CHANGEAMMO2", ""},     {"CRUISE", "C"},
        {"CRUISE2", ""},
    };
    for (const auto& e : kBindings)
        if (!plat::WritePrivateProfileString("INPUT", e[0], e[1], path.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    return true;
}

bool WriteSampleInput(const std::string& root)
{
    const std::string cfg = root + "\\Data\\CONFIG\\cfg.ini";
    static const char* const kOptions[][2] = {
        {"MouseSensitivity", "5"}, {"InverseMouse", "0"}, {"MouseAutoRotate", "0"}, {"Joystick", "0"},
        {"SensitivityJoystick", "10"}, {"AutoFire", "0"}, {"CenterFire", "0"},
    };
    if (!WriteSampleBindings(cfg)) return false;
    for (const auto& e : kOptions)
        if (!plat::WritePrivateProfileString("INPUT", e[0], e[1], cfg.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", cfg.c_str());
            return false;
        }
    return true;
}
