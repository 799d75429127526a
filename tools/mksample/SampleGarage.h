// mksample's garage: the building "SAMPLE_GARAGE" (kind "GARAGE_SAMPLE",
// type 11) south of the roads, its equipment stock (two guns, armour, a
// shield, an engine, a reactor, two kinds of ammunition and two
// modifiers), and the texts of the garage console and of what it sells.
#pragma once

#include "tools/mksample/SampleMenus.h"

#include <cstdint>
#include <vector>

class CEqpTrade;

// The pictures of the garage's empty places in the 1024 x 1024 sheet
// "TEX_INT_UII".
void PaintGarageSlotPictures(std::vector<std::uint32_t>& uii);
// The garage's own items, added to the stock that block 5 writes.
void AddSampleGarageStock(CEqpTrade& stock);
// The garage console's texts and the names and descriptions of its goods.
std::vector<SSampleMenuText> SampleGarageTexts();
