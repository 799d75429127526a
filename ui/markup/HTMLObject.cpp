/*
 * Keeps the laid-out element table and its named blocks once the parser has filled them: moving
 * content, adding a block around each parser run, deleting, replacing, collapsing and scrolling
 * blocks, hit-testing links and selecting them from the keyboard. Blocks hold first and last
 * indices into m_Elements, so a method that removes elements renumbers later blocks, and one that
 * hides or removes rows shifts the later elements' Top and Bottom. Scrolling never moves the
 * rectangle: IsScroll clamps a request and Scroll subtracts the result from every element.
 * m_iLastSelected and m_iHovered are element indices and are reset whenever the table is cut or
 * cleared.
 */
#include "ui/markup/HTMLObject.h"

#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
bool IsImageOrIcon(const std::string& kind)
{
    // Elements of these kinds carry a Kind but are not links, so hover, hit tests and selection
    // pass over them; the comparison ignores case.
    return strcasecmp(kind.c_str(), "image") == 0 || strcasecmp(kind.c_str(), "icon") == 0;
}

bool Hits(const SHTMLElement& e, int x, int y)
{
    // Half-open on the right and bottom: with Left 10 and Right 20, x = 20 misses, so two touching
    // pieces never both hit.
    return e.Left <= x && x < e.Right && e.Top <= y && y < e.Bottom;
}
} // namespace

CHTMLObject::CHTMLObject(int left, int top, int right, int bottom, IGraphicInterface* graphic)
    : CMMHtmlWindow(graphic), m_Elements(kMaxElements)
{
    XTRACE("CHTMLObject::CHTMLObject()");
    m_NamedColours[kRed] = 0x00E41D30;
    m_NamedColours[kGreen] = 0x0000DD56;
    m_NamedColours[kBlue] = 0x00CA973B;
    m_NamedColours[kWhite] = 0x00FFFFFF;
    // Given no value of its own elsewhere; a plain magenta.
    m_NamedColours[kMagenta] = 0x00FF00FF;
    m_NamedColours[kCyan] = 0x0002FDFF;
    m_NamedColours[kYellow] = 0x00D2D360;
    m_NamedColours[kOrange] = 0x00FFB83C;
    m_NamedColours[kViolet] = 0x00EA00FF;
    m_Rect[0] = left;
    m_Rect[1] = top;
    m_Rect[2] = right;
    m_Rect[3] = bottom;
    // Integer arithmetic: a rectangle 501 pixels wide gives 3 * 501 / 5 = 300.
    m_iImageThreshold = 3 * (right - left) / 5;
    MakeGuidKey(&m_TexUI1, "TEX_INT_UI1");
    MakeGuidKey(&m_TexUII, "TEX_INT_UII");
    // The pen starts at the top-left corner and lines wrap at the right edge until AddText or
    // Clear moves them.
    m_iPenX = left;
    m_iPenY = top;
    m_iWrapLimit = right;
}

CHTMLObject::~CHTMLObject() = default;

void CHTMLObject::MoveContent(int dx, int dy)
{
    // Clamped so a count above the table size cannot index past it.
    const int count = std::min(m_iStrNum, kMaxElements);
    for (int i = 0; i < count; ++i)
    {
        SHTMLElement& e = m_Elements[std::size_t(i)];
        e.Left += dx;
        e.Right += dx;
        e.Top += dy;
        e.Bottom += dy;
    }
    // The pen, wrap limit and float bottom move with the content, so the next AddText continues at
    // the same place relative to the moved text.
    m_iPenX += dx;
    m_iPenY += dy;
    m_iWrapLimit += dx;
    m_iFloatBottom += dy;
}

