// Fuzz target of the text database: the input holds its table, index and
// data files (FuzzCommon.h) as "SCRIPT\Quest.*"; the database is opened as
// the game opens it (which checks every record) and every key is looked up.
// Built with TVX_FUZZ_WRITE_SEEDS this file is instead the seed writer:
// fuzz_textdb_seeds DIR writes a text database through the database's own
// writer, plus damaged variants of it.
#include "foundation/DataBase.h"
#include "platform/File.h"
#include "script/game/TextDatabase.h"
#include "tests/fuzz/FuzzCommon.h"

#include <string>
#include <vector>

#ifndef TVX_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = fuzz::SetUp("textdb") && plat::CreateDirectory("SCRIPT");
    (void)ready;
    fuzz::SDatabaseInput input;
    if (!fuzz::SplitDatabaseInput(data, size, input) ||
        !fuzz::WriteFile("SCRIPT/Quest.tab", input.table, input.tableSize) ||
        !fuzz::WriteFile("SCRIPT/Quest.ind", input.index, input.indexSize) ||
        !fuzz::WriteFile("SCRIPT/Quest.dat", input.data, input.dataSize))
        return 0;
    CTextDB texts;
    texts.SetBaseDirectory((plat::GetCurrentDirectory() + "\\").c_str());
    if (!texts.Open()) return 0;
    // The keys as the index lists them, and one it does not.
    DataBase db;
    db.m_fnSleep = [](std::uint32_t) {};
    if (!db.OpenDatabase("SCRIPT/Quest.dat", false, false)) return 0;
    std::vector<std::string> keys = {"NO_SUCH_KEY"};
    for (std::size_t r = 0; r < db.GetIndex().size() && r < 256; ++r)
        keys.emplace_back(db.GetIndex()[r].name, strnlen(db.GetIndex()[r].name, DataBase::kNameSize));
    for (const std::string& key : keys)
    {
        STextKey textKey{};
        std::snprintf(textKey.name, sizeof textKey.name, "%s", key.c_str());
        CXAnsiString text, name;
        texts.GetText(textKey, text);
        texts.GetName(textKey, name);
    }
    return 0;
}

#else

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_textdb_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(work);
    const std::string path = (work / "Quest.dat").string();
    {
        DataBase db;
        db.m_fnRandom = [] { return 1; };
        if (!db.OpenDatabase(path.c_str(), true, false) || !db.SelectTable("INFORMATION")) return 1;
        const char* const rows[][3] = {
            {"MENU_NEW", "New game", "New"}, {"MENU_NEW.1", "Start anew", ""}, {"ORG_PLAYER", "", "Clan"}};
        for (const auto& row : rows)
        {
            db.Append(row[0]);
            db.SetField("TEXT", row[1]);
            db.SetField("NAME", row[2]);
            db.SetField("DELETED", 0);
            db.Post();
        }
    }
    std::vector<std::uint8_t> input(8);
    const std::vector<std::uint8_t> table = fuzz::TakeFile(work / "Quest.tab");
    const std::vector<std::uint8_t> index = fuzz::TakeFile(work / "Quest.ind");
    const std::vector<std::uint8_t> records = fuzz::TakeFile(work / "Quest.dat");
    const std::uint32_t lengths[2] = {std::uint32_t(table.size()), std::uint32_t(index.size())};
    std::memcpy(input.data(), lengths, 8);
    input.insert(input.end(), table.begin(), table.end());
    input.insert(input.end(), index.begin(), index.end());
    input.insert(input.end(), records.begin(), records.end());
    std::filesystem::remove_all(work);
    fuzz::WriteSeeds(dir, "quest", input);
    // The data file alone replaced by bytes of no record.
    std::vector<std::uint8_t> noise(input.begin(), input.end() - long(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        noise.push_back(std::uint8_t(i * 151 + 7));
    fuzz::WriteSeeds(dir, "noise", noise);
    return 0;
}

#endif
