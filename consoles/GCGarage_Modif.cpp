// Modifications in the garage: whether and where a modifier fits, applying
// it from the stock or from the cargo, its information texts, and the drop
// highlighting of the console.
#include "consoles/GCGarage.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "menus/AnimatedBar.h"
#include "menus/ControlList.h"
#include "world/Trade.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "units/ModifManager.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>

namespace
{
// One markup colour per property index 0 to 2, shared by the info texts and the grade line.
const char* const kPropertyColours[3] = {"ab2424", "19ab2e", "4d6fff"};

// Formats a single number into a 64-byte buffer; anything longer is cut off.
std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A string made only of whitespace becomes empty instead of having a substring taken from npos.
void Trim(std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        s.clear();
        return;
    }
    s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The min and max let a rectangle with swapped edges still test. For left 10 and right 20, x from
// 10 to 19 is inside, so the right and bottom edges are excluded.
bool Inside(const plat::Rect& r, const plat::Point& p)
{
    return std::min(r.left, r.right + 1) <= p.x && p.x <= std::max(r.left, r.right - 1) &&
           std::min(r.top, r.bottom + 1) <= p.y && p.y <= std::max(r.top, r.bottom - 1);
}
} // namespace

// The modifier's type picks the places to try: 1 the glider, 2 the two guns, 3 the two reactors, 4
// the two engines, 5 the shield. Only filled places become candidates, which is at most two, so
// the arrays hold two. The first candidate whose word accepts the upgrade gives its slot and, if
// asked, the new word; otherwise the result is -1.
int CGCGarage::FindModifTarget(std::uint32_t identifier, std::uint32_t* upgraded)
{
    CMechanoid* player = PlayerMechanoid();
    if (!player) return -1;
    // Candidates by type, in order; the word to try for each.
    std::uint32_t words[2] = {};
    int slots[2] = {-1, -1};
    int n = 0;
    auto add = [&](int slot, bool filled, std::uint32_t word)
    {
        if (!filled) return;
        slots[n] = slot;
        words[n++] = word;
    };
    switch (IModifierTable::GetModifType(identifier))
    {
    case 1:
        add(kSlotGlider, player->m_GliderData.HasRecord(), player->m_GliderData.m_dwModif);
        break;
    case 2:
        if (g_pPlayerGlider)
            for (int i = 0; i < 2; ++i)
                add(i == 0 ? kSlotGun1 : kSlotGun2, g_pPlayerGlider->m_Guns[i].m_bMounted,
                    g_pPlayerGlider->m_Guns[i].m_dwModif);
        break;
    case 3:
        add(kSlotReactor, player->m_Reactor.HasRecord(), player->m_Reactor.m_dwModif);
        add(kSlotReactor2, player->m_Reactor2.HasRecord(), player->m_Reactor2.m_dwModif);
        break;
    case 4:
        add(kSlotEngine, player->m_Engine.HasRecord(), player->m_Engine.m_dwModif);
        add(kSlotEngine2, player->m_Engine2.HasRecord(), player->m_Engine2.m_dwModif);
        break;
    case 5:
        add(kSlotShield, player->m_Shield.HasRecord(), player->m_Shield.m_dwModif);
        break;
    default:
        break;
    }
    for (int i = 0; i < n; ++i)
    {
        // The trial works on a copy, so a candidate that refuses the upgrade keeps its fitted
        // word.
        std::uint32_t word = words[i];
        if (CModifManager::UpgradeModif(&word, identifier))
        {
            if (upgraded) *upgraded = word;
            return slots[i];
        }
    }
    return -1;
}

// Only a modifier picked while the glider list has a selection, and only one that some fitted item
// accepts, is enabled.
bool CGCGarage::IsEnableModification()
{
    XTRACE("CGCGarage::IsEnableModification");
    if (!m_pGliderList->GetSelected() || !IsSet(m_szGood)) return false;
    const std::int32_t index = g_ModifManager.FindName(m_szGood);
    const SModifParameters* modif = index >= 0 ? g_ModifManager.GetModif(index) : nullptr;
    return modif && FindModifTarget(modif->m_dwUnicumId, nullptr) >= 0;
}

