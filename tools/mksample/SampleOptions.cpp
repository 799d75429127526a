// The options and mods dialogs' sample data: the factory settings
// "Data\CONFIG\default.ini" that the options' defaults button reads (every
// key of the options' pages and the key bindings), two mod descriptions in
// "Data\MODS\", and the options' texts in the text database.
#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "platform/Ini.h"

#include <cstdio>
#include <string>

// Gets the same ini path, so the bindings go into the file holding these defaults; its false
// return ends this writer.
bool WriteSampleBindings(const std::string& path); // SampleInput.cpp

// Writes the defaults ini, then the two mod files, then the options' texts. Each failed file write
// prints the path and returns at once, so the later parts are not written.
bool WriteSampleOptions(const std::string& root)
{
    // Root is joined as given with backslashes; unlike the database path in SampleNames.cpp, a
    // relative root is not prefixed with the current directory.
    const std::string defaults = root + "\\Data\\CONFIG\\default.ini";
    // Each row is section, key and value; values are text because the profile writer stores
    // strings.
    static const char* const kDefaults[][3] = {
        {"CONFIG", "ScreenWidth", "1024"},     {"CONFIG", "ScreenHeight", "768"},
        {"CONFIG", "TextureQuality", "2"},     {"CONFIG", "ModelQuality", "2"},
        {"CONFIG", "VisibleRadius", "256"},    {"CONFIG", "Filtering", "1"},
        {"CONFIG", "Anisotropy", "1"},         {"CONFIG", "Fullreflection", "0"},
        {"CONFIG", "MusicVolume", "70"},       {"CONFIG", "SoundVolume", "80"},
        {"CONFIG", "PlayerFade", "100"},       {"CONFIG", "MaxSoundSources", "8"},
        {"CONFIG", "HardwareSounds", "0"},     {"CONFIG", "Difficulty", "1"},
        {"INPUT", "MouseSensitivity", "5"},    {"INPUT", "InverseMouse", "0"},
        {"INPUT", "ForceFeedBack", "1"},       {"INPUT", "Joystick", "0"},
        {"INPUT", "SensitivityJoystick", "5"}, {"INPUT", "MouseAutoRotate", "0"},
        {"INPUT", "AutoFire", "0"},            {"INPUT", "CenterFire", "0"},
    };
    // Stops at the first key that fails; keys already written stay in the file.
    for (const auto& e : kDefaults)
        if (!plat::WritePrivateProfileString(e[0], e[1], e[2], defaults.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", defaults.c_str());
            return false;
        }
    // The key bindings are the sample's own (SampleInput.cpp).
    if (!WriteSampleBindings(defaults)) return false;

    // Two mods: the sample's own game under another name, and one whose
    // description uses the markup and whose own start script begins the
    // game in the north (SampleStartup.cpp). The colour takes the whole
    // first line: a text run keeps an "A"'s width free after it, so a colour
    // that ended between two words would part them by that much.
    const char* const kMods[][4] = {
        {"sample.ini", "Пример", "Игра примера с её собственным сценарием.", "TARVOXII.src"},
        {"storm.ini", "Буря", "<color:yellow>Буря над долиной:<color><br>та же игра, другое начало.",
         "STORM.src"},
    };
    // Each row is the mod's file, its shown name, its description and its start script. Only the
    // name and description go through the 1251 conversion; the script name is written as given.
    for (const auto& m : kMods)
    {
        const std::string file = root + "\\Data\\MODS\\" + m[0];
        // The || short-circuits, so a failed Name write skips Text and Autorun for that file.
        if (!plat::WritePrivateProfileString("COMMON", "Name", plat::Utf8ToCp1251(m[1]).c_str(), file.c_str()) ||
            !plat::WritePrivateProfileString("COMMON", "Text", plat::Utf8ToCp1251(m[2]).c_str(), file.c_str()) ||
            !plat::WritePrivateProfileString("COMMON", "Autorun", m[3], file.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", file.c_str());
            return false;
        }
    }

    // key, name, text (UTF-8 here, code page 1251 in the database).
    const char* const texts[][3] = {
        {"INT_OPTIONS_TEXT_RESOLUTION", "Разрешение", ""},
        {"INT_OPTIONS_TEXT_VISIBILITY", "Дальность", ""},
        {"INT_OPTIONS_TEXT_QUALITY_TEX", "Текстуры", ""},
        {"INT_OPTIONS_TEXT_QUALITY_MOD", "Модели", ""},
        {"INT_OPTIONS_TEXT_LOW", "Низкое", ""},
        {"INT_OPTIONS_TEXT_MEDIUM", "Среднее", ""},
        {"INT_OPTIONS_TEXT_HIGHT", "Высокое", ""},
        {"INT_OPTIONS_TEXT_FILTERTYPE", "Фильтр", ""},
        {"INT_OPTIONS_TEXT_FILTERVALUE", "Анизотропия", ""},
        {"INT_OPTIONS_TEXT_BILINEAR", "Билинейный", ""},
        {"INT_OPTIONS_TEXT_TRILINEAR", "Трилинейный", ""},
        {"INT_OPTIONS_TEXT_ANISOTROP", "Анизотропный", ""},
        {"INT_OPTIONS_TEXT_REFLECTION", "Отражения", ""},
        {"INT_OPTIONS_TEXT_VOL_SOUND", "Звуки", ""},
        {"INT_OPTIONS_TEXT_VOL_MUSIC", "Музыка", ""},
        {"INT_OPTIONS_TEXT_PLAYER_FADE", "Свой глайдер", ""},
        {"INT_OPTIONS_TEXT_HARDWARESND", "Аппаратный звук", ""},
        {"INT_OPTIONS_TEXT_MAX_SND_SRC", "Источники", ""},
        {"INT_OPTIONS_TEXT_JOYSTICK", "Джойстик", ""},
        {"INT_OPTIONS_TEXT_SENSJOY", "Чувствительность", ""},
        {"INT_OPTIONS_TEXT_FEEDBACK", "Отдача", ""},
        {"INT_OPTIONS_TEXT_INV_MOUSE", "Инверсия мыши", ""},
        {"INT_OPTIONS_TEXT_SENSITIVITY", "Мышь", ""},
        {"INT_OPTIONS_TEXT_AUTOROTATE", "Автоповорот", ""},
        {"INT_OPTIONS_TEXT_GAMEDIFFIC", "Сложность", ""},
        {"INT_OPTIONS_TEXT_EASY", "Легко", ""},
        {"INT_OPTIONS_TEXT_NORMAL", "Нормально", ""},
        {"INT_OPTIONS_TEXT_HARD", "Трудно", ""},
        {"INT_OPTIONS_TEXT_AUTOPRICEL", "Автоприцел", ""},
        {"INT_OPTIONS_TEXT_CENTERFIRE", "Огонь по центру", ""},
        {"INT_OPTIONS_KEY_01", "Вперёд", ""},
        {"INT_OPTIONS_KEY_02", "Назад", ""},
        {"INT_OPTIONS_KEY_03", "Вправо", ""},
        {"INT_OPTIONS_KEY_04", "Влево", ""},
        {"INT_OPTIONS_KEY_05", "Сдвиг вправо", ""},
        {"INT_OPTIONS_KEY_06", "Сдвиг влево", ""},
        {"INT_OPTIONS_KEY_07", "Огонь", ""},
        {"INT_OPTIONS_KEY_08", "Второе оружие", ""},
        {"INT_OPTIONS_KEY_09", "Ракета", ""},
        {"INT_OPTIONS_KEY_10", "Бомба", ""},
        {"INT_OPTIONS_KEY_11", "Мина", ""},
        {"INT_OPTIONS_KEY_12", "Прыжок", ""},
        {"INT_OPTIONS_KEY_13", "Тормоз", ""},
        {"INT_OPTIONS_KEY_14", "Фары", ""},
        {"INT_OPTIONS_KEY_15", "Трюм", ""},
        {"INT_OPTIONS_KEY_16", "Карта", ""},
        {"INT_OPTIONS_KEY_17", "Журнал", ""},
        {"INT_OPTIONS_KEY_18", "Ускоритель", ""},
        {"INT_OPTIONS_KEY_20", "Щит", ""},
        {"INT_OPTIONS_KEY_21", "Стазис", ""},
        {"INT_OPTIONS_KEY_22", "Невидимость", ""},
        {"INT_OPTIONS_KEY_24", "Бег", ""},
        {"INT_OPTIONS_KEY_25", "Всегда бегом", ""},
        {"INT_OPTIONS_KEY_26", "Выбор цели", ""},
        {"INT_OPTIONS_KEY_27", "Смена снарядов", ""},
        {"INT_OPTIONS_KEY_28", "Круиз", ""},
        {"INT_OPTIONS_KEY_29", "Толкатель", ""},
    };
    // Every key is appended with no FindRecord lookup first, unlike WriteSampleNames, which skips
    // keys already present.
    DataBase quest;
    const std::string textPath = root + "\\SCRIPT\\Quest.dat";
    // If the open or the table selection fails, ok starts false and the && in the loop skips every
    // append.
    bool ok = quest.OpenDatabase(textPath.c_str(), false, false) && quest.SelectTable("INFORMATION");
    // Every row's text is empty, so only NAME carries the label. Append, the three fields and Post
    // run in order for each record; the first step that fails makes ok false, and later records
    // are skipped.
    for (const auto& t : texts)
        ok = ok && quest.Append(t[0]) && quest.SetField("TEXT", plat::Utf8ToCp1251(t[2]).c_str()) &&
             quest.SetField("NAME", plat::Utf8ToCp1251(t[1]).c_str()) &&
             quest.SetField("DELETED", std::int32_t(0)) && quest.Post();
    // CloseDatabase is the first operand, so it always runs, even when an earlier step failed,
    // before the error is reported.
    if (!quest.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the options' texts to %s\n", textPath.c_str());
        return false;
    }
    return true;
}
