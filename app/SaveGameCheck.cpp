// The check of a saved game before it is taken: every record read and run
// through its reader into a copy, nothing of the running game touched.
#include "app/SaveGameFile.h"

#include "app/GameData.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileArchive.h"
#include "foundation/LogText.h"
#include "foundation/StreamReader.h"
#include "hud/radar/Radar.h"
#include "location/Environment.h"
#include "platform/File.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "society/EqpTrade.h"
#include "society/MMTrade.h"
#include "units/GliderObject.h"
#include "world/MMEngine.h"
#include "world/World.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The records every saved game holds, and the world's, which the world
// writes all together: a save holds all of them or (made without a world)
// none, and none only when no world is there to read them, since a saved
// game's world is made without its population for them to fill.
// MMS_C_CONFIG is written only when the player has all three
// configurations. The others a save may lack.
constexpr const char* kRequired[] = {"HEADER", "OTHERS"};
constexpr const char* kWorldRecords[] = {"MECH",   "GROUPS",  "ORGDATA", "BUILDS",    "ORGS",
                                         "TRADE",  "TRADEEQP", "OBJECTS", "MMS_STATE", "MMS_WORLD_DATA"};
// The last record a load reads, before the glider's own: the world's clock,
// which the world writes last, or in a save without the world's records
// OTHERS.
constexpr const char* kLastWorldRecord = "MMS_WORLD_DATA";

// Why a HEADER that has its size and magic is still no header: an unknown
// version, a text field without its terminator, a placement, money or time
// that is not numbers. Empty when it is sound.
std::string HeaderFault(const SSaveHeader& h)
{
    if (h.version != CSavedGames::kHeaderVersion)
        return "version " + std::to_string(h.version) + ", not " + std::to_string(CSavedGames::kHeaderVersion);
    const std::pair<const char*, std::size_t> texts[] = {{h.caption, sizeof h.caption},
                                                         {h.building, sizeof h.building},
                                                         {h.mapFile, sizeof h.mapFile},
                                                         {h.location, sizeof h.location}};
    for (const auto& [text, size] : texts)
        if (strnlen(text, size) == size) return "the text \"" + EscapeForLog({text, size}) + "\" is not terminated";
    for (float v : h.position)
        if (!std::isfinite(v)) return "the glider's position is not a number";
    for (float v : h.orientation)
        if (!std::isfinite(v)) return "the glider's orientation is not a number";
    if (!std::isfinite(h.money)) return "the money is not a number";
    if (!std::isfinite(h.gameTime) || h.gameTime < 0.0f) return "the game time is not a time";
    return {};
}

} // namespace

// A text record (CAPTION, PLAYER): u32 length, then as many characters,
// none of them a control byte, and nothing after them.
static std::string ReadTextRecord(CMemStream& s, const char* what)
{
    CStreamReader in(s, what);
    const std::uint32_t length = in.U32();
    if (length != in.Left()) in.Fail("length %u, but %u bytes follow it", length, in.Left());
    std::string text(length, '\0');
    in.Bytes(text.data(), length);
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            in.Fail("\"%s\" holds a control byte", EscapeForLog(text).c_str());
    return text;
}

// MAINMECH, the player's glider's own record: the broken-parts mask of its
// eight parts and their eight damages, each a number not below 0. A load
// does not read it (the world's mech records hold the player): what this
// finds is only said.
static void ReadGliderRecord(CMemStream& s)
{
    CStreamReader in(s, "MAINMECH");
    const std::uint32_t broken = in.U32();
    if (broken >> CGliderObject::kPartCount) in.Fail("broken parts 0x%X, more than the glider's %d", broken,
                                                     CGliderObject::kPartCount);
    for (int i = 0; i < CGliderObject::kPartCount; ++i)
        if (in.F32("part damage") < 0.0f) in.Fail("part %d's damage is below 0", i);
}

std::int32_t CSavedGames::ReadOthers(CMemStream& s)
{
    CStreamReader in(s, "OTHERS");
    const std::uint32_t version = in.U32();
    // Every save holds 257 here; another word is no record of this
    // layout, and its camera mode would be a guess.
    if (version != kOthersVersion) in.Fail("version %u, not %u", version, kOthersVersion);
    const std::uint32_t mode = in.U32();
    if (mode > 6) in.Fail("camera mode %u", mode);
    return std::int32_t(mode);
}

