/*
 * Reads and edits INI files for the profile functions declared in Ini.h. CIniDocument holds a file
 * as its raw lines plus an index of sections and keys, and Reindex rebuilds that index after every
 * edit. CIniCache maps a resolved path to a parsed document and checks the file with stat before
 * reusing it. Every public function takes the cache mutex, loads the document, reads from it while
 * the lock is held and copies results out. A write copies the cached document, edits the copy,
 * replaces the file through WriteFileReplacing and only then hands the copy to the cache, so a
 * failed write leaves both the file and the cache as they were.
 */
#include "platform/Ini.h"

#include "platform/CodePage.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/SmallFile.h"
#include "platform/detail/FileInternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat
{
namespace
{

bool IsBlank(char c)
{
    // No LF here: Parse has already split the lines on it. CR is included so that names and values
    // of CR LF files compare without their line end.
    return c == ' ' || c == '\t' || c == '\r';
}

// The result points into the caller's storage, so it must not outlive the string it was taken
// from.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Every case-blind map in this file is keyed by this result, so inserts and lookups must both pass
// through it or they will not meet.
std::string Lower(std::string_view text)
{
    std::string out(text);
    CharLowerBuff(out.data(), out.size());
    return out;
}

void Report(const std::string& what)
{
    // Each report is one line of debugger output.
    OutputDebugString((what + "\n").c_str());
}

// One INI file: its lines as they are, and an index over them. Lines keep a
// trailing CR when the file has CR LF ends, so untouched lines are written
// back byte for byte.
class CIniDocument
{
public:
    // One non-comment, non-blank line inside a section. A line such as "a=" gives an empty value
    // with bEquals set; a bare "a" gives the same value with bEquals clear, and
    // GetPrivateProfileSection writes the two differently.
    struct SKey
    {
        std::string name;  // trimmed, as the file spells it
        std::string value; // trimmed, quotes kept
        // Index into m_lines; valid only until the next edit, because Reindex renumbers
        // everything.
        std::size_t nLine = 0;
        bool bEquals = false;
    };
    // One section header and everything after it, up to the next header.
    struct SSection
    {
        std::string name;
        // Index of the header line in m_lines.
        std::size_t nHeader = 0;
        // The range [nHeader, nEnd) also takes in the trailing blank lines and comments, which
        // DeleteSection removes with it.
        std::size_t nEnd = 0; // one past its last line
        std::vector<SKey> keys;
        // Filled with try_emplace, so a duplicated key name resolves to its first occurrence.
        std::unordered_map<std::string, std::size_t> firstKey; // lowered name -> index in keys
    };

    // "a\nb\n" gives the lines "a" and "b" with m_bFinalNewline set; "a\nb" gives the same lines
    // with it clear. A trailing LF adds no empty last line because the loop stops once start
    // reaches the end.
    void Parse(std::string_view bytes)
    {
        m_lines.clear();
        m_bFinalNewline = bytes.empty() || bytes.back() == '\n';
        std::size_t start = 0;
        while (start < bytes.size())
        {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos) end = bytes.size();
            m_lines.emplace_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        // The line-end style is judged from the first line only. An empty file counts as CR LF,
        // the style a new file gets; a file whose first line is empty counts as LF.
        m_bCrLf = m_lines.empty() || (!m_lines[0].empty() && m_lines[0].back() == '\r');
        Reindex();
    }

    // The inverse of Parse: lines joined with LF, with a final LF only when the parsed file had
    // one, so an unedited document reproduces its bytes.
    std::string Serialize() const
    {
        std::string out;
        for (std::size_t i = 0; i < m_lines.size(); ++i)
        {
            out += m_lines[i];
            if (i + 1 < m_lines.size() || m_bFinalNewline) out += '\n';
        }
        return out;
    }

    // Yields the first section of that name. The pointer goes stale at the next Reindex.
    const SSection* FindSection(std::string_view name) const
    {
        const auto it = m_firstSection.find(Lower(name));
        return it == m_firstSection.end() ? nullptr : &m_sections[it->second];
    }

    static const SKey* FindKey(const SSection& section, std::string_view name)
    {
        const auto it = section.firstKey.find(Lower(name));
        return it == section.firstKey.end() ? nullptr : &section.keys[it->second];
    }

    const std::vector<SSection>& Sections() const { return m_sections; }

    // Three cases: a new section at the end of the file, an existing key rewritten in place, or a
    // new key in an existing section. Only the first occurrence of a duplicated section or key is
    // touched.
    void SetValue(std::string_view section, std::string_view key, std::string_view value)
    {
        const SSection* found = FindSection(section);
        if (!found)
        {
            // A blank line separates the new section from the one before it, unless the file
            // already ends with a blank line.
            if (!m_lines.empty() && !Trim(m_lines.back()).empty()) m_lines.push_back(Line(""));
            m_lines.push_back(Line("[" + std::string(section) + "]"));
            m_lines.push_back(Line(std::string(key) + "=" + std::string(value)));
            // The new section is now the file's end; give it a trailing line end.
            m_bFinalNewline = true;
        }
        else if (const SKey* existing = FindKey(*found, key))
            m_lines[existing->nLine] = Line(existing->name + "=" + std::string(value));
        else
        {
            // After the section's last entry: blank lines and the comments
            // that head the next section stay with it.
            const std::size_t after = found->keys.empty() ? found->nHeader : found->keys.back().nLine;
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                           Line(std::string(key) + "=" + std::string(value)));
            // True when the new line became the file's last line (after 3 in a file that is now 5
            // lines long). The file then ends with a line end even if it had none.
            if (after + 2 == m_lines.size()) m_bFinalNewline = true;
        }
        // Inserting shifted every later line, so all stored indices must be rebuilt.
        Reindex();
    }

    // Walks every section and key of that name rather than FindSection and FindKey, so every
    // occurrence goes. Lines are only marked here; Remove drops them in one pass, so the indices
    // stay valid while the marking runs.
    void DeleteKey(std::string_view section, std::string_view key)
    {
        const std::string sectionName = Lower(section);
        const std::string keyName = Lower(key);
        std::vector<bool> drop(m_lines.size(), false);
        for (const SSection& s : m_sections)
            if (Lower(s.name) == sectionName)
                for (const SKey& k : s.keys)
                    if (Lower(k.name) == keyName) drop[k.nLine] = true;
        Remove(drop);
    }

    // Each occurrence of the section loses its header, entries and trailing blank and comment
    // lines, up to the next header.
    void DeleteSection(std::string_view section)
    {
        const std::string sectionName = Lower(section);
        std::vector<bool> drop(m_lines.size(), false);
        for (const SSection& s : m_sections)
            if (Lower(s.name) == sectionName)
                for (std::size_t i = s.nHeader; i < s.nEnd; ++i)
                    drop[i] = true;
        Remove(drop);
    }

private:
    // New lines follow the file's line-end style, so a CR LF file stays consistent.
    std::string Line(std::string text) const
    {
        if (m_bCrLf) text += '\r';
        return text;
    }

    // drop must have one entry per current line; kept lines move over in their original order.
    void Remove(const std::vector<bool>& drop)
    {
        std::vector<std::string> kept;
        kept.reserve(m_lines.size());
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (!drop[i]) kept.push_back(std::move(m_lines[i]));
        m_lines = std::move(kept);
        Reindex();
    }

    // Builds the index from scratch with the same blank and comment rules Trim and Parse imply;
    // called after Parse and after every edit.
    void Reindex()
    {
        m_sections.clear();
        m_firstSection.clear();
        for (std::size_t i = 0; i < m_lines.size(); ++i)
        {
            const std::string_view line = Trim(m_lines[i]);
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[')
            {
                if (!m_sections.empty()) m_sections.back().nEnd = i;
                // The name runs from '[' to the first ']', or to the end of the line when there is
                // none. "[ Main ] ;x" gives "Main"; text after ']' is ignored.
                const std::size_t close = line.find(']');
                SSection section;
                section.name = Trim(
                    line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
                section.nHeader = i;
                // try_emplace keeps the first section of a duplicated name as the one FindSection
                // returns.
                m_firstSection.try_emplace(Lower(section.name), m_sections.size());
                m_sections.push_back(std::move(section));
                continue;
            }
            if (m_sections.empty()) continue; // before the first section: kept, never read
            SSection& section = m_sections.back();
            SKey key;
            const std::size_t equals = line.find('=');
            key.bEquals = equals != std::string_view::npos;
            // With no '=' the find yields npos, so the whole trimmed line becomes the name.
            key.name = Trim(line.substr(0, equals));
            key.value = key.bEquals ? Trim(line.substr(equals + 1)) : std::string_view();
            key.nLine = i;
            // A line such as "=x" has an empty name. It stays in keys, so GetPrivateProfileSection
            // lists it, but it is not indexed and cannot be looked up.
            if (!key.name.empty()) section.firstKey.try_emplace(Lower(key.name), section.keys.size());
            section.keys.push_back(std::move(key));
        }
        // The last section runs to the end of the file.
        if (!m_sections.empty()) m_sections.back().nEnd = m_lines.size();
    }

    std::vector<std::string> m_lines;
    // Defaults for a document that was never parsed: a new file gets a final line end.
    bool m_bFinalNewline = true;
    // New files use CR LF, matching the rule in Parse for an empty file.
    bool m_bCrLf = true;
    std::vector<SSection> m_sections;
    // Filled with try_emplace in Reindex, so a duplicated name maps to its first section.
    std::unordered_map<std::string, std::size_t> m_firstSection; // lowered name -> index
};

// Parsed files by resolved path. The resource database reads thousands of
// keys from one file; parsing it once matters.
class CIniCache
{
public:
    // The document of a file, or null when it does not exist or cannot be
    // read (*unreadable tells which). Valid until the next call; the caller
    // holds the lock.
    CIniDocument* Load(const std::string& path, bool* unreadable = nullptr)
    {
        // Assume unreadable until a branch proves otherwise.
        if (unreadable) *unreadable = true;
        struct stat st;
        // The stat is taken before the read. If the file changes during the read, the remembered
        // stamp is older than the new one, and the next Load reads it again.
        if (::stat(path.c_str(), &st) != 0)
        {
            // A missing file or path component is an ordinary "no file", reported to the caller
            // through *unreadable = false; any other stat error is logged once.
            if (errno != ENOENT && errno != ENOTDIR)
                ReportOnce(path, std::strerror(errno));
            else if (unreadable)
                *unreadable = false;
            // A cached entry for a file that is gone must not come back if the file reappears.
            m_files.erase(path);
            return nullptr;
        }
        auto it = m_files.find(path);
        // Reuse only when device, inode, size and time stamp all match and the stamp had settled
        // when it was read.
        if (it != m_files.end() && it->second.bTrusted && it->second.Matches(st))
        {
            if (unreadable) *unreadable = false;
            return it->second.document.get();
        }
        std::string bytes, why;
        // ReadSmallFile refuses folders, devices and files over kMaxIniFileBytes; *unreadable
        // stays true for them.
        if (ReadSmallFile(path.c_str(), kMaxIniFileBytes, &bytes, &why) != SmallFile::kRead)
        {
            ReportOnce(path, why.c_str());
            m_files.erase(path);
            return nullptr;
        }
        // Forgetting the earlier report lets a later failure of this path be logged again.
        m_reported.erase(path);
        if (unreadable) *unreadable = false;
        // Keeps the cache at most kMaxFiles entries by dropping everything at once. Documents
        // handed out earlier go with it, which is why a returned pointer lasts only until the next
        // call.
        if (m_files.size() >= kMaxFiles) m_files.clear();
        SEntry entry;
        entry.Remember(st);
        // A file changed twice within one time stamp, keeping its size, looks
        // unchanged: until its stamp has settled it is read again on every use.
        entry.bTrusted = detail::IsTimeStampSettled(st.st_mtim);
        entry.document = std::make_unique<CIniDocument>();
        entry.document->Parse(bytes);
        // Returns the document as stored in the map, not the moved-from entry.
        return m_files.insert_or_assign(path, std::move(entry)).first->second.document.get();
    }

    // After a write of the layer: the file on disk is the document.
    void Stored(const std::string& path, std::unique_ptr<CIniDocument> document)
    {
        // The stamp is taken after the rename, so it describes the file just written.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
        {
            // Without a stamp the document cannot be validated; dropping it makes the next Load
            // read the disk.
            m_files.erase(path);
            return;
        }
        SEntry entry;
        entry.Remember(st);
        entry.bTrusted = true; // what is on disk is what was just written
        entry.document = std::move(document);
        m_files.insert_or_assign(path, std::move(entry));
    }

    std::mutex& Mutex() { return m_mutex; }

private:
    // Upper bound on cached files before Load clears the whole cache.
    static constexpr std::size_t kMaxFiles = 64;

    // The stat fields that identify one version of a file on disk, with the document parsed from
    // it.
    struct SEntry
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec mtime{};
        bool bTrusted = false;
        std::unique_ptr<CIniDocument> document;

        void Remember(const struct stat& st)
        {
            device = st.st_dev;
            inode = st.st_ino;
            size = st.st_size;
            mtime = st.st_mtim;
        }
        // A rename-replaced file has a new inode, so a replacement made outside this layer is
        // noticed even when size and stamp agree.
        bool Matches(const struct stat& st) const
        {
            return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
                   mtime.tv_sec == st.st_mtim.tv_sec && mtime.tv_nsec == st.st_mtim.tv_nsec;
        }
    };

    void ReportOnce(const std::string& path, const char* reason)
    {
        // The same unreadable file is asked for thousands of times; say it once.
        if (m_reported.insert(path).second) Report("INI file \"" + path + "\" is not read (" + reason + ")");
    }

    // Guards m_files, m_reported and every cached document; callers hold it for as long as they
    // use a returned pointer.
    std::mutex m_mutex;
    std::unordered_map<std::string, SEntry> m_files;
    std::unordered_set<std::string> m_reported;
};

// A function-local static, so it is built on first use and its initialisation is thread-safe.
CIniCache& Cache()
{
    static CIniCache cache;
    return cache;
}

// Copies a string with the truncation rule of single values.
std::uint32_t CopyValue(std::string_view value, char* buffer, std::uint32_t size)
{
    // size must be at least 1, which the callers ensure. "hello" with size 4 copies "hel",
    // terminates it and returns 3.
    const std::size_t count = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<std::uint32_t>(count);
}

// Copies NUL-separated entries with the truncation rule of lists.
std::uint32_t CopyList(const std::vector<std::string>& entries, char* buffer, std::uint32_t size)
{
    // Each entry is followed by its own NUL, so a full list already ends with one terminator and
    // needs one more.
    std::string list;
    for (const std::string& entry : entries)
    {
        list += entry;
        list += '\0';
    }
    // Not enough room for a double NUL: one NUL and 0.
    if (size < 2)
    {
        buffer[0] = '\0';
        return 0;
    }
    if (list.empty())
    {
        buffer[0] = buffer[1] = '\0';
        return 0;
    }
    // Entries "ab" and "c" build "ab\0c\0" of 5 bytes; with size 6 they fit, a second NUL follows,
    // and the result is 5.
    if (list.size() + 1 <= size)
    {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<std::uint32_t>(list.size());
    }
    // Cut short: with size 5, "ab\0" is copied and two NULs follow, returning 3. A cut can fall
    // inside an entry.
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string_view Unquote(std::string_view value)
{
    // Only a matching pair of quotes is removed: "'x'" gives x, while "\"x'" and a lone quote stay
    // as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The unquoted value of a key, or nothing when the file, section or key is
// missing. Takes the lock.
std::optional<std::string> LookUp(const char* section, const char* key, const char* fileName)
{
    // The lock spans the load and the copy, because the document pointer is valid only while it is
    // held; the returned copy outlives it.
    std::lock_guard lock(Cache().Mutex());
    const CIniDocument* document = Cache().Load(ResolvePath(fileName));
    if (!document) return std::nullopt;
    const CIniDocument::SSection* s = document->FindSection(Trim(section));
    if (!s) return std::nullopt;
    const CIniDocument::SKey* k = CIniDocument::FindKey(*s, Trim(key));
    if (!k) return std::nullopt;
    return std::string(Unquote(k->value));
}

bool HasLineBreak(const char* text)
{
    // A null text has no line break, so null keys and values pass to the delete cases.
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& reason)
{
    struct stat st;
    // Any stat failure is treated as "no file yet".
    if (::stat(path.c_str(), &st) != 0)
    {
        // A new file: nothing to lose, write it directly.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            reason = std::strerror(errno);
            return false;
        }
        // A short write counts as a failure.
        const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (!ok) reason = std::strerror(errno);
        // The descriptor is closed even after a failed write; a close error also fails the call.
        return (::close(fd) == 0) && ok;
    }
    // Replace through a temporary file beside the real one (through links),
    // so that a full disk or a crash leaves the old file whole.
    char real[PATH_MAX];
    // realpath follows links, so the temporary file is placed beside the target and the rename
    // replaces the target, not the link.
    if (!::realpath(path.c_str(), real))
    {
        reason = std::strerror(errno);
        return false;
    }
    std::string temp = std::string(real) + ".XXXXXX";
    // mkstemp replaces the X's and creates the file with mode 0600.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    // Gives the new file the old file's permission bits in place of mkstemp's 0600.
    bool ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The data must reach the disk before the rename makes it the file's contents.
    ok = ok && ::fsync(fd) == 0;
    if (!ok) reason = std::strerror(errno);
    // A close error matters only when every earlier step succeeded; otherwise the first reason is
    // kept.
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        reason = std::strerror(errno);
    }
    // rename swaps the new contents in atomically; the old file stays whole until this point.
    if (ok && ::rename(temp.c_str(), real) != 0)
    {
        ok = false;
        reason = std::strerror(errno);
    }
    // No temporary file is left behind after a failure.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const char* fileName)
{
    // Without a buffer nothing can be written, not even a terminator.
    if (!buffer || size == 0) return 0;
    if (!fileName)
    {
        buffer[0] = '\0';
        return 0;
    }
    // A null section or key asks for a list: section names, or the key names of one section.
    if (!section || !key)
    {
        // Names are collected under the lock and copied out after it is released.
        std::vector<std::string> names;
        {
            std::lock_guard lock(Cache().Mutex());
            if (const CIniDocument* document = Cache().Load(ResolvePath(fileName)))
            {
                // Deduplicated by lowered name, keeping the first spelling, so "Main" and "MAIN"
                // are listed once, as "Main".
                std::unordered_set<std::string> seen;
                if (!section)
                {
                    for (const auto& s : document->Sections())
                        if (seen.insert(Lower(s.name)).second) names.push_back(s.name);
                }
                else if (const CIniDocument::SSection* s = document->FindSection(Trim(section)))
                {
                    for (const auto& k : s->keys)
                        if (!k.name.empty() && seen.insert(Lower(k.name)).second) names.push_back(k.name);
                }
            }
        }
        return CopyList(names, buffer, size);
    }
    // A found value is returned even when it is empty; only a missing key falls back to the
    // default.
    if (const std::optional<std::string> value = LookUp(section, key, fileName))
        return CopyValue(*value, buffer, size);
    // Only trailing spaces are cut from the default, not tabs or leading blanks.
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return CopyValue(fallback, buffer, size);
}

std::uint32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                   const char* fileName)
{
    // The default goes through the same 32-bit cast as a parsed value, so -1 gives 0xFFFFFFFF.
    if (!section || !key || !fileName) return static_cast<std::uint32_t>(defaultValue);
    const std::optional<std::string> value = LookUp(section, key, fileName);
    if (!value) return static_cast<std::uint32_t>(defaultValue);
    const char* p = value->c_str();
    bool negative = false;
    // A single sign is taken; "- 5" and "--5" have no digits after it and give 0.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    std::uint32_t result = 0;
    // "0x" with no hex digits after it gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        for (p += 2;; ++p)
        {
            const char c = *p;
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                break;
            // Overflow wraps modulo 2^32.
            result = result * 16 + digit;
        }
    }
    else
    {
        for (; *p >= '0' && *p <= '9'; ++p)
            result = result * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    // Negation modulo 2^32: "-5" gives 0xFFFFFFFB.
    return negative ? 0u - result : result;
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size,
                                       const char* fileName)
{
    if (!buffer || size == 0) return 0;
    std::vector<std::string> lines;
    // A null section or file name gives an empty list.
    if (section && fileName)
    {
        std::lock_guard lock(Cache().Mutex());
        if (const CIniDocument* document = Cache().Load(ResolvePath(fileName)))
            if (const CIniDocument::SSection* s = document->FindSection(Trim(section)))
                for (const auto& k : s->keys)
                    lines.push_back(k.bEquals ? k.name + "=" + k.value : k.name);
    }
    return CopyList(lines, buffer, size);
}

std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size, const char* fileName)
{
    // Section names are the list mode of GetPrivateProfileString with a null section.
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    // A null section cannot name what to change; nothing is touched.
    if (!section || !fileName) return false;
    const std::string path = ResolvePath(fileName);
    // A line break would split the entry and corrupt the lines after it.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    {
        Report("INI file \"" + path + "\" not written: line break in a section, key or value");
        return false;
    }
    // Held through the load, the edit, the write and Stored, so no other call sees the file
    // between them.
    std::lock_guard lock(Cache().Mutex());
    auto document = std::make_unique<CIniDocument>();
    bool unreadable = false;
    // The edit works on a copy; the cached document stays as it was if the write fails.
    if (const CIniDocument* current = Cache().Load(path, &unreadable))
        *document = *current;
    else if (unreadable)
    {
        // Writing now would replace the file's other contents with one key.
        Report("INI file \"" + path + "\" not written: the file cannot be read");
        return false;
    }
    else if (!key || !value)
        return true; // nothing to delete; Windows does not create the file either
    // Names are trimmed before lookup, but the value is written exactly as given.
    const std::string_view sectionName = Trim(section);
    if (!key)
        document->DeleteSection(sectionName);
    else if (!value)
        document->DeleteKey(sectionName, Trim(key));
    else
        document->SetValue(sectionName, Trim(key), value);
    std::string reason;
    if (!WriteFileReplacing(path, document->Serialize(), reason))
    {
        Report("INI file \"" + path + "\" not written: " + reason);
        return false;
    }
    // The cache takes the written document with the new stamp, so the next read does not parse the
    // file again.
    Cache().Stored(path, std::move(document));
    return true;
}

} // namespace plat
