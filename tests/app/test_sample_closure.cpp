// The sample world is whole: every name the game's code asks for by a
// literal and every name the sample's own files give resolves in the tree
// mksample writes, through the engine's own lookups (the ones that note a
// "Missing asset"). It is a closure over the code and the data, not a route
// through the game:
//
// - the code: a scanner reads the string literals of the engine's source
//   folders; a literal with a name prefix of kPrefixes is a name of that
//   kind, a printf pattern among them ("SUF_WAITING%d") stands for the
//   numbers of its row in kPatterns, and a pattern without a row fails the
//   test (the row says which numbers the code fills in);
// - the data: every string field of the resource database's records that
//   holds a prefixed name; the display name of every record of the tables
//   the consoles list (goods, guns, equipment, modifiers, missiles,
//   gliders, organisations), of every building and location; the markup of
//   every text (its links, pictures and icons); the string constants of the
//   compiled scripts (by prefix, and the text arguments of the calls that
//   show a text); the mission scripts' text arguments; each location's
//   music;
// - what the game asks for by name while it runs: the goods, pick-up kinds
//   and guns the code names (a wreck's hull pieces, the money it drops, a
//   mission's scattered pick-ups), those the data and the scripts name (a
//   quest's goods), and the places the scripts' calls name (a sensor's
//   point, a radar mark, a captured building, a described group), each
//   found in one of the sample's locations.
//
// Whatever does not resolve is listed with where it was asked for; the test
// fails on each name testutil::kSampleLacks does not give a reason for, and
// on a reason the sample no longer needs.
#include "SampleAppTest.h"
#include "common/MissingAssets.h"

#include "foundation/DataBase.h"
#include "foundation/ResourceDB.h"
#include "foundation/StringPool.h"
#include "graphics/SurfaceManager.h"
#include "platform/CodePage.h"
#include "graphics/VideoPlayer.h"
#include "menus/OptionKeyRows.h"
#include "script/MMScriptManager.h"
#include "script/Script.h"
#include "script/ScriptInter.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "sound/MusicManager.h"
#include "sound/SoundManager.h"
#include "units/BuildingObject.h"
#include "units/EquipmentManager.h"
#include "units/GunManager.h"
#include "units/ModifManager.h"
#include "ui/markup/HTMLObject.h"
#include "world/KindManagers.h"
#include "world/MechGroupList.h"
#include "world/ObjectList.h"
#include "world/RoadManager.h"
#include "world/Trade.h"
#include "world/TypeManagers.h"
#include "app/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

enum class EKind
{
    kText,
    kPicture,
    kTexture,
    kModel,
    kSound,
    kMusic,
    kVideo,
    kExplosion,
    kImage, // a markup page's image tag: a model, or a picture of "Data\Images\"
    kIcon,  // a markup page's icon
    kGoods,
    kThing, // a pick-up's kind
    kGun,
    kPlace, // a system point, an object's game id, a road node or a described group
};

// As the missing-asset list names them.
const char* KindName(EKind kind)
{
    switch (kind)
    {
    case EKind::kText: return "text";
    case EKind::kPicture: return "picture";
    case EKind::kTexture: return "texture";
    case EKind::kModel: return "model";
    case EKind::kSound: return "sound";
    case EKind::kMusic: return "music";
    case EKind::kVideo: return "video";
    case EKind::kExplosion: return "explosion";
    case EKind::kImage: return "image";
    case EKind::kIcon: return "icon";
    case EKind::kGoods: return "goods";
    case EKind::kThing: return "thing";
    case EKind::kGun: return "gun";
    case EKind::kPlace: return "place";
    }
    return "?";
}

// The prefixes of the names the game asks for, the kind each names and what
// the code puts in front of such a literal before it asks.
struct SNamePrefix
{
    const char* prefix;
    EKind kind;
    const char* before;
};
const SNamePrefix kPrefixes[] = {
    {"TEX_", EKind::kTexture, ""},   {"MOD_", EKind::kModel, ""}, {"SND_", EKind::kSound, ""},
    {"MUS_", EKind::kMusic, ""},     {"SUF_", EKind::kPicture, ""}, {"EXP_", EKind::kExplosion, ""},
    {"INT_", EKind::kText, ""},      {"MSG_", EKind::kText, ""},  {"OTH_", EKind::kText, ""},
    {"Q_", EKind::kText, ""},
    {"TOV_", EKind::kGoods, ""},     {"TT_", EKind::kThing, ""},  {"GUN_", EKind::kGun, ""},
    // The options dialog's captions: "INT_OPTIONS_" + the literal.
    {"TEXT_", EKind::kText, "INT_OPTIONS_"},
};

