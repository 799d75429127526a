/*
 * Sits under the network client: Init creates the layer's client and checks that the TCP/IP
 * provider is listed, EnumHosts fills the found-host list through OnEnumResponse, and Connect
 * duplicates the chosen entry's address and connects synchronously. MessageHandler runs on the
 * layer's thread with this connection as its context; it stores each received message in the byte
 * ring as a header plus data for the game thread, and clears the connected flag when a session
 * ends. GiveUp closes the client from another thread so that a blocking enumeration, connect or
 * wait ends, and Resume initialises it again afterwards. m_ClientLock orders every close and
 * initialisation of the client, and m_HostLock guards the host list that the handler thread fills.
 */
#include "net/NetConnection.h"

#include "foundation/ErrorLog.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

using namespace plat::dp;
using plat::E_FAIL;
using plat::E_INVALIDARG;
using plat::Failed;
using plat::HResult;
using plat::S_OK;
using plat::Succeeded;

namespace
{

// In-process server, in-process handler, local server.
constexpr std::uint32_t kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Enumeration and connect both pass this description, so both name the same application GUID;
// every other field keeps ApplicationDesc's defaults.
ApplicationDesc GameDescription()
{
    ApplicationDesc description;
    description.application = CNetConnection::kApplicationGuid;
    return description;
}

// "host:port" of an address ("?" for a part it lacks).
std::string HostAndPort(Address* address)
{
    wchar_t name[CNetConnection::kNameSize] = {};
    std::uint32_t size = sizeof name, type = 0;
    std::string text = address->GetComponentByName(DPNA_KEY_HOSTNAME, name, &size, &type) == DPN_OK
                           ? plat::WideToCp1251(name)
                           : "?";
    std::uint32_t port = 0;
    // The name lookup may leave the name's byte length in size, so size is set again to the port's
    // four bytes.
    size = sizeof port;
    text += ':';
    text += address->GetComponentByName(DPNA_KEY_PORT, &port, &size, &type) == DPN_OK ? std::to_string(port)
                                                                                         : "?";
    return text;
}

constexpr const char* kGivenUpText = "the connect was given up";

// What a failed connect means, as the layer reports it.
const char* ConnectResultText(HResult hr)
{
    // The text follows "host:port " in m_strConnectFailure; any failure code not listed gets the
    // general wording.
    switch (hr)
    {
    case DPNERR_HOSTREJECTEDCONNECTION:
        return "refused the connection";
    case DPNERR_NORESPONSE:
        return "ended the connection before accepting it";
    case DPNERR_TIMEDOUT:
        return "did not accept the connection within 5 s";
    default:
        return "could not be connected to";
    }
}

} // namespace

CNetConnection::CNetConnection() = default;

CNetConnection::~CNetConnection()
{
    // Close releases the client, the addresses, the host list and the COM initialisation even when
    // the owner never called it.
    Close();
}

HResult CNetConnection::HasData() const
{
    return m_Ring.HasData() ? S_OK : E_FAIL;
}

HResult CNetConnection::AnsiToWide(wchar_t* out, const char* text, int size)
{
    if (!out || !text || size < 1) return E_INVALIDARG;
    // The call with a null buffer returns the length including the terminating zero, so at most
    // needed - 1 characters are text; n cuts that to size - 1 as well, e.g. "host" (needed 5) into
    // size 3 gives "ho" and a zero.
    const int needed = plat::MultiByteToWideChar(plat::CP_ACP, text, -1, nullptr, 0);
    if (needed <= 0) return E_FAIL;
    std::wstring wide(std::size_t(needed), L'\0');
    plat::MultiByteToWideChar(plat::CP_ACP, text, -1, wide.data(), needed);
    const int n = std::min(needed - 1, size - 1);
    std::wmemcpy(out, wide.c_str(), std::size_t(n));
    out[n] = 0;
    return S_OK;
}

HResult CNetConnection::WideToAnsi(char* out, const wchar_t* text, int size)
{
    if (!out || !text || size < 1) return E_INVALIDARG;
    // Same two passes as AnsiToWide in the other direction: length first, then conversion, then a
    // cut to size - 1 and a terminator.
    const int needed = plat::WideCharToMultiByte(plat::CP_ACP, text, -1, nullptr, 0);
    if (needed <= 0) return E_FAIL;
    std::string narrow(std::size_t(needed), '\0');
    plat::WideCharToMultiByte(plat::CP_ACP, text, -1, narrow.data(), needed);
    const int n = std::min(needed - 1, size - 1);
    std::memcpy(out, narrow.c_str(), std::size_t(n));
    out[n] = 0;
    return S_OK;
}

