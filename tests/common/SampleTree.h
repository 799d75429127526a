// The generated sample data tree that the sample-tree ctest entries name in
// TARVOX_SAMPLE_DIR, as the working directory for as long as the object
// lives: the previous directory comes back when it goes, also when an
// assertion ends the test early.
//
// WriteSampleTreeCopy: the sample tree written into a test's own directory,
// copied from one written once per test binary (SampleTreeCache).
//
// ReadTableTexts: the records of a table of a database (the sample's
// texts), each record's key with its "TEXT" field.
#pragma once

#include "foundation/DataBase.h"
#include "platform/File.h"
#include "tools/mksample/SampleTree.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testutil
{

class CInSampleTree
{
public:
    CInSampleTree() : m_pRoot(std::getenv("TARVOX_SAMPLE_DIR")), m_previous(plat::GetCurrentDirectory())
    {
        if (m_pRoot) m_bEntered = plat::SetCurrentDirectory(m_pRoot);
    }
    ~CInSampleTree()
    {
        if (m_bEntered) plat::SetCurrentDirectory(m_previous.c_str());
    }
    CInSampleTree(const CInSampleTree&) = delete;
    CInSampleTree& operator=(const CInSampleTree&) = delete;

    // Null when the variable is not set (the test is then skipped).
    const char* Root() const { return m_pRoot; }
    bool Entered() const { return m_bEntered; }

private:
    const char* m_pRoot;
    std::string m_previous;
    bool m_bEntered = false;
};

// Writing the sample tree takes half a minute of CPU under the sanitizers and
// every application test starts from a fresh one, each in its own process.
// Under ctest the tree is written once for the whole run, by mksample (the
// fixture test sample.tree, tests/sample_tree.sh), and TARVOX_SAMPLE_CACHE
// names it; the test programs only copy it. A program started by hand
// writes its own instead: the first process of a test binary writes it
// into sample_cache/ beside the binary; the others copy that. That cache's
// name carries the binary's size and time, so a rebuilt binary (whose
// writers may have changed) writes its own, and the older ones of the same
// binary are removed then. A writer works in a directory of its own and
// renames it into place, so a process never copies a half-written cache,
// and of two that race one rename wins.
// The sample tree written once, read only; empty when it cannot be written.
inline std::filesystem::path SampleTreeCache()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* shared = std::getenv("TARVOX_SAMPLE_CACHE"); shared && *shared)
        return fs::is_directory(shared, ec) ? fs::path(shared) : fs::path();
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto size = fs::file_size(exe, ec);
    if (ec) return {};
    const auto time = static_cast<unsigned long long>(fs::last_write_time(exe, ec).time_since_epoch().count());
    if (ec) return {};
    const fs::path caches = exe.parent_path() / "sample_cache";
    const std::string prefix = exe.filename().string() + "-";
    const fs::path cache = caches / (prefix + std::to_string(size) + "-" + std::to_string(time));
    if (fs::is_directory(cache, ec)) return cache;
    const fs::path mine = caches / ("writing-" + std::to_string(::getpid()));
    fs::remove_all(mine, ec);
    fs::create_directories(mine, ec);
    if (ec || !WriteSampleTree(mine.string())) return {};
    fs::rename(mine, cache, ec);
    if (ec) fs::remove_all(mine, ec); // another process's copy won
    else
        for (const fs::directory_entry& e : fs::directory_iterator(caches, ec))
            if (e.path() != cache && e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
    return fs::is_directory(cache, ec) ? cache : fs::path();
}

inline bool WriteSampleTreeCopy(const std::string& root)
{
    namespace fs = std::filesystem;
    const fs::path cache = SampleTreeCache();
    if (cache.empty()) return WriteSampleTree(root);
    std::error_code ec;
    fs::copy(cache, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return WriteSampleTree(root);
    // mksample's stamp (in the tree of the ctest run) is no file of the game's.
    fs::remove(fs::path(root) / "mksample.stamp", ec);
    return true;
}

// False when the database does not open, has no such table or one of its
// records does not read.
inline bool ReadTableTexts(const std::string& path, const char* table,
                           std::vector<std::pair<std::string, std::string>>* texts)
{
    texts->clear();
    DataBase db;
    if (!db.OpenDatabase(path.c_str(), false, false)) return false;
    bool ok = db.SelectTable(table);
    std::vector<std::string> keys;
    if (ok)
        for (const SDbIndexEntry& e : db.GetIndex())
            if (e.tableId == db.GetSelectedTableId()) keys.emplace_back(e.name, strnlen(e.name, sizeof e.name));
    for (const std::string& key : keys)
    {
        char text[DataBase::kMaxValue + 1] = {};
        ok = ok && db.Get(key.c_str());
        if (!ok) break;
        db.GetStringField("TEXT", text, sizeof text);
        texts->emplace_back(key, text);
    }
    db.CloseDatabase();
    return ok;
}

} // namespace testutil
