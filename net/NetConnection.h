// CNetConnection: the transport under the network client, a DirectPlay 8
// client (platform/dplay) over the TCP/IP provider. It finds hosts by
// enumeration and keeps the list of found hosts, connects to one of them,
// sends buffers synchronously, and copies every received message from the
// layer's handler thread into a byte ring that the game thread empties. It
// knows nothing of the game's messages.
//
// The game talks only to hosts built on the same layer (its wire is our
// own, see platform/dplay/DPlay.h).
//
// Receive ring record (in memory), one per received message, stored whole
// or not at all:
//   0  4 message type (DPN_MSGID_RECEIVE)
//   4  4 size of the rest of this header (12)
//   8  4 sender's player id
//  12  4 data size
//  16  . the received bytes
// (not the layer's whole receive structure: its pointer and buffer handle
// mean nothing once copied, and their width differs by platform; the only
// reader is the client's own ring consumer).
//
// The end of a session that the client did not end itself (the host left,
// or the connection was lost) writes one error line.
//
// Threads: the layer's handler runs on the layer's service thread. It fills
// the found-host list under m_HostLock (which Connect, ClearHosts and the
// client's host scan also take), writes the ring (one writer, the game
// thread the one reader) and sets the connected and host-found flags
// (atomic). Everything else runs on the game thread, or on one worker
// thread while the game thread waits for it (the network dialog's set-up,
// search, games list and creation); the waiting thread may call GiveUp.
#pragma once

