// CPU cost of the sound per second of sound: one streamed music piece, 32
// playing 3-D sources moved every frame through the sound manager, and both
// together, mixed by a loopback device (the mixing is counted too). The
// "cpu_share" counter is process CPU seconds (all threads: the mixer, the
// music's notification thread, the loader) per second of sound.

#include "foundation/ResourceDB.h"
#include "platform/File.h"
#include "platform/dsound/DSound.h"
#include "sound/SoundManager.h"
#include "sound/SoundMusic.h"
#include "sound/SoundWriters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Noise and the sizes of the render buffer use this rate, and so do the loopback device and the
// written sounds.
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrameMs = 20;
constexpr int kSources = 32;

std::vector<std::int16_t> Noise(std::uint32_t frames, std::uint32_t channels, double hz)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * channels);
    // The fixed seed makes every run write the same samples.
    std::uint32_t noise = 99;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        // Linear congruential step; wraps modulo 2^32 through unsigned overflow.
        noise = noise * 1664525u + 1013904223u;
        // The time comes from the frame index i / channels, so both channels of a stereo frame
        // share one sine phase.
        const double t = double(i / channels) / kRate;
        // The sine reaches ±9000 and the shifted noise lies in 0..8191, giving ±4096 once 4096 is
        // taken off, so a sample stays within ±13096 and fits int16_t.
        s[i] =
            static_cast<std::int16_t>(9000.0 * std::sin(6.2831853 * hz * t) + double(noise >> 19) - 4096.0);
    }
    return s;
}

