/*
 * Keeps the location's environment records and turns them, frame by frame, into the current look
 * of the world: a working record (m_Work) blended between the current, next and previous record,
 * plus the sun and moon directions, device lights, glare and shadow weights. Load fills the
 * records and turns their texture names into ids. StartGame or SetEnvironment then make one record
 * current. Run advances the clock, draws the next record two hours before each switch hour, blends
 * towards it and switches at 5, 13 and 21. SetEnvironment and Run share the indices m_iCurrent,
 * m_iNext and m_iPrevious, and Stored falls back to m_Work for any index without a record.
 */
#include "location/Environment.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/Name32.h"
#include "foundation/PakFileSystem.h"
#include "foundation/Random.h"
#include "foundation/Settings.h"
#include "graphics/ModelManager.h"
#include "graphics/TextureManager.h"
#include "location/EnvFX.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "platform/Time.h"
#include "sound/SoundManager.h"
#include "world/Camera.h"
#include "world/GameWorldState.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

// The single environment; its constructor touches only the default record and the program's
// generator.
CEnvironment g_Environment;

namespace
{
using namespace plat::d3d;

constexpr float kPi = 3.14159265358979f;

// Turns a record's 32-byte name field into a texture id. The copy is forced to end at byte 32, so
// a field that fills all 32 bytes still gets a NUL. With no texture manager, every name gives -1.
std::int32_t FindTexture(const char* field)
{
    char name[33];
    CopyName(name, field);
    name[32] = 0;
    return g_pTextureManager ? g_pTextureManager->FindName(name) : -1;
}

// Run scrolls a layer by changing m[2][0] and m[2][1] of this matrix.
CMatrix ScaleMatrix(float u, float v)
{
    CMatrix m(1.0f);
    m.m[0][0] = u;
    m.m[1][1] = v;
    return m;
}

// Gives one 8-bit channel of an ARGB colour as 0..1: for 0xFF8040 with shift 8, the byte 0x80
// gives about 0.502.
float Channel(std::uint32_t c, int shift)
{
    return float((c >> shift) & 0xFF) / 255.0f;
}

// The crossing of hour h by a step from t0 to t1.
bool Crosses(float t0, float t1, float h)
{
    // The range is half-open: a step that starts on h counts and one that ends on it does not, so
    // consecutive steps meet an hour once. A zero step, as in Run(0), crosses nothing.
    return t0 <= h && h < t1;
}
} // namespace

// memcpy copies the bytes without regard to the packed struct's alignment.
std::int32_t SEnvRecord::TextureId(const char field[32])
{
    std::int32_t id;
    std::memcpy(&id, field, 4);
    return id;
}

void SEnvRecord::SetTextureId(char field[32], std::int32_t id)
{
    std::memcpy(field, &id, 4);
}

SEnvRecord MakeDefaultEnvRecord()
{
    SEnvRecord r{};
    r.skyColor = 0xFF002080;
    r.fogToSun = 0x808080;
    r.fogFromSun = 0x202020;
    r.fogStart = 100.0f;
    r.fogEnd = 1000.0f;
    r.fogDensity = 0.001f;
    r.cloudScale1 = r.cloudScale2 = 1.0f;
    r.cloudScroll1[0] = 1.0f;
    r.cloudScroll1[1] = 1.0f;
    r.cloudScroll2[0] = -1.0f;
    r.cloudScroll2[1] = 1.0f;
    // Texture ids, not names: a record that was never loaded names none.
    for (int offset : CEnvironment::kTextureFields)
        SEnvRecord::SetTextureId(reinterpret_cast<char*>(r.bytes + offset), -1);
    return r;
}

// The working record starts as the default, so the sky colour and fog exist before any Load. Draws
// go to the program's generator until SetRandom is called.
CEnvironment::CEnvironment() : m_Work(MakeDefaultEnvRecord()), m_pRandom(&g_Random) {}

CEnvironment::~CEnvironment()
{
    // The global outlives the sound manager and the device at exit: only
    // what the environment owns itself goes here.
    m_pEffect.reset();
    m_HorizonFace.ReleaseMeshes();
}

void CEnvironment::SetRandom(CRandom* random)
{
    // A null generator falls back to the program's own, so m_pRandom is never null.
    m_pRandom = random ? random : &g_Random;
}

