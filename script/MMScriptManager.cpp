/*
 * Runs a game's mission scripts and keeps the mission state they act on. Compiled scripts are
 * cached by name and kind, and the least recently used entry that is not running is replaced.
 * MMRunScript bounds how deep runs nest, saves and restores the interpreter's place around a
 * nested run, and marks the cache entry as running until its run ends. Events are held in a string
 * pool. An event ending in ".FAIL" or ".COMPLETE" finishes the task of the same name and stops its
 * timer, and timers run "<procedure>_TIMEOUT" in the script that started them. Init and Reset
 * clear the mission, SaveToStream writes it, and LoadFromStream replaces it only after the whole
 * stream has been read.
 */
#include "script/MMScriptManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Settings.h"
#include "foundation/StreamReader.h"
#include "script/game/TextDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

CMMScriptManager* g_pMMScriptManager = nullptr;

namespace
{
// Zero-fills the whole field before copying at most N - 1 characters, so a null text stores "" and
// a 40-character text in a 32-byte field keeps its first 31. The zeroed tail matters because tasks
// and timer records are written to the stream byte for byte.
template <std::size_t N> void SetField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::snprintf(field, N, "%s", text ? text : "");
}

// A name is looked up as it is stored: cut to the field's N - 1 characters
// (a timer named after a long script's name, its ".NEXTTASK", is found).
template <std::size_t N> bool FieldIs(const char (&field)[N], const char* text)
{
    // A null text never matches.
    return text && std::strncmp(field, text, N - 1) == 0;
}

// Writes the value little-endian whatever the host's byte order, e.g. 258 becomes 02 01 00 00.
void WriteU32(CMemStream& stream, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

// Only kinds 1 to 3 have a file extension. Any other kind gets null, and MMLoadScript then gives
// up without touching the cache.
const char* Extension(std::uint32_t kind)
{
    switch (kind)
    {
    case 1: return ".scr";
    case 2: return ".qst";
    case 3: return ".inf";
    default: return nullptr;
    }
}
} // namespace

// Each character's signed value is multiplied by its position plus 10 and summed, e.g. "AB" gives
// 65*10 + 66*11 = 1376. A null or empty name gives 0, and bytes above 127 count as negative.
std::int32_t MissionNameHash(const char* name)
{
    std::int32_t id = 0;
    for (int i = 0; name && name[i]; ++i)
        id += static_cast<signed char>(name[i]) * (i + 10);
    return id;
}

CMMScriptManager::CMMScriptManager() : m_Events(100, 8000)
{
}

// Each cache entry owns its line pool.
CMMScriptManager::~CMMScriptManager()
{
    for (SScriptCacheEntry& entry : m_Cache)
        delete entry.lines;
}

// When no base directory has been set, the engine's base directory is used.
std::string CMMScriptManager::Base() const
{
    return m_baseDir.empty() ? GetEngineBaseDirectory() : m_baseDir;
}

// When no text database has been set, the global one is used.
ITextDB* CMMScriptManager::TextDB() const
{
    return m_pTextDB ? m_pTextDB : g_pTextDB;
}

// Clears the messages and the nesting count before Reset. Reset alone leaves both alone, since it
// may be called from inside a run.
void CMMScriptManager::Init()
{
    ClearMessages();
    m_nNesting = 0;
    Reset();
}

// The difficulty is not reset here.
void CMMScriptManager::Reset()
{
    for (SScriptCacheEntry& entry : m_Cache)
    {
        // A script still running (Reset from inside a run) keeps its lines
        // until the run ends; it only leaves the cache.
        if (entry.running)
            continue;
        delete entry.lines;
        entry = SScriptCacheEntry{};
    }
    // The events go too: a new game would otherwise find the last game's
    // quests taken, done or failed, and its scripts would act on them.
    m_Events.Empty();
    m_Tasks.clear();
    m_Journal.clear();
    m_Timers.clear();
    m_iNextTimer = -1;
    m_MissionName = "Unnamed";
    m_State = SMissionState{};
}

// ---------------------------------------------------------------------------
// Scripts

