// The player's orders to groups (the command menu), the target choice, the
// typed codes' effects and the hot keys they enable.
#include "app/MMApp.h"

#include "world/GameWorldState.h"
#include "app/InputConfig.h"
#include "foundation/ErrorLog.h"
#include "foundation/XString.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"
#include "script/game/TextDatabase.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/MechConfigManager.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Key codes passed to WasKeyPressed and IsKeyDown; only ProcessCheatKeys below uses them.
constexpr int kKeyLeftBracket = 0x1A;
constexpr int kKeyRightBracket = 0x1B;
constexpr int kKeyLeftShift = 0x2A;
constexpr int kKeyDelete = 0xD3;
constexpr int kKeyPageUp = 0xC9;
constexpr int kKeyInsert = 0xD2;
constexpr int kKeyEnd = 0xCF;

// The target search looks in a sphere of kTargetRadius whose centre is kTargetAhead units along
// the glider's sight. A glider that the sight ray does not hit also needs a cosine to the forward
// axis above kTargetCone.
constexpr float kTargetAhead = 650.0f;
constexpr float kTargetRadius = 1000.0f;
constexpr float kTargetCone = 0.92f;

bool Pressed(int code)
{
    return g_InputConfig.WasKeyPressed(std::uint16_t(code));
}

CMech* MechOf(const CMMObject* object)
{
    // The cast yields null for any object that is not a glider, so MechOf and GroupOf answer null
    // for a building or for no target at all, and every caller tests for that.
    const auto* glider = dynamic_cast<const CGliderObject*>(object);
    return glider ? glider->m_pMech : nullptr;
}

CMechGroup2* GroupOf(const CMMObject* object)
{
    return GetMechGroup(MechOf(object));
}

// The groups the player commands.
std::vector<CMechGroup2*> PlayerGroups()
{
    // A group counts when it has a group AI with m_bAssigned set. Null entries are skipped, but
    // inactive groups are kept, so orders 11–15 still reach them; CountCommandedGroups filters on
    // m_bActive itself.
    std::vector<CMechGroup2*> out;
    for (CMechGroup2* g : g_MechGroupList2.m_Groups)
        if (g && g->GetGroupAI() && g->GetGroupAI()->m_bAssigned) out.push_back(g);
    return out;
}

// The player says the line: the event sink shows it in the message panel
// under the player's name.
void Say(const char* key)
{
    CXAnsiString line;
    // With no text database, or no entry for the key, the key itself is said, so a missing text
    // shows as e.g. MSG_PLAYER_16.
    if (!g_pTextDB || !g_pTextDB->GetText(STextKey(key), line)) line = key;
    if (g_pAppEvent) g_pAppEvent->OnSay(g_pPlayerGlider, line.GetText());
}

// What the target's group answers, when the target has a mech record.
template <class F> void ToTargetGroup(CMMObject* target, F&& order)
{
    // Nothing happens when the target is not a glider or its mech has no group; the caller still
    // reports the order as given.
    if (CMechGroup2* g = GroupOf(target)) order(*g);
}
} // namespace

int CMMApp::CountCommandedGroups() const
{
    // Only groups still in play count against the player's limit: a wiped-out
    // escort goes inactive but keeps its flag, and would otherwise bar a
    // low-level player from ever taking another group.
    int n = 0;
    for (const CMechGroup2* g : PlayerGroups())
        if (g->m_bActive) ++n;
    return n;
}

namespace
{
// The orders of the command menu, menu * 10 + command.
bool IsOrder(int code)
{
    // Menu 1 has commands 1–6, menu 2 has 1–3 and menu 3 has 1–5. For example, menu 3 command 2
    // gives 32, the buy-out; codes such as 17 or 24 are no order.
    return (code >= 11 && code <= 16) || (code >= 21 && code <= 23) || (code >= 31 && code <= 35);
}

bool SameOrganisation(const CMech& a, const CMech& b)
{
    // The compare is bounded by the field size, so an organisation name that fills m_szOrg without
    // a terminator is not read past.
    return std::strncmp(a.m_szOrg, b.m_szOrg, sizeof a.m_szOrg) == 0;
}
} // namespace

