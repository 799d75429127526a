// A recording fake of the world the mission procedures act on, and a
// fixture that compiles mission scripts into a temporary SCRIPT\bin\.
#pragma once

#include "common/LogDirTest.h"

#include "script/MMScriptManager.h"
#include "tools/mksample/SampleScripts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace missiontest
{

// Each override answers from a public field that the test sets beforehand, or records the call in
// a field the test reads afterwards. No game state lies behind it, so one test's scripts see only
// the values that test put here.
class CFakeWorld : public IMissionWorld
{
public:
    float GameClock() override { return clock; }
    double EngineTime() override { return engineTime; }
    void PlaySound(const char* name) override { sounds.push_back(name); }
    float PlayerMoney() override { return money; }
    void AddPlayerMoney(float amount) override { money += amount; }
    int PlayerRatingLevel() override { return rating; }
    // Searches the organisations list in order and returns the index of the first exact match, or
    // -1. With the defaults, "ORG_FREE" gives 0, "ORG_PLAYER" gives 1 and any other name gives -1.
    int OrganisationIndex(const char* name) override
    {
        for (std::size_t i = 0; i < organisations.size(); ++i)
            if (organisations[i] == name) return int(i);
        return -1;
    }
    std::string PlayerGliderType() override { return glider; }
    bool PlayerHasEquipment(const char* name) override { return equipment.count(name) != 0; }
    // A null name counts every mech in the cargo, and any other name counts exact matches, so
    // duplicates each count. With {"A", "B", "A"}, "A" gives 2 and null gives 3.
    int CargoMechanoids(const char* name) override
    {
        int n = 0;
        for (const std::string& mech : mechanoids)
            n += !name || mech == name;
        return n;
    }
    // As the hold answers: enough units, and none without an entry.
    bool CargoHasGoods(const char* name, int count) override
    {
        // goods.count is checked first so that the operator[] after it never inserts an entry.
        // count - held < 1 is the integer form of held >= count: with 3 held, asking for 3 gives 0
        // < 1 (true) and asking for 4 gives 1 (false).
        return goods.count(name) && count - goods[name] < 1;
    }
    bool GiveObject(const char* name, int count) override
    {
        // operator[] starts a missing entry at zero, so the first gift of a name creates it. The
        // gift is always reported as taken.
        goods[name] += count;
        return true;
    }
    // Subtracts without a floor. An absent name is created at zero first, so the entry can go
    // below zero and still exists for CargoHasGoods.
    void RemoveGoods(const char* name, int count) override { goods[name] -= count; }
    bool PlayerBadlyDamaged() override { return badlyDamaged; }
    bool PlayerDamaged() override { return damaged; }
    void KillPlayer() override { ++deaths; }
    bool IsPaused() override { return paused; }
    void TogglePause() override { paused = !paused; }
    // With no hook set, every special action answers 0.
    int RunSpecialAction(int action) override { return specialAction ? specialAction(action) : 0; }
    bool TaskExistSwitch() override { return taskSwitch; }
    void OnTimerRun() override { ++timerRuns; }
    // Records the requested state for any name, known or not. The answer depends only on whether
    // the name is a key of objects.
    EShowResult ShowObject(const char* name, bool show) override
    {
        shown[name] = show;
        return objects.count(name) ? kShowObject : kShowNotFound;
    }
    // Marks and unmarks share one list with "+" and "-" prefixes, so a test can check their
    // interleaved order as a single sequence.
    void Mark(const char* name) override { marks.push_back(std::string("+") + name); }
    void Unmark(const char* name) override { marks.push_back(std::string("-") + name); }
    bool HasGroup(const char* name) override { return groups.count(name) != 0; }
    bool HasSystemPoint(const char* name) override { return points.count(name) != 0; }

    // These are the defaults the scripts see unless a test changes them before running a script.
    float clock = 1.0f;
    double engineTime = 0.0;
    std::vector<std::string> sounds;
    float money = 0.0f;
    int rating = 1;
    std::vector<std::string> organisations = {"ORG_FREE", "ORG_PLAYER"};
    std::string glider = "GLIDER_HORNET_X2";
    std::map<std::string, int> equipment;
    std::vector<std::string> mechanoids;
    std::map<std::string, int> goods;
    bool badlyDamaged = false, damaged = false, paused = false, taskSwitch = false;
    int deaths = 0, timerRuns = 0;
    std::function<int(int)> specialAction;
    std::map<std::string, bool> shown;
    // Only the keys matter here: HasGroup and HasSystemPoint test for presence and never read the
    // mapped value.
    std::map<std::string, int> objects, groups, points;
    std::vector<std::string> marks;
};

class CMissionTest : public testutil::CLogDirTest
{
protected:
    // The order matters: the log folder comes from the base class, then SCRIPT\bin is created,
    // then the base directory and the world are set, and only then is Init called.
    void SetUp() override
    {
        CLogDirTest::SetUp();
        std::filesystem::create_directories(m_dir / "SCRIPT" / "bin");
        m_root = m_dir.string();
        // The manager gets the root with a trailing backslash, while m_root keeps none for
        // WriteMissionScript.
        m_manager.SetBaseDirectory((m_root + "\\").c_str());
        m_manager.SetWorld(&m_world);
        m_manager.Init();
    }
    // Compiles a mission script as SCRIPT\bin\<name><extension>.
    void Script(const std::string& name, const std::string& source, const char* extension = ".qst")
    {
        // An ASSERT inside a void helper ends only this helper. The calling test runs on unless it
        // checks for a fatal failure itself.
        ASSERT_TRUE(WriteMissionScript(m_root, name, extension, source));
    }
    // Collects the key of each message the manager holds, in index order.
    std::vector<std::string> MessageKeys() const
    {
        std::vector<std::string> keys;
        for (int i = 0; i < m_manager.MessageCount(); ++i)
            keys.emplace_back(m_manager.Message(i).key);
        return keys;
    }

    std::string m_root;
    CFakeWorld m_world;
    CMMScriptManager m_manager;
};

} // namespace missiontest
