/*
 * Wraps a markup document object in a group control and keeps the two in step. Init creates the
 * document, and PlaceDocument copies the control's rectangle into it after Init, moves and layout.
 * AddEntry runs heading and body through SubstituteNames and optional upper-casing, then adds them
 * under one block id; if that id already exists, it only scrolls to the block. ProcessMessages
 * runs each frame, feeding cursor, buttons, wheel and keys to the document and turning hits into
 * notifications whose target stays in m_sNotifyTarget. The scroll subclass insets the document,
 * mirrors the document's scroll range onto its bar, and draws a frame after the text.
 */
#include "ui/markup/HTMLWnd.h"

#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "script/TextDB.h"
#include "script/game/ScriptManager.h"
#include "sound/SoundManager.h"
#include "ui/UI.h"
#include "ui/UICodes.h"
#include "ui/markup/HTMLObject.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kKeySpace = 57;
constexpr int kKeyDigit1 = 2; // 1..9 are codes 2..10
} // namespace

// ---- CHTMLWnd ----

CHTMLWnd::~CHTMLWnd()
{
    // The document comes from Init's new; a window never initialised holds nullptr, which delete
    // ignores.
    delete m_pDocument;
}

void CHTMLWnd::Init(int left, int top, int right, int bottom, IUI* screen)
{
    XTRACE("CHTMLWnd::Init");
    // Init may run again, in which case the earlier document and all its blocks are freed before
    // the new one replaces it.
    delete m_pDocument;
    m_pDocument = new CHTMLObject(left, top, right, bottom, screen ? screen->m_pGraphic : nullptr);
    m_pDocument->SetColors(0x00DDEAF2, 0x008CEEFF, 0x008B8A9C, 0x00FFFFFF, 0x00C4635A, 0);
    SetRectXY(left, top, right, bottom);
    m_SavedRect = m_Rect;
    // A null screen keeps any screen set earlier; ProcessMessages does nothing while m_pScreen is
    // null.
    if (screen) m_pScreen = screen;
    // PlaceDocument is virtual, so when a scroll window's Init reaches here it runs the inset
    // version, and its bar already exists.
    PlaceDocument();
}

void CHTMLWnd::PlaceDocument()
{
    if (!m_pDocument) return;
    // The document's rectangle is an int array in left, top, right, bottom order, given the
    // control's edges unchanged.
    m_pDocument->m_Rect[0] = m_Rect.left;
    m_pDocument->m_Rect[1] = m_Rect.top;
    m_pDocument->m_Rect[2] = m_Rect.right;
    m_pDocument->m_Rect[3] = m_Rect.bottom;
}

void CHTMLWnd::Move(int dx, int dy)
{
    CGroupControl::Move(dx, dy);
    // Only the rectangle follows m_Rect here; text already laid out is shifted by OnLaidOut alone.
    PlaceDocument();
}

void CHTMLWnd::OnLaidOut(const plat::Rect& before)
{
    PlaceDocument();
    // Content moves by the corner's displacement; before.left 100 and m_Rect.left 130 shift it 30
    // to the right.
    if (m_pDocument) m_pDocument->MoveContent(m_Rect.left - before.left, m_Rect.top - before.top);
}

void CHTMLWnd::HTMLClear()
{
    XTRACE("CHTMLWnd::HTMLClear");
    if (m_pDocument) m_pDocument->Clear();
}

