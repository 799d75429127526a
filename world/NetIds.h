// The numbering of network objects. An id travels as the first word of an
// object's descriptor, and a message of object updates has no header of its
// own, so the first id of one is where a receiver looks for a message type.
#pragma once

#include <cstdint>

// Ids no network object takes: 0 means "no object" (a missile without an
// owner), and 0x2001-0x2008 would make a message of updates read as the
// session message of that type.
constexpr bool IsReservedNetId(std::uint32_t id)
{
    return id == 0 || (id >= 0x2001 && id <= 0x2008);
}

// The id handed out after last, past the reserved ones.
constexpr std::uint32_t NextNetObjectId(std::uint32_t last)
{
    std::uint32_t id = last + 1;
    while (IsReservedNetId(id))
        ++id;
    return id;
}