std::string CNetConnection::IpToText(std::uint32_t ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(ip >> 24 & 0xFF), int(ip >> 16 & 0xFF), int(ip >> 8 & 0xFF),
                  int(ip & 0xFF));
    return text;
}

std::uint32_t CNetConnection::TextToIp(const char* text)
{
    if (!text) return 0;
    const std::string s = text;
    std::uint32_t ip = 0;
    std::size_t end = s.size();
    for (int shift = 0; shift < 32; shift += 8)
    {
        const std::size_t dot = end == 0 ? std::string::npos : s.rfind('.', end - 1);
        const std::size_t from = dot == std::string::npos ? 0 : dot + 1;
        ip |= (std::uint32_t(std::atoi(s.substr(from, end - from).c_str())) & 0xFFu) << shift;
        if (dot == std::string::npos) break;
        end = dot;
    }
    return ip;
}

HResult CNetConnection::Init()
{
    XTRACE("CNetConnection::Init");
    // The existing client is returned as it is, without listing the providers again.
    if (m_pClient) return S_OK; // a second network set-up keeps the client
    // The flag lets Close pair one CoUninitialize with this one initialisation.
    if (!m_bComInitialised)
    {
        CoInitialize(nullptr);
        m_bComInitialised = true;
    }
    void* object = nullptr;
    HResult hr =
        CoCreateInstance(CLSID_DirectPlay8Client, nullptr, kClassContext, IID_IDirectPlay8Client, &object);
    if (Failed(hr)) return hr;
    {
        // Held while the client is stored and initialised, so a GiveUp on another thread cannot
        // close it between the two.
        std::lock_guard<std::mutex> lock(m_ClientLock);
        m_pClient = static_cast<Client*>(object);
        // The handler finds its connection through the context, not through
        // a global self pointer: the tests keep connections of their own
        // beside the game's, and a global would send every message to the
        // last one made.
        hr = m_pClient->Initialize(this, &CNetConnection::MessageHandler, 0);
        if (Failed(hr))
        {
            // The next set-up tries again from the start.
            m_pClient->Release();
            m_pClient = nullptr;
            return hr;
        }
    }

    // The first call, with no buffer, only reports the byte size the list needs, so
    // DPNERR_BUFFERTOOSMALL is expected there; the second fills a buffer of that size.
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    hr = m_pClient->EnumServiceProviders(&CLSID_DP8SP_TCPIP, nullptr, nullptr, &size, &count, 0);
    if (Failed(hr) && hr != DPNERR_BUFFERTOOSMALL) return hr;
    std::vector<std::uint8_t> buffer(size);
    auto* providers = reinterpret_cast<ServiceProviderInfo*>(buffer.data());
    hr = m_pClient->EnumServiceProviders(&CLSID_DP8SP_TCPIP, nullptr, providers, &size, &count, 0);
    if (Failed(hr)) return hr;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // S_OK only when an entry in the list carries the TCP/IP provider's GUID.
        if (providers[i].guid == CLSID_DP8SP_TCPIP) return S_OK;
    }
    return E_FAIL;
}

HResult CNetConnection::CreateDeviceAddress()
{
    // An earlier device address is released first; the new one carries only the TCP/IP provider.
    if (m_pDeviceAddress) m_pDeviceAddress->Release();
    m_pDeviceAddress = nullptr;
    void* object = nullptr;
    HResult hr = CoCreateInstance(CLSID_DirectPlay8Address, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IDirectPlay8Address, &object);
    if (Failed(hr)) return hr;
    m_pDeviceAddress = static_cast<Address*>(object);
    return m_pDeviceAddress->SetSP(&CLSID_DP8SP_TCPIP);
}

