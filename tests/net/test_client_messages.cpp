// What the client takes from the wire: every message type through
// OnProcessMessage, the truncated, miscounted and oversized variants
// refused with one error line each and nothing changed, and GetData's
// limit on a message's size.
#include "common/LogDirTest.h"
#include "common/Numbered.h"
#include "foundation/ErrorLog.h"
#include "net/NetClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Within the message only: a cut message loses what lies past its end.
void Put(Bytes& m, std::size_t at, std::uint32_t v)
{
    if (at + 4 <= m.size()) std::memcpy(m.data() + at, &v, 4);
}

// Every byte is zero except the first four, which hold the type. A message under four bytes has no
// room for a type and stays all zero, as the empty row of the dropped-message test needs.
Bytes Message(std::uint32_t type, std::size_t size)
{
    Bytes m(size);
    if (size >= 4) std::memcpy(m.data(), &type, 4);
    return m;
}

// A games list of count records (each text1 "G<n>"), of size bytes (0: exact).
Bytes GamesList(std::uint32_t count, std::size_t size = 0)
{
    // The exact size is a 12-byte head, with the count at offset 8, plus 112 bytes per record. For
    // example, 3 records make 12 + 336 = 348 bytes.
    Bytes m = Message(0x2006, size ? size : 12 + 112 * count);
    Put(m, 8, count);
    // Records are filled only while they fit whole. A cut or miscounted list therefore still
    // declares its count but carries fewer records than that count says.
    for (std::uint32_t i = 0; i < count && 12 + 112 * (i + 1) <= m.size(); ++i)
    {
        const std::string text = testutil::Numbered("G", i);
        // Within record i, text1 starts 9 bytes in and text2 76 bytes in. The zeroed buffer ends
        // both strings.
        std::memcpy(m.data() + 12 + 112 * i + 9, text.c_str(), text.size());
        std::memcpy(m.data() + 12 + 112 * i + 76, "map", 3);
    }
    return m;
}

Bytes Details(std::int32_t selected, std::uint32_t count, std::size_t size = 0)
{
    // With descriptors, the message is a 396-byte head plus 164 bytes each, so 2 make 724. With
    // none, it is only the 12 bytes holding the type, the selected index at offset 4 and the count
    // at offset 8.
    Bytes m = Message(0x2007, size ? size : (count ? 396 + 164 * count : 12));
    Put(m, 4, std::uint32_t(selected));
    Put(m, 8, count);
    // The first four bytes of descriptor i get 100 + i, which the first test reads back as
    // sessionIds[0].
    for (std::uint32_t i = 0; i < count && 396 + 164 * (i + 1) <= m.size(); ++i)
        Put(m, 396 + 164 * i, 100 + i);
    return m;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Searching again from at + 1 counts overlapping matches as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class NetClientMessages : public testutil::CLogDirTest
{
protected:
    // The length passed is the vector's size, whatever count the message itself declares.
    void Process(const Bytes& m) { m_Client.OnProcessMessage(m.data(), std::uint32_t(m.size())); }

    // One client serves the whole test, so each row meets the state the rows before it left.
    CMMNetClient m_Client;
};

} // namespace

