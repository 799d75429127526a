// Helpers shared by the CModel source files: copies of a mesh's vertex and
// index data whatever its memory type (locked for device buffers).
#pragma once

#include <cstdint>
#include <vector>

class CMesh;

std::vector<std::uint8_t> CopyMeshVertices(CMesh& mesh);
std::vector<std::uint16_t> CopyMeshIndices(CMesh& mesh);
void StoreMeshVertices(CMesh& mesh, const std::vector<std::uint8_t>& data);
void StoreMeshIndices(CMesh& mesh, const std::uint16_t* data, std::size_t count);

// The model's own messages, in code page 1251 as the error log is written.
// "Запись этого типа анимации не реализована"
inline constexpr char kAnimationTypeNotDone[] = "\xc7\xe0\xef\xe8\xf1\xfc \xfd\xf2\xee\xe3\xee "
                                                "\xf2\xe8\xef\xe0 \xe0\xed\xe8\xec\xe0\xf6\xe8\xe8 \xed\xe5 "
                                                "\xf0\xe5\xe0\xeb\xe8\xe7\xee\xe2\xe0\xed\xe0";
// "Анимации с данным именем не найдено"
inline constexpr char kAnimationNameNotFound[] =
    "\xc0\xed\xe8\xec\xe0\xf6\xe8\xe8 \xf1 \xe4\xe0\xed\xed\xfb\xec \xe8\xec\xe5\xed\xe5\xec \xed\xe5 "
    "\xed\xe0\xe9\xe4\xe5\xed\xee";
// "Превышено количество действий"
inline constexpr char kTooManyAnimations[] =
    "\xcf\xf0\xe5\xe2\xfb\xf8\xe5\xed\xee \xea\xee\xeb\xe8\xf7\xe5\xf1\xf2\xe2\xee "
    "\xe4\xe5\xe9\xf1\xf2\xe2\xe8\xe9";