void CHTMLObject::AddText(const char* text, const char* blockId, const char* linkPrefix, bool newLine)
{
    XTRACE("CHTMLObject::AddText");
    // A null id becomes "EMPTY", so every block has a name FindBlock can match.
    if (!blockId) blockId = "EMPTY";
    // The prefix is stored before the early return, so it changes even when no text is added.
    m_sLinkPrefix = linkPrefix ? linkPrefix : "";
    // Empty text, or a table already past kAddTextLimit, adds no block at all.
    if (!text || !*text || m_iStrNum > kAddTextLimit) return;
    // A longer id is only logged and still used; FindBlock copies the searched name with the same
    // CopyName, so both sides match alike.
    if (std::strlen(blockId) > std::size_t(kIdLength))
        g_ErrorLog.LogError("CHTMLObject::AddText Block ID '%s' exceed 32 symbols", blockId);

    SHTMLBlock block;
    CopyName(block.id, blockId);
    // The block starts empty (last = first - 1) and is pushed before parsing, so it already exists
    // while the parser adds elements.
    block.first = m_iStrNum;
    block.last = m_iStrNum - 1;
    m_Blocks.push_back(block);
    std::memcpy(m_szCurBlockID, block.id, sizeof m_szCurBlockID);

    // A new line resets the colour and moves the pen to the left edge below the visible content,
    // keeping the pen's Y only when m_bContinueAtPen is set.
    if (newLine)
    {
        m_CurColor = m_NormalColor;
        if (!m_bContinueAtPen) m_iPenY = GetContentBottom();
        m_iPenX = m_Rect[0];
        m_iWrapLimit = m_Rect[2];
    }
    else if (m_iStrNum > 0)
        m_iPenY = m_Elements[m_iStrNum - 1].Top;

    try
    {
        Parser(text);
    }
    catch (...)
    {
        // On any exception the block is closed over what was added and the flag dropped before
        // rethrowing, so the block table stays in element order.
        m_Blocks.back().last = m_iStrNum - 1;
        m_bContinueAtPen = 0;
        throw;
    }
    // The line-end mark goes on this block's own last element: a text of
    // tags alone leaves the earlier block's last line as it lies (the mark
    // is read only by the justification after a block's text is replaced,
    // and every block ends its own last line here).
    if (m_iStrNum > 0 && m_iStrNum > m_Blocks.back().first) m_Elements[m_iStrNum - 1].LineEnd = 1;
    // When the parser added nothing, last becomes first - 1 and the block stays empty.
    m_Blocks.back().last = m_iStrNum - 1;
    m_bContinueAtPen = 0;
}

void CHTMLObject::Clear()
{
    // Elements are only counted out, not destroyed; their slots are overwritten when reused.
    m_CurColor = m_NormalColor;
    m_sLinkPrefix.clear();
    m_Blocks.clear();
    m_iLastSelected = -1;
    m_iHovered = -1;
    m_iStrNum = 0;
    m_bContinueAtPen = 0;
    m_iWrapLimit = m_Rect[2];
    m_iPenX = m_Rect[0];
    m_iPenY = m_Rect[1];
}

int CHTMLObject::FindBlock(const char* blockId) const
{
    if (!blockId) return -1;
    // The searched name is copied into the same 32-byte form as stored ids so that strcmp compares
    // like with like.
    char id[32];
    CopyName(id, blockId);
    for (std::size_t i = 0; i < m_Blocks.size(); ++i)
        if (std::strcmp(m_Blocks[i].id, id) == 0) return int(i);
    return -1;
}

int CHTMLObject::BlockOfElement(int element) const
{
    // The last block holding the element wins; an empty block never matches since its last is
    // below its first.
    int found = -1;
    for (std::size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i].first <= element && element <= m_Blocks[i].last) found = int(i);
    return found;
}

