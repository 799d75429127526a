/*
 * Runs the host side of a session: one ENet host that answers enumeration datagrams, admits
 * connections through the hand-shake and turns connects, messages and disconnects into DPN_MSGID_*
 * events. Server calls and the service thread share the state under its m_mutex; the thread runs
 * Pump under the lock to gather events, then Deliver without it to call the handler. The required
 * order is Initialize (stores the handler), Host (creates the ENet host and starts the thread),
 * then Close (disconnects, joins the thread, destroys the host). A connection becomes a player
 * only after a valid connect request; until then it waits in pending and its peer->data is null.
 */
#include "platform/dplay/Transport.h"

#include <algorithm>
#include <cwchar>
#include <random>
#include <unordered_map>

namespace plat::dp
{

namespace detail
{

struct SServerState final : CServiceLoop
{
    // The thread calls this object's virtual Pump and Deliver, so it must be joined here, before
    // the derived part is gone.
    ~SServerState() override { Stop(); }

    void Pump(std::vector<SEvent>& events) override;
    void Sockets(std::vector<ENetSocket>& sockets) override;
    void Deliver(SEvent& event) override;

    static int Intercept(ENetHost* host, ENetEvent* event);
    void Handshake(ENetPeer* peer, const ENetPacket& packet, std::vector<SEvent>& events);
    void Reject(ENetPeer* peer, HResult reason);
    // Returns the player id kept in peer->data; 0 means the peer has not finished its hand-shake.
    static DPNID PlayerOf(const ENetPeer* peer)
    {
        return DPNID(reinterpret_cast<std::uintptr_t>(peer->data));
    }