const SEnvRecord& CEnvironment::Stored(int i) const
{
    // Index -1, or any index out of range, yields the working record, so the blends need no check
    // for a missing next or previous record.
    const SEnvRecord* r = GetRecord(i);
    return r ? *r : m_Work;
}

void CEnvironment::Load(std::uint32_t bodySize)
{
    XTRACE("CEnvironment::Load");
    CPakFileSystem& files = GetPakFileSystem();
    SEnvSectionHeader header{};
    if (bodySize < sizeof(header))
        throw std::runtime_error("environment section of " + std::to_string(bodySize) +
                                 " bytes is shorter than its 164-byte header");
    if (files.ReadBytes(&header, sizeof(header)) != sizeof(header))
        throw std::runtime_error("environment header cut short");
    // The count comes from the file: it must fit the section it came in.
    const std::uint64_t need =
        sizeof(header) + std::uint64_t(header.count < 0 ? 0 : header.count) * sizeof(SEnvRecord);
    if (header.count < 0 || need != bodySize)
        throw std::runtime_error("environment count " + std::to_string(header.count) + " needs " +
                                 std::to_string(need) + " bytes, the section has " +
                                 std::to_string(bodySize));
    std::vector<SEnvRecord> records(std::size_t(header.count));
    const std::uint32_t bytes = std::uint32_t(records.size() * sizeof(SEnvRecord));
    // With count 0 nothing is read and the record list ends up empty.
    if (bytes && files.ReadBytes(records.data(), bytes) != bytes)
        throw std::runtime_error("environment records cut short");
    for (SEnvRecord& record : records)
    {
        // Each name field is rewritten in place with its id in its first four bytes; a name the
        // manager lacks gives -1.
        for (int offset : kTextureFields)
        {
            char* field = reinterpret_cast<char*>(record.bytes + offset);
            SEnvRecord::SetTextureId(field, FindTexture(field));
        }
    }
    // The name's last byte is forced to NUL before the lookup.
    header.horizonModel[sizeof(header.horizonModel) - 1] = 0;
    m_iHorizonModel = g_pModelManager ? g_pModelManager->FindName(header.horizonModel) : -1;
    m_fUpperLimit = header.upperLimit;
    m_fDeathHeight = header.deathHeight;
    // Members change only after every read and check has passed, so a throw above leaves the
    // previous records and limits in place.
    m_Records = std::move(records);
}

void CEnvironment::AllocRecords(int n)
{
    // A negative n gives an empty list. Every record is zeroed, texture fields included, so their
    // ids read 0, not -1.
    m_Records.assign(std::size_t(std::max(n, 0)), SEnvRecord{});
}

void CEnvironment::StartGame()
{
    m_bFrozen = false;
    // The last record becomes current without the immediate path. With no records, the indices
    // stay as they are.
    if (GetCount() > 0) SetEnvironment(GetCount() - 1, false);
    // Both clocks start at 10, inside the day span between the 5 and 13 switches.
    m_fTime = m_fMoonTime = 10.0f;
}

