/*
 * The garage console: it sells goods and gliders, shows the shown mechanoid's fitted items in nine
 * slot bars, and shows the chosen item's figures in an information window next to a turning model
 * picture and a price line. Init builds every control, lays them out from the console's size, and
 * hands each to m_Owned while linking it into the group; the destructor unlinks them before they
 * are deleted. A click (OnMouseLClick) turns the slot, goods-list or glider-list selection into
 * the shared state m_szGood, m_szModel, m_dwModif and m_iGoodKind, reprices it and calls ShowGood,
 * which fills the window by item kind. CheckButtonsEnable derives every button's state afresh from
 * that state, the player's money, cargo room and the glider's gun mask, and Render draws the
 * frames, price line, model, stars and captions before the base menu draws the children.
 */
#include "consoles/GCGarage.h"

#include "world/GameWorldState.h"
#include "consoles/ConsoleServices.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "graphics/ModelManager.h"
#include "menus/AnimatedBar.h"
#include "menus/ControlList.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/UIMenu.h"
#include "menus/UIRenderObject.h"
#include "menus/WidgetPictures.h"
#include "script/TextDB.h"
#include "script/game/TextDatabase.h"
#include "foundation/Name32.h"
#include "society/WorldMechanoid.h"
#include "ui/Controls.h"
#include "ui/markup/HTMLWnd.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "units/ModifManager.h"
#include "world/KindManagers.h"
#include "world/TypeManagers.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Shared by every garage console: Render advances it by frame time and passes it as the model's
// turning angle.
float CGCGarage::s_fModelAngle = 0.0f;

namespace
{
// The class id slot that RegisterClassFactory fills for this console's factory.
std::uint32_t g_iCGCGarage = 0;
// The information window's block that names the chosen item.
constexpr char kItemBlock[] = "infogood";
// The slot bars' size and the distance from one row's top to the next.
constexpr int kSlotHeight = 74, kSlotPitch = 84;
// The configuration box, and how far its page buttons reach out on either
// side of it (each 11 wide, 2 pixels clear of it).
constexpr int kConfigWidth = 96, kConfigHeight = 63;
// The page buttons' reach from the box's left edge: 11 wide plus 2 clear gives 13 on the left; on
// the right it is the box width plus 13, 109 for a 96-wide box.
constexpr int kPickerLeft = 13, kPickerRight = kConfigWidth + 13;
// The room the picker's caption takes above the box (a line of the small
// font and a pixel or two).
constexpr int kCaptionRoom = 16;
// The garage's lines, and its stars' spacing over the picture.
constexpr std::uint32_t kLineColour = 0xFF2DABD9;
// The spacing passed to the star drawing over a modified item's picture; Render also widens the
// box by this less one star's width.
constexpr int kPictureStarPitch = 25;

// One slot bar's starting description: the item kind it takes (compared with list items' kinds in
// DrawPriceLine), its tooltip key, and where its icon sits in the atlas.
struct SSlotInfo
{
    int kind;
    const char* tooltip;
    int atlasX, atlasY;
};
// Indexed by slot in row-major order, three per row as Init lays them out. The kinds here are only
// the starting ones: Init copies them into m_SlotKinds, and UpdateGunSlots may switch a gun slot
// between light and heavy.
constexpr SSlotInfo kSlotInfo[CGCGarage::kSlots] = {
    {12, "INT_GARAGE_TOOLTIP1", 385, 0},   {3, "INT_GARAGE_TOOLTIP2", 458, 0},
    {13, "INT_GARAGE_TOOLTIP3", 385, 75},  {11, "INT_GARAGE_TOOLTIP4", 458, 75},
    {14, "INT_GARAGE_TOOLTIP5", 385, 150}, {4, "INT_GARAGE_TOOLTIP6", 458, 150},
    {11, "INT_GARAGE_TOOLTIP7", 458, 75},  {14, "INT_GARAGE_TOOLTIP8", 385, 150},
    {5, "INT_GARAGE_TOOLTIP9", 458, 150},
};

// One filter button: the bit mask stored in the button's value for the goods list to filter on,
// its picture and its tooltip key.
struct SFilterInfo
{
    std::uint32_t mask;
    int picture;
    const char* tooltip;
};
// The first four are group buttons under the list; the rest are sub-filters above it. The masks of
// entries 4 to 6 lie inside 0xF000 and those of 7 to 10 inside 0x0F00, which is how
// CheckButtonsEnable decides which set of sub-filters to show.
constexpr SFilterInfo kFilterInfo[CGCGarage::kFilters] = {
    {0x0001, 70, "INT_GARAGE_TOOLTIP10"}, {0x0F00, 73, "INT_GARAGE_TOOLTIP11"},
    {0x00F0, 71, "INT_GARAGE_TOOLTIP12"}, {0xF000, 72, "INT_GARAGE_TOOLTIP13"},
    {0x1000, 88, "INT_GARAGE_TOOLTIP14"}, {0x2000, 89, "INT_GARAGE_TOOLTIP15"},
    {0x4000, 90, "INT_GARAGE_TOOLTIP16"}, {0x0100, 84, "INT_GARAGE_TOOLTIP17"},
    {0x0200, 85, "INT_GARAGE_TOOLTIP18"}, {0x0400, 86, "INT_GARAGE_TOOLTIP19"},
    {0x0800, 87, "INT_GARAGE_TOOLTIP20"},
};

// A push button with an empty caption, placed by left, top and size. Nothing owns it until Init
// passes it to its own lambda, which puts it in m_Owned and links it.
CMenuButton* MakeButton(int left, int top, int width, int height, int command, int picture, IUI* screen)
{
    auto* b = new CMenuButton();
    b->Create(left, top, left + width, top + height, "", CButton::kPush, command);
    b->m_pScreen = screen;
    b->m_nPicture = picture;
    return b;
}

// Allocated without throwing, so a failed allocation hands the factory null rather than an
// exception.
IBaseInterface* CreateGarage()
{
    return new (std::nothrow) CGCGarage();
}

// The clan configuration mechanoids are the player's configuration
// mechanoids: defence, attack, trade.
CMechanoid* ClanMechanoid(int index)
{
    // Any index outside 0 to 2, an empty entry or a record that is not a CWorldMechanoid gives
    // null.
    IWorldMechanoid* w = index >= 0 && index < 3 ? g_pPlayerConfigs[index] : nullptr;
    auto* m = dynamic_cast<CWorldMechanoid*>(w);
    return m ? &m->m_Mechanoid : nullptr;
}

const SGliderParameters* ShownGliderType(const CMechanoid& m)
{
    // Null when the mechanoid has no glider index.
    return m.m_GliderData.GetIndex() >= 0 ? g_GliderManager.GetGlider(m.m_GliderData.GetIndex()) : nullptr;
}

CGun* PlayerGun(int n)
{
    // Null without a player glider.
    return g_pPlayerGlider ? &g_pPlayerGlider->m_Guns[n] : nullptr;
}
} // namespace

