#include "precalc/search_lookups.h"

#include <exception>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"

namespace {

bool Describe(TGlobalRegister* reg, TGlobalRegisterInfo& info)
{
    if (reg == nullptr)
        return false;
    info.m_pRegister = reg;
    info.m_bLoaded = reg->IsLoaded();
    info.m_bDiskFileOpen = reg->IsOnDisk();
    info.m_bFileBacked = reg->IsFileBacked();
    info.m_byStorageKind = reg->IsPacked() ? 2 : 0;
    return true;
}

bool GetRegister(const TChessboard& position, TGlobalRegisterInfo& info)
{
    return Describe(GlobalRegisters().GetGlobalRegister(position), info);
}

// The search admission: short searches do not load data that they would hardly use.
bool GetRegisterForSearch(const TChessboard& position, TGlobalRegisterInfo& info)
{
    int pieces = 0;
    for (uint8_t c : position.m_byPieceCount)
        pieces += c;
    const bool allSolutions = position.m_pProblem != nullptr && (position.m_pProblem->m_nSolveMode & SM_ALL_KEYS) != 0;
    const bool restricting = (position.m_dwSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE |
                                                                 SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED)) != 0;
    if (!IsSearchLookupAdmitted(position.m_wPliesLeft, pieces, allSolutions,
                                position.m_byPieceCount[PC_WHITE_QUEENS] != 0, restricting))
        return false;
    return GetRegister(position, info);
}

bool FindLoaded(const TChessboard& position, TGlobalRegisterInfo& info)
{
    return Describe(GlobalRegisters().FindLoaded(GetPosType(position)), info);
}

void Release(void* reg) { GlobalRegisters().Release(static_cast<TGlobalRegister*>(reg)); }
void Touch(void* reg, bool) { GlobalRegisters().Release(static_cast<TGlobalRegister*>(reg)); }

uint16_t ReadPlies(void* pointer, const TChessboard& position)
{
    const TGlobalRegister* reg = static_cast<const TGlobalRegister*>(pointer);
    if (reg == nullptr || !position.IsWhiteToMove() || GetPosType(position) != reg->GetKey() ||
        !IsFreeOfCastlingAndEnPassant(position))
        return PRECALC_UNKNOWN;
    try {
        return reg->IsMateByIndex(position);
    } catch (const std::exception&) {
        return PRECALC_UNKNOWN; // a corrupt block of a packed copy: no verdict
    }
}

} // namespace

void InstallPrecalcSearchHooks()
{
    SearchHooks.m_pfnGetGlobalRegister = GetRegister;
    SearchHooks.m_pfnGetGlobalRegisterForSearch = GetRegisterForSearch;
    SearchHooks.m_pfnFindLoadedGlobalRegister = FindLoaded;
    SearchHooks.m_pfnReleaseGlobalRegister = Release;
    SearchHooks.m_pfnTouchGlobalRegister = Touch;
    SearchHooks.m_pfnReadGlobalRegisterPlies = ReadPlies;
}
