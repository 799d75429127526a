/*
 * Runs a DirectPlay 8 server for tests: it accepts clients, checks and logs each message they
 * send, and answers the games-list, create-game and game-details requests with replies built from
 * its own list of games. Start creates and hosts the server and Stop tears it down; in between,
 * Handler runs on the library's threads and passes received data to OnReceive. The list of
 * players, the received messages, the games and the next id are shared with the test thread under
 * m_mutex, and m_changed wakes WaitForPlayers and WaitForMessages whenever any of them change.
 * Send calls need a started server and at least one joined player.
 */
#include "tools/nethost/NetTestHost.h"

#include "platform/CodePage.h"
#include "platform/dplay/DPlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace dp = plat::dp;

namespace
{

// docs/network.md, 1.1: {1AD4CA3B-AC68-4D9B-9522-BE59CD485276}.
constexpr dp::Guid kGameGuid = {0x1AD4CA3B, 0xAC68, 0x4D9B, {0x95, 0x22, 0xBE, 0x59, 0xCD, 0x48, 0x52, 0x76}};

// docs/network.md, 2.1 and 2.2.
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kPlayerStateSize = 184;
constexpr std::uint32_t kClockSize = 16;
constexpr std::uint32_t kSessionMessageSize = 120;
constexpr std::uint32_t kGamesListRequestSize = 1804;
constexpr std::uint32_t kDetailsRequestSize = 5644;
constexpr std::uint32_t kRecordSize = 112;
constexpr std::uint32_t kRecordsAt = 12;
constexpr std::uint32_t kNameAt = 9, kNameSize = 67;
constexpr std::uint32_t kMapAt = 76, kMapSize = 32;
constexpr std::uint32_t kRecordTailAt = 108;
constexpr std::uint32_t kDescriptorSize = 164;
constexpr std::uint32_t kDescriptorsAt = 396;
constexpr std::uint32_t kMaxDescriptors = 32;
constexpr std::uint32_t kDescriptorNameAt = 16, kDescriptorNameUnits = 64;
constexpr std::uint32_t kUpdateSizeAt = 24, kUpdateKindAt = 8, kUpdateBaseSize = 40;
// The kind word of an object-update descriptor; any other value makes Classify reject the whole
// message.
constexpr std::uint32_t kAlive = 0x3001, kDead = 0x3002;

// The text of a fixed field, up to its terminator or its end.
std::string FieldText(const std::uint8_t* field, std::size_t size)
{
    // strnlen stops at size when the field has no zero byte, so a full field is returned whole and
    // nothing past it is read.
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

std::uint32_t U32At(const std::uint8_t* data, std::size_t at)
{
    // memcpy reads the word in host byte order at any alignment; the caller must ensure at + 4
    // lies within the buffer.
    std::uint32_t value;
    std::memcpy(&value, data + at, 4);
    return value;
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}

// The exact length of each message a client sends.
std::uint32_t ExpectedSize(std::uint32_t type)
{
    // A result of 0 means the type is not a known fixed-size message, and Classify then tries to
    // read it as object updates.
    switch (type)
    {
    case CNetTestHost::kPlayerState:
        return kPlayerStateSize;
    case CNetTestHost::kOpen:
        return kHeaderSize;
    case CNetTestHost::kClock:
        return kClockSize;
    case CNetTestHost::kExitGame:
    case CNetTestHost::kGameDescriptor:
    case CNetTestHost::kPause:
    case CNetTestHost::kCreateGame:
        return kSessionMessageSize;
    case CNetTestHost::kGamesList:
        return kGamesListRequestSize;
    case CNetTestHost::kGameDetails:
        return kDetailsRequestSize;
    default:
        return 0;
    }
}

std::string Hex(std::uint32_t type)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", type);
    return text;
}

} // namespace

CNetTestHost::CNetTestHost(Log log) : m_log(std::move(log)) {}

CNetTestHost::~CNetTestHost()
{
    Stop();
}

