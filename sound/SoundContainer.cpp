/*
 * Loads one sound file into a single secondary sound buffer and hands out sound objects that play
 * it. LoadFromFile opens the file with the multimedia reader and looks at its first chunk. A RIFF
 * WAVE file goes through ReadWaveHeader and then CopyWaveData straight into the locked buffer. An
 * Ogg file is closed again and decoded whole by DecodeOggSound, and the resulting vector is copied
 * in. The first object owns the buffer. Duplicate appends duplicates of it up to kMaxObjects, and
 * GetSoundObject and Play reuse the first object that is neither in use nor playing before making
 * a new one.
 */
#include "sound/SoundContainer.h"

#include "foundation/ErrorLog.h"
#include "platform/dsound/Mmio.h"
#include "sound/OggSound.h"
#include "sound/SoundBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Operations that can throw nothing (a buffer call, a field read or set)
// carry no trace name: a name enters the trace only as an exception passes
// through, and none can pass there.

using namespace plat::ds;

namespace
{

// LoadFromFile compares the first chunk id read by MmioDescend with these, so an Ogg file is
// recognised by its first four bytes.
constexpr plat::FourCC kWave = plat::MakeFourCC('W', 'A', 'V', 'E');
constexpr plat::FourCC kFmt = plat::MakeFourCC('f', 'm', 't', ' ');
constexpr plat::FourCC kData = plat::MakeFourCC('d', 'a', 't', 'a');
constexpr plat::FourCC kOggS = plat::MakeFourCC('O', 'g', 'g', 'S');

// The RIFF WAVE header: the PCM format from "fmt " and the "data" chunk,
// whose size is checked against the file before anything is allocated.
bool ReadWaveHeader(plat::MmioHandle h, const plat::MmChunkInfo& riff, const char* path, WaveFormat* format,
                    plat::MmChunkInfo* data)
{
    // Each check below logs one line naming the path and the reason, and returns false.
    auto fail = [path](const char* why)
    {
        g_ErrorLog.LogError("Sound file %s: %s", path, why);
        return false;
    };
    if (riff.fccType != kWave) return fail("a RIFF file that is not WAVE");
    plat::MmChunkInfo fmt;
    fmt.ckid = kFmt;
    if (plat::MmioDescend(h, &fmt, &riff, plat::MMIO_FINDCHUNK) != plat::MMSYSERR_NOERROR)
        return fail("no \"fmt \" chunk");
    // Only the 16-byte PCM part of the format is read. A longer chunk's extra bytes are skipped
    // when ascending, and extraSize is zeroed below so no extra format bytes are claimed.
    if (fmt.cksize < 16) return fail("the \"fmt \" chunk is shorter than 16 bytes");
    *format = WaveFormat();
    if (plat::MmioRead(h, reinterpret_cast<char*>(format), 16) != 16)
        return fail("the \"fmt \" chunk is cut short");
    if (format->formatTag != WAVE_FORMAT_PCM)
    {
        g_ErrorLog.LogError("Sound file %s: format tag %u is not PCM", path, format->formatTag);
        return false;
    }
    format->extraSize = 0;
    // Seeking back to riff.dataOffset + 4 (just past the form type) restarts the search at the
    // first subchunk, so "data" is found whether it comes before or after "fmt ".
    if (plat::MmioAscend(h, &fmt, 0) != plat::MMSYSERR_NOERROR ||
        plat::MmioSeek(h, static_cast<std::int32_t>(riff.dataOffset + 4), SEEK_SET) < 0)
        return fail("cannot seek in the file");
    data->ckid = kData;
    if (plat::MmioDescend(h, data, &riff, plat::MMIO_FINDCHUNK) != plat::MMSYSERR_NOERROR)
        return fail("no \"data\" chunk");
    // The file size comes from a seek to the end. The seek back to the data start then leaves the
    // reader where CopyWaveData begins.
    const std::int32_t fileSize = plat::MmioSeek(h, 0, SEEK_END);
    if (fileSize < 0 || plat::MmioSeek(h, static_cast<std::int32_t>(data->dataOffset), SEEK_SET) < 0)
        return fail("cannot seek in the file");
    // The sum is taken in 64 bits so a huge size cannot wrap. For example, dataOffset 44 plus
    // cksize 0xFFFFFFF0 would wrap to 28 in 32 bits and pass the check.
    if (static_cast<std::uint64_t>(data->dataOffset) + data->cksize > static_cast<std::uint64_t>(fileSize))
        return fail("the \"data\" chunk runs past the end of the file");
    return true;
}

// Copies the data chunk through the file's I/O buffer.
bool CopyWaveData(plat::MmioHandle h, std::uint8_t* out, std::uint32_t size)
{
    // Walks the reader's own I/O buffer: next..endRead holds the unread bytes, and MmioAdvance
    // refills it. A failed refill, or one that yields no bytes, means the file ended early.
    // MmioSetInfo hands the moved pointer back.
    plat::MmioInfo info;
    if (plat::MmioGetInfo(h, &info, 0) != plat::MMSYSERR_NOERROR) return false;
    std::uint32_t copied = 0;
    while (copied < size)
    {
        if (info.next == info.endRead)
        {
            if (plat::MmioAdvance(h, &info, plat::MMIO_READ) != plat::MMSYSERR_NOERROR ||
                info.next == info.endRead)
                return false;
        }
        // With 4096 bytes buffered and 10000 wanted, 4096 are copied and the next pass refills the
        // buffer.
        const std::uint32_t n = std::min(static_cast<std::uint32_t>(info.endRead - info.next), size - copied);
        std::memcpy(out + copied, info.next, n);
        info.next += n;
        copied += n;
    }
    return plat::MmioSetInfo(h, &info, 0) == plat::MMSYSERR_NOERROR;
}

} // namespace

