/*
 * Runs a horizontal strip of item cells between a left and a right scroll button and a strip
 * scroll bar. Those three are the group's first kFixedChildren children, and each walk over items
 * (ForEachItem) skips them. MakeItem builds an item from a name, reading the world and the part
 * tables for its tooltip, model and category bitmask; AddControl keeps one item per class key,
 * name and modifier. A filter mask, set through borrowed filter buttons, passes the items that
 * share a bit with it. RecalcArray then places the passing items from m_nFirstVisible into the
 * visible cells and hides the rest; most adds, removals, scrolls and filter changes end by calling
 * it.
 */
#include "menus/ControlList.h"

#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "graphics/ModelManager.h"
#include "platform/Time.h"
#include "script/TextDB.h"
#include "script/game/TextDatabase.h"
#include "sound/SoundManager.h"
#include "ui/UI.h"
#include "ui/UICodes.h"
#include "units/EquipmentManager.h"
#include "units/GunManager.h"
#include "units/ModifManager.h"
#include "units/UnitTypes.h"
#include "world/KindManagers.h"
#include "world/Mech.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr std::uint32_t kStripFill = 0x26FFFFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Plays a 2D interface sound, or nothing without a sound manager.
void PlaySound(const char* name)
{
    if (g_pSoundManager) g_pSoundManager->Play2D(name, false);
}

// An item matches by its item name or by its class key's name.
bool NameMatches(const CControlListItem& item, const char* name)
{
    return SameName(item.m_szName, name) || SameName(item.m_ClassID.name, name);
}

// A text-database text with its number placeholders filled: "%d" (with
// flags or a width) and "%i" take the number, "%%" is a percent sign, and
// anything else stays as written. The text is never used as a format.
std::string FillNumber(const std::string& text, int number)
{
    // Traced: "Level %d" with 4 gives "Level 4"; "%05d" gives "4", since flags and width are
    // skipped, not applied; "100%%" gives "100%"; "%s" and a closing lone "%" are copied as they
    // stand.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%' || i + 1 >= text.size())
        {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '%')
        {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Flag and width characters are stepped over; if no d or i follows, only the '%' is copied
        // and the loop goes on from the next character.
        while (j < text.size() && std::strchr("-+ #0123456789", text[j]))
            ++j;
        if (j < text.size() && (text[j] == 'd' || text[j] == 'i'))
        {
            out += std::to_string(number);
            i = j;
        }
        else
            out += text[i];
    }
    return out;
}

// Maps a modifier table type to the list's category bits; an unknown type gets 0, which passes no
// filter but the empty one.
std::uint32_t ModifierCategory(std::uint32_t type)
{
    switch (type)
    {
    case 1:
        return 0x00000001;
    case 2:
        return 0x000000F0;
    case 3:
        return 0x00000200;
    case 4:
        return 0x00000400;
    case 5:
        return 0x00000100;
    default:
        return 0;
    }
}

// Types 2 and 3 share a bit; any other type gets all four equipment bits together, so it passes a
// filter on any of them.
std::uint32_t EquipmentCategory(std::int32_t type)
{
    switch (type)
    {
    case 2:
    case 3:
        return 0x00000100;
    case 1:
        return 0x00000200;
    case 4:
        return 0x00000400;
    case 5:
        return 0x00000800;
    default:
        return 0x00000F00;
    }
}

// Unknown kinds get the whole 0xF000 nibble, so they pass a filter on any of the three missile
// bits.
std::uint32_t MissileCategory(std::int32_t kind)
{
    switch (kind)
    {
    case 9:
        return 0x00001000;
    case 2:
        return 0x00002000;
    case 4:
        return 0x00004000;
    default:
        return 0x0000F000;
    }
}

CGuidKey KeyOf(const char* name)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}
} // namespace

CControlList::~CControlList()
{
    // The filter buttons are borrowed and may be gone: nothing is laid out.
    DeleteItems();
    DeleteFixedChildren();
}

void CControlList::DeleteFixedChildren()
{
    // Each fixed child is removed from the group and deleted. The pointers are cleared afterwards,
    // so a second call (Create runs one before building new children) deletes nothing twice.
    for (CControl* child : {static_cast<CControl*>(m_pLeftButton), static_cast<CControl*>(m_pRightButton),
                            static_cast<CControl*>(m_pScroll)})
    {
        CGroupControl::RemoveControl(child);
        delete child;
    }
    m_pLeftButton = m_pRightButton = nullptr;
    m_pScroll = nullptr;
}