SSaveCheck CSavedGames::CheckGame(const char* file) const
{
    XTRACE("CMMApp::CheckGame");
    const std::string path = SavePath(file);
    FileArchive archive;
    archive.SetQuiet(true);
    if (!plat::FileExists(path.c_str()))
    {
        SSaveCheck check;
        check.why = "there is no such file";
        return check;
    }
    if (!archive.Open(path.c_str()))
    {
        SSaveCheck check;
        check.found = true;
        check.why = "it is no saved game: " + archive.GetDamage().why;
        return check;
    }
    SSaveCheck check = CheckArchive(archive);
    archive.Close();
    return check;
}

SSaveCheck CSavedGames::CheckArchive(FileArchive& archive) const
{
    SSaveCheck check;
    check.found = true;
    check.opened = true;
    const auto refuse = [&check](const std::string& record, const std::string& why)
    {
        check.record = record;
        check.why = why;
        return check;
    };
    const auto quoted = [](const char* name) { return std::string("'") + name + "'"; };

    // The structure: a record the scan could not get past loses everything
    // after it. A record that only reads wrong (its length prefix) is met
    // below, as it is read. The glider's own record comes last and is not
    // read: a save cut off inside it lost nothing a load takes (what the
    // load needs of the records after it is asked for below).
    const FileArchive::SDamage& damage = archive.GetDamage();
    // A file that ends inside a record's header cannot say which record it
    // was; after the last record a load reads it can only be the glider's.
    const std::uint32_t listed = archive.GetRecordCount();
    const char* last = listed ? archive.GetEntry(listed - 1).key.name : "";
    const bool gliderHeaderCut =
        !damage.empty() && damage.lost && archive.m_pFile &&
        archive.m_pFile->GetLength() - damage.offset < sizeof(SArchiveEntry) &&
        (std::strcmp(last, kLastWorldRecord) == 0 || std::strcmp(last, "OTHERS") == 0);
    if (gliderHeaderCut)
        check.gliderUnread = damage.why;
    else if (!damage.empty() && damage.lost && damage.record != quoted(kGliderRecord))
        return refuse(damage.record, damage.why);

    // Every record read; the first of each name is the one a load takes.
    std::map<std::string, std::vector<std::uint8_t>> records;
    for (std::uint32_t i = 0; i < archive.GetRecordCount(); ++i)
    {
        const char* name = archive.GetEntry(i).key.name;
        CMemStream stream;
        if (!archive.ReadRecordAt(i, stream))
        {
            // A picture that cannot be read loses only the picture, the
            // glider's own record nothing.
            if (std::strcmp(name, "SCREEN") == 0)
            {
                if (check.pictureLost.empty()) check.pictureLost = archive.GetReadFault();
                continue;
            }
            if (std::strcmp(name, kGliderRecord) == 0)
            {
                if (check.gliderUnread.empty()) check.gliderUnread = archive.GetReadFault();
                continue;
            }
            return refuse(quoted(name), archive.GetReadFault());
        }
        const std::uint32_t length = archive.GetEntry(i).size - 4;
        if (!records.count(name)) records[name].assign(stream.m_pData, stream.m_pData + length);
    }

    for (const char* name : kRequired)
        if (!records.count(name)) return refuse(quoted(name), "the save has no such record");
    int world = 0;
    for (const char* name : kWorldRecords)
        world += int(records.count(name));
    if (world != int(std::size(kWorldRecords)) && (world != 0 || g_pWorld))
        for (const char* name : kWorldRecords)
            if (!records.count(name))
                return refuse(quoted(name), world ? "the save has the world's other records but not this one"
                                                  : "the save has none of the world's records");

    // Each record's own reader, over a copy of its bytes: why it refused
    // the record, empty when it read it whole (or the save lacks it).
    const auto fault = [&](const char* name, const std::function<void(CMemStream&)>& reader) -> std::string
    {
        const auto found = records.find(name);
        if (found == records.end()) return {};
        CMemStream stream;
        if (!found->second.empty())
            std::memcpy(stream.Allocate(std::uint32_t(found->second.size())), found->second.data(),
                        found->second.size());
        stream.m_nPosition = 0;
        try
        {
            reader(stream);
            CStreamReader(stream, name).End();
            return {};
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
    };
    const auto read = [&](const char* name, const std::function<void(CMemStream&)>& reader) -> bool
    {
        const std::string why = fault(name, reader);
        if (!why.empty()) refuse(quoted(name), why);
        return why.empty();
    };

    // What a save of the running game holds besides: a record whose owner
    // is here, and the glider's own beside the world's records (a picture
    // or a glider's record that is there but cannot be read is said on its
    // own).
    const std::pair<const char*, bool> expected[] = {
        {"CAPTION", true},           {"PLAYER", true},       {"SCREEN", m_pScreen && check.pictureLost.empty()},
        {"SCRIPTS", g_pScriptManager != nullptr},            {"RADAR", g_pRadar != nullptr},
        {"GAMEDATA", true},          {"QUESTLOG", g_pQuestLog != nullptr},
        {"ENV", true},               {"ORGREL", g_pOrgManager != nullptr},
        {kGliderRecord, world != 0 && check.gliderUnread.empty()}};
    for (const auto& [name, written] : expected)
        if (written && !records.count(name)) check.missing.push_back(name);

    const std::vector<std::uint8_t>& headerBytes = records["HEADER"];
    SSaveHeader header;
    if (headerBytes.size() != sizeof header)
        return refuse("'HEADER'", "it holds " + std::to_string(headerBytes.size()) + " bytes, not " +
                                      std::to_string(sizeof header));
    std::memcpy(&header, headerBytes.data(), sizeof header);
    if (std::memcmp(header.magic, SSaveHeader{}.magic, 4) != 0)
        return refuse("'HEADER'", "its magic is not \"MM20\": the file is no saved game");
    if (const std::string fault = HeaderFault(header); !fault.empty()) return refuse("'HEADER'", fault);

    if (const auto screen = records.find("SCREEN");
        screen != records.end() && screen->second.size() != kScreenBytes && check.pictureLost.empty())
        check.pictureLost = "it holds " + std::to_string(screen->second.size()) + " bytes, not " +
                            std::to_string(kScreenBytes);

    const bool owners =
        read("CAPTION", [](CMemStream& s) { ReadTextRecord(s, "CAPTION"); }) &&
        read("PLAYER", [](CMemStream& s) { ReadTextRecord(s, "PLAYER"); }) &&
        read("SCRIPTS",
             [](CMemStream& s)
             {
                 CScriptManager scratch;
                 scratch.LoadFromStream(s);
             }) &&
        read("GAMEDATA", [](CMemStream& s) { CGameData::CheckStream(s); }) &&
        // Its version's line is written once, when the save loads.
        read("QUESTLOG", [](CMemStream& s) { CQuestLog::CheckStream(s); }) &&
        read("ENV",
             [](CMemStream& s)
             {
                 if (const std::string fault = CEnvironment::CheckState(s); !fault.empty()) throw CStreamError(fault);
                 s.m_nPosition += CEnvironment::kStateSize;
             }) &&
        read("OTHERS", [](CMemStream& s) { ReadOthers(s); }) &&
        // A world without a trade writes its record empty.
        read("TRADE",
             [](CMemStream& s)
             {
                 CMMTrade scratch;
                 if (s.m_nCapacity) scratch.LoadFromStream(s);
             }) &&
        read("TRADEEQP",
             [](CMemStream& s)
             {
                 CEqpTrade scratch;
                 if (s.m_nCapacity) scratch.LoadFromStream(s);
             });
    if (!owners) return check;
    if (check.gliderUnread.empty()) check.gliderUnread = fault(kGliderRecord, ReadGliderRecord);

    // The world's records that read without a world; their reader names the
    // record ("record 'MECH': ...").
    if (const std::string refused = CWorld::CheckGame(&archive); !refused.empty())
    {
        const std::size_t colon = refused.find(": ");
        const std::size_t open = refused.find('\'');
        if (refused.rfind("record '", 0) == 0 && colon != std::string::npos && open != std::string::npos)
            return refuse(refused.substr(open, colon - open), refused.substr(colon + 2));
        return refuse("", refused);
    }
    return check;
}
