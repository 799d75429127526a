// Damaged quick saves loaded as the player loads them, by F9 in flight: the
// key saves the game in play aside and reads the header, and the game
// preparation of a saved game reads the rest. A damaged record refuses the
// save with one line naming the file and the record, and the game in play
// comes back as it was (the one dump, DumpGameState); a value that is
// legal loads without a line.
#include "app/GameStateDump.h"
#include "app/MMApp.h"
#include "common/GameDriver.h"

#include "SampleAppTest.h"
#include "SaveRecords.h"

#include "world/MMEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{

using apptest::ReadRecords;
using apptest::Records;
using apptest::WriteRecords;

// The damages the table applies to one record.
enum class EDamage
{
    kNaNFirstFloat,  // 0x7FC00000 in bytes 0-3
    kNaNSecondFloat, // ... in bytes 4-7
    kZeroed,         // every byte 0
    kSecondWord,     // 0x7FFFFFFF in bytes 4-7
    kFirstWord,      // 0x7FFFFFFF in bytes 0-3
    kHalved,         // the second half cut off
    kWord,           // the case's value in the 4 bytes at its offset
};

void Damage(std::vector<std::uint8_t>& bytes, EDamage damage, std::uint32_t at, std::uint32_t value)
{
    const std::uint32_t nan = 0x7FC00000u, big = 0x7FFFFFFFu;
    switch (damage)
    {
    case EDamage::kNaNFirstFloat:
        std::memcpy(bytes.data(), &nan, 4);
        break;
    case EDamage::kNaNSecondFloat:
        std::memcpy(bytes.data() + 4, &nan, 4);
        break;
    case EDamage::kZeroed:
        std::fill(bytes.begin(), bytes.end(), 0);
        break;
    case EDamage::kSecondWord:
        std::memcpy(bytes.data() + 4, &big, 4);
        break;
    case EDamage::kFirstWord:
        std::memcpy(bytes.data(), &big, 4);
        break;
    case EDamage::kHalved:
        bytes.resize(bytes.size() / 2);
        break;
    case EDamage::kWord:
        ASSERT_LE(at + 4, bytes.size());
        std::memcpy(bytes.data() + at, &value, 4);
        break;
    }
}

struct SCase
{
    const char* record;
    EDamage damage;
    // Refused: the line names the save and the record and says why; else
    // the save loads without a line.
    bool refused;
    const char* why;
    // kWord only: where, and what goes there.
    std::uint32_t at = 0;
    std::uint32_t value = 0;
};

class DamagedSaves : public apptest::CRunningAppTest
{
protected:
    // What F9 in flight does (the key's own test sees it call
    // BeginSavedGame), then what the main loop does with the mode it set:
    // the game closed and a saved game prepared.
    void QuickLoad()
    {
        ASSERT_TRUE(m_App.BeginSavedGame("quicksave.sav")) << Tree().ErrorLog();
        m_App.m_nGameMode = CMMApp::kModeSavedGame;
        m_App.CloseGame();
        ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
        g_MMEngine.m_bLeaveCycle = 0;
        g_MMEngine.m_nExitReason = 0;
    }
};

