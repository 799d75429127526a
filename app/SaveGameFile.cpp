// Saved games, location state files and the transfer stream.
#include "app/SaveGameFile.h"

#include "app/GameData.h"
#include "world/GameWorldState.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileArchive.h"
#include "foundation/FileReplace.h"
#include "foundation/GuidKey.h"
#include "foundation/LogText.h"
#include "foundation/Name32.h"
#include "foundation/ResourceDB.h"
#include "foundation/StreamReader.h"
#include "hud/radar/Radar.h"
#include "location/Environment.h"
#include "platform/File.h"
#include "platform/d3d8/D3D8.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "society/WorldMechanoid.h"
#include "world/Trade.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <utility>

namespace
{
constexpr std::uint32_t kWorkingStream = 50000;
constexpr std::size_t kTransferBlock = CMMEngine::kTransferBlockBytes;
// The block's word that carries the glider's reserve charge.
constexpr std::size_t kTransferWord = CMMEngine::kTransferBlockGliderWord;
// The devices whose on state a journey or a load gives back as it was:
// the booster and the invisibility the player switches in flight, and the
// disperse shield, which is on from the start.
constexpr EDevice kPlayerSwitches[] = {EQP_DISPERSE_SHIELD, EQP_BOOSTER, EQP_INVISIBILITY_SHIELD};

CGuidKey Key(const char* name)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}

void Put32(CMemStream& s, std::uint32_t v)
{
    s.Write(&v, 4);
}

void PutText(CMemStream& s, const char* text)
{
    const std::uint32_t n = std::uint32_t(std::strlen(text));
    Put32(s, n);
    s.Write(text, n);
}

// Copies text into a field of size bytes, cut to size - 1 and terminated.
template <std::size_t N> void CopyField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, strnlen(text, N - 1));
}

// "BASE" ends with a separator; an empty one is the working directory.
std::string BaseDir(const std::string& own)
{
    return own.empty() ? g_ResourceDB.GetBaseDirectory() : own;
}

CMechanoid* PlayerMechanoid()
{
    return g_pPlayerGlider ? g_pPlayerGlider->m_pMechanoid : nullptr;
}

// The glider's guns hand their ammunition to the stock while a save writes
// the mechanoid, and take it back afterwards, whatever happens between.
class CAmmoUnloaded
{
public:
    CAmmoUnloaded()
    {
        if (g_pPlayerGlider) g_pPlayerGlider->UpdateAmmo(false, false);
    }
    ~CAmmoUnloaded()
    {
        if (g_pPlayerGlider) g_pPlayerGlider->UpdateAmmo(true, false);
    }
    CAmmoUnloaded(const CAmmoUnloaded&) = delete;
    CAmmoUnloaded& operator=(const CAmmoUnloaded&) = delete;
};

void RestoreCameraMode(std::int32_t mode)
{
    g_CameraMode = mode;
    if (auto* camera = dynamic_cast<CCamera*>(g_pCameraObject)) camera->RestoreMode();
}

// The archive of a saved game or a location state, from the class factory.
// A file archive made here when the factory has none (a program that
// registered no classes) or makes another class: saves are written and
// checked with the file archive's sums and damage report.
std::unique_ptr<FileArchive> NewArchive()
{
    std::unique_ptr<IBaseInterface> made(CreateClassInstance(int(g_iIArchive)));
    if (auto* archive = dynamic_cast<FileArchive*>(made.get()))
    {
        made.release();
        return std::unique_ptr<FileArchive>(archive);
    }
    return std::make_unique<FileArchive>();
}

// The archive tells a watcher of every record written into it: the
// application's and the world's alike.
class CWatchedArchive : public IArchive
{
public:
    CWatchedArchive(IArchive& archive, const std::function<void(const char*)>& watcher)
        : m_Archive(archive), m_Watcher(watcher)
    {
    }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    bool Create(const char* path) override { return m_Archive.Create(path); }
    bool Open(const char* path) override { return m_Archive.Open(path); }
    bool Close() override { return m_Archive.Close(); }
    bool ReadRecord(const CGuidKey& key, CMemStream& out) override { return m_Archive.ReadRecord(key, out); }
    bool WriteRecord(const CGuidKey& key, const CMemStream& data) override
    {
        const bool ok = m_Archive.WriteRecord(key, data);
        if (ok && m_Watcher) m_Watcher(key.name);
        return ok;
    }
    bool HasRecord(const CGuidKey& key) override { return m_Archive.HasRecord(key); }
    bool BeginRecord(const CGuidKey& key) override { return m_Archive.BeginRecord(key); }
    void WriteBytes(const void* buffer, std::uint32_t n) override { m_Archive.WriteBytes(buffer, n); }
    std::uint32_t ReadBytes(void* buffer, std::uint32_t n) override { return m_Archive.ReadBytes(buffer, n); }
    bool EndRecord() override { return m_Archive.EndRecord(); }
    std::uint32_t GetChecksum(const CMemStream& data) override { return m_Archive.GetChecksum(data); }

private:
    IArchive& m_Archive;
    const std::function<void(const char*)>& m_Watcher;
};

