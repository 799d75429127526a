// The dialogs' pictures on the sheet "TEX_INT_UI1" (SampleDialogPictures.cpp).
#pragma once

#include <cstdint>
#include <vector>

// The save/load and mods buttons (pictures 3952-3954), the options
// dialog's Defaults, Apply and Cancel (61443, 3966, 3967) with their
// captions, its page tabs (3961-3963, 3968, 3969), the check box, the
// slider thumb and the drop button, each in every state the dialogs draw.
void DrawDialogPictures(std::vector<std::uint32_t>& ui1);