// Applies the upgraded word to the fitted item and to its configuration entry. It returns false
// without a player, a known modifier or an accepting place, and then changes nothing.
bool CGCGarage::UpgradeFittedItem(const char* name)
{
    CMechanoid* player = PlayerMechanoid();
    const std::int32_t index = g_ModifManager.FindName(name);
    const SModifParameters* modif = index >= 0 ? g_ModifManager.GetModif(index) : nullptr;
    if (!player || !modif) return false;
    std::uint32_t word = 0;
    const int slot = FindModifTarget(modif->m_dwUnicumId, &word);
    if (slot < 0) return false;
    switch (slot)
    {
    case kSlotGlider:
    {
        CGliderData& g = player->m_GliderData;
        // The damage is kept across the re-assignment, so armor becomes the new glider's armor
        // minus that damage: 500 armor with 120 damage leaves 380.
        const float damage = g.m_fDamage;
        g.Assign(g.m_Key, word);
        player->m_gEqp.m_Config[CFG_GLIDER].m_dwModif = word;
        player->m_fArmor = player->GetArmor(2) - damage;
        // Re-binds the live glider so it takes up the upgraded glider's values.
        if (g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid == player)
            g_pPlayerGlider->AssignMechanoid(g_pPlayerGlider->m_pMech, player, true);
        break;
    }
    case kSlotGun1:
    case kSlotGun2:
    {
        const int n = slot == kSlotGun1 ? 0 : 1;
        if (g_pPlayerGlider)
        {
            CGun& gun = g_pPlayerGlider->m_Guns[n];
            const STypeKey key = gun.m_Key;
            // The gun is re-assigned with its own key, so only its modifier word changes.
            gun.Assign(key, word);
        }
        player->m_gEqp.m_Config[n == 0 ? CFG_LIGHTGUN : CFG_HEAVYGUN].m_dwModif = word;
        // Without a live glider only the configuration word changes, and UpdateEquipment is then
        // left to bring the mechanoid in line.
        player->UpdateEquipment();
        break;
    }
    default:
    {
        // Whatever slot is not a reactor or engine falls through to the shield, which is the only
        // other place FindModifTarget returns.
        CEquipment* e = slot == kSlotReactor    ? &player->m_Reactor
                        : slot == kSlotReactor2 ? &player->m_Reactor2
                        : slot == kSlotEngine   ? &player->m_Engine
                        : slot == kSlotEngine2  ? &player->m_Engine2
                                                : &player->m_Shield;
        const STypeKey key = e->m_Key;
        e->Assign(key, word);
        const EMechConfigSlot cfg = slot == kSlotReactor    ? CFG_REACTOR
                                    : slot == kSlotReactor2 ? CFG_REACTOR2
                                    : slot == kSlotEngine   ? CFG_ENGINE
                                    : slot == kSlotEngine2  ? CFG_ENGINE2
                                                            : CFG_SHIELD;
        player->m_gEqp.m_Config[cfg].m_dwModif = word;
        break;
    }
    }
    return true;
}

