/*
 * Implements three list controls on CControl: a grid of cell texts with per-column x offsets, a
 * drop-down whose rect grows while its list is open, and a single-column list kept in a string
 * pool. Each is set up by Create, filled with items, then driven once per frame by ProcessMessages
 * and Render. The scroll-bar arrows and cursor keys go through Step, which moves the first visible
 * row and the selection together. The drop-down takes the screen's capture in Open and gives it
 * back in Close, which Hide and the destructor both call while it is open.
 */
#include "ui/ListControls.h"

#include "ui/ClipRect.h"

#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "ui/UI.h"
#include "ui/UICodes.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGrey = CControl::kGrey;
constexpr std::uint32_t kLightGrey = CControl::kLightGrey;

// Shrinks a rect by one pixel on each side; filling the outer rect and then this one leaves a
// one-pixel frame.
plat::Rect Inside(const plat::Rect& r)
{
    return plat::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

} // namespace

// ---- CListCtrl

void CListCtrl::Create(int left, int top, int right, int bottom, int rows, int columns)
{
    InitBase();
    m_ClassID = MakeClassKey("CListCtrl", -1);
    m_Rect = plat::Rect{left, top, right, bottom};
    m_nRows = std::max(0, rows);
    m_nColumns = std::max(0, columns);
    // Cells are stored row by row: with 3 columns, row 2 column 1 is index 7. Negative counts
    // clamp to 0 and give an empty table.
    m_Cells.assign(std::size_t(m_nRows) * std::size_t(m_nColumns), SCell{});
    m_Colours[2] = kGrey;
    m_Colours[3] = kBlack;
    m_iFirst = 0;
    m_iSelRow = m_iSelColumn = -1;
    m_bSelection = 0;
    // Holds one more entry than there are columns, the last being the width. An even split of 300
    // pixels over 3 columns gives 0, 100, 200, 300.
    m_ColumnX.assign(std::size_t(m_nColumns) + 1, 0);
    for (int c = 0; c <= m_nColumns; ++c)
        m_ColumnX[c] = m_nColumns ? Width() * c / m_nColumns : 0;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c)
            m_Cells[std::size_t(r) * m_nColumns + c].x = m_ColumnX[c];
}

bool CListCtrl::AddItem(int row, int column, const char* text)
{
    if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns)
    {
        g_ErrorLog.LogError("CListCtrl::AddItem() Out of Range");
        return false;
    }
    // A null text is stored as an empty cell.
    m_Cells[std::size_t(row) * m_nColumns + column].text = text ? text : "";
    return true;
}

const char* CListCtrl::GetItem(int row, int column) const
{
    // Null marks a cell outside the table, unlike an empty text.
    if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns) return nullptr;
    return m_Cells[std::size_t(row) * m_nColumns + column].text.GetText();
}

void CListCtrl::SetColumnWidth(int column, float fraction)
{
    if (column < 0 || column >= m_nColumns) return;
    const int width = Width();
    // For width 300, 4 columns and column 1 at 0.5: own is 150 and the others get 50 each. That
    // gives offsets 0, 50, 200, 250, and the end stays 300, so any rounding remainder falls to the
    // last column.
    const int own = int(float(width) * std::clamp(fraction, 0.0f, 1.0f));
    const int others = m_nColumns > 1 ? (width - own) / (m_nColumns - 1) : 0;
    int x = 0;
    for (int c = 0; c < m_nColumns; ++c)
    {
        m_ColumnX[c] = x;
        x += c == column ? own : others;
    }
    m_ColumnX[m_nColumns] = width;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c)
            m_Cells[std::size_t(r) * m_nColumns + c].x = m_ColumnX[c];
}

int CListCtrl::Clear()
{
    // Keeps the size, the column widths and the selection, and always returns 0.
    for (SCell& cell : m_Cells)
        cell.text = "";
    return 0;
}

int CListCtrl::RowHeight() const
{
    return std::max(1, LineHeight());
}

int CListCtrl::VisibleRows() const
{
    // Only whole rows count: height 95 with rows of 20 gives 4.
    return std::max(0, Height() / RowHeight());
}

void CListCtrl::Step(int delta)
{
    if (m_nRows == 0) return;
    // Scrolling can go on until the last row is at the top. A selection of -1 stays -1.
    m_iFirst = std::clamp(m_iFirst + delta, 0, m_nRows - 1);
    if (m_iSelRow >= 0) m_iSelRow = std::clamp(m_iSelRow + delta, 0, m_nRows - 1);
}

