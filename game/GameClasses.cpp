/*
 * Registers each library's classes in a fixed order: application modules, menus, application
 * services, then consoles.
 */
#include "game/GameClasses.h"

#include "app/AppClasses.h"
#include "consoles/ConsolesModule.h"
#include "menus/MenusModule.h"

void RegisterGameClasses()
{
    RegisterAppModules();
    RegisterMenusClasses();
    RegisterAppServices();
    RegisterConsolesClasses();
}