// Writes a whole archive to a temporary file and puts it in place of path
// only when write and the file's close succeeded. Its records carry sums.
bool WriteArchiveFile(const std::string& path, const char* what, const std::function<bool(IArchive&)>& write,
                      const std::function<void(const char*)>& watcher)
{
    const std::string temp = TempFileFor(path);
    // The save may fill the disk: the line that says it failed has its
    // room taken before.
    g_ErrorLog.KeepRoom();
    bool ok = false;
    {
        const std::unique_ptr<FileArchive> file = NewArchive();
        CWatchedArchive archive(*file, watcher);
        file->SetSummed(true);
        try
        {
            ok = archive.Create(temp.c_str()) && write(archive);
        }
        catch (const std::exception& e)
        {
            g_ErrorLog.LogError("%s '%s': %s", what, path.c_str(), e.what());
            ok = false;
        }
        // The close flushes the file: a full disk may only show here.
        if (file->m_pFile) ok = file->m_pFile->Close() && ok;
        archive.Close();
    }
    if (!ok)
    {
        // The half-written file goes first: its room is the line's.
        plat::DeleteFile(temp.c_str());
        g_ErrorLog.LogError("%s '%s' could not be written; the previous file is kept", what, path.c_str());
        return false;
    }
    if (!CommitTempFile(temp, path))
    {
        g_ErrorLog.LogError("%s '%s' could not replace the previous file", what, path.c_str());
        return false;
    }
    return true;
}

// The radar's record, read into the radar. One written whole for a map of
// another size (a save of the location from before it changed size) does
// not fit the location the radar has just been given: it is left out as a
// missing one would be, with one line, and the radar stays as entering the
// location left it. Damage, or a version unknown, is the caller's refusal.
void ReadRadar(CMemStream& stream, const std::string& loading)
{
    try
    {
        g_pRadar->LoadFromStream(stream);
    }
    catch (const CRadarMapSizeError& e)
    {
        g_ErrorLog.LogError("%s: record 'RADAR': %s; it loads without it", loading.c_str(), e.what());
        stream.m_nPosition = stream.m_nCapacity;
    }
}

bool AllDigits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

} // namespace

CSavedGames::CSavedGames()
{
    m_Stream.Allocate(kWorkingStream);
    m_Transfer.Allocate(kTransferMinimum);
}

CSavedGames::~CSavedGames() = default;

std::string CSavedGames::SavePath(const char* file) const
{
    return BaseDir(m_sBaseDir) + "SAVES\\" + (file ? file : "");
}

std::string CSavedGames::LocPath(const char* file) const
{
    return BaseDir(m_sBaseDir) + "SAVES\\LOCS\\" + (file ? file : "");
}

std::string CSavedGames::LocationOf(const char* mapFile)
{
    std::string name = mapFile ? mapFile : "";
    // Cut at the extension's '.', not four characters off the end: a name
    // without ".mmp" would lose letters of its own, and two maps could then
    // share one name and one state file. At most 31 characters: the name is
    // compared as a terminated string in 32-byte fields (the header's, a
    // SLocInfo's), and a 32nd would leave it without its terminator.
    // Only the file's own name: a '.' of a directory is no extension.
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    if (name.size() > 31) name.resize(31);
    return name;
}

// --- saved games ---------------------------------------------------------------