void CListCtrl::OnSubRect1()
{
    CControl::OnSubRect1();
    Step(-1);
}

void CListCtrl::OnSubRect2()
{
    CControl::OnSubRect2();
    Step(1);
}

void CListCtrl::ProcessMessages()
{
    CControl::ProcessMessages();
    if (Pressed(uicode::kKeyUp)) Step(-1);
    if (Pressed(uicode::kKeyDown)) Step(1);
}

void CListCtrl::OnMouseLClick()
{
    CControl::OnMouseLClick(); // before the selection changes
    const plat::Point c = CursorPos();
    // For top 100, rows of 20, cursor y 145 and first row 3, the row is 2 + 3 = 5.
    const int row = (c.y - m_Rect.top) / RowHeight() + m_iFirst;
    if (row < 0 || row >= m_nRows) return;
    const int x = c.x - m_Rect.left;
    // The last column also takes clicks right of its edge; x left of column 0 selects nothing.
    for (int col = 0; col < m_nColumns; ++col)
        if (x >= m_ColumnX[col] && (col + 1 == m_nColumns || x < m_ColumnX[col + 1]))
        {
            m_iSelRow = row;
            m_iSelColumn = col;
            m_bSelection = 1;
            return;
        }
}

void CListCtrl::Render()
{
    if (!m_bVisible) return;
    const int rowHeight = RowHeight();
    {
        // The clip object lives only in this block, so it ends before the scroll bars are drawn.
        CClipRect clip(m_pScreen, m_Rect);
        const int last = std::min(m_nRows, m_iFirst + VisibleRows());
        for (int row = m_iFirst; row < last; ++row)
        {
            const int y = m_Rect.top + (row - m_iFirst) * rowHeight;
            if (row == m_iSelRow)
                Fill(plat::Rect{m_Rect.left, y, m_Rect.right, y + rowHeight},
                     m_bSelection ? m_Colours[2] : m_Colours[1]);
            for (int col = 0; col < m_nColumns; ++col)
            {
                const SCell& cell = m_Cells[std::size_t(row) * m_nColumns + col];
                if (!cell.text.IsEmpty())
                    DrawText(cell.text.GetText(), m_Rect.left + 2 + cell.x, y, m_Colours[3]);
            }
        }
    }
    RenderScrollBars();
}

// ---- CComboBox

void CComboBox::Create(int left, int top, int right, int bottom, const char* caption)
{
    InitBase();
    m_ClassID = MakeClassKey("CComboBox", -1);
    m_Rect = plat::Rect{left, top, right, bottom};
    SetText(caption);
    m_Colours[1] = kWhite;
    m_Colours[2] = kGrey;
    m_Colours[3] = kBlack;
    m_iBackgroundStyle = 1;
    m_bVerticalBar = 0;
    m_bHorizontalBar = 0;
    m_iTextAlign = 0;
    const int h = bottom - top;
    // The arrow box is half the height wide at the right edge; a height of 20 gives 10 pixels.
    m_ArrowBox = plat::Rect{right - h / 2, top + 2, right, bottom};
    m_ClosedRect = m_Rect;
    // While closed, the list rect has no height and lies along the closed rect's bottom.
    m_ListRect = plat::Rect{left, bottom, right, bottom};
    m_iCurrent = -1;
    m_bOpen = 0;
    m_bKeepOpen = 0;
}

int CComboBox::AddString(const char* text)
{
    m_Items.Add(text ? text : "");
    // The count after adding, so the new item's index is one less.
    return GetCount();
}

void CComboBox::SetSelection(int index)
{
    if (index < 0 || index >= GetCount()) return;
    m_iCurrent = index;
    SetText(m_Items.Get(std::uint32_t(index)));
}

int CComboBox::RowHeight() const
{
    return std::max(1, LineHeight());
}

int CComboBox::FirstRowTop() const
{
    // The first row of the list counts from one row below the control's top. That row is where
    // Render draws item 0.
    return m_Rect.top + RowHeight();
}

CComboBox::~CComboBox()
{
    // A list that goes while it is open leaves the screen no pointer to it.
    if (m_bOpen) Close();
    if (m_pScreen && m_pScreen->m_pHovered == this) m_pScreen->m_pHovered = nullptr;
}

