/*
 * Runs the map console: a big map view on the left and a link list on the right. Each activation
 * rebuilds the list from the radar's marked points, buildings and mechanoids and keeps the
 * resolved objects in four vectors, which DrawMapMarks reads on every frame until the next
 * activation. A left or right click on a link arrives through OnCommand and ClickLink, which
 * centres the map on whatever the name resolves to; a right click also marks the object on the
 * radar and recolours its block. FindMech locates a mechanoid in a building, in a group, lying as
 * a thing, carried by another mechanoid or held by a gatherer. Render draws the frame, the
 * captions, the grid and the marks over the map.
 */
#include "consoles/GCMap.h"

#include "app/GameData.h"
#include "world/GameWorldState.h"
#include "consoles/ConsoleServices.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "graphics/GraphicInterface.h"
#include "graphics/TextureManager.h"
#include "hud/radar/Radar.h"
#include "menus/BigMapView.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/UIMenu.h"
#include "script/game/TextDatabase.h"
#include "society/MechGroup.h"
#include "society/WorldMechanoid.h"
#include "ui/UI.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/GathererObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/RoadManager.h"
#include "world/SysObject.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <cmath>
#include <cstring>
#include <new>

using plat::Rect;
using menus::NameOf;
using menus::LabelOf;

namespace
{
constexpr std::uint32_t kBar = 0x26FFFFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kTabColour = 0xFF32D6AE;
// Type codes given to the object list's lookups for buildings, things and gatherers.
constexpr int kBuildingType = 11;
constexpr int kThingType = 21;
constexpr int kGathererType = 26;
// A mechmind carried by a carried mechanoid: the search follows carriers
// this deep at most.
constexpr int kMaxCarriers = 8;

std::string Name32(const char* field)
{
    return std::string(field, strnlen(field, 32));
}

// The third column of the object's rotation.
CVector ForwardAxis(const CMMObject* object)
{
    const CMatrix& m = object->m_Frame.m_Matrix;
    // Reads column 2 of the rotation, which the map arrows use as the object's heading.
    return CVector{m.m[0][2], m.m[1][2], m.m[2][2]};
}

std::string Section(const std::string& key)
{
    // Heading for a list section: a minus icon before the label.
    return "<icon:MINUS>" + LabelOf(key.c_str());
}
} // namespace

CGCMap::CGCMap()
{
    m_ClassID = MakeClassKey("CGCMap", -1);
    // Reserved once here; OnActivated clears and refills these vectors.
    m_BuildingMarks.reserve(16);
    m_PointMarks.reserve(16);
    m_RoadMarks.reserve(16);
    m_MechMarks.reserve(16);
}

CGCMap::~CGCMap()
{
    // Child controls leave the control list before the unique pointers free them, and m_pHTML is
    // cleared because it points at the list window.
    if (m_pMap) RemoveControl(m_pMap.get());
    if (m_pList) RemoveControl(m_pList.get());
    m_pHTML = nullptr;
}

CGuidKey CGCMap::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CGCMap");
}

void CGCMap::Init(const Rect& rect, IUI* screen)
{
    XTRACE("CGCMap::Init");
    CGMenu::Init(rect, screen);
    m_ClassID = MakeClassKey("CGCMap", -1);
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    m_pMap = std::make_unique<CBigMapView>();
    // The map takes the left part up to 260 pixels from the right edge; the list takes the
    // remaining 236 pixels after a 12-pixel gap.
    m_pMap->Init(12, 29, W - 260, H - 29, screen);
    m_pList = std::make_unique<CHTMLScrollWnd>();
    m_pList->Init(W - 260 + 12, 29, W - 12, H - 29, screen);
    m_pList->SetTextDB(g_pTextDB);
    m_pList->HTMLClear();
    // The link under the mouse is drawn bold rather than recoloured, so a
    // mark coloured by a right click keeps its colour.
    if (CHTMLObject* document = m_pList->GetDocument()) document->m_bUseLinkColors = 0;
    // The base's HTML pointer targets the list, the console's only markup window.
    m_pHTML = m_pList.get();
    AddControl(m_pMap.get());
    AddControl(m_pList.get());
    Hide();
}

// ---- the lists ----------------------------------------------------------------------