// Literals with a name prefix that name nothing the game looks up.
const struct
{
    const char* literal;
    const char* why;
} kNotNames[] = {
    {"INT_EXPR", "a code tree node's type, named in script dumps"},
    {"INT_STMT", "a code tree node's type, named in script dumps"},
    {"GUN_MODEL", "a field of the tower and turret records: their gun's model"},
};

// A name pattern of the code and the numbers it is filled with.
struct SPattern
{
    const char* pattern;
    std::function<std::vector<int>()> numbers;
};
std::vector<int> Range(int first, int last, std::vector<int> more = {})
{
    for (int n = first; n <= last; ++n) more.push_back(n);
    return more;
}
const SPattern kPatterns[] = {
    // The waiting screen's 13 pictures.
    {"SUF_WAITING%d", [] { return Range(0, 12); }},
    // The logo videos before the main menu.
    {"Data\\Video\\logo%d.bik", [] { return Range(0, 3); }},
    // The command menu's lines that the player says: menu * 10 + command.
    {"MSG_PLAYER_%d", [] { return Range(11, 16, Range(21, 23, Range(31, 35))); }},
    // A mech's mechmind model by its level, a wreck's model by its number.
    {"MOD_TOV_MECHMIND_%d", [] { return Range(1, 10); }},
    {"MOD_CRASH_BIG_0%u", [] { return Range(1, 5); }},
    // The garage: its pages' names, the modification page's texts and the
    // glider classes.
    {"INT_GARAGE_TOOLTIP%d", [] { return Range(23, 26); }},
    {"INT_GARAGE_TEXT%d", [] { return Range(1, 31, Range(36, 43)); }},
    // The information desk, the journal and the building menu's pages, by
    // the numbers their code asks for.
    {"INT_INFO_TEXT_%02d", [] { return Range(1, 23); }},
    {"INT_INFO_LISTITEM_%02d", [] { return Range(1, 5); }},
    {"INT_LOG_TEXT_%02d", [] { return Range(1, 4, Range(20, 28, {30, 31, 32, 34, 35})); }},
    {"INT_MENU_TEXT_%02d", [] { return Range(2, 45); }},
    // The options' key rows, by the captions of the rows' table.
    {"INT_OPTIONS_KEY_%02i",
     []
     {
         std::vector<int> n;
         for (const options::SKeyRow& row : options::kKeyRowTable) n.push_back(row.caption);
         return n;
     }},
};

// The pattern with its one integer conversion ("%d", "%u", "%i", "%02d")
// filled with n.
std::string Fill(const std::string& pattern, int n)
{
    const std::size_t at = pattern.find('%');
    std::size_t end = at + 1;
    int width = 0;
    bool zero = false;
    if (end < pattern.size() && pattern[end] == '0') zero = true;
    while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
        width = width * 10 + (pattern[end++] - '0');
    std::string digits = std::to_string(n);
    while (int(digits.size()) < width) digits.insert(0, 1, zero ? '0' : ' ');
    return pattern.substr(0, at) + digits + pattern.substr(end + 1);
}

struct SLiteral
{
    std::string text;
    int line;
};

// The string literals of a C++ source text, escapes of backslash and quote
// undone; comments, character literals and raw strings are stepped over
// (raw strings hold the sample's script texts, not the code's names).
std::vector<SLiteral> StringLiterals(const std::string& s)
{
    std::vector<SLiteral> out;
    int line = 1;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : '\0';
        const bool afterWord = i > 0 && (std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_');
        if (c == '\n')
            ++line;
        else if (c == '/' && next == '/')
        {
            while (i + 1 < n && s[i + 1] != '\n') ++i;
        }
        else if (c == '/' && next == '*')
        {
            const std::size_t end = std::min(s.find("*/", i + 2), n - 2);
            line += int(std::count(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(end), '\n'));
            i = end + 1;
        }
        else if (c == '\'' && !afterWord)
        {
            for (++i; i < n && s[i] != '\''; ++i)
                if (s[i] == '\\') ++i;
        }
        else if (c == 'R' && next == '"' && !afterWord)
        {
            const std::size_t open = s.find('(', i + 2);
            const std::string delimiter = s.substr(i + 2, open - i - 2);
            const std::string close = ")" + delimiter + "\"";
            const std::size_t end = std::min(s.find(close, open), n - 1);
            line += int(std::count(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(end), '\n'));
            i = end + close.size() - 1;
        }
        else if (c == '"')
        {
            std::string text;
            for (++i; i < n && s[i] != '"' && s[i] != '\n'; ++i)
            {
                if (s[i] == '\\' && i + 1 < n)
                {
                    const char e = s[++i];
                    text += e == '\\' || e == '"' ? std::string(1, e) : std::string("\\") + e;
                }
                else
                    text += s[i];
            }
            out.push_back({text, line});
        }
    }
    return out;
}