#include "net/NetRing.h"
#include "net/NetTimer.h"
#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/dplay/DPlay.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CNetConnection
{
public:
    // The receive ring's size: several frames of the largest messages.
    static constexpr std::uint32_t kRingCapacity = 1u << 20;
    // The largest message the client takes in (its work buffer's 204,800
    // bytes less the 28 that a received message's header took in it); the
    // handler drops a larger one with one error line, and the session goes on.
    static constexpr std::uint32_t kMaxReceiveSize = 204800 - 28;
    static constexpr std::uint32_t kRingHeaderSize = 16;
    static constexpr std::uint32_t kDefaultPort = 2609;
    static constexpr std::size_t kNameSize = 128;
    // The game's sessions: {1AD4CA3B-AC68-4D9B-9522-BE59CD485276}.
    static constexpr plat::dp::Guid kApplicationGuid = {
        0x1AD4CA3B, 0xAC68, 0x4D9B, {0x95, 0x22, 0xBE, 0x59, 0xCD, 0x48, 0x52, 0x76}};

    // A host that answered the enumeration.
    struct SHostEntry
    {
        plat::dp::ApplicationDesc description; // its pointers cleared
        plat::dp::Address* address = nullptr;  // owned duplicate
        bool hasSessionName = false;
        std::string sessionName; // 8-bit
    };

    struct SRingHeader
    {
        std::uint32_t type;
        std::uint32_t headerSize;
        std::uint32_t sender;
        std::uint32_t dataSize;
    };
    static_assert(sizeof(SRingHeader) == kRingHeaderSize);

    CNetConnection();
    virtual ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    // S_OK when the receive ring holds data, else E_FAIL.
    plat::HResult HasData() const;
    // Receives and handles every waiting message (the client does).
    virtual plat::HResult GetData() { return HasData(); }
    // One received message (the client does).
    virtual void OnProcessMessage(const std::uint8_t* /*data*/, std::uint32_t /*size*/) {}
    CNetRing& GetReceiveRing() { return m_Ring; }

    // Creates the layer's client with the message handler; S_OK when the
    // TCP/IP provider is listed, E_FAIL when it is not, else the failure.
    plat::HResult Init();
    plat::HResult CreateDeviceAddress();
    // TCP/IP, "hostname" when the name is not empty, "port" when m_dwPort
    // is not 0. The first failure is returned.
    plat::HResult SetHostAddress(const char* hostName);
    // Empties the found-host list and enumerates m_szHostName:m_dwPort
    // (4 queries); S_OK when at least one host answered, E_FAIL when none.
    plat::HResult EnumHosts();
    // Connects to found host number m_byChosenHost. A host past the end of
    // the list is a failure (DPNERR_DOESNOTEXIST); nothing is connected then.
    // (Answered with success, the games list and the creation would go on
    // sending through a client connected to nothing, and the dialog would
    // tell of a server without games instead of one it cannot reach.)
    // A failure leaves what happened in GetConnectFailure.
    plat::HResult Connect();
    // Why the last Connect failed, with the host's address and the result:
    // "127.0.0.1:2609 refused the connection (0x80158220)".
    const std::string& GetConnectFailure() const { return m_strConnectFailure; }
    // size + 1 bytes as one message: the hosts of this game take the byte
    // after the message too, so data must hold size + 1 readable bytes
    // (every caller here makes that byte 0); size 0 sends that byte alone.
    plat::HResult Send(const void* data, std::uint32_t size);
    // Ends the session (dropping what it left unread in the ring) and
    // initialises the client again.
    plat::HResult Reset();
    // From any thread, while another waits in the enumeration, a connect
    // (up to 5 s for a host that never accepts) or the client's wait for a
    // reply: the program is asked to end, so the wait ends at once. The
    // layer's client is closed, and until Resume every search, connect and
    // wait of this connection fails at once without a line of its own.
    void GiveUp();
    bool HasGivenUp() const { return m_bGivenUp.load(); }
    // On the thread that owns the connection, once the one that waited is
    // done: the client initialised again, its waits as before.
    void Resume();
    void ClearHosts();
    // At shutdown; safe without Init and when called twice.
    void Close();
    // The 16-byte clock message 0x1006; true.
    bool SendClock();

    bool IsConnected() const { return m_bConnected.load() != 0; }
    bool IsHostFound() const { return m_bHostFound.load() != 0; }
    std::size_t GetHostCount();
    // The layer's client (tests shorten its enumeration through SetSPCaps).
    plat::dp::Client* GetClient() { return m_pClient; }
    // The 8-bit <-> wide conversions of names (system code page), cut to
    // the destination's size in characters and always terminated: E_INVALIDARG
    // for a missing pointer or a size below 1, E_FAIL when the text cannot
    // be converted.
    static plat::HResult AnsiToWide(wchar_t* out, const char* text, int size);
    static plat::HResult WideToAnsi(char* out, const wchar_t* text, int size);
    // No 8-bit copy of the same kind: nothing copies an 8-bit name through
    // the connection, and the client's copies into its sized fields (the
    // session name, a server entry's names) are snprintf, which sizes, cuts
    // and terminates them as that copy would.
    // An IPv4 number as "%d.%d.%d.%d", its highest byte first; and back, the
    // text split at its dots from the right into (at most) four decimal
    // numbers, the last the lowest byte. Nothing in the game calls them.
    static std::string IpToText(std::uint32_t ip);
    static std::uint32_t TextToIp(const char* text);

    plat::dp::Client* m_pClient = nullptr;
    plat::dp::Address* m_pDeviceAddress = nullptr;
    plat::dp::Address* m_pHostAddress = nullptr;
    char m_szSessionName[kNameSize] = {};
    char m_szHostName[kNameSize] = {};
    std::uint32_t m_dwPort = kDefaultPort;
    std::uint8_t m_byChosenHost = 0;
    // Summed into the time stamp of object updates.
    float m_fClockOffset = 0.0f;
    float m_fClock = 0.0f;
    CNetTimer m_Timer;

protected:
    static plat::HResult MessageHandler(void* context, std::uint32_t messageId, void* message);
    void OnEnumResponse(const plat::dp::MsgEnumHostsResponse& response);
    void OnReceive(const plat::dp::MsgReceive& receive);

    std::atomic<std::uint32_t> m_bConnected{0};
    std::atomic<std::uint32_t> m_bHostFound{0};
    // Newest first.
    std::vector<SHostEntry> m_Hosts;
    plat::CriticalSection m_HostLock;
    // The type and size of the last message the handler stored.
    std::atomic<std::uint32_t> m_dwLastReceiveType{0};
    std::atomic<std::uint32_t> m_dwLastReceiveSize{0};
    CNetRing m_Ring{kRingCapacity};
    // Guards m_pClient's making and release and every close and
    // initialisation of the layer's client: GiveUp closes it from another
    // thread, and two closes at once would stop its service thread twice.
    std::mutex m_ClientLock;
    std::atomic<bool> m_bGivenUp{false};
    bool m_bComInitialised = false;
    std::string m_strConnectFailure;
};
