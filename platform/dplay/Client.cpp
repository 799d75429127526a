/*
 * Client side of a DirectPlay8-style interface over ENet: it finds hosts with UDP queries and
 * keeps one session with a single host. Public Client calls take the shared mutex, set fields of
 * SClientState and, for EnumHosts and Connect, block on m_changed until the service loop moves the
 * state on. Pump turns socket traffic into SEvent records, Deliver hands each one to the
 * application's handler, and AfterDelivery ends a finished enumeration. Initialize must come first
 * and starts the loop; Close ends the enumeration and session, waits for blocked callers, stops
 * the loop and resets the state so Initialize can run again. Only synchronous calls are accepted.
 */
#include "platform/dplay/Transport.h"

#include <cstring>
#include <cwchar>

namespace plat::dp
{

namespace detail
{

// State shared by the public calls and the service loop, read and written under the inherited
// m_mutex; m_changed wakes callers blocked in EnumHosts, Connect and Close.
struct SClientState final : CServiceLoop
{
    // Connect moves None to Connecting; the ENet connect event moves it to Handshake; the host's
    // accept makes it Open, while a refusal, disconnect, deadline or Close makes it Failed. The
    // waiting Connect turns Failed back into None, and an Open session returns to None on
    // disconnect or Close.
    enum class ESession
    {
        None,
        Connecting, // ENet connect sent
        Handshake,  // request sent, waiting for the host's answer
        Open,
        Failed, // until the waiting Connect takes the result
    };

    // Stop runs before any member is destroyed.
    ~SClientState() override { Stop(); }

    void Pump(std::vector<SEvent>& events) override;
    void Sockets(std::vector<ENetSocket>& sockets) override;
    void AfterDelivery() override;
    void Deliver(SEvent& event) override;

    void SendQuery();
    void PumpEnumeration(std::vector<SEvent>& events);
    void PumpSession(std::vector<SEvent>& events);
    void FailConnect(HResult reason);
    // An open session with data the host has not acknowledged yet.
    bool HasUnacknowledged() const;
    void Handshake(const ENetPacket& packet);

    void* context = nullptr;
    MessageHandler handler = nullptr;
    bool initialised = false;
    // Set by Close, so EnumHosts and Connect answer DPNERR_NOTREADY, including an EnumHosts that
    // was already waiting.
    bool closing = false;
    // Callers blocked in EnumHosts or Connect; Close waits for this to reach zero before calling
    // Stop.
    int waiters = 0;
    SPCaps caps;
    ENetHost* host = nullptr;

    ENetPeer* peer = nullptr;
    ESession session = ESession::None;
    HResult connectResult = DPN_OK;
    Guid connectApplication;
    Clock::time_point connectDeadline;

    ENetSocket enumSocket = ENET_SOCKET_NULL;
    std::vector<ENetAddress> enumTargets;
    Guid enumApplication;
    // Raised by each EnumHosts, so answers to an earlier enumeration's queries are dropped.
    std::uint32_t queryId = 0;
    // Queries still to send; once the last one goes, enumDeadline is set to that send plus
    // timeout.
    std::uint32_t queriesLeft = 0;
    std::chrono::milliseconds retry{0};
    std::chrono::milliseconds timeout{0};
    Clock::time_point lastQuery;
    Clock::time_point enumDeadline;
    // enumActive holds while enumSocket is open; enumExpired marks a passed deadline or a Close;
    // enumDone releases the waiting EnumHosts.
    bool enumActive = false;
    bool enumExpired = false;
    bool enumDone = false;