void RegisterGarageClass()
{
    // Registers CreateGarage under the same name GetGUID builds its key from.
    RegisterClassFactory(&g_iCGCGarage, CreateGarage, "IGUID_CGCGarage");
}

CGCGarage::CGCGarage()
{
    // Every name starts unset, so IsSet reports false until a selection fills it.
    SetUnset(m_szGood);
    SetUnset(m_szModel);
    for (auto& name : m_SlotGoods)
        SetUnset(name);
}

CGCGarage::~CGCGarage()
{
    // The group only links its children: unlinked first, then deleted.
    if (m_pGoodsList) m_pGoodsList->ClearFilterButtons();
    for (auto& c : m_Owned)
        CGroupControl::RemoveControl(c.get());
    m_Owned.clear();
}

CGuidKey CGCGarage::GetGUID() const
{
    CGuidKey key;
    // Built from the name the factory was registered under.
    return *MakeGuidKey(&key, "IGUID_CGCGarage");
}

std::string CGCGarage::Text(const char* key)
{
    return menus::LabelOf(key);
}

bool CGCGarage::IsSet(const char name[32])
{
    // A name counts as set whenever FieldId finds it; SetUnset clears it through ClearName.
    return FieldId(name) != -1;
}

void CGCGarage::SetUnset(char name[32])
{
    ClearName(name);
}

void CGCGarage::SetName(char name[32], const char* text)
{
    CopyName(name, text);
}

std::string CGCGarage::ModelName(std::int32_t id)
{
    // Empty for a negative id, a missing model manager or an id with no name.
    const char* name = g_pModelManager && id >= 0 ? g_pModelManager->GetName(id) : nullptr;
    return name ? name : "";
}

void CGCGarage::Sound(const char* name)
{
    ConsoleEvents().Play2D(name);
}

CMechanoid* CGCGarage::PlayerMechanoid()
{
    return ::PlayerMechanoid();
}

CMechanoid* CGCGarage::ConfigMechanoid(int config)
{
    // The page numbers do not follow the clan table's order: page 1 is the defence entry (0), page
    // 2 the trade entry (2), and page 3 or any other value the attack entry (1).
    switch (config)
    {
    case 0:
        return PlayerMechanoid();
    case 1:
        return ClanMechanoid(0); // defence
    case 2:
        return ClanMechanoid(2); // trade
    default:
        return ClanMechanoid(1); // attack
    }
}

// The kind comes from the first manager that knows the name, tried in this order: modifiers,
// gliders, guns, equipment, missiles; -1 when none does.
int CGCGarage::ItemKind(const char* name)
{
    std::int32_t index;
    if ((index = g_ModifManager.FindName(name)) >= 0)
    {
        const SModifParameters* m = g_ModifManager.GetModif(index);
        // A modifier whose type is not 1 to 5 yields -1 at once; the other managers are not tried
        // for it.
        switch (m ? IModifierTable::GetModifType(m->m_dwUnicumId) : 0)
        {
        case 1:
        case 2:
            return kKindGlider;
        case 3:
            return kKindReactor;
        case 4:
            return kKindEngine;
        case 5:
            return kKindShield;
        default:
            return -1;
        }
    }
    if (g_GliderManager.FindName(name) >= 0) return kKindGlider;
    if ((index = g_GunManager.FindName(name)) >= 0)
        return g_GunManager.GetGun(index)->m_nType == 0 ? kKindGunLight : kKindGunHeavy;
    if ((index = g_EquipmentManager.FindName(name)) >= 0)
    {
        const SEquipmentParameters* e = g_EquipmentManager.GetEquipment(index);
        // Equipment kinds are 10 plus the equipment type, so type 1 gives 11, matching the slot
        // table's kind 11.
        return 10 + (e ? e->m_nType : 0);
    }
    if (g_MissileManager.FindName(name) >= 0) return kKindMissile;
    return -1;
}

