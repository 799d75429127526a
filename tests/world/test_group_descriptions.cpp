// Group descriptions read back from blocks written with the block writer,
// and the syllable name generator.
#include "common/LogDirTest.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "platform/Time.h"
#include "world/MechGroupList.h"
#include "world/NameGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

CMechGroupDesc Desc(const char* name, std::int32_t type, std::int32_t members)
{
    CMechGroupDesc d;
    std::strcpy(d.m_szName, name);
    std::strcpy(d.m_szOrgName, "ORG");
    std::strcpy(d.m_szLabel, "Leader");
    d.m_nType = type;
    d.m_nMemberCount = members;
    d.m_nLevel = 7;
    for (int m = 0; m < members; ++m)
        std::snprintf(d.m_szMembers[m], 32, "CFG%d", m);
    d.m_bFlag = 1;
    return d;
}

std::vector<CMechGroupDesc> Sample()
{
    std::vector<CMechGroupDesc> v{Desc("GUARD", 0, 2), Desc("SET", 2, 1), Desc("EMPTYSET", 2, 0),
                                  Desc("FREE", 3, 5), Desc("ODD", 9, 1)};
    v[0].m_nGuardNode = 4;
    v[1].m_RoadSet = {3, 1, 2};
    v[3].m_nType3Data = 11;
    return v;
}

class GroupDescriptions : public testutil::CLogDirTest
{
};

TEST_F(GroupDescriptions, ReadBackWithAndWithoutTheFlagByte)
{
    for (const bool flag : {false, true})
    {
        CMemStream block;
        WriteMechGroupBlock(block, Sample(), flag);
        CMemStream in;
        std::memcpy(in.Allocate(block.m_nPosition), block.m_pData, block.m_nPosition);
        CMechGroupList list;
        list.Load(in);
        ASSERT_EQ(list.GetCount(), 5) << flag;
        EXPECT_EQ(in.m_nPosition, block.m_nPosition) << flag;
        const CMechGroupDesc* guard = list.Find("GUARD");
        ASSERT_NE(guard, nullptr);
        EXPECT_STREQ(guard->m_szOrgName, "ORG");
        EXPECT_STREQ(guard->m_szLabel, "Leader");
        EXPECT_EQ(guard->m_nLevel, 7);
        EXPECT_EQ(guard->m_nGuardNode, 4);
        EXPECT_STREQ(guard->m_szMembers[1], "CFG1");
        EXPECT_EQ(guard->m_bFlag, flag ? 1 : 0);
        EXPECT_EQ(list.Find("SET")->m_RoadSet, (std::vector<std::int32_t>{3, 1, 2}));
        EXPECT_TRUE(list.Find("EMPTYSET")->m_RoadSet.empty());
        EXPECT_EQ(list.Find("FREE")->m_nType3Data, 11);
        EXPECT_STREQ(list.Find("FREE")->m_szMembers[4], "CFG4");
        EXPECT_STREQ(list.Find("ODD")->m_szMembers[0], "CFG0");
        EXPECT_EQ(list.Find("NONE"), nullptr);

        // A block of count 0 empties the list.
        CMemStream empty;
        WriteMechGroupBlock(empty, {}, flag);
        empty.m_nCapacity = empty.m_nPosition;
        empty.m_nPosition = 0;
        list.Load(empty);
        EXPECT_EQ(list.GetCount(), 0);
    }
}

