/*
 * Turns the garage console into a view of the player's own glider. Init replaces the garage's
 * filter buttons with two tab buttons on the upper goods list. Refresh fills the upper list with
 * cargo goods and carried mechanoids, and the lower list with additional equipment, missiles and
 * carried modifications. OnMouseLClick copies the selected row's name, model, weight and price
 * into the garage's shared fields, and ProcessMessages enables buy and remove from those fields.
 * OnActivated sets the order: base activation, Refresh(0), picking a tab, selecting the first row,
 * then the click handler.
 */
#include "consoles/GCGlider.h"

#include "consoles/ConsoleServices.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "menus/ControlList.h"
#include "menus/MenuButton.h"
#include "units/Equipment.h"
#include "units/EquipmentManager.h"
#include "units/Mechanoid.h"
#include "units/ModifManager.h"
#include "units/UnitTypes.h"
#include "world/KindManagers.h"
#include "world/Mech.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Passed by address to RegisterClassFactory in RegisterGliderClass.
std::uint32_t g_iCGCGlider = 0;

namespace
{
// The item of that name in the grid, or null: goods and mechminds are
// known by their name key, equipment, missiles and modifiers by their item
// name (their key is their model's).
CControlListItem* FindItem(CControlList* list, const char* name, bool byKey)
{
    // A null list gives null without iterating, because the list is tested in the loop condition.
    for (int i = 0; list && i < list->GetItemCount(); ++i)
    {
        CControlListItem* item = list->GetItem(i);
        // The first match wins, so if two rows carry the same name the earlier one is returned.
        if (item && SameName(byKey ? item->m_ClassID.name : item->m_szName, name)) return item;
    }
    return nullptr;
}

IBaseInterface* CreateGlider()
{
    // With nothrow, a failed allocation hands the factory null instead of throwing.
    return new (std::nothrow) CGCGlider();
}
} // namespace

void RegisterGliderClass()
{
    RegisterClassFactory(&g_iCGCGlider, CreateGlider, "IGUID_CGCGlider");
}

CGuidKey CGCGlider::GetGUID() const
{
    CGuidKey key;
    // Built from the same string the class is registered under.
    return *MakeGuidKey(&key, "IGUID_CGCGlider");
}

void CGCGlider::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("CGCGlider::Init");
    // The base Init runs first, because everything below uses the garage's lists and buttons.
    CGCGarage::Init(rect, screen);
    // The garage's filter buttons go altogether: hidden only, they came
    // back as a second bar over the list and under the tabs whenever the
    // menu showed the console (showing a console shows all its controls).
    m_pGoodsList->ClearFilterButtons();
    // Each button is detached from the group before its owning pointer is erased from m_Owned
    // (which destroys it), and then its slot is nulled, so neither the group nor the array keeps a
    // dangling pointer.
    for (CMenuButton*& b : m_apFilters)
    {
        CGroupControl::RemoveControl(b);
        std::erase_if(m_Owned, [b](const std::unique_ptr<CControl>& c) { return c.get() == b; });
        b = nullptr;
    }
    m_bGliderMenu = 1;
    // The caption indexes match the tabs array: 0 is goods, 1 is mechs.
    const std::string captions[2] = {Text("INT_GLIDER_CAPTION_01"), Text("INT_GLIDER_CAPTION_02")};
    const plat::Rect& list = m_pGoodsList->m_Rect;
    // The tabs are placed in console-local coordinates at the list's bottom-right. For example, if
    // the list's right edge is 620 and the console's left edge is 100, then right is 520, so the
    // goods tab spans x 347..417 and the mechs tab spans 420..490, each 25 high.
    const int right = list.right - m_Rect.left, top = list.bottom - m_Rect.top;
    const struct
    {
        int offset;
        std::uint32_t filter;
        int picture;
    } tabs[2] = {{173, kGoodsTab, 82}, {100, kMechTab, 83}};
    for (int i = 0; i < 2; ++i)
    {
        auto* b = new CMenuButton();
        b->Create(right - tabs[i].offset, top, right - tabs[i].offset + 70, top + 25, "", CButton::kPush,
                  kTabCommand);
        b->m_pScreen = screen;
        b->m_nPicture = tabs[i].picture;
        // The tab's value is the filter it selects, the same constant OnActivated and
        // OnMouseLClick compare against.
        b->m_nValue = std::int32_t(tabs[i].filter);
        b->SetToolTip(captions[i].c_str());
        m_pGoodsList->AddFilterButton(b);
        b->SetClickSound(-1);
        // m_Owned takes ownership; AddControl only makes the button part of the group.
        m_Owned.emplace_back(b);
        AddControl(b);
    }
    m_pBuyButton->m_nPicture = 65;
    m_pRemoveButton->m_nPicture = 39;
    m_fPrice = 0.0f;
}

