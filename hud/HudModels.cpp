/*
 * Finds the named organisation in the global organisation manager and returns its emblem and
 * opaque colour, or the SOrgLook defaults when nothing matches.
 */
#include "hud/HudModels.h"

#include "society/OrgManager.h"
#include "world/MMEngine.h"

SOrgLook OrganisationLook(const char* organisation)
{
    SOrgLook look;
    IOrgManager* orgs = g_pOrgManager;
    const std::int32_t index = orgs && organisation && *organisation ? orgs->FindByName(organisation) : -1;
    const SOrgRecord* record = index >= 0 ? orgs->GetRecord(index) : nullptr;
    if (!record) return look;
    look.emblem = record->IconModelIndex();
    // The record's top byte is replaced with opaque alpha, so 0x12345678 becomes 0xFF345678.
    look.colour = 0xFF000000u | (record->m_nColour & 0xFFFFFFu);
    return look;
}