bool CMMApp::CanCarryOut(int menu, int command) const
{
    const int code = menu * 10 + command;
    const CGliderObject* glider = g_pPlayerGlider;
    // The command range is checked beside IsOrder because the code alone can alias: menu 2 with
    // command -9 also makes 11.
    if (!glider || !IsOrder(code) || command < 1 || command > 9) return false;
    // Every order is said to someone: none without a target.
    CMMObject* target = glider->m_pTarget;
    if (!target) return false;
    if (code == 32)
    {
        CMech* mech = MechOf(target);
        const CMechanoid* mechanoid = glider->m_pMechanoid;
        // A buy-out is offered only when the price is within the player's money; a price of 500
        // against 400 money refuses it. BuyOut repeats the test.
        return mech && mechanoid && mech->GetConvictPrice(0, true) <= mechanoid->m_Garbage.m_fMoney;
    }
    if (code == 35)
    {
        const CMech* mech = MechOf(target);
        const CMech* player = glider->m_pMech;
        // Self-destruct needs the target's mech to be in ORG_PLAYER and in the same organisation
        // as the player's mech.
        return mech && player && std::strncmp(mech->m_szOrg, "ORG_PLAYER", sizeof mech->m_szOrg) == 0 &&
               SameOrganisation(*mech, *player);
    }
    return true;
}

int CMMApp::CommandMenuKey(int level, int key) const
{
    const CGliderObject* glider = g_pPlayerGlider;
    // The result is an order code (menu * 10 + command), or 0 when the key does nothing on that
    // level. On level 0 the result is instead the submenu to open: 1 only while the player's group
    // is commanded, 3 only with a target.
    if (!glider || key < 1 || key > 6) return 0;
    CMMObject* target = glider->m_pTarget;
    switch (level)
    {
    case 0:
        if (key == 1) return g_pPlayerGroup && g_pPlayerGroup->m_bCommanded ? 1 : 0;
        if (key == 2) return 2;
        if (key == 3) return target ? 3 : 0;
        return 0;
    case 1:
        // Every key maps on menu 1, even without a target; CanCarryOut then refuses each of them
        // for lack of one.
        return 10 + key;
    case 2:
        // Key 2 (22) needs a target, and keys 4–6 map to nothing.
        if (key == 1 || key == 3 || (key == 2 && target)) return 20 + key;
        return 0;
    case 3:
    {
        const CMech* mech = MechOf(target);
        const CMech* player = glider->m_pMech;
        if (!mech || !player) return 0;
        // On menu 3 a target of the player's own organisation offers 31 and 35, and any other
        // target offers 32–34; key 6 always gives 0.
        const bool own = SameOrganisation(*mech, *player);
        const auto* playerMech = dynamic_cast<const CPlayerMech*>(player);
        // CanAssign is given the number of active commanded groups, so 31 is offered only within
        // the player's limit. A player mech that is not a CPlayerMech never gets it.
        if (key == 1 && own && playerMech && playerMech->CanAssign(CountCommandedGroups())) return 31;
        if (key >= 2 && key <= 4 && !own) return 30 + key;
        if (key == 5 && own) return 35;
        return 0;
    }
    default:
        return 0;
    }
}

bool CMMApp::CommandKeyActs(int level, int key) const
{
    const int code = CommandMenuKey(level, key);
    // Level 0 keys act whenever they map to a submenu. Deeper keys must also pass CanCarryOut:
    // level 3 key 2 maps to 32 and acts only when the player can pay.
    if (level == 0 || code == 0) return code != 0;
    return CanCarryOut(code / 10, code % 10);
}

bool CMMApp::RunCommandKey(int key)
{
    const int code = CommandMenuKey(m_nCommandMenu, key);
    // Nothing runs on the top menu (m_nCommandMenu 0). A code is split back into menu and command,
    // so 32 becomes 3 and 2.
    return m_nCommandMenu > 0 && code != 0 && PlayerCommand(code / 10, code % 10);
}