    // Shared by EnumHosts, Connect and Send for RefuseAsync.
    std::atomic<bool> warnedAsync{false};
};

// Sends one query to every target and counts it. With a count of 3, queriesLeft goes 3, 2, 1, 0,
// and only the third send sets the deadline.
void SClientState::SendQuery()
{
    const std::vector<std::uint8_t> query = EncodeQuery(enumApplication, queryId);
    for (const ENetAddress& target : enumTargets)
    {
        ENetBuffer buffer{const_cast<std::uint8_t*>(query.data()), query.size()};
        // A broadcast that the network refuses is no error: the loopback
        // query still goes.
        enet_socket_send(enumSocket, &target, &buffer, 1);
    }
    lastQuery = Clock::now();
    if (queriesLeft > 0) --queriesLeft;
    if (queriesLeft == 0) enumDeadline = lastQuery + timeout;
}

// Resends on the retry interval, reads the pending answers and marks the enumeration expired; the
// socket stays open until AfterDelivery.
void SClientState::PumpEnumeration(std::vector<SEvent>& events)
{
    if (!enumActive || enumExpired) return;
    const Clock::time_point now = Clock::now();
    if (queriesLeft > 0 && now >= lastQuery + retry) SendQuery();
    std::uint8_t data[1500];
    // At most a bounded number per pass, so that a flood cannot hold the lock.
    for (int i = 0; i < 64; ++i)
    {
        ENetBuffer buffer{data, sizeof data};
        ENetAddress from{};
        const int received = enet_socket_receive(enumSocket, &from, &buffer, 1);
        if (received == 0) break;
        if (received < 0) continue; // cut short or refused: dropped
        SEvent event;
        if (!DecodeAnswer(data, std::size_t(received), &event.answer)) continue;
        if (event.answer.queryId != queryId) continue; // an earlier enumeration's
        // A null application guid in the request accepts answers for any application.
        if (!IsNullGuid(enumApplication) && event.answer.application != enumApplication) continue;
        event.id = DPN_MSGID_ENUM_HOSTS_RESPONSE;
        event.from = from;
        // Measured from the latest query, so an answer to the first query that arrives after a
        // resend shows a shorter time than it took.
        event.latencyMs = std::uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastQuery).count());
        events.push_back(std::move(event));
    }
    // Uses the time taken before the receive loop, so answers read in this pass are still queued
    // for delivery.
    if (queriesLeft == 0 && now >= enumDeadline) enumExpired = true;
}

// Looks at ENet's queue of commands not yet sent and at the reliable commands sent but not yet
// acknowledged.
bool SClientState::HasUnacknowledged() const
{
    if (session != ESession::Open || !peer || peer->state != ENET_PEER_STATE_CONNECTED) return false;
    return !enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->sentReliableCommands);
}

// Only forgets the peer pointer; the caller disconnects or resets it, or ENet has already dropped
// it.
void SClientState::FailConnect(HResult reason)
{
    session = ESession::Failed;
    connectResult = reason;
    peer = nullptr;
}

// Only a packet of exactly kAcceptSize with the accept magic and this kVersion opens the session;
// anything else disconnects at once and fails the Connect as rejected.
void SClientState::Handshake(const ENetPacket& packet)
{
    const std::uint8_t* data = packet.data;
    if (packet.dataLength == kAcceptSize && Get32(data) == Magic("TVXA") && Get32(data + 4) == kVersion)
    {
        session = ESession::Open;
        return;
    }
    enet_peer_disconnect_now(peer, 0);
    FailConnect(DPNERR_HOSTREJECTEDCONNECTION);
}