void CSavedGames::FillHeader(SSaveHeader& h, const char* caption, bool inside, const char* building) const
{
    h = SSaveHeader{};
    h.outside = inside ? 0 : 1;
    CopyField(h.caption, caption);
    CopyField(h.building, building);
    CopyField(h.mapFile, m_szMapFile);
    CopyField(h.location, LocationOf(m_szMapFile).c_str());
    h.gameTime = g_Environment.m_fDays;
    if (const CGliderObject* glider = g_pPlayerGlider)
    {
        const CVector& p = glider->GetPosition();
        h.position[0] = p.x;
        h.position[1] = p.y;
        h.position[2] = p.z;
        std::memcpy(h.orientation, glider->m_Frame.m_Matrix.m, sizeof h.orientation);
        if (glider->m_pMech) h.level = glider->m_pMech->m_nLevel;
        if (glider->m_pMechanoid) h.money = glider->m_pMechanoid->m_Garbage.m_fMoney;
    }
}

void CSavedGames::TakeScreen(std::vector<std::uint8_t>& pixels) const
{
    pixels.clear();
    if (!m_pScreen) return;
    plat::d3d::SLockedRect locked{};
    if (plat::Failed(m_pScreen->LockRect(&locked, nullptr, plat::d3d::D3DLOCK_READONLY)))
    {
        g_ErrorLog.LogError("CMMApp::SaveGame: the save-screen picture could not be read");
        return;
    }
    pixels.resize(kScreenBytes);
    const std::uint32_t row = kScreenSize * 4;
    for (int y = 0; y < kScreenSize; ++y)
        std::memcpy(pixels.data() + y * row, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, row);
    m_pScreen->UnlockRect();
}

void CSavedGames::ApplyScreen(const std::vector<std::uint8_t>& pixels)
{
    if (!m_pScreen || pixels.size() != kScreenBytes) return;
    plat::d3d::SLockedRect locked{};
    if (plat::Failed(m_pScreen->LockRect(&locked, nullptr, 0))) return;
    const std::uint32_t row = kScreenSize * 4;
    for (int y = 0; y < kScreenSize; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, pixels.data() + y * row, row);
    m_pScreen->UnlockRect();
}

bool CSavedGames::Store(IArchive& archive, const char* name)
{
    if (!archive.WriteRecord(Key(name), m_Stream))
    {
        g_ErrorLog.LogError("CMMApp::SaveGame: record '%s' could not be written", name);
        return false;
    }
    return true;
}

bool CSavedGames::WriteGame(IArchive& archive, const char* caption, bool inside, const char* building)
{
    // Each chunk from position 0, so that a record holds its chunk alone.
    const auto chunk = [&](const char* name, const std::function<void(CMemStream&)>& write)
    {
        m_Stream.m_nPosition = 0;
        write(m_Stream);
        return Store(archive, name);
    };

    SSaveHeader header;
    FillHeader(header, caption, inside, building);
    if (!chunk("HEADER", [&](CMemStream& s) { s.Write(&header, sizeof header); })) return false;
    if (!chunk("CAPTION", [&](CMemStream& s) { PutText(s, caption ? caption : ""); })) return false;
    if (!chunk("PLAYER", [&](CMemStream& s) { PutText(s, g_GameData.m_PlayerName.GetText()); })) return false;
    std::vector<std::uint8_t> pixels;
    TakeScreen(pixels);
    if (!pixels.empty() && !chunk("SCREEN", [&](CMemStream& s) { s.Write(pixels.data(), kScreenBytes); }))
        return false;
    if (g_pScriptManager && !chunk("SCRIPTS", [](CMemStream& s) { g_pScriptManager->SaveToStream(s); }))
        return false;
    if (g_pRadar && !chunk("RADAR", [](CMemStream& s) { g_pRadar->SaveToStream(s); })) return false;
    if (!chunk("GAMEDATA", [](CMemStream& s) { g_GameData.SaveToStream(s); })) return false;
    if (g_pQuestLog && !chunk("QUESTLOG", [](CMemStream& s) { g_pQuestLog->SaveToStream(s); })) return false;
    // The goods trade, here as well as among the world's records (the
    // world writes it into a location's state file too): a save's readers
    // find the application's first.
    if (g_pTrade && !chunk("TRADE", [](CMemStream& s) { g_pTrade->SaveToStream(s); })) return false;
    if (!chunk("ENV", [](CMemStream& s) { g_Environment.SaveToStream(&s); })) return false;
    if (g_pOrgManager && !chunk("ORGREL", [](CMemStream& s) { g_pOrgManager->SaveToStream(s); })) return false;
    if (!chunk("OTHERS",
               [](CMemStream& s)
               {
                   Put32(s, kOthersVersion);
                   Put32(s, std::uint32_t(g_CameraMode));
               }))
        return false;
    if (g_pWorld && !g_pWorld->SaveGame(&archive)) return false;
    if (g_pPlayerGlider && !chunk(kGliderRecord,
                                  [](CMemStream& s)
                                  {
                                      int size = 0;
                                      g_pPlayerGlider->SaveToStream(s, &size, true);
                                  }))
        return false;
    return true;
}

