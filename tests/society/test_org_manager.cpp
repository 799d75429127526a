// Relations between organisations: starting values, the lower triangle,
// politics with and without spread, relaxing towards the standard, and the
// ORGREL stream with its refused forms.
#include "tests/common/DataTree.h"
#include "tests/society/TradeTables.h"

#include "foundation/MemStream.h"
#include "foundation/Random.h"
#include "foundation/StreamReader.h"
#include "society/OrgManager.h"
#include "society/Organization.h"

#include <cmath>
#include <memory>

namespace
{
// Indices of the four organisations in the test table, in the order ORG_FREE, ORG_PLAYER, CLAN_A,
// CLAN_B, which the three-entry table in the stream test also assumes; relations and the m_Current
// cells are addressed by them.
enum
{
    FREE,
    PLAYER,
    CLAN_A,
    CLAN_B
};

class OrgManager : public testutil::CDataTreeTest
{
protected:
    // Fills the manager from the shared test table and seeds g_Random, so any draws made while a
    // test runs repeat from run to run.
    void SetUp() override
    {
        tradetest::SetOrgTable(m_Orgs);
        g_Random.SetState(4242);
    }
    // Turns a written stream into one to read: the capacity shrinks to what was written and the
    // position goes back to the start, so the reader sees exactly the saved bytes and no more.
    void Reload(CMemStream& s)
    {
        s.m_nCapacity = s.m_nPosition;
        s.m_nPosition = 0;
    }
    COrgManager m_Orgs;
};
} // namespace

TEST_F(OrgManager, StartingRelationsLieInTheirRangesAndAreSymmetric)
{
    m_Orgs.InitRelations();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (bool standard : {false, true})
            {
                const float r = m_Orgs.GetRelation(i, j, standard);
                EXPECT_EQ(r, m_Orgs.GetRelation(j, i, standard));
                // The diagonal is 1, pairs with the free organisation start in [-0.25, -0.15), and
                // the other pairs start in [-0.45, -0.35), for both current and standard values.
                if (i == j)
                    EXPECT_EQ(r, 1.0f);
                else if (i == FREE || j == FREE)
                    EXPECT_TRUE(r >= -0.25f && r < -0.15f) << i << "," << j << " " << r;
                else
                    EXPECT_TRUE(r >= -0.45f && r < -0.35f) << i << "," << j << " " << r;
            }
    // An index of -1 reads as neutral rather than failing.
    EXPECT_EQ(m_Orgs.GetRelation(-1, CLAN_A, false), 0.0f);
    EXPECT_EQ(m_Orgs.GetRelation(CLAN_A, -1, true), 0.0f);
    // m_Current is a row-major 4 by 4 array, so CLAN_A, CLAN_B is cell 4 x 2 + 3 = 11 and the
    // stored CLAN_B, CLAN_A cell is 14. The untouched upper cell is kept to compare after the
    // write.
    const float upper = m_Orgs.m_Current[4 * CLAN_A + CLAN_B];
    // With the last flag false, the standard relation keeps its old value, as the check below
    // shows.
    m_Orgs.SetRelation(CLAN_A, CLAN_B, 0.3f, true, false);
    EXPECT_FLOAT_EQ(m_Orgs.GetRelation(CLAN_B, CLAN_A, false), 0.3f);
    // Kept in the lower triangle only: row max(i, j), column min(i, j).
    EXPECT_EQ(m_Orgs.m_Current[4 * CLAN_B + CLAN_A], 0.3f);
    EXPECT_EQ(m_Orgs.m_Current[4 * CLAN_A + CLAN_B], upper);
    EXPECT_NE(m_Orgs.GetRelation(CLAN_B, CLAN_A, true), 0.3f);
    // A value beyond -1 .. 1 is kept as given; a NaN counts as neutral.
    m_Orgs.SetRelation(CLAN_A, CLAN_B, 7.0f, true, true);
    EXPECT_EQ(m_Orgs.GetRelation(CLAN_B, CLAN_A, true), 7.0f);
    m_Orgs.SetRelation(CLAN_A, CLAN_B, std::nanf(""), true, true);
    EXPECT_EQ(m_Orgs.GetRelation(CLAN_B, CLAN_A, false), 0.0f);
    EXPECT_EQ(m_Orgs.GetRelation(CLAN_B, CLAN_A, true), 0.0f);
    // A -1 index passed to SetRelation only has to return; nothing after it depends on it.
    m_Orgs.SetRelation(-1, CLAN_B, 0.5f, true, true);
    // An unknown name yields nullptr. A known one yields an organisation whose index and record
    // match the manager's table.
    EXPECT_EQ(m_Orgs.CreateOrganization("NOBODY"), nullptr);
    std::unique_ptr<COrganization> org(m_Orgs.CreateOrganization("CLAN_B"));
    ASSERT_NE(org, nullptr);
    EXPECT_EQ(org->GetIndex(), CLAN_B);
    EXPECT_EQ(org->m_pRecord, m_Orgs.GetRecord(CLAN_B));
}