template <class F> void CControlList::ForEachItem(F f) const
{
    // The buttons and bar come first and are skipped. The next node is read before f runs, so the
    // walk does not read the current node after f.
    int index = 0;
    for (SNode* node = m_pFirst; node;)
    {
        CControl* child = node->control;
        node = node->next;
        if (index++ < kFixedChildren) continue;
        if (auto* item = dynamic_cast<CControlListItem*>(child)) f(*item);
    }
}

// The index counts every item, filtered out or not; an index out of range gives null.
CControlListItem* CControlList::GetItem(int index) const
{
    CControlListItem* found = nullptr;
    int i = 0;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (i++ == index) found = &item;
        });
    return found;
}

bool CControlList::Passes(const CControlListItem& item) const
{
    // A filter of 0 passes everything; otherwise one shared bit is enough, e.g. a gun's 0xF0
    // passes a 0x10 filter.
    return m_dwFilter == 0 || (item.m_dwCategory & m_dwFilter) != 0;
}

void CControlList::Create(int left, int top, int right, int bottom, IUI* screen)
{
    XTRACE("CControlList::Create");
    // Items and old fixed children are deleted first, so Create may run again on a list already
    // built.
    RemoveAll();
    DeleteFixedChildren();
    CGroupControl::Create(screen);
    m_ClassID = MakeClassKey("CControlList", -1);
    // Cells are square, 18 pixels less than the list's height: 91 high gives 73.
    m_nCellWidth = m_nCellHeight = (bottom - top) - 18;
    m_nFrameWidth = 1;
    m_nTextHeight = LineHeight();
    SetStyle(0, 0, 0xFF35699E, 0xFF194B7F, 0xFF5094C6, 0xFFFFFFFF);
    m_dwFillColour = 0xFFD3D3D3;
    m_nButtonWidth = kScrollButtonWidth;
    m_nItemCount = 0;
    m_bLockCounted = 0;
    m_pDragSource = nullptr;
    m_Rect = m_SavedRect = plat::Rect{left, top, right, bottom};
    m_CellArea = plat::Rect{left + 19, top + 1, right - 21, bottom};

    const int areaWidth = m_CellArea.right - m_CellArea.left;
    // As many whole cells as the area holds: 560 pixels at 73 gives 7. The gap is then (560 - 511
    // - 2) / 6 = 7 pixels, the 2 being the left margin RecalcArray also adds.
    m_nVisibleCount = m_nCellWidth > 0 ? std::max(0, areaWidth / m_nCellWidth) : 0;
    // With one cell (or none) there is no space between cells to spread
    // the rest over.
    m_nCellGap = m_nVisibleCount > 1
                     ? (areaWidth - m_nVisibleCount * m_nCellWidth - 2) / (m_nVisibleCount - 1)
                     : 0;

    const int width = right - left;
    m_pLeftButton = new CMenuButton();
    m_pRightButton = new CMenuButton();
    m_pLeftButton->SetClickSound(CMenuButton::SoundId("SND_I_SCROLL"));
    m_pRightButton->SetClickSound(CMenuButton::SoundId("SND_I_SCROLL"));
    // The buttons are 16 wide and 91 high at either end of the list's width; their rectangles are
    // copied to m_LeftRect and m_RightRect at the end, and clicks are tested against those copies.
    m_pLeftButton->Create(0, 0, 16, 91, "", CButton::kPush, kScrollLeftCommand);
    m_pRightButton->Create(width - 16, 0, width, 91, "", CButton::kPush, kScrollRightCommand);
    m_pLeftButton->SetToolTip("");
    m_pRightButton->SetToolTip("");
    m_pLeftButton->m_nPicture = 26;
    m_pRightButton->m_nPicture = 27;
    CGroupControl::AddControl(m_pLeftButton);
    CGroupControl::AddControl(m_pRightButton);

    m_pScroll = new CScrollControl();
    m_pScroll->Init(m_CellArea.left, m_CellArea.top, m_CellArea.right, m_CellArea.bottom, CScrollControl::kStrip,
                    screen);
    CGroupControl::AddControl(m_pScroll);
    m_nFirstVisible = 0;
    m_LeftRect = m_pLeftButton->m_Rect;
    m_RightRect = m_pRightButton->m_Rect;
}