bool IsNameText(const std::string& s, bool pattern)
{
    for (char c : s)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
              (pattern && (c == '%' || c == 'd' || c == 'i' || c == 'u'))))
            return false;
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const std::size_t t = std::strlen(tail);
    if (s.size() < t) return false;
    for (std::size_t i = 0; i < t; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t + i])) != tail[i]) return false;
    return true;
}

// Every name asked for, by kind and name, with where it was asked.
class CAskedNames
{
public:
    void Ask(EKind kind, const std::string& name, const std::string& from)
    {
        if (!name.empty()) m_Names[{kind, name}].insert(from);
    }
    // A prefixed name of any kind (the data's and the scripts' strings);
    // false when it has no prefix of kPrefixes.
    bool AskPrefixed(const std::string& name, const std::string& from)
    {
        for (const SNamePrefix& p : kPrefixes)
            if (name.rfind(p.prefix, 0) == 0 && name.size() > std::strlen(p.prefix) && name.back() != '_' &&
                !*p.before)
            {
                Ask(p.kind, name, from);
                return true;
            }
        return false;
    }

    // The names the code's literals give. Patterns without a row of
    // kPatterns come back.
    std::vector<std::string> ScanSources(const fs::path& root)
    {
        std::vector<std::string> unknown;
        for (const fs::directory_entry& folder : fs::directory_iterator(root))
        {
            const std::string name = folder.path().filename().string();
            if (!folder.is_directory() || !fs::exists(folder.path() / "CMakeLists.txt") || name == "tests" ||
                name == "tools" || name == "bench")
                continue;
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path()))
            {
                const std::string ext = file.path().extension().string();
                if (ext != ".cpp" && ext != ".h") continue;
                std::ifstream in(file.path(), std::ios::binary);
                const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const std::string where = fs::relative(file.path(), root).string();
                for (const SLiteral& literal : StringLiterals(source))
                {
                    // The game's texts are code page 1251: a literal written
                    // in the source file's own UTF-8 reaches the screen and
                    // the logs as halves of letters.
                    EXPECT_TRUE(std::none_of(literal.text.begin(), literal.text.end(),
                                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                        << where << ":" << literal.line << ": a text in UTF-8, not in code page 1251: " << literal.text;
                    ScanLiteral(literal.text, where + ":" + std::to_string(literal.line), unknown);
                }
            }
        }
        return unknown;
    }

    const std::map<std::pair<EKind, std::string>, std::set<std::string>>& Names() const { return m_Names; }

private:
    void ScanLiteral(const std::string& text, const std::string& from, std::vector<std::string>& unknown)
    {
        for (const auto& n : kNotNames)
            if (text == n.literal) return;
        const bool pattern = text.find('%') != std::string::npos;
        const bool video = EndsWithNoCase(text, ".bik");
        const SNamePrefix* prefix = nullptr;
        for (const SNamePrefix& p : kPrefixes)
            if (text.rfind(p.prefix, 0) == 0 && text.size() > std::strlen(p.prefix) && text.back() != '_' &&
                IsNameText(text, pattern))
                prefix = &p;
        if (!prefix && !video) return;
        const std::string before = prefix ? prefix->before : "";
        const EKind kind = prefix ? prefix->kind : EKind::kVideo;
        if (!pattern)
        {
            Ask(kind, before + text, from);
            return;
        }
        for (const SPattern& p : kPatterns)
            if (text == p.pattern)
            {
                for (int n : p.numbers()) Ask(kind, before + Fill(text, n), from + " (" + text + ")");
                return;
            }
        unknown.push_back(text + " at " + from);
    }