void CHTMLObject::DelBlock(const char* blockId, bool fromHere)
{
    XTRACE("CHTMLObject::DelBlock");
    if (!blockId || m_Blocks.empty() || m_iStrNum == 0) return;
    m_iLastSelected = -1;
    // The hovered element too: its index names a place in the table that
    // the deletion shifts or cuts off, and the frame drawn before the next
    // MouseMove would light whatever link then stands there.
    m_iHovered = -1;

    if (fromHere)
    {
        XTRACE("Delele all blocks");
        const int b = FindBlock(blockId);
        if (b < 0) return;
        // From here on everything is cut: the table ends at the block's first element and that
        // block and every later one go, with nothing moved. Blocks A[0..4], B[5..9], C[10..12]
        // with "B" leave five elements and block A.
        m_iStrNum = std::min(m_iStrNum, std::max(0, m_Blocks[std::size_t(b)].first));
        m_Blocks.resize(std::size_t(b));
        return;
    }

    // FindBlock only compares names and cannot fail: it has no trace step.
    for (int b = FindBlock(blockId); b >= 0; b = FindBlock(blockId))
    {
        XTRACE("DeleteBlock");
        const SHTMLBlock block = m_Blocks[std::size_t(b)];
        // The last block needs no gap closed: the table is truncated at its first element.
        if (std::size_t(b) + 1 == m_Blocks.size())
        {
            m_iStrNum = std::min(m_iStrNum, std::max(0, block.first));
            m_Blocks.pop_back();
            continue;
        }
        // An empty block removes no elements but its entry is still erased.
        const int removed = std::max(0, block.last - block.first + 1);
        // The gap the block leaves on the screen: from its first shown
        // element to the next shown element after it (0 for a block
        // already folded away).
        int height = 0;
        int ownTop = -1;
        for (int i = block.first; i <= block.last && ownTop < 0; ++i)
            if (m_Elements[i].Visible) ownTop = i;
        int nextTop = -1;
        for (int i = block.last + 1; i < m_iStrNum && nextTop < 0; ++i)
            if (m_Elements[i].Visible) nextTop = i;
        if (ownTop >= 0 && nextTop >= 0) height = m_Elements[nextTop].Top - m_Elements[ownTop].Top;

        if (removed > 0)
        {
            // Later elements are copied down by the removed count and raised by the gap: removing
            // block [3..5] puts element 6 into slot 3.
            for (int i = block.last + 1; i < m_iStrNum; ++i)
            {
                SHTMLElement& to = m_Elements[i - removed];
                to = std::move(m_Elements[i]);
                to.Top -= height;
                to.Bottom -= height;
            }
            m_iStrNum -= removed;
        }
        m_Blocks.erase(m_Blocks.begin() + b);
        // Later blocks are renumbered so their first and last stay true indices.
        for (std::size_t k = std::size_t(b); k < m_Blocks.size(); ++k)
        {
            m_Blocks[k].first -= removed;
            m_Blocks[k].last -= removed;
        }
        // Through IsScroll's clamp, content scrolled above the rectangle can come back down by up
        // to the closed gap; nothing moves when no scroll is allowed.
        if (height != 0) Scroll(-height);
    }
}

bool CHTMLObject::ReplaceTextInBlock(const char* blockId, const char* text)
{
    XTRACE("CHTMLObject::ReplaceTextInBlock");
    const int b = FindBlock(blockId);
    if (b < 0) return false;
    const SHTMLBlock& block = m_Blocks[std::size_t(b)];
    // An empty or cut-off block changes nothing but still reports that the id was found.
    if (block.first >= m_iStrNum || block.last < block.first) return true;
    const std::string value = text ? text : "";
    int from = block.first;
    int x = m_Rect[0];
    // A leading icon stays where it is and the replaced text starts at its right edge.
    if (m_Elements[from].Kind == "icon")
    {
        x = m_Elements[from].Right;
        ++from;
    }
    // Each remaining element of the block gets the same text, spanning from x to the right edge
    // and ending a line; Alignment then lays them out from the first replaced element.
    for (int i = from; i <= block.last; ++i)
    {
        SHTMLElement& e = m_Elements[i];
        e.Left = x;
        e.Right = m_Rect[2];
        e.LineEnd = 1;
        // "<reference:Go=place>" gives shown text "Go" and target "place": after the 11-character
        // prefix, the part before '=' is shown and the part after it, minus its last character,
        // becomes the Kind.
        if (value.rfind("<reference:", 0) == 0)
        {
            const std::string arg = value.substr(11);
            const std::size_t eq = arg.find('=');
            const std::string target = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
            e.Kind = target.empty() ? target : target.substr(0, target.size() - 1);
            e.Text = arg.substr(0, eq);
        }
        else
        {
            e.Kind.clear();
            e.Text = value;
        }
    }
    Alignment(from);
    return true;
}

