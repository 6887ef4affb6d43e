// A stand-in for the precalculated endgame data in the hook table, for the tests of the searches that read them:
// every position has a register, whose stored mate (plies; 0 no mate, 0xFFFF unknown) is chosen by the Black king's
// square. Lookups and give-backs are counted; the previous hook table comes back at the end of the scope.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/search_hooks.h"

class TFakePrecalculatedData {
public:
    TFakePrecalculatedData() : m_saved(SearchHooks)
    {
        for (uint16_t& plies : s_plies)
            plies = 0xFFFF;
        s_taken = s_given = 0;
        SearchHooks.m_pfnGetGlobalRegister = &Lookup;
        SearchHooks.m_pfnGetGlobalRegisterForSearch = &Lookup;
        SearchHooks.m_pfnReleaseGlobalRegister = &Release;
        SearchHooks.m_pfnTouchGlobalRegister = &Touch;
        SearchHooks.m_pfnReadGlobalRegisterPlies = &Read;
    }
    ~TFakePrecalculatedData() { SearchHooks = m_saved; }
    TFakePrecalculatedData(const TFakePrecalculatedData&) = delete;
    TFakePrecalculatedData& operator=(const TFakePrecalculatedData&) = delete;

    // The stored mate of every position whose Black king stands on the square.
    void Set(uint8_t blackKingSquare, uint16_t plies) { s_plies[blackKingSquare] = plies; }
    static int Taken() { return s_taken; }
    static int GivenBack() { return s_given; }
    static void ResetCounts() { s_taken = s_given = 0; }

private:
    static bool Lookup(const TChessboard&, TGlobalRegisterInfo& info)
    {
        ++s_taken;
        info.m_pRegister = &s_taken;
        return true;
    }
    static void Release(void*) { ++s_given; }
    static void Touch(void*, bool) { ++s_given; }
    static uint16_t Read(void*, const TChessboard& position) { return s_plies[position.BlackKingSquare()]; }

    static inline uint16_t s_plies[64];
    static inline int s_taken = 0, s_given = 0;
    TSearchHooks m_saved;
};
