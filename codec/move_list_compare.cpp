// Multiset comparison of move lists.
#include "codec/move_list_compare.h"

#include <vector>

bool HasSameMoves(const TMoveList& list, const TMoveList& other)
{
    const size_t count = list.Size();
    if (count != other.Size())
        return false;
    std::vector<bool> used(count, false);
    for (size_t i = 0; i < count; ++i) {
        const TMove& move = *list.Item(i);
        bool found = false;
        for (size_t j = 0; j < count && !found; ++j) {
            if (!used[j] && IsSameMove(move, *other.Item(j))) {
                used[j] = true;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}