TEST_F(NetClientMessages, EachTypeIsTakenIn)
{
    // Each row pairs a message with an optional check of the state it should leave behind.
    struct SRow
    {
        const char* name;
        Bytes message;
        std::function<void(const CMMNetClient&)> check;
    };
    const std::vector<SRow> rows = {
        {"games list of three", GamesList(3),
         [](const CMMNetClient& c)
         {
             ASSERT_EQ(c.GetGameCount(), 3);
             EXPECT_EQ(CMMNetClient::GameText(c.GetGame(0), 1), "G0");
             EXPECT_EQ(CMMNetClient::GameText(c.GetGame(2), 1), "G2");
             EXPECT_EQ(CMMNetClient::GameText(c.GetGame(2), 2), "map");
         }},
        {"games list with bytes to spare", GamesList(1, 12 + 112 + 50),
         [](const CMMNetClient& c) { EXPECT_EQ(c.GetGameCount(), 1); }},
        {"empty games list replaces the list", GamesList(0),
         [](const CMMNetClient& c) { EXPECT_EQ(c.GetGameCount(), 0); }},
        {"details of two", Details(1234, 2),
         [](const CMMNetClient& c)
         {
             EXPECT_EQ(c.m_iSelected, 1234);
             ASSERT_EQ(c.GetGameDetails().size(), 2u);
             EXPECT_EQ(c.GetGameDetails()[0].sessionIds[0], 100u);
             EXPECT_EQ(c.GetGameDetails()[1].sessionIds[0], 101u);
         }},
        {"details of none", Details(77, 0),
         [](const CMMNetClient& c)
         {
             EXPECT_EQ(c.m_iSelected, 77);
             EXPECT_TRUE(c.GetGameDetails().empty());
         }},
        {"selected",
         []
         {
             // Eight bytes: the type, then the selected index at offset 4.
             Bytes m = Message(0x2008, 8);
             Put(m, 4, 4321);
             return m;
         }(),
         [](const CMMNetClient& c) { EXPECT_EQ(c.m_iSelected, 4321); }},
        {"game state", Message(0x2009, 4),
         [](const CMMNetClient& c) { EXPECT_EQ(c.m_dwGameState, 0x2009u); }},
        {"created", Message(0x2004, 8), nullptr},
        {"game created", Message(0x2005, 8), nullptr},
        {"an object update", Message(0x3001, 40), nullptr},
        {"unknown", Message(0x7777, 4), nullptr},
        // Each asks for the details (not connected here, so the request
        // cannot go; the end-to-end test sees it arrive).
        {"exit", Message(0x2001, 120), nullptr},
        {"descriptor", Message(0x2002, 120), nullptr},
        {"pause", Message(0x2003, 120), nullptr},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Cleared before each row, so the comparison below shows that this message set it and no
        // earlier one did.
        m_Client.m_dwReplyType = 0;
        Process(row.message);
        std::uint32_t type;
        // The expected type is read from the message itself, so every row, the unknown 0x7777
        // included, must record exactly the type it carried.
        std::memcpy(&type, row.message.data(), 4);
        EXPECT_EQ(m_Client.m_dwReplyType, type);
        // A row without a check only has to be taken in without a drop line.
        if (row.check) row.check(m_Client);
    }
    // No well-formed row, the unknown type included, may leave a drop line.
    EXPECT_EQ(Count(ReadText("error.log"), "dropped"), 0u);
}

TEST_F(NetClientMessages, TruncatedMiscountedAndOversizedMessagesAreDroppedWithOneLineEach)
{
    // A known state comes first: two games, selected 55 and one descriptor. Every refused message
    // below must leave all of it untouched.
    Process(GamesList(2));
    Process(Details(55, 1));
    // For the 32-bit rows: 0x02492493 records of 112 bytes come to 2^32 + 80, so a sum kept in 32
    // bits would wrap to 92, under the 128 bytes sent. 164 bytes times 0x01900001 also passes
    // 2^32, and 0xFFFFFFFF records cannot fit in the 124 bytes that carry one.
    const std::vector<std::pair<const char*, Bytes>> rows = {
        {"empty", Bytes{}},
        {"three bytes", Bytes{0x06, 0x20, 0}},
        {"games list without its count", Message(0x2006, 11)},
        {"games list one record short", GamesList(3, 12 + 2 * 112)},
        {"games list one byte short", GamesList(1, 12 + 111)},
        {"games list counting 2^32 - 1", GamesList(0xFFFFFFFFu, 12 + 112)},
        {"games list counting past 32 bits of bytes", GamesList(0x02492493u, 12 + 112 + 4)},
        {"details without their count", Details(9, 0, 11)},
        {"details too short for the first descriptor", Details(9, 1, 100)},
        {"details one byte short", Details(9, 2, 396 + 2 * 164 - 1)},
        {"details counting past 32 bits of bytes", Details(9, 0x01900001u, 396 + 164)},
        {"selected without the index", Message(0x2008, 7)},
    };
    // The lines already in the log are the baseline; each row must add exactly one more.
    std::size_t lines = Count(ReadText("error.log"), "dropped");
    for (const auto& [name, message] : rows)
    {
        SCOPED_TRACE(name);
        m_Client.m_dwReplyType = 0;
        Process(message);
        // A refused message must not record its type as the last reply either.
        EXPECT_EQ(m_Client.m_dwReplyType, 0u);
        EXPECT_EQ(m_Client.GetGameCount(), 2);
        EXPECT_EQ(m_Client.m_iSelected, 55);
        EXPECT_EQ(m_Client.GetGameDetails().size(), 1u);
        const std::size_t now = Count(ReadText("error.log"), "dropped");
        EXPECT_EQ(now, lines + 1);
        lines = now;
    }
}