void CEnvironment::SetEnvironment(int n, bool immediate)
{
    XTRACE("CEnvironment::SetEnvironment");
    // -1 is allowed and means no current record; any other index without a record is logged and
    // changes nothing.
    if (n != -1 && !GetRecord(n))
    {
        g_ErrorLog.LogError("Environment record %d of %d asked for; the environment stays", n, GetCount());
        return;
    }
    // The outgoing record is copied into m_Previous, so its rain flag stays readable below.
    m_iPrevious = m_iCurrent;
    m_bHavePrevious = GetRecord(m_iPrevious) != nullptr;
    if (m_bHavePrevious) m_Previous = m_Records[std::size_t(m_iPrevious)];
    m_iCurrent = n;
    if (n == -1) return;

    m_Work = m_Records[std::size_t(n)];
    m_iSkyA = SEnvRecord::TextureId(m_Work.sky);
    m_fSkyBlend = 0.0f;
    // The file's alpha is ignored: the sky colour is always opaque.
    m_uSkyColor = m_Work.skyColor | 0xFF000000u;
    if (n != m_iNext)
    {
        // A record chosen directly starts its cloud layers unscrolled, at its own scales.
        m_mCloud[0] = ScaleMatrix(m_Work.cloudScale1, m_Work.cloudScale1);
        m_mCloud[1] = ScaleMatrix(m_Work.cloudScale2, m_Work.cloudScale2);
    }
    else
    {
        // The record faded in with these: keep their scroll.
        m_mCloud[0] = m_mNextCloud[0];
        m_mCloud[1] = m_mNextCloud[1];
    }

    if (immediate)
    {
        // Run(0) refreshes lights and blends without moving the clock. Because a zero step crosses
        // no switch hour, it cannot call back into SetEnvironment.
        Run(0.0f);
        // A night record shown during 5..21 jumps the clock to midnight, and a day record shown
        // outside that range jumps it to 14:00. m_bChanging is cleared so no fade runs from an
        // earlier draw.
        if (m_Work.night && m_fTime > 5.0f && m_fTime < 21.0f)
        {
            m_fTime = 0.0f;
            m_bChanging = false;
        }
        else if (!m_Work.night && (m_fTime > 21.0f || m_fTime < 5.0f))
        {
            m_fTime = 14.0f;
            m_bChanging = false;
        }
    }
    else
    {
        // A normal switch consumes the drawn record; another is drawn before the following switch
        // hour.
        m_iNext = -1;
        m_bChanging = false;
    }

    m_pEffect.reset();
    // Only one effect is made: with several bits set, rain wins over snow and snow over storm.
    if (m_Work.weather & 1)
        m_pEffect = std::make_unique<CEnvFXRain>();
    else if (m_Work.weather & 2)
        m_pEffect = std::make_unique<CEnvFXSnow>();
    else if (m_Work.weather & 4)
        m_pEffect = std::make_unique<CEnvFXStorm>();

    m_bRaining = (m_Work.weather & 1) != 0;
    m_bWasRaining = m_bHavePrevious && (m_Previous.weather & 1) != 0;
    // The loop starts only when rain begins, meaning the new record rains and the previous one did
    // not. The sound source is made once and then reused.
    if (g_pSoundManager && m_bRaining != m_bWasRaining && m_bRaining)
    {
        const float zero[3] = {};
        if (m_iRainSource == -1) m_iRainSource = g_pSoundManager->AddSndSrc(m_iRainSound, zero);
        g_pSoundManager->PlaySndSrc(m_iRainSource, true, false, false);
    }

    if (m_pEffect)
    {
        m_pEffect->Init(m_Work.weatherIntensity);
        // SetFull puts the effect at full strength at once.
        if (immediate) m_pEffect->SetFull();
    }
    UpdatePhase();
    PickWeatherWindow();
}

void CEnvironment::UpdatePhase()
{
    // Phase runs from 0 to 1 over each 8-hour span that starts at a switch hour. For example, 9:00
    // gives 0.5 and 23:00 gives 0.25, while 2:00 continues the span begun at 21 with (2 + 3) / 8 =
    // 0.625.
    const float t = m_fTime;
    if (t <= 5.0f)
        m_fPhase = (t + 3.0f) * 0.125f;
    else if (t <= 13.0f)
        m_fPhase = (t - 5.0f) * 0.125f;
    else if (t <= 21.0f)
        m_fPhase = (t - 13.0f) * 0.125f;
    else
        m_fPhase = (t - 21.0f) * 0.125f;
}