void CControlList::Move(int dx, int dy)
{
    CGroupControl::Move(dx, dy);
    // The cell area and the buttons' rectangles move with the list: a click
    // between a move and the next RecalcArray would be tested against the
    // old place.
    for (plat::Rect* r : {&m_CellArea, &m_LeftRect, &m_RightRect})
        *r = plat::Rect{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
}

void CControlList::Show()
{
    CControl::Show();
    // Fixed children are always shown. Items are shown in order until the first disabled one, and
    // RecalcArray then sets each item's visibility again from the filter and the scroll position.
    int index = 0;
    bool shown = true;
    for (SNode* node = m_pFirst; node; node = node->next)
    {
        CControl* child = node->control;
        if (index++ < kFixedChildren)
        {
            child->Show();
            continue;
        }
        // The items up to the first disabled one.
        if (!child->m_bEnabled) shown = false;
        if (shown) child->Show();
    }
    RecalcArray();
}

void CControlList::SetScrollRange(int range)
{
    // Fewer items than cells give a negative range, which the bar would take
    // for a position below its first.
    if (m_pScroll) m_pScroll->SetMax(std::max(range, 0));
}

void CControlList::PrepareItem(CControlListItem* item)
{
    // The item is moved to the origin and made one cell wide, keeping its height; RecalcArray
    // gives it its place.
    item->m_Rect = plat::Rect{0, 0, m_nCellWidth, item->m_Rect.bottom - item->m_Rect.top};
    item->m_SavedRect = item->m_Rect;
}

void CControlList::AddControl(CControl* control)
{
    auto* item = dynamic_cast<CControlListItem*>(control);
    // Controls that are not items join the group uncounted.
    if (!item)
    {
        CGroupControl::AddControl(control);
        return;
    }
    PrepareItem(item);
    item->m_bDraggable = 1;
    CGroupControl::AddControl(item);
    ++m_nItemCount;
    // Hidden and disabled until RecalcArray finds room for it; each item takes the list's user id.
    item->m_bVisible = 0;
    item->m_bEnabled = 0;
    item->SetUID(m_UID);
    item->m_bSelected = 0;
    RecalcArray();
    SetScrollRange(m_nItemCount - m_nVisibleCount);
    // With a filter set, a forced SetFilter recounts the passing items, so the new item is in
    // m_nFilteredCount and the scroll range.
    if (m_dwFilter) SetFilter(m_dwFilter, true);
}

void CControlList::InsertControl(CControl* before, CControlListItem* item)
{
    SNode* at = FindNode(before);
    // Inserts only before a control already in the list; otherwise, or with no item, nothing
    // changes and the caller keeps the item.
    if (!at || !item) return;
    PrepareItem(item);
    // Does the group's linking by hand: the item is shifted by the list's origin, given the screen
    // and parent, and spliced in before at, becoming the first node when at was first.
    item->Move(m_Rect.left, m_Rect.top);
    item->m_pScreen = m_pScreen;
    item->SetParent(this);
    SNode* node = new SNode{item, at, at->prev};
    if (at->prev)
        at->prev->next = node;
    else
        m_pFirst = node;
    at->prev = node;
    ++m_nItemCount;
    item->m_bVisible = 0;
    item->m_bEnabled = 0;
    item->SetUID(m_UID);
    RecalcArray();
    SetScrollRange(m_nItemCount - m_nVisibleCount);
}

void CControlList::RemoveControl(CControl* control)
{
    if (!control || !FindNode(control)) return;
    CGroupControl::RemoveControl(control);
    // The screen's hover pointer is cleared whatever it held, since it might name the removed
    // control; the control is not deleted.
    if (m_pScreen) m_pScreen->m_pHovered = nullptr;
    // Only items were counted, so only they are uncounted.
    if (dynamic_cast<CControlListItem*>(control)) --m_nItemCount;
    RecalcArray();
}

void CControlList::DetachControl(CControlListItem* item)
{
    if (!item || !FindNode(item)) return;
    // The item is taken out without being deleted and handed, hidden, disabled and unhovered, to
    // the screen's main group; without a screen the caller holds the only pointer to it. The list
    // is not laid out again here.
    CGroupControl::RemoveControl(item);
    item->m_bVisible = 0;
    item->m_bEnabled = 0;
    item->m_bHovered = 0;
    --m_nItemCount;
    if (m_pScreen)
    {
        m_pScreen->m_pHovered = nullptr;
        if (m_pScreen->m_pMainGroup) m_pScreen->m_pMainGroup->AddControlAt(item);
    }
}

void CControlList::RemoveAll()
{
    DeleteItems();
    // Before the first Create there is no bar to lay out against.
    if (m_pScroll) RecalcArray();
}

void CControlList::DeleteItems()
{
    // Items are gathered first and removed after, so removal never runs inside the walk; screen
    // pointers to each item are cleared before it is deleted.
    std::vector<CControlListItem*> items;
    ForEachItem([&](CControlListItem& item) { items.push_back(&item); });
    for (CControlListItem* item : items)
    {
        CGroupControl::RemoveControl(item);
        if (m_pScreen)
        {
            if (m_pScreen->m_pHovered == item) m_pScreen->m_pHovered = nullptr;
            if (m_pScreen->m_pDragged == item) m_pScreen->m_pDragged = nullptr;
        }
        delete item;
    }
    m_nItemCount = 0;
}

void CControlList::ClearFilterButtons()
{
    // The buttons are borrowed: they are cleared and forgotten, never deleted. Each item's
    // category becomes 1 and the filter 0, so every item passes again.
    for (int i = 0; i < m_nFilterButtons; ++i)
        m_FilterButtons[i]->Clear();
    m_dwFilter = 0;
    ForEachItem([](CControlListItem& item) { item.m_dwCategory = 1; });
    std::fill(std::begin(m_FilterButtons), std::end(m_FilterButtons), nullptr);
    m_nFilterButtons = 0;
}

int CControlList::GetCount()
{
    // While a filter is set, only the items it passes count, as SetFilter last counted them.
    return m_dwFilter ? m_nFilteredCount : m_nItemCount;
}

void CControlList::SelectIndex(int index)
{
    // The index counts passing items only and is clamped to the last: with 3 passing, 7 selects
    // the third. Every other item, passing or not, is deselected, so a negative index clears the
    // selection.
    int passing = 0;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (Passes(item)) ++passing;
        });
    // With nothing passing, selections stay as they were.
    if (passing == 0) return;
    const int k = std::min(passing - 1, index);
    int i = 0;
    ForEachItem(
        [&](CControlListItem& item)
        {
            const bool chosen = Passes(item) && i++ == k;
            item.m_bSelected = chosen ? 1 : 0;
        });
}