// Calling Stop first releases any server from an earlier Start, so Start can be called again.
// Options are copied under the lock because Handler reads them once the server runs.
bool CNetTestHost::Start(const SOptions& options)
{
    Stop();
    void* object = nullptr;
    if (plat::Failed(dp::CoCreateInstance(dp::CLSID_DirectPlay8Server, nullptr, dp::CLSCTX_INPROC_SERVER,
                                          dp::IID_IDirectPlay8Server, &object)))
        return false;
    m_pServer = static_cast<dp::Server*>(object);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Games = options.games;
        m_iNextPlayerId = options.firstPlayerId;
        m_CreateAnswer = options.createAnswer;
        m_bAnswerTwice = options.answerTwice;
        m_Players.clear();
        m_Received.clear();
    }
    // The device address names the TCP/IP provider, an optional host to bind, and the port as a
    // 4-byte value.
    auto* device = new dp::Address;
    device->SetSP(&dp::CLSID_DP8SP_TCPIP);
    if (!options.bindAddress.empty())
    {
        const std::wstring host = plat::Cp1251ToWide(options.bindAddress);
        device->AddComponent(dp::DPNA_KEY_HOSTNAME, host.c_str(),
                             std::uint32_t((host.size() + 1) * sizeof(wchar_t)), dp::DPNA_DATATYPE_STRING);
    }
    device->AddComponent(dp::DPNA_KEY_PORT, &options.port, 4, dp::DPNA_DATATYPE_DWORD);
    std::wstring name = plat::Cp1251ToWide(options.sessionName);
    dp::ApplicationDesc description;
    description.application = kGameGuid;
    description.sessionName = name.data();
    description.maxPlayers = options.maxPlayers;
    bool ok = plat::Succeeded(m_pServer->Initialize(this, &CNetTestHost::Handler, 0)) &&
              plat::Succeeded(m_pServer->Host(&description, &device, 1, nullptr, nullptr, nullptr, 0));
    // The address is released whether or not Host succeeded, since the server no longer needs it
    // once Host returns.
    device->Release();
    dp::Address* bound = nullptr;
    std::uint32_t count = 1;
    // m_nPort is read back from the address the server actually bound, so the logged port is the
    // real one even when it differs from options.port.
    if (ok && plat::Succeeded(m_pServer->GetLocalHostAddresses(&bound, &count, 0)))
    {
        std::uint32_t size = 4, type = 0;
        bound->GetComponentByName(dp::DPNA_KEY_PORT, &m_nPort, &size, &type);
        bound->Release();
    }
    if (!ok)
    {
        Stop();
        return false;
    }
    if (m_log) m_log("listening on port " + std::to_string(m_nPort));
    return true;
}

void CNetTestHost::Stop()
{
    if (!m_pServer) return;
    // The received messages are kept after Stop so a test can still inspect them; only Start
    // clears them. notify_all wakes any waiter so it checks its condition against the now-empty
    // list of players.
    m_pServer->Close(0);
    m_pServer->Release();
    m_pServer = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Players.clear();
    m_changed.notify_all();
}

int CNetTestHost::GetPlayerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_Players.size());
}

std::vector<CNetTestHost::SReceived> CNetTestHost::GetReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Received;
}

std::vector<CNetTestHost::SReceived> CNetTestHost::GetReceived(std::uint32_t type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SReceived> out;
    for (const SReceived& r : m_Received)
    {
        if (r.type == type) out.push_back(r);
    }
    return out;
}

bool CNetTestHost::WaitForMessages(std::uint32_t type, std::size_t count, int milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count covers every matching message since Start, not only those that arrive during the
    // wait; the result is false if the timeout ends first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&]
                              {
                                  return std::size_t(std::count_if(m_Received.begin(), m_Received.end(),
                                                                   [&](const SReceived& r)
                                                                   { return r.type == type; })) >= count;
                              });
}

bool CNetTestHost::WaitForPlayers(int count, int milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return int(m_Players.size()) >= count; });
}

bool CNetTestHost::SendToClients(const std::vector<std::uint8_t>& message)
{
    std::vector<std::uint32_t> players;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The list is copied so the mutex is not held during the blocking sends, because Handler
        // takes the same mutex on the library's threads.
        players = m_Players;
    }
    if (!m_pServer || players.empty()) return false;
    bool ok = true;
    for (std::uint32_t player : players)
    {
        const dp::BufferDesc buffer{std::uint32_t(message.size()), message.data()};
        // ok is placed last so a failed send does not short-circuit the sends to the remaining
        // players.
        ok = plat::Succeeded(m_pServer->SendTo(player, &buffer, 1, 0, nullptr, nullptr, dp::DPNSEND_SYNC)) &&
             ok;
    }
    return ok;
}

bool CNetTestHost::SendType(std::uint32_t type)
{
    std::vector<std::uint8_t> message(kHeaderSize);
    PutU32(message, 0, type);
    PutU32(message, 4, kHeaderSize);
    return SendToClients(message);
}