void CGCMap::OnActivated()
{
    XTRACE("CGCMap::OnActivated");
    CGMenu::OnActivated();
    if (!m_pList) return;
    m_pList->HTMLClear();
    // Point and road marks are rebuilt on each activation; building and mechanoid marks are
    // cleared just before their own sections.
    m_PointMarks.clear();
    m_RoadMarks.clear();
    const auto add = [&](const std::string& text, const std::string& heading)
    {
        m_pList->AddEntry(text.c_str(), heading.c_str(), nullptr, CHTMLWnd::kNoUserValue, nullptr, true, false);
    };

    // Marks: the target point first, then the marked points.
    std::string marks = "<icon=POINT><a href=POINTER>" + LabelOf("INT_MAP_CAPTION5") + "</a><br>";
    if (g_pRadar)
        for (int i = 0; i < g_pRadar->m_PointMarks.GetCount(); ++i)
        {
            const std::string name = Name32(g_pRadar->m_PointMarks[i]);
            if (name.empty()) continue;
            // A marked name resolves first as a system object and then as a road node. A road
            // whose node cannot be fetched leaves a null, which DrawMapMarks skips. A name that is
            // neither is still listed but draws nothing.
            if (CSysObject* point = g_ObjectList.FindSysObject(name.c_str(), 0))
                m_PointMarks.push_back(point);
            else
            {
                const std::int32_t node = g_RoadManager.FindRoadNode(name.c_str());
                if (node >= 0)
                {
                    const CRoadManager::SNode* road = g_RoadManager.GetRoad(node);
                    m_RoadMarks.push_back(road ? &road->position : nullptr);
                }
            }
            marks += "<icon=POINT><a href=" + name + ">" + NameOf(name.c_str()) + "</a><br>";
        }
    add(marks, Section("INT_MAP_CAPTION2"));

    // Buildings, with their owners (none for "ORG_FREE").
    m_BuildingMarks.clear();
    std::string buildings;
    if (g_pRadar)
        for (int i = 0; i < g_pRadar->m_BuildingMarks.GetCount(); ++i)
        {
            const std::string name = Name32(g_pRadar->m_BuildingMarks[i]);
            // Only marked buildings that the object list finds are listed and drawn.
            CMMObject* building = g_ObjectList.FindByGameId(name.c_str(), kBuildingType);
            if (!building) continue;
            m_BuildingMarks.push_back(building);
            std::string owner;
            if (const SBuildingRecord* record = g_pWorld ? g_pWorld->FindBuilding(name.c_str()) : nullptr)
            {
                const std::string org = Name32(record->owner);
                // An owner is shown, as "name (owner)", only when the world knows the organisation
                // and it is not ORG_FREE.
                if (g_pWorld->FindOrganization(org.c_str()) && org != "ORG_FREE") owner = org;
            }
            buildings += "<icon=POINT><a href=" + name + ">" + NameOf(name.c_str());
            buildings += owner.empty() ? "</a><br>" : " (" + NameOf(owner.c_str()) + ")</a><br>";
        }
    // The building section is left out when it is empty; the other two sections always hold at
    // least the POINTER or PLAYER link.
    if (!buildings.empty()) add(buildings, Section("INT_MAP_CAPTION3"));

    // The player and the mechanoids with a bearing.
    m_MechMarks.clear();
    std::string mechs = std::string("<icon=POINT><a href=PLAYER>") + g_GameData.m_PlayerName.GetText() + "</a><br>";
    if (g_pRadar && g_pWorld)
        for (int i = 0; i < g_pRadar->m_MechMarks.GetCount(); ++i)
        {
            const std::string id = Name32(g_pRadar->m_MechMarks[i]);
            // Mechanoids the world cannot find are neither listed nor drawn; a found one shows its
            // own name while its link carries its id.
            CMech* mech = g_pWorld->FindMech(id.c_str());
            if (!mech) continue;
            m_MechMarks.push_back(mech);
            mechs += "<icon=POINT><a href=" + id + ">" + Name32(mech->m_szName) + "</a><br>";
        }
    add(mechs, Section("INT_MAP_CAPTION4"));
}

// ---- links --------------------------------------------------------------------------

std::string CGCMap::TakeLinkText()
{
    if (!m_pList) return {};
    // Taking the pending link clears it, so each click runs once.
    std::string link = m_pList->m_sNotifyTarget;
    m_pList->m_sNotifyTarget.clear();
    return link;
}

void CGCMap::OnCommand(int code, int)
{
    XTRACE("CGCMap::OnCommand");
    // Only link notifications are handled, and the right-link code sets right; every other code
    // stops here and does not reach the base.
    if (code == CHTMLWnd::kNotifyLink || code == CHTMLWnd::kNotifyRightLink)
        ClickLink(TakeLinkText(), code == CHTMLWnd::kNotifyRightLink);
}