int CControlList::GetSelectedIndex()
{
    // Returns the position among passing items of the first selected one, or -1.
    int i = 0, found = -1;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (found >= 0 || !Passes(item)) return;
            if (item.m_bSelected) found = i;
            ++i;
        });
    return found;
}

CControlListItem* CControlList::GetSelected()
{
    CControlListItem* found = nullptr;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (!found && Passes(item) && item.m_bSelected) found = &item;
        });
    return found;
}

bool CControlList::AddFilterButton(CMenuButton* button)
{
    if (!button) return false;
    // Past kMaxFilterButtons the button is logged and refused.
    if (m_nFilterButtons >= kMaxFilterButtons)
    {
        g_ErrorLog.LogError("CControlList::AddFilterButton: more than %d filter buttons", kMaxFilterButtons);
        return false;
    }
    m_FilterButtons[m_nFilterButtons++] = button;
    // The button's own click sound is set to -1; the list plays SND_I_FOLDER_MIN itself when a
    // click changes the filter.
    button->SetClickSound(-1);
    m_bFilterChanged = 0;
    return true;
}

bool CControlList::TakeFilterChanged()
{
    // Read and clear: a second call returns false until SetFilter runs again.
    const bool changed = m_bFilterChanged != 0;
    m_bFilterChanged = 0;
    return changed;
}

void CControlList::EnableControls(bool scrollButtons)
{
    // Filter buttons and the list itself are always enabled; only the scroll buttons follow the
    // argument.
    if (m_pLeftButton) m_pLeftButton->m_bEnabled = scrollButtons;
    if (m_pRightButton) m_pRightButton->m_bEnabled = scrollButtons;
    for (int i = 0; i < m_nFilterButtons; ++i)
        m_FilterButtons[i]->m_bEnabled = 1;
    m_bEnabled = 1;
}

bool CControlList::IsScrollEnabled()
{
    // Reads the left button only; each place that enables it sets the right one the same way.
    return m_pLeftButton && m_pLeftButton->m_bEnabled == 1;
}