bool CHTMLWnd::AddEntry(const char* text, const char* heading, const char* blockId, std::uintptr_t userValue,
                        const char* linkPrefix, bool upperCase, bool goTo)
{
    // Before Init the entry is dropped yet reported as added; every path here returns true.
    if (!m_pDocument) return true;
    std::string body = text ? text : "";
    std::string head = heading ? heading : "";
    SubstituteNames(body);
    SubstituteNames(head);
    // Only the heading is upper-cased, never the body.
    if (upperCase)
    {
        CXAnsiString upper(head.c_str());
        upper.MakeUpper();
        head = upper.GetText();
    }
    // An existing block id turns the call into a scroll to that block: nothing is added and
    // userValue and goTo are ignored. A null id skips this check.
    if (blockId && m_pDocument->FindBlock(blockId) >= 0)
    {
        m_pDocument->ScrollToBlock(blockId, false);
        return true;
    }
    // Only a second or later entry that has a heading gets the gap; a body-only entry follows the
    // previous one without it.
    if (m_pDocument->GetBlockCount() > 0 && !head.empty())
    {
        // An empty line between entries.
        m_pDocument->m_iPenY = m_pDocument->GetContentBottom() + m_pDocument->GetTextHeight(0);
        m_pDocument->m_bContinueAtPen = 1;
    }
    // Links in the heading take no prefix; only the body's links get linkPrefix.
    if (!head.empty()) m_pDocument->AddText(head.c_str(), blockId, nullptr, true);
    if (!body.empty()) m_pDocument->AddText(body.c_str(), blockId, linkPrefix, true);
    // kNoUserValue means no data is attached to the block.
    if (userValue != kNoUserValue) m_pDocument->SetBlockData(blockId, userValue);
    if (goTo) GoToBlock(blockId);
    return true;
}

bool CHTMLWnd::GoToBlock(const char* blockId)
{
    if (m_pDocument) m_pDocument->ScrollToBlock(blockId, false);
    return true;
}

void CHTMLWnd::DeleteBlock(const char* blockId)
{
    if (m_pDocument) m_pDocument->DelBlock(blockId, false);
}

void CHTMLWnd::CollapseBlock(const char* blockId, bool collapse)
{
    if (m_pDocument) m_pDocument->CollapseBlock(blockId, collapse);
}

const char* CHTMLWnd::GetCurrentBlockID()
{
    // Without a document an empty literal is returned, never null.
    return m_pDocument ? m_pDocument->GetCurrentBlockID() : "";
}

void CHTMLWnd::ScrollToTop()
{
    if (m_pDocument) m_pDocument->Scroll(-1000);
}

void CHTMLWnd::OnWheel(float delta)
{
    // The wheel delta is halved and negated: +120 scrolls by -60, the direction ScrollToTop uses.
    if (m_pDocument) m_pDocument->Scroll(int(delta * -0.5f));
}

void CHTMLWnd::AddTextBlock(const char* key, const char* linkPrefix, bool goTo)
{
    // Without a text database or a key nothing is added.
    if (!m_pTextDB || !key) return;
    CXAnsiString text, name;
    m_pTextDB->Lookup(STextKey(key), text, name);
    std::string heading = name.GetText();
    // The marked-up heading is built only when the entry has both text and a name; a name without
    // text stays a plain heading. Either is upper-cased by AddEntry.
    if (!text.IsEmpty() && !name.IsEmpty())
        heading = std::string("<color:ffffff><icon:MINUS>") + name.GetText() + "<color>";
    std::string prefix;
    // The prefix gains a "#" separator, so "journal" becomes "journal#".
    if (linkPrefix) prefix = std::string(linkPrefix) + "#";
    // The block id comes from STextKey(key), so adding the same key twice only scrolls to the
    // first entry.
    AddEntry(text.GetText(), heading.c_str(), STextKey(key).name, kNoUserValue,
             linkPrefix ? prefix.c_str() : nullptr, true, goTo);
}

void CHTMLWnd::AddTextLink(const char* first, const char* key, const char* target)
{
    if (!m_pTextDB || !key) return;
    CXAnsiString text, name;
    m_pTextDB->Lookup(STextKey(key), text, name);
    // A key with no name adds nothing; the entry's text is not used, only its name as the link
    // label.
    if (name.IsEmpty()) return;
    // For first "1. " and target "quest" the line reads "1. <a href=quest>" plus the name and
    // "</a>".
    const std::string line =
        std::string(first ? first : "") + "<a href=" + (target ? target : "") + ">" + name.GetText() + "</a>";
    // The empty heading means no gap line, and goTo makes the view follow the new link.
    AddEntry(line.c_str(), "", STextKey(key).name, kNoUserValue, nullptr, true, true);
}