CStringPool* CMMScriptManager::MMLoadScript(const char* name, std::uint32_t kind)
{
    XTRACE("CMMScriptManager::MMLoadScript");
    if (!name)
        return nullptr;
    // The engine time serves as the entry's last-use stamp for the least recently used choice
    // below.
    const double now = World().EngineTime();
    int oldest = -1;
    for (int i = 0; i < kCacheSize; ++i)
    {
        SScriptCacheEntry& entry = m_Cache[i];
        // A hit needs loaded lines, the same kind and the same name, so one name loaded as two
        // kinds occupies two entries.
        if (entry.lines && entry.kind == kind && FieldIs(entry.name, name))
        {
            entry.time = now;
            return entry.lines;
        }
        // A running script is never the one replaced: its lines would be
        // loaded over while its run still reads them.
        if (!entry.running && (oldest < 0 || entry.time < m_Cache[oldest].time))
            oldest = i;
    }
    const char* extension = Extension(kind);
    if (!extension)
        return nullptr;
    if (oldest < 0)
    {
        g_ErrorLog.LogError("CMMScriptManager::MMLoadScript '%s': all %d cached scripts are running", name,
                            kCacheSize);
        return nullptr;
    }
    SScriptCacheEntry& entry = m_Cache[oldest];
    // For example, name "INTRO" with kind 2 loads Base() + "SCRIPT\bin\INTRO.qst".
    const std::string file = Base() + "SCRIPT\\bin\\" + name + extension;
    // The entry's current lines are handed to LoadCompiled, and what it returns is stored only
    // when it succeeds.
    CStringPool* lines = entry.lines;
    if (!LoadCompiled(file.c_str(), &lines))
        return nullptr;
    entry.lines = lines;
    SetField(entry.name, name);
    entry.time = now;
    entry.kind = kind;
    return entry.lines;
}

// The interpreter's place in a run and the run's parameters, kept across a
// nested run. Left as the nested run ended, the caller would go on at the
// nested run's line, in the nested script's name, kind and arguments:
// the rest of its procedure skipped, or lines of another script run as its.
struct CMMScriptManager::SRunPlace
{
    // The arguments are copied out as strings because the nested run empties and refills the same
    // argument list.
    explicit SRunPlace(CMMScriptManager& m)
        : manager(m), line(m.m_nCurrentLine), depth(m.m_nDepth), kind(m.m_nScriptKind), procedure(m.m_Procedure),
          restart(m.m_bRestart), eject(m.m_bEject)
    {
        std::memcpy(name, m.m_szName, sizeof(name));
        std::memcpy(condition, m.m_szCondition, sizeof(condition));
        std::memcpy(script, m.m_szScript, sizeof(script));
        for (std::uint32_t i = 0; i < m.m_pArguments->GetCount(); ++i)
            arguments.emplace_back(m.m_pArguments->Get(i));
    }
    // Runs when the unique_ptr in MMRunScript goes out of scope. That includes an early return and
    // an exception from the nested run, so the caller's place is restored on every way out.
    ~SRunPlace()
    {
        manager.m_nCurrentLine = line;
        manager.m_nDepth = depth;
        manager.m_nScriptKind = kind;
        manager.m_Procedure = procedure;
        // A flag the caller set before the nested run stays set: the nested
        // run starts with both clear, and the caller's EJECT or RESTART
        // would be lost.
        manager.m_bRestart = manager.m_bRestart || restart;
        manager.m_bEject = manager.m_bEject || eject;
        std::memcpy(manager.m_szName, name, sizeof(name));
        std::memcpy(manager.m_szCondition, condition, sizeof(condition));
        std::memcpy(manager.m_szScript, script, sizeof(script));
        manager.m_pArguments->Empty();
        for (const std::string& argument : arguments)
            manager.m_pArguments->Add(argument.c_str());
    }
    SRunPlace(const SRunPlace&) = delete;
    SRunPlace& operator=(const SRunPlace&) = delete;

    CMMScriptManager& manager;
    std::int32_t line;
    std::int32_t depth;
    std::uint32_t kind;
    std::string procedure;
    bool restart;
    bool eject;
    // These arrays have the same sizes as the interpreter's fields, so memcpy moves each field
    // whole.
    char name[sizeof(CScriptInter::m_szName)];
    char condition[sizeof(CScriptInter::m_szCondition)];
    char script[32];
    std::vector<std::string> arguments;
};