CMenuButton* CGCGlider::GetTab(int i) const
{
    // Returns null for an index outside 0..1 or beyond the buttons the list holds, as is the case
    // before Init adds them.
    return m_pGoodsList && i >= 0 && i < 2 && i < m_pGoodsList->m_nFilterButtons ? m_pGoodsList->m_FilterButtons[i]
                                                                                  : nullptr;
}

void CGCGlider::OnActivated()
{
    XTRACE("CGCGlider::OnActivated");
    CGCGarage::OnActivated();
    // Refresh(0) only adds missing rows and updates counts, so activating again never duplicates
    // rows.
    Refresh(0);
    m_pGoodsList->SetFilter(kGoodsTab, true);
    // Falls back to the mechs tab when the hold has no goods to show.
    if (m_pGoodsList->GetCount() == 0) m_pGoodsList->SetFilter(kMechTab, true);
    m_pGoodsList->SelectIndex(0);
    ShowGood();
    // The click handler loads the selected row's good, model, weight and price into the shared
    // fields.
    OnMouseLClick();
    // Hidden after the base activation, which may have shown them.
    m_pAmmoButton->Hide();
    m_pRepairButton->Hide();
    UpdateGunSlots();
}

void CGCGlider::Refresh(std::uint32_t flags)
{
    XTRACE("CGCGlider::Refresh");
    // Any nonzero flags empty both grids first, so everything below rebuilds them.
    if (flags != 0)
    {
        m_pGoodsList->RemoveAll();
        m_pGliderList->RemoveAll();
    }
    CMechanoid* player = PlayerMechanoid();
    if (player)
    {
        // An empty slot asks the manager for index -1 and gets its default name.
        for (int a = 0; a < player->m_nAddCount; ++a)
        {
            const CEquipment* eqp = player->GetAddEquipment(a);
            const char* name = g_EquipmentManager.GetNameOrDefault(eqp ? eqp->GetIndex() : -1);
            if (!FindItem(m_pGliderList, name, false)) m_pGliderList->AddControl(name, kEquipment, 0);
        }
        // Bounded by both the count and kMaxMissiles, so a count above capacity never reads past
        // the array.
        for (std::uint32_t k = 0; k < player->m_nMissileCount && k < CMechanoid::kMaxMissiles; ++k)
        {
            const SMissileStock& stock = player->m_Missiles[k];
            // Empty missile slots are skipped.
            if (stock.m_Type.Index() == -1) continue;
            const char* name = g_MissileManager.GetNameOrDefault(stock.m_Type.Index());
            CControlListItem* item = FindItem(m_pGliderList, name, false);
            if (!item)
            {
                item = m_pGliderList->AddControl(name, kEquipment, 0);
                if (!item) continue;
                // A new missile row is tagged as ammunition and switches the list mode.
                item->m_dwModifier = kAmmoTag;
                m_iListMode = 2;
            }
            // The count is overwritten on every Refresh, so it follows the stock.
            item->m_nCount = std::int32_t(stock.m_nCount);
        }
        for (const SItemRec& e : player->m_Garbage.m_Items)
        {
            // Plain and unique goods go to the upper grid and stack items (modifications) to the
            // lower one. Any other kind, or a name its manager does not know, is skipped.
            const bool goods = e.m_nKind == ITEM_GOODS || e.m_nKind == ITEM_UNIQUE;
            const bool modif = e.m_nKind == ITEM_STACK;
            if (goods ? !g_GoodsManager.FindGoods(e.m_szName)
                      : (!modif || g_ModifManager.FindName(e.m_szName) < 0))
                continue;
            // A carried modification lives in the lower grid: it is found
            // there again, never added twice.
            CControlList* list = modif ? m_pGliderList : m_pGoodsList;
            // Goods rows are matched by class key and modification rows by item name (byKey is
            // !modif).
            CControlListItem* item = FindItem(list, e.m_szName, !modif);
            if (!item)
            {
                item = list->AddControl(e.m_szName, modif ? kEquipment : kGoodsTab, 0);
                if (!item) continue;
                if (modif)
                {
                    item->m_dwModifier = kAmmoTag;
                    item->m_dwCategory = kCarriedModif;
                    m_iListMode = 2;
                }
                else if (e.m_nKind == ITEM_UNIQUE)
                    item->m_bRemovable = 0;
            }
            item->m_nCount = e.m_nCount;
        }
        for (const SItemRec& e : player->m_Garbage.m_Items)
        {
            // A second pass over the hold, for mechanoids only; an entry with count 0 is skipped.
            if (e.m_nKind != ITEM_MECHANOID || e.m_nCount == 0) continue;
            // Cut to 31 characters, the length the row and the world lookup use.
            const std::string id = FieldText(e.m_szName).substr(0, 31);
            if (FindItem(m_pGoodsList, id.c_str(), true)) continue;
            // Both category arguments are kMechTab, so the row shows only under the mechs filter.
            CControlListItem* item = m_pGoodsList->AddControl(id.c_str(), kMechTab, kMechTab);
            if (!item) continue;
            item->m_dwCategory = kMechTab;
            const CMech* mech = g_pWorld ? g_pWorld->FindMech(id.c_str()) : nullptr;
            // A mechanoid above generation 5 stays selectable but not removable.
            if (mech && mech->m_nGeneration > 5) item->m_bRemovable = 0;
        }
    }
    SetGliderConfig(false);
    ShowGood();
    // Recomputed after all adds so the grids lay out their final rows.
    m_pGoodsList->RecalcArray();
    m_pGliderList->RecalcArray();
}