void CGCGarage::OnModification()
{
    XTRACE("CGCGarage::OnModification");
    CMechanoid* player = PlayerMechanoid();
    if (!player) return;
    if (m_pGoodsList->GetSelected())
    {
        // Bought from the stock and fitted at once, as one carried in the
        // hold is. The configuration's fitting knows gliders, guns,
        // equipment and missiles only and would refuse every modifier, so
        // the upgrade is the hold's; it never passes through the hold (a
        // full hold must not matter, nor a unit the player already carries).
        // A refusal leaves the player as before.
        const float price = WholeMoney(m_fPrice);
        if (price > player->m_Garbage.m_fMoney || g_ModifManager.FindName(m_szGood) < 0 ||
            !UpgradeFittedItem(m_szGood))
        {
            Sound("SND_I_NO");
            return;
        }
        // Money is taken only after the upgrade succeeded, so a refusal costs nothing.
        player->m_Garbage.m_fMoney -= price;
        if (IEqpTrade* stock = g_pWorld ? g_pWorld->m_pEqpTrade : nullptr)
            stock->OnBoughtEqp(m_szBuilding, m_szGood, 1, m_dwModif);
        // Both lists and the slot pictures: the fitted item has a new word,
        // and its bar (its stars, and what a click on it reads back) must
        // show it as the hold's upgrade does.
        Refresh(7);
        Sound("SND_I_DEVICE_INSTALL_MOD");
        return;
    }
    // The hold path needs a pick in the glider list, which is where carried modifiers show.
    if (!m_pGliderList->GetSelected()) return;
    if (g_ModifManager.FindName(m_szGood) < 0) return;
    if (!UpgradeFittedItem(m_szGood))
    {
        Sound("SND_I_NO");
        return;
    }
    // The unit is taken from the hold only after the upgrade succeeded, one per use.
    SGoodsItem unit;
    CopyName(unit.m_szName, m_szGood);
    unit.m_nCount = 1;
    player->m_Garbage.RemoveGoods(unit, false);
    Sound("SND_I_DEVICE_UPGRADE");
    Refresh(6);
}

// Lists each of the three properties of the selected modifier word whose level is not zero, in its
// colour and with its level. A word of zero leaves out as it was. Text is appended to out, and a
// non-empty result gets the heading in front of all it holds.
void CGCGarage::GetInfoModifEqp(std::string& out)
{
    XTRACE("CGCGarage::GetInfoModifEqp");
    const std::string names[3] = {Text("INT_GARAGE_TEXT32"), Text("INT_GARAGE_TEXT33"), Text("INT_GARAGE_TEXT34")};
    const std::string heading = Text("INT_GARAGE_TEXT35");
    if (m_dwModif == 0) return;
    char line[256];
    for (std::uint32_t p = 0; p < 3; ++p)
    {
        // Reads the level of property p from the modifier word; levels of zero are skipped.
        const std::uint32_t level = CModifManager::GetModifNibble(m_dwModif, p);
        if (level == 0) continue;
        std::snprintf(line, sizeof line, "<color:%s>%s<halign=right>%d</halign><color>", kPropertyColours[p],
                      names[p].c_str(), int(level));
        out += line;
    }
    if (!out.empty()) out = heading + "<br>" + out;
}

// Writes the base value, then a coloured difference for each of the three values that differs from
// it, so a value of 110 against a base of 100 adds a difference of 10. Equal values add nothing,
// and surrounding whitespace from the formats is trimmed.
void CGCGarage::GetInfoModifText(const char* valueFormat, const char* diffFormat, std::string& out, float base,
                                 float v1, float v2, float v3)
{
    XTRACE("CGCGarage::GetInfoModifText");
    out = Format(valueFormat, double(base));
    const float values[3] = {v1, v2, v3};
    for (int i = 0; i < 3; ++i)
        if (values[i] != base)
            out += std::string("<color:") + kPropertyColours[i] + ">" +
                   Format(diffFormat, double(values[i] - base)) + "<color>";
    Trim(out);
}