// Drains every ENet event waiting now (timeout 0) and then checks the connect deadline.
void SClientState::PumpSession(std::vector<SEvent>& events)
{
    if (!host) return;
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0)
    {
        switch (e.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            // Once ENet's connect completes, the connect request goes out. If it cannot be queued,
            // the packet is freed and the state still becomes Handshake, so the deadline fails the
            // Connect.
            if (e.peer == peer && session == ESession::Connecting)
            {
                if (ENetPacket* request = MakeConnectRequest(connectApplication))
                {
                    if (enet_peer_send(peer, kChannel, request) < 0) enet_packet_destroy(request);
                }
                session = ESession::Handshake;
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (e.peer == peer && session == ESession::Open)
            {
                SEvent event;
                event.id = DPN_MSGID_RECEIVE;
                event.player = kHostPlayer;
                // The packet goes to the event instead of being destroyed; the break skips the
                // destroy below.
                event.packet = e.packet;
                events.push_back(std::move(event));
                break;
            }
            // Packets in the handshake, from another peer or in any other state are destroyed
            // after this check.
            if (e.peer == peer && session == ESession::Handshake) Handshake(*e.packet);
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (e.peer != peer) break;
            if (session == ESession::Open)
            {
                SEvent event;
                event.id = DPN_MSGID_TERMINATE_SESSION;
                // The disconnect's data value tells a host that ended the session from a lost
                // link.
                event.reason =
                    e.data == kHostTerminated ? DPNERR_HOSTTERMINATEDSESSION : DPNERR_CONNECTIONLOST;
                events.push_back(std::move(event));
                session = ESession::None;
                peer = nullptr;
            }
            else if (session == ESession::Connecting || session == ESession::Handshake)
                FailConnect(DPNERR_NORESPONSE);
            break;
        default:
            break;
        }
    }
    // Covers a handshake that never gets an answer as well as a connect that never completes.
    if ((session == ESession::Connecting || session == ESession::Handshake) &&
        Clock::now() >= connectDeadline)
    {
        // Drops the peer locally without telling the host.
        enet_peer_reset(peer);
        FailConnect(DPNERR_TIMEDOUT);
    }
}

void SClientState::Pump(std::vector<SEvent>& events)
{
    PumpEnumeration(events);
    PumpSession(events);
}

// The session host's socket while one exists, and the enumeration socket while enumeration is
// active.
void SClientState::Sockets(std::vector<ENetSocket>& sockets)
{
    if (host) sockets.push_back(host->socket);
    if (enumActive) sockets.push_back(enumSocket);
}

// Also called from Close, which marks enumExpired first so this step runs at once.
void SClientState::AfterDelivery()
{
    // The enumeration ends only after its last answers reached the handler.
    if (!enumExpired) return;
    enet_socket_destroy(enumSocket);
    enumSocket = ENET_SOCKET_NULL;
    enumActive = false;
    enumExpired = false;
    enumDone = true;
}

// After Close clears the handler, events are only dropped. The message and its addresses live only
// for the handler call; both addresses are released once it returns.
void SClientState::Deliver(SEvent& event)
{
    if (!handler)
    {
        DropEvent(event);
        return;
    }
    switch (event.id)
    {
    case DPN_MSGID_ENUM_HOSTS_RESPONSE:
    {
        Address* sender = MakeAddress(event.from);
        Address* device = new Address;
        device->SetSP(&CLSID_DP8SP_TCPIP);
        std::wstring name = event.answer.sessionName;
        ApplicationDesc description;
        description.instance = event.answer.instance;
        description.application = event.answer.application;
        description.maxPlayers = event.answer.maxPlayers;
        description.currentPlayers = event.answer.currentPlayers;
        // An empty name becomes a null pointer; the local copy keeps the text alive while the
        // handler runs.
        description.sessionName = name.empty() ? nullptr : name.data();
        MsgEnumHostsResponse message;
        message.addressSender = sender;
        message.addressDevice = device;
        message.applicationDescription = &description;
        message.roundTripLatencyMs = event.latencyMs;
        handler(context, event.id, &message);
        sender->Release();
        device->Release();
        break;
    }
    case DPN_MSGID_RECEIVE:
    {
        DeliverReceive(handler, context, event);
        break;
    }
    case DPN_MSGID_TERMINATE_SESSION:
    {
        MsgTerminateSession message;
        message.resultCode = event.reason;
        handler(context, event.id, &message);
        break;
    }
    default:
        break;
    }
    // Runs after every case, the receive case included.
    DropEvent(event);
}

// Resolves the "hostname" and "port" of a TCP/IP address; an empty host
// name leaves where->host at ENET_HOST_ANY.
HResult ResolveAddress(Address* address, ENetAddress* where, bool* hasHost)
{
    // An address whose provider cannot be read is accepted; only a different provider is refused.
    Guid provider;
    if (address->GetSP(&provider) == DPN_OK && provider != CLSID_DP8SP_TCPIP)
        return DPNERR_INVALIDHOSTADDRESS;
    std::string name;
    std::uint32_t port = 0;
    // A port of 0 means kDefaultPort, and 70000 is refused because it does not fit in 16 bits.
    if (!ReadHostAndPort(address, &name, &port) || port > 0xFFFF) return DPNERR_INVALIDHOSTADDRESS;
    where->host = ENET_HOST_ANY;
    where->port = enet_uint16(port ? port : kDefaultPort);
    *hasHost = !name.empty();
    if (*hasHost && enet_address_set_host(where, name.c_str()) != 0) return DPNERR_INVALIDHOSTADDRESS;
    return DPN_OK;
}

} // namespace detail

