// The clans' emblem models and their texture (SampleEmblems.cpp).
#pragma once

#include <string>

// Writes the sixteen emblems the clan console offers and their texture, with
// their rows in "Текстуры" and "Модели" (after the database exists).
bool WriteSampleEmblems(const std::string& root);