bool CHTMLObject::ReplaceBlockColor(const char* blockId, std::uint32_t colour)
{
    XTRACE("CHTMLObject::ReplaceBlockColor");
    if (!blockId) return false;
    char id[32];
    CopyName(id, blockId);
    // Every element with a Kind in the whole table is recoloured: the named block's get the given
    // colour, all others the second link colour.
    for (int i = 0; i < m_iStrNum; ++i)
    {
        SHTMLElement& e = m_Elements[i];
        if (e.Kind.empty()) continue;
        e.Color = std::strcmp(e.BlockID, id) == 0 ? colour : m_SecondLinkColor;
    }
    return false;
}

void CHTMLObject::SetCollapsed(int element, bool collapse)
{
    // The rows hidden are those of the block after the one holding the element, a header followed
    // by its body; for the last block only its own last element.
    const int b = BlockOfElement(element);
    if (b < 0) return;
    int first, last;
    if (std::size_t(b) + 1 < m_Blocks.size())
    {
        first = m_Blocks[std::size_t(b) + 1].first;
        last = m_Blocks[std::size_t(b) + 1].last;
    }
    else
        first = last = m_Blocks[std::size_t(b)].last;
    // An empty block hides nothing, and it moves nothing either: its height
    // would be measured on the element after it, another block's, and every
    // later line would shift by that with no line taken away (a gap, or text
    // drawn over text).
    if (first > last || first < 0 || last >= m_iStrNum) return;
    // The height runs from the first hidden row's Top to the greatest Bottom: rows 100 to 140 give
    // 40, and a later element at Top 150 moves to 110 on collapse, back on expand.
    int bottom = m_Elements[first].Bottom;
    for (int i = first; i <= last; ++i)
    {
        m_Elements[i].Visible = collapse ? 0 : 1;
        bottom = std::max(bottom, m_Elements[i].Bottom);
    }
    const int height = bottom - m_Elements[first].Top;
    const int shift = collapse ? -height : height;
    for (int i = last + 1; i < m_iStrNum; ++i)
    {
        m_Elements[i].Top += shift;
        m_Elements[i].Bottom += shift;
    }
}

void CHTMLObject::CollapseBlock(const char* blockId, bool collapse)
{
    XTRACE("CMHTLWindow::CollapseBlock");
    const int b = FindBlock(blockId);
    if (b < 0) return;
    const int first = m_Blocks[std::size_t(b)].first;
    if (first >= m_iStrNum || first > m_Blocks[std::size_t(b)].last) return;
    SHTMLElement& e = m_Elements[first];
    // With a leading icon only the matching state acts, MINUS to collapse and PLUS to expand, and
    // the icon's name flips; without one SetCollapsed runs on every call.
    if (e.Kind == "icon")
    {
        if (e.Text == "MINUS" && collapse)
        {
            e.Text = "PLUS";
            SetCollapsed(first, true);
        }
        else if (e.Text == "PLUS" && !collapse)
        {
            e.Text = "MINUS";
            SetCollapsed(first, false);
        }
    }
    else
        SetCollapsed(first, collapse);
}

void CHTMLObject::CollapseAll(bool collapse)
{
    // Blocks are taken two at a time as header and body pairs; SetCollapsed on a header's first
    // element acts on the block after it.
    for (std::size_t b = 0; b < m_Blocks.size(); b += 2)
        if (m_Blocks[b].first < m_iStrNum) SetCollapsed(m_Blocks[b].first, collapse);
}

int CHTMLObject::IsScroll(int d)
{
    XTRACE("CHTMLObject::IsScroll");
    // The result is how far Scroll lifts the content (negative lowers it); B is the lowest visible
    // Bottom, T and E the rectangle's top and bottom, F the first element's Top.
    if (m_iStrNum == 0) return 0;
    const int B = GetContentBottom();
    const int T = m_Rect[1];
    const int E = m_Rect[3];
    const int F = m_Elements[0].Top;
    // Line mode applies once content reaches past the top and the first element is at or above it:
    // a step that would lift the bottom above T stops a line short, one that would bring F below T
    // stops with F on T.
    if (m_bLineScroll && B > T && F <= T)
    {
        const int line = GetTextHeight(m_Elements[0].Font);
        int amount;
        if (B - d < T)
            amount = B - T - line;
        else if (F - d >= T)
            amount = F - T;
        else
            amount = d;
        if (B - amount <= T && amount >= 1) amount -= line;
        return amount;
    }
    // Lifting happens only while content overflows the bottom and stops with it on E: B 700, E
    // 600, d 150 gives 100.
    if (d > 0 && B > E) return B - d < E ? B - E : d;
    if (d >= 0) return 0;
    // Lowering happens only while the first element is above the top and stops with it on T: F 80,
    // T 100, d -50 gives -20.
    if (F >= T) return 0;
    if (F - d >= T) return F - T;
    return d;
}