CSoundContainer2::~CSoundContainer2()
{
    // The qualified call runs this class's Unload directly rather than through the virtual table
    // during destruction.
    CSoundContainer2::Unload();
}

CGuidKey CSoundContainer2::GetGUID() const
{
    CGuidKey key;
    MakeGuidKeyConcat(&key, "IGUID_", "ISoundContainer");
    return key;
}

void CSoundContainer2::Init(CSoundBase* manager, bool is3D)
{
    m_pManager = manager;
    m_bIs3D = is3D;
}

bool CSoundContainer2::LoadFromFile(const char* path)
{
    XTRACE("CSoundContainer2::LoadFromFile");
    // A missing manager, device or path fails without a log line. A container that already holds a
    // sound is emptied before the reload.
    if (!m_pManager || !m_pManager->GetDevice() || !path) return false;
    if (m_pFileName || m_nObjectCount > 0) Unload();

    // MMIO_ALLOCBUF gives the handle the I/O buffer that CopyWaveData reads through.
    plat::MmioHandle h = plat::MmioOpen(path, nullptr, plat::MMIO_READ | plat::MMIO_ALLOCBUF);
    if (!h)
    {
        g_ErrorLog.LogError("Sound file %s cannot be opened", path);
        return false;
    }
    plat::MmChunkInfo first;
    WaveFormat format;
    plat::MmChunkInfo data;
    std::vector<std::uint8_t> decoded;
    bool wave = false;
    // Descending with no parent reads the first chunk header of the file.
    if (plat::MmioDescend(h, &first, nullptr, 0) != plat::MMSYSERR_NOERROR)
    {
        plat::MmioClose(h, 0);
        g_ErrorLog.LogError("Sound file %s is too short to be a sound", path);
        return false;
    }
    if (first.ckid == plat::FOURCC_RIFF)
    {
        if (!ReadWaveHeader(h, first, path, &format, &data))
        {
            plat::MmioClose(h, 0);
            return false;
        }
        wave = true;
    }
    else if (first.ckid == kOggS)
    {
        // The handle is closed and nulled so closeWave later does nothing. DecodeOggSound reopens
        // the file by path.
        plat::MmioClose(h, 0);
        h = nullptr;
        if (!DecodeOggSound(path, kDecodeBufferSize, &format, &decoded)) return false;
    }
    else
    {
        plat::MmioClose(h, 0);
        g_ErrorLog.LogError("Sound file %s is neither RIFF WAVE nor Ogg", path);
        return false;
    }
    auto closeWave = [&h]
    {
        if (h) plat::MmioClose(h, 0);
        h = nullptr;
    };

    m_bMono = format.channels == 1;
    // A stereo sound is never treated as 3-D, so no 3-D control flags are requested for it below.
    if (!m_bMono) m_bIs3D = false;
    // The buffer size is the WAV data chunk's size or the count of decoded bytes.
    m_nDataSize = wave ? data.cksize : static_cast<std::uint32_t>(decoded.size());

    BufferDesc desc;
    desc.flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME |
                 (m_pManager->IsHardwareSounds() ? DSBCAPS_LOCDEFER : DSBCAPS_LOCSOFTWARE);
    if (m_bIs3D) desc.flags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
    desc.bufferBytes = m_nDataSize;
    desc.format = &format;
    Buffer* buffer = nullptr;
    const plat::HResult hr = m_pManager->GetDevice()->CreateSoundBuffer(&desc, &buffer);
    // DS_NO_VIRTUALIZATION still yields a buffer and is accepted like DS_OK.
    if (hr != DS_OK && hr != DS_NO_VIRTUALIZATION)
    {
        char name[64] = "unknown result";
        GetDSResultName(hr, name);
        g_ErrorLog.LogError("Sound file %s: no sound buffer for %u bytes of %u-channel %u-bit sound (%s)",
                            path, m_nDataSize, format.channels, format.bitsPerSample, name);
        closeWave();
        m_nDataSize = 0;
        return false;
    }

    void* locked = nullptr;
    std::uint32_t lockedBytes = 0;
    // The whole buffer is locked as one region, since no second pointer is asked for.
    if (plat::Failed(buffer->Lock(0, m_nDataSize, &locked, &lockedBytes, nullptr, nullptr, 0)))
    {
        g_ErrorLog.LogError("Sound file %s: the sound buffer cannot be locked", path);
        buffer->Release();
        closeWave();
        m_nDataSize = 0;
        return false;
    }
    bool copied = true;
    if (wave)
        copied = CopyWaveData(h, static_cast<std::uint8_t*>(locked), lockedBytes);
    else
        std::memcpy(locked, decoded.data(), std::min<std::size_t>(lockedBytes, decoded.size()));
    closeWave();
    // Assigning an empty vector releases the decoded samples' memory, which clear would keep as
    // capacity.
    decoded = std::vector<std::uint8_t>();
    buffer->Unlock(locked, lockedBytes, nullptr, 0);
    // The failure is handled after Unlock, so the buffer is never released while still locked.
    if (!copied)
    {
        g_ErrorLog.LogError("Sound file %s ends inside its data", path);
        buffer->Release();
        m_nDataSize = 0;
        return false;
    }

    // Slot 0 holds the object owning the original buffer, and later slots hold duplicates of it.
    auto* object = new CSoundObject2;
    object->Init(this, buffer);
    m_pObjects[0] = object;
    m_nObjectCount = 1;
    std::free(m_pFileName);
    m_pFileName = strdup(path);
    return true;
}