// Returns false when the nesting bound is reached, the kind is unknown or the script cannot be
// loaded, and true once RunScript has returned.
bool CMMScriptManager::MMRunScript(const char* name, std::uint32_t kind, const char* procedure)
{
    try
    {
        // Bounded: a procedure that runs its own script again (a timeout
        // starting itself, two scripts running each other) would nest until
        // the stack overflows.
        if (m_nNesting >= static_cast<std::uint32_t>(kMaxNesting))
        {
            g_ErrorLog.LogError("CMMScriptManager::MMRunScript '%s' not run: runs nested %d deep", name ? name : "",
                                kMaxNesting);
            return false;
        }
        // Declared before the running guard, so it is destroyed after it. The entry is released
        // first, and then the caller's place is restored.
        std::unique_ptr<SRunPlace> outer;
        if (m_nNesting > 0)
            outer = std::make_unique<SRunPlace>(*this);
        SetField(m_szScript, name);
        m_nScriptKind = kind;
        m_Procedure = procedure ? procedure : "";
        m_bRestart = false;
        m_bEject = false;
        // Messages are cleared only by the outermost run, so a nested run's messages join the
        // caller's queue.
        if (m_nNesting == 0)
            ClearMessages();
        CStringPool* lines = MMLoadScript(name, kind);
        if (!lines)
            return false;
        // Looks up the cache entry whose lines MMLoadScript returned, so that entry can be marked
        // as running.
        SScriptCacheEntry* entry = nullptr;
        for (SScriptCacheEntry& e : m_Cache)
            if (e.lines == lines)
                entry = &e;
        // Counts rather than flags. A script running inside itself therefore stays marked until
        // its outermost run ends. The counts are undone during unwinding as well, so a throwing
        // run does not leave its entry pinned.
        struct SRunning
        {
            SScriptCacheEntry* entry;
            std::uint32_t& nesting;
            SRunning(SScriptCacheEntry* e, std::uint32_t& n) : entry(e), nesting(n)
            {
                ++entry->running;
                ++nesting;
            }
            ~SRunning()
            {
                --entry->running;
                --nesting;
            }
        } running(entry, m_nNesting);
        // A local copy keeps the procedure pointer valid while nested runs reassign m_Procedure. A
        // null procedure is still passed as null rather than as "".
        const std::string proc = m_Procedure;
        RunScript(&lines, procedure ? proc.c_str() : nullptr);
        return true;
    }
    catch (...)
    {
        // Adds this method to the trace and rethrows. By then the guards have already released the
        // entry and restored the caller's place.
        g_ErrorLog.AppendTrace("CMMScriptManager::MMRunScript");
        throw;
    }
}

bool CMMScriptManager::RunEachHour(const char* fileName)
{
    // Only the last extension is cut, e.g. "FARM.scr" becomes "FARM", which then runs as kind 1
    // with its EACHHOUR procedure.
    std::string name = fileName ? fileName : "";
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return MMRunScript(name.c_str(), 1, "EACHHOUR");
}

// ---------------------------------------------------------------------------
// Events, tasks, money and rating

bool CMMScriptManager::CheckVar(const char* word)
{
    return word && m_Events.Find(word) >= 0;
}

void CMMScriptManager::SetEvent(const char* event)
{
    // A duplicate event is ignored, so setting "X.COMPLETE" twice does not finish the task twice.
    if (!event || m_Events.Find(event) >= 0)
        return;
    // A full pool takes 50 more slots and 4000 more bytes (Add grows it
    // further for a longer name).
    if (m_Events.GetCount() >= m_Events.m_nOffsetCapacity ||
        m_Events.m_nCharsUsed + std::strlen(event) >= m_Events.m_nCharCapacity)
        m_Events.Grow(50, 4000);
    m_Events.Add(event);
    const std::string text = event;
    const std::size_t dot = text.rfind('.');
    // The task is the text before the last dot, e.g. "MINE.COMPLETE" finishes "MINE" and
    // "A.B.FAIL" fails "A.B". Each suffix is searched for anywhere in the text.
    const std::string task = dot == std::string::npos ? text : text.substr(0, dot);
    if (text.find(".FAIL") != std::string::npos)
        TaskDone(task.c_str(), false);
    if (text.find(".COMPLETE") != std::string::npos)
        TaskDone(task.c_str(), true);
}

void CMMScriptManager::RemoveEvent(const char* event)
{
    const int index = event ? m_Events.Find(event) : -1;
    if (index < 0)
        return;
    // Rebuilds the pool without the one removed event and keeps the others in their order.
    std::vector<std::string> kept;
    for (std::uint32_t i = 0; i < m_Events.GetCount(); ++i)
        if (static_cast<int>(i) != index)
            kept.emplace_back(m_Events.Get(i));
    m_Events.Empty();
    for (const std::string& e : kept)
        m_Events.Add(e.c_str());
}