void CControlList::RecalcArray()
{
    if (!m_pScroll) return;
    const int total = GetCount();
    // The cell area is rebuilt from the button width on each call, so it follows moves.
    m_CellArea = plat::Rect{m_Rect.left + m_nButtonWidth + 3, m_Rect.top + 1, m_Rect.right - m_nButtonWidth - 3,
                            m_Rect.bottom - 1};
    // First-visible is clamped so the strip stays full when it can: 10 items, 7 cells and a start
    // of 5 give 3; fewer items than cells give a negative start, which is raised to 0.
    if (m_nFirstVisible + m_nVisibleCount > total) m_nFirstVisible = total - m_nVisibleCount;
    if (m_nFirstVisible < 0) m_nFirstVisible = 0;

    int passed = 0, shown = 0;
    ForEachItem(
        [&](CControlListItem& item)
        {
            // Filtered-out items are hidden and do not count toward the scroll position.
            if (!Passes(item))
            {
                item.m_bVisible = item.m_bEnabled = 0;
                return;
            }
            // Passing items before the first visible one, and those after the cells are full, are
            // hidden but counted.
            if (passed < m_nFirstVisible || shown == m_nVisibleCount)
            {
                item.m_bVisible = item.m_bEnabled = 0;
                ++passed;
                return;
            }
            // Cell n starts n x (cell + gap) right of the area's left plus 2: with 73 and 7, the
            // third cell (n = 2) is at left + 162.
            const int left = m_CellArea.left + 2 + shown * (m_nCellWidth + m_nCellGap);
            const int top = m_Rect.top + 1;
            item.m_Rect = item.m_SavedRect = plat::Rect{left, top, left + m_nCellWidth, top + m_nCellHeight};
            item.m_bVisible = item.m_bEnabled = 1;
            // An item is locked when the list counts locks and its count is 0 or more;
            // SelectAtCursor never selects a locked item.
            item.m_bLocked = m_bLockCounted && item.m_nCount >= 0 ? 1 : 0;
            ++passed;
            ++shown;
        });

    if (shown < total)
    {
        m_pScroll->Enable(1);
        // The thumb is the area's share shown: 7 of 14 items over 560 pixels gives 280. The
        // product is 64-bit, so width times count cannot overflow int.
        m_pScroll->SetThumbSize(int(std::int64_t(m_CellArea.right - m_CellArea.left) * shown / total));
    }
    else
        m_pScroll->Enable(0);
    if (m_pLeftButton) m_LeftRect = m_pLeftButton->m_Rect;
    if (m_pRightButton) m_RightRect = m_pRightButton->m_Rect;
    // With no items the controls are disabled and the bar still gets its messages.
    if (total == 0)
    {
        EnableControls(false);
        m_pScroll->ProcessMessages();
    }
    else
        EnableControls(true);
    m_pScroll->SetPos(m_nFirstVisible);
    // The scroll buttons then follow the bar's enabled state, overriding EnableControls.
    if (m_pLeftButton) m_pLeftButton->m_bEnabled = m_pScroll->m_bEnabled;
    if (m_pRightButton) m_pRightButton->m_bEnabled = m_pScroll->m_bEnabled;
    // The user id is set again on each layout, always naming TEX_INT_UII.
    SetUID(KeyOf("TEX_INT_UII"));
}

void CControlList::SetFilter(std::uint32_t mask, bool force)
{
    // Without force, an unchanged mask does nothing; AddControl forces it so the count includes a
    // new item.
    if (mask == m_dwFilter && !force) return;
    m_dwFilter = mask;
    int count = 0;
    bool selectionKept = false;
    ForEachItem(
        [&](CControlListItem& item)
        {
            // Counts against the new mask directly: a mask of 0 counts nothing, and GetCount then
            // returns the full item count instead.
            if (!(item.m_dwCategory & mask)) return;
            // Only the first selected passing item stays selected; later ones lose it.
            if (item.m_bSelected)
            {
                if (selectionKept) item.m_bSelected = 0;
                selectionKept = true;
            }
            ++count;
        });
    m_nFilteredCount = count;
    // The range is set only when more items pass than the cells show.
    if (m_nFilteredCount > m_nVisibleCount) SetScrollRange(m_nFilteredCount - m_nVisibleCount);
    for (int i = 0; i < m_nFilterButtons; ++i)
        m_FilterButtons[i]->m_bSelected = std::uint32_t(m_FilterButtons[i]->m_nValue) == m_dwFilter ? 1 : 0;
    RecalcArray();
    if (m_pScroll) m_pScroll->UpdateThumb();
    // Raised even when forced, for TakeFilterChanged.
    m_bFilterChanged = 1;
}

int CControlList::FindItemIndexAt(int x, int y)
{
    int i = 0, found = -1;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (found >= 0 || !item.m_bVisible) return;
            const plat::Rect& r = item.m_Rect;
            // The rectangle is normalised and its edges are inclusive; the index counts visible
            // items only, in list order.
            if (x >= std::min(r.left, r.right) && x <= std::max(r.left, r.right) && y >= std::min(r.top, r.bottom) &&
                y <= std::max(r.top, r.bottom))
                found = i;
            ++i;
        });
    return found;
}

CControlListItem* CControlList::FindItemAt(int x, int y)
{
    const int index = FindItemIndexAt(x, y);
    if (index < 0) return nullptr;
    int i = 0;
    CControlListItem* found = nullptr;
    // Maps the visible-item index back to its item.
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (item.m_bVisible && i++ == index) found = &item;
        });
    return found;
}

