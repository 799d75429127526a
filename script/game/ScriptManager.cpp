/*
 * Binds object names and event names to compiled scripts listed in objects.ini, loads those
 * scripts from the pak file system into a small cache, and runs whole scripts or named procedures
 * in them. RunEvent finds a binding and calls RunScript or RunScriptProc, which both go through
 * LoadScript. CRunGuard and Retire keep a script object alive while it runs, even if the cache
 * evicts it in the meantime. Run fires the earliest due timer on each call. Timers and integer and
 * string variables are written to and read from the SCRIPTS chunk, and built-in functions numbered
 * by the compiled scripts are reached through CGameScript via g_pScriptManager.
 */
#include "script/game/ScriptManager.h"

#include "script/game/ScriptBuiltIns.h"

#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"
#include "foundation/PakFileSystem.h"
#include "foundation/Settings.h"
#include "foundation/StreamReader.h"
#include "platform/File.h"
#include "platform/Ini.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// CGameScript forwards built-in calls through this pointer, and answers an empty text or zero
// while it is null.
IScriptManager* g_pScriptManager = nullptr;
// Its address is handed to RegisterClassFactory together with the manager's factory.
std::uint32_t g_iIScriptManager = static_cast<std::uint32_t>(-1);

namespace
{
// Copies text into a fixed field, cut to fit and terminated.
template <std::size_t N> void SetField(char (&field)[N], const char* text)
{
    // snprintf writes at most N-1 characters and always a terminator; with N = 4, "hello" is
    // stored as "hel". A null text is stored as empty.
    std::snprintf(field, N, "%s", text ? text : "");
}

// Whether a field holds the text as it would be stored (cut to fit).
template <std::size_t N> bool FieldIs(const char (&field)[N], const char* text)
{
    // Only the first N-1 characters are compared, so with N = 4 a field holding "hel" matches
    // "hello". A null text never matches.
    return text && std::strncmp(field, text, N - 1) == 0;
}

// Fields read from a saved chunk may lack their terminator.
template <std::size_t N> void Terminate(char (&field)[N])
{
    // A field that fills its whole array loses its last character to the forced terminator.
    field[N - 1] = '\0';
}

void WriteU32(CMemStream& stream, std::uint32_t value)
{
    // Bytes are written lowest first whatever the host order. LoadScript decodes a script's byte
    // count in the same order.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

template <typename T> void WriteTable(CMemStream& stream, const std::vector<T>& table)
{
    // Each table is a count followed by the raw bytes of its elements, so a saved chunk depends on
    // the exact layout of T.
    WriteU32(stream, static_cast<std::uint32_t>(table.size()));
    if (!table.empty())
        stream.Write(table.data(), static_cast<std::uint32_t>(table.size() * sizeof(T)));
}

template <typename T> std::vector<T> ReadTable(CStreamReader& in, const char* what)
{
    const std::uint32_t count = in.Count(sizeof(T), what);
    std::vector<T> table(count);
    // The read is skipped for an empty table, so data() of an empty vector is never written
    // through.
    if (count)
        in.Bytes(table.data(), static_cast<std::uint32_t>(count * sizeof(T)));
    return table;
}

} // namespace

// Marks a script as running for the scope's life; when the last run of a
// script that the cache has let go ends, the script is destroyed.
class CScriptManager::CRunGuard
{
public:
    CRunGuard(CScriptManager& manager, IScript* script) : m_manager(manager), m_script(script)
    {
        // A script that runs again while it is already running is pushed a second time, once per
        // active run.
        manager.m_Running.push_back(script);
    }
    ~CRunGuard()
    {
        std::vector<IScript*>& running = m_manager.m_Running;
        // Guards live in nested scopes, so the one ending is always the one that pushed the last
        // entry.
        running.pop_back();
        std::vector<IScript*>& retired = m_manager.m_Retired;
        const auto it = std::find(retired.begin(), retired.end(), m_script);
        // If A runs, raises an event that runs A again, and the cache drops A meanwhile, the inner
        // guard finds A still in m_Running and leaves it. The outer guard then deletes it.
        if (it != retired.end() && std::find(running.begin(), running.end(), m_script) == running.end())
        {
            retired.erase(it);
            delete m_script;
        }
    }
    CRunGuard(const CRunGuard&) = delete;
    CRunGuard& operator=(const CRunGuard&) = delete;

private:
    CScriptManager& m_manager;
    IScript* m_script;
};

CScriptManager::CScriptManager() : m_BuiltIns(GameScriptBuiltIns())
{
    // The result count starts at zero.
    std::memset(&m_Results, 0, sizeof(m_Results));
}

CScriptManager::~CScriptManager()
{
    Done();
    // Scripts still waiting in m_Retired are owned here, and nothing else deletes them after this
    // point.
    for (IScript* script : m_Retired)
        delete script;
    m_Retired.clear();
}

CGuidKey CScriptManager::GetGUID() const
{
    CGuidKey key;
    // The key is built from the same name the factory is registered under in
    // RegisterGameScriptClasses.
    MakeGuidKeyConcat(&key, "IGUID_", "IScriptManager");
    return key;
}

std::string CScriptManager::Base() const
{
    // An empty m_baseDir falls back to the engine base directory. Callers append relative paths
    // straight onto this value.
    return m_baseDir.empty() ? GetEngineBaseDirectory() : m_baseDir;
}

// ---------------------------------------------------------------------------
// objects.ini

void CScriptManager::ReadSection(const char* section, const std::string& file, std::vector<SScriptBinding>& table)
{
    // The loop below reads the buffer as NUL-separated lines that end at an empty one. Zero
    // filling gives it that end even if nothing is written.
    std::vector<char> buffer(kSectionBuffer, '\0');
    plat::GetPrivateProfileSection(section, buffer.data(), kSectionBuffer, file.c_str());
    // The table is emptied even when the section is missing, so reading again replaces the old
    // bindings instead of adding to them.
    table.clear();
    for (const char* line = buffer.data(); *line; line += std::strlen(line) + 1)
    {
        const char* equals = std::strchr(line, '=');
        if (!equals)
        {
            g_ErrorLog.LogError("CScriptManager::Init \"%s\" [%s] line \"%s\" has no '=', skipped",
                                file.c_str(), section, EscapeForLog(line).c_str());
            continue;
        }
        // Names and script names are text: a control byte means the line is
        // damaged, and binding by it would only hide that.
        if (std::any_of(line, line + std::strlen(line),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        {
            g_ErrorLog.LogError("CScriptManager::Init \"%s\" [%s] line \"%s\" holds control bytes, skipped",
                                file.c_str(), section, EscapeForLog(line).c_str());
            continue;
        }
        SScriptBinding binding = {};
        // The key is everything before the first '=' and the script is everything after it, with
        // no trimming. "door*=doorscript" gives the name "door*" and the script "doorscript".
        const std::size_t keyLength = static_cast<std::size_t>(equals - line);
        const std::string key(line, keyLength);
        // An over-long key is logged but still bound under its cut form.
        if (keyLength >= sizeof(binding.name))
            g_ErrorLog.LogError("CScriptManager::Init \"%s\" [%s] key \"%s\" longer than %zu characters, cut",
                                file.c_str(), section, EscapeForLog(key).c_str(), sizeof(binding.name) - 1);
        if (std::strlen(equals + 1) >= sizeof(binding.script))
            g_ErrorLog.LogError(
                "CScriptManager::Init \"%s\" [%s] script of \"%s\" longer than %zu characters, cut",
                file.c_str(), section, EscapeForLog(key).c_str(), sizeof(binding.script) - 1);
        SetField(binding.name, key.c_str());
        SetField(binding.script, equals + 1);
        table.push_back(binding);
    }
}

bool CScriptManager::Init()
{
    XTRACE("CScriptManager::Init");
    const std::string file = Base() + "DATA\\CONFIG\\objects.ini";
    ReadSection("OBJECTS", file, m_Objects);
    ReadSection("EVENTS", file, m_Events);
    // Without bindings no script ever runs: one line says why, as the
    // application's does for a missing file.
    if (m_Objects.empty() && m_Events.empty())
    {
        // The probe only tells a file that exists but cannot be opened from one that opens but
        // binds nothing.
        std::FILE* probe = plat::FOpen(file.c_str(), "rb");
        const char* why = !plat::FileExists(file.c_str()) ? "not found"
                          : !probe                        ? "cannot be read"
                                                          : "binds no object and no event";
        if (probe) std::fclose(probe);
        g_ErrorLog.LogError("CScriptManager::Init \"%s\" %s: no script will run", file.c_str(), why);
    }
    // A missing or empty objects.ini is reported but does not fail initialisation.
    return true;
}

void CScriptManager::Reset()
{
    // With no timers and index -1, Run fires nothing until SetTimer adds a timer again.
    m_Timers.clear();
    m_iNextTimer = -1;
    for (SScriptCacheSlot& slot : m_Cache)
    {
        // Each slot is emptied before its script is retired. A script that is running now is kept
        // until its last run ends.
        IScript* script = slot.script;
        slot.script = nullptr;
        slot.name[0] = '\0';
        Retire(script);
    }
    // Variables go back to their value-initialised state. m_Refused is left as it is, so refused
    // scripts are not logged again.
    for (SScriptIntVar& var : m_IntVars)
        var = SScriptIntVar{};
    for (SScriptStrVar& var : m_StrVars)
        var = SScriptStrVar{};
}

// ---------------------------------------------------------------------------
// The script cache

void CScriptManager::Retire(IScript* script)
{
    if (!script)
        return;
    // A running script is only queued, at most once, so its last CRunGuard deletes it exactly
    // once.
    if (std::find(m_Running.begin(), m_Running.end(), script) != m_Running.end())
    {
        if (std::find(m_Retired.begin(), m_Retired.end(), script) == m_Retired.end())
            m_Retired.push_back(script);
        return;
    }
    delete script;
}

void CScriptManager::DropFromCache(IScript* script)
{
    // The slot is found by pointer, not by name, so a copy loaded later under the same name is not
    // touched.
    for (SScriptCacheSlot& slot : m_Cache)
        if (slot.script == script)
        {
            slot.script = nullptr;
            slot.name[0] = '\0';
            Retire(script);
        }
}

IScript* CScriptManager::LoadScript(const char* name)
{
    XTRACE("CScriptManager::LoadScript");
    if (!name)
        return nullptr;
    int freeSlot = -1;
    int oldest = -1;
    for (int i = 0; i < kCacheSlots; ++i)
    {
        SScriptCacheSlot& slot = m_Cache[i];
        // A hit does not renew the stamp, so eviction follows load order, not last use.
        if (slot.script && FieldIs(slot.name, name))
            return slot.script;
        if (!slot.script)
        {
            if (freeSlot < 0)
                freeSlot = i;
        }
        else if (freeSlot < 0 && (oldest < 0 || slot.stamp < m_Cache[oldest].stamp))
            oldest = i;
    }
    // Script names map to Data\Bin\<name>.bin under Base().
    const std::string path = Base() + "Data\\Bin\\" + name + ".bin";
    // Bindings ask for their script on every event: a script that cannot be
    // loaded is named in the log once.
    const auto refuse = [&](const std::string& why) -> IScript* {
        // m_Refused lists each name already reported, so each failing name is logged once per
        // manager.
        if (std::find(m_Refused.begin(), m_Refused.end(), name) == m_Refused.end())
        {
            m_Refused.emplace_back(name);
            g_ErrorLog.LogError("CScriptManager::LoadScript %s: %s", path.c_str(), why.c_str());
        }
        return nullptr;
    };
    CPakStream file;
    if (!GetPakFileSystem().OpenStream(path.c_str(), file))
        return refuse("not found");
    CMemStream stream;
    const std::uint32_t length = file.GetLength();
    std::uint8_t count[4];
    // The file starts with a four-byte byte count, lowest byte first, followed by the compiled
    // script.
    if (length < 4 || file.ReadBytes(count, 4) != 4)
        return refuse("no byte count");
    const std::uint32_t size = count[0] | (count[1] << 8) | (count[2] << 16) | (static_cast<std::uint32_t>(count[3]) << 24);
    // Length is at least 4 here, so the subtraction cannot wrap. A 10-byte file allows a count of
    // at most 6.
    if (size > length - 4)
        return refuse("byte count " + std::to_string(size) + " past the end of the file");
    stream.Allocate(size);
    if (size && file.ReadBytes(stream.m_pData, size) != size)
        return refuse("cut short");
    file.Close();

    CGuidKey key;
    MakeGuidKey(&key, "IGUID_IScript");
    // The script object comes from whatever factory is registered under IGUID_IScript; in
    // RegisterGameScriptClasses that is CreateGameScript. The dynamic_cast rejects any other type.
    IBaseInterface* created = CreateClassInstance(ResolveClassIndex(key));
    auto* script = dynamic_cast<IScript*>(created);
    if (!script)
    {
        delete created;
        return refuse("no script class registered");
    }
    if (!script->LoadFromStream(stream))
    {
        // Only a CScript can give a detailed reason why loading failed.
        const auto* plain = dynamic_cast<CScript*>(script);
        const std::string why = plain ? plain->GetLoadError() : "damaged code tree";
        delete script;
        return refuse(why);
    }
    // The cache gives up a slot only for a script that loaded: a script
    // keeps its variables from one procedure run to the next, and an event
    // bound to a missing or damaged script would otherwise throw away the
    // oldest cached script's state every time it is raised.
    SScriptCacheSlot& slot = m_Cache[freeSlot >= 0 ? freeSlot : oldest];
    IScript* victim = slot.script;
    // The slot is emptied before the victim is retired, so it never points at a deleted script.
    slot.script = nullptr;
    Retire(victim);
    SetField(slot.name, name);
    // m_iLoadCounter rises with every load, so the lowest stamp is the earliest load.
    slot.stamp = m_iLoadCounter++;
    slot.script = script;
    return script;
}

// ---------------------------------------------------------------------------
// Running scripts

int CScriptManager::RunScript(const char* name, int)
{
    IScript* script = LoadScript(name);
    if (!script)
        return 0;
    // m_ScriptName is the name SetTimer and AddResultRecord store with their records while this
    // script runs.
    SetField(m_szCurrentScript, name);
    m_ScriptName = name;
    // The guard is set up after LoadScript, so if the script is evicted during Execute its
    // deletion waits until the run ends.
    CRunGuard guard(*this, script);
    return script->Execute() ? 1 : 0;
}

const char* CScriptManager::RunScriptProc(const char* name, const char* proc, const char* object, bool remember,
                                          const char* param)
{
    XTRACE("CScriptManager::RunScriptProc");
    IScript* script = LoadScript(name);
    if (!script)
        return nullptr;
    // remember decides only whether m_szCurrentScript changes; m_ScriptName is always set.
    if (remember)
        SetField(m_szCurrentScript, name);
    m_ScriptName = name;
    // The procedure gets the object and, only when param is given, the parameter as a second
    // argument.
    const char* args[2] = {object, param};
    bool completed = false;
    CXAnsiString result;
    // If reloading after a failure returns null, the loop stops with completed still false.
    for (int attempt = 1; attempt <= kAttempts && script; ++attempt)
    {
        try
        {
            // The guard is inside the try, so it has already ended when the catch runs.
            // DropFromCache can then delete the failed copy at once, unless an outer run still
            // holds it.
            CRunGuard guard(*this, script);
            const char* text = script->ExecuteProc(proc, param ? 2 : 1, args);
            // The text lives in the script, which a later load may replace.
            result = text;
            completed = true;
            break;
        }
        catch (...)
        {
            g_ErrorLog.ResetTrace();
            g_ErrorLog.LogError("Exception in script. Try to recall.");
            if (attempt == kAttempts)
                break;
            // The procedure runs again from its start with a fresh copy of
            // its script: whatever it did before the failure is done again.
            // Not on the failed copy: its variables hold what the broken run
            // left half done (a count raised before the throw would be raised
            // twice). A fresh copy loses nothing a script could count on, as
            // script variables are in no save and go whenever the cache
            // reloads the script anyway.
            g_ErrorLog.LogError("Script '%s' proc '%s', attempt %d of %d repeats what the procedure did before it "
                                "failed",
                                name, proc ? proc : "", attempt + 1, kAttempts);
            DropFromCache(script);
            script = LoadScript(name);
        }
    }
    if (!completed)
    {
        g_ErrorLog.LogError("5 script called fails");
        return nullptr;
    }
    // A result with no data, such as an empty CXAnsiString, is reported as null.
    if (!result.GetData())
        return nullptr;
    // The returned pointer stays valid only until the next RunScriptProc that returns a text.
    m_TextResult = result;
    return m_TextResult.GetText();
}

bool CScriptManager::RunEvent(const char* object, const char* event, const char* param)
{
    XTRACE("CScriptManager::RunEvent");
    const SScriptBinding* bound = nullptr;
    for (const SScriptBinding& binding : m_Objects)
    {
        // Without an object no object binding applies, and only the event table is searched.
        if (!object)
            break;
        const std::size_t length = std::strlen(binding.name);
        // A trailing '*' makes a binding a prefix match: "door*" matches "door12". Bindings are
        // tried in file order and the first match wins.
        if (length && binding.name[length - 1] == '*')
        {
            if (std::strncmp(object, binding.name, length - 1) == 0)
            {
                bound = &binding;
                break;
            }
        }
        if (std::strcmp(object, binding.name) == 0)
        {
            bound = &binding;
            break;
        }
    }
    if (bound)
    {
        const std::string script = bound->script; // the table may not change, but stay safe
        // With no event the whole script runs, and the object counts as handled.
        if (!event)
        {
            RunScript(script.c_str(), 0);
            return true;
        }
        const char* result = RunScriptProc(script.c_str(), event, object, true, param);
        // Only kProcNotFound passes on to the event table. A null result still counts as handled.
        if (!result || std::strcmp(result, CScript::kProcNotFound) != 0)
            return true;
    }
    if (!event)
        return false;
    // Event bindings need an exact name match, and only the first match runs.
    for (const SScriptBinding& binding : m_Events)
        if (std::strcmp(binding.name, event) == 0)
        {
            const std::string script = binding.script;
            RunScriptProc(script.c_str(), event, object, true, param);
            return true;
        }
    return false;
}

void CScriptManager::Run(float)
{
    XTRACE("CScriptManager::Run");
    if (m_Host.checkObjectSensors)
        m_Host.checkObjectSensors();
    // An index outside the table, including -1, means no timer is waiting.
    if (m_iNextTimer < 0 || m_iNextTimer >= static_cast<int>(m_Timers.size()))
        return;
    const SScriptTimer timer = m_Timers[static_cast<std::size_t>(m_iNextTimer)];
    // fireDay and GameClock are both in days. The timer fires once the clock reaches it.
    if (timer.fireDay > GameClock())
        return;
    // The timer is removed before its procedure runs, so a SetTimer call inside the procedure adds
    // a new timer instead of changing this one.
    m_Timers.erase(m_Timers.begin() + m_iNextTimer);
    // Erasing shifts the indices, so the next timer is chosen again before the procedure runs. It
    // is chosen once more afterwards because the procedure may add or kill timers. At most one
    // timer fires per call.
    ChooseNextTimer();
    RunScriptProc(timer.script, timer.proc, timer.object, true, nullptr);
    if (m_Host.updateScriptMessages)
        m_Host.updateScriptMessages();
    ChooseNextTimer();
}

// ---------------------------------------------------------------------------
// Timers, variables, stack, results

void CScriptManager::ChooseNextTimer()
{
    m_iNextTimer = -1;
    // A timer at or past kNeverDay is never chosen. On a tie the lower index wins.
    float best = kNeverDay;
    for (std::size_t i = 0; i < m_Timers.size(); ++i)
        if (m_Timers[i].fireDay < best)
        {
            best = m_Timers[i].fireDay;
            m_iNextTimer = static_cast<int>(i);
        }
}

SScriptTimer* CScriptManager::FindTimer(const char* name)
{
    for (SScriptTimer& timer : m_Timers)
        if (FieldIs(timer.proc, name))
            return &timer;
    return nullptr;
}

void CScriptManager::SetTimer(const char* proc, const char* object, float hours)
{
    SScriptTimer* found = nullptr;
    for (SScriptTimer& timer : m_Timers)
        if (FieldIs(timer.proc, proc) && FieldIs(timer.object, object) && FieldIs(timer.script, m_ScriptName.GetText()))
        {
            found = &timer;
            break;
        }
    if (!found)
        found = &m_Timers.emplace_back(SScriptTimer{});
    SetField(found->proc, proc);
    SetField(found->object, object);
    // Hours become days: 12 hours gives 0.5, so the timer fires half a game day from now.
    found->length = hours * (1.0f / 24.0f);
    found->fireDay = found->length + GameClock();
    SetField(found->script, m_ScriptName.GetText());
    ChooseNextTimer();
}

void CScriptManager::KillTimer(const char* proc, const char* object)
{
    for (std::size_t i = 0; i < m_Timers.size(); ++i)
        if (FieldIs(m_Timers[i].proc, proc) && FieldIs(m_Timers[i].object, object))
        {
            m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    ChooseNextTimer();
}

std::int32_t CScriptManager::GetVar(const char* name) const
{
    for (const SScriptIntVar& var : m_IntVars)
        if (FieldIs(var.name, name))
            return var.value;
    // An unknown name reads as 0.
    return 0;
}

const char* CScriptManager::GetVarChar(const char* name) const
{
    for (const SScriptStrVar& var : m_StrVars)
        if (FieldIs(var.name, name))
            return var.value;
    // The pointer refers into m_StrVars and is only valid until that table changes.
    return "";
}

bool CScriptManager::PushString(const char* text)
{
    // The stack holds at most kStackSize entries. Pushing onto a full stack fails and leaves it as
    // it was.
    if (m_iStackCount >= kStackSize)
        return false;
    m_Stack[m_iStackCount++] = text;
    return true;
}

bool CScriptManager::PopString(CXAnsiString& out)
{
    if (m_iStackCount <= 0)
        return false;
    // Entries come off in the reverse order of pushing.
    out = m_Stack[--m_iStackCount];
    return true;
}

SScriptResult* CScriptManager::AddResultRecord(std::int32_t type, std::int32_t value, bool withScript)
{
    // A negative count is treated as zero before use.
    if (m_Results.m_iResultCount < 0)
        m_Results.m_iResultCount = 0;
    // Records past kMaxUsed are refused with a log line instead of being written.
    if (m_Results.m_iResultCount >= SScriptResults::kMaxUsed)
    {
        g_ErrorLog.LogError("Script: Text array override");
        return nullptr;
    }
    SScriptResult& result = m_Results.m_Results[m_Results.m_iResultCount++];
    if (withScript)
        SetField(result.script, m_ScriptName.GetText());
    result.value = value;
    result.type = type;
    return &result;
}

bool CScriptManager::AddResult(std::int32_t type, const char* text, std::int32_t value, bool withScript)
{
    SScriptResult* result = AddResultRecord(type, value, withScript);
    if (!result)
        return false;
    SetField(result->text, text);
    return true;
}

// ---------------------------------------------------------------------------
// Built-in functions

const SScriptBuiltIn* CScriptManager::FindBuiltIn(int number) const
{
    for (const SScriptBuiltIn& builtIn : m_BuiltIns)
        if (builtIn.number == number)
            return &builtIn;
    return nullptr;
}

// A number no built-in has (35, 73, 75 and 96 were never given one) answers
// nothing, silently, as the compiled scripts expect. A number whose
// built-in is of the other operation is a script compiled against another
// table: that is named.
const char* CScriptManager::UserFunc(int number, const char* p1, const char* p2, const char* p3, const char* p4,
                                     const char* p5, int count)
{
    const SScriptBuiltIn* builtIn = FindBuiltIn(number);
    // A number with no built-in answers null without any log line.
    if (!builtIn)
        return nullptr;
    if (!builtIn->text)
    {
        g_ErrorLog.LogError("CScriptManager::UserFunc: built-in %d answers a number, not a text (script '%s')",
                            number, m_ScriptName.GetText());
        return nullptr;
    }
    const char* const params[5] = {p1, p2, p3, p4, p5};
    try
    {
        return builtIn->text(*this, params, count);
    }
    catch (...)
    {
        g_ErrorLog.LogError("Exeption in userfunc: %d", number);
        g_ErrorLog.AppendTrace("CScriptManager::UserFunc");
        // The exception goes on to the code that ran the script, and in RunScriptProc that starts
        // the next attempt.
        throw;
    }
}

int CScriptManager::UserFuncInt(int number, const char* p1, const char* p2, const char* p3, const char* p4,
                                const char* p5, int count)
{
    const SScriptBuiltIn* builtIn = FindBuiltIn(number);
    if (!builtIn)
        return 0;
    if (!builtIn->integer)
    {
        g_ErrorLog.LogError("CScriptManager::UserFuncInt: built-in %d answers a text, not a number (script '%s')",
                            number, m_ScriptName.GetText());
        return 0;
    }
    const char* const params[5] = {p1, p2, p3, p4, p5};
    try
    {
        return builtIn->integer(*this, params, count);
    }
    catch (...)
    {
        g_ErrorLog.LogError("Exeption in userfuncint: %d", number);
        g_ErrorLog.AppendTrace("CScriptManager::UserFuncInt");
        throw;
    }
}

// ---------------------------------------------------------------------------
// The "SCRIPTS" chunk

void CScriptManager::SaveToStream(CMemStream& stream)
{
    // LoadFromStream reads the tables back in this same order.
    WriteTable(stream, m_Objects);
    WriteTable(stream, m_Events);
    WriteTable(stream, m_Timers);
    WriteTable(stream, m_IntVars);
    WriteTable(stream, m_StrVars);
}

void CScriptManager::LoadFromStream(CMemStream& stream)
{
    CStreamReader in(stream, "SCRIPTS chunk");
    // The bindings of the chunk are read past: those of objects.ini stay.
    // Their names are still checked: a damaged one is a damaged chunk.
    for (const char* what : {"object bindings", "event bindings"})
        for (const SScriptBinding& binding : ReadTable<SScriptBinding>(in, what))
            in.CheckName(binding.name, sizeof binding.name, "binding");
    // All tables are read into locals, and the members are only assigned after every entry has
    // been checked.
    std::vector<SScriptTimer> timers = ReadTable<SScriptTimer>(in, "timers");
    std::vector<SScriptIntVar> ints = ReadTable<SScriptIntVar>(in, "integer variables");
    std::vector<SScriptStrVar> strs = ReadTable<SScriptStrVar>(in, "string variables");
    for (SScriptTimer& timer : timers)
    {
        in.CheckName(timer.proc, sizeof timer.proc, "timer procedure");
        in.CheckName(timer.object, sizeof timer.object, "timer object");
        // A time that is not finite would break the comparisons in ChooseNextTimer and Run.
        if (!std::isfinite(timer.length) || !std::isfinite(timer.fireDay))
            in.Fail("timer \"%s\": its time is not a number", timer.proc);
        // The script field is only terminated, not checked like the other names.
        Terminate(timer.script);
    }
    for (SScriptIntVar& var : ints)
        in.CheckName(var.name, sizeof var.name, "integer variable");
    for (SScriptStrVar& var : strs)
    {
        in.CheckName(var.name, sizeof var.name, "string variable");
        Terminate(var.value);
    }
    m_Timers = std::move(timers);
    m_IntVars = std::move(ints);
    m_StrVars = std::move(strs);
    // The chunk holds no timer index, so it is worked out again from the loaded timers.
    ChooseNextTimer();
}

// ---------------------------------------------------------------------------
// The game's script objects and the registration

CXAnsiString CGameScript::UserFunc(int number, const char* p1, const char* p2, const char* p3, const char* p4,
                                   const char* p5, int count)
{
    if (!g_pScriptManager)
        return CXAnsiString();
    const char* text = g_pScriptManager->UserFunc(number, p1, p2, p3, p4, p5, count);
    // The text is copied into the returned CXAnsiString.
    return text ? CXAnsiString(text) : CXAnsiString();
}

int CGameScript::UserFuncInt(int number, const char* p1, const char* p2, const char* p3, const char* p4,
                             const char* p5, int count)
{
    return g_pScriptManager ? g_pScriptManager->UserFuncInt(number, p1, p2, p3, p4, p5, count) : 0;
}

namespace
{
IBaseInterface* CreateScriptManager()
{
    return new CScriptManager();
}

IBaseInterface* CreateGameScript()
{
    return new CGameScript();
}
} // namespace

void RegisterGameScriptClasses()
{
    // These are the names LoadScript and GetGUID turn into keys to find these factories.
    RegisterClassFactory(&g_iIScriptManager, CreateScriptManager, "IGUID_IScriptManager");
    RegisterClassFactory(&g_iIScript, CreateGameScript, "IGUID_IScript");
}
