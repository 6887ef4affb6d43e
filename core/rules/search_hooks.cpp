// The process-wide table of upward calls of the position core (see core/rules/search_hooks.h).
#include "core/rules/search_hooks.h"

// Constant-initialised (all null), so a static initialiser of another translation unit may fill it in at any time
// of the start-up.
constinit TSearchHooks SearchHooks{};

uint16_t ReadPrecalculatedPlies(const TChessboard& position, TGlobalRegisterLookup lookup)
{
    TGlobalRegisterInfo info;
    if (lookup == nullptr || !lookup(position, info))
        return PRECALCULATED_PLIES_UNKNOWN;
    const uint16_t plies = SearchHooks.m_pfnReadGlobalRegisterPlies != nullptr
                               ? SearchHooks.m_pfnReadGlobalRegisterPlies(info.m_pRegister, position)
                               : PRECALCULATED_PLIES_UNKNOWN;
    if (SearchHooks.m_pfnReleaseGlobalRegister != nullptr)
        SearchHooks.m_pfnReleaseGlobalRegister(info.m_pRegister);
    // A value read as negative is no length (the read failed).
    return (plies & 0x8000) != 0 ? PRECALCULATED_PLIES_UNKNOWN : plies;
}
