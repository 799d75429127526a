// The sample's texts as the markup lays them out. A text run ends with the
// width of an "A" as its gap to whatever follows it on the line, so a tag
// between a word and its full stop shows a space before the stop ("На ваш
// счёт поступило 10000 ."), and a space at a run's end or at the start of
// the run after a tag shows a double one. Every text of "SCRIPT\Quest.dat"
// is laid out; each such place is named with its text's key.
#include "common/DataTree.h"
#include "common/SampleTree.h"
#include "ui/UITestKit.h"

#include "platform/CodePage.h"
#include "ui/markup/HTMLObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

class SampleTexts : public testutil::CDataTreeTest
{
};

bool IsStop(char c)
{
    return std::strchr(".,:;!?)", c) != nullptr;
}

TEST_F(SampleTexts, NoRunOfATextEndsWhereTheNextWordOrItsStopGoesOn)
{
    ASSERT_TRUE(testutil::WriteSampleTreeCopy(Tree().Path().string()));
    uitest::CDrawRecorder recorder;
    CHTMLObject page(0, 0, 10000, 480, &recorder);
    std::vector<std::pair<std::string, std::string>> texts;
    ASSERT_TRUE(testutil::ReadTableTexts(Tree().Path() / "SCRIPT" / "Quest.dat", "INFORMATION", &texts));
    ASSERT_GT(texts.size(), 100u);
    std::vector<std::string> gaps;
    for (const auto& [key, text] : texts)
    {
        if (text.find('<') == std::string::npos) continue;
        page.Clear();
        page.AddText(text.c_str(), "text", "", true);
        for (int i = 0; i + 1 < page.m_iStrNum; ++i)
        {
            const SHTMLElement& run = page.m_Elements[std::size_t(i)];
            const SHTMLElement& next = page.m_Elements[std::size_t(i) + 1];
            // Only a run leaves a gap, and only to what follows on its line.
            if (run.Type != SHTMLElement::kText || run.Text.empty() || next.Text.empty() || next.Top != run.Top ||
                next.Left != run.Right || (next.Type != SHTMLElement::kText && next.Type != SHTMLElement::kLink))
                continue;
            if (IsStop(next.Text[0]) || next.Text[0] == ' ' || run.Text.back() == ' ')
                gaps.push_back(key + ": \"" + run.Text + "\" | \"" + next.Text + "\"");
        }
    }
    std::string list;
    for (const std::string& g : gaps)
        list += "\n  " + g;
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " gaps where a word or its stop goes on:" << list;
}

// A text that greets the player by name says the name once: the sample's
// player is called "Пилот", and "пилот %NAME" read "пилот Пилот".
TEST_F(SampleTexts, NoTextCallsThePlayerByTheNameTwice)
{
    ASSERT_TRUE(testutil::WriteSampleTreeCopy(Tree().Path().string()));
    std::vector<std::pair<std::string, std::string>> texts;
    ASSERT_TRUE(testutil::ReadTableTexts(Tree().Path() / "SCRIPT" / "Quest.dat", "INFORMATION", &texts));
    // Code page 1251 in lower case: the Cyrillic capitals lie 0x20 below
    // their small letters.
    const auto lower = [](std::string t)
    {
        for (char& c : t)
            if (std::uint8_t(c) >= 0xC0 && std::uint8_t(c) <= 0xDF)
                c = char(std::uint8_t(c) + 0x20);
            else if (c >= 'A' && c <= 'Z')
                c = char(c + 0x20);
        return t;
    };
    const std::string name = plat::Utf8ToCp1251("Пилот");
    const std::string twice = lower(name + " " + name);
    std::vector<std::string> found;
    for (const auto& [key, text] : texts)
    {
        std::string said = text;
        for (std::size_t at = said.find("%NAME"); at != std::string::npos; at = said.find("%NAME", at))
            said.replace(at, 5, name);
        if (lower(said).find(twice) != std::string::npos) found.push_back(key);
    }
    std::string list;
    for (const std::string& k : found)
        list += " " + k;
    EXPECT_TRUE(found.empty()) << "the player's name twice in:" << list;
}

} // namespace
