// The "%" placeholders of texts shown to the player.
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"

#include "foundation/ErrorLog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// An unset source gives the empty string, so a name placeholder without a source reads "".
std::string Call(const std::function<std::string()>& source)
{
    return source ? source() : std::string();
}

// Every occurrence of what in text becomes with; the count.
int ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    int count = 0;
    // The search resumes after the inserted text, so a with that contains what is not replaced
    // again; e.g. what "%A" and with "x%A" turn "%A%A" into "x%Ax%A", count 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    {
        text.replace(at, what.size(), with);
        ++count;
    }
    return count;
}

// Replaces every form with value. The value's own copies of the form are
// written with '^' first, which turns back into '%' at the end: they show as
// written instead of being replaced again for ever. A copy that begins a
// longer keyword (longer, e.g. "%ITEMREST" for "%ITEM") is that keyword's,
// which the next round replaces once: it is left as it is.
void Substitute(std::string& text, const std::string& form, std::string value,
                const std::vector<std::string>& longer = {})
{
    // The scan of the value resumes one byte on, so overlapping copies are each checked.
    for (std::size_t at = value.find(form); at != std::string::npos; at = value.find(form, at + 1))
    {
        bool other = false;
        for (const std::string& l : longer)
            other = other || value.compare(at, l.size(), l) == 0;
        if (!other) value[at] = '^';
    }
    ReplaceAll(text, form, value);
}

std::string Number(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return buffer;
}
} // namespace