TEST_F(NetClientMessages, GetDataDropsAMessageLargerThanItsWorkBufferAndReadsTheNext)
{
    CNetRing& ring = m_Client.GetReceiveRing();
    // An empty ring yields E_FAIL.
    EXPECT_EQ(m_Client.GetData(), plat::E_FAIL);

    // One byte past the client's limit. The log line below names it as 204773.
    const std::uint32_t big = CMMNetClient::kMaxMessageSize + 1;
    Bytes huge = GamesList(1, big);
    CNetConnection::SRingHeader header{plat::dp::DPN_MSGID_RECEIVE, 12, 1, big};
    // The oversized record is written first, so the client has to skip it to reach the list behind
    // it.
    ASSERT_TRUE(ring.WriteRecord(&header, sizeof header, huge.data(), big));
    Bytes fits = GamesList(3);
    header.dataSize = std::uint32_t(fits.size());
    ASSERT_TRUE(ring.WriteRecord(&header, sizeof header, fits.data(), header.dataSize));

    // A single call handles both records: the oversized one is dropped with a line, the three-game
    // list is taken in, and nothing is left waiting.
    EXPECT_EQ(m_Client.GetData(), plat::S_OK);
    EXPECT_EQ(m_Client.GetGameCount(), 3);
    EXPECT_FALSE(ring.HasData());
    EXPECT_NE(ReadText("error.log").find("a message of 204773 bytes is larger"), std::string::npos);

    // A record whose head is not the ring's own: everything waiting goes.
    header.headerSize = 99;
    // Only the header size differs from the record accepted above, yet GetData still reports S_OK
    // while it discards what waits.
    ASSERT_TRUE(ring.WriteRecord(&header, sizeof header, fits.data(), header.dataSize));
    EXPECT_EQ(m_Client.GetData(), plat::S_OK);
    EXPECT_FALSE(ring.HasData());
    EXPECT_NE(ReadText("error.log").find("damaged record"), std::string::npos);
}