    std::map<std::pair<EKind, std::string>, std::set<std::string>> m_Names;
};

// The text arguments (their positions) of the compiled scripts' calls that
// show a text by its key, by call number: the console's results, the
// journal, the quest log's quests and their parts; the end videos; and the
// places: the radar's mark (8), the sensors (9, 55), the described group
// the world makes (58), the building an organisation takes (102).
const struct
{
    int call;
    std::vector<int> texts;
    std::vector<int> videos;
    std::vector<int> places;
} kScriptCalls[] = {
    {1, {0}, {}, {}},  {18, {0}, {}, {}}, {19, {0}, {}, {}},    {32, {0}, {}, {}}, {37, {0}, {}, {}},
    {38, {0}, {}, {}}, {2, {0}, {}, {}},  {47, {0, 1}, {}, {}}, {50, {1}, {}, {}}, {95, {}, {0}, {}},
    {8, {}, {}, {0}},  {9, {}, {}, {0}},  {55, {}, {}, {0}},    {58, {}, {}, {0}}, {102, {}, {}, {1}},
};
// The mission scripts' procedures whose first argument is a text key: the
// messages and the goods given or taken (shown by their names).
const char* const kMissionTextProcs[] = {"INFO", "JOURNAL", "QUEST", "KNOW", "ADDOBJECT", "REMOVEOBJECT"};
// Those whose first argument is a place: a radar mark (a group's or an
// object's), a sensor, an object or group shown or hidden.
const char* const kMissionPlaceProcs[] = {"MARK", "UNMARK", "ADDSENSOR", "SHOWOBJECT", "HIDEOBJECT"};

void WalkTree(const CTreeNode* node, const std::string& from, CAskedNames& asked)
{
    if (!node) return;
    if (node->m_nType == STR_EXPR && node->m_pSymbol)
        asked.AskPrefixed(node->m_pSymbol->m_Value.Text(), from);
    if (node->m_nType == OPERATOR_STMT)
    {
        // The argument chain: PARAMS (rest, PARAM (expression)); the first
        // argument is the call's number.
        std::vector<const CTreeNode*> args;
        for (const CTreeNode* p = node->m_pChild[0]; p && p->m_pChild[1]; p = p->m_pChild[0])
            args.push_back(p->m_pChild[1]->m_pChild[0]);
        if (!args.empty() && args[0] && args[0]->m_pSymbol)
        {
            const int call = std::atoi(args[0]->m_pSymbol->m_Value.Text());
            for (const auto& c : kScriptCalls)
            {
                if (c.call != call) continue;
                auto ask = [&](const std::vector<int>& at, EKind kind)
                {
                    for (int i : at)
                        if (i + 1 < int(args.size()) && args[i + 1] && args[i + 1]->m_nType == STR_EXPR)
                            asked.Ask(kind, args[i + 1]->m_pSymbol->m_Value.Text(),
                                      from + " call " + std::to_string(call));
                };
                ask(c.texts, EKind::kText);
                ask(c.videos, EKind::kVideo);
                ask(c.places, EKind::kPlace);
            }
        }
    }
    for (const CTreeNode* child : node->m_pChild) WalkTree(child, from, asked);
}

// The calls of one cleaned mission-script line ("_NAME(A,B)", also inside
// a condition).
void ScanMissionLine(CScriptInter& reader, const std::string& line, const std::string& from, CAskedNames& asked)
{
    for (std::size_t at = line.find('_'); at != std::string::npos; at = line.find('_', at + 1))
    {
        if (at > 0 && std::string("(!&|{").find(line[at - 1]) == std::string::npos) continue;
        const std::size_t close = line.find(')', at);
        if (close == std::string::npos || reader.GetFunction(line.substr(at, close - at + 1).c_str()) < 0) continue;
        for (const char* proc : kMissionTextProcs)
            if (std::string(reader.GetName()) == proc && reader.GetArguments()->GetCount() > 0)
                asked.Ask(EKind::kText, reader.GetArguments()->Get(0), from + " _" + proc);
        for (const char* proc : kMissionPlaceProcs)
            if (std::string(reader.GetName()) == proc && reader.GetArguments()->GetCount() > 0)
                asked.Ask(EKind::kPlace, reader.GetArguments()->Get(0), from + " _" + proc);
        // Goods, pick-ups and guns by their prefixes (_PLAYERHAS, _ADDOBJECT).
        for (std::uint32_t i = 0; i < reader.GetArguments()->GetCount(); ++i)
            asked.AskPrefixed(reader.GetArguments()->Get(i), from + " _" + reader.GetName());
    }
}