void CControlList::SelectByName(const char* name, bool select, std::uint32_t id)
{
    if (!name) return;
    CControlListItem* match = nullptr;
    // Every child is searched, fixed ones too, by item name or class name; a fixed child found
    // first ends the call with nothing done.
    for (SNode* node = m_pFirst; node && !match; node = node->next)
    {
        CControl* child = node->control;
        auto* item = dynamic_cast<CControlListItem*>(child);
        if (item ? NameMatches(*item, name) : SameName(child->m_ClassID.name, name))
        {
            // A fixed child of that name is no item to show.
            if (!item) return;
            match = item;
        }
    }
    // An item whose category is 0xFFFFFFFF is left alone.
    if (!match || match->m_dwCategory == 0xFFFFFFFF) return;
    // Under a filter, the filter switches to the item's own category, so the item passes.
    if (m_dwFilter) SetFilter(match->m_dwCategory, false);
    int position = 0, found = -1;
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (found >= 0 || !Passes(item)) return;
            // The wanted item is the passing one with both the same name and the same modifier id;
            // a name match alone is not enough.
            if (NameMatches(item, name) && item.m_dwModifier == id) found = position;
            ++position;
        });
    if (found < 0) return;
    // The list scrolls so the item is first in the strip, as far as RecalcArray's clamp allows; it
    // is then selected by its passing position and laid out again.
    m_nFirstVisible = found;
    RecalcArray();
    if (select)
    {
        SelectIndex(found);
        RecalcArray();
    }
}

void CControlList::SelectAtCursor()
{
    if (!m_pScreen) return;
    const plat::Point c = CursorPos();
    CControlListItem* hit = nullptr;
    // The last visible item under the cursor wins.
    ForEachItem(
        [&](CControlListItem& item)
        {
            if (item.m_bVisible && PointInRect(item.m_Rect, c.x, c.y)) hit = &item;
        });
    if (!hit) return;
    m_pScreen->m_pHovered = hit;
    CControlListItem* old = GetSelected();
    if (hit == old) return;
    // A locked item is hovered but not selected, and the old selection is still cleared.
    if (!hit->m_bLocked) hit->m_bSelected = 1;
    if (old) old->m_bSelected = 0;
    PlaySound("SND_I_SELECT");
}

void CControlList::ScrollRight()
{
    // RecalcArray clamps, so scrolling past either end leaves the strip where it was.
    ++m_nFirstVisible;
    RecalcArray();
}

void CControlList::ScrollLeft()
{
    --m_nFirstVisible;
    RecalcArray();
}

void CControlList::OnBeginDrag()
{
    m_bDragging = 1;
    // The drag source is whatever the screen had hovered when the drag began.
    m_pDragSource = m_pScreen ? m_pScreen->m_pHovered : nullptr;
}

void CControlList::OnDrop()
{
    m_bDragging = 0;
}

void CControlList::OnMouseOver()
{
    const float frame = m_pScreen ? m_pScreen->GetClock()->GetFrameTime() : 0.0f;
    // Hover time grows by the frame time only while hovering continues; the first hovered frame
    // starts it at 0.
    m_fHoverTime = m_bHovered ? m_fHoverTime + frame : 0.0f;
    m_bHovered = 1;
}

void CControlList::OnMouseOut()
{
    m_bHovered = 0;
    m_fHoverTime = 0.0f;
    m_fRestTime = 0.0f;
}

void CControlList::ProcessMessages()
{
    XTRACE("CControlList::ProcessMessages");
    if (!m_pScroll) return;
    const plat::Point c = CursorPos();
    // A left release while a drag source is set ends the drag before the children process their
    // messages.
    if (Released(uicode::kLeftButton) && m_pDragSource) OnDrop();
    CGroupControl::ProcessMessages();
    if (m_nItemCount == 0)
    {
        EnableControls(false);
        m_pScroll->ProcessMessages();
    }
    else
        EnableControls(true);
    if (Pressed(uicode::kLeftButton) && m_bVisible)
    {
        // One left press can select a cell, scroll and change the filter, each tested against its
        // own rectangle; the scroll buttons are tested through the copied rectangles.
        if (PointInRect(m_Rect, c.x, c.y)) SelectAtCursor();
        if (PointInRect(m_LeftRect, c.x, c.y)) ScrollLeft();
        if (PointInRect(m_RightRect, c.x, c.y)) ScrollRight();
        for (int i = 0; i < m_nFilterButtons; ++i)
        {
            CMenuButton* button = m_FilterButtons[i];
            if (!button->m_bVisible || !PointInRect(button->m_Rect, c.x, c.y)) continue;
            const std::uint32_t mask = std::uint32_t(button->m_nValue);
            // Clicking the current filter plays no sound, and SetFilter returns early.
            if (mask != m_dwFilter) PlaySound("SND_I_FOLDER_MIN");
            SetFilter(mask, false);
        }
    }
    if (m_pLeftButton) m_pLeftButton->m_bEnabled = m_pScroll->m_bEnabled;
    if (m_pRightButton) m_pRightButton->m_bEnabled = m_pScroll->m_bEnabled;
}

