// The client against the test host on 127.0.0.1: enumeration, connect, the
// games list, creation, the exchange both ways, and the session's end; and
// what only the real transport shows: a message larger than the client
// takes in, a host that closes in the middle of a message, a host that
// answers twice, and connections that never speak filling the host's slots.
#include "common/LogDirTest.h"
#include "net/NetClient.h"
#include "tools/nethost/NetTestHost.h"
#include "world/DynamicObject.h"
#include "world/NetDescriptor.h"
#include "world/NetIds.h"
#include "world/ObjectList.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace dp = plat::dp;

namespace
{

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

float F32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::size_t LineCount(const std::string& text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

class NetEndToEnd : public testutil::CLogDirTest
{
protected:
    bool StartHost(const std::string& sessionName = "Tarvox test host")
    {
        CNetTestHost::SOptions options;
        options.sessionName = sessionName;
        return m_Host.Start(options);
    }
    // Found, connected and given the games list.
    void Join()
    {
        InitClient();
        ASSERT_EQ(m_Client.SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
        m_Client.m_iSelected = 0;
        ASSERT_TRUE(m_Client.GetGamesList());
    }
    // The client reads what arrived until the condition holds (at most 5 s).
    bool Until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000 && !done(); ++i)
        {
            m_Client.GetData();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Init with a short enumeration (4 queries 10 ms apart, 60 ms after).
    void InitClient()
    {
        ASSERT_EQ(m_Client.Init(), plat::S_OK);
        dp::SPCaps caps;
        caps.defaultEnumRetryInterval = 10;
        caps.defaultEnumTimeout = 60;
        ASSERT_EQ(m_Client.GetClient()->SetSPCaps(&dp::CLSID_DP8SP_TCPIP, &caps, 0), dp::DPN_OK);
    }
    CNetTestHost m_Host;
    CMMNetClient m_Client;
};

} // namespace

TEST_F(NetEndToEnd, FindsListsCreatesAndExchangesUntilTheHostCloses)
{
    ASSERT_TRUE(StartHost());
    InitClient();
    ASSERT_EQ(m_Client.SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
    // Four queries, four answers, one host.
    EXPECT_EQ(m_Client.GetHostCount(), 1u);
    ASSERT_EQ(m_Client.GetServerCount(), 1);
    EXPECT_STREQ(m_Client.GetServer(0).sessionName, "Tarvox test host");
    EXPECT_STREQ(m_Client.GetServer(0).hostName, "127.0.0.1");
    EXPECT_EQ(m_Client.GetServer(0).port, m_Host.GetPort());

    m_Client.m_iSelected = 0;
    ASSERT_TRUE(m_Client.GetGamesList());
    EXPECT_TRUE(m_Client.IsConnected());
    ASSERT_EQ(m_Client.GetGameCount(), 1);
    EXPECT_EQ(CMMNetClient::GameText(m_Client.GetGame(0), 1), "NewGame");
    EXPECT_EQ(CMMNetClient::GameText(m_Client.GetGame(0), 2), "net_test.mmp");
    // The opening and the request arrived each whole and exactly sized.
    EXPECT_EQ(m_Host.GetReceived(netmsg::kOpen).size(), 1u);
    EXPECT_EQ(m_Host.GetReceived(netmsg::kGamesList).size(), 1u);

    netmsg::SGameRecord record{};
    std::strcpy(record.text1, "Arena");
    std::strcpy(record.text2, "net_test.mmp");
    record.tail = 0xFFFFFFFFu;
    ASSERT_TRUE(m_Client.CreateGame(record));
    ASSERT_TRUE(m_Client.WaitForReply(netmsg::kGameDetails, 2000));
    EXPECT_EQ(m_Client.m_iSelected, 1000);
    ASSERT_EQ(m_Client.GetGameDetails().size(), 2u);
    const auto created = m_Host.GetReceived(netmsg::kCreateGame);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(created[0].bytes.data()) + 8 + 9), "Arena");

    // Player state.
    m_Client.m_OwnDescriptor.sessionIds[0] = 11;
    m_Client.m_OwnDescriptor.sessionIds[2] = 13;
    g_Settings.VisibleRadius = 120;
    ASSERT_EQ(m_Client.Senddata(true), plat::S_OK);
    ASSERT_TRUE(m_Host.WaitForMessages(netmsg::kPlayerState, 1, 2000));
    const auto state = m_Host.GetReceived(netmsg::kPlayerState)[0].bytes;
    EXPECT_EQ(U32(state, 8), 11u);
    EXPECT_EQ(U32(state, 16), 13u);
    EXPECT_FLOAT_EQ(F32(state, 180), 1200.0f);

    // Object updates: the changed network objects, each sized by itself.
    std::vector<std::unique_ptr<CDynamicObject>> objects;
    for (int i = 0; i < 4; ++i)
    {
        objects.push_back(std::make_unique<CDynamicObject>());
        objects.back()->m_nNetId = 1001 + i;
        objects.back()->m_bChanged = i < 3 ? 1 : 0;
        g_ObjectList.AddNetObject(objects.back().get());
    }
    EXPECT_EQ(m_Client.Senddata(false), plat::S_OK);
    EXPECT_EQ(m_Client.Senddata(false), plat::S_OK); // nothing changed: nothing sent
    EXPECT_TRUE(m_Client.SendClock());
    ASSERT_TRUE(m_Host.WaitForMessages(netmsg::kClock, 1, 2000));
    const auto updates = m_Host.GetReceived(CNetTestHost::kObjectUpdates);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].objects, 3u);
    const std::uint32_t each = kNetDescriptorSize + kDynamicNetExtensionSize;
    ASSERT_EQ(updates[0].bytes.size(), 3 * each + 1);
    EXPECT_EQ(U32(updates[0].bytes, each + 0), 1002u);
    EXPECT_EQ(U32(updates[0].bytes, each + 24), each);
    for (auto& object : objects)
        g_ObjectList.DeleteNetObject(object.get());

    // The game's events, each exactly sized.
    EXPECT_EQ(m_Client.SendGameDescriptor(), plat::S_OK);
    EXPECT_EQ(m_Client.SendPause(), plat::S_OK);
    EXPECT_EQ(m_Client.SendExitGame(), plat::S_OK);
    ASSERT_TRUE(m_Host.WaitForMessages(netmsg::kExitGame, 1, 2000));
    EXPECT_EQ(U32(m_Host.GetReceived(netmsg::kGameDescriptor)[0].bytes, 8), 11u);
    EXPECT_EQ(m_Host.GetReceived(netmsg::kPause).size(), 1u);

    // The host's messages: 0x2002 asks for exactly one details request.
    const std::size_t requests = m_Host.GetReceived(netmsg::kGameDetails).size();
    ASSERT_TRUE(m_Host.SendType(netmsg::kGameDescriptor));
    ASSERT_TRUE(m_Client.WaitForReply(netmsg::kGameDescriptor, 2000));
    ASSERT_TRUE(m_Host.WaitForMessages(netmsg::kGameDetails, requests + 1, 2000));
    ASSERT_TRUE(m_Host.SendType(netmsg::kGameState));
    ASSERT_TRUE(m_Client.WaitForReply(netmsg::kGameState, 2000));
    EXPECT_EQ(m_Client.m_dwGameState, netmsg::kGameState);
    // An abort ends a wait at once, with failure.
    ASSERT_TRUE(m_Host.SendType(netmsg::kAbort));
    EXPECT_FALSE(m_Client.WaitForReply(netmsg::kGamesList, 5000));
    // Nothing came: the wait fails.
    EXPECT_FALSE(m_Client.WaitForReply(netmsg::kGamesList, 5));
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());

    m_Host.Stop();
    for (int i = 0; i < 2000 && m_Client.IsConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(m_Client.IsConnected());
    EXPECT_LT(m_Client.Senddata(true), 0);
}