int CEnvironment::PickNextEnvironment(std::uint8_t night)
{
    // Only records of the requested kind count, and their weights sum to the range of the draw.
    float sum = 0.0f;
    for (const SEnvRecord& r : m_Records)
        if (r.night == night) sum += r.weight;
    const int count = GetCount();
    if (count < 1 || sum == 0.0f)
    {
        // No candidate of the kind: the clock stops with the sky it has.
        m_iCurrent = -1;
        m_bFrozen = true;
        m_bChanging = false;
        // A zero sum with records present still returns 0, which Run stores as the next index. The
        // current index of -1 and m_bFrozen then stop further blends.
        return count > 0 ? 0 : -1;
    }
    // r lies in [0, 0.999 × sum] in thousandths. The loop subtracts each candidate's weight until
    // one covers what is left. Example: with weights 2 and 3 and rand 700, r = 3.5; 2 < 3.5 leaves
    // 1.5, and then 3 ≥ 1.5 picks the second record.
    float r = float(plat::CrtRand() % 1000) * 0.001f * sum;
    for (int i = 0; i < count; ++i)
    {
        const SEnvRecord& record = m_Records[std::size_t(i)];
        if (record.night != night) continue;
        // The small tolerance lets the last candidate win when rounding leaves r a hair above its
        // weight.
        if (record.weight + 1e-6f >= r)
        {
            // The drawn record's cloud matrices start unscrolled. Run scrolls them while the
            // change runs, and SetEnvironment adopts them at the switch.
            m_mNextCloud[0] = ScaleMatrix(record.cloudScale1, record.cloudScale1);
            m_mNextCloud[1] = ScaleMatrix(record.cloudScale2, record.cloudScale2);
            return i;
        }
        r -= record.weight;
    }
    g_ErrorLog.LogError("\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xF0\xE8 \xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE8\xE8 "
                        "\xE2\xE5\xF0\xEE\xFF\xF2\xED\xEE\xF1\xF2\xE8 \xEF\xEE\xFF\xE2\xEB\xE5\xED\xE8\xFF "
                        "\xEF\xEE\xE3\xEE\xE4\xFB");
    // Falling through returns the first record, whatever its kind.
    return 0;
}

void CEnvironment::BlendWeather()
{
    // k is the next record's share: 0 keeps the current values. Fog distances, density and wind
    // are interpolated linearly, while ambient and sun colour go through BlendColorRGB.
    const float k = m_fChange;
    const SEnvRecord& next = Stored(m_iNext);
    const SEnvRecord& cur = Stored(m_iCurrent);
    m_Work.ambient = BlendColorRGB(next.ambient, cur.ambient, k);
    m_Work.sunColor = BlendColorRGB(next.sunColor, cur.sunColor, k);
    m_Work.fogStart = next.fogStart * k + cur.fogStart * (1.0f - k);
    m_Work.fogEnd = next.fogEnd * k + cur.fogEnd * (1.0f - k);
    m_Work.fogDensity = next.fogDensity * k + cur.fogDensity * (1.0f - k);
    for (int i = 0; i < 3; ++i)
        m_Work.wind[i] = next.wind[i] * k + cur.wind[i] * (1.0f - k);
}

void CEnvironment::PickWeatherWindow()
{
    // Without an effect, the window is left as it is.
    if (!m_pEffect) return;
    // The record's window values are drawn (keeping the generator's
    // sequence) but the window used is the whole phase.
    (void)m_pRandom->Random(m_Work.weatherLength);
    (void)m_pRandom->Random(m_Work.weatherSpread);
    m_fWindowStart = 0.0f;
    m_fWindowLength = 1000.0f;
}