TEST_F(OrgManager, PoliticsSpreadToThirdPartiesByTheChangeSize)
{
    for (float change : {0.04f, 0.05f, -0.1f})
    {
        m_Orgs.InitRelations();
        const std::vector<float> standard = m_Orgs.m_Standard;
        // Changes below 0.05 in size spread with 0.005 and larger ones with 0.5. For -0.1,
        // CLAN_B's relation with k moves by before[k][CLAN_A] x 1.5 x 0.5 x -0.1; with a before of
        // -0.2 that is +0.015.
        const float factor = std::fabs(change) < 0.05f ? 0.005f : 0.5f;
        float before[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                before[i][j] = m_Orgs.GetRelation(i, j, false);
        // CLAN_A (volatility 0.5) is i, CLAN_B (2) is j.
        m_Orgs.ChangePolitic(CLAN_A, CLAN_B, change, true);
        // The direct pair moves by 1.25 times the change. For example, 0.04 adds 0.05.
        EXPECT_NEAR(m_Orgs.GetRelation(CLAN_A, CLAN_B, false), before[CLAN_A][CLAN_B] + 1.25f * change, 1e-6f);
        for (int k : {FREE, PLAYER})
            EXPECT_NEAR(m_Orgs.GetRelation(CLAN_B, k, false),
                        before[CLAN_B][k] + before[k][CLAN_A] * 1.5f * factor * change, 1e-6f)
                << change << " k " << k;
        // A pair that involves neither party stays exactly as it was.
        EXPECT_EQ(m_Orgs.GetRelation(FREE, PLAYER, false), before[FREE][PLAYER]);
        EXPECT_EQ(m_Orgs.m_Standard, standard); // only current relations move
    }
    m_Orgs.SetRelation(CLAN_A, CLAN_B, -0.99f, true, false);
    m_Orgs.ChangePolitic(CLAN_A, CLAN_B, -1.0f, false);
    // -0.99 plus 1.25 x -1.0 gives -2.24, which is kept as is.
    EXPECT_FLOAT_EQ(m_Orgs.GetRelation(CLAN_A, CLAN_B, false), -0.99f - 1.25f) << "no floor at -1";
}

TEST_F(OrgManager, RelaxingShrinksTheDistanceToTheStandardByG)
{
    m_Orgs.InitRelations();
    // The current value is set 0.6 above the standard. One RelaxRelations(1.0) leaves about 0.374
    // of that distance, so the gap shrinks by a factor of roughly 0.62.
    const float s = m_Orgs.GetRelation(CLAN_A, PLAYER, true);
    m_Orgs.SetRelation(CLAN_A, PLAYER, s + 0.6f, true, false);
    m_Orgs.RelaxRelations(1.0f);
    EXPECT_NEAR(m_Orgs.GetRelation(CLAN_A, PLAYER, false) - s, 0.374f, 0.001f);
    // A pair that was not moved away from its standard reads equal to it after relaxing.
    EXPECT_EQ(m_Orgs.GetRelation(CLAN_B, PLAYER, false), m_Orgs.GetRelation(CLAN_B, PLAYER, true));
}

TEST_F(OrgManager, TheStreamRoundTripsAndRefusesWhatItCannotPlace)
{
    m_Orgs.InitRelations();
    m_Orgs.ChangePolitic(CLAN_A, PLAYER, -0.1f, true);
    // One of clan B's killed by one of its own: its relation with itself
    // moves, and the save keeps it.
    m_Orgs.ChangePolitic(CLAN_B, CLAN_B, -0.1f, true);
    // The self-relation must be below 1 here, so that the round trip shows the diagonal is saved
    // too.
    ASSERT_LT(m_Orgs.GetRelation(CLAN_B, CLAN_B, false), 1.0f);
    CMemStream s;
    m_Orgs.SaveToStream(s);
    // The stream is a 4-byte version word and then two 4 by 4 float matrices: 4 + 2 x 16 x 4 = 132
    // bytes.
    EXPECT_EQ(s.m_nPosition, 4u + 2u * 16u * 4u);
    Reload(s);
    COrgManager back;
    tradetest::SetOrgTable(back);
    back.LoadFromStream(s);
    EXPECT_EQ(back.m_Standard, m_Orgs.m_Standard);
    EXPECT_EQ(back.m_Current, m_Orgs.m_Current);

    // A table of three takes the pairs both have, and says so.
    COrgManager three;
    // A three-organisation table reading a four-organisation stream keeps the pairs both share and
    // its own diagonal of 1, and logs the mismatch.
    three.SetTable({"ORG_FREE", "ORG_PLAYER", "CLAN_A"}, {});
    // Only the position is rewound. The capacity is still the 132 bytes that Reload set.
    s.m_nPosition = 0;
    three.LoadFromStream(s);
    EXPECT_EQ(three.GetRelation(CLAN_A, PLAYER, false), m_Orgs.GetRelation(CLAN_A, PLAYER, false));
    EXPECT_EQ(three.GetRelation(CLAN_A, CLAN_A, false), 1.0f);
    EXPECT_NE(Tree().ErrorLog().find("4 organisations saved, 3 in the table"), std::string::npos);

    // Another version word is said, and the relations are read all the same.
    {
        // The saved bytes are copied and their first 4 bytes are overwritten with the version word
        // 255. The load logs a version error but still reads both matrices.
        CMemStream other;
        std::uint8_t* b = other.Allocate(s.m_nCapacity);
        std::memcpy(b, s.m_pData, s.m_nCapacity);
        const std::uint32_t version = 255;
        std::memcpy(b, &version, 4);
        COrgManager read;
        tradetest::SetOrgTable(read);
        read.LoadFromStream(other);
        EXPECT_EQ(read.m_Current, m_Orgs.m_Current);
        EXPECT_NE(Tree().ErrorLog().find("COrgManager::LoadFromStream version error"), std::string::npos);
    }

    // Each case gives a prefix length of the saved stream, a version word to write over its start,
    // and a phrase that the thrown CStreamError must contain.
    struct SCase
    {
        const char* what;
        std::uint32_t version;
        std::uint32_t length;
        const char* reason;
    } cases[] = {
        {"short", 256, 4 + 100, "not two square matrices"},
        {"no version", 256, 2, "4 bytes wanted"},
    };
    for (const SCase& c : cases)
    {
        CMemStream bad;
        std::uint8_t* b = bad.Allocate(c.length);
        std::memcpy(b, s.m_pData, c.length);
        // A 2-byte prefix cannot hold a version word, so it is left as copied.
        if (c.length >= 4) std::memcpy(b, &c.version, 4);
        COrgManager kept;
        tradetest::SetOrgTable(kept);
        // A preset relation shows whether a refused load changed anything.
        kept.SetRelation(CLAN_A, CLAN_B, 0.25f, true, true);
        std::string why;
        try
        {
            kept.LoadFromStream(bad);
        }
        catch (const CStreamError& e)
        {
            why = e.what();
        }
        // After a refused stream, the earlier relation is still there: nothing was half-read into
        // the manager.
        EXPECT_EQ(kept.GetRelation(CLAN_A, CLAN_B, false), 0.25f) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}