bool CNetTestHost::DropFirstClient()
{
    std::uint32_t player = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_Players.empty()) return false;
        // Players are appended in join order, so this is the earliest-joined player still
        // connected.
        player = m_Players.front();
    }
    return m_pServer && plat::Succeeded(m_pServer->DestroyClient(player, nullptr, 0, 0));
}

std::vector<std::uint8_t> CNetTestHost::GamesListReply(const std::vector<SGame>& games)
{
    // For example, two games give 12 + 2 * 112 = 236 bytes. The second record starts at 124, its
    // name at 133, its map at 200 and its tail word at 232. Each record's other bytes stay zero.
    std::vector<std::uint8_t> message(kRecordsAt + games.size() * kRecordSize);
    PutU32(message, 0, kGamesList);
    PutU32(message, 4, std::uint32_t(message.size()));
    PutU32(message, 8, std::uint32_t(games.size()));
    for (std::size_t i = 0; i < games.size(); ++i)
    {
        const std::size_t record = kRecordsAt + i * kRecordSize;
        // Zero-terminated within the field, cut to it.
        std::memcpy(message.data() + record + kNameAt, games[i].name.data(),
                    std::min<std::size_t>(games[i].name.size(), kNameSize - 1));
        std::memcpy(message.data() + record + kMapAt, games[i].map.data(),
                    std::min<std::size_t>(games[i].map.size(), kMapSize - 1));
        PutU32(message, record + kRecordTailAt, 0xFFFFFFFFu);
    }
    return message;
}

std::vector<std::uint8_t> CNetTestHost::DetailsReply(std::int32_t selected, const std::vector<SGame>& games)
{
    const std::size_t count = std::min<std::size_t>(games.size(), kMaxDescriptors);
    // With no games the reply is just the 12-byte header. Three games give 396 + 3 * 164 = 888
    // bytes, and at most 32 descriptors are written. The bytes before 396 stay zero.
    std::vector<std::uint8_t> message(count ? kDescriptorsAt + count * kDescriptorSize : kRecordsAt);
    PutU32(message, 0, kGameDetails);
    PutU32(message, 4, std::uint32_t(selected));
    PutU32(message, 8, std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t descriptor = kDescriptorsAt + i * kDescriptorSize;
        PutU32(message, descriptor, std::uint32_t(i + 1)); // its first session id
        const std::wstring name = plat::Cp1251ToWide(games[i].name);
        // At most 63 UTF-16 units are written, so the 64th and any unused units stay zero and end
        // the name.
        for (std::size_t c = 0; c < name.size() && c + 1 < kDescriptorNameUnits; ++c)
        {
            const std::uint16_t unit = std::uint16_t(name[c]);
            std::memcpy(message.data() + descriptor + kDescriptorNameAt + 2 * c, &unit, 2);
        }
    }
    return message;
}

std::vector<std::uint8_t> CNetTestHost::SelectedReply(std::int32_t selected)
{
    std::vector<std::uint8_t> message(kHeaderSize);
    PutU32(message, 0, kSelected);
    PutU32(message, 4, std::uint32_t(selected));
    return message;
}

// objects stays 0 unless the result is kObjectUpdates.
std::uint32_t CNetTestHost::Classify(const std::uint8_t* data, std::size_t size, std::uint32_t* objects)
{
    *objects = 0;
    // docs/network.md, 2: every message comes with one byte more than its
    // length, a 0.
    if (size < 1 || data[size - 1] != 0) return kBad;
    const std::size_t length = size - 1;
    if (length >= kHeaderSize)
    {
        const std::uint32_t type = U32At(data, 0);
        const std::uint32_t expected = ExpectedSize(type);
        // A player-state message must carry 0 in its size word, while every other fixed type
        // carries its own length. For example, an open request arrives as 9 bytes ending in 0,
        // with type kOpen and size word 8.
        const std::uint32_t sizeWord = type == kPlayerState ? 0 : expected;
        // A known type with the wrong length or size word falls through to the object-update parse
        // below and is usually rejected there.
        if (expected && length == expected && U32At(data, 4) == sizeWord) return type;
    }
    // Object updates: descriptors back to back, each sized by itself.
    std::size_t at = 0;
    std::uint32_t count = 0;
    // Each descriptor holds its kind at offset 8 and its own size at offset 24. For example,
    // descriptors of 40 and 56 bytes give a length of 96: the first step moves at to 40 and the
    // second to 96, so count is 2.
    while (at < length)
    {
        if (length - at < kUpdateBaseSize) return kBad;
        const std::uint32_t kind = U32At(data, at + kUpdateKindAt);
        const std::uint32_t each = U32At(data, at + kUpdateSizeAt);
        // Each size must be at least the 40-byte base and must fit in what remains, so the walk
        // always moves forward and never passes the end.
        if ((kind != kAlive && kind != kDead) || each < kUpdateBaseSize || each > length - at) return kBad;
        at += each;
        ++count;
    }
    if (count == 0) return kBad;
    *objects = count;
    return kObjectUpdates;
}