using detail::SClientState;

namespace
{
using ESession = SClientState::ESession;
}

Client::Client() : m_pState(std::make_unique<SClientState>()) {}

// Close on a client that was never initialised returns DPNERR_UNINITIALIZED and changes nothing.
Client::~Client()
{
    Close(0);
}

// Resets the session fields under the lock and starts the loop after releasing it.
HResult Client::Initialize(void* context, MessageHandler handler, std::uint32_t)
{
    if (!handler) return DPNERR_INVALIDPARAM;
    SClientState& s = *m_pState;
    {
        std::lock_guard<std::mutex> lock(s.m_mutex);
        if (s.initialised) return DPNERR_ALREADYINITIALIZED;
        if (!detail::EnsureEnet()) return DPNERR_GENERIC;
        s.context = context;
        s.handler = handler;
        s.initialised = true;
        s.session = ESession::None;
        s.peer = nullptr;
    }
    s.Start();
    return DPN_OK;
}

// A null buffer or one that is too small gets the needed size back with DPNERR_BUFFERTOOSMALL, so
// a caller can ask for the size first and then call again.
HResult Client::EnumServiceProviders(const Guid* serviceProvider, const Guid*, ServiceProviderInfo* buffer,
                                     std::uint32_t* bufferSize, std::uint32_t* count, std::uint32_t)
{
    if (!bufferSize || !count) return DPNERR_INVALIDPOINTER;
    {
        std::lock_guard<std::mutex> lock(m_pState->m_mutex);
        if (!m_pState->initialised) return DPNERR_UNINITIALIZED;
    }
    if (serviceProvider && *serviceProvider != CLSID_DP8SP_TCPIP) return DPNERR_DOESNOTEXIST;
    static const wchar_t kName[] = L"DirectPlay8 TCP/IP Service Provider";
    // The name, terminator included, is stored in the caller's buffer right after the struct, so
    // buffer->name stays valid as long as that buffer does.
    const std::uint32_t needed = std::uint32_t(sizeof(ServiceProviderInfo) + sizeof kName);
    if (!buffer || *bufferSize < needed)
    {
        *bufferSize = needed;
        *count = 0;
        return DPNERR_BUFFERTOOSMALL;
    }
    auto* name = reinterpret_cast<wchar_t*>(buffer + 1);
    std::memcpy(name, kName, sizeof kName);
    *buffer = ServiceProviderInfo{};
    buffer->guid = CLSID_DP8SP_TCPIP;
    buffer->name = name;
    *bufferSize = needed;
    *count = 1;
    return DPN_OK;
}

