// Fuzz target of the id log's reader (CLogWriter, "TextureManager_Log.txt"):
// any bytes as the log of an earlier run. Every id of its lines is known
// after Init, and an id written now is known to the next run, whatever the
// file held before.
// Built with TVX_FUZZ_WRITE_SEEDS this file is instead the seed writer:
// fuzz_logwriter_seeds DIR writes a log written by WriteToLog, plus damaged
// variants of it.
#include "foundation/LogWriter.h"
#include "tests/fuzz/FuzzCommon.h"

#include <cstdlib>
#include <string>

#ifndef TVX_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = fuzz::SetUp("logwriter");
    (void)ready;
    if (!fuzz::WriteFile("log.txt", data, size)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        CLogWriter log;
        if (log.Init("log.txt") != plat::S_OK) std::abort();
        for (std::size_t begin = 0; begin < text.size();)
        {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string id = line.substr(0, line.find('\t'));
            // A NUL ends an id as the pool holds it.
            if (!id.empty() && id.find('\0') == std::string::npos && log.RememberID(id.c_str()) == plat::S_OK)
                std::abort(); // an id of the file that Init did not take
            begin = end + 1;
        }
        if (log.WriteToLog("FUZZ_NEW_ID", "v") != plat::S_OK && log.RememberID("FUZZ_NEW_ID") == plat::S_OK)
            std::abort();
    }
    CLogWriter again;
    if (again.Init("log.txt") != plat::S_OK) std::abort();
    if (again.RememberID("FUZZ_NEW_ID") == plat::S_OK) std::abort(); // lost across runs
    return 0;
}

#else

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_logwriter_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "log.tmp";
    {
        CLogWriter log;
        if (log.Init(file.c_str()) != plat::S_OK) return 1;
        log.WriteToLog("TEX_SAMPLECOLOR", "Data\\Textures\\sample.tm");
        log.WriteToLog("TEX_INT_CURSOR", nullptr);
        log.WriteToLog("two words", "Data\\Textures\\a b.tm");
    }
    fuzz::WriteSeeds(dir, "log", fuzz::TakeFile(file));
    return 0;
}

#endif
