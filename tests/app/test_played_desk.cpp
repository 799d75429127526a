// The played tests' desk keeps the time of the game they play: the stamps
// of its keys and the input's reads of them are on the test's clock, which
// moves on by the frame time at each read. A turn key counts for the share
// of the read it was held; timed by the machine's own clock, that share
// changed with how long each read took, and under load the played tour's
// glider, tapped by twice or a tenth of what the pilot meant, missed its
// way in at the garage's door.
#include "PlayedGame.h"

#include "foundation/InputDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace played_desk
{
using apptest::g_Desk;

constexpr std::uint8_t kRightKey = 0xCD, kForwardKey = 0x11;

using PlayedDesk = apptest::CPlayedAppTest;

// Each read comes after a pause of the machine (before the player acts, and
// between the act and the read): a tap of 20 ms in a read of 50 is held for
// 0.4 of it, a key pressed as a read is made not yet, and one let go then
// for the whole read.
TEST_F(PlayedDesk, AKeysShareOfAReadDoesNotHangOnHowLongTheMachineTook)
{
    apptest::CPlayedInput input;
    SInputInit init{nullptr, nullptr, 0};
    ASSERT_TRUE(input.Init(&init));
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    Play({{"the desk's keys, a read each",
           1000,
           [&](int pass)
           {
               if (pass == 1)
               {
                   g_Desk.Key(kRightKey, true, m_uRead - 20);
                   g_Desk.Key(kRightKey, false, m_uRead);
               }
               if (pass == 2) g_Desk.Key(kForwardKey, true);
               if (pass == 4) g_Desk.Key(kForwardKey, false);
               pause();
               return false;
           }}},
         "played_desk_failed.png");
    // Compared once every read is made: a failed expectation ends the
    // play at the next read.
    std::vector<std::pair<float, float>> shares;
    for (int read = 0; read < 6; ++read)
    {
        pause();
        input.Update();
        shares.emplace_back(input.GetDownShare(kRightKey), input.GetDownShare(kForwardKey));
    }
    const std::vector<std::pair<float, float>> expected = {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.0f, 0.0f},
                                                           {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
    // The share is measured from the key's times within the read, not
    // divided out once: equal within a float's rounding.
    ASSERT_EQ(shares.size(), expected.size());
    for (std::size_t i = 0; i < shares.size(); ++i)
    {
        EXPECT_NEAR(shares[i].first, expected[i].first, 1e-5f) << "Right at read " << i;
        EXPECT_NEAR(shares[i].second, expected[i].second, 1e-5f) << "forward at read " << i;
    }
    input.Done();
}

} // namespace played_desk
