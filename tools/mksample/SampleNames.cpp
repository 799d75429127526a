// The sample's names and short texts the game shows by key and that no
// other writer adds: the display names of the buildings, organisations,
// gliders, goods and the rest of the equipment, the missions' in-flight
// messages, the cockpit's warnings and the pause, the pick-up messages, the
// target panel's lines and the console labels of the clan, cluster, glider
// and tunnel consoles. Each key has a name (what lists and titles show) and
// a text (what pages and messages show). Russian, as the game's data.
#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "platform/File.h"

#include <cstdio>
#include <string>

namespace
{
// key, name, text (UTF-8 here, code page 1251 in the database).
const char* const kNames[][3] = {
    // Buildings (game ids) and their kinds.
    {"SAMPLE_HALL", "Торговый зал", "Зал у перекрёстка: торговля, заказы, гараж и справочная."},
    {"SAMPLE_DEPOT", "Склад", "Склад торговцев у дороги."},
    {"SAMPLE_GARAGE", "Гараж", "Гараж: оружие, оборудование и модификации."},
    {"SAMPLE_TOWER", "Сторожевая башня", "Башня охраны у дороги."},
    {"GARAGE_TOWER", "Башня у гаража", "Башня охраны перед воротами гаража."},
    {"TUNNEL_EAST", "Восточный тоннель", "Тоннель на север: отсюда летают в Северную долину."},
    {"TUNNEL_NORTH", "Северный тоннель", "Тоннель домой, в Пустошь."},
    {"STATION_SOUTH", "Южная станция", "Станция капсул у южной дороги."},
    {"STATION_NORTH", "Северная станция", "Станция капсул у северной дороги."},
    {"DEPOT_YARD", "Двор склада", "Двор склада торговцев."},
    // Organisations.
    {"ORG_SAMPLE", "Стража долины", "Клан стражи: охраняет дороги долины."},
    {"ORG_MERCHANTS", "Торговцы", "Клан торговцев: возит руду и еду."},
    {"ORG_FREE", "Вольные пилоты", "Пилоты без клана."},
    // Gliders.
    {"GL_SCOUT", "Разведчик", "Быстрый лёгкий планер."},
    {"GL_PATROL", "Патрульный планер", "Планер патруля стражи."},
    {"GL_HAULER", "Грузовоз", "Тяжёлый грузовой планер."},
    // Goods.
    {"TOV_ORE", "Руда", "Руда с холмов долины."},
    {"TOV_FOOD", "Еда", "Припасы для пилотов."},
    {"TOV_MECHANOID", "Механоид", "Мозг механоида."},
    {"TOV_CRYSTAL", "Кристалл", "Кристалл энергии с северной базы."},
    {"TOV_RAW_FRAGMENT", "Обломки", "Обломки сбитого глайдера: металл на переплавку."},
    // Equipment not sold in the garage.
    {"GUN_PLASMA", "Плазменная пушка", "Тяжёлое орудие: сгустки плазмы."},
    {"GUN_BOMBER", "Бомбомёт", "Сбрасывает бомбы."},
    {"GUN_IMPULSE", "Импульсник", "Импульсное орудие."},
    {"GUN_FAN", "Веер", "Стреляет веером зарядов."},
    {"GUN_MINELAYER", "Миномёт", "Ставит мины."},
    {"GUN_BOMB_LAUNCHER", "Бомбосбрасыватель", "Сбрасывает мины и бомбы из трюма."},
    {"REACTOR_GLIDER", "Реактор планера", "Реактор, который стоит на планере."},
    {"ENGINE_GLIDER", "Двигатель планера", "Двигатель, который стоит на планере."},
    {"EQP_ACCUMULATOR", "Аккумулятор", "Запас энергии."},
    {"EQP_BOOSTER", "Ускоритель", "Рывок вперёд по кнопке."},
    {"MOD_REACTOR_1", "Укрепление реактора", "Повышает прочность реактора; реактор становится тяжелее."},
    {"MIS_BOMB", "Бомбы", "Боезапас бомбомёта."},
    {"MIS_PLASMA", "Плазма", "Заряды плазмы."},
    {"MIS_SPHERE", "Энергосфера", "Шар энергии: летит прямо и гаснет."},
    // The second mission's messages.
    {"DEPOT_REACHED", "Склад", "Торговцы отдали склад вашему клану: влетайте в его дверь, там консоль клана."},
    {"DEPOT_TIMER", "Склад", "Торговцы выслали охрану к складу."},
    {"DEPOT_ARMED", "Склад", "Склад под охраной."},
    {"ESCORT_LOST", "Конвой", "Сопровождаемый планер погиб."},
    // The quest's description (its heading stands above the journal
    // record's own, which is the quest's name).
    {"Q_SAMPLE_HALL_TITLE", "Условия заказа", "Привезите в торговый зал руду."},
    {"Q_SAMPLE_HALL", "Руда для зала", "Заказ торгового зала: руда с холмов долины."},
    // The command menu: the cockpit lists the names (the number is the key
    // that picks the line), the player says the texts. The buy-out's line
    // gets ": (price)" after its name, so its name is a label, not a verb.
    {"MSG_PLAYER_COMMAND_1", "1. Приказы своим группам", "Приказы группам, что летят под вашим началом."},
    {"MSG_PLAYER_COMMAND_2", "2. Просьбы к соседям", "Просьбы к группам поблизости."},
    {"MSG_PLAYER_COMMAND_3", "3. Слово группе цели", "Слово группе выбранного планера."},
    {"MSG_PLAYER_COMMAND_11", "1. За мной", "За мной."},
    {"MSG_PLAYER_COMMAND_12", "2. Атаковать мою цель", "Атаковать мою цель."},
    {"MSG_PLAYER_COMMAND_13", "3. Не следовать за мной", "Не следовать за мной."},
    {"MSG_PLAYER_COMMAND_14", "4. Не отвечать на огонь", "Не отвечать на огонь."},
    {"MSG_PLAYER_COMMAND_15", "5. Отвечать на огонь", "Отвечать на огонь."},
    {"MSG_PLAYER_COMMAND_16", "6. Отпустить группу цели", "Отпустить группу цели."},
    {"MSG_PLAYER_COMMAND_21", "1. Позвать на помощь", "Позвать на помощь."},
    {"MSG_PLAYER_COMMAND_22", "2. Попросить атаковать мою цель", "Попросить атаковать мою цель."},
    {"MSG_PLAYER_COMMAND_23", "3. Попросить не вмешиваться", "Попросить не вмешиваться."},
    {"MSG_PLAYER_COMMAND_31", "1. Взять под начало", "Взять группу цели под начало."},
    {"MSG_PLAYER_COMMAND_32", "2. Выкуп группы", "Выкупить группу цели."},
    {"MSG_PLAYER_COMMAND_33", "3. Спровоцировать", "Спровоцировать группу цели."},
    {"MSG_PLAYER_COMMAND_34", "4. Прогнать", "Прогнать группу цели."},
    {"MSG_PLAYER_COMMAND_35", "5. Самоуничтожение", "Приказать планеру цели уничтожить себя."},
    {"MSG_PLAYER_11", "", "За мной!"},
    {"MSG_PLAYER_12", "", "Атакуйте мою цель!"},
    {"MSG_PLAYER_13", "", "Можете не следовать за мной."},
    {"MSG_PLAYER_14", "", "Не отвечайте на случайные выстрелы."},
    {"MSG_PLAYER_15", "", "Отвечайте на любой выстрел."},
    {"MSG_PLAYER_16", "", "Вы свободны, летите своей дорогой."},
    {"MSG_PLAYER_21", "", "Помогите, меня атакуют!"},
    {"MSG_PLAYER_22", "", "Прошу: атакуйте мою цель!"},
    {"MSG_PLAYER_23", "", "Не вмешивайтесь, я сам."},
    {"MSG_PLAYER_31", "", "Летите под моим началом."},
    {"MSG_PLAYER_32", "", "Я вас выкупаю: летите со мной."},
    {"MSG_PLAYER_33", "", "Что, боитесь подлететь?"},
    {"MSG_PLAYER_34", "", "Прочь с моей дороги!"},
    {"MSG_PLAYER_35", "", "Приказываю: самоуничтожение."},
    // The quick save's caption in the save list.
    {"OTH_QUICKSAVE", "", "Быстрое сохранение"},
    // The cockpit's warnings and the pause (the cockpit shows their names).
    {"INT_CCW_LOWENERGY", "МАЛО ЭНЕРГИИ", "МАЛО ЭНЕРГИИ"},
    {"INT_CCW_UNKNOWN", "НЕИЗВЕСТНАЯ УГРОЗА", "НЕИЗВЕСТНАЯ УГРОЗА"},
    {"INT_CCW_RADIOACTIVE", "РАДИАЦИЯ", "РАДИАЦИЯ"},
    {"INT_CCW_HIGHTEMP", "ПЕРЕГРЕВ", "ПЕРЕГРЕВ"},
    {"INT_CCW_ELECTRO", "ЭЛЕКТРОРАЗРЯД", "ЭЛЕКТРОРАЗРЯД"},
    {"INT_CCW_STASIS", "СТАЗИС", "СТАЗИС"},
    {"INT_CCW_CRITICAL", "КРИТИЧЕСКИЕ ПОВРЕЖДЕНИЯ", "КРИТИЧЕСКИЕ ПОВРЕЖДЕНИЯ"},
    {"INT_CCW_SAFEZONE", "БЕЗОПАСНАЯ ЗОНА", "БЕЗОПАСНАЯ ЗОНА"},
    {"INT_PAUSE", "ПАУЗА", "ПАУЗА"},
    {"INT_GAME_SAVED", "", "Игра сохранена."},
    {"INT_NEXT_PAGE", "", "Дальше..."},
    {"INT_MODIFIER", "Модификация", "Модификация"},
    // Pick-ups.
    {"INT_PICKUP_MONEY", "", "Подобрано денег: %d."},
    {"INT_PICKUP_MECH", "", "Подобран механоид: %s."},
    {"INT_PICKUP_CONT", "", "Подобрано: %s."},
    // The target panel.
    {"INT_INF_GLIDERS_IS", "", "Планер: %s"},
    {"INT_INF_LIGHTGUN_IS", "", "Лёгкое орудие: %s"},
    {"INT_INF_HEAVYGUN_IS", "", "Тяжёлое орудие: %s"},
    {"INT_INF_SHIELD_IS", "", "Защита: "},
    {"INT_INF_NO_DAMAGES", "", "Повреждений нет"},
    {"INT_INF_DAMAGES_IS", "", "Цел: планер %d%%, реактор %d%%, двигатель %d%%"},
    {"INT_INF_HOLD_IS", "", "В трюме: %d кг"},
    {"INT_INF_HOLD_EMPTY", "", "Трюм пуст"},
    // The garage's modification page: the kinds and their properties. Each
    // names what a property of that kind of item raises or lowers: the
    // glider's, reactor's, engine's, shield's and gun's rules in the units'
    // tables (a glider's second property raises its cargo room and slows
    // its turn, the third speeds the turn and costs strength).
    {"INT_GARAGE_TEXT3", "", "Грузоподъёмность"},
    {"INT_GARAGE_TEXT4", "", "Поворот"},
    {"INT_GARAGE_TEXT5", "", "Поворот"},
    {"INT_GARAGE_TEXT6", "", "Прочность"},
    {"INT_GARAGE_TEXT9", "", "Урон"},
    {"INT_GARAGE_TEXT10", "", "Дальность"},
    {"INT_GARAGE_TEXT11", "", "Экономия энергии"},
    {"INT_GARAGE_TEXT12", "", "Мощность"},
    {"INT_GARAGE_TEXT13", "", "реактор"},
    {"INT_GARAGE_TEXT15", "", "планер"},
    {"INT_GARAGE_TEXT16", "", "Лёгкость"},
    {"INT_GARAGE_TEXT19", "", "Восстановление"},
    {"INT_GARAGE_TEXT20", "", "Предел"},
    {"INT_GARAGE_TEXT21", "", "Ёмкость щита"},
    {"INT_GARAGE_TEXT22", "", "двигатель"},
    {"INT_GARAGE_TEXT23", "", "Тяга"},
    {"INT_GARAGE_TEXT24", "", "Экономия энергии"},
    {"INT_GARAGE_TEXT25", "", "Тяга"},
    // The garage's glider classes, by the class code in a glider type's
    // name (A, B, C, S, PA, PB, PC, PS).
    {"INT_GARAGE_TEXT36", "", "класс A"},
    {"INT_GARAGE_TEXT37", "", "класс B"},
    {"INT_GARAGE_TEXT38", "", "класс C"},
    {"INT_GARAGE_TEXT39", "", "класс S"},
    {"INT_GARAGE_TEXT40", "", "класс PA"},
    {"INT_GARAGE_TEXT41", "", "класс PB"},
    {"INT_GARAGE_TEXT42", "", "класс PC"},
    {"INT_GARAGE_TEXT43", "", "класс PS"},
    // The garage's damage kinds.
    {"INT_GARAGE_TEXT59", "", "Урон"},
    {"INT_GARAGE_TEXT60", "", "энергией"},
    {"INT_GARAGE_TEXT61", "", "огнём"},
    {"INT_GARAGE_TEXT62", "", "ударом"},
    // The glider console.
    {"INT_GLIDER_CAPTION_01", "", "Планер"},
    {"INT_GLIDER_CAPTION_02", "", "Груз"},
    // The tunnel console.
    {"INT_TUNNEL_TEXT_01", "", "Путь в: "},
    {"INT_TUNNEL_TEXT_02", "", "Отправиться"},
    {"INT_TUNNEL_TEXT_03", "", "Отправка"},
    // The clan console.
    {"INT_CLAN_CAPTION1", "", "Оборона"},
    {"INT_CLAN_CAPTION2", "", "Нападение"},
    {"INT_CLAN_CAPTION3", "", "Торговля"},
    {"INT_CLAN_CAPTION4", "", "Добыча"},
    {"INT_CLAN_CAPTION5", "", "Клан"},
    {"INT_CLAN_MESSAGE1", "Имя клана", "Как назовём ваш клан?"},
    // The cluster console.
    {"INT_CLUSTER_CAPTION1", "", "Уровень %d"},
    {"INT_CLUSTER_TOOLTIP1", "", "Здания кластера"},
    {"INT_CLUSTER_TOOLTIP2", "", "Грузы"},
    {"INT_CLUSTER_TOOLTIP3", "", "Механоид"},
    {"INT_CLUSTER_TOOLTIP4", "", "Свободное место"},
    {"INT_CLUSTER_TOOLTIP5", "", "Место закрыто"},
};

std::string DatabasePath(const std::string& root, const char* file)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + file;
}
} // namespace