void CMMScriptManager::AddEvent(const char* name, const char* suffix)
{
    // For example, ("MINE", ".GET") sets the event "MINE.GET". A null part counts as empty.
    SetEvent((std::string(name ? name : "") + (suffix ? suffix : "")).c_str());
}

bool CMMScriptManager::HasEvent(const char* name, const char* suffix)
{
    return CheckVar((std::string(name ? name : "") + (suffix ? suffix : "")).c_str());
}

void CMMScriptManager::AddQueuedMessageEvents(const char* suffix)
{
    // Only information messages add an event, and each one is named by its key plus the suffix.
    for (std::uint32_t i = 0; i < m_nMessages; ++i)
        if (m_Messages[i].type == SMissionMessage::kInformation)
            AddEvent(m_Messages[i].key, suffix);
}

void CMMScriptManager::AddQuest(const char* name)
{
    World().PlaySound("SND_I_JOB_GOT");
    // The new task starts zeroed, so its time is 0 until TaskDone or StartTimer stamps it.
    SMissionTask task = {};
    SetField(task.name, name);
    m_Tasks.push_back(task);
    AddEvent(name, ".GET");
}

void CMMScriptManager::TaskDone(const char* name, bool success)
{
    World().PlaySound(success ? "SND_I_JOB_DONE" : "SND_I_JOB_FAILED");
    const float now = World().GameClock();
    // Every task with this name is stamped with the current game clock, and then the timer of the
    // same name is stopped.
    for (SMissionTask& task : m_Tasks)
        if (FieldIs(task.name, name))
            task.time = now;
    StopTimer(name);
}

bool CMMScriptManager::QueueMessage(std::uint32_t type, const char* key, const char* name, const char* text,
                                    std::int32_t value)
{
    // When the fixed queue is full, the message is dropped and false is returned. The queue is
    // emptied only by ClearMessages.
    if (m_nMessages >= static_cast<std::uint32_t>(kMaxMessages))
        return false;
    SMissionMessage& message = m_Messages[m_nMessages++];
    SetField(message.key, key);
    message.type = type;
    message.name = name ? name : "";
    message.text = text ? text : "";
    message.value = value;
    return true;
}

void CMMScriptManager::AddBalance(float amount, int kind)
{
    World().PlaySound("SND_I_MONEY");
    // The message carries the amount cut to an integer, e.g. -250.7 becomes -250.
    QueueMessage(SMissionMessage::kBalance, "", "", "", static_cast<std::int32_t>(amount));
    // Kinds 1 and 2 swap slots, so amount -250 with kind 1 adds 250 to expense[2]. The money is
    // added to the player whatever the kind and sign.
    static const int kExpenseSlot[4] = {0, 2, 1, 3}; // kinds 0, 1, 2, 3
    static const int kIncomeSlot[3] = {2, 1, 0};
    if (amount < 0.0f && kind >= 0 && kind <= 3)
        m_State.expense[kExpenseSlot[kind]] += -amount;
    else if (amount > 0.0f && kind >= 0 && kind <= 2)
        m_State.income[kIncomeSlot[kind]] += amount;
    World().AddPlayerMoney(amount);
}

void CMMScriptManager::AddRating(float amount, int kind)
{
    QueueMessage(SMissionMessage::kRating, "", "", "", static_cast<std::int32_t>(amount));
    // Only gains are kept in the state, with kind 0 going to slot 1. A loss is still queued as a
    // message.
    static const int kRatingSlot[3] = {1, 0, 2};
    if (amount > 0.0f && kind >= 0 && kind <= 2)
        m_State.rating[kRatingSlot[kind]] += amount;
}

void CMMScriptManager::AddJournalName(const char* key)
{
    char name[32];
    // Cuts the key to 31 characters, the width of the journal field in the stream.
    SetField(name, key);
    m_Journal.emplace_back(name);
}

// ---------------------------------------------------------------------------
// Timers