// Blocks until the enumeration's deadline passes and its last answers have reached the handler, or
// until Close ends it.
HResult Client::EnumHosts(const ApplicationDesc* application, Address* host, Address*, const void*,
                          std::uint32_t, std::uint32_t count, std::uint32_t retryInterval,
                          std::uint32_t timeOut, void*, DPNHANDLE*, std::uint32_t flags)
{
    SClientState& s = *m_pState;
    if (detail::RefuseAsync(flags, DPNENUMHOSTS_SYNC, s.warnedAsync)) return DPNERR_UNSUPPORTED;
    if (!application || !host) return DPNERR_INVALIDPOINTER;
    ENetAddress where{};
    bool hasHost = false;
    if (const HResult hr = detail::ResolveAddress(host, &where, &hasHost); Failed(hr)) return hr;
    std::vector<ENetAddress> targets;
    // Without a host name the query goes to the broadcast address and to loopback, so the port is
    // queried on this machine too.
    if (hasHost)
        targets.push_back(where);
    else
    {
        where.host = ENET_HOST_BROADCAST;
        targets.push_back(where);
        enet_address_set_host_ip(&where, "127.0.0.1");
        targets.push_back(where);
    }

    std::unique_lock<std::mutex> lock(s.m_mutex);
    if (!s.initialised) return DPNERR_UNINITIALIZED;
    // Only one enumeration at a time.
    if (s.closing || s.enumActive) return DPNERR_NOTREADY;
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return DPNERR_GENERIC;
    ENetAddress any{ENET_HOST_ANY, 0};
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) < 0 ||
        enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) < 0 || enet_socket_bind(socket, &any) < 0)
    {
        enet_socket_destroy(socket);
        return DPNERR_GENERIC;
    }
    s.enumSocket = socket;
    s.enumTargets = std::move(targets);
    s.enumApplication = application->application;
    ++s.queryId;
    // Zero arguments take the caps defaults, and max makes sure at least one query is sent.
    s.queriesLeft = std::max<std::uint32_t>(1, count ? count : s.caps.defaultEnumCount);
    s.retry = std::chrono::milliseconds(retryInterval ? retryInterval : s.caps.defaultEnumRetryInterval);
    s.timeout = std::chrono::milliseconds(timeOut ? timeOut : s.caps.defaultEnumTimeout);
    s.enumActive = true;
    s.enumExpired = false;
    s.enumDone = false;
    s.SendQuery();
    ++s.waiters;
    // AfterDelivery sets enumDone; clearing it and notifying lets a waiting Close see waiters
    // reach zero.
    s.m_changed.wait(lock, [&] { return s.enumDone; });
    s.enumDone = false;
    --s.waiters;
    s.m_changed.notify_all();
    return s.closing ? DPNERR_NOTREADY : DPN_OK;
}

// Blocks until the handshake opens the session or the connect fails, times out or is ended by
// Close.
HResult Client::Connect(const ApplicationDesc* application, Address* host, Address*, const void*, const void*,
                        const void*, std::uint32_t, void*, DPNHANDLE*, std::uint32_t flags)
{
    SClientState& s = *m_pState;
    if (detail::RefuseAsync(flags, DPNCONNECT_SYNC, s.warnedAsync)) return DPNERR_UNSUPPORTED;
    if (!application || !host) return DPNERR_INVALIDPOINTER;
    ENetAddress where{};
    bool hasHost = false;
    if (const HResult hr = detail::ResolveAddress(host, &where, &hasHost); Failed(hr)) return hr;
    if (!hasHost) return DPNERR_INVALIDHOSTADDRESS;

    std::unique_lock<std::mutex> lock(s.m_mutex);
    if (!s.initialised) return DPNERR_UNINITIALIZED;
    if (s.closing) return DPNERR_NOTREADY;
    // A Failed state is turned back into None only by the Connect that waits for it, so only None
    // passes here.
    if (s.session != ESession::None) return DPNERR_ALREADYCONNECTED;
    // Every session from a port of its own: what the host still sends to an
    // earlier one (a refusal, a late disconnect) cannot reach this one.
    if (s.host) enet_host_destroy(s.host);
    // One peer slot and no bandwidth limits.
    s.host = enet_host_create(nullptr, 1, detail::kChannelCount, 0, 0);
    if (!s.host) return DPNERR_GENERIC;
    s.host->maximumPacketSize = kMaxMessageSize;
    s.peer = enet_host_connect(s.host, &where, detail::kChannelCount, 0);
    if (!s.peer) return DPNERR_GENERIC;
    s.connectApplication = application->application;
    s.connectDeadline = detail::Clock::now() + detail::kConnectTimeout;
    s.session = ESession::Connecting;
    // Sends the ENet connect now instead of waiting for the loop's next service pass.
    enet_host_flush(s.host);
    ++s.waiters;
    s.m_changed.wait(lock, [&] { return s.session == ESession::Open || s.session == ESession::Failed; });
    --s.waiters;
    s.m_changed.notify_all();
    if (s.session == ESession::Failed)
    {
        s.session = ESession::None;
        return s.connectResult;
    }
    return DPN_OK;
}