void CGCGarage::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("CGCGarage::Init");
    CGMenu::Init(rect, screen);
    // Console coordinates: the group's AddControl moves each child by the
    // console's top-left.
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    // Children are placed at console-relative coordinates; AddControl adds the console's top-left
    // to each.
    const int L = 0, T = 0;

    // Lists and panels first, the buttons are placed by them.
    const plat::Rect goods{L + 12, T + 29, L + W - 12, T + 120};
    // The glider list is anchored to the console's bottom and right: 125 to 34 above the bottom,
    // ending 260 short of the right edge.
    const plat::Rect gliderList{L + 12, T + H - 125, L + W - 260, T + H - 34};
    // The price panel is 231 wide, from 34 below the goods list to 12 above the glider list.
    const plat::Rect panel{goods.left, goods.bottom + 34, goods.left + 231, gliderList.top - 12};
    // The information window starts 7 right of the panel and 12 below the goods list, is 22 taller
    // than the panel and ends where the glider list ends.
    const plat::Rect info{panel.right + 7, goods.bottom + 12, gliderList.right,
                          goods.bottom + 12 + (panel.bottom - panel.top) + 22};
    // Half of what is left right of the window beyond 234 pixels. For a 782-wide console the
    // window ends at 522, so h = (782 - 522 - 234) / 2 = 13, the Buy button's left is 522 + 26 +
    // 12 = 560 and Remove's is 782 - 13 - 107 = 662.
    const int h = (W - (info.right - L) - 234) / 2;
    const int buttonTop = info.top + 22;

    m_pBuyButton = MakeButton(info.right + 2 * h + 12, buttonTop, 95, 25, kBuy, 53, screen);
    // Modify shares Buy's place; UpdateModifButton shows only one of the two.
    m_pModifButton = MakeButton(info.right + 2 * h + 12, buttonTop, 95, 25, kModify, 37, screen);
    m_pRemoveButton = MakeButton(L + W - h - 107, buttonTop, 95, 25, kRemove, 54, screen);
    const int serviceLeft = (panel.left + panel.right) / 2 - 47;
    m_pAmmoButton = MakeButton(serviceLeft, info.bottom - 32, 95, 25, kAmmo, 55, screen);
    // Repair shares the ammunition button's place under the panel; CheckButtonsEnable shows each
    // only while it is enabled.
    m_pRepairButton = MakeButton(serviceLeft, info.bottom - 32, 95, 25, kRepair, 56, screen);
    // These three take -1 as their click sound, unlike ammunition and repair, which get their own
    // named sounds.
    for (CMenuButton* b : {m_pBuyButton, m_pModifButton, m_pRemoveButton})
        b->SetClickSound(-1);
    m_pAmmoButton->SetClickSound(CPictureButton::SoundId("SND_I_AMMO"));
    m_pRepairButton->SetClickSound(CPictureButton::SoundId("SND_I_REPAIR"));
    m_pModifButton->SetToolTip(Text("INT_GARAGE_TOOLTIP34").c_str());
    // Hidden until UpdateModifButton finds a modifier chosen.
    m_pModifButton->Hide();

    m_pGoodsList = new CControlList();
    m_pGoodsList->Create(goods.left, goods.top, goods.right, goods.bottom, screen);
    // The configuration picker (the "Ваш планер" box between its two page
    // buttons, its name under it) stands in the column right of the glider
    // list, below the slot bars. A console too low for both (the host's at
    // 800 x 600, which keeps the money panel below it: its bars' last row
    // reached over the box and the page buttons) gives the picker the right
    // end of the glider list's row instead, the list ending short of it and
    // the page's name close under the box.
    const int slotsTop = buttonTop + 25 + 11;
    // The bottom of the third slot row. With the goods list ending at 120, buttonTop is 154,
    // slotsTop 190 and slotsBottom 190 + 168 + 74 = 432.
    const int slotsBottom = slotsTop + 2 * kSlotPitch + kSlotHeight;
    int configLeft = gliderList.right + 79, configTop = gliderList.top + 33;
    plat::Rect shownList = gliderList;
    // The picker moves when the slots and its caption would reach below the box's top. With H =
    // 460 the glider list starts at 335 and configTop would be 368, while 432 + 16 = 448 is lower,
    // so the compact placement is used.
    if (slotsBottom + kCaptionRoom > configTop)
    {
        // The next-page button's right edge (configLeft plus kPickerRight) then ends kFrameBand
        // inside the glider list's right edge.
        configLeft = gliderList.right - kFrameBand - kPickerRight;
        configTop = gliderList.top + kCaptionRoom;
        // The shown list then stops kFrameBand short of the previous-page button's left edge.
        shownList.right = configLeft - kPickerLeft - kFrameBand;
    }
    m_pGliderList = new CControlList();
    m_pGliderList->Create(shownList.left, shownList.top, shownList.right, shownList.bottom, screen);

    m_pPricePanel = new CControl();
    m_pPricePanel->SetRectXY(panel.left, panel.top, panel.right, panel.bottom);
    m_pPricePanel->m_pScreen = screen;
    m_pPricePanel->Enable(0);
    // Square, and inside the panel however low the console is.
    const int side = std::min(panel.right - panel.left, panel.bottom - panel.top) - 14;
    m_pPicture = new CImage();
    const int pictureLeft = panel.left + (panel.right - panel.left - side) / 2;
    m_pPicture->Create(pictureLeft, panel.top + 7, pictureLeft + side, panel.top + 7 + side,
                       "\xd2\xee\xe2\xe0\xf0"); // Товар
    m_pPicture->m_pScreen = screen;
    m_pPicture->Enable(0);
    m_pInfoWnd = new CHTMLScrollWnd();
    m_pInfoWnd->Init(info.left, info.top, info.right, info.bottom, screen);
    m_pInfoWnd->SetTextDB(g_pTextDB);
    // The base menu's HTML pointer names the same window, which m_Owned owns.
    m_pHTML = m_pInfoWnd;

    // Slot bars: three rows of three, each row's bars 4 pixels further
    // apart than the row's above, the rows staggered by the gap g that the
    // room right of the information window leaves.
    const int g = (W - (info.right - L) - 240) / 4;
    for (int i = 0; i < kSlots; ++i)
    {
        const int r = i / 3, c = i % 3;
        const int top = slotsTop + kSlotPitch * r;
        // With the window ending at 522 and g = 5 the row lefts are 543, 620, 697 for the first
        // row, 538, 619, 700 for the second and 533, 618, 703 for the third, the last ending at
        // 775, inside 782.
        const int left = info.right + 16 + (g + 72 + 4 * r) * c - (r - 1) * g;
        auto* bar = new CAnimatedBar();
        bar->Create(left, top, left + 72, top + kSlotHeight, screen);
        bar->m_nIconX = kSlotInfo[i].atlasX;
        bar->m_nIconY = kSlotInfo[i].atlasY;
        bar->SetToolTip(Text(kSlotInfo[i].tooltip).c_str());
        // A copy, so UpdateGunSlots can retype a gun slot for the current glider without touching
        // the table.
        m_SlotKinds[i] = kSlotInfo[i].kind;
        m_apSlots[i] = bar;
    }
    m_nSlots = kSlots;

    // Filter buttons: groups below the list, sub-filters above it.
    const int groupLefts[4] = {220, 170, 120, 70};
    const int subLefts[kFilters] = {0, 0, 0, 0, 170, 120, 70, 220, 170, 120, 70};
    for (int i = 0; i < kFilters; ++i)
    {
        const int left = goods.right - (i < 4 ? groupLefts[i] : subLefts[i]);
        const int top = i < 4 ? goods.bottom : goods.top - 25;
        // Every filter button sends the same command; the mask in its value tells them apart.
        CMenuButton* b = MakeButton(left, top, 46, 25, 0xF000, kFilterInfo[i].picture, screen);
        b->m_nValue = std::int32_t(kFilterInfo[i].mask);
        b->SetToolTip(Text(kFilterInfo[i].tooltip).c_str());
        m_apFilters[i] = b;
        m_pGoodsList->AddFilterButton(b);
    }

    // The page buttons flank the configuration button, 2 pixels clear of
    // it on either side (at the console's right - 92 the next one would
    // reach into it on the host's 782-pixel console).
    m_pPrevButton = MakeButton(configLeft - kPickerLeft, configTop + 12, 11, 40, kPrevPage, 33, screen);
    m_pNextButton = MakeButton(configLeft + kConfigWidth + 2, configTop + 12, 11, 40, kNextPage, 34, screen);
    m_pConfigButton =
        MakeButton(configLeft, configTop, kConfigWidth, kConfigHeight, kApplyConfig, 40, screen);
    m_pConfigButton->SetToolTip(Text("INT_GARAGE_TOOLTIP21").c_str());

    // m_Owned deletes the control when cleared, and the group only links it; the destructor
    // unlinks each before clearing m_Owned.
    auto own = [this](CControl* c)
    {
        m_Owned.emplace_back(c);
        CGroupControl::AddControl(c);
    };
    for (CControl* c : std::initializer_list<CControl*>{m_pBuyButton, m_pRemoveButton, m_pAmmoButton,
                                                        m_pRepairButton, m_pModifButton, m_pPricePanel,
                                                        m_pPicture, m_pGoodsList, m_pGliderList, m_pInfoWnd})
        own(c);
    for (CAnimatedBar* bar : m_apSlots)
        own(bar);
    for (CMenuButton* b : m_apFilters)
        own(b);
    for (CMenuButton* b : {m_pPrevButton, m_pNextButton, m_pConfigButton})
        own(b);

    // One name per configuration page, from consecutive tooltip keys starting at 23; Render shows
    // the current page's name under the box.
    for (int i = 0; i < kPageNames; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "INT_GARAGE_TOOLTIP%d", 23 + i);
        m_asPageNames[i] = Text(key);
    }
    m_nPageNames = kPageNames;
    m_sConfigTip = Text("INT_GARAGE_TOOLTIP22");
    m_iConfigPage = 0;
    m_bChanged = false;
    // -1 marks no modifier mask; Render tints the model only when it is not -1.
    m_iModifMask = -1;
    m_iSlot = -1;
    m_dwModif = 0;
    m_fPrice = 0.0f;
    m_fRepairPrice = 0.0f;
    m_fAmmoPrice = kDefaultAmmoPrice;
    // The console starts hidden until the host shows it.
    Hide();
}