bool CSavedGames::SaveGame(const char* file, const char* caption, bool inside, const char* building)
{
    XTRACE("CMMApp::SaveGame");
    const std::string path = SavePath(file);
    plat::CreateDirectory((BaseDir(m_sBaseDir) + "SAVES").c_str());
    CAmmoUnloaded unloaded;
    if (!m_Stream.m_pData) m_Stream.Allocate(kWorkingStream);
    const bool saved = WriteArchiveFile(
        path, "Saved game", [&](IArchive& archive) { return WriteGame(archive, caption, inside, building); },
        m_OnRecordWritten);
    // A large game grows the stream to its largest chunk: that memory is
    // not kept between saves.
    m_Stream.Free();
    return saved;
}

bool CSavedGames::Fetch(IArchive& archive, const char* name, bool logAbsent, CMemStream& out)
{
    if (!archive.HasRecord(Key(name)))
    {
        if (logAbsent) g_ErrorLog.LogError("CMMApp::LoadGame: the save has no record '%s'", name);
        return false;
    }
    // A fresh stream: its size is then the record's.
    out.Free();
    if (archive.ReadRecord(Key(name), out)) return true;
    g_ErrorLog.LogError("CMMApp::LoadGame: record '%s' could not be read; it is skipped", name);
    return false;
}

bool CSavedGames::ReadChunk(IArchive& archive, const char* name, const std::function<void(CMemStream&)>& read)
{
    CMemStream stream;
    if (!Fetch(archive, name, false, stream)) return true;
    try
    {
        read(stream);
        // The owner's reader ends where its writer did: bytes after it are
        // damage (a zeroed record reads as an empty one and leaves most of
        // itself unread).
        CStreamReader(stream, name).End();
        return true;
    }
    catch (const std::runtime_error& e)
    {
        g_ErrorLog.LogError("%s: record '%s': %s; the %s is refused", m_sLoading.c_str(), name, e.what(),
                            m_sLoadingKind.c_str());
        return false;
    }
}

void CSavedGames::ApplyHeader(const SSaveHeader& h)
{
    CopyField(m_szMapFile, std::string(h.mapFile, strnlen(h.mapFile, sizeof h.mapFile)).c_str());
    if (h.outside == 0)
        CopyField(m_szStartBuilding, std::string(h.building, strnlen(h.building, sizeof h.building)).c_str());
    else
        CopyField(m_szStartBuilding, "");
    m_vStartPosition = CVector{h.position[0], h.position[1], h.position[2]};
    std::memcpy(m_mStartOrientation.m, h.orientation, sizeof h.orientation);
}

