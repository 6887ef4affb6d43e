#include "core/rules/perft.h"

#include <sstream>

#include "core/rules/fen.h"
#include "core/rules/search_context.h"

uint64_t Perft(TChessboard& position, int depth)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(moves);
    TChessboard* child = ChildSlot(position);
    const bool white = position.IsWhiteToMove();
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        TMove move = moves[i];
        const uint8_t made = white ? child->MakeWhiteMoveForReplay(&move) : child->MakeBlackMoveForReplay(&move, false);
        if (made == 0)
            continue;
        total += depth <= 1 ? 1 : Perft(*child, depth - 1);
    }
    return total;
}

TPerftRoot::TPerftRoot(const std::string& fen, int depth) : m_position(false)
{
    if (depth < 1 || depth > PERFT_MAX_DEPTH)
        throw ChessException("Depth must be a number from 1 to " + std::to_string(PERFT_MAX_DEPTH) + ".");
    bool castlingRestricted = false, enPassantGiven = false;
    std::string error;
    if (!ParseFEN(m_position, fen.c_str(), castlingRestricted, enPassantGiven, &error))
        throw ChessException(error);
    m_bFenRightsDiffer = castlingRestricted || enPassantGiven;

    // The side to move is the second field; the reader leaves it to us.
    std::istringstream fields(fen);
    std::string placement, side;
    fields >> placement >> side;
    if (!side.empty() && side != "w" && side != "b")
        throw ChessException("Side to move must be 'w' or 'b'.");
    const bool whiteToMove = side != "b";
    if (whiteToMove ? m_position.m_chBlackKingChecker >= 0 : m_position.m_chWhiteKingChecker >= 0)
        throw ChessException("The side not to move is in check.");

    const uint16_t plies = static_cast<uint16_t>(2 * depth + (whiteToMove ? 1 : 2));
    m_position.m_wPliesLeft = m_position.m_wPliesAtRoot = plies;
    m_position.m_pSearchContext = TSearchContext::Create(&m_position);
}

TPerftRoot::~TPerftRoot()
{
    FreeSearchContext(&m_position);
}