TEST_F(DamagedSaves, ADamagedRecordRefusesTheSaveAndTheGameInPlayGoesOn)
{
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    const std::string path = Tree() / "SAVES/quicksave.sav";
    const Records whole = ReadRecords(path);

    const SCase cases[] = {
        {"ENV", EDamage::kNaNFirstFloat, true, "time of day at byte 0 is not a number"},
        {"ENV", EDamage::kNaNSecondFloat, true, "moon clock at byte 4 is not a number"},
        {"MMS_C_CONFIG", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"TRADE", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"TRADEEQP", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"SCRIPTS", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"MECH", EDamage::kSecondWord, true, "version 255, at most 3"},
        {"GROUPS", EDamage::kSecondWord, true, "centre is not a number"},
        // A group after the player's: the list's reader refuses, not the
        // group's reader with a line of its own.
        {"GROUPS", EDamage::kHalved, true, "GROUPS"},
        {"ORGS", EDamage::kSecondWord, true, "version 2147483647, at most 4098"},
        {"ORGREL", EDamage::kSecondWord, true, "standard relation is not a number"},
        {"SCRIPTS", EDamage::kSecondWord, true, "SCRIPTS"},
        {"OBJECTS", EDamage::kFirstWord, true, "object count 2147483647 needs more bytes"},
        {"CAPTION", EDamage::kFirstWord, true, "length 2147483647"},
        {"CAPTION", EDamage::kZeroed, true, "length 0, but"},
        {"PLAYER", EDamage::kFirstWord, true, "length 2147483647"},
        {"PLAYER", EDamage::kZeroed, true, "length 0, but"},
        // The radar's explored map: each byte is how much of a cell was
        // seen, 0 to 255; any value is one.
        {"RADAR", EDamage::kSecondWord, false, ""},
        // Words further in, each where a field of the first entry lies
        // (the player's mech, the first organisation, building, good or
        // weapon record).
        {"MECH", EDamage::kWord, true, "levels 3.40282e+38", 146, 0x7F7FFFFF},
        {"MECH", EDamage::kWord, true, ", 2147483647 and", 154, 0x7FFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "2147483647 mechs, at most 1000", 40, 0x7FFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "a group share is nan, not a fraction", 44, 0x7FC00000},
        {"ORGDATA", EDamage::kWord, true, "a largest group of 4294967295, at most 1000", 52, 0xFFFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "base level inf, not 0 to 100", 64, 0x7F800000},
        {"GAMEDATA", EDamage::kWord, true, "gun type 2147483647, not 0 to 4 or 666", 116, 0x7FFFFFFF},
        {"TRADE", EDamage::kWord, true, "a good's stock, price or mass is not a number", 76, 0x7FC00000},
        {"TRADEEQP", EDamage::kWord, true, "of kind 2147483647, not 1 to 4", 40, 0x7FFFFFFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.record) + " damage " + std::to_string(int(c.damage)) + " at " + std::to_string(c.at));
        Records damaged = whole;
        std::vector<std::uint8_t>* bytes = nullptr;
        for (auto& [name, data] : damaged)
            if (name == c.record) bytes = &data;
        ASSERT_NE(bytes, nullptr) << "the save has no record " << c.record;
        ASSERT_GE(bytes->size(), 8u);
        Damage(*bytes, c.damage, c.at, c.value);
        WriteRecords(path, damaged);

        const std::vector<std::string> before = DumpGameState();
        QuickLoad();
        const std::string log = Tree().ErrorLog();
        if (c.refused)
        {
            // One line refuses the save, naming the file and the record,
            // with the reason: the record's reader writes none of its own.
            const std::size_t refusal = log.find("the save is refused");
            ASSERT_NE(refusal, std::string::npos) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            const std::size_t start = log.rfind('\n', refusal);
            const std::string line =
                log.substr(start == std::string::npos ? 0 : start + 1,
                           log.find('\n', refusal) - (start == std::string::npos ? 0 : start + 1));
            EXPECT_NE(line.find("quicksave.sav': record '" + std::string(c.record) + "'"), std::string::npos)
                << log;
            EXPECT_NE(log.find(c.why), std::string::npos) << log;
            EXPECT_EQ(FirstDifference(before, DumpGameState()), "");
        }
        else
        {
            EXPECT_EQ(log, "");
        }
        EXPECT_FALSE(std::filesystem::exists(Tree() / (std::string("SAVES/") + CMMApp::kResumeSave)));
        std::filesystem::remove(Tree() / "error.log");
    }
}

// A save killed while it wrote leaves its temporary file; the next start
// removes it with one line, and the saves beside it stay.
class LeftoverSave : public apptest::CSampleAppTest
{
};

TEST_F(LeftoverSave, GoesAtStartUpWithOneLine)
{
    Tree().WriteText("SAVES/quicksave.sav.tmp", "half a save");
    Tree().WriteText("SAVES/quicksave.sav", "a save");
    apptest::CSampleApp app;
    std::string commandLine;
    ASSERT_TRUE(app.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "leftover"))
        << Tree().ErrorLog();
    EXPECT_FALSE(std::filesystem::exists(Tree() / "SAVES/quicksave.sav.tmp"));
    EXPECT_TRUE(std::filesystem::exists(Tree() / "SAVES/quicksave.sav"));
    const std::string log = Tree().ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("quicksave.sav.tmp' is what an interrupted save left behind; it was removed"),
              std::string::npos)
        << log;
    app.Done();
}

} // namespace
