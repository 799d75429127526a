// mksample: writes a small valid data tree for the game to run in.
//
//     mksample DIR
//     mksample --help
//
// Every kind of file the engine reads gets a small example here, written with
// the engine's own writers, so that running the game in DIR shows all that is
// built.
//
// A tree is written only when DIR has none yet or an older mksample wrote
// it: the stamp "mksample.stamp" in DIR names the program that wrote the
// tree (a hash of its executable, so that any change to it or to the
// writers it links counts). Written over an older tree, the player's
// settings and files stay (SampleTree.h).

#include "tools/mksample/SampleTree.h"
#include "platform/File.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The stamp of this program: FNV-1a of its executable's bytes; empty when
// it cannot be read (the tree is then always written).
std::string ProgramStamp()
{
    std::FILE* self = std::fopen("/proc/self/exe", "rb");
    if (!self) return {};
    std::uint64_t hash = 0xcbf29ce484222325ull;
    unsigned char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, self)) > 0)
        for (std::size_t i = 0; i < n; ++i)
            hash = (hash ^ buffer[i]) * 0x100000001b3ull;
    const bool read = !std::ferror(self);
    std::fclose(self);
    if (!read) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string ReadStamp(const std::string& path)
{
    std::FILE* file = plat::FOpen(path.c_str(), "rb");
    if (!file) return {};
    char text[64] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::string stamp(text, n);
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r'))
        stamp.pop_back();
    return stamp;
}

bool WriteStamp(const std::string& path, const std::string& stamp)
{
    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fprintf(file, "%s\n", stamp.c_str()) > 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    // --help: the usage on stdout; anything else but one directory that is
    // not an option: the usage on stderr. A directory named like an option
    // is given as ./-name.
    const bool asked = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (asked || argc != 2 || argv[1][0] == '-')
    {
        std::fprintf(asked ? stdout : stderr,
                     "usage: mksample DIR\n"
                     "Writes a small sample data tree for the game into DIR (created if missing), unless\n"
                     "this mksample wrote the tree there already; the settings a player changed in\n"
                     "DIR/Data/CONFIG/cfg.ini and the saves stay.\n");
        return asked ? 0 : 2;
    }
    const std::string root = argv[1];
    const std::string stampPath = root + "\\mksample.stamp";
    const std::string stamp = ProgramStamp();
    if (!stamp.empty() && ReadStamp(stampPath) == stamp)
    {
        std::printf("mksample: the sample data tree in %s is up to date\n", root.c_str());
        return 0;
    }
    if (!WriteSampleTree(root)) return 1;
    if (!stamp.empty() && !WriteStamp(stampPath, stamp))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", stampPath.c_str());
        return 1;
    }
    std::printf("mksample: sample data tree written to %s\n", root.c_str());
    return 0;
}