TEST_F(NetEndToEnd, TheExitSentJustBeforeTheProgramEndsReachesTheHost)
{
    // The program's end closes the session right after its exit message:
    // the host must hear the message, not only the disconnect behind it.
    ASSERT_TRUE(StartHost());
    for (std::size_t round = 1; round <= 4; ++round)
    {
        SCOPED_TRACE(round);
        Join();
        ASSERT_EQ(m_Client.SendExitGame(), plat::S_OK);
        m_Client.Close();
        EXPECT_TRUE(m_Host.WaitForMessages(netmsg::kExitGame, round, 2000));
    }
}

TEST_F(NetEndToEnd, EveryMessageGoesWithOneZeroByteMoreThanItsLength)
{
    ASSERT_TRUE(StartHost());
    Join();
    std::vector<std::unique_ptr<CDynamicObject>> objects;
    const auto changed = [&](int count)
    {
        for (auto& object : objects)
            g_ObjectList.DeleteNetObject(object.get());
        objects.clear();
        for (int i = 0; i < count; ++i)
        {
            objects.push_back(std::make_unique<CDynamicObject>());
            objects.back()->m_nNetId = 1001 + i;
            objects.back()->m_bChanged = 1;
            g_ObjectList.AddNetObject(objects.back().get());
        }
        return m_Client.Senddata(false);
    };
    const std::uint32_t update = kNetDescriptorSize + kDynamicNetExtensionSize;
    struct SRow
    {
        const char* name;
        std::uint32_t type;
        std::uint32_t length;
        std::function<plat::HResult()> send;
    };
    netmsg::SGameRecord record{};
    std::strcpy(record.text1, "Arena");
    const std::vector<SRow> rows = {
        {"opening", netmsg::kOpen, 8, {}},
        {"games list request", netmsg::kGamesList, 1804, {}},
        {"create", netmsg::kCreateGame, 120,
         [&] { return m_Client.CreateGame(record) ? plat::S_OK : plat::E_FAIL; }},
        {"player state", netmsg::kPlayerState, 184, [&] { return m_Client.Senddata(true); }},
        {"clock", netmsg::kClock, 16, [&] { return m_Client.SendClock() ? plat::S_OK : plat::E_FAIL; }},
        {"descriptor", netmsg::kGameDescriptor, 120, [&] { return m_Client.SendGameDescriptor(); }},
        {"pause", netmsg::kPause, 120, [&] { return m_Client.SendPause(); }},
        {"exit", netmsg::kExitGame, 120, [&] { return m_Client.SendExitGame(); }},
        {"details request", netmsg::kGameDetails, 5644,
         [&]
         {
             return m_Host.SendType(netmsg::kPause) &&
                            Until([&] { return m_Host.GetReceived(netmsg::kGameDetails).size() > 0; })
                        ? plat::S_OK
                        : plat::E_FAIL;
         }},
        // Three updates, then one: the byte after the one is where the
        // second of the three began.
        {"three updates", CNetTestHost::kObjectUpdates, 3 * update, [&] { return changed(3); }},
        {"one update", CNetTestHost::kObjectUpdates, update, [&] { return changed(1); }},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::size_t before = m_Host.GetReceived(row.type).size();
        if (row.send)
        {
            ASSERT_EQ(row.send(), plat::S_OK);
        }
        ASSERT_TRUE(
            m_Host.WaitForMessages(row.type, row.send ? before + 1 : std::max<std::size_t>(before, 1), 2000));
        const auto received = m_Host.GetReceived(row.type);
        EXPECT_EQ(received.back().bytes.size(), row.length + 1);
        EXPECT_EQ(received.back().bytes.back(), 0);
    }
    for (auto& object : objects)
        g_ObjectList.DeleteNetObject(object.get());
    // The host took each for what it is.
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
}