void CEnvironment::BlendSky(float t)
{
    const SEnvRecord& work = m_Work;
    const SEnvRecord& cur = Stored(m_iCurrent);
    const SEnvRecord& next = Stored(m_iNext);
    const SEnvRecord& prev = Stored(m_iPrevious);
    // Which blend of the table the hour falls in.
    enum
    {
        kSteady,
        kToDawn,
        kToNext,
        kFromPrev,
        kMidday
    } kind = kSteady;
    float f = 0.0f;
    // These ranges give two-hour fades around each morning and evening switch. From 4 to 5, f runs
    // from 0 to 0.5; from 5 to 6 it goes on from 0.5 to 1, because the switch at 5 has made the
    // old record previous. The result is one fade from the dawn sky to the new sky, split at the
    // switch. At 11 to 13 the fade goes straight to the next record's sky.
    if (t >= 2.0f && t < 4.0f)
        kind = kToDawn, f = (t - 2.0f) * 0.5f;
    else if (t >= 4.0f && t < 5.0f)
        kind = kToNext, f = (t - 4.0f) * 0.5f;
    else if (t >= 5.0f && t < 6.0f)
        kind = kFromPrev, f = (t - 4.0f) * 0.5f;
    else if (t >= 11.0f && t < 13.0f)
        kind = kMidday, f = (t - 11.0f) * 0.5f;
    else if (t >= 18.0f && t < 20.0f)
        kind = kToDawn, f = (t - 18.0f) * 0.5f;
    else if (t >= 20.0f && t < 21.0f)
        kind = kToNext, f = (t - 20.0f) * 0.5f;
    else if (t >= 21.0f && t < 22.0f)
        kind = kFromPrev, f = (t - 20.0f) * 0.5f;
    // g is passed to BlendColorRGB, and m_fSkyBlend keeps f beside the two sky textures.
    const float g = 1.0f - f;
    m_fSkyBlend = f;
    switch (kind)
    {
    case kToDawn:
        m_iSkyA = SEnvRecord::TextureId(work.sky);
        m_iSkyB = SEnvRecord::TextureId(work.skyDawn);
        m_uSkyColor = BlendColorRGB(work.skyColor, work.skyColorDawn, g);
        m_Work.fogToSun = BlendColorRGB(cur.fogToSun, cur.fogToSunDawn, g);
        m_Work.fogFromSun = BlendColorRGB(cur.fogFromSun, cur.fogFromSunDawn, g);
        break;
    case kToNext:
        m_iSkyA = SEnvRecord::TextureId(work.skyDawn);
        m_iSkyB = SEnvRecord::TextureId(next.sky);
        m_uSkyColor = BlendColorRGB(work.skyColorDawn, next.skyColor, g);
        m_Work.fogToSun = BlendColorRGB(cur.fogToSunDawn, next.fogToSun, g);
        m_Work.fogFromSun = BlendColorRGB(cur.fogFromSunDawn, next.fogFromSun, g);
        break;
    case kFromPrev:
        m_iSkyA = SEnvRecord::TextureId(prev.skyDawn);
        m_iSkyB = SEnvRecord::TextureId(work.sky);
        m_uSkyColor = BlendColorRGB(prev.skyColorDawn, work.skyColor, g);
        m_Work.fogToSun = BlendColorRGB(prev.fogToSunDawn, cur.fogToSun, g);
        m_Work.fogFromSun = BlendColorRGB(prev.fogFromSunDawn, cur.fogFromSun, g);
        break;
    case kMidday:
        m_iSkyA = SEnvRecord::TextureId(work.sky);
        m_iSkyB = SEnvRecord::TextureId(next.sky);
        m_uSkyColor = BlendColorRGB(work.skyColor, next.skyColor, g);
        m_Work.fogToSun = BlendColorRGB(cur.fogToSun, next.fogToSun, g);
        m_Work.fogFromSun = BlendColorRGB(cur.fogFromSun, next.fogFromSun, g);
        break;
    // Outside every fade, only m_iSkyA is set and m_fSkyBlend is 0, so m_iSkyB keeps its last
    // value.
    case kSteady:
        m_iSkyA = SEnvRecord::TextureId(work.sky);
        m_uSkyColor = work.skyColor;
        m_Work.fogToSun = cur.fogToSun;
        m_Work.fogFromSun = cur.fogFromSun;
        break;
    }
}