void CHTMLWnd::SubstituteNames(std::string& text)
{
    // Every text, with or without a placeholder: the names pass also drops
    // the line feeds a text database entry was written with and turns "^"
    // into "%".
    if (!g_pScriptManager) return;
    // The text goes through CXAnsiString because UpdateStringWithNames edits that type in place.
    CXAnsiString filled(text.c_str());
    g_pScriptManager->UpdateStringWithNames(filled);
    text = filled.GetText();
}

void CHTMLWnd::PlayUISound(const char* name)
{
    // Without a sound manager the sound is skipped.
    if (g_pSoundManager) g_pSoundManager->Play2D(name, false);
}

void CHTMLWnd::ChooseLink(const std::string& target)
{
    PlayUISound("SND_I_LINK");
    // The target is stored before Notify so the parent's handler can read it during the call;
    // unlike a right click, it is left set afterwards.
    m_sNotifyTarget = target;
    Notify(kNotifyLink, 0);
}

void CHTMLWnd::ProcessMessages()
{
    // Before Init, or without a screen, nothing is processed and m_bArmed keeps its value.
    if (!m_pDocument || !m_pScreen) return;
    const plat::Point c = CursorPos();
    if (!PointInRect(m_Rect, c.x, c.y))
    {
        // A press that ends outside the window chooses nothing later.
        if (Released(uicode::kLeftButton)) m_bArmed = 0;
        // Outside the window the document gets no MouseMove or OnFrame call this frame.
        return;
    }
    m_pDocument->MouseMove(c.x, c.y);
    // With no clock the document is given a frame time of 0.
    m_pDocument->OnFrame(m_pScreen->GetClock() ? m_pScreen->GetClock()->GetFrameTime() : 0.0f);

    std::string target;
    int element = -1;
    // Armed by a press over a link, also one that comes up again within the
    // same frame (then never seen held).
    const bool leftDown = Held(uicode::kLeftButton) || Pressed(uicode::kLeftButton);
    // Target and element found here are discarded; the link is looked up again on release.
    // m_bArmed is only set here and cleared on a release.
    if (leftDown && m_pDocument->GetRef(c.x, c.y, target, &element)) m_bArmed = 1;
    target.clear();
    // The test is Held, not Pressed, so kNotifyRightLink fires on every frame the right button
    // stays down over a non-empty link.
    if (Held(uicode::kRightButton) && m_pDocument->GetRef(c.x, c.y, target, &element) && !target.empty())
    {
        m_sNotifyTarget = target;
        Notify(kNotifyRightLink, 0);
        // The parent has read it; left standing, the next left click in any
        // window of the console would run this link instead of its own.
        m_sNotifyTarget.clear();
    }
    if (Released(uicode::kLeftButton))
    {
        target.clear();
        // The release picks whatever lies under the cursor now; SelRef marks it, and an empty
        // target plays the roll sound instead of notifying.
        if (m_bArmed && m_pDocument->GetRef(c.x, c.y, target, &element))
        {
            m_pDocument->SelRef(target, element, 0, 1);
            if (!target.empty())
                ChooseLink(target);
            else
                PlayUISound("SND_I_ROLL");
        }
        // Any left release inside the window disarms, chosen or not.
        m_bArmed = 0;
    }

    // Wheel and keys need HitTest; the click handling above needs only the cursor inside m_Rect.
    if (HitTest())
    {
        IInput* input = m_pScreen->m_pInput;
        const float wheel = input ? input->GetMouseDelta().z : 0.0f;
        // OnWheel is virtual, so a scroll window also moves its bar.
        if (wheel != 0.0f) OnWheel(wheel);
        target.clear();
        bool chosen = false;
        // Space wins over the digits; otherwise only the lowest digit released counts. Digit 3,
        // for example, tests key code 4 and passes ordinal 3 to SelRef.
        if (Released(kKeySpace))
            chosen = m_pDocument->SelRef(target, -1, 1, 1) || !target.empty();
        else
            for (int digit = 1; digit <= 9; ++digit)
                if (Released(kKeyDigit1 + digit - 1))
                {
                    chosen = m_pDocument->SelRef(target, -1, 0, digit) || !target.empty();
                    break;
                }
        // A choice notifies only with a non-empty target.
        if (chosen && !target.empty()) ChooseLink(target);
    }
}