void CGCMap::CentreOn(const CVector& position)
{
    // The chosen position is kept and also set as the map view's mark position.
    m_vCentred = position;
    if (m_pMap) m_pMap->SetMarkPosition(position);
}

void CGCMap::ClickLink(const std::string& nameText, bool right)
{
    // Names are cut to 31 characters, and an empty name does nothing.
    const std::string name = nameText.substr(0, 31);
    if (name.empty()) return;
    // A right click marks the object on the radar, unless it is the player, and then centres the
    // map just as a left click does.
    if (right && name != "PLAYER" && g_pRadar)
    {
        g_pRadar->MarkObject(name.c_str(), true);
        // The block that holds the link turns green, the list's other links
        // take the second link colour (a link's own name is no block's id).
        if (m_pList && m_pList->GetDocument())
            m_pList->GetDocument()->ReplaceBlockColor(std::string(m_pList->GetCurrentBlockID()).c_str(),
                                                      kMarkedColour);
    }
    // Resolution order: POINTER (only while the radar has a target set), PLAYER, a building, a
    // system point, then a mechanoid through FindMech. A name that matches none of these leaves
    // the map as it is.
    if (name == "POINTER")
    {
        if (g_pRadar && g_pRadar->m_bTargetSet) CentreOn(g_pRadar->m_vTarget);
        return;
    }
    if (name == "PLAYER")
    {
        if (g_pPlayerGlider) CentreOn(g_pPlayerGlider->GetPosition());
        return;
    }
    if (CMMObject* building = g_ObjectList.FindByGameId(name.c_str(), kBuildingType))
    {
        CentreOn(building->GetPosition());
        return;
    }
    if (CSysObject* point = g_ObjectList.FindSysObject(name.c_str(), 0))
    {
        CentreOn(point->m_Frame.m_vPosition);
        return;
    }
    CVector position, direction;
    int kind = 0;
    if (FindMech(name.c_str(), &position, &direction, &kind)) CentreOn(position);
}

// ---- finding a mechanoid ------------------------------------------------------------

bool CGCMap::FindMech(const char* id, CVector* position, CVector* direction, int* kind)
{
    XTRACE("CGCMap::FindMech");
    // Starts the search at depth 0, the mechanoid itself.
    return FindMechDepth(id, position, direction, kind, 0);
}

bool CGCMap::FindMechDepth(const char* id, CVector* position, CVector* direction, int* kind, int depth)
{
    // Depths 0 to kMaxCarriers are searched, which covers a mechanoid and up to eight carriers
    // around it; any deeper call gives false.
    if (!g_pWorld || !id || depth > kMaxCarriers) return false;
    CMech* mech = g_pWorld->FindMech(id);
    if (!mech) return false;
    // Cases in order: in a building, in a group, lying as a thing, carried, held by a gatherer.
    // The building case sets the building's position and kInBuilding and leaves direction as the
    // caller passed it.
    if (mech->m_bInBuilding)
    {
        CMMObject* building = g_ObjectList.FindByGameId(Name32(mech->m_szBuilding).c_str(), kBuildingType);
        if (!building) return false;
        *position = building->GetPosition();
        *kind = kInBuilding;
        return true;
    }
    if (const CMechGroup2* group = GetMechGroup(mech))
    {
        *kind = kInGroup;
        if (group->m_bAssembled)
        {
            *position = group->m_vCentre;
            *direction = GetGroupHeading(group);
            return true;
        }
        // Spread over the location: the member is where its glider is. One
        // whose glider was destroyed has none, and no place to show.
        if (mech->m_pObject)
        {
            *position = mech->m_pObject->GetPosition();
            *direction = ForwardAxis(mech->m_pObject);
            return true;
        }
        return false;
    }
    // A thing with the mechanoid's id gives its position and kLying; direction is left as passed.
    if (CMMObject* thing = g_ObjectList.FindByGameId(id, kThingType))
    {
        *position = thing->GetPosition();
        *kind = kLying;
        return true;
    }
    // A mechanoid counts as carried when another grouped mechanoid's garbage holds goods with its
    // id. The carrier's place is looked up one level deeper; whatever that lookup returns, kind
    // then becomes kCarried and true is returned.
    for (const auto& other : g_pWorld->m_Mechs)
    {
        CMech* carrier = other;
        if (!carrier || carrier == mech || !carrier->m_pGroup) continue;
        const auto* mechanoid = dynamic_cast<const CWorldMechanoid*>(carrier->m_pMechanoid);
        if (!mechanoid || !mechanoid->m_Mechanoid.m_Garbage.HasGoods(id, 2, 1)) continue;
        FindMechDepth(carrier->m_szId, position, direction, kind, depth + 1);
        *kind = kCarried;
        return true;
    }
    SPointerArray<CMMObject> gatherers;
    g_ObjectList.GetObjectList(kGathererType, gatherers);
    // Last, a gatherer that holds the id gives its own position and heading, and kind is left as
    // passed.
    for (std::int32_t i = 0; i < gatherers.count; ++i)
    {
        const auto* gatherer = dynamic_cast<const CGathererObject*>(gatherers.items[i]);
        if (!gatherer || !gatherer->FindByName(id)) continue;
        *position = gatherer->GetPosition();
        *direction = ForwardAxis(gatherer);
        return true;
    }
    return false;
}