void CEnvironment::Run(float seconds)
{
    XTRACE("CEnvironment::Run");
    StartRainLoop();

    // Layers scroll by a hundredth of their record's scroll per second: with scroll (1, 1), 10
    // seconds moves the translation by -0.1 in u and v.
    const float s = seconds * 0.01f;
    m_vWind = CVector{m_Work.wind[0], m_Work.wind[1], m_Work.wind[2]};
    m_mCloud[0].m[2][0] -= s * m_Work.cloudScroll1[0];
    m_mCloud[0].m[2][1] -= s * m_Work.cloudScroll1[1];
    m_mCloud[1].m[2][0] -= s * m_Work.cloudScroll2[0];
    m_mCloud[1].m[2][1] -= s * m_Work.cloudScroll2[1];
    // The drawn record's layers scroll too, so they are already in motion when SetEnvironment
    // adopts them.
    if (const SEnvRecord* next = GetRecord(m_iNext))
    {
        m_mNextCloud[0].m[2][0] -= s * next->cloudScroll1[0];
        m_mNextCloud[0].m[2][1] -= s * next->cloudScroll1[1];
        m_mNextCloud[1].m[2][0] -= s * next->cloudScroll2[0];
        m_mNextCloud[1].m[2][1] -= s * next->cloudScroll2[1];
    }

    // A running clock needs a current record to blend from; without one
    // (a restored state may carry -1) it behaves as frozen.
    if (!m_bFrozen && GetCount() > 1 && m_iCurrent != -1)
    {
        // Missing previous or next indices fall back to record 0, so the blends read a real
        // record.
        if (m_iPrevious == -1) m_iPrevious = 0;
        if (m_iNext == -1) m_iNext = 0;
        const float t0 = m_fTime;
        // One game hour is 120 real seconds, so a day lasts 48 minutes; m_fDays counts in days.
        m_fTime += seconds / 120.0f;
        m_fDays += seconds / 120.0f / 24.0f;
        // The change share is cleared each step and set again below only while a change runs.
        m_fChange = 0.0f;
        const float t1 = m_fTime;
        // Draws happen at 3, 11 and 19, two hours before the switches at 5, 13 and 21, and only
        // the 19 draw picks a night record. The chain handles at most one crossing per step.
        if (Crosses(t0, t1, 3.0f))
            m_bChanging = true, m_iNext = PickNextEnvironment(0);
        else if (Crosses(t0, t1, 5.0f))
            m_bChanging = false, SetEnvironment(m_iNext, false);
        else if (Crosses(t0, t1, 11.0f))
            m_bChanging = true, m_iNext = PickNextEnvironment(0);
        else if (Crosses(t0, t1, 13.0f))
            m_bChanging = false, SetEnvironment(m_iNext, false);
        else if (Crosses(t0, t1, 19.0f))
            m_bChanging = true, m_iNext = PickNextEnvironment(1);
        else if (Crosses(t0, t1, 21.0f))
            m_bChanging = false, SetEnvironment(m_iNext, false);

        // A draw that found no candidate stopped the clock: the last sky
        // stays as it was.
        if (m_iCurrent != -1)
        {
            BlendSky(m_fTime);
            m_uSkyColor |= 0xFF000000u;
            if (m_bChanging)
            {
                // The change share rises over the two hours after a draw, as the fraction of (t -
                // 1) / 2. It is 0 at 3:00, 0.5 at 4:00 and about 0.995 at 4:59; at 12:00, 5.5
                // gives 0.5.
                const float x = (m_fTime - 1.0f) * 0.5f;
                m_fChange = x - std::trunc(x);
                BlendWeather();
            }
        }
        UpdatePhase();
        // The wrap follows UpdatePhase, whose last branch handles hours of 24 and over. The moon
        // clock runs slower, at 162.5 seconds an hour.
        if (m_fTime >= 24.0f) m_fTime -= 24.0f;
        m_fMoonTime += seconds / 162.5f;
        if (m_fMoonTime >= 24.0f) m_fMoonTime -= 24.0f;
    }

    UpdateLights();

    if (m_pEffect)
    {
        const CVector& eye = g_ViewCamera.m_vPosition;
        m_pEffect->SetCenter(eye.x, eye.y, eye.z);
        // The effect runs only while it is active or fading.
        if (m_pEffect->m_nActive != 0 || m_pEffect->m_nFade != 0) m_pEffect->Run(seconds);
        // When phase passes the window's end, an active effect fades out (2), or an inactive one
        // draws a new window. When phase is inside the window, an inactive effect fades in (1).
        // With the 0..1000 window that PickWeatherWindow sets, phase never passes the end, so the
        // effect fades in once phase is above 0.
        if (m_pEffect->m_nFade == 0 && !m_bFrozen)
        {
            if (m_fPhase > m_fWindowStart + m_fWindowLength)
            {
                if (m_pEffect->m_nActive == 0)
                    PickWeatherWindow();
                else
                    m_pEffect->m_nFade = 2;
            }
            else if (m_pEffect->m_nActive == 0 && m_fWindowStart < m_fPhase)
                m_pEffect->m_nFade = 1;
        }
    }

    {
        XTRACE("Sun Light");
        // Glare follows the frame timer, not the seconds given to Run.
        UpdateGlare(g_FrameTimer.GetFrameTime());
    }
    UpdateShadowWeights(m_fTime);
    if (!m_bSoundsPaused)
    {
        XTRACE("ProcSound");
        ProcSound(seconds);
    }
}