bool CHTMLObject::Scroll(int pixels)
{
    XTRACE("CHTMLObject::Scroll");
    if (m_iStrNum == 0) return false;
    const int amount = IsScroll(pixels);
    if (amount == 0) return false;
    // Every element moves, hidden ones too; the pen and wrap limit stay where they were.
    for (int i = 0; i < m_iStrNum; ++i)
    {
        m_Elements[i].Top -= amount;
        m_Elements[i].Bottom -= amount;
    }
    return true;
}

bool CHTMLObject::ScrollToBlock(const char* blockId, bool testOnly)
{
    const int b = FindBlock(blockId);
    if (b < 0) return false;
    if (testOnly) return true;
    const SHTMLBlock& block = m_Blocks[std::size_t(b)];
    if (block.first >= m_iStrNum || m_iStrNum == 0) return true;
    // The shift that puts the block's first element on the rectangle's top.
    int shift = m_Elements[block.first].Top - m_Rect[1];
    const int lastBottom = m_Elements[m_iStrNum - 1].Bottom;
    // When the content ends within 20 pixels of the bottom or beyond it, and that shift would lift
    // its end above the bottom, the last block's end is aligned with the bottom instead.
    if (lastBottom + 20 > m_Rect[3] && lastBottom - shift < m_Rect[3])
    {
        const int end = std::clamp(m_Blocks.back().last, 0, m_iStrNum - 1);
        shift = m_Elements[end].Bottom - m_Rect[3];
    }
    int bottom = m_Rect[1];
    for (int i = 0; i < m_iStrNum; ++i)
    {
        m_Elements[i].Top -= shift;
        m_Elements[i].Bottom -= shift;
        bottom = std::max(bottom, m_Elements[i].Bottom);
    }
    // The pen goes below the moved content so the next text continues under it.
    m_iPenY = bottom;
    return true;
}

int CHTMLObject::GetBlockHeight(int index, bool visibleOnly)
{
    if (index < 0 || std::size_t(index) >= m_Blocks.size()) return 0;
    const SHTMLBlock& b = m_Blocks[std::size_t(index)];
    // An empty block is 0 high: measured from the element before it to the
    // one after it, it would give the negative height of a line of other
    // blocks, and an empty first block would read before the table.
    if (b.first < 0 || b.last < b.first || b.last >= m_iStrNum) return 0;
    int end = b.last;
    // With visibleOnly the height ends at the last visible element after the first; the first
    // element always counts, shown or not.
    if (visibleOnly)
    {
        end = b.first;
        for (int i = b.first + 1; i <= b.last; ++i)
            if (m_Elements[i].Visible) end = i;
    }
    return m_Elements[end].Bottom - m_Elements[b.first].Top;
}

int CHTMLObject::GetBlockHeight(const char* blockId, bool visibleOnly)
{
    return GetBlockHeight(FindBlock(blockId), visibleOnly);
}

void CHTMLObject::GetScrollRange(int* total, int* page, int* position, bool visibleOnly)
{
    *page = m_Rect[3] - m_Rect[1];
    *position = m_iStrNum > 0 ? m_Rect[1] - m_Elements[0].Top : 0;
    // Page is the rectangle's height and position how far the first element sits above its top;
    // the visible total sums block heights, the other spans first Top to last Bottom.
    if (visibleOnly)
    {
        int sum = 0;
        for (int b = 0; b < GetBlockCount(); ++b)
            sum += GetBlockHeight(b, true);
        *total = sum;
    }
    else
        *total = m_iStrNum > 0 ? m_Elements[m_iStrNum - 1].Bottom - m_Elements[0].Top : 0;
}