// ---- drawing ------------------------------------------------------------------------

void CGCMap::GridLines(const Rect& map, float originX, float originY, float scale, std::vector<int>* xs,
                       std::vector<int>* ys)
{
    xs->clear();
    ys->clear();
    // The pixel distance between grid lines is the grid step times the zoom.
    const float step = kGridStep * scale;
    // A step below a pixel would draw a line on every pixel (or, at zero,
    // never end): no grid then.
    if (!std::isfinite(step) || step < 1.0f || !std::isfinite(originX) || !std::isfinite(originY)) return;
    // With the view scrolled past the first line, the lines before the map's
    // edge are left out: they would stand on the console's frame.
    for (float x = map.left + (kGridStep - originX) * scale; x < map.right; x += step)
        if (x >= map.left) xs->push_back(int(x));
    // Rows follow the same rule as columns. With a 40-pixel step and a first row 50 pixels above
    // map.top, y runs top-50, top-10, top+30: the first two are skipped, so rows stand at top+30,
    // top+70 and so on.
    for (float y = map.top + (kGridStep - originY) * scale; y < map.bottom; y += step)
        if (y >= map.top) ys->push_back(int(y));
}

void CGCMap::Render()
{
    XTRACE("CGCMap::Render");
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!m_bVisible || !g || !m_pMap || !m_pList)
    {
        CGMenu::Render();
        return;
    }
    const Rect& map = m_pMap->m_Rect;
    const Rect& list = m_pList->m_Rect;
    // W is the console width; the top and bottom bars span it less 24 pixels of margin.
    const int W = Width();
    menus::FillRect(g, Rect{map.right, map.top, list.left, map.bottom}, kBar);
    menus::FillRect(g, Rect{map.left, m_Rect.top + 12, map.left + W - 24, map.top}, kBar);
    menus::FillRect(g, Rect{map.left, map.bottom, map.left + W - 24, m_Rect.bottom - 12}, kBar);
    g->SelectFont(1);
    const std::string location = NameOf(g_pWorld ? g_pWorld->m_szLocationName : "");
    // The location name is centred over the map and the INT_MAP_CAPTION label over the list.
    g->RenderText(location.c_str(), (map.left + map.right - g->TextWidth(location.c_str())) / 2, m_Rect.top + 5,
                  kWhite);
    const std::string caption = LabelOf("INT_MAP_CAPTION");
    g->RenderText(caption.c_str(), (list.left + list.right - g->TextWidth(caption.c_str())) / 2, m_Rect.top + 5,
                  kWhite);
    g->SelectFont(0);
    CGuidKey sheet = menus::TextureKey(menus::kUII);
    // A decoration from the interface sheet fills a 259 by 320 pixel area in the lower right
    // corner.
    menus::DrawSprite(g, sheet, Rect{m_Rect.right - 260, m_Rect.bottom - 326, m_Rect.right - 1, m_Rect.bottom - 6},
                      menus::kMapDecorationX, menus::kMapDecorationY);
    if (auto* host = dynamic_cast<CUIMenu*>(m_pScreen))
        if (CMenuButton* tab = host->GetTab(CUIMenu::kTabMap))
            menus::FillRect(g, Rect{tab->m_Rect.left + 1, m_Rect.top - 3, tab->m_Rect.right - 1, m_Rect.top + 1},
                            kTabColour);
    menus::FillRect(g, Rect{m_Rect.left + 24, m_Rect.bottom - 5, m_Rect.right - 24, m_Rect.bottom - 2}, kTabColour);
    // Children draw after the bars and before the grid and the marks, so the grid and marks stay
    // on top of the map view.
    CGMenu::Render();

    if (g_pRadar)
    {
        std::vector<int> xs, ys;
        // The grid comes from the radar's view offset and zoom; its lines stop 17 pixels short of
        // the map's right and bottom edges.
        GridLines(map, g_pRadar->m_vViewOffset.x, g_pRadar->m_vViewOffset.y, g_pRadar->m_fZoom, &xs, &ys);
        for (int x : xs)
            menus::FillRect(g, Rect{x, map.top, x + 1, map.bottom - 17}, kBar);
        for (int y : ys)
            menus::FillRect(g, Rect{map.left, y, map.right - 17, y + 1}, kBar);
    }
    DrawMapMarks();
}