// The data of one run: a temporary working directory with a sound table of
// four mono sounds and a looping music piece of 12 s.
class CScene
{
public:
    CScene(bool music, bool sources)
    {
        m_dir = std::filesystem::temp_directory_path() / "tvx_bench_sound";
        // Clears whatever an earlier run left, so the table and sounds are always freshly written.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_previous = plat::GetCurrentDirectory();
        plat::SetCurrentDirectory(m_dir.c_str());
        plat::ds::CreateLoopbackDevice(kRate, 2, &m_device);
        plat::ds::BufferDesc desc;
        desc.flags =
            plat::ds::DSBCAPS_PRIMARYBUFFER | plat::ds::DSBCAPS_CTRL3D | plat::ds::DSBCAPS_CTRLVOLUME;
        m_device->CreateSoundBuffer(&desc, &m_primary);

        if (sources)
        {
            // The section name written here must match the one passed to InitMngr below.
            std::ofstream("db.ini") << "[\xC7\xE2\xF3\xEA\xE8]\nfilename=snd.ini\n";
            std::ofstream table("snd.ini");
            const plat::ds::WaveFormat mono{plat::ds::WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
            for (int k = 0; k < 4; ++k)
            {
                const std::vector<std::int16_t> s = Noise(kRate * 2, 1, 200.0 + 100.0 * k);
                std::string file = "s";
                file += std::to_string(k);
                file += ".wav";
                WriteWaveFile(file.c_str(), mono, s.data(), static_cast<std::uint32_t>(s.size() * 2));
                table << "[SND_" << k << "]\nFILENAME=" << file << "\n3DSOUND=1\nMINDIST=2\nVOLUME=1.0\n";
            }
            // Closing flushes the table to disk before the resource database reads it.
            table.close();
            // The matching Done in the destructor is keyed on m_ids being non-empty, which holds
            // exactly when this branch ran.
            g_ResourceDB.Init("db.ini", ResourceDBManager::kModeIni);
            m_sounds = std::make_unique<CSoundManager2>();
            m_sounds->InitSnd(m_device, m_primary);
            m_sounds->InitMngr("\xC7\xE2\xF3\xEA\xE8");
            m_sounds->SetLimitSoundSource(kSources);
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            const float front[3] = {0.0f, 0.0f, 1.0f};
            const float top[3] = {0.0f, 1.0f, 0.0f};
            m_sounds->SetListener(origin, front, top);
            for (int k = 0; k < 4; ++k)
                m_sounds->GetResourceForce(k);
            for (int i = 0; i < kSources; ++i)
            {
                // Lays the 32 sources on an 8 x 4 grid: x from -4 to 3, z from 1 to 4, in front of
                // the listener.
                const float at[3] = {float(i % 8) - 4.0f, 0.0f, float(i / 8) + 1.0f};
                // i % 4 spreads the sources evenly over the four sounds, eight each.
                m_ids.push_back(m_sounds->AddSndSrc(i % 4, at));
                m_sounds->PlaySndSrc(m_ids.back(), true, false, false);
            }
        }
        if (music)
        {
            const std::vector<std::int16_t> piece = Noise(kRate * 12, 2, 330.0);
            WriteOggVorbisFile("music.ogg", 2, kRate, piece.data(), kRate * 12, 0.4f, 1);
            m_music = std::make_unique<CSoundMusicOGG>();
            m_music->SetDevice(m_device);
            m_music->SetFileName("music.ogg");
            m_music->Play(true, 0);
        }
    }

    ~CScene()
    {
        // Music and sound manager go first, while the device they were given is still alive.
        m_music.reset();
        m_sounds.reset();
        if (!m_ids.empty()) g_ResourceDB.Done();
        m_primary->Release();
        m_device->Release();
        plat::SetCurrentDirectory(m_previous.c_str());
        std::filesystem::remove_all(m_dir);
    }

    // One second of sound in frames of 20 ms.
    void Second()
    {
        // One 20 ms frame is 44100 * 20 / 1000 = 882 frames; two channels give 1764 floats.
        std::vector<float> out(kRate * kFrameMs / 1000 * 2);
        // 1000 / 20 = 50 frames make one second of sound.
        for (std::uint32_t f = 0; f < 1000 / kFrameMs; ++f)
        {
            if (m_sounds)
            {
                // Kept across calls so the sources keep circling instead of restarting each
                // second.
                ++m_nFrame;
                for (std::size_t i = 0; i < m_ids.size(); ++i)
                {
                    // Each source advances 0.01 rad per frame, offset by its index, along a circle
                    // of radius 4 around (0, 0, 1).
                    const float a = 0.01f * float(m_nFrame + i);
                    const float at[3] = {4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a) + 1.0f};
                    m_sounds->SetPosSndSrc(m_ids[i], at);
                }
                m_sounds->ApplySettings();
            }
            m_device->RenderLoopback(out.data(), kRate * kFrameMs / 1000);
            // Counts frames rendered; it grows by 44100 per Second call and drives how many music
            // blocks WaitForRefill expects.
            m_nRendered += kRate * kFrameMs / 1000;
            WaitForRefill();
        }
    }

private:
    // The loopback device runs faster than real time: the notification
    // thread is given the time a real device would have given it.
    void WaitForRefill()
    {
        if (!m_music) return;
        const std::uint64_t blockFrames = CSoundMusic::kBlockSize / 4;
        // Keeps the music thread two blocks ahead of what has been rendered.
        const std::uint32_t wanted = static_cast<std::uint32_t>(2 + m_nRendered / blockFrames);
        // The deadline bounds the wait so a thread that stops writing cannot hang the benchmark.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_music->GetBlocksWritten() < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    std::filesystem::path m_dir;
    std::string m_previous;
    plat::ds::Device* m_device = nullptr;
    plat::ds::Buffer* m_primary = nullptr;
    std::unique_ptr<CSoundManager2> m_sounds;
    std::unique_ptr<CSoundMusicOGG> m_music;
    std::vector<std::int32_t> m_ids;
    std::uint64_t m_nRendered = 0;
    std::uint32_t m_nFrame = 0;
};

void Run(benchmark::State& state, bool music, bool sources)
{
    CScene scene(music, sources);
    // This first second is outside the clock, so its loading and first blocks are not counted.
    scene.Second(); // settle: loads, first blocks
    // std::clock gives processor time for the whole process, which includes the music and mixer
    // threads, not just this one.
    const std::clock_t start = std::clock();
    for (auto _ : state)
        scene.Second();
    const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
    // Each iteration renders one second of sound, so CPU seconds divided by iterations gives CPU
    // seconds per second of sound.
    state.counters["cpu_share"] = cpu / double(state.iterations());
}

void BM_Music(benchmark::State& state)
{
    Run(state, true, false);
}
void BM_Sources32(benchmark::State& state)
{
    Run(state, false, true);
}
void BM_MusicAndSources32(benchmark::State& state)
{
    Run(state, true, true);
}

// Each case runs at least 3 s, and its time is process CPU time, not wall time.
BENCHMARK(BM_Music)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);
BENCHMARK(BM_Sources32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);
BENCHMARK(BM_MusicAndSources32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