// The good's name is set even when no slot matches. The first enabled slot holding that name is
// selected and true returned; otherwise false.
bool CGCGarage::SelectSlotByName(const char* name)
{
    XTRACE("CGCGarage::SelectSlotByName");
    SetName(m_szGood, name);
    for (int i = 0; i < m_nSlots; ++i)
        if (m_apSlots[i]->m_bEnabled && IsSet(m_SlotGoods[i]) && SameName(m_SlotGoods[i], name))
        {
            SelectSlot(i);
            return true;
        }
    return false;
}

// Without a mechanoid or a glider type both names are cleared; otherwise the model name comes from
// the glider type's model id and the good's name is the glider's own name.
void CGCGarage::TakeGliderNames(const CMechanoid* m)
{
    const std::int32_t index = m ? m->m_GliderData.GetIndex() : -1;
    const SGliderParameters* type = index >= 0 ? g_GliderManager.GetGlider(index) : nullptr;
    if (!type)
    {
        SetUnset(m_szModel);
        SetUnset(m_szGood);
        return;
    }
    SetName(m_szModel, ModelName(type->GetModelId()).c_str());
    SetName(m_szGood, g_GliderManager.GetName(index));
}

// The previous good, modifier and kind are kept so that a click that changes nothing neither plays
// a sound nor rebuilds the information window.
void CGCGarage::OnMouseLClick()
{
    XTRACE("CGCGarage::OnMouseLClick");
    char oldGood[32];
    CopyName(oldGood, m_szGood);
    const std::uint32_t oldModif = m_dwModif;
    const int oldKind = m_iGoodKind;
    SetUnset(m_szGood);
    SetUnset(m_szModel);
    m_dwModif = 0;

    const plat::Point p = CursorPos();
    for (int i = 0; i < m_nSlots; ++i)
    {
        const plat::Rect& r = m_apSlots[i]->m_Rect;
        const bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        // A slot takes the click only while it shows a model or is being dragged.
        if (inside && (m_apSlots[i]->m_bHasModel || m_apSlots[i]->m_bDragging)) SelectSlot(i);
    }
    // A hit on a goods item drops the slot and glider-list selections, and a hit on a glider item
    // drops the slot and goods selections, so at most one source names the good below.
    if (PointInRect(m_pGoodsList->m_Rect, p.x, p.y) && m_pGoodsList->FindItemAt(p.x, p.y))
    {
        SelectSlot(-1);
        m_pGliderList->SelectIndex(-1);
    }
    if (PointInRect(m_pGliderList->m_Rect, p.x, p.y) && m_pGliderList->FindItemAt(p.x, p.y))
    {
        SelectSlot(-1);
        m_pGoodsList->SelectIndex(-1);
    }
    if (CControlListItem* item = m_pGoodsList->GetSelected())
    {
        SetName(m_szModel, item->m_ClassID.name);
        SetName(m_szGood, item->m_szName);
        m_dwModif = item->m_dwModifier;
    }
    if (CControlListItem* item = m_pGliderList->GetSelected())
    {
        SetName(m_szModel, item->m_ClassID.name);
        SetName(m_szGood, item->m_szName);
    }
    bool sound = false;
    // A selected slot's own model replaces any list model; an empty slot name leaves the model
    // unset.
    if (GetSelectedSlot() != -1)
    {
        const std::string model = GetSelectedSlotName();
        if (model.empty())
            SetUnset(m_szModel);
        else
            SetName(m_szModel, model.c_str());
        // Selecting a slot plays the sound when the good or its modifier changed, or whenever the
        // kind is the configuration.
        sound = !SameName(m_szGood, oldGood) || m_dwModif != oldModif || m_iGoodKind == kKindConfig;
        if (sound) Sound("SND_I_GLIDER_SELECT_DEVICE");
    }
    if (!IsSet(m_szGood) && !IsSet(m_szModel))
    {
        // Nothing selected is the glider's own configuration, kind 100, as
        // the console's state rule has it; the click's own steps set no
        // kind, which would leave the last item's kind and price its own.
        m_iGoodKind = kKindConfig;
        TakeGliderNames(ShownMechanoid());
    }
    else
        m_fPrice = GetGoodPrice();
    UpdateModifButton();
    // Price and weight are refreshed only for a real item; the information window is rebuilt only
    // when both names are set.
    if (!SameName(m_szGood, oldGood) || m_dwModif != oldModif || m_iGoodKind != oldKind || sound)
    {
        if (m_iGoodKind != kKindConfig)
        {
            m_fPrice = GetGoodPrice();
            m_fWeight = GetGoodWeight();
        }
        if (IsSet(m_szGood) && IsSet(m_szModel)) ShowGood();
    }
}