void CControlList::FillBackground()
{
    // Style colour 2 forms a frame m_nFrameWidth wide around the fill colour.
    Fill(m_Rect, m_Colours[2]);
    const int f = m_nFrameWidth;
    Fill(plat::Rect{m_Rect.left + f, m_Rect.top + f, m_Rect.right - f, m_Rect.bottom - f}, m_dwFillColour);
}

void CControlList::RenderBackground()
{
    const plat::Rect& a = m_CellArea;
    // Side strips kStripWidth wide sit at the list's left and the area's right. The border is 2
    // pixels while the list is in a drop state, takes the drop highlight while state 1 is set, and
    // ends at the bar's top.
    Fill(plat::Rect{m_Rect.left, a.top - 1, m_Rect.left + kStripWidth, a.bottom + 1}, kStripFill);
    Fill(plat::Rect{a.right, a.top - 1, a.right + kStripWidth, a.bottom + 1}, kStripFill);
    const int w = m_bState1 || m_bState2 ? 2 : 1;
    const std::uint32_t colour = m_bState1 ? kDropHighlight : kWhite;
    const int top = m_Rect.top;
    const int bottom = m_pScroll ? m_pScroll->m_Rect.top : a.bottom;
    Fill(plat::Rect{a.left, top, a.right, top + w}, colour);
    Fill(plat::Rect{a.left, bottom - w, a.right, bottom}, colour);
    Fill(plat::Rect{a.left, top, a.left + w, bottom}, colour);
    Fill(plat::Rect{a.right - w, top, a.right, bottom}, colour);
}

void CControlList::Render()
{
    if (!m_bVisible || !m_pScroll) return;
    // The bar's position is taken each frame; the layout is redone only when the bar reports a
    // move.
    m_nFirstVisible = m_pScroll->GetPos();
    if (m_pScroll->TakePosChanged()) RecalcArray();
    // The group's render draws the group's own tooltip too: the grid's
    // goes once, last, over its background. Drawn twice, the translucent
    // box came out darker.
    const std::uint8_t hovered = m_bHovered;
    m_bHovered = 0;
    CGroupControl::Render();
    m_bHovered = hovered;
    RenderBackground();
    RenderToolTip();
}