// After the other writers of "SCRIPT\Quest.dat": adds only the keys it
// does not hold yet, so a writer's own wording stays.
bool WriteSampleNames(const std::string& root)
{
    DataBase texts;
    const std::string path = DatabasePath(root, "SCRIPT\\Quest.dat");
    if (!texts.OpenDatabase(path.c_str(), false, false) || !texts.SelectTable("INFORMATION")) return false;
    bool ok = true;
    for (const auto& t : kNames)
        if (texts.FindRecord(t[0]) < 0)
            ok = ok && texts.Append(t[0]) && texts.SetField("TEXT", plat::Utf8ToCp1251(t[2]).c_str()) &&
                 texts.SetField("NAME", plat::Utf8ToCp1251(t[1]).c_str()) &&
                 texts.SetField("DELETED", std::int32_t(0)) && texts.Post();
    if (!texts.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the names to %s\n", path.c_str());
        return false;
    }
    return true;
}

// After the effects' models: "MOD_TOV_MECHMIND_<level>" for the levels
// 1..10 (a mech's mechmind model) and "MOD_CRASH_BIG_0<n>" for the wrecks
// 1..5, each record the game lacks made as a copy of its family's model.
bool WriteSampleNumberedModels(const std::string& root)
{
    struct SFamily
    {
        const char* model;   // the record the others copy
        const char* pattern; // the game's name for number n
        int first, last;
    };
    const SFamily families[] = {
        {"MOD_TOV_MECHMIND", "MOD_TOV_MECHMIND_%d", 1, 10},
        {"MOD_CRASH_BIG_01", "MOD_CRASH_BIG_0%d", 1, 5},
    };
    DataBase db;
    const std::string path = DatabasePath(root, "Data\\DB.dat");
    bool ok = db.OpenDatabase(path.c_str(), false, false) && db.SelectTable(plat::Utf8ToCp1251("Модели").c_str());
    for (const SFamily& f : families)
    {
        char file[260] = {};
        ok = ok && db.Get(f.model);
        if (!ok) break;
        db.GetStringField("Filename", file, sizeof file);
        const float radius = db.GetFloatField("Radius");
        for (int n = f.first; n <= f.last && ok; ++n)
        {
            char name[32];
            std::snprintf(name, sizeof name, f.pattern, n);
            if (db.FindRecord(name) < 0)
                ok = db.Append(name) && db.SetField("Filename", file) && db.SetField("Radius", radius) && db.Post();
        }
    }
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the numbered models to %s\n", path.c_str());
        return false;
    }
    return true;
}