HResult CNetConnection::SetHostAddress(const char* hostName)
{
    // Rebuilt on every enumeration from the given name and m_dwPort, with the old address
    // released.
    if (m_pHostAddress) m_pHostAddress->Release();
    m_pHostAddress = nullptr;
    void* object = nullptr;
    HResult hr =
        CoCreateInstance(CLSID_DirectPlay8Address, nullptr, kClassContext, IID_IDirectPlay8Address, &object);
    if (Failed(hr)) return hr;
    m_pHostAddress = static_cast<Address*>(object);
    hr = m_pHostAddress->SetSP(&CLSID_DP8SP_TCPIP);
    if (Failed(hr)) return hr;
    wchar_t wide[kNameSize];
    // A null name becomes empty, so no hostname component is added; longer names are cut to
    // kNameSize - 1 characters.
    hr = AnsiToWide(wide, hostName ? hostName : "", int(kNameSize));
    if (Failed(hr)) return hr;
    if (wide[0])
    {
        // The size counts the terminating wide zero: "server" is 7 * sizeof(wchar_t) bytes.
        hr = m_pHostAddress->AddComponent(DPNA_KEY_HOSTNAME, wide,
                                          std::uint32_t((std::wcslen(wide) + 1) * sizeof(wchar_t)),
                                          DPNA_DATATYPE_STRING);
        if (Failed(hr)) return hr;
    }
    if (m_dwPort != 0)
    {
        hr = m_pHostAddress->AddComponent(DPNA_KEY_PORT, &m_dwPort, sizeof m_dwPort, DPNA_DATATYPE_DWORD);
        if (Failed(hr)) return hr;
    }
    return S_OK;
}

HResult CNetConnection::EnumHosts()
{
    XTRACE("CNetConnection::EnumHosts");
    // Both are cleared before any early return, so a failed call leaves no earlier result behind.
    m_bHostFound = 0;
    ClearHosts();
    if (!m_pClient)
    {
        g_ErrorLog.LogError("CNetConnection::EnumHosts: the network is not initialised");
        return E_FAIL;
    }
    // Given up before the layer's wait began: a close then would come
    // before it and not end it.
    if (HasGivenUp()) return E_FAIL;
    HResult hr = CreateDeviceAddress();
    if (Failed(hr)) return hr;
    hr = SetHostAddress(m_szHostName);
    if (Failed(hr)) return hr;
    const ApplicationDesc description = GameDescription();
    // DPNENUMHOSTS_SYNC blocks for the four queries while the handler thread runs OnEnumResponse
    // for each answer.
    hr = m_pClient->EnumHosts(&description, m_pHostAddress, m_pDeviceAddress, nullptr, 0, 4, 0, 0, nullptr,
                              nullptr, DPNENUMHOSTS_SYNC);
    if (Failed(hr)) return hr;
    // The result comes from whether OnEnumResponse ran during the call, not only from EnumHosts'
    // own result.
    return m_bHostFound ? S_OK : E_FAIL;
}

HResult CNetConnection::Connect()
{
    XTRACE("CNetConnection::Connect");
    if (!m_pClient)
    {
        g_ErrorLog.LogError("CNetConnection::Connect: the network is not initialised");
        m_strConnectFailure = "the network is not initialised";
        return E_FAIL;
    }
    if (HasGivenUp())
    {
        m_strConnectFailure = kGivenUpText;
        return E_FAIL;
    }
    HResult hr = CreateDeviceAddress();
    if (Failed(hr))
    {
        m_strConnectFailure = "no device address";
        return hr;
    }
    Address* host = nullptr;
    std::string sessionName;
    std::size_t hosts = 0;
    {
        // The address is duplicated under the lock, so the handler or ClearHosts can change the
        // list while the connect runs; the duplicate is released on every later path.
        std::lock_guard<plat::CriticalSection> lock(m_HostLock);
        hosts = m_Hosts.size();
        // The chosen host stays chosen: counted down to 0 on the way, a
        // later connect (a create after the list's session was lost) would
        // reach the newest host found instead of the chosen one.
        if (m_byChosenHost < hosts)
        {
            hr = m_Hosts[m_byChosenHost].address->Duplicate(&host);
            sessionName = m_Hosts[m_byChosenHost].sessionName;
        }
    }
    char code[16];
    if (!host)
    {
        // A null host with a success code means the index was past the list: chosen host 3 with 2
        // found gives "no host 3 among the 2 found" and DPNERR_DOESNOTEXIST's code; a failed code
        // means Duplicate failed.
        const bool missing = Succeeded(hr);
        if (missing)
        {
            g_ErrorLog.LogError("CNetConnection::Connect: no host %u among the %zu found",
                                unsigned(m_byChosenHost), hosts);
            hr = DPNERR_DOESNOTEXIST;
        }
        std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
        m_strConnectFailure = (missing ? "no host " : "the address of host ") + std::to_string(m_byChosenHost) +
                              (missing ? " among the " + std::to_string(hosts) + " found"
                                       : " could not be copied") +
                              " (" + code + ")";
        return hr;
    }
    const ApplicationDesc description = GameDescription();
    // Checked again just before the blocking call, which narrows the time in which a GiveUp could
    // come before the layer's wait.
    hr = HasGivenUp() ? E_FAIL
                      : m_pClient->Connect(&description, host, m_pDeviceAddress, nullptr, nullptr, nullptr, 0,
                                           nullptr, nullptr, DPNCONNECT_SYNC);
    if (HasGivenUp())
    {
        // Not the host's doing: the waiting thread let it go (a connect that
        // came through just before is let go with it).
        m_strConnectFailure = kGivenUpText;
        host->Release();
        return Failed(hr) ? hr : E_FAIL;
    }
    if (!Failed(hr))
    {
        m_bConnected = 1;
        // snprintf cuts the session name to kNameSize - 1 characters and terminates it.
        std::snprintf(m_szSessionName, sizeof m_szSessionName, "%s", sessionName.c_str());
        m_strConnectFailure.clear();
    }
    else
    {
        std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
        // E.g. "host:port refused the connection (code)", with the code as eight hex digits.
        m_strConnectFailure = HostAndPort(host) + " " + ConnectResultText(hr) + " (" + code + ")";
    }
    host->Release();
    return hr;
}

