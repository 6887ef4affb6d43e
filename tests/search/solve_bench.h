// Test fixture of the search tests: a problem with its own temporary register and a root position read from a FEN.
#pragma once

#include <cstdint>
#include <string>

#include "core/problem/chess_problem.h"
#include "common/test_position.h"
#include "core/rules/search_context.h"
#include "register/temporary_register.h"

class TSolveBench {
public:
    TSolveBench(const char* fen, uint16_t plies) : m_root(PositionFromFen(fen, {plies}))
    {
        m_register.m_pOwnerProblem = &m_problem;
        m_saved = m_problem.m_pTemporaryRegister;
        m_problem.m_pTemporaryRegister = &m_register;
        m_problem.m_nSolveMode = SM_ALL_KEYS;
        m_root.m_pProblem = &m_problem;
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
    }
    ~TSolveBench()
    {
        FreeSearchContext(&m_root);
        m_problem.m_pTemporaryRegister = m_saved;
    }
    TSolveBench(const TSolveBench&) = delete;
    TSolveBench& operator=(const TSolveBench&) = delete;

    TChessProblem m_problem;
    TAggregatedTemporaryChessboardRegister m_register;
    TAggregatedTemporaryChessboardRegister* m_saved = nullptr;
    TChessboard m_root;
};