void CGCGarage::GetInfoModif(std::string& out)
{
    XTRACE("CGCGarage::GetInfoModif");
    // Holds texts 1 to 31 by their own numbers, so index 0 stays empty. They are all fetched
    // before the early returns.
    std::string t[32];
    for (int i = 1; i <= 31; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "INT_GARAGE_TEXT%d", i);
        t[i] = Text(key);
    }
    if (!IsSet(m_szGood) || !m_szGood[0]) return;
    const std::int32_t index = g_ModifManager.FindName(m_szGood);
    const SModifParameters* modif = index >= 0 ? g_ModifManager.GetModif(index) : nullptr;
    if (!modif) return;
    int property = -1;
    std::uint32_t level = 0;
    // The first property with a level above zero decides which names and grade show, and its level
    // is the one printed.
    for (std::uint32_t p = 0; p < 3 && property < 0; ++p)
        if ((level = CModifManager::GetModifNibble(modif->m_dwUnicumId, p)) > 0) property = int(p);
    // Type name, then raised and lowered names per property.
    static const int kNames[5][7] = {
        {15, 1, 2, 3, 4, 5, 6},     {14, 7, 8, 9, 10, 11, 12},  {13, 1, 2, 16, 12, 9, 6},
        {22, 1, 2, 23, 8, 24, 25},  {17, 18, 2, 19, 8, 20, 21},
    };
    const std::uint32_t type = IModifierTable::GetModifType(modif->m_dwUnicumId);
    std::string typeName, raised, lowered;
    // A type outside 1 to 5, or no property found, leaves the three names empty; the lines are
    // still written.
    if (type >= 1 && type <= 5 && property >= 0)
    {
        const int* row = kNames[type - 1];
        typeName = t[row[0]];
        raised = t[row[1 + 2 * property]];
        lowered = t[row[2 + 2 * property]];
    }
    std::string grade;
    // The grade uses text 29, 30 or 31 by property, in that property's colour.
    if (property >= 0) grade = std::string("<color:") + kPropertyColours[property] + ">" + t[29 + property] + "<color>";
    // Factors become rounded percents: an increase factor of 1.25 shows 25 and a decrease factor
    // of 0.9 shows 10.
    const int raise = int((modif->m_fKIncrease1 - 1.0f) * 100.0f + 0.5f);
    const int lower = int((1.0f - modif->m_fKDecrease2) * 100.0f + 0.5f);
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "%s<halign=right>%s</halign>%s<halign=right>%s</halign>%s<halign=right>%d</halign>",
                  t[26].c_str(), typeName.c_str(), t[27].c_str(), grade.c_str(), t[28].c_str(), int(level));
    out = buffer;
    std::snprintf(buffer, sizeof buffer, "<br>%s <halign=right>%d%%</halign>%s <halign=right>%d%%</halign>",
                  raised.c_str(), raise, lowered.c_str(), lower);
    out += buffer;
}

// State 1 marks a control as a possible drop target for the current drag, and state 2 marks that
// the cursor is also over it. Both are cleared on every control first, so marks from an earlier
// drag do not stay.
void CGCGarage::CheckHighlighted()
{
    XTRACE("CGCGarage::CheckHighlighted");
    auto clear = [](CControl* c)
    {
        c->m_bState1 = 0;
        c->m_bState2 = 0;
    };
    clear(m_pGoodsList);
    clear(m_pGliderList);
    for (int i = 0; i < m_nSlots; ++i)
        clear(m_apSlots[i]);
    const plat::Point p = CursorPos();
    // A place being dragged can only go back to the goods list, so that list is marked.
    for (int i = 0; i < m_nSlots; ++i)
        if (m_apSlots[i]->m_bDragging)
        {
            m_pGoodsList->m_bState1 = 1;
            if (Inside(m_pGoodsList->m_Rect, p)) m_pGoodsList->m_bState2 = 1;
        }
    // A drag from the glider list marks the goods list, but never as hovered.
    if (m_pGliderList->m_bDragging) m_pGoodsList->m_bState1 = 1;
    CControlListItem* item = m_pGoodsList->m_bDragging ? m_pGoodsList->GetSelected() : nullptr;
    if (!item) return;
    // Additional equipment dragged from the goods list can drop onto the glider list.
    if (item->m_nKind == kKindAddEqp)
    {
        m_pGliderList->m_bState1 = 1;
        if (Inside(m_pGliderList->m_Rect, p)) m_pGliderList->m_bState2 = 1;
    }
    // Only enabled places whose kind matches the dragged item are marked, which is how the kinds
    // set by the price lookup reach the drop targets.
    for (int i = 0; i < m_nSlots; ++i)
        if (m_apSlots[i]->m_bEnabled && m_SlotKinds[i] == item->m_nKind)
        {
            m_apSlots[i]->m_bState1 = 1;
            if (Inside(m_apSlots[i]->m_Rect, p)) m_apSlots[i]->m_bState2 = 1;
        }
}