void CMMScriptManager::StartTimer(const char* name, const char* hours)
{
    SMissionTimer timer;
    // Zeroes the record part, which is written byte for byte to the stream.
    static_cast<SMissionTimerRecord&>(timer) = SMissionTimerRecord{};
    SetField(timer.name, name);
    // A text that does not parse as a number counts as 0 hours, which leaves only kTimerExtraDays.
    timer.length = static_cast<float>(std::atof(hours ? hours : "0")) * kTimerDaysPerHour + kTimerExtraDays;
    timer.fireDay = World().GameClock() + timer.length;
    // Records the current run's script, kind and procedure so that OnTimer runs the timeout there.
    SetField(timer.script, m_szScript);
    timer.kind = static_cast<std::int32_t>(m_nScriptKind);
    timer.procedure = m_Procedure;
    m_Timers.push_back(timer);
    for (SMissionTask& task : m_Tasks)
        if (FieldIs(task.name, name))
            task.time = timer.fireDay;
    UpdateNextTimer();
}

void CMMScriptManager::StopTimer(const char* name)
{
    const float now = World().GameClock();
    for (std::size_t i = 0; i < m_Timers.size(); ++i)
        if (FieldIs(m_Timers[i].name, name) && m_Timers[i].fireDay < now + 100000.0f)
        {
            m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    for (SMissionTask& task : m_Tasks)
        if (FieldIs(task.name, name))
            task.time = now;
    UpdateNextTimer();
}

SMissionTimer* CMMScriptManager::FindTimer(const char* name)
{
    for (SMissionTimer& timer : m_Timers)
        if (FieldIs(timer.name, name))
            return &timer;
    return nullptr;
}

void CMMScriptManager::UpdateNextTimer()
{
    // Picks the earliest fire day below 10000, and the first such timer on a tie. A timer due at
    // 10000 or later is never chosen, so it never fires.
    m_iNextTimer = -1;
    float best = 10000.0f;
    for (std::size_t i = 0; i < m_Timers.size(); ++i)
        if (m_Timers[i].fireDay < best)
        {
            best = m_Timers[i].fireDay;
            m_iNextTimer = static_cast<int>(i);
        }
}

void CMMScriptManager::OnTimer()
{
    // Handles at most one due timer per call.
    if (m_iNextTimer < 0 || m_iNextTimer >= static_cast<int>(m_Timers.size()))
        return;
    if (m_Timers[static_cast<std::size_t>(m_iNextTimer)].fireDay > World().GameClock())
        return;
    // The timer stays while its timeout runs (a _TASKEXIST there still sees
    // it) and goes after. The timeout may start or stop timers, which moves
    // the list: the timer is found again by its name and fire day, and one
    // the timeout stopped itself is gone already.
    const SMissionTimer timer = m_Timers[static_cast<std::size_t>(m_iNextTimer)];
    // The procedure that started the timer names its timeout. A timer that
    // knows none (started by a script's main body, or brought back from a
    // saved game, which keeps no procedure) falls back to its own name, so
    // that its timeout is not lost.
    const std::string procedure =
        (timer.procedure.empty() ? std::string(timer.name) : timer.procedure) + "_TIMEOUT";
    MMRunScript(timer.script, static_cast<std::uint32_t>(timer.kind), procedure.c_str());
    World().OnTimerRun();
    for (std::size_t i = 0; i < m_Timers.size(); ++i)
        if (std::strncmp(m_Timers[i].name, timer.name, sizeof timer.name) == 0 &&
            m_Timers[i].fireDay == timer.fireDay)
        {
            m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    UpdateNextTimer();
}

// ---------------------------------------------------------------------------
// Texts

void CMMScriptManager::UpdateXStringWithNames(CXAnsiString& text)
{
    // Replaces the mission name first and leaves the text as it is unless %RATINGNAME is present.
    text.Replace("%NAME", m_MissionName.c_str());
    if (text.Find("%RATINGNAME") < 0)
        return;
    const int rating = World().PlayerRatingLevel();
    char key[32];
    // Rating levels below 1 use "RATING.1". Without a text database, %RATINGNAME is replaced by an
    // empty name.
    std::snprintf(key, sizeof(key), "RATING.%d", rating < 1 ? 1 : rating);
    CXAnsiString name;
    if (ITextDB* db = TextDB())
        db->GetName(STextKey(key), name);
    text.Replace("%RATINGNAME", name.GetText());
}

// ---------------------------------------------------------------------------
// The mission stream

void CMMScriptManager::SaveToStream(CMemStream& stream) const
{
    // Layout: version, name length and name bytes, the events, the task count and raw tasks, the
    // journal count and its 32-byte names, the timer count and raw timer records, the state, and
    // the difficulty.
    WriteU32(stream, kVersion);
    WriteU32(stream, static_cast<std::uint32_t>(m_MissionName.size()));
    if (!m_MissionName.empty())
        stream.Write(m_MissionName.data(), static_cast<std::uint32_t>(m_MissionName.size()));
    m_Events.SaveToStream(stream);
    WriteU32(stream, static_cast<std::uint32_t>(m_Tasks.size()));
    if (!m_Tasks.empty())
        stream.Write(m_Tasks.data(), static_cast<std::uint32_t>(m_Tasks.size() * sizeof(SMissionTask)));
    WriteU32(stream, static_cast<std::uint32_t>(m_Journal.size()));
    for (const std::string& name : m_Journal)
    {
        char field[32] = {};
        // Journal names longer than 31 characters are cut.
        std::snprintf(field, sizeof(field), "%s", name.c_str());
        stream.Write(field, sizeof(field));
    }
    WriteU32(stream, static_cast<std::uint32_t>(m_Timers.size()));
    // Only the record part is written, so a timer's procedure is not saved.
    for (const SMissionTimer& timer : m_Timers)
        stream.Write(static_cast<const SMissionTimerRecord*>(&timer), sizeof(SMissionTimerRecord));
    stream.Write(&m_State, sizeof(m_State));
    WriteU32(stream, static_cast<std::uint32_t>(m_iDifficulty));
}

bool CMMScriptManager::LoadFromStream(CMemStream& stream)
{
    CStreamReader in(stream, "mission stream");
    try
    {
        std::uint32_t version = 0;
        std::uint32_t length = in.U32();
        // A first word of 255 or more is a version. Anything smaller is the name length of a
        // stream without a version, e.g. 9 means a 9-byte name, version 0 and the current
        // difficulty kept.
        if (length >= 255)
        {
            version = length;
            // A later version's fields are unknown: read as this one's, they
            // would be taken for the mission's name, events and timers.
            if (version > kVersion)
                in.Fail("version %u, at most %u known", version, kVersion);
            length = in.U32();
        }
        if (length > in.Left())
            in.Fail("mission name of %u bytes, %u left", length, in.Left());
        std::string name(length, '\0');
        if (length)
            in.Bytes(name.data(), length);
        // The name ends at its first zero byte.
        name.resize(std::strlen(name.c_str()));
        CStringPool events;
        events.LoadFromStream(stream);
        const std::uint32_t taskCount = in.Count(sizeof(SMissionTask), "task count");
        std::vector<SMissionTask> tasks(taskCount);
        if (taskCount)
            in.Bytes(tasks.data(), taskCount * static_cast<std::uint32_t>(sizeof(SMissionTask)));
        const std::uint32_t journalCount = in.Count(32, "journal count");
        std::vector<std::string> journal;
        for (std::uint32_t i = 0; i < journalCount; ++i)
        {
            char field[33] = {};
            in.Bytes(field, 32);
            journal.emplace_back(field);
        }
        const std::uint32_t timerCount = in.Count(sizeof(SMissionTimerRecord), "timer count");
        std::vector<SMissionTimer> timers(timerCount);
        for (SMissionTimer& timer : timers)
        {
            in.Bytes(static_cast<SMissionTimerRecord*>(&timer), sizeof(SMissionTimerRecord));
            // Forces termination on the names read raw.
            timer.name[31] = timer.script[31] = '\0';
        }
        SMissionState state;
        in.Bytes(&state, sizeof(state));
        std::int32_t difficulty = m_iDifficulty;
        // Only streams of version 258 and up carry a difficulty.
        if (version >= 258)
            difficulty = in.I32();
        for (SMissionTask& task : tasks)
            task.name[31] = '\0';

        // Members are replaced only after everything has been read, so a CStreamError leaves the
        // mission as it was.
        m_MissionName = name;
        // The events as read, in a pool of the stream's capacities.
        m_Events.Init(events.m_nOffsetCapacity, events.m_nCharCapacity);
        for (std::uint32_t i = 0; i < events.GetCount(); ++i)
            m_Events.Add(events.Get(i));
        m_Tasks = std::move(tasks);
        m_Journal = std::move(journal);
        m_Timers = std::move(timers);
        m_State = state;
        m_iDifficulty = difficulty;
        g_iDifficulty = difficulty;
        // Loaded timers have no procedure, so their timeouts run under the timer's own name.
        UpdateNextTimer();
        return true;
    }
    catch (const CStreamError& error)
    {
        // Logs the reason and returns false, leaving the mission as it was.
        g_ErrorLog.LogError("CMMScriptManager::LoadFromStream %s", error.what());
        return false;
    }
}