void CGCMap::DrawMapMarks()
{
    XTRACE("CGCMap::DrawMapMarks");
    if (!g_pRadar || !m_pMap || !g_pTextureManager) return;
    // Marks need the TEX_INT_UI1 texture; without it nothing is drawn.
    const int texture = g_pTextureManager->FindName("TEX_INT_UI1");
    if (texture < 0) return;
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    const Rect& map = m_pMap->m_Rect;
    // Drawing is clipped to the map, inset by 2 pixels at the top left and 19 at the bottom right:
    // for a map running from 12 to 540, the viewport runs from 14 to 521.
    const int viewport[4] = {map.left + 2, map.top + 2, map.left + 2 + map.right - map.left - 21,
                             map.top + 2 + map.bottom - map.top - 21};
    if (g) g->SetViewport(viewport);
    const int x0 = map.left + 2, y0 = map.top + 2;
    // Marks from the last activation are drawn first: buildings, then points, then the roads that
    // have a position.
    for (const CMMObject* building : m_BuildingMarks)
        g_pRadar->DrawBigMapBuilding(x0, y0, building, 1, texture);
    for (const CSysObject* point : m_PointMarks)
        g_pRadar->DrawBigMapPoint(x0, y0, &point->m_Frame.m_vPosition);
    for (const CVector* road : m_RoadMarks)
        if (road) g_pRadar->DrawBigMapPoint(x0, y0, road);

    if (g_pWorld)
    {
        const CMech* player = g_pWorld->GetPlayerMech();
        const int clans = g_pRadar->m_ShownClans.GetCount();
        // Pass 0 takes ORG_PLAYER and passes 1 to n take the radar's shown clans, so there are
        // clans + 1 passes. An organisation the world does not know is skipped, and a colour of
        // zero is drawn white.
        for (int i = 0; i <= clans; ++i)
        {
            const std::string org = i == 0 ? std::string("ORG_PLAYER") : Name32(g_pRadar->m_ShownClans[i - 1]);
            IWorldOrganization* organisation = g_pWorld->FindOrganization(org.c_str());
            if (!organisation) continue;
            const std::uint32_t colour = organisation->GetColour() ? organisation->GetColour() : 0xFFFFFFFFu;
            for (const auto& record : g_pWorld->m_Mechs)
            {
                const CMech* m = record;
                // Skips the player's own mech, dead mechanoids, those inside buildings and members
                // of other organisations.
                if (!m || m == player || m->m_bDead || m->m_bInBuilding || Name32(m->m_szOrg) != org) continue;
                const CMechGroup2* group = GetMechGroup(m);
                // A mechanoid outside an assembled group is drawn at its object along its forward
                // axis, if it has one. An assembled group outside a building is drawn at its
                // centre with its heading, once for each member.
                if (!group || !group->m_bAssembled)
                {
                    if (m->m_pMechanoid && m->m_pObject)
                    {
                        const CVector forward = ForwardAxis(m->m_pObject);
                        g_pRadar->DrawBigMapArrow(x0, y0, &m->m_pObject->GetPosition(), &forward, texture, 0.75f,
                                                  colour, m);
                    }
                }
                else if (!group->m_bInBuilding)
                {
                    const CVector heading = GetGroupHeading(group);
                    g_pRadar->DrawBigMapArrow(x0, y0, &group->m_vCentre, &heading, texture, 0.75f, colour, m);
                }
            }
        }
    }
    for (int i = 0; i < g_pRadar->m_MechMarks.GetCount(); ++i)
    {
        // Marked mechanoids are drawn in white at full size over the clan arrows; the cases that
        // set no direction point along +x.
        CVector position, direction{1.0f, 0.0f, 0.0f};
        int kind = 0;
        if (FindMech(Name32(g_pRadar->m_MechMarks[i]).c_str(), &position, &direction, &kind))
            g_pRadar->DrawBigMapArrow(x0, y0, &position, &direction, texture, 1.0f, kWhite);
    }
    // The full viewport is restored so that later drawing is not clipped to the map.
    if (g) g->SetFullViewport();
}