void CHTMLObject::MouseMove(int x, int y)
{
    XTRACE("CHTMLObject::MouseMove");
    // Cleared before the search so leaving every link clears the hover; the first hit wins.
    m_iHovered = -1;
    for (int i = 0; i < m_iStrNum; ++i)
    {
        const SHTMLElement& e = m_Elements[i];
        if (Hits(e, x, y) && !e.Kind.empty() && !IsImageOrIcon(e.Kind))
        {
            m_iHovered = i;
            return;
        }
    }
}

bool CHTMLObject::GetRef(int x, int y, std::string& target, int* element)
{
    XTRACE("CHTMLObject::GetRef");
    for (int i = 0; i < m_iStrNum; ++i)
    {
        const SHTMLElement& e = m_Elements[i];
        if (!e.Visible || !Hits(e, x, y)) continue;
        // Any visible hit sets the current block id, even one that yields no link.
        std::memcpy(m_szCurBlockID, e.BlockID, sizeof m_szCurBlockID);
        if (e.Kind == "icon")
        {
            // Icons not clickable are passed over and the search goes on with later elements.
            if (!m_bIconsClickable) continue;
            target.clear();
            if (element) *element = i;
            return true;
        }
        if (!e.Kind.empty() && !IsImageOrIcon(e.Kind))
        {
            target = e.Kind;
            if (element) *element = i;
            return true;
        }
    }
    return false;
}

void CHTMLObject::Recolour(const std::string& target, std::uint32_t colour, int from)
{
    // The element and its neighbours with the same target (the pieces of
    // one wrapped link).
    if (from < 0 || from >= m_iStrNum) return;
    // Backward from the element, itself included, then forward, each walk stopping at the first
    // element with another Kind.
    for (int i = from; i >= 0 && m_Elements[i].Kind == target; --i)
        m_Elements[i].Color = colour;
    for (int i = from + 1; i < m_iStrNum && m_Elements[i].Kind == target; ++i)
        m_Elements[i].Color = colour;
}

bool CHTMLObject::SelRef(std::string& target, int start, int direction, int ordinal)
{
    XTRACE("CHTMLObject::SelRef");
    // Empty target with a valid start tests only that element; direction 1 scans from the end
    // backward; otherwise the whole table forward.
    int from = 0, to = m_iStrNum, step = 1;
    if (target.empty() && start >= 0 && start < m_iStrNum)
    {
        from = start;
        to = start + 1;
    }
    else if (direction == 1)
    {
        from = m_iStrNum - 1;
        to = -1;
        step = -1;
    }

    int count = 0;
    int previous = -2;
    for (int i = from; i != to; i += step)
    {
        SHTMLElement& e = m_Elements[i];
        bool candidate = false;
        if (e.Visible)
        {
            if (target.empty())
                candidate = e.Type == SHTMLElement::kLink || (start != -1 && e.Type == SHTMLElement::kIcon);
            else
                candidate = e.Kind == target;
        }
        if (!candidate) continue;
        // The pieces of one link split by wrapping count once: they follow
        // each other with the same block and the same target. The target is
        // asked too: two links of one block with nothing between them (a
        // line break makes no element) are two choices, and by the block
        // alone the second would count as the first, out of reach of the
        // number keys, every later link a number off.
        const bool continues = previous >= 0 && i == previous + step &&
                               std::strcmp(m_Elements[previous].BlockID, e.BlockID) == 0 &&
                               m_Elements[previous].Kind == e.Kind;
        previous = i;
        if (continues) continue;
        // The ordinal is 1-based over distinct choices: with candidates at 3 and 4 (one wrapped
        // link) and 7, ordinal 2 picks 7.
        if (++count != ordinal) continue;

        std::memcpy(m_szCurBlockID, e.BlockID, sizeof m_szCurBlockID);
        if (e.Kind == "icon")
        {
            if (!m_bIconsClickable) return false;
            if (e.Text == "MINUS")
            {
                e.Text = "PLUS";
                SetCollapsed(i, true);
            }
            else if (e.Text == "PLUS")
            {
                e.Text = "MINUS";
                SetCollapsed(i, false);
            }
            return true;
        }
        if (e.Kind.empty() || IsImageOrIcon(e.Kind)) return false;
        if (target.empty() && e.Type == SHTMLElement::kLink) target = e.Kind;
        bool result = true;
        const std::string chosen = e.Kind;
        // Every piece of the chosen target in the table becomes visited; the result is false when
        // any piece already was, so the caller learns whether the link was new.
        if (m_bUseLinkColors)
        {
            for (int k = 0; k < m_iStrNum; ++k)
            {
                if (m_Elements[k].Kind != chosen) continue;
                if (m_Elements[k].Color == m_VisitedColor) result = false;
                m_Elements[k].Color = m_VisitedColor;
            }
        }
        if (m_bMarkSelected)
        {
            // The link chosen before goes back to the visited colour first:
            // painted after the new one, a link chosen twice in a row would
            // end in the visited colour though it is the selected one.
            if (m_iLastSelected >= 0 && m_iLastSelected < m_iStrNum)
                Recolour(m_Elements[m_iLastSelected].Kind, m_VisitedColor, m_iLastSelected);
            Recolour(chosen, m_SelectedColor, i);
        }
        // Recorded even when marking is off, so a later marked selection restores this one.
        m_iLastSelected = i;
        return result;
    }
    return false;
}

