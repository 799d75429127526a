// Every library's class registration, as the game starts: the libraries
// below the application, the screens (the menus' six, then the network
// game's), the application's own services, then the consoles'.
#pragma once

void RegisterGameClasses();