// Empty text adds nothing. The shown text gains a line of the form caption|text, and the window
// gets an entry whose block is named by the caption key, without a caption when the key's label is
// empty.
void CGCGarage::AddInfo(const std::string& text, const char* captionKey)
{
    if (text.empty()) return;
    const std::string caption = Text(captionKey);
    if (!m_sShownText.empty()) m_sShownText += "\n";
    m_sShownText += caption + "|" + text;
    if (m_pInfoWnd)
        m_pInfoWnd->AddEntry(text.c_str(), caption.empty() ? nullptr : caption.c_str(), captionKey,
                             CHTMLWnd::kNoUserValue, nullptr, false, false);
}

// The heading is the name after a minus icon, always in the item block; folded collapses that
// block so only the name shows until opened.
void CGCGarage::AddItemName(const std::string& name, const std::string& description, bool folded)
{
    const std::string heading = "<icon:MINUS>" + name;
    if (!m_sShownText.empty()) m_sShownText += "\n";
    m_sShownText += heading + "|" + description;
    if (!m_pInfoWnd) return;
    m_pInfoWnd->AddEntry(description.c_str(), heading.c_str(), kItemBlock, CHTMLWnd::kNoUserValue, nullptr,
                         false, false);
    if (folded) m_pInfoWnd->CollapseBlock(kItemBlock, true);
}

// The window and the shown text are cleared first. With a name missing only the configuration kind
// goes on, taking the glider's names and figures; any other kind leaves the window empty.
void CGCGarage::ShowGood()
{
    XTRACE("CGCGarage::ShowGood");
    if (m_pInfoWnd) m_pInfoWnd->HTMLClear();
    m_sShownText.clear();
    if (!IsSet(m_szGood) || !IsSet(m_szModel))
    {
        if (m_iGoodKind != kKindConfig) return;
        TakeGliderNames(ShownMechanoid());
        m_fPrice = GetGoodPrice();
        m_fWeight = GetGoodWeight();
    }
    std::string modif;
    // A modifier's description replaces everything else and ends the page.
    GetInfoModif(modif);
    if (!modif.empty())
    {
        AddInfo(modif, "INT_GARAGE_CAPTION1");
        return;
    }
    std::string text;
    CXAnsiString dbText, dbName;
    // An unknown kind first tries the mechanoid description; if the text database also has its own
    // text for the good, that text is used and the kind becomes text.
    if (m_iGoodKind == kKindUnknown)
    {
        text = GetMechInfo(m_szGood);
        if (!text.empty())
        {
            CXAnsiString own;
            if (g_pTextDB && g_pTextDB->GetText(STextKey(m_szGood), own))
            {
                text = own.GetText();
                m_iGoodKind = kKindText;
            }
        }
        else
        {
            // A name neither describes is shown as the glider's configuration: the kind is
            // switched for the nested call, which takes the configuration branch and so does not
            // recurse again, then restored so later clicks still see the unknown kind.
            if (!g_pTextDB || !g_pTextDB->Lookup(STextKey(m_szModel), dbText, dbName))
            {
                m_iGoodKind = kKindConfig;
                ShowGood();
                m_iGoodKind = kKindUnknown;
                return;
            }
            text = dbText.GetText();
            // Its text is the page below: the name heads it alone.
            AddItemName(dbName.GetText(), "", false);
        }
    }
    else if (m_iGoodKind != kKindConfig)
    {
        // Lookup failures leave both texts empty, so no heading is added below.
        if (g_pTextDB) g_pTextDB->Lookup(STextKey(m_szGood), dbText, dbName);
        // A trade good, or a name only the text database describes (a
        // mechanoid bought out in the glider console), has no page of its
        // own: its text is its page, and its name heads it alone. Equipment
        // is headed by its name with its description folded under it, its
        // figures on the page below.
        const bool textIsPage = m_iGoodKind == kKindGoods || m_iGoodKind == kKindText;
        if (textIsPage) text = dbText.GetText();
        if (*dbName.GetText())
        {
            if (textIsPage)
                AddItemName(dbName.GetText(), "", false);
            else
                AddItemName(dbName.GetText(), dbText.GetText(), true);
        }
    }

    std::string page;
    switch (m_iGoodKind)
    {
    case kKindGlider:
        ShowInfoGlider(page);
        break;
    case kKindGunLight:
    case kKindGunHeavy:
        ShowInfoGun(page);
        break;
    case kKindMissile:
        ShowInfoAmmo(page);
        break;
    case kKindReactor:
        ShowInfoReactor(page);
        break;
    case kKindShield:
        ShowInfoShield(page);
        break;
    case kKindArmor:
        ShowInfoArmor(page);
        break;
    case kKindEngine:
        ShowInfoEngine(page);
        break;
    case kKindAddEqp:
        ShowInfoAddEqp(page);
        break;
    // The configuration fills four sections in the order defence, speeds, weights, energy; empty
    // ones are skipped by AddInfo.
    case kKindConfig:
    {
        std::string speeds, weights, energy, defence;
        ShowInfoConfig(speeds, weights, energy, defence);
        AddInfo(defence, "INT_GARAGE_CAPTION2");
        AddInfo(speeds, "INT_GARAGE_CAPTION3");
        AddInfo(weights, "INT_GARAGE_CAPTION4");
        AddInfo(energy, "INT_GARAGE_CAPTION5");
        return;
    }
    default:
        page = text;
        break;
    }
    // These kinds always show the text gathered above as their page, not what a case of the switch
    // built.
    if (m_iGoodKind == kKindUnknown || m_iGoodKind == kKindText || m_iGoodKind == kKindGoods)
        page = text;
    // The caption key follows the kind: one for an unknown good, one for text, one for all others.
    AddInfo(page, m_iGoodKind == kKindUnknown ? "INT_GARAGE_CAPTION6"
                  : m_iGoodKind == kKindText  ? "INT_GARAGE_CAPTION7"
                                              : "INT_GARAGE_CAPTION8");
}