void CComboBox::Open()
{
    // With closed bottom 120, 4 items and rows of 20, the list spans 120 to 200. m_Rect grows with
    // it, so hit tests cover the list.
    const int bottom = m_ClosedRect.bottom + GetCount() * RowHeight();
    m_ListRect = plat::Rect{m_ClosedRect.left, m_ClosedRect.bottom, m_ClosedRect.right, bottom};
    m_Rect.bottom = bottom;
    m_bOpen = 1;
    // m_bKeepOpen lets OnMouseOut keep the hover while the list is open.
    m_bKeepOpen = 1;
    // The open list lies over its neighbours: it takes the input alone, as
    // it is drawn last (the screen's hovered control), until it closes.
    // Otherwise a control it covers took the same click: picking a row
    // ticked the box beneath it or opened the list below.
    if (m_pScreen) m_pScreen->SetCapture(this);
}

void CComboBox::Close()
{
    // m_ClosedRect follows Move, so closing restores the moved place.
    m_Rect = m_ClosedRect;
    m_ListRect = plat::Rect{m_ClosedRect.left, m_ClosedRect.bottom, m_ClosedRect.right, m_ClosedRect.bottom};
    m_bOpen = 0;
    m_bKeepOpen = 0;
    // The capture is given back only if held, but the flag is cleared either way.
    if (m_bCaptured && m_pScreen) m_pScreen->ReleaseCapture(this);
    m_bCaptured = 0;
}

void CComboBox::Hide()
{
    // A page turned away with its list open: the list goes with it.
    if (m_bOpen) Close();
    CControl::Hide();
}

void CComboBox::OnMouseLUp()
{
    // The release of the click that opened the list: the list keeps the
    // capture while it is open.
    if (m_bOpen) return;
    CControl::OnMouseLUp();
}

void CComboBox::OnMouseOut()
{
    // An open list keeps its hover (and so stays drawn over its neighbours).
    if (m_bKeepOpen && m_bHovered) return;
    CControl::OnMouseOut();
}

void CComboBox::OnMouseLClick()
{
    CControl::OnMouseLClick();
    if (!m_bOpen)
    {
        Open();
        return;
    }
    const plat::Point c = CursorPos();
    // A click on the list commits the row tracked by the mouse and keys, clamped to the last item.
    // With m_iCurrent at -1 the clamp stays -1 and SetSelection ignores it. A click on the caption
    // only closes.
    if (PointInRect(m_ListRect, c.x, c.y) && GetCount() > 0)
        SetSelection(std::min(m_iCurrent, GetCount() - 1));
    Close();
}

void CComboBox::ProcessMessages()
{
    if (!m_pScreen) return;
    const plat::Point c = CursorPos();
    if (m_bOpen)
    {
        // A release outside the control releases the capture and closes the
        // list, before the control pass could take it for a click.
        if (Released(uicode::kLeftButton) && !PointInRect(m_Rect, c.x, c.y))
        {
            if (m_bCaptured) m_pScreen->ReleaseCapture(this);
            Close();
            // Calls the base directly, so the hover is dropped at once.
            CControl::OnMouseOut();
            return;
        }
        // The mouse picks the row under it when it moves, so that the keys
        // still work while it rests on the list.
        const bool moved = c.x != m_nLastCursorX || c.y != m_nLastCursorY;
        if (moved && PointInRect(m_ListRect, c.x, c.y))
        {
            // With top 100 and rows of 20, a cursor at y 150 gives 30 pixels below and row 1.
            const int below = c.y - FirstRowTop();
            const int row = below >= 0 ? below / RowHeight() : -1;
            if (row >= 0 && row < GetCount()) m_iCurrent = row;
        }
        // Up from -1 gives 0. Down with no items gives -1.
        if (Pressed(uicode::kKeyUp)) m_iCurrent = std::max(0, m_iCurrent - 1);
        if (Pressed(uicode::kKeyDown)) m_iCurrent = std::min(GetCount() - 1, m_iCurrent + 1);
    }
    CControl::ProcessMessages();
}

void CComboBox::Move(int dx, int dy)
{
    CControl::Move(dx, dy);
    // The base moves m_Rect; the saved rects must move too or Close would snap back.
    for (plat::Rect* r : {&m_ClosedRect, &m_ListRect, &m_ArrowBox})
    {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    }
}

