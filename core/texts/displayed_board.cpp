#include "core/texts/displayed_board.h"

#include "core/rules/board_lines.h"

using board_lines::KingDistance;
using board_lines::Sign;

bool IsLegalMove(TChessboard& position, TMove move)
{
    if (move.from > 63 || move.to > 63)
        return false;
    const bool white = position.IsWhiteToMove();
    const uint8_t piece = position.m_board[move.from];
    if ((piece & (white ? WHITE : BLACK)) == 0)
        return false;

    TMove moves[32]; // one piece: a queen has at most 27 moves
    const uint8_t count = white ? position.GenerateWhitePieceMoves(move.from, moves)
                                : position.GenerateBlackPieceMoves(move.from, moves);
    bool generated = false;
    for (int i = 0; i < count && !generated; ++i)
        generated = IsSameMove(moves[i], move);
    if (!generated)
        return false;

    TChessboard scratch;
    TChessboard* child = TrialChildSlot(position, scratch);
    *child = position;
    child->m_pParent = &position;
    TMove trial = move;
    return (white ? child->MakeWhiteMoveChecked(&trial) : child->MakeBlackMoveChecked(&trial, false)) != 0;
}

uint8_t IsMate(TChessboard& position, bool withQuality)
{
    if (position.IsWhiteToMove()) {
        if (position.m_chWhiteKingChecker < 0)
            return 0;
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t count = position.GenerateWhiteEvasions(moves);
        TChessboard scratch;
        TChessboard* child = TrialChildSlot(position, scratch);
        for (int i = 0; i < count; ++i) {
            *child = position;
            child->m_pParent = &position;
            if (child->MakeWhiteMove(&moves[i]) != 0)
                return 0;
        }
        return 1;
    }
    if (position.m_chBlackKingChecker < 0 || position.HasBlackLegalEvasion())
        return 0;
    return withQuality ? static_cast<uint8_t>(1 + GetMateQuality(position)) : 1;
}

namespace {

// The lifted pinner is essential when, without it, Black could answer the check: take a checker next to the king
// or a knight, or take or block a distant line checker.
bool IsPinEssential(TChessboard& p, uint8_t pinner, uint8_t checker, uint8_t king)
{
    TemporaryPieceRemoval lifted(p, pinner);
    const int cf = FileOf(checker), cr = RankOf(checker);
    if (KingDistance(cf, cr, FileOf(king), RankOf(king)) == 1 || p.m_board[checker] == WN) {
        uint8_t attacker;
        return p.FindLegalBlackAttacker(cf, cr, &attacker);
    }
    if (p.IsSquareAttackedByBlackIgnoringKing(cf, cr))
        return true;
    const int df = Sign(FileOf(king) - cf), dr = Sign(RankOf(king) - cr);
    for (int f = cf + df, r = cr + dr; Square(f, r) != king; f += df, r += dr) {
        uint8_t interposer[2];
        if (p.FindBlackInterposer(static_cast<int8_t>(f), static_cast<int8_t>(r), interposer))
            return true;
    }
    return false;
}

} // namespace

uint8_t GetMateQuality(TChessboard& position)
{
    TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!IsOnBoard(kf, kr))
        return 0;
    const uint8_t king = Square(kf, kr);

    // The king's field: each square covered at most once; every White piece covering one takes part.
    TSquareList taking;
    taking.Clear();
    const uint8_t kingCode = p.m_board[king];
    p.m_board[king] = EMPTY;
    bool pure = true;
    for (int r = kr - 1; r <= kr + 1 && pure; ++r)
        for (int f = kf - 1; f <= kf + 1 && pure; ++f) {
            if (!IsOnBoard(f, r))
                continue;
            const uint8_t square = Square(f, r);
            if (square != king && (p.m_board[square] & BLACK))
                continue;
            uint8_t attackers[40];
            const uint8_t count = p.CollectWhiteAttackersWithKingPinMarked(f, r, attackers);
            if (square != king && count > 1) {
                pure = false;
                break;
            }
            for (int i = 0; i < count; ++i)
                taking.AddUnique(attackers[i] & 63);
        }
    p.m_board[king] = kingCode;
    if (!pure)
        return 0;

    const uint8_t* n = p.m_byPieceCount;
    const int whitePieces = n[PC_WHITE_QUEENS] + n[PC_WHITE_ROOKS] + n[PC_WHITE_BISHOPS] + n[PC_WHITE_KNIGHTS] +
                            n[PC_WHITE_PAWNS] + 1;
    if (taking.m_byCount == whitePieces)
        return 2;
    const uint8_t checker = static_cast<uint8_t>(p.m_chBlackKingChecker);
    if (checker == DOUBLE_CHECK)
        return 1;
    if (checker > 63)
        return 1; // not in check: no mate to classify

    // Every other White piece must be a line piece whose pin of a Black piece is essential.
    for (uint8_t square = 0; square < 64; ++square) {
        const uint8_t piece = p.m_board[square];
        if ((piece & WHITE) == 0 || taking.Contains(square))
            continue;
        if ((piece & (KIND_BISHOP | KIND_ROOK)) == 0)
            return 1;
        if (GetPinnedBlackPiece(p, square) == 0)
            return 1;
        if (!IsPinEssential(p, square, checker, king))
            return 1;
    }
    return 2;
}

uint8_t GetPinnedBlackPiece(const TChessboard& position, uint8_t square)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (square > 63 || !IsOnBoard(kf, kr))
        return 0;
    const int sf = FileOf(square), sr = RankOf(square);
    const int df = kf - sf, dr = kr - sr;
    const bool straight = (df == 0) != (dr == 0);
    const bool diagonal = df != 0 && (df == dr || df == -dr);
    if (!straight && !diagonal)
        return 0;
    const uint8_t* board = position.m_board;
    const uint8_t lineBits = straight ? (WHITE | KIND_ROOK) : (WHITE | KIND_BISHOP);
    if ((board[square] & lineBits) != lineBits)
        return 0;

    const int stepFile = Sign(df), stepRank = Sign(dr);
    const uint8_t king = Square(kf, kr);
    int f = sf + stepFile, r = sr + stepRank;
    while (board[Square(f, r)] == EMPTY)
        f += stepFile, r += stepRank; // stops at the king at the latest
    const uint8_t pinned = Square(f, r);
    if (pinned == king || (board[pinned] & BLACK) == 0)
        return 0;
    const uint8_t ownLineBits = straight ? (BLACK | KIND_ROOK) : (BLACK | KIND_BISHOP);
    if ((board[pinned] & ownLineBits) == ownLineBits)
        return 0;
    for (f += stepFile, r += stepRank; Square(f, r) != king; f += stepFile, r += stepRank)
        if (board[Square(f, r)] != EMPTY)
            return 0;
    return pinned;
}

uint8_t GetCheckKind(const TChessboard& position)
{
    const int8_t checker = position.IsWhiteToMove() ? position.m_chWhiteKingChecker : position.m_chBlackKingChecker;
    if (checker < 0)
        return 0;
    return checker == DOUBLE_CHECK ? 2 : 1;
}