bool CSavedGames::LoadGame(const char* file, bool headerOnly)
{
    XTRACE("CMMApp::LoadGame");
    m_bHeaderRead = false;
    const std::string path = SavePath(file);
    const std::unique_ptr<FileArchive> made = NewArchive();
    FileArchive& archive = *made;
    archive.SetQuiet(true);
    m_LastCheck = SSaveCheck{};
    m_LastCheck.found = plat::FileExists(path.c_str());
    if (!m_LastCheck.found || !archive.Open(path.c_str()))
    {
        m_LastCheck.why = m_LastCheck.found ? "it is no saved game: " + archive.GetDamage().why
                                            : "there is no such file";
        g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s' could not be opened: %s", path.c_str(),
                            m_LastCheck.why.c_str());
        return false;
    }

    // Every record is read and checked before anything of the save is
    // taken: a save loads whole or not at all.
    m_LastCheck = CheckArchive(archive);
    if (!m_LastCheck.Whole())
    {
        g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s': %s; the save is refused", path.c_str(),
                            m_LastCheck.Fault().c_str());
        return false;
    }
    SSaveHeader header;
    CMemStream stream;
    if (!Fetch(archive, "HEADER", true, stream)) return false;
    std::memcpy(&header, stream.m_pData, sizeof header);

    std::vector<std::uint8_t> pixels;
    const bool hasScreen = m_LastCheck.pictureLost.empty() && Fetch(archive, "SCREEN", false, stream);
    if (hasScreen) pixels.assign(stream.m_pData, stream.m_pData + kScreenBytes);

    m_Header = header;
    m_sLoadFile = file ? file : "";
    ApplyHeader(header);
    m_bHeaderRead = true;
    if (headerOnly)
    {
        // A preview: the live picture and the environment stay as they are.
        m_Preview = std::move(pixels);
        return hasScreen;
    }
    if (!m_LastCheck.pictureLost.empty())
        g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s': record 'SCREEN': %s; the save loads without its "
                            "picture",
                            path.c_str(), m_LastCheck.pictureLost.c_str());
    if (!m_LastCheck.gliderUnread.empty())
        g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s': record '%s': %s; the load does not read it",
                            path.c_str(), kGliderRecord, m_LastCheck.gliderUnread.c_str());
    if (!m_LastCheck.missing.empty())
    {
        std::string names;
        for (const std::string& name : m_LastCheck.missing)
            names += (names.empty() ? "'" : ", '") + name + "'";
        g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s' has no record %s; it loads without %s", path.c_str(),
                            names.c_str(), m_LastCheck.missing.size() == 1 ? "it" : "them");
    }

    m_sLoading = "CMMApp::LoadGame: saved game '" + path + "'";
    m_sLoadingKind = "save";
    g_Environment.m_fDays = header.gameTime;
    g_Environment.m_fTime = (header.gameTime - std::floor(header.gameTime)) * 24.0f;
    ApplyScreen(pixels);

    // What the check could not tell without the location the save is read
    // into refuses the save here, with one line naming the file and the
    // record; the game preparation then gives the game in play back from
    // the copy it saved before the load (CMMApp::BeginSavedGame).
    bool ok = !g_pScriptManager ||
              ReadChunk(archive, "SCRIPTS", [](CMemStream& s) { g_pScriptManager->LoadFromStream(s); });
    ok =
        ok && (!g_pRadar || ReadChunk(archive, "RADAR", [this](CMemStream& s) { ReadRadar(s, m_sLoading); }));
    ok = ok && ReadChunk(archive, "GAMEDATA", [](CMemStream& s) { g_GameData.LoadFromStream(s); });
    ok = ok && (!g_pQuestLog ||
                ReadChunk(archive, "QUESTLOG", [](CMemStream& s) { g_pQuestLog->LoadFromStream(s); }));
    // The first "TRADE" record (the application's, in a save that has it);
    // the world reads the same one again with its own records.
    ok = ok && (!g_pTrade || ReadChunk(archive, "TRADE", [](CMemStream& s) { g_pTrade->LoadFromStream(s); }));
    // Checked whole above: it reads without a line of its own.
    ok = ok && ReadChunk(archive, "ENV",
                         [](CMemStream& s)
                         {
                             if (!g_Environment.LoadFromStream(&s)) throw CStreamError("its reader refused it");
                         });
    ok = ok && (!g_pOrgManager ||
                ReadChunk(archive, "ORGREL", [](CMemStream& s) { g_pOrgManager->LoadFromStream(s); }));
    if (ok && g_pWorld)
    {
        std::string refusal;
        if (!g_pWorld->LoadGame(&archive, &refusal))
        {
            g_ErrorLog.LogError("CMMApp::LoadGame: saved game '%s': %s; the save is refused", path.c_str(),
                                refusal.c_str());
            ok = false;
        }
    }
    ok = ok && ReadChunk(archive, "OTHERS", [&](CMemStream& s) { RestoreCameraMode(ReadOthers(s)); });
    if (!ok) return false;
    // MAINMECH stays unread: the world's mech records hold the player.
    g_GameData.ApplyClanLook();
    return true;
}

// --- location state files ------------------------------------------------------