void CScriptManager::UpdateStringWithNames(CXAnsiString& xtext)
{
    // A failed lookup gives "" in both helpers; text falls back to the record's name when its text
    // is empty, and a key with usable KEY.1, KEY.2 variants may give any of them.
    ITextDB* db = m_pTextDB ? m_pTextDB : g_pTextDB;
    // A failed lookup gives "".
    auto name = [db](const std::string& key) {
        CXAnsiString text, value;
        return db && db->Lookup(STextKey(key.c_str()), text, value) ? std::string(value.GetText()) : std::string();
    };
    auto text = [db](const std::string& key) {
        CXAnsiString value;
        return db && db->GetText(STextKey(key.c_str()), value) ? std::string(value.GetText()) : std::string();
    };
    // For a key FOO this gives "<a href=FOO>", then FOO's name, then "</a>".
    auto link = [&name](const std::string& key) { return "<a href=" + key + ">" + name(key) + "</a>"; };
    auto var = [this](const char* variable) { return Number(GetVar(variable)); };

    struct SKeyword
    {
        const char* word;
        int kind; // 0 plain, 1 function form with a string variable, 2 with an integer variable
    };
    // The order is relied on: the first match wins, so a keyword must come before any shorter
    // keyword it begins with (ITEMREST before ITEM, TIMELEFT before TIME, GetVarChar before
    // GetVar).
    static const SKeyword kKeywords[] = {
        {"MYCLANNAME", 0}, {"CLANNAME", 0}, {"BUILDINGNAME", 0}, {"NAME", 0},      {"RATINGNAME", 0},
        {"ORGMEMBER", 0},  {"BUILDTARGET", 0}, {"RETURN", 0},     {"BUILDRETURN", 0}, {"TARGET", 0},
        {"GLIDERTARGET", 0}, {"ITEMREST", 0}, {"ITEM", 0},         {"COUNT", 0},      {"AWARD", 0},
        {"TIMELEFT", 0},   {"TIME", 0},       {"GetVarChar", 1},   {"GetVar", 2},     {"GETVAR", 2},
    };

    std::string s = xtext.GetText();
    int rounds = 0;
    // Each round searches from the start again. Handled '%' have become values or '^', so the
    // first '%' left is the next to handle, including one that a value brought in.
    for (std::size_t at = s.find('%'); at != std::string::npos; at = s.find('%'))
    {
        const SKeyword* match = nullptr;
        for (const SKeyword& keyword : kKeywords)
            if (s.compare(at + 1, std::strlen(keyword.word), keyword.word) == 0)
            {
                match = &keyword;
                break;
            }
        // Rounds count only matched placeholders. Past kMaxNameRounds each further match is only
        // marked, and the log line is written once, on the first round past the limit.
        if (!match || ++rounds > kMaxNameRounds)
        {
            if (match && rounds == kMaxNameRounds + 1)
                g_ErrorLog.LogError("CScriptManager::UpdateStringWithNames placeholders refer to each other "
                                    "in '%.80s', the rest stays as written",
                                    s.c_str());
            // An unknown or over-limit '%' is marked '^' so the search moves past it; the final
            // loop turns it back into '%'.
            s[at] = '^';
            continue;
        }
        const std::string word = match->word;
        const std::string form = "%" + word;
        // The keywords tested before this one that begin with it.
        std::vector<std::string> longer;
        // For ITEM this gives {"%ITEMREST"} and for TIME {"%TIMELEFT"}; the other plain keywords
        // get none.
        for (const SKeyword* k = kKeywords; k != match; ++k)
            if (std::strncmp(k->word, match->word, word.size()) == 0) longer.push_back(std::string("%") + k->word);
        if (match->kind != 0)
        {
            const std::size_t open = at + form.size();
            std::string whole, variable;
            if (s.compare(open, 1, "(") != 0)
            {
                // No parenthesis: nothing to read; the word stays as written.
                s[at] = '^';
                continue;
            }
            const std::size_t close = s.find(')', open + 1);
            // For "%GetVar(g_a) left" the variable is "g_a" and the whole form is "%GetVar(g_a)",
            // so a variable of 3 gives "3 left". Every identical form in the text is replaced at
            // once.
            variable = s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            // Without ")" the form runs to the end of the text.
            whole = s.substr(at, close == std::string::npos ? std::string::npos : close + 1 - at);
            Substitute(s, whole, match->kind == 1 ? std::string(GetVarChar(variable.c_str())) : var(variable.c_str()));
            continue;
        }
        std::string value;
        if (word == "MYCLANNAME")
        {
            value = Call(m_Names.clanName);
            // With no clan named yet, the organisation's name from the text database is shown.
            if (value.empty())
                value = name("ORG_PLAYER");
        }
        else if (word == "CLANNAME")
        {
            std::string owner;
            const std::string building = Call(m_Names.buildingName);
            // The owner of the building the player is in shows as a link. With no owner source or
            // no such building it reads "NONE".
            if (m_Names.buildingOwner && m_Names.buildingOwner(building.c_str(), owner))
                value = link(owner);
            else
                value = "NONE";
        }
        else if (word == "BUILDINGNAME")
            value = name(Call(m_Names.buildingName));
        else if (word == "NAME")
            value = Call(m_Names.playerName);
        else if (word == "RATINGNAME")
        {
            const int rating = m_Names.ratingLevel ? m_Names.ratingLevel() : 1;
            // Ratings below 1 read as 1: rating 0 looks up "RATING.1".
            value = name("RATING." + Number(rating < 1 ? 1 : rating));
        }
        else if (word == "ORGMEMBER")
            value = name("ORG_PLAYER_MEMBER");
        else if (word == "BUILDTARGET")
            value = name(GetVarChar("g_buildtarget"));
        else if (word == "RETURN")
            value = text(GetVarChar("g_targetend"));
        else if (word == "BUILDRETURN")
            value = name(GetVarChar("g_buildreturn"));
        else if (word == "TARGET")
            value = text(GetVarChar("g_target"));
        else if (word == "GLIDERTARGET")
        {
            const std::string glider = GetVarChar("g_glidertarget");
            // A glider key the database knows shows as a link; any other shows as written.
            value = db && db->HasKey(STextKey(glider.c_str())) ? link(glider) : glider;
        }
        else if (word == "ITEMREST")
            value = var("g_itemrest");
        else if (word == "ITEM")
        {
            // This runs first because replacing "%ITEM" would also hit the front of each
            // "%ITEMREST" and leave "REST" behind.
            Substitute(s, "%ITEMREST", var("g_itemrest"));
            value = link(GetVarChar("g_itemid"));
        }
        else if (word == "COUNT")
            value = var("g_itemcount");
        else if (word == "AWARD")
            value = var("g_award");
        else if (word == "TIMELEFT")
            value = var("g_timeleft");
        else if (word == "TIME")
        {
            // In the same way, "%TIMELEFT" is replaced before "%TIME" can take its prefix.
            Substitute(s, "%TIMELEFT", var("g_timeleft"));
            value = var("g_time");
        }
        Substitute(s, form, value, longer);
    }
    std::string out;
    out.reserve(s.size());
    // Line ends are dropped and every '^' becomes '%', including any '^' that was already in the
    // input text.
    for (char c : s)
        if (c == '^')
            out += '%';
        else if (c != '\n' && c != '\r')
            out += c;
    xtext = out.c_str();
}