// The sample's music of the location last loaded, as the game takes it.
void AskLocationMusic(const char* location, CAskedNames& asked)
{
    SLocMusic music = g_MMEngine.m_LocMusic;
    music.m_pSounds = nullptr;
    music.Reset();
    const std::string from = std::string("location ") + location + " music";
    asked.Ask(EKind::kMusic, music.m_szMusic, from);
    asked.Ask(EKind::kMusic, music.m_szMusic2, from);
    for (std::uint32_t i = 0; i < music.m_nFight; ++i) asked.Ask(EKind::kMusic, music.m_szFight[i], from);
    for (std::uint32_t i = 0; i < music.m_nOther; ++i) asked.Ask(EKind::kMusic, music.m_szOther[i], from);
    for (std::uint32_t i = 0; i < music.m_nZones; ++i) asked.Ask(EKind::kSound, music.m_Zones[i].sound, from);
    for (CMMObject* object : g_ObjectList.m_Objects)
        if (dynamic_cast<CBuildingObject*>(object))
            asked.Ask(EKind::kText, object->m_szGameId, std::string("location ") + location + " building");
}

class SampleClosure : public apptest::CSampleAppTest
{
protected:
    // The places asked for that the location loaded now has, as a script's
    // call looks them up (MARK tries a group first, a sensor a system point,
    // then an object, then a road node).
    void FindPlaces(const CAskedNames& asked)
    {
        for (const auto& [name, from] : asked.Names())
        {
            if (name.first != EKind::kPlace) continue;
            const char* n = name.second.c_str();
            CVector at;
            if (g_ObjectList.FindSysObject(n, 0) || g_ObjectList.FindByGameId(n, 0) ||
                g_RoadManager.FindNode(n, &at) || g_MechGroupList.Find(n))
                m_Places.insert(name.second);
        }
    }
    std::set<std::string> m_Places;

    // Whether the name resolves, asked the way the game asks.
    bool Resolves(EKind kind, const std::string& name, CHTMLObject& page, IBinkPlayer* player)
    {
        const char* n = name.c_str();
        switch (kind)
        {
        case EKind::kText:
        {
            CXAnsiString text, title;
            return g_pTextDB && g_pTextDB->Lookup(STextKey(n), text, title);
        }
        case EKind::kPicture: return g_pSurfaceManager && g_pSurfaceManager->FindName(n) >= 0;
        case EKind::kTexture: return g_pTextureManager && g_pTextureManager->FindName(n) >= 0;
        case EKind::kModel: return g_pModelManager && g_pModelManager->FindName(n) >= 0;
        case EKind::kSound: return g_pSoundManager && g_pSoundManager->FindName(n) >= 0;
        case EKind::kMusic: return g_pMusicManager && g_pMusicManager->FindName(n) >= 0;
        case EKind::kExplosion: return g_ExploManager.FindName(n) >= 0;
        // A page's image tag shows a model of that name, else the picture.
        case EKind::kImage:
            return (g_pModelManager && g_pModelManager->Contains(n)) || page.GetImageData(n) != nullptr;
        case EKind::kIcon:
        {
            int x = 0, y = 0;
            return CHTMLObject::IconPlace(n, &x, &y);
        }
        case EKind::kGoods: return g_GoodsManager.FindName(n) >= 0;
        case EKind::kThing: return g_ThingManager.FindName(n) >= 0;
        case EKind::kGun: return g_GunManager.FindName(n) >= 0;
        case EKind::kPlace: return m_Places.count(name) > 0;
        case EKind::kVideo:
        {
            if (!player) return false;
            player->Open(n);
            const std::vector<std::string> misses = testutil::MissingAssets();
            return std::find(misses.begin(), misses.end(), "video " + name) == misses.end();
        }
        }
        return false;
    }
};

