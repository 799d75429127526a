#include "foundation/ErrorLog.h"

#include "foundation/LogText.h"

#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/Time.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

struct CErrorLog::SLock
{
    std::recursive_mutex mutex;
    // A line of the log could not be written (a full disk, the file-size
    // limit): said once, until one can be again.
    bool debugLost = false;
    bool errorLost = false;
};

CErrorLog g_ErrorLog;

namespace
{
constexpr char kTraceStart[] = "EXCEPTION:";
constexpr char kTraceOverflow[] = "...->";

void CopyCut(char* dst, std::size_t size, const char* src)
{
    std::snprintf(dst, size, "%s", src);
}

// Formats into a heap buffer of the logger's message size; longer messages
// are cut there, and a format that fails leaves the format text itself. The
// two logs get no raw byte (a file's own lines, LogToFile's, are left as
// they are written).
std::string FormatMessage(const char* format, va_list args, bool escape)
{
    std::string text(CErrorLog::kMessageSize, '\0');
    const int n = std::vsnprintf(text.data(), text.size(), format, args);
    if (n < 0)
        return format;
    // The text as given: a path the engine joined ("/home/x/game\Data\a.tm")
    // names the file its resolver opened, '\' being a separator there.
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1));
    return escape ? EscapeRawBytes(text) : text;
}
} // namespace

CErrorLog::CErrorLog() : m_pLock(new SLock)
{
    // The logs are the first files the program writes, and they only grow:
    // past a file-size limit their writes must fail, not end the program.
    plat::FailWritesPastFileSizeLimit();
    m_debugPath[0] = '\0';
    m_errorPath[0] = '\0';
    m_lastMessage[0] = '\0';
    CopyCut(m_trace, sizeof(m_trace), kTraceStart);
    SetDirectory(plat::GetCurrentDirectory().c_str());
}

void CErrorLog::SetDirectory(const char* directory)
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    m_errorPath[0] = m_debugPath[0] = '\0';
    if (directory)
    {
        std::snprintf(m_errorPath, sizeof(m_errorPath), "%s\\error.log", directory);
        std::snprintf(m_debugPath, sizeof(m_debugPath), "%s\\debug.log", directory);
    }
    m_lastMessage[0] = '\0';
}

void CErrorLog::KeepRoom()
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    // A line: the time stamp, the message and its end.
    if (m_errorPath[0]) plat::ReserveFileRoom(m_errorPath, kMessageSize + 32);
}

void CErrorLog::AppendTrace(const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    const std::size_t length = std::strlen(m_trace);
    const std::size_t nameLength = std::strlen(name);
    if (length + 2 + nameLength + 1 > kTraceSize)
    {
        CopyCut(m_trace, sizeof(m_trace), kTraceOverflow);
        return;
    }
    if (length > 0)
        std::strcat(m_trace, "->");
    std::strcat(m_trace, name);
}

void CErrorLog::FlushTrace()
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    Write(m_trace, true, nullptr);
    CopyCut(m_trace, sizeof(m_trace), kTraceStart);
}

void CErrorLog::ResetTrace()
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    CopyCut(m_trace, sizeof(m_trace), kTraceStart);
}

void CErrorLog::DropLastTraceEntry()
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    if (char* dash = std::strrchr(m_trace, '-'))
        *dash = '\0';
}

std::size_t CErrorLog::GetTraceLength() const
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    return std::strlen(m_trace);
}

void CErrorLog::CutTrace(std::size_t length)
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    // An overflow since the mark replaced the text: nothing to cut back to.
    if (length < std::strlen(m_trace) && std::strncmp(m_trace, kTraceStart, sizeof(kTraceStart) - 1) == 0)
        m_trace[length] = '\0';
}

void CTraceBoundary::Handled(const char* what, const char* reason) const
{
    char trace[CErrorLog::kTraceSize];
    g_ErrorLog.GetTrace(trace, sizeof trace);
    const std::size_t length = std::strlen(trace);
    const char* path = m_length < length ? trace + m_length : "";
    // The entries start with "->"; the path reads better without the first.
    if (std::strncmp(path, "->", 2) == 0) path += 2;
    if (*path)
        g_ErrorLog.LogError("%s: %s (path: %s)", what, reason ? reason : "unknown error", path);
    else
        g_ErrorLog.LogError("%s: %s", what, reason ? reason : "unknown error");
    g_ErrorLog.CutTrace(m_length);
}

void CErrorLog::GetTrace(char* out, std::size_t size) const
{
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    CopyCut(out, size, m_trace);
}

void CErrorLog::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args, true);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    Write(text.c_str(), true, nullptr);
}

void CErrorLog::LogDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args, true);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    Write(text.c_str(), false, nullptr);
    m_lastMessage[0] = '\0';
}

void CErrorLog::LogToFile(bool isError, const char* fileName, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args, fileName == nullptr);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(m_pLock->mutex);
    Write(text.c_str(), isError, fileName);
    m_lastMessage[0] = '\0';
}

void CErrorLog::Write(const char* message, bool isError, const char* fileName)
{
    if (std::strcmp(message, m_lastMessage) == 0)
        return;
    CopyCut(m_lastMessage, sizeof(m_lastMessage), message);

    std::string path;
    if (fileName)
    {
        path = plat::GetCurrentDirectory() + "\\" + fileName;
    }
    else
    {
        std::string line = std::string(message) + "\n";
        plat::OutputDebugString(line.c_str());
        path = isError ? m_errorPath : m_debugPath;
        // Empty only after SetDirectory(nullptr), the tools' way of keeping
        // their messages off the disk: a "C:\error.log" here would be a file
        // of that name in whatever folder the tool runs in. The logger used
        // before its construction cannot come here: every writer takes
        // m_pLock first, which the constructor makes, and no constructor of
        // a global logs.
        if (path.empty()) return;
    }

    std::FILE* file = plat::FOpen(path.c_str(), "at");
    if (!file)
        return;
    int error = 0;
    const auto check = [&error](bool ok)
    {
        if (!ok && error == 0) error = errno ? errno : EIO;
    };
    if (isError)
    {
        plat::SystemTime t;
        plat::GetLocalTime(&t);
        check(std::fputs(FormatErrorTime(t).c_str(), file) >= 0);
    }
    check(std::fputs(message, file) >= 0);
    check(std::fputs("\n", file) >= 0);
    check(std::fclose(file) == 0);
    if (fileName) return;
    // A log that went silent at a full disk or its size limit would be read
    // as a record of everything up to the end, its lost lines as events that
    // never happened: the loss is said once, where it can still be written.
    bool& lost = isError ? m_pLock->errorLost : m_pLock->debugLost;
    if (error == 0)
    {
        lost = false;
        return;
    }
    if (lost) return;
    lost = true;
    const std::string why = std::strerror(error);
    if (isError)
    {
        // Nowhere left to say it but the debugger output.
        plat::OutputDebugString(("error.log could not be written (" + why + "); its lines are lost\n").c_str());
        return;
    }
    LogError("Log '%s' could not be written (%s); its lines are lost until it can be again", path.c_str(),
             why.c_str());
}