bool CMMApp::PlayerCommand(int menu, int command)
{
    XTRACE("CMMApp::PlayerCommand");
    // Without a target, or for an order the table lacks, nothing is said
    // and the menu stays open. The self-destruct order is said to whoever
    // the target is; only the player's own clan obeys it.
    const int code = menu * 10 + command;
    const bool carriedOut = CanCarryOut(menu, command);
    CGliderObject* glider = g_pPlayerGlider;
    // Self-destruct passes this gate with any target even when CanCarryOut refuses it. Case 35
    // then says the line and returns false, so the menu stays open.
    if (!carriedOut && !(code == 35 && glider && glider->m_pTarget)) return false;
    // The glider is not null here: either CanCarryOut succeeded, which needs g_pPlayerGlider, or
    // the code-35 branch tested it.
    CMMObject* target = glider->m_pTarget;
    auto* targetGlider = dynamic_cast<CGliderObject*>(target);
    char key[16];
    // This builds the key of the player's line, e.g. MSG_PLAYER_12 for attack; 16 bytes hold it
    // for every two-digit order.
    std::snprintf(key, sizeof key, "MSG_PLAYER_%d", code);
    switch (code)
    {
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        Say(key);
        // C_Attack receives null when the target is not a glider.
        for (CMechGroup2* g : PlayerGroups())
        {
            if (code == 11) g->C_FollowOn();
            if (code == 12) g->C_Attack(targetGlider);
            if (code == 13) g->C_FollowOff();
            if (code == 14) g->C_ReactionLow();
            if (code == 15) g->C_ReactionFull();
        }
        return true;
    case 16:
        Say(key);
        ToTargetGroup(target, [](CMechGroup2& g) { g.C_LeaveMe(); });
        return true;
    case 21:
    case 22:
    case 23:
        Say(key);
        // Menu 2 orders go only to g_pPlayerGroup; without that group the line is said and nothing
        // else happens.
        if (g_pPlayerGroup)
        {
            if (code == 21) g_pPlayerGroup->C_Help();
            if (code == 22) g_pPlayerGroup->C_PleaseAttack();
            if (code == 23) g_pPlayerGroup->C_TryKeepOff();
        }
        return true;
    case 31:
        Say(key);
        ToTargetGroup(target, [](CMechGroup2& g) { g.C_Assign(); });
        return true;
    case 32:
        // BuyOut says its own line, and only after its price check, so a refused buy-out stays
        // silent.
        return BuyOut(target);
    case 33:
        Say(key);
        ToTargetGroup(target, [glider](CMechGroup2& g) { g.C_Provocation(glider); });
        return true;
    case 34:
        Say(key);
        ToTargetGroup(target, [glider](CMechGroup2& g) { g.C_TryFuck(glider); });
        return true;
    case 35:
        Say(key);
        if (!carriedOut) return false;
        ToTargetGroup(target, [targetGlider](CMechGroup2& g) { g.C_Suicide(targetGlider); });
        return true;
    default:
        return false;
    }
}

bool CMMApp::BuyOut(CMMObject* target)
{
    CGliderObject* glider = g_pPlayerGlider;
    CMech* mech = MechOf(target);
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    if (!mech || !mechanoid) return false;
    // The price is read once, before the conviction loop, and that amount is what the player pays.
    const float price = mech->GetConvictPrice(0, true);
    if (price > mechanoid->m_Garbage.m_fMoney) return false;
    Say("MSG_PLAYER_32");
    if (CMechGroup2* g = GetMechGroup(mech))
        for (int i = 0; i < g->GetMemberCount(); ++i)
        {
            // Members without a mechanoid, or without an object in the world, are skipped.
            CMechanoid* member = GetMechMechanoid(g->GetMember(i));
            if (member && member->m_lpObject) g->C_Convict(member->m_lpObject);
        }
    mechanoid->m_Garbage.m_fMoney -= price;
    if (g_pSoundManager) g_pSoundManager->Play2D("SND_I_MONEY", false);
    // What the convicted mechanoids' scripts said, at once.
    if (g_pAppEvent) g_pAppEvent->UpdateRuntimeScriptMessages(1);
    return true;
}

// ---- the target ----------------------------------------------------------------------------

CMMObject* ChooseTarget(const STargetCandidate* candidates, int count, const CMMObject* current)
{
    // One pass over the candidates, in their given order, fills all four picks.
    const STargetCandidate* direct = nullptr;
    const STargetCandidate* nearest = nullptr;
    const STargetCandidate* firstInCone = nullptr;
    const STargetCandidate* nextById = nullptr;
    const std::int64_t currentId = current ? current->m_nObjectNumber : -1;
    for (int i = 0; i < count; ++i)
    {
        const STargetCandidate& c = candidates[i];
        if (c.direct)
        {
            // A glider that the sight ray hits wins, whatever its cone. When several are hit, the
            // last one in the list is kept, since each hit overwrites direct.
            direct = &c;
            continue;
        }
        // The cone is strict: a cosine of exactly 0.92 is left out.
        if (c.cosine <= kTargetCone) continue;
        if (!nearest || c.range < nearest->range) nearest = &c;
        if (!firstInCone) firstInCone = &c;
        // This is the first candidate in list order whose number is above the current target's,
        // not the smallest such number. With no current target, currentId is -1 and any object
        // qualifies.
        if (!nextById && c.object->m_nObjectNumber > currentId) nextById = &c;
    }
    if (direct) return direct->object;
    // Example: current id 9 with in-cone candidates 3 and 9 in that order has no larger id, so 3,
    // the first in the cone, is chosen. When the current target is the only candidate, the result
    // is null.
    if (!current) return nearest ? nearest->object : nullptr;
    if (nextById) return nextById->object;
    if (firstInCone && firstInCone->object != current) return firstInCone->object;
    return nullptr;
}