void CSoundContainer2::Unload()
{
    // The count is zeroed before the deletes, so a count read meanwhile never covers slots being
    // freed.
    const std::int32_t count = m_nObjectCount;
    m_nObjectCount = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        delete m_pObjects[i];
        m_pObjects[i] = nullptr;
    }
    std::free(m_pFileName);
    m_pFileName = nullptr;
    m_nDataSize = 0;
}

CSoundObject2* CSoundContainer2::Duplicate()
{
    // Reading the atomic count once keeps the check and the slot index consistent.
    const std::int32_t count = m_nObjectCount;
    // Returns null when nothing is loaded or all 30 slots are filled.
    if (count == 0 || count >= kMaxObjects || !m_pManager->GetDevice()) return nullptr;
    Buffer* copy = nullptr;
    if (plat::Failed(m_pManager->GetDevice()->DuplicateSoundBuffer(m_pObjects[0]->GetBuffer(), &copy)))
        return nullptr;
    auto* object = new CSoundObject2;
    object->Init(this, copy);
    m_pObjects[count] = object;
    // Published after the slot is filled: the loader may count meanwhile.
    m_nObjectCount = count + 1;
    return object;
}

ISoundObject* CSoundContainer2::GetSoundObject()
{
    XTRACE("CSoundContainer2::GetSoundObject");
    const std::int32_t count = m_nObjectCount;
    if (count == 0) return nullptr;
    // Slots are searched from 0, so the earliest free object is reused first.
    for (std::int32_t i = 0; i < count; ++i)
    {
        CSoundObject2* object = m_pObjects[i];
        if (!object->IsInUse() && !object->IsPlaying())
        {
            object->SetInUse(true);
            object->SetVolume(1.0f);
            return object;
        }
    }
    CSoundObject2* object = Duplicate();
    if (!object) return nullptr;
    object->SetInUse(true);
    object->SetVolume(1.0f);
    return object;
}