TEST(NetObjectIds, NeverMeanNoObjectNorReadAsAMessageType)
{
    // The row the numbering starts from: none clicked (-1), a list's rows,
    // and ids a server gave near the session messages' types.
    const struct
    {
        std::int32_t start;
        std::uint32_t first;
    } rows[] = {{-1, 1},          {0, 1},           {1, 2},           {7, 8},
                {0x1FFF, 0x2000}, {0x2000, 0x2009}, {0x2001, 0x2009}, {0x2004, 0x2009},
                {0x2007, 0x2009}, {0x2008, 0x2009}, {0x2009, 0x200A}, {-2, 0xFFFFFFFFu}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.start);
        const std::uint32_t first = NextNetObjectId(std::uint32_t(row.start));
        EXPECT_EQ(first, row.first);
        // And on from it, through the reserved run and past 32 bits.
        std::uint32_t id = first;
        for (int i = 0; i < 0x2010; ++i, id = NextNetObjectId(id))
            ASSERT_FALSE(id == 0 || (id >= 0x2001 && id <= 0x2008)) << id;
    }
}

TEST_F(NetEndToEnd, AnUnnamedHostAndTheHostsThatAreNotThere)
{
    ASSERT_TRUE(StartHost(""));
    InitClient();
    // This machine only: a search without a host name would broadcast to
    // the local network, which tests do not reach.
    ASSERT_EQ(m_Client.SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
    ASSERT_EQ(m_Client.GetServerCount(), 1);
    EXPECT_STREQ(m_Client.GetServer(0).sessionName, "<unnamed>");

    m_Client.m_byChosenHost = 1;
    EXPECT_EQ(m_Client.Connect(), dp::DPNERR_DOESNOTEXIST);
    EXPECT_FALSE(m_Client.IsConnected());
    m_Client.m_iSelected = -1;
    EXPECT_FALSE(m_Client.GetGamesList());
    EXPECT_NE(ReadText("error.log").find("no server -1 among the 1 listed"), std::string::npos);

    // The [NET] host is asked when none is given, on its port when it
    // names one.
    Tree().WriteText("cfg.ini", "[NET]\r\nHost=127.0.0.1\r\n");
    m_Client.LoadSettingsFrom(Tree() / "cfg.ini");
    ASSERT_EQ(m_Client.SetHost(nullptr, m_Host.GetPort()), plat::S_OK);
    EXPECT_STREQ(m_Client.m_szHostName, "127.0.0.1");
    EXPECT_STREQ(m_Client.GetServer(0).hostName, "127.0.0.1");
    Tree().WriteText("cfg.ini", "[NET]\r\nHost=127.0.0.1:" + std::to_string(m_Host.GetPort()) + "\r\n");
    m_Client.LoadSettingsFrom(Tree() / "cfg.ini");
    ASSERT_EQ(m_Client.SetHost(nullptr, 0), plat::S_OK);
    EXPECT_STREQ(m_Client.m_szHostName, "127.0.0.1");
    EXPECT_EQ(m_Client.GetServer(0).port, m_Host.GetPort());

    const std::uint32_t port = m_Host.GetPort();
    m_Host.Stop();
    EXPECT_EQ(m_Client.SetHost("127.0.0.1", port), plat::E_FAIL);
    EXPECT_EQ(m_Client.GetServerCount(), 0);
}

// The program is asked to end while the games list's connect waits for a
// host that went away after the search (it never accepts): the wait is
// given up from the thread that waits for it, with no line, and so is
// every search and connect after it; Resume makes the client whole again.
TEST_F(NetEndToEnd, AWaitGivenUpEndsWithoutALineAndResumeMakesTheClientWhole)
{
    ASSERT_TRUE(StartHost());
    InitClient();
    const std::uint32_t port = m_Host.GetPort();
    ASSERT_EQ(m_Client.SetHost("127.0.0.1", port), plat::S_OK);
    m_Client.m_iSelected = 0;
    m_Host.Stop();
    // The host's port is left to a socket that reads and never answers: the
    // connect's request reaching it says the connect has gone out and waits
    // for the accept, and it is given up then, however late the threads run.
    ASSERT_EQ(enet_initialize(), 0);
    const ENetSocket deaf = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(deaf, ENET_SOCKET_NULL);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    at.port = enet_uint16(port);
    ASSERT_EQ(enet_socket_bind(deaf, &at), 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point givenUpAt{};
    std::thread waiter(
        [this, deaf, &givenUpAt]
        {
            // No request within 10 s is a fault the result below shows.
            enet_uint32 condition = ENET_SOCKET_WAIT_NONE;
            for (int i = 0; i < 100 && !(condition & ENET_SOCKET_WAIT_RECEIVE); ++i)
            {
                condition = ENET_SOCKET_WAIT_RECEIVE;
                if (enet_socket_wait(deaf, &condition, 100) != 0) condition = ENET_SOCKET_WAIT_NONE;
            }
            givenUpAt = Clock::now();
            m_Client.GiveUp();
        });
    EXPECT_FALSE(m_Client.GetGamesList());
    const Clock::time_point returnedAt = Clock::now();
    waiter.join();
    enet_socket_destroy(deaf);
    // The give-up ended the wait at once, not the 5 s deadline for the
    // accept that a give-up failing to end it would leave; 2 s leaves room
    // for a loaded machine and is still far below what remains of the 5 s.
    EXPECT_LT(returnedAt - givenUpAt, std::chrono::seconds(2));
    EXPECT_TRUE(m_Client.HasGivenUp());
    EXPECT_EQ(m_Client.GetConnectFailure(), "the connect was given up");
    EXPECT_EQ(m_Client.SetHost("127.0.0.1", port), plat::E_FAIL);
    EXPECT_FALSE(m_Client.CreateGame(netmsg::SGameRecord{}));
    EXPECT_EQ(ReadText("error.log"), "");

    m_Client.Resume();
    EXPECT_FALSE(m_Client.HasGivenUp());
    ASSERT_TRUE(StartHost());
    ASSERT_EQ(m_Client.SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
    m_Client.m_iSelected = 0;
    EXPECT_TRUE(m_Client.GetGamesList());
    EXPECT_TRUE(m_Client.IsConnected());
}

TEST_F(NetEndToEnd, TheHostAddressNamesOnlyWhatIsSet)
{
    struct SRow
    {
        const char* host;
        std::uint32_t port;
        const wchar_t* url;
    };
    const SRow rows[] = {
        {"", 0, L"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D"},
        {"", 2609, L"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D;port=2609"},
        {"game.example", 0,
         L"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D;hostname=game.example"},
    };
    for (const SRow& row : rows)
    {
        m_Client.m_dwPort = row.port;
        ASSERT_EQ(m_Client.SetHostAddress(row.host), plat::S_OK);
        std::uint32_t chars = 0;
        ASSERT_EQ(m_Client.m_pHostAddress->GetURLW(nullptr, &chars), dp::DPNERR_BUFFERTOOSMALL);
        std::wstring url(chars, L'\0');
        ASSERT_EQ(m_Client.m_pHostAddress->GetURLW(url.data(), &chars), dp::DPN_OK);
        url.resize(chars - 1);
        EXPECT_EQ(url, row.url);
    }
}

TEST_F(NetEndToEnd, AMessageLargerThanTheClientTakesCostsOneLineAndTheSessionGoesOn)
{
    ASSERT_TRUE(StartHost());
    Join();
    std::size_t requests = m_Host.GetReceived(CNetTestHost::kGameDetails).size();
    // Past the client's work buffer, and past the transport's former limit.
    for (const std::size_t size : {std::size_t(CMMNetClient::kMaxMessageSize + 1), std::size_t(300 * 1024)})
    {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> huge(size, 0xAB);
        const std::uint32_t type = 0x2006;
        std::memcpy(huge.data(), &type, 4);
        ASSERT_TRUE(m_Host.SendToClients(huge));
        // Then a valid message, which the client answers.
        ASSERT_TRUE(m_Host.SendType(CNetTestHost::kGameDescriptor));
        EXPECT_TRUE(m_Client.WaitForReply(CNetTestHost::kGameDescriptor, 5000));
        ASSERT_TRUE(m_Host.WaitForMessages(CNetTestHost::kGameDetails, ++requests, 5000));
        EXPECT_EQ(m_Client.GetGameCount(), 1) << "the dropped list changed nothing";
        EXPECT_TRUE(m_Client.IsConnected());
        const std::string log = ReadText("error.log");
        EXPECT_EQ(Occurrences(log, "a message of " + std::to_string(size) +
                                       " bytes from the host is larger than the "
                                       "204772 bytes the client takes in"),
                  1u)
            << log;
        std::filesystem::remove(m_dir / "error.log");
    }
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
}

TEST_F(NetEndToEnd, AHostThatClosesInTheMiddleOfAMessageEndsTheSessionAndNothingElse)
{
    ASSERT_TRUE(StartHost());
    Join();
    // A games list of 1800 records (201,612 bytes, within what the client
    // takes), and the host gone at once: ENet has sent only its first pieces.
    std::vector<CNetTestHost::SGame> games(1800, CNetTestHost::SGame{"Late", "net_test.mmp"});
    ASSERT_TRUE(m_Host.SendToClients(CNetTestHost::GamesListReply(games)));
    m_Host.Stop();
    ASSERT_TRUE(Until([&] { return !m_Client.IsConnected(); }));
    m_Client.GetData();
    // The list is the old one or the whole new one: never a part.
    EXPECT_TRUE(m_Client.GetGameCount() == 1 || m_Client.GetGameCount() == 1800) << m_Client.GetGameCount();
    const std::string log = ReadText("error.log");
    EXPECT_EQ(Occurrences(log, "the host closed the connection; the session has ended"), 1u) << log;
    EXPECT_EQ(LineCount(log), 1u) << log;

    // A new host: the client finds it, connects and takes its list.
    ASSERT_TRUE(StartHost("The next host"));
    ASSERT_EQ(m_Client.SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
    m_Client.m_iSelected = 0;
    ASSERT_TRUE(m_Client.GetGamesList());
    EXPECT_EQ(m_Client.GetGameCount(), 1);
    EXPECT_EQ(CMMNetClient::GameText(m_Client.GetGame(0), 1), "NewGame");
}

TEST_F(NetEndToEnd, AHostThatAnswersTwiceIsHeardTwiceAndNothingBreaks)
{
    CNetTestHost::SOptions options;
    options.answerTwice = true;
    ASSERT_TRUE(m_Host.Start(options));
    Join();
    EXPECT_EQ(m_Client.GetGameCount(), 1);

    netmsg::SGameRecord record{};
    std::strcpy(record.text1, "Arena");
    std::strcpy(record.text2, "net_test.mmp");
    record.tail = 0xFFFFFFFFu;
    ASSERT_TRUE(m_Client.CreateGame(record));
    ASSERT_TRUE(Until([&] { return m_Client.m_iSelected == 1000 && m_Client.GetGameDetails().size() == 2; }));

    // The next request (the server chosen again: the player id took its
    // place) is answered by its own list, the host's two games, whatever
    // was left of the last session.
    m_Client.m_iSelected = 0;
    ASSERT_TRUE(m_Client.GetGamesList());
    EXPECT_EQ(m_Client.GetGameCount(), 2);
    // The doubled answers end as the host's answers to the client's messages.
    ASSERT_TRUE(m_Host.SendType(CNetTestHost::kPause));
    EXPECT_TRUE(m_Client.WaitForReply(CNetTestHost::kPause, 5000));
    ASSERT_TRUE(m_Host.WaitForMessages(CNetTestHost::kGameDetails, 1, 5000));
    EXPECT_TRUE(Until([&] { return m_Client.m_iSelected == 1000; })) << m_Client.m_iSelected;
    EXPECT_TRUE(m_Client.IsConnected());
    EXPECT_EQ(ReadText("error.log"), "");
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
}

// Connections that never send the hand-shake fill every slot of the host;
// it drops them after a few seconds, and a real client then gets in.
TEST_F(NetEndToEnd, SilentConnectionsThatFillTheHostsSlotsAreDroppedAndARealClientGetsIn)
{
    ASSERT_TRUE(StartHost());
    ASSERT_EQ(enet_initialize(), 0);
    constexpr int kSlots = 64; // the layer's host without a player limit
    ENetHost* silent = enet_host_create(nullptr, kSlots, 1, 0, 0);
    ASSERT_NE(silent, nullptr);
    ENetAddress host{};
    enet_address_set_host_ip(&host, "127.0.0.1");
    host.port = enet_uint16(m_Host.GetPort());
    for (int i = 0; i < kSlots; ++i)
        ASSERT_NE(enet_host_connect(silent, &host, 1, 0), nullptr);
    // The host takes them all; none of them ever speaks.
    int connected = 0, dropped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && dropped < kSlots)
    {
        ENetEvent e;
        while (enet_host_service(silent, &e, 5) > 0)
        {
            if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer->data == nullptr)
            {
                e.peer->data = e.peer; // counted once
                ++dropped;
            }
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    EXPECT_EQ(connected, kSlots) << "every slot held by a silent connection";
    EXPECT_EQ(dropped, connected) << "the silent connections were dropped";
    EXPECT_EQ(m_Host.GetPlayerCount(), 0);

    Join();
    EXPECT_EQ(m_Host.GetPlayerCount(), 1);
    EXPECT_EQ(m_Client.GetGameCount(), 1);
    enet_host_destroy(silent);
}