CMMObject* CMMApp::SelectTarget(CGliderObject& glider)
{
    XTRACE("CMMApp::SelectTarget");
    const CVector position = glider.GetPosition();
    // The centre of the search sphere lies 650 units ahead along the sight.
    const CVector ahead = position + glider.m_vSight * kTargetAhead;
    SRadiusResult found;
    CObjectList::GetObjectsInRadius(&ahead, kTargetRadius, OBJ_GLIDER, &found);
    std::vector<STargetCandidate> candidates;
    const CVector forward = glider.ForwardAxis();
    for (int i = 0; i < found.count; ++i)
    {
        auto* other = dynamic_cast<CGliderObject*>(found.objects[i]);
        // The player's own glider, inactive gliders and objects that are not gliders are dropped.
        if (!other || other == &glider || !other->m_bActive) continue;
        const CVector to = other->GetPosition() - position;
        const float distance = to.Length();
        STargetCandidate c;
        c.object = other;
        // A glider at exactly the player's position gets cosine 1, dead ahead, which avoids a
        // division by zero.
        c.cosine = distance > 0.0f ? Dot(to * (1.0f / distance), forward) : 1.0f;
        // The distance plus 10 is both the length of the ray test and the measure ChooseTarget
        // uses for the nearest glider. The candidate is direct only when the ray's hit object is
        // that glider.
        c.range = distance + 10.0f;
        CVector point;
        CMMObject* hit = nullptr;
        c.direct = g_ObjectList.GetRayIntersection(&position, &glider.m_vSight, c.range, &point, &glider, &hit) &&
                   hit == other;
        candidates.push_back(c);
    }
    return ChooseTarget(candidates.data(), int(candidates.size()), glider.m_pTarget);
}

// ---- typed codes and hot keys -------------------------------------------------------------

void CMMApp::OnTypedCode(int code)
{
    XTRACE("CMMApp::OnTypedCode");
    CGliderObject* glider = g_pPlayerGlider;
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    const CMech* player = glider ? glider->m_pMech : nullptr;
    switch (code)
    {
    case 1:
        if (mechanoid) mechanoid->m_Garbage.m_fMoney += 1000000.0f;
        break;
    case 2:
        // The flag both zeroes the mechanoid's damage factor and enables the target keys in
        // ProcessCheatKeys; typing the code again restores a factor of 1.
        m_bCheatTarget = !m_bCheatTarget;
        if (mechanoid) mechanoid->m_fDamageFactor = m_bCheatTarget ? 0.0f : 1.0f;
        break;
    case 3:
        if (g_pRadar) g_pRadar->RevealBuildings();
        break;
    case 4:
        // The flag is only ever set here, so the refit keys stay enabled from then on.
        m_bCheatRefit = true;
        break;
    case 5:
        // The special mechanoids (generation 5 and 6) are never convicted.
        if (g_pWorld && player)
        {
            // Dead mechs, the player's own, free ones and those of the player's organisation are
            // passed over. Messages are flushed once, after the loop.
            for (CMech* mech : g_pWorld->m_Mechs)
                if (mech && mech != player && mech->m_bAlive && !mech->m_bDead && mech->m_nGeneration < 5 &&
                    std::strcmp(mech->m_szOrg, "ORG_FREE") != 0 && std::strcmp(mech->m_szOrg, player->m_szOrg) != 0)
                    g_pWorld->OnTryConvict(mech->m_szId, player->m_szOrg);
            if (g_pAppEvent) g_pAppEvent->UpdateRuntimeScriptMessages(1);
        }
        break;
    case 6:
        // What the map cannot find anywhere (in a building, a group, lying,
        // carried or gathered) comes to the player's hold.
        if (g_pRadar && mechanoid && g_pfnFindMechOnMap)
            for (int i = 0; i < g_pRadar->m_MechMarks.GetCount(); ++i)
            {
                // A name read from a saved game may fill all its 32 bytes.
                const std::string name(g_pRadar->m_MechMarks[std::uint32_t(i)],
                                       strnlen(g_pRadar->m_MechMarks[std::uint32_t(i)], 32));
                // Empty names, and names the map still finds, are skipped.
                if (name.empty() || g_pfnFindMechOnMap(name.c_str())) continue;
                SGoodsItem item;
                std::snprintf(item.m_szName, sizeof item.m_szName, "%s", name.c_str());
                item.m_nCount = 1;
                mechanoid->m_Garbage.AddGoods(item, 2, true);
            }
        break;
    default:
        break;
    }
}