// A non-modifier shows Buy (outside the glider menu) and hides Modify. A modifier is repriced, and
// outside the glider menu Modify replaces Buy, with a buy tooltip and picture when the goods list
// has the selection or a modify tooltip and picture when the glider list does; with neither
// selected it keeps its last look.
void CGCGarage::UpdateModifButton()
{
    XTRACE("CGCGarage::UpdateModifButton");
    const bool isModifier = IsSet(m_szGood) && g_ModifManager.FindName(m_szGood) >= 0;
    if (!isModifier)
    {
        if (!m_bGliderMenu) m_pBuyButton->Show();
        m_pModifButton->Hide();
        return;
    }
    m_fPrice = GetGoodPrice();
    m_fWeight = GetGoodWeight();
    if (m_bGliderMenu) return;
    m_pBuyButton->Hide();
    m_pModifButton->Show();
    const CMechanoid* player = PlayerMechanoid();
    if (m_pGoodsList->GetSelected())
    {
        m_pModifButton->SetToolTip(Text("INT_GARAGE_TOOLTIP34").c_str());
        m_pModifButton->m_nPicture = 37;
        // Affordable when the money covers the price in the whole coins the price line shows.
        m_pModifButton->Enable(player && WholeMoney(m_fPrice) <= player->m_Garbage.m_fMoney);
    }
    else if (m_pGliderList->GetSelected())
    {
        m_pModifButton->SetToolTip(Text("INT_GARAGE_TOOLTIP35").c_str());
        m_pModifButton->m_nPicture = 95;
        m_pModifButton->Enable(IsEnableModification());
    }
}

void CGCGarage::UpdateGunSlots()
{
    XTRACE("CGCGarage::UpdateGunSlots");
    // Both gun slots and the second reactor and engine slots start disabled, so a glider lacking
    // them leaves them off.
    for (int i : {kSlotGun1, kSlotReactor2, kSlotEngine2, kSlotGun2})
        m_apSlots[i]->Enable(0);
    m_fAmmoPrice = kDefaultAmmoPrice;
    const CMechanoid* m = ShownMechanoid();
    const SGliderParameters* type = m ? ShownGliderType(*m) : nullptr;
    if (!type) return;
    SGliderParameters p;
    // A failed parameter lookup leaves those four slots disabled.
    if (g_GliderManager.GetParam(p, m->m_GliderData.GetIndex(), m->m_GliderData.m_dwModif) == 0) return;
    // Only a standard above 2 opens the second reactor and engine.
    if (p.m_nStandard > 2)
    {
        m_apSlots[kSlotReactor2]->Enable(1);
        m_apSlots[kSlotEngine2]->Enable(1);
    }
    // A gun slot opens when the mask has any of its bits; it is light when the light bit is set,
    // heavy otherwise. A mask of 0x102 gives a heavy first gun (0x002 without 0x001) and a light
    // second gun (0x100). The tooltip is rewritten only when the kind changes.
    auto setGun = [&](int slot, std::uint32_t any, std::uint32_t light)
    {
        if (!(std::uint32_t(p.m_nGunMask) & any)) return;
        m_apSlots[slot]->Enable(1);
        const int kind = (std::uint32_t(p.m_nGunMask) & light) ? kKindGunLight : kKindGunHeavy;
        if (kind != m_SlotKinds[slot])
        {
            m_SlotKinds[slot] = kind;
            m_apSlots[slot]->SetToolTip(Text(kind == kKindGunLight ? "INT_GARAGE_TOOLTIP27" : "INT_GARAGE_TOOLTIP28").c_str());
        }
    };
    setGun(kSlotGun1, 0x003, 0x001);
    setGun(kSlotGun2, 0x300, 0x100);
}

// Without a player glider no button or slot is touched.
void CGCGarage::CheckButtonsEnable()
{
    XTRACE("CGCGarage::CheckButtonsEnable");
    if (!g_pPlayerGlider) return;
    CMechanoid* player = PlayerMechanoid();
    // Ammunition waiting in the mechanoid goes into its gun.
    if (player)
        for (int i = 0; i < 2; ++i)
            if (player->m_fWaitingAmmo[i] > 0.0f)
            {
                // Waiting ammunition replaces the gun's count and is then zeroed, so it is moved
                // once.
                g_pPlayerGlider->m_Guns[i].m_fAmmo = player->m_fWaitingAmmo[i];
                player->m_fWaitingAmmo[i] = 0.0f;
            }
    for (int i = 0; i < 2; ++i)
    {
        const CGun& gun = g_pPlayerGlider->m_Guns[i];
        const SGunParameters* desc = gun.GetGunDesc();
        // Only arms with a positive spare are checked, which also keeps the division below from
        // dividing by zero.
        const bool short_ = desc && desc->m_bTypeArms && desc->m_fSpare > 0.0f && gun.m_fAmmo < desc->m_fSpare;
        // The slot fills with the missing share: a spare of 100 and 25 rounds left give 0.75.
        m_apSlots[i == 0 ? kSlotGun1 : kSlotGun2]->m_fFill = short_ ? 1.0f - gun.m_fAmmo / desc->m_fSpare : 0.0f;
    }
    // Tabs stay shut while the glider cannot fly.
    if (auto* host = dynamic_cast<CUIMenu*>(m_pScreen))
    {
        const bool ready = IsGliderReady();
        for (int t = 0; t < CUIMenu::kTabCount; ++t)
        {
            CMenuButton* tab = host->GetTab(CUIMenu::ETab(t));
            // Every tab but the garage's follows the glider's readiness.
            if (tab && t != CUIMenu::kTabGarage) tab->Enable(ready);
        }
    }
    // Disabled first; the ammunition and repair buttons are shown below
    // exactly when enabled (hidden and shown again only on a change, so that
    // a click in progress on them is kept).
    for (CMenuButton* b : {m_pBuyButton, m_pRemoveButton, m_pAmmoButton, m_pRepairButton})
        b->Enable(0);
    auto showEnabled = [](CMenuButton* b)
    {
        if (b->m_bEnabled && !b->m_bVisible) b->Show();
        if (!b->m_bEnabled && b->m_bVisible) b->Hide();
    };

    CMechanoid* shown = ShownMechanoid();
    // With no shown mechanoid the world is put into its default state and asked again.
    if (!shown && g_pWorld)
    {
        g_pWorld->SetDefaultState();
        shown = ShownMechanoid();
    }
    // Still none: ammunition and repair, disabled above, are hidden and nothing else changes.
    if (!shown)
    {
        showEnabled(m_pAmmoButton);
        showEnabled(m_pRepairButton);
        return;
    }
    const float money = player ? player->m_Garbage.m_fMoney : 0.0f;

    if (m_pGoodsList->GetSelected())
    {
        // Priced, as paid, in the whole coins of the price line.
        const bool paid = m_iConfig != 0 || float(m_iCount) * WholeMoney(m_fPrice) <= money;
        if (paid)
        {
            // A glider needs only the money; any other item also needs cargo room and, for a gun,
            // a matching mount.
            if (m_iGoodKind == kKindGlider)
                m_pBuyButton->Enable(1);
            else if (player)
            {
                const float room = player->GetMaxGoodsWeight() - player->GetGoodsWeight();
                const SGliderParameters* type = ShownGliderType(*shown);
                // The room must be strictly larger: with 50 free, two items of 30 weigh 60 and are
                // refused, and so is an exact fit.
                bool ok = float(m_iCount) * m_fWeight < room && type;
                // Heavy guns need a heavy mount bit (0x002 or 0x200), light ones a light bit
                // (0x001 or 0x100), the same bits UpdateGunSlots reads.
                if (ok && m_iGoodKind == kKindGunHeavy) ok = (type->m_nGunMask & 0x202) != 0;
                if (ok && m_iGoodKind == kKindGunLight) ok = (type->m_nGunMask & 0x101) != 0;
                m_pBuyButton->Enable(ok);
            }
        }
    }
    else
        m_pRemoveButton->Enable(m_pGliderList->GetSelected() || GetSelectedSlot() != -1);

    // Ammunition is sold only on the first page, when the money covers the ammunition price and
    // the selected slot is a gun slot whose mounted gun is below its spare.
    if (m_iConfigPage == 0 && money >= m_fAmmoPrice)
    {
        const int slot = GetSelectedSlot();
        auto below = [](const CGun* gun)
        {
            const SGunParameters* d = gun ? gun->GetGunDesc() : nullptr;
            return d && gun->m_bMounted && gun->m_fAmmo < d->m_fSpare;
        };
        if ((slot == kSlotGun1 && below(PlayerGun(0))) || (slot == kSlotGun2 && below(PlayerGun(1))))
            m_pAmmoButton->Enable(1);
    }

    const int slot = GetSelectedSlot();
    // The selected slot's repair cost, or nothing without a selected slot.
    m_fRepairPrice = slot >= 0 ? SlotRepairCost(*shown, slot) : 0.0f;
    // A repair is paid in the whole coins its notice shows.
    m_pRepairButton->Enable(m_iConfigPage == 0 && m_fRepairPrice != 0.0f &&
                            money >= WholeMoney(m_fRepairPrice));
    // With nothing chosen on the first page a damaged player mechanoid is priced for a whole
    // repair instead, replacing the slot's price.
    if (m_iConfigPage == 0 && m_iGoodKind == kKindConfig && player && player->IsDamaged())
    {
        m_fRepairPrice = WholeRepairCost(*player);
        m_pRepairButton->Enable(money >= WholeMoney(m_fRepairPrice));
    }

    if (!m_bGliderMenu)
    {
        const std::uint32_t filter = m_pGoodsList->GetFilter();
        for (int i = 4; i < kFilters; ++i)
        {
            // Sub-filters 4 to 6 follow the 0xF000 group and 7 to 10 the 0x0F00 group; they are
            // shown only while the goods list's filter holds a bit of their group.
            const std::uint32_t group = i < 7 ? 0xF000u : 0x0F00u;
            if (filter & group)
                m_apFilters[i]->Show();
            else
                m_apFilters[i]->Hide();
        }
    }
    showEnabled(m_pAmmoButton);
    showEnabled(m_pRepairButton);

    // These three goods cannot be bought until the player's mechanoid has EQP_CHAOS_GEN fitted.
    if (IsSet(m_szGood) && player && !player->IsFitted(EQP_CHAOS_GEN))
        for (const char* needs : {"EQP_DVIG_CHAOS", "EQP_REGENERATOR", "EQP_REPAIR_SYSTEM"})
            if (SameName(m_szGood, needs)) m_pBuyButton->Enable(0);
    // Also resets the ammunition price to its default.
    UpdateGunSlots();
}