std::int32_t CNetTestHost::Handler(void* context, std::uint32_t messageId, void* message)
{
    auto* self = static_cast<CNetTestHost*>(context);
    switch (messageId)
    {
    case dp::DPN_MSGID_CREATE_PLAYER:
    {
        const auto* m = static_cast<const dp::MsgCreatePlayer*>(message);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_Players.push_back(m->player);
        }
        self->m_changed.notify_all();
        if (self->m_log) self->m_log("player " + std::to_string(m->player) + " joined");
        break;
    }
    case dp::DPN_MSGID_DESTROY_PLAYER:
    {
        const auto* m = static_cast<const dp::MsgDestroyPlayer*>(message);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // std::erase removes every entry equal to the departing player, leaving the other
            // players in join order.
            std::erase(self->m_Players, m->player);
        }
        self->m_changed.notify_all();
        if (self->m_log) self->m_log("player " + std::to_string(m->player) + " left");
        break;
    }
    case dp::DPN_MSGID_RECEIVE:
    {
        const auto* m = static_cast<const dp::MsgReceive*>(message);
        self->OnReceive(m->sender, m->receiveData, m->receiveDataSize);
        break;
    }
    default:
        break;
    }
    // DPN_OK is returned for every message id, including ones this host ignores.
    return dp::DPN_OK;
}

void CNetTestHost::Reply(std::uint32_t player, const std::vector<std::uint8_t>& message)
{
    const dp::BufferDesc buffer{std::uint32_t(message.size()), message.data()};
    m_pServer->SendTo(player, &buffer, 1, 0, nullptr, nullptr, dp::DPNSEND_SYNC);
}

void CNetTestHost::OnReceive(std::uint32_t player, const std::uint8_t* data, std::size_t size)
{
    SReceived received;
    received.player = player;
    received.type = Classify(data, size, &received.objects);
    received.bytes.assign(data, data + size);
    std::vector<std::uint8_t> reply;
    {
        // The reply is built under the lock from m_Games and m_iNextPlayerId, but it is sent only
        // after the lock is released.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (received.type == kGamesList) reply = GamesListReply(m_Games);
        if (received.type == kCreateGame)
        {
            // A create request has already passed Classify at 120 bytes, so its record starts
            // after the 8-byte header and both fields fit inside it.
            const std::uint8_t* record = data + kHeaderSize;
            m_Games.push_back({FieldText(record + kNameAt, kNameSize), FieldText(record + kMapAt, kMapSize)});
            // Each create request takes a new id and adds the game before any reply is built, so a
            // details reply already lists the new game.
            const std::int32_t id = m_iNextPlayerId++;
            if (m_CreateAnswer == SOptions::ECreateAnswer::kDetails) reply = DetailsReply(id, m_Games);
            if (m_CreateAnswer == SOptions::ECreateAnswer::kSelected) reply = SelectedReply(id);
        }
        // Details are answered with the last id handed out; before any create request this is
        // firstPlayerId - 1.
        if (received.type == kGameDetails) reply = DetailsReply(m_iNextPlayerId - 1, m_Games);
        m_Received.push_back(received);
    }
    m_changed.notify_all();
    if (m_log)
    {
        std::string line = "player " + std::to_string(player) + ": ";
        if (received.type == kObjectUpdates)
        {
            line += std::to_string(received.objects) + " object updates (ids ";
            // The walk steps by each descriptor's own size word, as Classify did, and logs each
            // descriptor's first word as its id. size - 1 excludes the trailing zero byte.
            for (std::size_t at = 0; at + 1 < size; at += U32At(data, at + kUpdateSizeAt))
                line += (at ? ", " : "") + std::to_string(U32At(data, at));
            line += ")";
        }
        else if (received.type == kBad)
            line += "a message of " + std::to_string(size) + " bytes that is none of the game's";
        else
            line += "message " + Hex(received.type) + ", " + std::to_string(size) + " bytes";
        m_log(line);
    }
    if (reply.empty()) return;
    Reply(player, reply);
    // With answerTwice the same reply is sent a second time to the same player.
    if (m_bAnswerTwice) Reply(player, reply);
}
