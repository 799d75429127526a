/*
 * Splits a menu link text into its comma-separated parts, parses one part into object, word,
 * procedure and argument while enforcing the length bounds, and compares action words without
 * regard to ASCII case. The functions share no state: SplitLinkText yields the parts, and
 * ParseLinkPart then takes one at a time.
 */
#include "menus/LinkText.h"

std::vector<std::string> SplitLinkText(std::string_view link)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        // Empty parts are kept: "a,,b" gives three parts with an empty middle one, a trailing
        // comma gives a trailing empty part, and an empty link gives one empty part.
        const std::size_t comma = link.find(',', start);
        parts.emplace_back(
            link.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

bool ParseLinkPart(std::string_view part, SLinkPart* out, std::string* error)
{
    *out = SLinkPart{};
    auto refuse = [error](const char* why)
    {
        if (error) *error = why;
        return false;
    };
    // The bounds are checked in order: the whole part, then the object, then the procedure. The
    // first one broken names the reason.
    if (part.size() > SLinkPart::kMaxPart) return refuse("link part longer than 243 characters");
    const std::size_t hash = part.find('#');
    std::string_view word = part;
    if (hash != std::string_view::npos)
    {
        // The '#' position equals the object's length, so 127 characters pass and 128 are refused.
        if (hash > SLinkPart::kMaxObject) return refuse("object name longer than 127 characters");
        out->hasObject = true;
        out->object = std::string(part.substr(0, hash));
        word = part.substr(hash + 1);
    }
    out->word = std::string(word);
    const std::size_t open = word.find('(');
    std::string_view procedure = word.substr(0, open);
    std::string_view argument;
    // The argument needs at least the '(' and one more character, and the last character is
    // dropped: "F(x)" gives "x", while "F(x" and "F()" both give an empty argument. Without a '('
    // the whole word is the procedure.
    if (open != std::string_view::npos && word.size() >= open + 2)
        argument = word.substr(open + 1, word.size() - 1 - (open + 1));
    if (procedure.size() > SLinkPart::kMaxName) return refuse("procedure name longer than 31 characters");
    out->procedure = std::string(procedure);
    out->argument = std::string(argument);
    return true;
}

bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        // Only A to Z are lowered; every other byte, including non-ASCII, must match exactly.
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