void CHTMLObject::SetColors(std::uint32_t normal, std::uint32_t secondLink, std::uint32_t visited,
                            std::uint32_t hover, std::uint32_t firstLink, std::uint32_t selected)
{
    m_NormalColor = normal;
    m_SecondLinkColor = secondLink;
    m_VisitedColor = visited;
    m_HoverColor = hover;
    m_FirstLinkColor = firstLink;
    m_SelectedColor = selected;
}

void CHTMLObject::SetOptions(bool markSelected, bool iconsClickable, bool lineScroll)
{
    m_bMarkSelected = markSelected;
    m_bIconsClickable = iconsClickable;
    m_bLineScroll = lineScroll;
}

void CHTMLObject::SetBlockData(const char* blockId, std::uintptr_t value)
{
    const int b = FindBlock(blockId);
    // Only the first block with the id holds data; unknown ids are ignored here and read as 0
    // below.
    if (b >= 0) m_Blocks[std::size_t(b)].userValue = value;
}

std::uintptr_t CHTMLObject::GetBlockData(const char* blockId) const
{
    const int b = FindBlock(blockId);
    return b >= 0 ? m_Blocks[std::size_t(b)].userValue : 0;
}

int CHTMLObject::GetContentBottom() const
{
    // Starts at the rectangle's top, so an empty table or one with every element hidden gives
    // m_Rect[1].
    int bottom = m_Rect[1];
    for (int i = 0; i < m_iStrNum; ++i)
        if (m_Elements[i].Visible) bottom = std::max(bottom, m_Elements[i].Bottom);
    return bottom;
}

int CHTMLObject::GetContentTop() const
{
    // Starts at the rectangle's bottom, so with nothing visible the result is m_Rect[3].
    int top = m_Rect[3];
    for (int i = 0; i < m_iStrNum; ++i)
        if (m_Elements[i].Visible) top = std::min(top, m_Elements[i].Top);
    return top;
}

void CHTMLObject::MoveTailAbove(int element)
{
    if (element < 0 || element >= m_iStrNum) return;
    // The tail from the element on is moved so its greatest Bottom sits on the least Top before
    // it: earlier top 100 and tail bottom 300 give a shift of -200.
    int least = m_Elements[0].Top;
    for (int i = 0; i < element; ++i)
        least = std::min(least, m_Elements[i].Top);
    int greatest = m_Elements[element].Bottom;
    for (int i = element; i < m_iStrNum; ++i)
        greatest = std::max(greatest, m_Elements[i].Bottom);
    const int shift = least - greatest;
    for (int i = element; i < m_iStrNum; ++i)
    {
        m_Elements[i].Top += shift;
        m_Elements[i].Bottom += shift;
    }
}