    void* context = nullptr;
    MessageHandler handler = nullptr;
    bool initialised = false;
    ENetHost* host = nullptr;
    Guid application;
    Guid instance;
    std::uint32_t maxPlayers = 0;
    std::wstring sessionName;
    std::unordered_map<DPNID, ENetPeer*> players;
    // Connections whose hand-shake has not come yet, and since when.
    std::unordered_map<ENetPeer*, Clock::time_point> pending;
    // Ids start at 2 because 1 is the host's own player and 0 marks a peer with no player yet.
    DPNID nextPlayer = kHostPlayer + 1;
    std::atomic<bool> warnedAsync{false};
};

// The server whose host the service thread is pumping: ENet's intercept
// callback carries no context of its own.
thread_local SServerState* t_servicing = nullptr;

// ENet calls this for each datagram before parsing it. A return of 0 lets ENet treat the datagram
// as its own protocol; 1 consumes it. A zero application GUID on either side matches anything. A
// host set to G answers a zero query with G, and a zero host echoes the asked GUID.
int SServerState::Intercept(ENetHost* host, ENetEvent*)
{
    // Pump sets t_servicing only around enet_host_service, so a call from any other host or thread
    // is passed on to ENet.
    SServerState* s = t_servicing;
    if (!s || s->host != host) return 0;
    const std::uint8_t* data = host->receivedData;
    const std::size_t size = host->receivedDataLength;
    if (size < 4 || Get32(data) != Magic("TVXQ")) return 0; // ENet's own
    Guid asked;
    std::uint32_t queryId = 0;
    // A datagram with the query magic but a bad size or version is swallowed, not given to ENet.
    if (!DecodeQuery(data, size, &asked, &queryId)) return 1;
    if (!IsNullGuid(asked) && !IsNullGuid(s->application) && asked != s->application) return 1;
    SEnumAnswer answer;
    answer.application = IsNullGuid(s->application) ? asked : s->application;
    answer.instance = s->instance;
    answer.queryId = queryId;
    answer.maxPlayers = s->maxPlayers;
    // Counts only connections that have completed the hand-shake; pending ones are not reported.
    answer.currentPlayers = std::uint32_t(s->players.size());
    answer.sessionName = s->sessionName;
    const std::vector<std::uint8_t> bytes = EncodeAnswer(answer);
    ENetBuffer buffer{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // The send result is ignored; if it fails, the enumerator simply gets no answer to that query.
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}

// The refusal is queued before disconnect_later, so ENet sends it before disconnecting. A packet
// that ENet did not accept is still ours and is freed here. The peer stays in pending until its
// DISCONNECT event arrives.
void SServerState::Reject(ENetPeer* peer, HResult reason)
{
    if (ENetPacket* packet = MakeReject(reason))
    {
        if (enet_peer_send(peer, kChannel, packet) < 0) enet_packet_destroy(packet);
    }
    enet_peer_disconnect_later(peer, 0);
}

// Checks run in order: a malformed request gives INVALIDPARAM, a wrong application
// HOSTREJECTEDCONNECTION, and a full session NOTREADY. With maxPlayers 4 and four players, a fifth
// connection is refused; Host made 5 peers so that it has a slot to hear the refusal.
void SServerState::Handshake(ENetPeer* peer, const ENetPacket& packet, std::vector<SEvent>& events)
{
    const std::uint8_t* data = packet.data;
    if (packet.dataLength != kConnectRequestSize || Get32(data) != Magic("TVXC") ||
        Get32(data + 4) != kVersion)
    {
        Reject(peer, DPNERR_INVALIDPARAM);
        return;
    }
    const Guid asked = GetGuid(data + 8);
    if (!IsNullGuid(application) && asked != application)
    {
        Reject(peer, DPNERR_HOSTREJECTEDCONNECTION);
        return;
    }
    if (maxPlayers && players.size() >= maxPlayers)
    {
        Reject(peer, DPNERR_NOTREADY);
        return;
    }
    // The id is taken before the send, so an id whose accept fails is skipped and never reused.
    const DPNID id = nextPlayer++;
    ENetPacket* accept = MakeAccept(instance, id);
    if (!accept || enet_peer_send(peer, kChannel, accept) < 0)
    {
        if (accept) enet_packet_destroy(accept);
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    // The peer is marked as a player only once its accept is queued, so a failed send leaves it a
    // non-player.
    peer->data = reinterpret_cast<void*>(std::uintptr_t(id));
    players[id] = peer;
    pending.erase(peer);
    SEvent event;
    event.id = DPN_MSGID_CREATE_PLAYER;
    event.player = id;
    events.push_back(std::move(event));
}

void SServerState::Pump(std::vector<SEvent>& events)
{
    if (!host) return;
    t_servicing = this;
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0)
    {
        switch (e.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            e.peer->data = nullptr; // a player once the hand-shake is done
            pending[e.peer] = Clock::now();
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The packet now belongs to the event, and DropEvent frees it after delivery. A
            // non-player's first packet is its hand-shake and is freed just below.
            if (const DPNID id = PlayerOf(e.peer))
            {
                SEvent event;
                event.id = DPN_MSGID_RECEIVE;
                event.player = id;
                event.packet = e.packet;
                events.push_back(std::move(event));
                break;
            }
            Handshake(e.peer, *e.packet, events);
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // Peers that never became players produce no DESTROY_PLAYER event.
            if (const DPNID id = PlayerOf(e.peer))
            {
                players.erase(id);
                SEvent event;
                event.id = DPN_MSGID_DESTROY_PLAYER;
                event.player = id;
                events.push_back(std::move(event));
            }
            e.peer->data = nullptr;
            pending.erase(e.peer);
            break;
        default:
            break;
        }
    }
    // A connection that never speaks would hold its slot for good.
    const Clock::time_point now = Clock::now();
    // Example: a peer that connected at t is kept by a pass at t+2.9 s and dropped by one at t+3.1
    // s. The exact cut-off depends on how often the loop passes.
    for (auto it = pending.begin(); it != pending.end();)
    {
        if (now - it->second < std::chrono::milliseconds(kHandshakeTimeoutMs))
        {
            ++it;
            continue;
        }
        // disconnect_now raises no DISCONNECT event on this host, so the entry has to be erased
        // here.
        enet_peer_disconnect_now(it->first, 0);
        it = pending.erase(it);
    }
    t_servicing = nullptr;
}

void SServerState::Sockets(std::vector<ENetSocket>& sockets)
{
    // Between passes the service loop waits for this socket to become readable.
    if (host) sockets.push_back(host->socket);
}

void SServerState::Deliver(SEvent& event)
{
    // Runs without the lock, so the handler may call SendTo or DestroyClient.
    if (handler)
    {
        switch (event.id)
        {
        case DPN_MSGID_CREATE_PLAYER:
        {
            MsgCreatePlayer message;
            message.player = event.player;
            handler(context, event.id, &message);
            break;
        }
        case DPN_MSGID_DESTROY_PLAYER:
        {
            MsgDestroyPlayer message;
            message.player = event.player;
            handler(context, event.id, &message);
            break;
        }
        case DPN_MSGID_RECEIVE:
        {
            DeliverReceive(handler, context, event);
            break;
        }
        default:
            break;
        }
    }
    // Runs even without a handler, so a received packet is always freed.
    DropEvent(event);
}

} // namespace detail

using detail::SServerState;

Server::Server() : m_pState(std::make_unique<SServerState>()) {}

Server::~Server()
{
    // Close stops the thread and destroys the host. It returns at once for a server that was never
    // initialised.
    Close(0);
}

HResult Server::Initialize(void* context, MessageHandler handler, std::uint32_t)
{
    if (!handler) return DPNERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    if (m_pState->initialised) return DPNERR_ALREADYINITIALIZED;
    if (!detail::EnsureEnet()) return DPNERR_GENERIC;
    m_pState->context = context;
    m_pState->handler = handler;
    m_pState->initialised = true;
    return DPN_OK;
}

// Only the first device address is used. It is parsed before taking the lock, and a port above
// 65535 is refused because ENet ports are 16 bits. Port 0 lets ENet pick a free port, which
// GetLocalHostAddresses reports.
HResult Server::Host(const ApplicationDesc* application, Address* const* devices, std::uint32_t deviceCount,
                     const void*, const void*, void*, std::uint32_t)
{
    if (!application) return DPNERR_INVALIDPOINTER;
    ENetAddress where{ENET_HOST_ANY, 0};
    if (devices && deviceCount > 0 && devices[0])
    {
        std::string name;
        std::uint32_t port = 0;
        if (!detail::ReadHostAndPort(devices[0], &name, &port) || port > 0xFFFF)
            return DPNERR_INVALIDDEVICEADDRESS;
        if (!name.empty() && enet_address_set_host_ip(&where, name.c_str()) != 0)
            return DPNERR_INVALIDDEVICEADDRESS;
        where.port = enet_uint16(port);
    }
    SServerState& s = *m_pState;
    {
        std::lock_guard<std::mutex> lock(s.m_mutex);
        if (!s.initialised) return DPNERR_UNINITIALIZED;
        if (s.host) return DPNERR_ALREADYCONNECTED;
        // Room for the players and for one more whose refusal is on its way.
        const std::size_t peers =
            application->maxPlayers ? std::min<std::size_t>(application->maxPlayers + 1, 4095) : 64;
        s.host = enet_host_create(&where, peers, detail::kChannelCount, 0, 0);
        if (!s.host) return DPNERR_ADDRESSING;
        s.host->maximumPacketSize = kMaxMessageSize;
        // Routes enumeration queries that reach the session socket to Intercept.
        s.host->intercept = &SServerState::Intercept;
        s.application = application->application;
        // The instance id tells sessions apart on the network, so it needs
        // the system's entropy, not the game's seedable generator.
        std::random_device entropy;
        s.instance.data1 = entropy();
        // a fills data2 and data3, while b and c fill the eight bytes of data4.
        const std::uint32_t a = entropy(), b = entropy(), c = entropy();
        s.instance.data2 = std::uint16_t(a);
        s.instance.data3 = std::uint16_t(a >> 16);
        detail::Put32(s.instance.data4, b);
        detail::Put32(s.instance.data4 + 4, c);
        s.maxPlayers = application->maxPlayers;
        s.sessionName = application->sessionName ? application->sessionName : L"";
        // Clears players and pending left over from an earlier session.
        s.players.clear();
        s.pending.clear();
    }
    s.Start();
    return DPN_OK;
}

// Affects later enumeration answers and Handshake's full check. Players already admitted stay. The
// peer count was fixed by Host, so raising maxPlayers cannot admit more connections than Host
// allowed room for.
HResult Server::SetApplicationDesc(const ApplicationDesc* application, std::uint32_t)
{
    if (!application) return DPNERR_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    if (!m_pState->host) return DPNERR_NOTREADY;
    m_pState->sessionName = application->sessionName ? application->sessionName : L"";
    m_pState->maxPlayers = application->maxPlayers;
    return DPN_OK;
}

HResult Server::GetLocalHostAddresses(Address** addresses, std::uint32_t* count, std::uint32_t)
{
    if (!count) return DPNERR_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    if (!m_pState->host) return DPNERR_NOTREADY;
    // With no array, or a count of 0, the caller learns that one slot is needed.
    if (!addresses || *count < 1)
    {
        *count = 1;
        return DPNERR_BUFFERTOOSMALL;
    }
    ENetAddress where = m_pState->host->address;
    // Bound to every interface: the loopback address reaches it from here.
    if (where.host == ENET_HOST_ANY) enet_address_set_host_ip(&where, "127.0.0.1");
    // The caller receives one reference to the new address and must Release it.
    addresses[0] = detail::MakeAddress(where);
    *count = 1;
    return DPN_OK;
}

HResult Server::SendTo(DPNID player, const BufferDesc* buffers, std::uint32_t count, std::uint32_t, void*,
                       DPNHANDLE*, std::uint32_t flags)
{
    SServerState& s = *m_pState;
    // The sync flag is checked before the arguments, and timeOut is ignored.
    if (detail::RefuseAsync(flags, DPNSEND_SYNC, s.warnedAsync)) return DPNERR_UNSUPPORTED;
    if (!buffers || count == 0) return DPNERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    const auto found = s.players.find(player);
    // Pending peers and the host's own id 1 are not in players, so sending to them fails.
    if (found == s.players.end()) return DPNERR_INVALIDPLAYER;
    return detail::SendPacket(s.host, found->second, buffers, count);
}

HResult Server::DestroyClient(DPNID player, const void*, std::uint32_t, std::uint32_t)
{
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    const auto found = m_pState->players.find(player);
    if (found == m_pState->players.end()) return DPNERR_INVALIDPLAYER;
    // disconnect_later lets packets already queued go out first. The player stays in players until
    // its DISCONNECT event, when Pump removes it and reports DESTROY_PLAYER.
    enet_peer_disconnect_later(found->second, detail::kHostTerminated);
    // Flushes now instead of waiting for the next pass of the loop.
    enet_host_flush(m_pState->host);
    return DPN_OK;
}

HResult Server::Close(std::uint32_t)
{
    SServerState& s = *m_pState;
    {
        std::lock_guard<std::mutex> lock(s.m_mutex);
        if (!s.initialised) return DPNERR_UNINITIALIZED;
        if (s.host)
        {
            for (std::size_t i = 0; i < s.host->peerCount; ++i)
            {
                ENetPeer& peer = s.host->peers[i];
                if (peer.state == ENET_PEER_STATE_CONNECTED)
                    enet_peer_disconnect_now(&peer, detail::kHostTerminated);
            }
        }
        // Peers cut with disconnect_now raise no events, and players is cleared here, so no
        // DESTROY_PLAYER follows Close.
        s.players.clear();
        s.pending.clear();
    }
    // Stop runs outside the lock because the thread takes it on every pass. The host is destroyed
    // only after the join, so Pump never sees a freed host.
    s.Stop();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
    s.initialised = false;
    // Clearing initialised and the handler lets Initialize be called again.
    s.handler = nullptr;
    return DPN_OK;
}

} // namespace plat::dp