// Allowed only in an Open session; the host and peer then are the ones Connect set up.
HResult Client::Send(const BufferDesc* buffers, std::uint32_t count, std::uint32_t, void*, DPNHANDLE*,
                     std::uint32_t flags)
{
    SClientState& s = *m_pState;
    if (detail::RefuseAsync(flags, DPNSEND_SYNC, s.warnedAsync)) return DPNERR_UNSUPPORTED;
    if (!buffers || count == 0) return DPNERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.initialised) return DPNERR_UNINITIALIZED;
    if (s.session != ESession::Open) return DPNERR_NOCONNECTION;
    return detail::SendPacket(s.host, s.peer, buffers, count);
}

HResult Client::Close(std::uint32_t)
{
    SClientState& s = *m_pState;
    {
        std::unique_lock<std::mutex> lock(s.m_mutex);
        if (!s.initialised) return DPNERR_UNINITIALIZED;
        // What was sent last (the game's exit message just before the
        // program ends) must reach the host before the disconnect does: a
        // host whose ENet takes both in one pass drops the queued message
        // with the session and sees only the disconnect. So an open session
        // first waits, briefly, for the host to acknowledge everything sent.
        const detail::Clock::time_point drained = detail::Clock::now() + detail::kCloseDrainTimeout;
        // Gives up at the deadline even if data is still unacknowledged; the condition is checked
        // again each time m_changed is notified.
        s.m_changed.wait_until(lock, drained, [&] { return !s.HasUnacknowledged(); });
        s.closing = true;
        if (s.peer) enet_peer_disconnect_now(s.peer, 0);
        s.peer = nullptr;
        // A Connect still waiting wakes with DPNERR_NOTREADY.
        if (s.session == ESession::Connecting || s.session == ESession::Handshake)
            s.FailConnect(DPNERR_NOTREADY);
        else if (s.session == ESession::Open)
            s.session = ESession::None;
        // Ends an enumeration at once and releases a waiting EnumHosts.
        if (s.enumActive) s.enumExpired = true;
        s.AfterDelivery();
        s.m_changed.notify_all();
        // Blocked callers must leave their waits before Stop and the reset below.
        s.m_changed.wait(lock, [&] { return s.waiters == 0; });
    }
    s.Stop();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    // The host is destroyed only after Stop, with the lock held again.
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
    s.session = ESession::None;
    s.initialised = false;
    s.closing = false;
    s.handler = nullptr;
    return DPN_OK;
}

// The caller must set caps->size to sizeof(SPCaps) before the call.
HResult Client::GetSPCaps(const Guid* serviceProvider, SPCaps* caps, std::uint32_t)
{
    if (!serviceProvider || !caps) return DPNERR_INVALIDPOINTER;
    if (*serviceProvider != CLSID_DP8SP_TCPIP) return DPNERR_DOESNOTEXIST;
    if (caps->size != sizeof(SPCaps)) return DPNERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    *caps = m_pState->caps;
    return DPN_OK;
}

HResult Client::SetSPCaps(const Guid* serviceProvider, const SPCaps* caps, std::uint32_t)
{
    if (!serviceProvider || !caps) return DPNERR_INVALIDPOINTER;
    if (*serviceProvider != CLSID_DP8SP_TCPIP) return DPNERR_DOESNOTEXIST;
    // Zero defaults are refused, so EnumHosts always has a nonzero count, retry and timeout to
    // fall back on; only these three fields are copied.
    if (caps->size != sizeof(SPCaps) || caps->defaultEnumCount == 0 || caps->defaultEnumRetryInterval == 0 ||
        caps->defaultEnumTimeout == 0)
        return DPNERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    m_pState->caps.defaultEnumCount = caps->defaultEnumCount;
    m_pState->caps.defaultEnumRetryInterval = caps->defaultEnumRetryInterval;
    m_pState->caps.defaultEnumTimeout = caps->defaultEnumTimeout;
    return DPN_OK;
}

} // namespace plat::dp
