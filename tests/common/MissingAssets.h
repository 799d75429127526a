// The missing-asset check of a test that drives the real application over
// the sample tree: every text key, picture, texture, model, sound, music
// and video the game asked for by name and the tree lacks.
//
//     testutil::ForgetMissingAssets();          // before the application starts
//     ... drive the application ...
//     EXPECT_EQ(testutil::UnexpectedMissingAssets(), std::vector<std::string>{});
//
// The engine writes the same list into debug.log ("Missing asset: <kind>
// <name>", AssetMisses.h); MissingAssetsInLog reads it back from a log of a
// game run outside the test process.
#pragma once

#include "foundation/AssetMisses.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace testutil
{

// A miss the sample has for a reason: "<kind> <name>" and why.
struct SSampleLack
{
    const char* miss;
    const char* reason;
};

// What the sample is known to lack, each with its reason (the closure test,
// tests/app/test_sample_closure.cpp, fails on a miss not named here and on
// an entry the sample no longer lacks).
inline const std::vector<SSampleLack> kSampleLacks = {};

inline void ForgetMissingAssets()
{
    ClearMissingAssets();
}

// "<kind> <name>" of each miss since ForgetMissingAssets, first miss first.
inline std::vector<std::string> MissingAssets()
{
    return GetMissingAssets();
}

// The misses since ForgetMissingAssets that kSampleLacks does not name.
inline std::vector<std::string> UnexpectedMissingAssets()
{
    std::vector<std::string> unexpected;
    for (const std::string& miss : GetMissingAssets())
        if (std::none_of(kSampleLacks.begin(), kSampleLacks.end(),
                         [&miss](const SSampleLack& lack) { return miss == lack.miss; }))
            unexpected.push_back(miss);
    return unexpected;
}

inline std::vector<std::string> MissingAssetsInLog(const std::string& debugLog)
{
    static constexpr char kMark[] = "Missing asset: ";
    std::vector<std::string> misses;
    std::istringstream lines(debugLog);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t at = line.find(kMark); at != std::string::npos)
            misses.push_back(line.substr(at + sizeof(kMark) - 1));
    return misses;
}

} // namespace testutil