void CHTMLWnd::Render()
{
    XTRACE("CHTMLWnd::Render");
    if (m_pDocument) m_pDocument->Render();
}

// ---- CHTMLScrollWnd ----

CHTMLScrollWnd::~CHTMLScrollWnd()
{
    // The bar is taken out of the group's control list before it is deleted.
    if (m_pScroll) RemoveControl(m_pScroll);
    delete m_pScroll;
}

void CHTMLScrollWnd::Init(int left, int top, int right, int bottom, IUI* screen)
{
    XTRACE("CHTMLScrollWnd::Init");
    // On a repeated Init the bar is reused: it is removed here, re-initialised, and added back at
    // the end.
    if (!m_pScroll) m_pScroll = new CScrollControl();
    RemoveControl(m_pScroll);
    // The bar is built in the window's own coordinates and moves with it.
    m_pScroll->Init(0, 0, right - left, bottom - top, CScrollControl::kVertical, screen);
    // The base Init calls the overriding PlaceDocument, which already sees the bar's width.
    CHTMLWnd::Init(left, top, right, bottom, screen);
    m_bShowFrame = 1;
    AddControl(m_pScroll);
    // The document takes its place inside the frame and beside the bar at
    // once, as Move gives it, so no text runs under the bar before a move.
    PlaceDocument();
}

void CHTMLScrollWnd::PlaceDocument()
{
    if (!m_pDocument) return;
    // Insets are 8 on the left and top and 9 on the right and bottom, with the bar's width also
    // kept clear on the right. For m_Rect 0,0,400,300 and a 16-wide bar this gives 8,8,375,291.
    const int scroll = m_pScroll ? m_pScroll->Width() : 0;
    m_pDocument->m_Rect[0] = m_Rect.left + 8;
    m_pDocument->m_Rect[1] = m_Rect.top + 8;
    m_pDocument->m_Rect[2] = m_Rect.right - scroll - 9;
    m_pDocument->m_Rect[3] = m_Rect.bottom - 9;
}

void CHTMLScrollWnd::OnCommand(int code, int param)
{
    // Commands from child controls go to the parent unchanged; with no parent they are dropped.
    if (m_pParent) m_pParent->OnCommand(code, param);
}

void CHTMLScrollWnd::OnWheel(float delta)
{
    CHTMLWnd::OnWheel(delta);
    int total = 0, page = 0, position = 0;
    if (m_pDocument && m_pScroll)
    {
        // After the base has scrolled the document, the bar takes the document's new position.
        m_pDocument->GetScrollRange(&total, &page, &position, false);
        m_pScroll->SetPos(position);
    }
}

int CHTMLScrollWnd::TrackLength() const
{
    if (!m_pScroll) return 0;
    const int w = m_pScroll->Width(), h = m_pScroll->Height();
    // A 16x300 bar counts as vertical: 300-44-7 = 249. A 300x16 bar gives 300-34-7 = 259.
    return (h > w ? h - 44 : w - 34) - 7;
}