void CSoundContainer2::FreeSoundObject(ISoundObject* object)
{
    XTRACE("CSoundContainer2::FreeSoundObject");
    const std::int32_t count = m_nObjectCount;
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Objects are matched by pointer. One not held by this container is ignored.
        if (m_pObjects[i] != object) continue;
        CSoundObject2* o = m_pObjects[i];
        o->SetInUse(false);
        o->Stop();
        o->SetFrequency(0.0f);
        o->SetVolume(1.0f);
        o->SetDistance(m_fMinDistance, m_fMaxDistance);
        o->SetMode(0);
        return;
    }
}

bool CSoundContainer2::Play(bool loop)
{
    XTRACE("CSoundContainer2::Play");
    const std::int32_t count = m_nObjectCount;
    if (count == 0) return false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        CSoundObject2* object = m_pObjects[i];
        // Unlike GetSoundObject, this does not mark the object in use, so it becomes free again
        // once it stops playing.
        if (!object->IsInUse() && !object->IsPlaying()) return object->Play(loop);
    }
    CSoundObject2* object = Duplicate();
    // A failed or refused duplicate makes Play return false.
    return object && object->Play(loop);
}

bool CSoundContainer2::IsPlaying()
{
    const std::int32_t count = m_nObjectCount;
    for (std::int32_t i = 0; i < count; ++i)
        if (m_pObjects[i]->IsPlaying()) return true;
    return false;
}

bool CSoundContainer2::Stop()
{
    const std::int32_t count = m_nObjectCount;
    // An empty container returns false. Stop is called before the && so every object is stopped
    // even after one fails.
    bool all = count > 0;
    for (std::int32_t i = 0; i < count; ++i)
        all = m_pObjects[i]->Stop() && all;
    return all;
}

void CSoundContainer2::SetVolume(float volume)
{
    m_fVolume = volume;
    const std::int32_t count = m_nObjectCount;
    for (std::int32_t i = 0; i < count; ++i)
    {
        CSoundObject2* object = m_pObjects[i];
        object->SetBaseVolume(volume);
        // In-use objects reapply their own volume against the new base, while free ones go back to
        // 1.
        object->SetVolume(object->IsInUse() ? object->GetVolume() : 1.0f);
    }
}

bool CSoundContainer2::SetDistance(float minDistance, float maxDistance)
{
    m_fMinDistance = minDistance;
    m_fMaxDistance = maxDistance;
    bool all = true;
    const std::int32_t count = m_nObjectCount;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Buffer3D* b3 = m_pObjects[i]->GetBuffer3D();
        // Objects without a 3-D buffer are skipped and do not affect the result.
        if (!b3) continue;
        all = plat::Succeeded(b3->SetMinDistance(minDistance, DS3D_DEFERRED)) && all;
        all = plat::Succeeded(b3->SetMaxDistance(maxDistance, DS3D_DEFERRED)) && all;
        // The threshold is 0.1% of the squared minimum distance. For example, a minimum of 10
        // gives 0.1.
        m_pObjects[i]->SetMoveThreshold(minDistance * minDistance * 0.001f);
    }
    return all;
}