// A wait ends on the message it waits for wherever it lies among those
// read, on an abort read without it, and goes on for an answer that comes
// late.
TEST_F(NetClientMessages, AWaitEndsOnItsAnswerAmongOthersAndWaitsForALateOne)
{
    CNetRing& ring = m_Client.GetReceiveRing();
    // Writes one message as a receive record, with the header's data size taken from the message's
    // length.
    auto put = [&ring](const Bytes& m) {
        const CNetConnection::SRingHeader header{plat::dp::DPN_MSGID_RECEIVE, 12, 1, std::uint32_t(m.size())};
        return ring.WriteRecord(&header, sizeof header, m.data(), header.dataSize);
    };
    const Bytes list = GamesList(2), abort = Message(0xFFFF, 8), state = Message(0x2009, 8);
    const struct
    {
        const char* name;
        std::vector<Bytes> waiting, late;
        bool answered;
    } cases[] = {
        {"nothing comes", {}, {}, false},
        {"the list", {list}, {}, true},
        {"the list, then another message", {list, state}, {}, true},
        {"an abort", {state, abort}, {}, false},
        {"the list after the wait began", {state}, {list}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Bytes& m : c.waiting)
            ASSERT_TRUE(put(m));
        // Only the last case has late messages: this thread writes them to the ring 30 ms after it
        // starts, while WaitForReply is reading. In the other cases it returns at once.
        std::thread host([&] {
            if (c.late.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            for (const Bytes& m : c.late)
                put(m);
        });
        // Long enough for the late answer on a loaded machine; a wait that
        // is not answered uses all its tries.
        EXPECT_EQ(m_Client.WaitForReply(0x2006, c.answered ? 20000 : 50), c.answered);
        host.join();
        // Reads whatever the wait left behind, such as the state after the list, so the next case
        // starts with an empty ring.
        m_Client.GetData();
        EXPECT_FALSE(ring.HasData());
    }
}

TEST_F(NetClientMessages, ServerUrlsGiveHostAndPortOrNothing)
{
    struct SRow
    {
        const char* url;
        const char* host;
        std::uint32_t port;
    };
    const SRow rows[] = {
        {"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D;hostname=10.1.2.3;port=2609",
         "10.1.2.3", 2609},
        {"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D;hostname=game.example",
         "game.example", 0},
        {"x-directplay:/provider=%7BEBFE7BA0-628D-11D2-AE0F-006097B01411%7D;port=77", "", 77},
        {"x-directplay:/hostname=a;port=x9", "a", 0},
        {"x-directplay:/xhostname=a;port=5", "", 5},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.url);
        CMMNetClient::SServerEntry entry;
        // Set to 99 first, so the rows expecting 0 show that ReadServerUrl clears a missing or
        // unreadable port rather than keeping the old value.
        entry.port = 99;
        CMMNetClient::ReadServerUrl(row.url, &entry);
        EXPECT_STREQ(entry.hostName, row.host);
        EXPECT_EQ(entry.port, row.port);
    }
    // A host name past its 64-character field is cut, with a line.
    CMMNetClient::SServerEntry entry;
    CMMNetClient::ReadServerUrl("x-directplay:/hostname=" + std::string(100, 'h') + ";port=1", &entry);
    // 63 characters plus the terminator fill the 64-character field.
    EXPECT_EQ(std::string(entry.hostName), std::string(63, 'h'));
    EXPECT_EQ(entry.port, 1u);
    EXPECT_NE(ReadText("error.log").find("has 100 characters; cut to 63"), std::string::npos);
}