void CComboBox::Render()
{
    if (!m_bVisible) return;
    const int rowHeight = RowHeight();
    RenderBackground();
    // The whole rect, grown while the list is open.
    Fill(m_Rect, m_Colours[1]);
    Fill(m_ArrowBox, m_Colours[3]);
    if (m_bOpen)
    {
        const plat::Rect& l = m_ListRect;
        // Frame colour, then light grey inside, then colour 1 over the inside, leaving a one-pixel
        // frame.
        Fill(l, m_Colours[2]);
        Fill(Inside(l), kLightGrey);
        Fill(Inside(l), m_Colours[1]);
        if (m_iCurrent >= 0)
            Fill(plat::Rect{l.left + 1, l.top + m_iCurrent * rowHeight, l.right - 1,
                            l.top + (m_iCurrent + 1) * rowHeight},
                 m_Colours[2]);
        for (int i = 0; i < GetCount(); ++i)
            DrawText(m_Items.Get(std::uint32_t(i)), m_Rect.left + 2, m_Rect.top + (i + 1) * rowHeight + 2,
                     m_Colours[3]);
    }
    if (!m_sCaption.IsEmpty()) DrawText(m_sCaption.GetText(), m_Rect.left + 5, m_Rect.top, m_Colours[3]);
}

// ---- CListBox

void CListBox::Create(int left, int top, int right, int bottom, int itemCount, int itemLength)
{
    InitBase();
    m_ClassID = MakeClassKey("CListBox", -1);
    m_Rect = plat::Rect{left, top, right, bottom};
    m_Colours[2] = kGrey;
    m_Colours[3] = kBlack;
    // The pool holds at least one item and count times length characters; 10 items of 32 give 320.
    // Free comes first so that a second Create replaces the pool.
    const std::uint32_t count = std::uint32_t(std::max(1, itemCount));
    m_Items.Free();
    m_Items.Init(count, count * std::uint32_t(std::max(1, itemLength)));
    m_iSelected = -1;
    m_iFirst = 0;
    m_Highlight = plat::Rect{};
}

int CListBox::AddString(const char* text)
{
    m_Items.Add(text ? text : "");
    return GetCount();
}

int CListBox::RowHeight() const
{
    return std::max(1, LineHeight());
}

void CListBox::Step(int delta)
{
    const int count = GetCount();
    if (count == 0) return;
    m_iFirst = std::clamp(m_iFirst + delta, 0, count - 1);
    // The caption changes only with a click; the keys and arrows move the
    // selection alone.
    if (m_iSelected >= 0) m_iSelected = std::clamp(m_iSelected + delta, 0, count - 1);
}

void CListBox::OnSubRect1()
{
    CControl::OnSubRect1();
    Step(-1);
}

void CListBox::OnSubRect2()
{
    CControl::OnSubRect2();
    Step(1);
}

void CListBox::ProcessMessages()
{
    CControl::ProcessMessages();
    if (Pressed(uicode::kKeyUp)) Step(-1);
    if (Pressed(uicode::kKeyDown)) Step(1);
}

void CListBox::OnMouseLClick()
{
    CControl::OnMouseLClick(); // before the selection changes
    // Computed as in the grid. A click past the items clears the selection and the caption.
    const int index = (CursorPos().y - m_Rect.top) / RowHeight() + m_iFirst;
    if (index >= 0 && index < GetCount())
    {
        m_iSelected = index;
        SetText(m_Items.Get(std::uint32_t(index)));
    }
    else
    {
        m_iSelected = -1;
        SetText("");
    }
}

void CListBox::Render()
{
    if (!m_bVisible) return;
    const int rowHeight = RowHeight();
    int y = m_Rect.top;
    // Only rows that fit wholly above the bottom are drawn.
    for (int i = m_iFirst; i < GetCount() && y + rowHeight <= m_Rect.bottom; ++i, y += rowHeight)
    {
        if (i == m_iSelected)
        {
            // Remembers the rect of the last drawn selected row; it is not updated when that row
            // scrolls out of view.
            m_Highlight = plat::Rect{m_Rect.left, y, m_Rect.right, y + rowHeight};
            Fill(m_Highlight, m_Colours[2]);
        }
        DrawText(m_Items.Get(std::uint32_t(i)), m_Rect.left + 2, y, m_Colours[3]);
    }
    RenderScrollBars();
}