// The sum is wrapped into 0..count-1 for either sign of step. For example, index 0 with step -1
// and count 5 gives (-1 % 5 + 5) % 5 = 4; a count of 0 or 1 always gives 0.
int NextCycleIndex(int index, int step, int count)
{
    if (count <= 1) return 0;
    // In 64 bits: a loaded index may be any 32-bit number.
    const std::int64_t next = (std::int64_t(index) + step) % count;
    return int((next + count) % count);
}

void CMMApp::ProcessCheatKeys()
{
    CGliderObject* glider = g_pPlayerGlider;
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    if (!glider || !mechanoid) return;
    if (m_bCheatRefit && (Pressed(kKeyLeftBracket) || Pressed(kKeyRightBracket)))
    {
        // When both bracket keys are pressed in the same frame, the right one wins.
        const int step = Pressed(kKeyRightBracket) ? 1 : -1;
        // Without shift the keys cycle the mechanoid's configurations; with shift they cycle the
        // gun types.
        if (!g_InputConfig.IsKeyDown(kKeyLeftShift))
        {
            const int n = int(g_MechConfigManager.m_Configs.size());
            const int index = NextCycleIndex(mechanoid->m_nConfigIndex, step, n);
            // An empty table has no configuration 0: the refit would throw
            // out of the input, and each press would end its frame there,
            // with an error line and without the frame's drawing.
            if (n > 0)
            {
                // The order of steps is needed: the new configuration first, then the glider takes
                // its glider key, is reassigned so it picks up the new equipment, gets its
                // ammunition refilled to full and is flagged as changed.
                mechanoid->InitConfig(index, false, 0);
                glider->ChangeID(mechanoid->m_gEqp.m_Config[CFG_GLIDER].m_Key);
                glider->AssignMechanoid(glider->m_pMech, mechanoid, true);
                glider->UpdateAmmoPart(1.0f);
                glider->m_bChanged = 1;
            }
        }
        else if (const int m = g_GunManager.GetCount(); m > 0)
        {
            // No gun types, no cycle (the step would divide by zero).
            m_nGunCycle = ((m_nGunCycle + step) % m + m) % m;
            const char* name = g_GunManager.GetName(m_nGunCycle);
            // A gun type without a name falls back to _DEFAULT_.
            mechanoid->AddToConfig(name ? name : "_DEFAULT_", "", 1, 0, true);
            glider->UpdateGliderConfig();
            glider->m_bChanged = 1;
        }
    }
    // The remaining keys work only while code 2 is on.
    if (!m_bCheatTarget) return;
    CMMObject* target = glider->m_pTarget;
    if (Pressed(kKeyDelete) && target)
        target->Damage(100000000.0f, CVector{0.0f, 0.0f, 1.0f}, 0, glider, -1, 666);
    // PageUp replaces the velocity with 1000 along the forward axis rather than adding to it.
    if (Pressed(kKeyPageUp)) glider->m_vVelocity = glider->ForwardAxis() * 1000.0f;
    // Only a glider with a mech record can be convicted.
    const CMech* player = glider->m_pMech;
    if (Pressed(kKeyInsert) && g_pWorld && player)
        if (const CMech* mech = MechOf(target)) g_pWorld->OnTryConvict(mech->m_szId, player->m_szOrg);
    if (Pressed(kKeyEnd) && g_pRadar)
    {
        // End moves the glider only when the radar has a target point set.
        if (g_pRadar->m_bTargetSet) glider->SetPosition(g_pRadar->m_vTarget);
    }
}