namespace
{
std::string Lowered(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void AddStates(const CGameData& data, std::set<std::string>& names)
{
    for (std::uint32_t i = 0; i < data.m_LocInfo.count; ++i)
    {
        const char* state = data.m_LocInfo.data[i].stateFile;
        if (*state) names.insert(Lowered(std::string(state, strnlen(state, sizeof data.m_LocInfo.data[i].stateFile))));
    }
}

// The file names of a directory that match the pattern.
std::vector<std::string> FilesLike(const std::string& pattern)
{
    std::vector<std::string> names;
    plat::FindData found;
    if (plat::FindHandle search = plat::FindFirstFile(pattern.c_str(), &found))
    {
        do
            names.push_back(found.name);
        while (plat::FindNextFile(search, &found));
        plat::FindClose(search);
    }
    return names;
}
} // namespace

bool CSavedGames::SaveLoc()
{
    XTRACE("CMMApp::SaveLoc");
    const std::string base = BaseDir(m_sBaseDir);
    plat::CreateDirectory((base + "SAVES").c_str());
    plat::CreateDirectory((base + "SAVES\\LOCS").c_str());
    const std::string location = LocationOf(m_szMapFile);
    if (location.empty())
    {
        g_ErrorLog.LogError("CMMApp::SaveLoc: no current location");
        return false;
    }
    int n = 1;
    std::string name;
    for (;; ++n)
    {
        name = location + "_" + std::to_string(n);
        if (!plat::FileExists(LocPath(name.c_str()).c_str())) break;
    }
    if (!m_Stream.m_pData) m_Stream.Allocate(kWorkingStream);
    const bool written = WriteArchiveFile(
        LocPath(name.c_str()), "Location state",
        [&](IArchive& archive)
        {
            if (g_pRadar)
            {
                m_Stream.m_nPosition = 0;
                g_pRadar->SaveToStream(m_Stream);
                if (!archive.WriteRecord(Key("RADAR"), m_Stream)) return false;
            }
            return !g_pWorld || g_pWorld->SaveGame(&archive);
        },
        m_OnRecordWritten);
    if (!written) return false;

    // Named only once the file is written: named before, a failed write (a
    // full disk) left the records naming a file that does not exist, and the
    // next visit started the location afresh although its older state file
    // is still there.
    for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
    {
        SLocInfo& info = g_GameData.m_LocInfo.data[i];
        if (SameName(info.location, location.c_str())) CopyField(info.stateFile, name.c_str());
    }
    // The older states of this location go once nothing reads them: a
    // saved game that refers to one finds it when loaded.
    const std::string prefix = location + "_";
    std::vector<std::string> older;
    for (const std::string& other : FilesLike(LocPath((prefix + "*").c_str())))
        if (other != name && other.size() > prefix.size() && AllDigits(other.c_str() + prefix.size()) &&
            strncasecmp(other.c_str(), prefix.c_str(), prefix.size()) == 0)
            older.push_back(other);
    DropUnreferencedStates(older, nullptr);
    return true;
}


bool CSavedGames::ReadStates(const char* file, std::set<std::string>& names) const
{
    const std::string path = SavePath(file);
    FileArchive archive;
    CMemStream stream;
    if (!archive.Open(path.c_str()))
    {
        g_ErrorLog.LogError("CMMApp::SaveLoc: saved game '%s' could not be opened; its location states are kept",
                            path.c_str());
        return false;
    }
    // A save without progress refers to no state.
    if (!archive.HasRecord(Key("GAMEDATA"))) return true;
    try
    {
        if (!archive.ReadRecord(Key("GAMEDATA"), stream)) throw std::runtime_error("not readable");
        for (const std::string& state : CGameData::StateFiles(stream))
            names.insert(Lowered(state));
    }
    catch (const std::runtime_error& e)
    {
        g_ErrorLog.LogError("CMMApp::SaveLoc: saved game '%s': GAMEDATA %s; its location states are kept",
                            path.c_str(), e.what());
        return false;
    }
    return true;
}

bool CSavedGames::ReferencedStates(std::set<std::string>& names, const char* except) const
{
    names.clear();
    AddStates(g_GameData, names);
    for (const std::string& file : FilesLike(SavePath("*.sav")))
    {
        if (except && strcasecmp(file.c_str(), except) == 0) continue;
        if (!ReadStates(file.c_str(), names)) return false;
    }
    return true;
}

void CSavedGames::DropUnreferencedStates(const std::vector<std::string>& candidates, const char* except) const
{
    std::set<std::string> kept;
    if (candidates.empty() || !ReferencedStates(kept, except)) return;
    for (const std::string& file : candidates)
        if (kept.count(Lowered(file)) == 0) plat::DeleteFile(LocPath(file.c_str()).c_str());
}

bool CSavedGames::DeleteSave(const char* file)
{
    XTRACE("CMMApp::DeleteSave");
    const std::string path = SavePath(file);
    // What it referred to, read before it goes (nothing for a save that
    // cannot be read).
    std::set<std::string> own;
    if (!ReadStates(file, own)) own.clear();
    if (!plat::DeleteFile(path.c_str()))
    {
        g_ErrorLog.LogError("CMMApp::DeleteSave: saved game '%s' could not be deleted", path.c_str());
        return false;
    }
    DropUnreferencedStates(std::vector<std::string>(own.begin(), own.end()), file);
    return true;
}

bool CSavedGames::LoadLoc(const char* file)
{
    XTRACE("CMMApp::LoadLoc");
    const std::string path = LocPath(file);
    const std::unique_ptr<FileArchive> made = NewArchive();
    FileArchive& archive = *made;
    if (!plat::FileExists(path.c_str()) || !archive.Open(path.c_str()))
    {
        g_ErrorLog.LogError("CMMApp::LoadLoc: location state '%s' could not be opened", path.c_str());
        return false;
    }
    m_sLoading = "CMMApp::LoadLoc: location state '" + path + "'";
    m_sLoadingKind = "state file";
    const bool radar =
        !g_pRadar || ReadChunk(archive, "RADAR", [this](CMemStream& s) { ReadRadar(s, m_sLoading); });
    // The player's ammunition stock is the player's, not the location's
    // (the game preparation reads the state before the glider is made:
    // the player's record holds the mechanoid then).
    CMechanoid* mechanoid = PlayerMechanoid();
    if (!mechanoid && g_pWorld && g_pWorld->GetPlayerMech())
        if (auto* owned = dynamic_cast<CWorldMechanoid*>(g_pWorld->GetPlayerMech()->m_pMechanoid))
            mechanoid = &owned->m_Mechanoid;
    SMissileStock stock[CMechanoid::kMaxMissiles];
    std::uint32_t count = 0;
    if (mechanoid)
    {
        std::copy(std::begin(mechanoid->m_Missiles), std::end(mechanoid->m_Missiles), stock);
        count = mechanoid->m_nMissileCount;
    }
    std::string refusal;
    const bool world = !g_pWorld || g_pWorld->LoadGame(&archive, &refusal);
    if (!world)
        g_ErrorLog.LogError("CMMApp::LoadLoc: location state '%s': %s; the state file is refused",
                            path.c_str(), refusal.c_str());
    const bool read = radar && world;
    if (mechanoid)
    {
        std::copy(std::begin(stock), std::end(stock), mechanoid->m_Missiles);
        mechanoid->m_nMissileCount = count;
        // Ammunition the location's old record had waiting for the guns is
        // not the player's now.
        mechanoid->m_fWaitingAmmo[0] = mechanoid->m_fWaitingAmmo[1] = 0.0f;
    }
    return read;
}

// --- the transfer stream -------------------------------------------------------

bool CSavedGames::SaveMainMech()
{
    XTRACE("CMMApp::SaveMainMech");
    CMechanoid* mechanoid = PlayerMechanoid();
    if (!mechanoid)
    {
        g_ErrorLog.LogError("CMMApp::SaveMainMech: no player mechanoid");
        return false;
    }
    // The last journey's stream has been read by now: one that left less
    // than the minimum free starts again from a buffer of the minimum, which
    // the writes grow as they need.
    if (m_Transfer.m_nPosition + kTransferMinimum > m_Transfer.m_nCapacity)
        m_Transfer.Allocate(kTransferMinimum);
    m_Transfer.m_nPosition = 0;
    g_pPlayerGlider->UpdateAmmo(false, false);
    mechanoid->SaveToStream(m_Transfer);
    Put32(m_Transfer, kTransferVersion);
    std::uint8_t* block = g_MMEngine.m_TransferBlock;
    std::memcpy(block + kTransferWord * 4, &g_pPlayerGlider->m_fReserve, 4);
    m_Transfer.Write(block, kTransferBlock);
    Put32(m_Transfer, std::uint32_t(g_CameraMode));
    auto* player = dynamic_cast<CPlayerMech*>(g_pPlayerGlider->m_pMech);
    const std::uint8_t second = player && player->m_pBackup ? 1 : 0;
    m_Transfer.Write(&second, 1);
    if (second) player->m_pBackup->SaveToStream(m_Transfer);
    return true;
}

void CSavedGames::ReadTransferBlock(CMemStream& stream, std::uint8_t block[32])
{
    CStreamReader in(stream, "transfer stream");
    const std::uint32_t version = in.U32();
    std::memset(block, 0, kTransferBlock);
    in.Bytes(block, version == 257 ? 28 : std::uint32_t(kTransferBlock));
}

void CSavedGames::RestoreGliderState()
{
    XTRACE("CMMApp::RestoreGliderState");
    CGliderObject* glider = g_pPlayerGlider;
    if (!glider) return;
    std::memcpy(&glider->m_fReserve, g_MMEngine.m_TransferBlock + kTransferWord * 4, 4);
    CMechanoid* mechanoid = glider->m_pMechanoid;
    if (!mechanoid) return;
    for (EDevice device : kPlayerSwitches)
    {
        const SDeviceState& state = mechanoid->m_Devices[device];
        if (state.m_nIndex == 0 || state.m_bOn == 0) continue;
        if (CEquipment* item = mechanoid->GetAddEquipment(int(state.m_nIndex) - 1)) item->m_bFlag = 1;
        // The running invisibility hides the glider from the first frame.
        if (device == EQP_INVISIBILITY_SHIELD) glider->m_bShown = 0;
    }
}

bool CSavedGames::LoadMainMech()
{
    XTRACE("CMMApp::LoadMainMech");
    CMechanoid* mechanoid = PlayerMechanoid();
    if (!mechanoid)
    {
        g_ErrorLog.LogError("CMMApp::LoadMainMech: no player mechanoid");
        return false;
    }
    CMemStream& s = m_Transfer;
    const std::uint32_t written = s.m_nPosition;
    // A first pass into scratch objects: a damaged stream changes nothing.
    std::uint8_t block[kTransferBlock];
    std::uint32_t mode = 0;
    std::uint8_t second = 0;
    std::unique_ptr<IWorldMechanoid> backup;
    CMemStream view;
    view.m_bAttached = 1;
    view.m_pData = s.m_pData;
    view.m_nCapacity = written;
    try
    {
        CMechanoid scratch;
        scratch.LoadFromStream(view);
        ReadTransferBlock(view, block);
        CStreamReader in(view, "transfer stream");
        mode = in.U32();
        second = in.U8();
        if (second)
        {
            if (!g_pfnCreateWorldMechanoid) in.Fail("no mechanoid can be made");
            backup.reset(g_pfnCreateWorldMechanoid());
            if (!backup) in.Fail("no mechanoid can be made");
            backup->LoadFromStream(view);
        }
    }
    catch (const std::runtime_error& e)
    {
        g_ErrorLog.LogError("CMMApp::LoadMainMech: %s; the player is kept as he was", e.what());
        view.m_pData = nullptr;
        return false;
    }
    view.m_nPosition = 0;
    // What the guns hold now belongs to the mechanoid the stream replaces:
    // handed to the old stock first, it goes with it instead of being
    // stocked again on top of the stream's.
    g_pPlayerGlider->UpdateAmmo(false, false);
    mechanoid->LoadFromStream(view);
    view.m_pData = nullptr;
    g_pPlayerGlider->UpdateAmmo(true, false);
    g_pPlayerGlider->UpdateGliderConfig();
    std::memcpy(g_MMEngine.m_TransferBlock, block, kTransferBlock);
    RestoreGliderState();
    if (g_pRadar) g_pRadar->SetTarget(0, nullptr, false);
    RestoreCameraMode(mode == 0 || mode == 6 ? std::int32_t(mode) : 1);
    if (second)
        if (auto* player = dynamic_cast<CPlayerMech*>(g_pPlayerGlider->m_pMech))
        {
            delete player->m_pBackup;
            player->m_pBackup = backup.release();
        }
    if (g_pWorld) g_pWorld->IncludeMechanoids();
    return true;
}

// --- leftovers --------------------------------------------------------------------

void CSavedGames::RemoveLeftovers()
{
    XTRACE("CSavedGames::RemoveLeftovers");
    for (const std::string& dir : {SavePath(""), LocPath("")})
    {
        std::vector<std::string> found;
        plat::FindData data;
        if (plat::FindHandle search = plat::FindFirstFile((dir + "*.tmp").c_str(), &data))
        {
            do
                found.push_back(data.name);
            while (plat::FindNextFile(search, &data));
            plat::FindClose(search);
        }
        for (const std::string& name : found)
        {
            const std::string path = dir + name;
            if (plat::DeleteFile(path.c_str()))
                g_ErrorLog.LogError(
                    "CMMApp::Init: '%s' is what an interrupted save left behind; it was removed",
                    path.c_str());
        }
    }
}