CControlListItem* CControlList::MakeItem(const char* name, std::uint32_t kind, std::uint32_t value)
{
    auto* item = new CControlListItem();
    // The item is created one pixel short of a cell square at the list's corner; PrepareItem makes
    // it a full cell wide when it is added.
    item->Create(plat::Rect{m_Rect.left, m_Rect.top, m_Rect.left + m_nCellWidth - 1, m_Rect.top + m_nCellWidth - 1},
                 "", CButton::kPush, kind);
    ITextDB* db = m_pTextDB ? m_pTextDB : g_pTextDB;
    CXAnsiString text, title;
    // A mechanoid's name is its record's id (a generated one among them),
    // which no text names: its tooltip comes from the record, and asking
    // the texts for the id would only report a missing text.
    if (db && kind != CControlListItem::kMechanoid) db->Lookup(STextKey(name), text, title);
    item->m_ClassID = KeyOf(name);

    if (kind == CControlListItem::kMechanoid)
    {
        // The value (the glider console's 0x40000000 tag) is not kept on a
        // mechanoid's item: no grade bits nor price are read from it.
        item->SetName(name);
        const CMech* mech = g_pWorld ? g_pWorld->FindMech(name) : nullptr;
        // A known mechanoid gives a three-line tooltip: its name, its organisation's text and the
        // caption with its level filled in, e.g. "Level %d" and 4 give "Level 4".
        if (mech)
        {
            CXAnsiString org, caption;
            if (db) db->GetText(STextKey(mech->m_szOrg), org);
            if (db) db->GetText(STextKey("INT_CLUSTER_CAPTION1"), caption);
            item->SetToolTip(mech->m_szName);
            item->m_ToolTip[1] = org.GetText();
            item->m_ToolTip[2] = FillNumber(caption.GetText(), mech->m_nLevel).c_str();
            item->m_nToolTipLines = 3;
            std::int32_t model = -1;
            std::uint32_t colour = 0xFFFFFF;
            mech->GetMechmindModel(&model, &colour);
            item->m_nModelIndex = model;
            item->m_dwModelColour = colour;
        }
        else
        {
            // Unknown mechanoids fall back to the mechmind model, or to -1 without a model
            // manager.
            item->m_dwModelColour = 0xFFFFFF;
            item->m_nModelIndex = g_pModelManager ? g_pModelManager->FindName("MOD_TOV_MECHMIND") : -1;
        }
        // Each mechanoid cell starts at a random angle from 0 to 359.
        item->m_fAngle = float(plat::CrtRand() % 360);
    }
    else if (kind == CControlListItem::kEquipment)
    {
        std::int32_t model = -1;
        std::int32_t index;
        // No model index nor colour on a modifier's item: a cell draws its
        // type's model through the class key below, and only mechanoid
        // cells read those two fields.
        if ((index = g_ModifManager.FindName(name)) >= 0)
        {
            const SModifParameters* modif = g_ModifManager.GetModif(index);
            item->m_dwCategory = ModifierCategory(IModifierTable::GetModifType(modif ? modif->m_dwUnicumId : 0));
            model = modif ? FieldId(modif->m_Model) : -1;
            item->SetName(name);
        }
        else if ((index = g_GliderManager.FindName(name)) >= 0)
        {
            const SGliderParameters* glider = g_GliderManager.GetGlider(index);
            item->m_dwCategory = 0x00000001;
            model = glider ? glider->GetModelId() : -1;
            item->SetName(g_GliderManager.GetName(index));
        }
        else if ((index = g_GunManager.FindName(name)) >= 0)
        {
            const SGunParameters* gun = g_GunManager.GetGun(index);
            item->m_dwCategory = 0x000000F0;
            model = gun ? gun->GetModelId() : -1;
            item->SetName(g_GunManager.GetName(index));
        }
        else if ((index = g_EquipmentManager.FindName(name)) >= 0)
        {
            const SEquipmentParameters* equipment = g_EquipmentManager.GetEquipment(index);
            item->m_dwCategory = EquipmentCategory(equipment ? equipment->m_nType : 0);
            model = equipment ? FieldId(equipment->m_Model) : -1;
            item->SetName(g_EquipmentManager.GetName(index));
        }
        else if ((index = g_MissileManager.FindName(name)) >= 0)
        {
            const SMissileParameters* missile = g_MissileManager.Param(index);
            item->m_dwCategory = MissileCategory(missile ? missile->m_nKind : 0);
            model = missile ? missile->GetModelId() : -1;
            item->SetName(g_MissileManager.GetName(index));
        }
        // The value is kept as the modifier id, which AddControl and SelectByName compare.
        item->m_dwModifier = value;
        // A name no table knows keeps the key of its name: under one
        // "_DEFAULT_" key two such items (no item name, same modifier) would
        // be taken for one and share a cell, and one of them could then not
        // be seen or moved. Such a cell draws no type model either way.
        if (index >= 0)
        {
            const char* modelName = g_pModelManager ? g_pModelManager->GetName(model) : nullptr;
            // Known items are keyed by their model's name, or by "_DEFAULT_" when there is none.
            item->m_ClassID = KeyOf(modelName && *modelName ? modelName : "_DEFAULT_");
        }
    }
    else
    {
        // Other kinds take the looked-up text as their tooltip.
        item->SetToolTip(text.GetText());
        if (kind == CControlListItem::kGoods)
        {
            item->m_dwModelColour = 0xFFFFFF;
            // SetToolTip named the goods' model and gave the item its name:
            // every goods key holds "TOV_", the mark SetToolTip names by; a
            // key the goods table does not know leaves the name empty.
            item->m_dwCategory = CControlListItem::kGoods;
            item->m_nKind = int(CControlListItem::kGoods);
        }
    }
    return item;
}

CControlListItem* CControlList::AddControl(const char* name, std::uint32_t kind, std::uint32_t value)
{
    XTRACE("CControlList::AddControl");
    // A null name is taken as empty.
    if (!name) name = "";
    CControlListItem* item = MakeItem(name, kind, value);
    CControlListItem* existing = nullptr;
    ForEachItem(
        [&](CControlListItem& other)
        {
            // An item equal in class key, item name and modifier is already listed: the new one is
            // deleted and the existing one returned, so callers must not assume a fresh item.
            if (!existing && other.m_ClassID == item->m_ClassID && SameName(other.m_szName, item->m_szName) &&
                other.m_dwModifier == item->m_dwModifier)
                existing = &other;
        });
    if (existing)
    {
        delete item;
        return existing;
    }
    AddControl(static_cast<CControl*>(item));
    return item;
}