void CHTMLScrollWnd::ProcessMessages()
{
    if (!m_pDocument || !m_pScroll) return;
    const plat::Point c = CursorPos();
    // Whether the bar moved since the last frame is read before anything below sets its position;
    // the final block uses it to decide whether the bar or the document leads.
    const bool moved = m_pScroll->TakePosChanged();
    CHTMLWnd::ProcessMessages();

    int total = 0, page = 0, position = 0;
    m_pDocument->GetScrollRange(&total, &page, &position, false);
    if (total > page)
    {
        m_pScroll->Enable(1);
        // The thumb's length is page squared over total: page 200 and total 800 give 50. It is
        // capped at the track length, which counts as at least 1.
        const int length = int(double(page) / double(total) * double(page));
        m_pScroll->SetThumbSize(std::min(length, std::max(TrackLength(), 1)));
        m_pScroll->SetMax(total - page);
        m_pScroll->SetPos(position);
    }
    else
    {
        // When everything fits, the document is pushed back to its start and the bar disabled.
        m_pDocument->Scroll(-10000000);
        m_pScroll->Enable(0);
    }

    if (m_pScroll->m_bVisible && m_pScroll->m_bEnabled)
    {
        m_pScroll->ProcessMessages();
        // Releases are checked on the arrows first (20 a step), then on the track above or below
        // the thumb (200 a step).
        if (Released(uicode::kLeftButton))
        {
            const plat::Rect& bar = m_pScroll->m_Rect;
            const plat::Rect thumb = m_pScroll->m_pThumb ? m_pScroll->m_pThumb->m_Rect : plat::Rect{};
            auto over = [&c](const CControl* control)
            { return control && PointInRect(control->m_Rect, c.x, c.y); };
            if (over(m_pScroll->m_pBack))
                m_pDocument->Scroll(-20);
            else if (over(m_pScroll->m_pForward))
                m_pDocument->Scroll(20);
            else if (PointInRect(bar, c.x, c.y) && c.y < thumb.top)
                m_pDocument->Scroll(-200);
            else if (PointInRect(bar, c.x, c.y) && c.y >= thumb.bottom)
                m_pDocument->Scroll(200);
        }
    }
    if (total > page)
    {
        // The range is read again because the clicks above may have scrolled. If the bar moved,
        // the document scrolls by the difference (bar at 300, document at 250 scrolls 50);
        // otherwise the bar follows the document.
        m_pDocument->GetScrollRange(&total, &page, &position, false);
        if (moved || m_pScroll->m_bPosChanged)
        {
            m_pScroll->TakePosChanged();
            m_pDocument->Scroll(m_pScroll->GetPos() - position);
        }
        else
            m_pScroll->SetPos(position);
    }
}

void CHTMLScrollWnd::Render()
{
    CHTMLWnd::Render();
    // The frame is drawn only when m_bShowFrame is set, which Init does.
    if (!m_bShowFrame) return;
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (g)
    {
        // The script-results box gives the arrows pictures 31 and 32.
        const bool style32 = m_pScroll && m_pScroll->m_pForward && m_pScroll->m_pForward->m_nPicture == 32;
        // Picture 32 selects the other corner source and line colour.
        const int sx = style32 ? 347 : 692, sy = style32 ? 796 : 0;
        const std::uint32_t line = style32 ? 0xFFACF0F4 : 0xFFFFFFFF;
        const plat::Rect& r = m_Rect;
        const int scrollLeft = m_pScroll ? m_pScroll->m_Rect.left : r.right;
        // The corner is a 7x7 piece read from a sheet given as 1024 by 1024.
        DrawSheetPiece(g, "TEX_INT_UI1", plat::Rect{r.left, r.top, r.left + 7, r.top + 7}, sx, sy, sx + 1024,
                       sy + 1024, 11);
        // The bottom-left corner reuses the same piece with its destination mirrored in y, so it
        // is drawn upside down.
        DrawSheetPiece(g, "TEX_INT_UI1", MirroredY(plat::Rect{r.left, r.bottom - 7, r.left + 7, r.bottom}), sx, sy,
                       sx + 1024, sy + 1024, 11);
        // The top line is optional. Both horizontal lines stop at the bar's left edge, or at the
        // window's right edge when there is no bar.
        if (m_bShowTopLine)
        {
            const int top[4] = {r.left + 7, r.top, scrollLeft, r.top + 1};
            g->FillRect(top, line);
        }
        const int bottom[4] = {r.left + 7, r.bottom - 1, scrollLeft, r.bottom};
        g->FillRect(bottom, line);
        const int side[4] = {r.left, r.top + 7, r.left + 1, r.bottom - 7};
        g->FillRect(side, line);
    }
    // The bar is drawn last, over the text and the frame.
    if (m_pScroll) m_pScroll->Render();
}