HResult CNetConnection::Send(const void* data, std::uint32_t size)
{
    // Null data would be read for its byte past the message, and a client
    // not made yet would be called through null: both are refused.
    if (!data) return E_INVALIDARG;
    // The client is null before Init, after a failed Init and after Close.
    if (!m_pClient) return DPNERR_UNINITIALIZED;
    // The hosts of this game take one byte more than the message: the byte
    // after it in the caller's buffer goes too.
    const BufferDesc buffer{size + 1, static_cast<const std::uint8_t*>(data)};
    // One buffer descriptor, sent with DPNSEND_SYNC, so the call blocks until the layer has the
    // send's result.
    return m_pClient->Send(&buffer, 1, 0, nullptr, nullptr, DPNSEND_SYNC);
}

HResult CNetConnection::Reset()
{
    XTRACE("CNetConnection::Reset");
    // Cleared before the lock is taken, so IsConnected reads false even while another thread holds
    // the lock.
    m_bConnected = 0;
    std::lock_guard<std::mutex> lock(m_ClientLock);
    if (!m_pClient) return E_FAIL;
    // Closed and initialised again with the same handler and context, so the handler keeps
    // reaching this connection.
    m_pClient->Close(0);
    // What the ended session left unread is not the next session's.
    m_Ring.SkipAll();
    return m_pClient->Initialize(this, &CNetConnection::MessageHandler, 0);
}

void CNetConnection::GiveUp()
{
    // The flag first: a wait about to begin sees it, one under way ends
    // with the close.
    m_bGivenUp = true;
    std::lock_guard<std::mutex> lock(m_ClientLock);
    // Under the lock, so this close never overlaps a close or initialisation by Reset, Init or
    // Close.
    if (m_pClient) m_pClient->Close(0);
}

void CNetConnection::Resume()
{
    // exchange reads and clears the flag in one step: a Resume without a GiveUp, or a second
    // Resume, does not reset the client.
    if (!m_bGivenUp.exchange(false)) return;
    Reset();
}

void CNetConnection::ClearHosts()
{
    std::lock_guard<plat::CriticalSection> lock(m_HostLock);
    // Each entry owns its duplicated address; the lock keeps the handler from inserting while the
    // list is emptied.
    for (SHostEntry& entry : m_Hosts)
        entry.address->Release();
    m_Hosts.clear();
}

void CNetConnection::Close()
{
    // The client first: its handler thread ends before the list goes.
    {
        std::lock_guard<std::mutex> lock(m_ClientLock);
        if (m_pClient)
        {
            m_pClient->Close(0);
            m_pClient->Release();
            m_pClient = nullptr;
        }
    }
    m_bConnected = 0;
    ClearHosts();
    if (m_pDeviceAddress) m_pDeviceAddress->Release();
    m_pDeviceAddress = nullptr;
    if (m_pHostAddress) m_pHostAddress->Release();
    m_pHostAddress = nullptr;
    // Pairs with the CoInitialize in Init; the flag is cleared so a second Close does not call it
    // again.
    if (m_bComInitialised) CoUninitialize();
    m_bComInitialised = false;
}