TEST_F(NetClientMessages, SettingsComeFromTheNetSection)
{
    // "Игрок" (player) in code page 1251.
    Tree().WriteText(
        "DATA/CONFIG/cfg.ini",
        "[CONFIG]\r\nVisibleRadius=100\r\n[NET]\r\nPlayer=\xc8\xe3\xf0\xee\xea\r\nHost=192.0.2.7\r\n"
        "RunServer=1\r\n");
    g_Settings.Codepage = 0;
    m_Client.LoadSettingsFrom(Tree() / "DATA/CONFIG/cfg.ini");
    const std::uint16_t player[] = {0x0418, 0x0433, 0x0440, 0x043E, 0x043A, 0};
    // Six 16-bit units are compared, so the terminator after the five letters must be there too.
    EXPECT_EQ(0, std::memcmp(m_Client.m_OwnDescriptor.name, player, sizeof player));
    // The host does not overwrite the player's name; it is the host to ask.
    EXPECT_EQ(m_Client.GetDefaultHost(), "192.0.2.7");
    // RunServer=1 turns the global on.
    EXPECT_TRUE(g_bRunServer);

    Tree().WriteText("DATA/CONFIG/cfg.ini",
                     "[NET]\r\nPlayer=" + std::string(80, 'p') + "\r\nRunServer=2\r\n");
    m_Client.LoadSettingsFrom(Tree() / "DATA/CONFIG/cfg.ini");
    // The 80 characters are cut to 63, with the terminator at index 63.
    EXPECT_EQ(m_Client.m_OwnDescriptor.name[62], 'p');
    EXPECT_EQ(m_Client.m_OwnDescriptor.name[63], 0);
    // A file without Host clears the host read from the previous file.
    EXPECT_EQ(m_Client.GetDefaultHost(), "");
    // RunServer=2 reads as off, unlike 1.
    EXPECT_FALSE(g_bRunServer);
    // The host's port after a ':'; one that is not a port is said and left
    // out, the host kept.
    struct
    {
        const char* host;
        const char* name;
        std::uint32_t port;
        const char* line;
    } hosts[] = {
        {"127.0.0.1:2610", "127.0.0.1", 2610, nullptr},
        {"example.org:65535", "example.org", 65535, nullptr},
        {"127.0.0.1:0", "127.0.0.1", 0, "\"0\" is not a port from 1 to 65535; the search asks port 2609"},
        {"127.0.0.1:65536", "127.0.0.1", 0, "\"65536\" is not a port"},
        {"127.0.0.1:x", "127.0.0.1", 0, "\"x\" is not a port"},
        {"127.0.0.1:", "127.0.0.1", 0, "\"\" is not a port"}};
    for (const auto& h : hosts)
    {
        // Each row starts from an empty log. A row without a line therefore expects the log to
        // stay empty, and no row can be credited with a line from another.
        std::filesystem::remove(Tree() / "error.log");
        g_ErrorLog.SetDirectory(Tree().Path().c_str());
        Tree().WriteText("DATA/CONFIG/cfg.ini", std::string("[NET]\r\nHost=") + h.host + "\r\n");
        m_Client.LoadSettingsFrom(Tree() / "DATA/CONFIG/cfg.ini");
        EXPECT_EQ(m_Client.GetDefaultHost(), h.name) << h.host;
        // A bad port leaves the port at 0 and keeps the host part; 65535 is still taken.
        EXPECT_EQ(m_Client.GetDefaultPort(), h.port) << h.host;
        const std::string log = ReadText("error.log");
        if (h.line)
            EXPECT_NE(log.find(h.line), std::string::npos) << h.host << ": " << log;
        else
            EXPECT_EQ(log, "") << h.host;
    }
    // A name cut to its field is said, once, with the file and the key; a
    // megabyte of name costs no more.
    for (std::size_t length : {std::size_t{80}, std::size_t{1} << 20})
    {
        std::filesystem::remove(Tree() / "error.log");
        g_ErrorLog.SetDirectory(Tree().Path().c_str()); // the same line again is written again
        Tree().WriteText("DATA/CONFIG/cfg.ini", "[NET]\r\nPlayer=" + std::string(length, 'p') + "\r\n");
        m_Client.LoadSettingsFrom(Tree() / "DATA/CONFIG/cfg.ini");
        EXPECT_EQ(m_Client.m_OwnDescriptor.name[62], 'p');
        const std::string log = ReadText("error.log");
        EXPECT_NE(log.find("cfg.ini\" [NET] Player is longer than 64 bytes; its first 64 bytes are read"),
                  std::string::npos)
            << log;
        // Exactly one newline: the long name is reported once, however long it is.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

TEST(NetConnectionNames, AreCutToTheirFieldAndAlwaysEnded)
{
    // Filled with x, so a missing terminator would show in the wstring comparison.
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    // A size of 4 keeps three of the five letters and puts the terminator in the fourth slot.
    EXPECT_EQ(CNetConnection::AnsiToWide(wide, "\xc8\xe3\xf0\xee\xea", 4), plat::S_OK); // "Игрок"
    EXPECT_EQ(std::wstring(wide), std::wstring(L"\x0418\x0433\x0440"));
    char narrow[3] = {'x', 'x', 'x'};
    // Likewise, a 3-char buffer keeps "ho" and its terminator.
    EXPECT_EQ(CNetConnection::WideToAnsi(narrow, L"host", 3), plat::S_OK);
    EXPECT_STREQ(narrow, "ho");
    // A zero size or a null pointer on either side is refused with E_INVALIDARG.
    EXPECT_EQ(CNetConnection::AnsiToWide(wide, "a", 0), plat::E_INVALIDARG);
    EXPECT_EQ(CNetConnection::AnsiToWide(nullptr, "a", 4), plat::E_INVALIDARG);
    EXPECT_EQ(CNetConnection::WideToAnsi(narrow, nullptr, 3), plat::E_INVALIDARG);
    // IPv4 numbers and their dotted texts.
    EXPECT_EQ(CNetConnection::IpToText(0x7F000001u), "127.0.0.1");
    EXPECT_EQ(CNetConnection::TextToIp("192.168.10.254"), 0xC0A80AFEu);
    // With only two parts, the last fills the low byte and the first the byte above it: 10 * 256 +
    // 1 = 0x0A01.
    EXPECT_EQ(CNetConnection::TextToIp("10.1"), 0x0A01u);
}