void CEnvironment::UpdateGlare(float frameTime)
{
    const CVector eye = g_ViewCamera.m_vPosition;
    // The sun is tested as a unit sphere 30 units from the eye along the sun direction.
    const CVector p = eye + m_vSunDir * 30.0f;
    // Behind the view, or behind a hill or an object on the way to it: the
    // glow and the flare draw without depth test and would show through.
    const float range = float(g_Settings.VisibleRadius) * 10.0f;
    // The terrain ray reaches three quarters of ten times the visible radius, and the object ray
    // half of it. Once one test hides the sun, the rest are skipped.
    bool hidden = !g_ViewCamera.IsSphereVisible(p, 1.0f);
    CVector hit;
    if (!hidden) hidden = g_Location.GetRoughRayIntersection(eye, m_vSunDir, range * 0.75f, &hit);
    if (!hidden)
    {
        // The object the camera follows is left out while it is not shown
        // (the view from its cockpit); shown, it may hide the sun itself.
        const auto* camera = dynamic_cast<const CCamera*>(g_pCameraObject);
        // The follow target takes precedence over the mode target.
        CMMObject* followed = camera ? (camera->m_pFollowTarget ? camera->m_pFollowTarget : camera->m_pModeTarget)
                                     : nullptr;
        CMMObject* ignore = followed && !followed->m_bShown ? followed : nullptr;
        CMMObject* object = nullptr;
        hidden = g_ObjectList.GetRayIntersection(&eye, &m_vSunDir, range * 0.5f, &hit, ignore, &object);
    }
    // When hidden, glare falls by about a factor of 60 per second at any frame rate: a 0.5 s frame
    // divides it by about 7.7. When visible, it climbs 4 per second up to m_fGlareLimit.
    if (hidden)
        m_fGlare = m_fGlare / std::pow(60.0f * (1.0f + std::fabs(m_fGlare) * 1e-10f), frameTime);
    else
        m_fGlare = std::min(m_fGlare + 4.0f * frameTime, m_fGlareLimit);
}

void CEnvironment::UpdateShadowWeights(float t)
{
    // k scales a 4-bit field (0..15) to at most 1. It is full for a sun red channel of 0.5 or
    // more; at 0.125, sqrt(0.25) = 0.5 gives k = 0.5 / 15.
    const float k = std::min(1.0f, std::sqrt(2.0f * std::max(m_fSunStrength, 0.0f))) / 15.0f;
    m_uShadowMask2 = 0;
    m_iShadowShift2 = 0;
    m_fShadowWeight2 = 0.0f;
    // Before 5 and from 19 on, only the first or the last field is used.
    if (t <= 5.0f)
    {
        m_uShadowMask1 = 0xF;
        m_iShadowShift1 = 0;
        m_fShadowWeight1 = k;
        return;
    }
    if (t >= 19.0f)
    {
        m_uShadowMask1 = 0xF0000000u;
        m_iShadowShift1 = 28;
        m_fShadowWeight1 = k;
        return;
    }
    int i = 0;
    // This finds the shadow hours around t. At 9:00, i = 1 (8 to 10) and w = 1 - (9 - 8) / 2 =
    // 0.5, so field 1 (bits 4–7) and field 2 (bits 8–11) weigh half each. A texel thus holds eight
    // 4-bit fields, one per kShadowHours entry.
    while (i < 6 && kShadowHours[i + 1] < t)
        ++i;
    const float w = 1.0f - (t - kShadowHours[i]) / (kShadowHours[i + 1] - kShadowHours[i]);
    m_uShadowMask1 = 0xFu << (4 * i);
    m_iShadowShift1 = 4 * i;
    m_fShadowWeight1 = w * k;
    m_uShadowMask2 = 0xFu << (4 * (i + 1));
    m_iShadowShift2 = 4 * (i + 1);
    m_fShadowWeight2 = (1.0f - w) * k;
}

// At 9:00 with k = 1/15, a texel whose field 1 is 15 and field 2 is 0 gives 15 × 0.5 / 15 = 0.5.
float CEnvironment::GetShadowLevel(std::uint32_t texel) const
{
    if (m_bShadowsOff) return 0.0f;
    return float((texel & m_uShadowMask2) >> m_iShadowShift2) * m_fShadowWeight2 +
           float((texel & m_uShadowMask1) >> m_iShadowShift1) * m_fShadowWeight1;
}

// Sun and moon turn 15 degrees an hour in a plane tipped 45 degrees.
CVector CEnvironment::Orbit(float angle)
{
    const float c = std::cos(11.780972480773926f), sn = std::sin(11.780972480773926f);
    // Before the tilt, angle 0 points along -y and growing angles turn towards +x.
    const float x = std::sin(angle), y = -std::cos(angle), z = 0.0f;
    return CVector{x, c * y + sn * z, -sn * y + c * z};
}

