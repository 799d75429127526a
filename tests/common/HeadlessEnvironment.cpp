// Every test program runs headless, however it is started (ctest, test.sh or
// by hand): SDL's offscreen video, Mesa's software rasteriser and OpenAL's
// null output, unless the caller chose otherwise.
//
// Each test process also gets a runtime directory of its own: the game's
// windows announce themselves there as the one instance of their class, and
// test processes run side by side (ctest -j, several checkouts on one
// machine) must not find each other's windows.
//
// The program's main is here too: it ends with kAllSkipped when every test
// it ran was skipped, so that ctest, which runs a whole suite in one process
// (tests/CMakeLists.txt), counts such a suite as skipped by its exit code.
// gtest's own summary is no sign of that: it prints "[  PASSED  ] 0 tests."
// for a suite whose one test failed as well, and a suite so matched was
// shown as skipped while it failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct SHeadlessEnvironment
{
    SHeadlessEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);

        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "tvx_run_XXXXXX").string();
        if (!error && mkdtemp(pattern.data()))
        {
            m_RuntimeDir = pattern;
            setenv("XDG_RUNTIME_DIR", m_RuntimeDir.c_str(), 1);
        }
    }
    ~SHeadlessEnvironment()
    {
        std::error_code error;
        if (!m_RuntimeDir.empty()) std::filesystem::remove_all(m_RuntimeDir, error);
    }
    SHeadlessEnvironment(const SHeadlessEnvironment&) = delete;
    SHeadlessEnvironment& operator=(const SHeadlessEnvironment&) = delete;

    std::string m_RuntimeDir;
};

const SHeadlessEnvironment s_HeadlessEnvironment;

} // namespace

// Also in tests/CMakeLists.txt (SKIP_RETURN_CODE).
constexpr int kAllSkipped = 77;

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return kAllSkipped;
    return result;
}