// With m_iNotice 0 it draws the price and weight of the chosen item above the panel; 2 draws a red
// repair notice and any other value a yellow ammunition notice, centred.
void CGCGarage::DrawPriceLine()
{
    XTRACE("CGCGarage::DrawPriceLine");
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!g || !m_pPricePanel) return;
    const plat::Rect& panel = m_pPricePanel->m_Rect;
    const CMechanoid* player = PlayerMechanoid();
    const float money = player ? player->m_Garbage.m_fMoney : 0.0f;
    char line[128];
    if (m_iNotice == 0)
    {
        const plat::Point p = CursorPos();
        const int slot = m_iSlot;
        CControlListItem* under =
            PointInRect(m_pGoodsList->m_Rect, p.x, p.y) ? m_pGoodsList->FindItemAt(p.x, p.y) : nullptr;
        // A comparison needs a hovered goods item of the selected slot's kind.
        bool compare = under && slot >= 0 && under->m_nKind == m_SlotKinds[slot];
        float itemPrice = 0.0f;
        if (compare)
        {
            if (m_SlotKinds[slot] == kKindGlider && ShownMechanoid())
                m_fRepairPrice = SlotRepairCost(*ShownMechanoid(), kSlotGlider);
            // The offered item's price is that of its own modifications,
            // not of the fitted item's.
            const std::uint32_t fitted = m_dwModif;
            // The modifier is swapped in only for the pricing call and restored, so the chosen
            // item's modifier is unchanged afterwards.
            m_dwModif = under->m_dwModifier;
            itemPrice = GetGoodPrice(under->m_szName);
            m_dwModif = fitted;
        }
        if (m_fPrice != 0.0f)
        {
            // The figures of the prices a swap moves: whole coins each.
            const float shown = compare ? WholeMoney(itemPrice) - WholeMoney(m_fPrice) : WholeMoney(m_fPrice);
            std::uint32_t colour = 0xFFFFFFFF;
            // Green when the swap costs nothing or less, yellow when the money covers it, red
            // otherwise; with 150 coins the 180 above shows red.
            if (compare) colour = shown <= 0.0f ? 0xFF00FF00 : shown <= money ? 0xFFFFFF00 : 0xFFFF0000;
            std::string text = Text("INT_GARAGE_TOOLTIP29");
            std::snprintf(line, sizeof line, "%s %.0f", text.c_str(), double(std::round(shown)));
            menus::ShadowText(g, line, panel.left + 5, panel.top - 21, colour);
        }
        if (m_fWeight != 0.0f)
        {
            std::snprintf(line, sizeof line, "%s %.0f", Text("INT_GARAGE_TOOLTIP30").c_str(), double(m_fWeight));
            // Right-aligned to the panel less the plate inset.
            menus::ShadowText(g, line, panel.right - menus::kPricePlateInset - MeasureText(line),
                              panel.top - 21, 0xFFFFFFFF);
        }
        return;
    }
    const bool repair = m_iNotice == 2;
    std::snprintf(line, sizeof line, "%s %.0f",
                  Text(repair ? "INT_GARAGE_TOOLTIP31" : "INT_GARAGE_TOOLTIP32").c_str(),
                  double(WholeMoney(repair ? m_fRepairPrice : m_fAmmoPrice)));
    menus::ShadowText(g, line, (panel.left + panel.right - MeasureText(line)) / 2, panel.top - 21,
                      repair ? 0xFFFF0000 : 0xFFFFFF00);
}