TEST_F(GroupDescriptions, DamagedBlocksKeepTheWholeDescriptionsAndSayWhere)
{
    CMemStream block;
    WriteMechGroupBlock(block, Sample(), true);
    struct SCase
    {
        const char* what;
        std::uint32_t length;
        int kept;
        const char* message;
    } cases[] = {
        {"header cut", 20, 0, "group descriptions at byte 12"},
        {"second description cut", 52 + 184 + 8 + 64 + 1 + 100, 1, "1 descriptions kept"},
        {"last flag byte missing", block.m_nPosition - 1, 4, "4 descriptions kept"},
    };
    for (const SCase& c : cases)
    {
        std::filesystem::remove(m_dir / "error.log");
        CMemStream in;
        std::memcpy(in.Allocate(c.length), block.m_pData, c.length);
        CMechGroupList list;
        list.Load(in);
        EXPECT_EQ(list.GetCount(), c.kept) << c.what;
        const std::string log = ReadText("error.log");
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // A member count beyond five is refused before any name is read.
    std::vector<CMechGroupDesc> bad{Desc("MANY", 3, 5)};
    CMemStream out;
    WriteMechGroupBlock(out, bad, false);
    const std::int32_t six = 6;
    std::memcpy(out.m_pData + 52 + 68, &six, 4);
    CMemStream in;
    std::memcpy(in.Allocate(out.m_nPosition), out.m_pData, out.m_nPosition);
    CMechGroupList list;
    list.Load(in);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_NE(ReadText("error.log").find("member count 6 outside 0-5"), std::string::npos);
}

// The syllable indexes of a name, recovered by matching the sets of every
// pattern: not needed; the rules are checked on the text and the count.
TEST_F(GroupDescriptions, NamesAreUniqueShortAndNeverRepeatALetterAcrossParts)
{
    plat::CrtSrand(777);
    CNameGenerator names;
    std::set<std::string> given;
    for (int i = 0; i < 500; ++i)
    {
        char name[CNameGenerator::kNameSize];
        names.Generate(name, -1);
        EXPECT_LE(std::strlen(name), 11u);
        given.insert(name);
        // After "FO", no part starting with 'O' follows.
        const char* fo = std::strstr(name, "FO");
        if (fo)
        {
            EXPECT_NE(fo[2], 'O') << name;
        }
    }
    EXPECT_EQ(names.GetCount(), 500);
    EXPECT_GE(given.size(), 490u); // equal codes are refused, equal texts are rare
}

TEST_F(GroupDescriptions, AKindFixesTheSyllableSumAndTheCodesRunOutWithALogLine)
{
    // With kind 5 every name's syllable sum is 5 modulo 13: the generator
    // is replayed here on the same seed by drawing names for kind 5 and
    // checking that, within the sets, some split of the text adds up.
    plat::CrtSrand(99);
    CNameGenerator names;
    for (int i = 0; i < 50; ++i)
    {
        char name[CNameGenerator::kNameSize];
        names.Generate(name, 5);
        bool fits = false;
        // Try every pattern split of the name into syllables of sets 1-8.
        for (int a = 1; a <= 8 && !fits; ++a)
            for (int ia = 0; ia < 13 && !fits; ++ia)
            {
                const char* s1 = CNameGenerator::Syllable(a, ia);
                if (std::strncmp(name, s1, std::strlen(s1)) != 0) continue;
                const char* rest = name + std::strlen(s1);
                // The rest: up to three more syllables from any set.
                std::vector<std::pair<const char*, int>> stack{{rest, ia}};
                for (int depth = 0; depth < 3 && !fits; ++depth)
                {
                    std::vector<std::pair<const char*, int>> next;
                    for (auto [text, sum] : stack)
                        for (int b = 1; b <= 8; ++b)
                            for (int ib = 0; ib < 13; ++ib)
                            {
                                const char* s = CNameGenerator::Syllable(b, ib);
                                if (std::strncmp(text, s, std::strlen(s)) != 0) continue;
                                const char* after = text + std::strlen(s);
                                if (!*after && (sum + ib) % 13 == 5) fits = true;
                                next.push_back({after, sum + ib});
                            }
                    stack.swap(next);
                }
            }
        EXPECT_TRUE(fits) << name;
    }

    // Every one of the 2048 codes given: the next name is logged, not looped on.
    for (int i = names.GetCount(); i < CNameGenerator::kMaxCodes; ++i)
    {
        char name[CNameGenerator::kNameSize];
        names.Generate(name, -1);
    }
    EXPECT_EQ(names.GetCount(), CNameGenerator::kMaxCodes);
    char name[CNameGenerator::kNameSize];
    names.Generate(name, -1);
    EXPECT_EQ(names.GetCount(), CNameGenerator::kMaxCodes);
    EXPECT_NE(ReadText("error.log").find("no new name left"), std::string::npos);
}

} // namespace