TEST_F(SampleClosure, EveryNameTheCodeAndTheSampleAskForResolves)
{
    CAskedNames asked;
    const std::vector<std::string> unknownPatterns = asked.ScanSources(TVX_SOURCE_DIR);
    EXPECT_EQ(unknownPatterns, std::vector<std::string>{})
        << "name patterns of the code that kPatterns does not fill in";

    testutil::ForgetMissingAssets();
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "sample closure test"));
    AskLocationMusic("sample", asked);

    // The display names of what the consoles list.
    const std::pair<const char*, DefaultManager*> tables[] = {
        {"goods", &g_GoodsManager},       {"guns", &g_GunManager},         {"equipment", &g_EquipmentManager},
        {"modifiers", &g_ModifManager},   {"missiles", &g_MissileManager}, {"gliders", &g_GliderManager},
        {"organisations", dynamic_cast<DefaultManager*>(g_pOrgManager)},
    };
    for (const auto& [table, manager] : tables)
    {
        ASSERT_NE(manager, nullptr) << table;
        for (std::int32_t i = 0; i < manager->GetCount(); ++i)
            asked.Ask(EKind::kText, manager->GetName(i), std::string(table) + " table");
    }
    for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
        asked.Ask(EKind::kText, g_GameData.m_LocInfo.data[i].location, "the locations' list");

    // The compiled scripts: their string constants and their calls' texts.
    auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager);
    ASSERT_NE(scripts, nullptr);
    int scriptCount = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(Tree().Path() / "Data" / "Bin"))
    {
        if (file.path().extension() != ".bin") continue;
        const std::string name = file.path().stem().string();
        auto* script = dynamic_cast<CScript*>(scripts->LoadScript(name.c_str()));
        ASSERT_NE(script, nullptr) << name;
        WalkTree(script->GetTree()->m_pRoot, "script " + name, asked);
        ++scriptCount;
    }
    EXPECT_GT(scriptCount, 3);
    // The mission scripts, compiled, as the mission script manager reads them.
    CScriptInter missions;
    int missionCount = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(Tree().Path() / "SCRIPT" / "bin"))
    {
        CStringPool* lines = nullptr;
        ASSERT_TRUE(missions.LoadCompiled(file.path().c_str(), &lines)) << file.path();
        for (std::uint32_t i = 0; i < lines->GetCount(); ++i)
            ScanMissionLine(missions, lines->Get(i), "mission " + file.path().filename().string(), asked);
        delete lines;
        ++missionCount;
    }
    EXPECT_GT(missionCount, 0);

    // The texts' markup: links to other texts, pictures and icons.
    uitest::CDrawRecorder recorder;
    CHTMLObject page(0, 0, 640, 480, &recorder);
    std::vector<std::pair<std::string, std::string>> texts;
    ASSERT_TRUE(testutil::ReadTableTexts(Tree().Path() / "SCRIPT" / "Quest.dat", "INFORMATION", &texts));
    ASSERT_GT(texts.size(), 100u);
    for (const auto& [key, text] : texts)
    {
        if (text.find('<') == std::string::npos) continue;
        page.Clear();
        page.AddText(text.c_str(), "closure", "", true);
        for (int i = 0; i < page.m_iStrNum; ++i)
        {
            const SHTMLElement& e = page.m_Elements[std::size_t(i)];
            if (e.Type == SHTMLElement::kImage) asked.Ask(EKind::kImage, e.Text, "text " + key);
            if (e.Type == SHTMLElement::kIcon) asked.Ask(EKind::kIcon, e.Text, "text " + key);
            if (e.Type == SHTMLElement::kLink) asked.AskPrefixed(e.Kind, "text " + key + " link");
        }
    }

    // Every prefixed name in the records of the resource database.
    g_ResourceDB.BuildSectionList();
    std::vector<std::string> sections;
    for (std::uint32_t i = 0; i < g_ResourceDB.m_SectionNames.GetCount(); ++i)
        sections.emplace_back(g_ResourceDB.m_SectionNames.Get(i));
    for (const std::string& section : sections)
    {
        ASSERT_TRUE(g_ResourceDB.SelectSection(section.c_str(), true)) << section;
        // The walk's cursor is apart from the record the reads name.
        for (int more = g_ResourceDB.First(); more; more = g_ResourceDB.Next())
        {
            const std::string record = g_ResourceDB.GetCurrentRecordName();
            if (g_ResourceDB.GetIntegerField(record.c_str(), "Deleted", -1) == 1) continue;
            g_ResourceDB.GetFloorList();
            for (std::uint32_t f = 0; f < g_ResourceDB.m_FloorNames.GetCount(); ++f)
            {
                if (g_ResourceDB.m_FloorTypes[f] != DataBase::kString) continue;
                char value[256] = {};
                g_ResourceDB.GetStringField(record.c_str(), g_ResourceDB.m_FloorNames.Get(f), value, sizeof value);
                asked.AskPrefixed(value, plat::Cp1251ToUtf8(section) + " " + record + " " + g_ResourceDB.m_FloorNames.Get(f));
            }
        }
    }

    // The second location's music and buildings, as travel would load them;
    // the places of each location.
    FindPlaces(asked);
    g_MMEngine.LoadWorld("north.mmp");
    AskLocationMusic("north", asked);
    FindPlaces(asked);

    // Each walk reached the sample's files: a name of each, as the sample
    // writes it.
    const std::pair<EKind, const char*> reached[] = {
        {EKind::kTexture, "TEX_FX_FIREBALL"},    // an explosion's record
        {EKind::kText, "TOV_ORE"},               // the goods' table
        {EKind::kText, "SAMPLE_HALL"},           // a building of the location
        {EKind::kText, "north"},                 // the locations' list
        {EKind::kText, "HALL_WELCOME"},          // the hall script's console text
        {EKind::kText, "Q1_DONE"},               // the mission's message
        {EKind::kText, "INT_MARKUP_QUEST"},      // a page's link
        {EKind::kImage, "markup_map.bmp"},       // a page's picture
        {EKind::kIcon, "POINT"},                 // a page's icon
        {EKind::kMusic, "MUS_THEME"},            // the location's music
        {EKind::kVideo, "Data\\Video\\menu.bik"}, // the code's video
        {EKind::kGoods, "TOV_RAW_FRAGMENT"},     // a wreck's goods, by the code
        {EKind::kThing, "TT_MONEY"},             // a wreck's money, by the code
        {EKind::kGoods, "TOV_CRYSTAL"},          // the mission's goods
        {EKind::kPlace, "DEPOT_YARD"},           // the mission's sensor
        {EKind::kPlace, "GUARD1"},               // the start script's group
    };
    for (const auto& [kind, name] : reached)
        EXPECT_EQ(asked.Names().count({kind, name}), 1u) << KindName(kind) << " " << name << " was not reached";

    // Ask the engine for each name.
    std::unique_ptr<IBinkPlayer> player(CreateClassInstanceAs<IBinkPlayer>(static_cast<int>(g_iIBinkPlayer)));
    std::vector<std::string> missing;
    std::ostringstream report;
    for (const auto& [name, from] : asked.Names())
        if (!Resolves(name.first, name.second, page, player.get()))
        {
            const std::string miss = std::string(KindName(name.first)) + " " + name.second;
            missing.push_back(miss);
            report << "  " << miss << "  <- ";
            int shown = 0;
            for (const std::string& f : from)
                if (shown++ < 3) report << (shown > 1 ? ", " : "") << f;
            if (from.size() > 3) report << ", ... (" << from.size() << " places)";
            report << "\n";
        }
    if (player) player->Done();
    player.reset();
    // What the game itself noted on the way (start-up, the new game, the
    // second location) counts as well.
    for (const std::string& miss : testutil::MissingAssets())
        if (std::find(missing.begin(), missing.end(), miss) == missing.end())
        {
            missing.push_back(miss);
            report << "  " << miss << "  <- noted while the game started and loaded\n";
        }
    std::printf("names asked for: %zu, missing: %zu\n%s", asked.Names().size(), missing.size(),
                report.str().c_str());

    std::vector<std::string> unexplained, stale;
    for (const std::string& miss : missing)
        if (std::none_of(testutil::kSampleLacks.begin(), testutil::kSampleLacks.end(),
                         [&](const testutil::SSampleLack& lack) { return miss == lack.miss; }))
            unexplained.push_back(miss);
    for (const testutil::SSampleLack& lack : testutil::kSampleLacks)
        if (std::find(missing.begin(), missing.end(), lack.miss) == missing.end()) stale.push_back(lack.miss);
    EXPECT_EQ(unexplained, std::vector<std::string>{}) << "asked for and not in the sample:\n" << report.str();
    EXPECT_EQ(stale, std::vector<std::string>{}) << "kSampleLacks names what the sample has now";
    app.Done();
}

} // namespace