void CGCGarage::Render()
{
    XTRACE("CGCGarage::Render");
    CheckHighlighted();
    // While an item is dragged only the dragged control takes input, so the
    // marks are taken again here: the frame before the drag left them set.
    MarkServiceButtons();
    if (!m_bGliderMenu)
    {
        CXAnsiString name;
        // Outside the glider menu the title is the building's name from the text database, or its
        // raw name when there is none.
        m_sTitle = g_pTextDB && g_pTextDB->GetName(STextKey(m_szBuilding), name) ? name.GetText() : m_szBuilding;
    }
    else
        m_sTitle = Text("INT_GARAGE_TOOLTIP33");
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    const plat::Rect& r = m_Rect;
    if (g && m_pPricePanel && m_pInfoWnd && m_pGoodsList && m_pGliderList)
    {
        const plat::Rect& panel = m_pPricePanel->m_Rect;
        // A grid over the price panel, six cells high and at least one pixel apart; a 120-high
        // panel gives a step of 20, lines starting 10 in.
        const int step = std::max(1, (panel.bottom - panel.top) / 6);
        for (int x = panel.left + step / 2; x < panel.right; x += step)
            menus::FillRect(g, plat::Rect{x, panel.top, x + 1, panel.bottom}, menus::kFrameFill);
        for (int y = panel.top + step / 2; y < panel.bottom; y += step)
            menus::FillRect(g, plat::Rect{panel.left, y, panel.right, y + 1}, menus::kFrameFill);
        // The strips between the goods list and the information window,
        // between the panel and the window, and under both down to the
        // glider list.
        const plat::Rect& info = m_pInfoWnd->m_Rect;
        const plat::Rect& goods = m_pGoodsList->m_Rect;
        const plat::Rect& glider = m_pGliderList->m_Rect;
        menus::FillRect(g, plat::Rect{info.left, goods.bottom, info.right, info.top}, menus::kFrameFill);
        menus::FillRect(g, plat::Rect{panel.right, info.top, info.left, info.bottom}, menus::kFrameFill);
        menus::FillRect(g, plat::Rect{panel.left, std::max(panel.bottom, info.bottom), info.right, glider.top},
                        menus::kFrameFill);
    }
    // The model turns by 0.3 per unit of frame time, the same for every garage console since the
    // angle is static.
    if (m_pScreen && m_pScreen->GetClock()) s_fModelAngle += 0.3f * m_pScreen->GetClock()->GetFrameTime();
    if (m_pPricePanel)
    {
        const plat::Rect& panel = m_pPricePanel->m_Rect;
        menus::DrawDecoration(g, menus::kPriceDecoration, panel.left, panel.top - 22);
    }
    menus::DrawDecoration(g, menus::kGarageDecoration, r.right - 233, r.bottom - 327);
    DrawPriceLine();
    if (g)
    {
        // The line joining the console to its tab, as wide as the tab, and
        // the one along its foot.
        if (const CMenuButton* tab = OwnTab())
            menus::FillRect(g, plat::Rect{tab->m_Rect.left, r.top - 3, tab->m_Rect.right, r.top + 1}, kLineColour);
        menus::FillRect(g, plat::Rect{r.left + 24, r.bottom - 3, r.right - 24, r.bottom}, kLineColour);
        // In the glider menu a carried mechmind shows in its organisation's
        // colour, which its selection left in the modifier mask's place (a
        // modifier's mask there is no colour).
        const bool mechmind = m_bGliderMenu && m_pGoodsList->GetSelected() &&
                              m_pGoodsList->GetFilter() == CControlListItem::kMechanoid;
        // The mask is made opaque by setting the alpha byte; without a mechmind the tint is 0.
        const std::uint32_t tint =
            mechmind && m_iModifMask != -1 ? 0xFF000000u | std::uint32_t(m_iModifMask) : 0u;
        if (IsSet(m_szModel) && m_pPicture)
            UIRenderObject(SUIModelName(m_szModel), s_fModelAngle, m_pPicture->m_Rect, true, tint);
        // A modified item's grades over its picture, centred on it (the
        // stars are centred as whole pitches, the last one's gap among
        // them: the box counts that much wider).
        if (m_dwModif != 0 && m_pPicture)
        {
            plat::Rect over = m_pPicture->m_Rect;
            // The box is widened so that the stars, centred as whole pitches, sit centred on the
            // picture.
            over.right += kPictureStarPitch - widgets::kStarWidth;
            widgets::DrawModifierStars(g, m_dwModif, over, over.top, widgets::kSpriteTechnique, kPictureStarPitch);
        }
        if (!m_sTitle.empty())
        {
            g->SelectFont(1);
            // Centred on the top anchor in font 1; font 0 is selected again afterwards for the
            // text drawn next.
            g->RenderText(m_sTitle.c_str(), m_TopAnchor[0] - g->TextWidth(m_sTitle.c_str()) / 2, m_TopAnchor[1],
                          menus::kWhite);
            g->SelectFont(0);
        }
        // The picker's caption over its box, the page's name under it.
        if (const CMenuButton* box = m_pConfigButton)
        {
            const int cx = (box->m_Rect.left + box->m_Rect.right) / 2;
            if (!m_sConfigTip.empty())
                g->RenderText(m_sConfigTip.c_str(), cx - MeasureText(m_sConfigTip.c_str()) / 2,
                              box->m_Rect.top - LineHeight() - 2, menus::kWhite);
            if (m_iConfigPage >= 0 && m_iConfigPage < kPageNames && m_pGliderList)
            {
                // Centred between the glider list's right edge and the
                // console's.
                const std::string& page = m_asPageNames[m_iConfigPage];
                const int middle = (m_pGliderList->m_Rect.right + r.right) / 2;
                // Eight below the box, but never lower than eight plus a line above the console's
                // bottom.
                const int y = std::min(box->m_Rect.bottom + 8, r.bottom - 8 - LineHeight());
                menus::ShadowText(g, page.c_str(), middle - MeasureText(page.c_str()) / 2, y, menus::kWhite);
            }
        }
    }
    // Last, so the child controls draw over the frames and captions drawn here.
    CGMenu::Render();
}