void CGCGlider::OnMouseLClick()
{
    XTRACE("CGCGlider::OnMouseLClick");
    CGCGarage::OnMouseLClick();
    // The previous good and model are kept, so the change test below compares old against new.
    char good[32], model[32];
    CopyName(good, m_szGood);
    CopyName(model, m_szModel);
    CControlListItem* item = m_pGoodsList->GetSelected();
    if (!item) return;
    // Reset to -1; only a found mech sets it to its mechmind colour.
    m_iModifMask = -1;
    if (m_pGoodsList->GetFilter() == kMechTab)
    {
        SetName(m_szGood, item->m_szName);
        CMech* mech = g_pWorld ? g_pWorld->FindMech(FieldText(m_szGood).c_str()) : nullptr;
        if (mech)
        {
            char name[32] = {};
            mech->GetMechmindModelName(name);
            SetName(m_szModel, name);
            std::int32_t id = -1;
            std::uint32_t colour = 0xFFFFFF;
            mech->GetMechmindModel(&id, &colour);
            m_iModifMask = std::int32_t(colour);
            // The price is the convict price, and the weight is fixed at 50 for any carried
            // mechanoid.
            m_fPrice = mech->GetConvictPrice(2, true);
            m_fWeight = 50.0f;
        }
        else
            SetName(m_szModel, "MOD_TOV_MECHMIND");
    }
    else
    {
        // On the goods tab the row is known by its class key name.
        SetName(m_szGood, item->m_ClassID.name);
        if (const SGoodsParameters* g = g_GoodsManager.FindGoods(FieldText(m_szGood).c_str()))
        {
            // The picture is the good's own model, the one its cell in the
            // list shows.
            SetName(m_szModel, ModelName(g->m_nModel).c_str());
            m_fWeight = g->m_fMass;
            m_fPrice = g->m_fPrice;
        }
    }
    // If both good and model changed, the price is recomputed and the weight only if still 0. If
    // only the good changed on the goods tab, just the price is recomputed. On the mechs tab with
    // an unchanged model, the convict price set above stays.
    const bool goodChanged = !SameName(good, m_szGood);
    const bool goods = m_pGoodsList->GetFilter() != kMechTab;
    if (goodChanged && !SameName(model, m_szModel))
    {
        m_fPrice = GetGoodPrice();
        if (m_fWeight == 0.0f) m_fWeight = GetGoodWeight();
    }
    else if (goods && goodChanged)
        m_fPrice = GetGoodPrice();
    if (goods && goodChanged)
    {
        // The garage's click took a goods item's name for its good, and a
        // goods item is named after its model: its kind and its page came as
        // those of a name found nowhere (a mechanoid's page). The good's own
        // kind (set by its price above) and page now.
        ShowGood();
    }
}

void CGCGlider::ProcessMessages()
{
    XTRACE("CGCGlider::ProcessMessages");
    CGCGarage::ProcessMessages();
    // With no selection, both buttons are off and nothing else is checked.
    if (m_pGoodsList->GetSelectedIndex() == -1)
    {
        m_pBuyButton->Enable(0);
        m_pRemoveButton->Enable(0);
        return;
    }
    // Buy starts disabled. It turns on only on the mechs tab, for an existing mechanoid the player
    // can pay for and that is outside the player's organisation. For example, a price of 1200
    // against money of 1000 keeps it off.
    m_pBuyButton->Enable(0);
    if (m_pGoodsList->GetFilter() == kMechTab && IsSet(m_szGood))
    {
        const CMech* mech = g_pWorld ? g_pWorld->FindMech(FieldText(m_szGood).c_str()) : nullptr;
        const CMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
        const CMechanoid* own = PlayerMechanoid();
        const bool canPay = own && m_fPrice <= own->m_Garbage.m_fMoney;
        if (mech && canPay && !(player && SameName(mech->m_szOrg, player->m_szOrg))) m_pBuyButton->Enable(1);
    }
    const CControlListItem* item = m_pGoodsList->GetSelected();
    // Remove follows the row's removable flag set by Refresh.
    m_pRemoveButton->Enable(item && item->m_bRemovable ? 1 : 0);
}