CVector CEnvironment::SunDirection(float hour)
{
    // Lifted, so that the sun stays up longer than it is down.
    CVector sun = Orbit((hour - 0.25f) * kPi / 12.0f);
    // The hour is shifted back a quarter hour and turned π/12 per hour; z is raised by 0.4 before
    // normalising.
    sun.z += 0.4f;
    return Normalize(sun);
}

void CEnvironment::UpdateLights()
{
    // With no current record, the device lights, ambient and the sun and moon directions keep
    // their last values.
    if (m_iCurrent == -1) return;
    Device* device = graph.m_lpDevice;
    if (device) device->SetRenderState(D3DRS_AMBIENT, m_Work.ambient);

    m_vSunDir = SunDirection(m_fTime);
    m_vMoonDir = Orbit(m_fMoonTime * kPi / 12.0f);

    const std::uint32_t sc = m_Work.sunColor;
    const float r = Channel(sc, 16), g = Channel(sc, 8), b = Channel(sc, 0), a = Channel(sc, 24);
    if (device)
    {
        SLight light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {r, g, b, a};
        light.Specular = {2.0f * r, 2.0f * g, 2.0f * b, a};
        light.Direction = {-m_vSunDir.x, -m_vSunDir.y, -m_vSunDir.z};
        device->SetLight(0, &light);
        // A black sun colour turns light 0 off.
        device->LightEnable(0, sc != 0);
    }
    m_fSunColorMax = std::max({r, g, b});
    // The glare limit needs a red channel above 0.25 and peaks at noon; it is 0 from 18:00 to
    // 6:00. Example: red 1 at 16:00 gives 1.5 × 2 × 0.2 = 0.6, while at 12:00 the value 1.8 is
    // clamped to 1.
    m_fGlareLimit = std::clamp((2.0f * r - 0.5f) * (6.0f - std::fabs(12.0f - m_fTime)) * 0.2f, 0.0f, 1.0f);
    m_fSunStrength = r;
    // The ambient's low byte is its blue channel, so brightness is half the sun's red plus the
    // ambient blue, capped at 1.
    m_fSunBrightness = std::min(1.0f, 0.5f * r + float(m_Work.ambient & 0xFF) / 255.0f);

    // A record without a moon texture gives no moon light. While a change runs, the moon colour
    // blends with the next record's by the change share.
    std::uint32_t m = SEnvRecord::TextureId(m_Work.moon) != -1 ? m_Work.moonColor : 0;
    if (m_bChanging)
    {
        const SEnvRecord& next = Stored(m_iNext);
        const std::uint32_t nm = SEnvRecord::TextureId(next.moon) != -1 ? next.moonColor : 0;
        m = BlendColorRGB(m, nm, 1.0f - m_fChange);
    }
    const float z = m_vMoonDir.z;
    if (z < 0.0f)
        m = 0;
    else if (z < 0.1f)
    {
        // Near the horizon the moon light fades out.
        const std::uint32_t n = std::uint32_t(z * 2550.0f);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((m >> shift) & 0xFF) * n / 256) & 0xFF) << shift;
        m = out;
    }
    if (device)
    {
        SLight light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = light.Specular = {Channel(m, 16), Channel(m, 8), Channel(m, 0), Channel(m, 24)};
        light.Direction = {-m_vMoonDir.x, -m_vMoonDir.y, -m_vMoonDir.z};
        device->SetLight(1, &light);
        device->LightEnable(1, m != 0);
    }
}

void CEnvironment::Clear()
{
    // The current and next indices become -1; the previous index and the working record stay.
    m_Records.clear();
    m_iCurrent = m_iNext = -1;
    if (g_pSoundManager)
    {
        // This deletes the rain source and stops the wind and thunder sounds by name; the timers
        // restart from 0 below.
        g_pSoundManager->DeleteSndSrc(&m_iRainSource, true);
        g_pSoundManager->Stop("SND_W_WIND");
        g_pSoundManager->Stop("SND_W_THUNDER");
    }
    m_iRainSource = -1;
    m_fWindTimer = m_fThunderTimer = 0.0f;
    m_bRaining = m_bWasRaining = false;
}