bool CNetConnection::SendClock()
{
    // The 16 bytes and the 0 that Send carries after them.
    std::uint8_t message[16 + 1] = {};
    const std::uint32_t type = 0x1006;
    const std::uint32_t size = 16;
    // Layout: type at 0, size 16 at 4, the connection timer's application time as a double at 8 to
    // 15, and byte 16 left 0 for Send's extra byte.
    const double now = m_Timer.Command(ENetTimerCommand::GetAppTime);
    std::memcpy(message, &type, 4);
    std::memcpy(message + 4, &size, 4);
    std::memcpy(message + 8, &now, 8);
    // True however the send went: a failed send is the session's end, which
    // the session's own message tells.
    Send(message, size);
    return true;
}

std::size_t CNetConnection::GetHostCount()
{
    // The handler thread may insert an entry at the same moment.
    std::lock_guard<plat::CriticalSection> lock(m_HostLock);
    return m_Hosts.size();
}

HResult CNetConnection::MessageHandler(void* context, std::uint32_t messageId, void* message)
{
    // The context is the connection that Init or Reset passed, so each connection receives only
    // its own client's messages.
    auto* self = static_cast<CNetConnection*>(context);
    switch (messageId)
    {
    case DPN_MSGID_ENUM_HOSTS_RESPONSE:
        self->OnEnumResponse(*static_cast<const MsgEnumHostsResponse*>(message));
        break;
    case DPN_MSGID_RECEIVE:
        self->OnReceive(*static_cast<const MsgReceive*>(message));
        break;
    case DPN_MSGID_TERMINATE_SESSION:
    {
        // The line first: whoever sees the session ended finds it logged.
        const auto* end = static_cast<const MsgTerminateSession*>(message);
        g_ErrorLog.LogError("CNetConnection: %s; the session has ended",
                            end && end->resultCode == DPNERR_HOSTTERMINATEDSESSION
                                ? "the host closed the connection"
                                : "the connection to the host was lost");
        self->m_bConnected = 0;
        break;
    }
    default:
        break;
    }
    // DPN_OK is returned for every message, including the ones not handled.
    return DPN_OK;
}

void CNetConnection::OnEnumResponse(const MsgEnumHostsResponse& response)
{
    // Set before the checks below, so a response without a description or address still counts as
    // found, though no entry is added.
    m_bHostFound = 1;
    if (!response.applicationDescription || !response.addressSender) return;
    std::lock_guard<plat::CriticalSection> lock(m_HostLock);
    for (const SHostEntry& entry : m_Hosts)
    {
        // The same host answers every query of the enumeration.
        if (entry.description.instance == response.applicationDescription->instance) return;
    }
    SHostEntry entry;
    // A response whose address cannot be duplicated adds no entry.
    if (Failed(response.addressSender->Duplicate(&entry.address))) return;
    entry.description = *response.applicationDescription;
    // The copied description would otherwise hold the response's pointers; the session name is
    // kept instead as an 8-bit copy.
    entry.description.sessionName = nullptr;
    entry.description.password = nullptr;
    entry.description.reservedData = nullptr;
    entry.description.reservedDataSize = 0;
    entry.description.applicationReservedData = nullptr;
    entry.description.applicationReservedDataSize = 0;
    if (const wchar_t* name = response.applicationDescription->sessionName)
    {
        entry.hasSessionName = true;
        entry.sessionName = plat::WideToCp1251(name);
    }
    // Inserted at the front, so the list is newest first and host 0 is the last to have answered.
    m_Hosts.insert(m_Hosts.begin(), std::move(entry));
}

void CNetConnection::OnReceive(const MsgReceive& receive)
{
    // Checked before the ring, so such a message takes no ring space and the session goes on.
    if (receive.receiveDataSize > kMaxReceiveSize)
    {
        g_ErrorLog.LogError(
            "CNetConnection: a message of %u bytes from the host is larger than the %u bytes the client "
            "takes in; it is dropped",
            receive.receiveDataSize, kMaxReceiveSize);
        return;
    }
    // The second field is the size of the header's remaining three words, 12.
    const SRingHeader header{DPN_MSGID_RECEIVE, kRingHeaderSize - 4, receive.sender, receive.receiveDataSize};
    // WriteRecord stores header and data together or not at all, so a full ring drops the whole
    // message and leaves no partial record behind.
    if (!m_Ring.WriteRecord(&header, sizeof header, receive.receiveData, receive.receiveDataSize))
    {
        g_ErrorLog.LogError(
            "CNetConnection: a received message of %u bytes does not fit the receive ring's %u free "
            "bytes; it is dropped",
            receive.receiveDataSize, m_Ring.GetFree());
        return;
    }
    // Only a message that was stored updates the last-receive fields.
    m_dwLastReceiveType = DPN_MSGID_RECEIVE;
    m_dwLastReceiveSize = receive.receiveDataSize;
}
