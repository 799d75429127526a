/*
 * Turns text-database lookups into std::string and builds notice lines from templates by plain
 * substitution. ShowCommonResult picks a line by the script result's type, builds it with
 * ObjectLine or BalanceLine, and hands it to AddNotice. The same calls also clear, delete or
 * collapse blocks of the markup window.
 */
#include "menus/MenuTexts.h"

#include "script/TextDB.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "ui/markup/HTMLWnd.h"

#include <cstring>
#include <string.h> // strnlen

namespace menus
{
namespace
{
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that itself holds the
    // placeholder is not replaced again and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}
} // namespace

std::string TextOf(const char* key)
{
    // Without a database the key itself is the text, and a null key gives an empty string.
    if (!g_pTextDB) return key ? key : "";
    CXAnsiString text;
    g_pTextDB->GetText(STextKey(key), text);
    return text.GetText();
}

std::string LabelOf(const char* key)
{
    // Keys without the "INT_" prefix go to TextOf. For "INT_" keys, a failed GetText gives an
    // empty label instead of the key.
    if (!key || std::strncmp(key, "INT_", 4) != 0) return TextOf(key);
    CXAnsiString text;
    if (!g_pTextDB || !g_pTextDB->GetText(STextKey(key), text)) return {};
    return text.GetText();
}

std::string NameOf(const char* key)
{
    if (!g_pTextDB) return "";
    CXAnsiString text, name;
    g_pTextDB->Lookup(STextKey(key), text, name);
    return name.GetText();
}

std::string NameOrText(const char* key)
{
    const std::string name = NameOf(key);
    // NameOrText can make two lookups: the name first, and the text only when the name is empty.
    return name.empty() ? TextOf(key) : name;
}

std::string DisplayName(const char* key)
{
    const std::string name = NameOf(key);
    return name.empty() ? std::string(key ? key : "") : name;
}

bool HasTextKey(const char* key)
{
    return g_pTextDB && key && g_pTextDB->HasKey(STextKey(key));
}

std::string JournalUpdatedLine()
{
    return TextOf("INT_JOURNAL_UPDATED");
}

std::string ObjectLine(bool received, const char* key, std::int32_t count)
{
    // Counts of 1, 0 or below all use the singular templates.
    const bool many = count > 1;
    const char* templateKey = received ? (many ? "INT_PLAYER_GOT_OBJECT_MULTY" : "INT_PLAYER_GOT_OBJECT")
                                       : (many ? "INT_PLAYER_GAVE_OBJECT_MULTY" : "INT_PLAYER_GAVE_OBJECT");
    std::string name = NameOf(key);
    if (name.empty()) name = TextOf(key);
    std::string line = TextOf(templateKey);
    // The id before the name: a name that holds "%OBJECTID" shows it.
    ReplaceAll(line, "%OBJECTID", key ? key : "");
    ReplaceAll(line, "%OBJECTCOUNT", std::to_string(count));
    ReplaceAll(line, "%OBJECTNAME", name);
    return line;
}

std::string BalanceLine(std::int32_t amount)
{
    std::string line = TextOf("INT_PLAYER_ADD_BALANCE");
    ReplaceAll(line, "%COUNT", std::to_string(amount));
    return line;
}

void AddNotice(CHTMLWnd* window, const std::string& text)
{
    if (window)
        window->AddEntry(text.c_str(), "", nullptr, CHTMLWnd::kNoUserValue, nullptr, true, false);
}

bool ShowCommonResult(CHTMLWnd* window, const SScriptResult& r)
{
    // r.text may fill its array without a terminator, so strnlen stops at the array's size.
    const std::string key(r.text, strnlen(r.text, sizeof r.text));
    switch (r.type)
    {
    case 4:
        AddNotice(window, JournalUpdatedLine());
        return true;
    case 5:
        // Type 5 counts as handled even with no window, so the caller does not show it another
        // way.
        if (!window) return true;
        // Exactly "ALL": link words ignore case, this does not.
        if (key == "ALL")
            window->HTMLClear();
        else
            window->DeleteBlock(key.c_str());
        return true;
    case 6:
        if (window) window->CollapseBlock(key.c_str(), true);
        return true;
    case 7:
    case 8:
        // Type 7 picks the received templates and type 8 the given ones.
        AddNotice(window, ObjectLine(r.type == 7, key.c_str(), r.value));
        return true;
    case 9:
        AddNotice(window, BalanceLine(r.value));
        return true;
    default:
        // False tells the caller that this result type is left for it to show.
        return false;
    }
}
} // namespace menus
