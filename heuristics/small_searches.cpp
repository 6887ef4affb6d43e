// Small exact searches of the candidate trials and the position core.
#include "heuristics/small_searches.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "heuristics/trial_moves.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

using trial_moves::EveryLegalBlackReply;

template <int Level>
bool WhitePromotionLevel(TChessboard& p);

// Black to move after White's level `Level`: every reply leaves the next White level true.
template <int Level>
bool BlackPromotionLevel(TChessboard& p)
{
    return EveryLegalBlackReply(p, [](TChessboard& child) { return WhitePromotionLevel<Level + 1>(child); });
}

// White's level `Level` (1 to 4): mate in one, a safe queen promotion, or (above level 4, with more than one ply
// left) a move after which every Black reply leads to success at the next level.
template <int Level>
bool WhitePromotionLevel(TChessboard& p)
{
    if (HasWhiteMateInOne(p))
        return true;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (moves[i].PromotionKind() == KIND_QUEEN && !child.CanBlackTakeWhitePieceOn(moves[i].to))
            return true;
        if constexpr (Level < 4) {
            if (p.m_wPliesLeft > 1 && BlackPromotionLevel<Level>(child))
                return true;
        }
    }
    return false;
}

} // namespace

bool CanWhiteForceSafeQueenPromotion(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<1>(position);
}
bool CanWhiteForceSafeQueenPromotion2(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<2>(position);
}
bool CanWhiteForceSafeQueenPromotion3(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<3>(position);
}
bool CanWhiteForceSafeQueenPromotion4(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<4>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion2(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<1>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion3(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<2>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion4(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<3>(position);
}

bool DoAllBlackRepliesAllowMateInOne(TChessboard& position)
{
    return position.m_pSearchContext != nullptr
           && EveryLegalBlackReply(position, [](TChessboard& child) { return HasWhiteMateInOne(child); });
}

bool HasWhiteMateByUncapturableChecks(TChessboard& position, int moves)
{
    TChessboard& p = position;
    if (moves <= 0 || p.m_pSearchContext == nullptr)
        return false;
    if (moves < 3 && HasWhiteMateInOne(p))
        return true;
    if (moves == 1)
        return HasWhiteUncapturableCheckAnySide(p);
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t count = ListUncapturableWhiteChecksNoRepetition(p, checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = checks[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        const bool answered = EveryLegalBlackReply(child, [moves](TChessboard& reply) {
            return !IsLineRepetition(reply) && HasWhiteMateByUncapturableChecks(reply, moves - 1);
        });
        if (answered)
            return true;
    }
    return false;
}

namespace {

struct TBoxBlocker {
    uint8_t m_bySquare;
    bool m_bStraight;
};

// The White piece on `square` between a line piece and the Black king, on a straight or diagonal line, can give
// double check by moving off the line.
bool IsBoxBlocker(const TChessboard& p, uint8_t square, bool straight)
{
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    switch (code) {
    case WN:
    case WR:
    case WQ:
        return true;
    case WB:
        return straight && SquareColour(square) == SquareColour(p.BlackKingSquare());
    case WP:
        if (r == 6)
            return true;
        if (kr != r + 2)
            return false;
        for (int dc : {-1, 1}) {
            if (!(kf == f || kf == f + 2 * dc) || !IsOnBoard(f + dc, r + 1))
                continue;
            const uint8_t target = Square(f + dc, r + 1);
            if ((p.m_board[target] & BLACK) != 0 && p.PassesWhitePinRule(f, r, f + dc, r + 1))
                return true;
            const bool enPassant = r == 4 && p.m_board[target] == EMPTY && p.m_board[Square(f + dc, r)] == BP
                                   && p.m_lastMove.to == Square(f + dc, r) && p.m_lastMove.from == Square(f + dc, 6);
            if (enPassant && !p.DoesWhiteMoveExposeKing(MakeMove(square, target)))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// The single piece between the line piece on `from` and the Black king, when there is exactly one and it is White.
int SingleWhitePieceBetween(const TChessboard& p, uint8_t from)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank, f = FileOf(from), r = RankOf(from);
    const int df = board_lines::Sign(kf - f), dr = board_lines::Sign(kr - r);
    int found = -1;
    for (int x = f + df, y = r + dr; x != kf || y != kr; x += df, y += dr) {
        if (p.m_board[Square(x, y)] == EMPTY)
            continue;
        if (found >= 0)
            return -1;
        found = Square(x, y);
    }
    return found >= 0 && (p.m_board[found] & WHITE) != 0 ? found : -1;
}

void AddBlocker(const TChessboard& p, uint8_t square, bool straight, TBoxBlocker* blockers, int& n)
{
    if (p.m_board[square] == WK || !IsBoxBlocker(p, square, straight))
        return;
    for (int i = 0; i < n; ++i)
        if (blockers[i].m_bySquare == square)
            return;
    blockers[n++] = TBoxBlocker{square, straight};
}

int ListBoxBlockers(const TChessboard& p, TBoxBlocker* blockers)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    int n = 0;
    const auto viaLinePiece = [&](uint8_t from, bool straight) {
        const int blocker = SingleWhitePieceBetween(p, from);
        if (blocker >= 0)
            AddBlocker(p, static_cast<uint8_t>(blocker), straight, blockers, n);
    };
    if (p.m_bPieceSquaresValid != 0) {
        const uint8_t* c = p.m_byPieceCount;
        for (int i = 0; i < std::min<int>(c[PC_WHITE_ROOKS], 2); ++i) {
            const uint8_t s = p.m_byWhiteRookSquares[i];
            if (s < 64 && (FileOf(s) == kf || RankOf(s) == kr))
                viaLinePiece(s, true);
        }
        for (int i = 0; i < std::min<int>(c[PC_WHITE_BISHOPS], 2); ++i) {
            const uint8_t s = p.m_byWhiteBishopSquares[i];
            if (s < 64 && std::abs(FileOf(s) - kf) == std::abs(RankOf(s) - kr))
                viaLinePiece(s, false);
        }
        const uint8_t q = p.m_byWhiteQueenSquare;
        if (c[PC_WHITE_QUEENS] != 0 && q < 64 && std::abs(FileOf(q) - kf) == std::abs(RankOf(q) - kr))
            viaLinePiece(q, false);
        return n;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const int first = board_lines::FirstPieceOnRay(p.m_board, kf, kr, df, dr);
            if (first < 0)
                continue;
            const int behind = board_lines::FirstPieceOnRay(p.m_board, FileOf(static_cast<uint8_t>(first)),
                                                            RankOf(static_cast<uint8_t>(first)), df, dr);
            const bool straight = df == 0 || dr == 0;
            const uint8_t bits = WHITE | (straight ? KIND_ROOK : KIND_BISHOP);
            if (behind >= 0 && (p.m_board[behind] & bits) == bits && (p.m_board[first] & WHITE) != 0)
                AddBlocker(p, static_cast<uint8_t>(first), straight, blockers, n);
        }
    return n;
}

} // namespace

bool HasBoxingDoubleCheck(TChessboard& position)
{
    TChessboard& p = position;
    const uint8_t* c = p.m_byPieceCount;
    if (p.m_pSearchContext == nullptr || p.m_chWhiteKingChecker == DOUBLE_CHECK
        || c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] == 0)
        return false;
    TBoxBlocker blockers[16];
    const int blockerCount = ListBoxBlockers(p, blockers);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    TMove candidates[MOVE_BUFFER_SIZE];
    int n = 0;
    for (int b = 0; b < blockerCount; ++b) {
        const uint8_t square = blockers[b].m_bySquare, code = p.m_board[square];
        if ((code == WR && blockers[b].m_bStraight) || (code == WB && !blockers[b].m_bStraight))
            continue;
        TMove moves[32];
        const uint8_t count = p.GenerateWhitePieceMoves(square, moves);
        for (int i = 0; i < count; ++i) {
            const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
            if (code == WQ && (!board_lines::AreAligned(tf, tr, kf, kr) || !board_lines::IsPathEmpty(p.m_board, tf, tr, kf, kr)))
                continue;
            bool listed = false;
            for (int j = 0; j < n && !listed; ++j)
                listed = IsSameMove(candidates[j], moves[i]);
            if (!listed)
                candidates[n++] = moves[i];
        }
    }
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = candidates[i];
        if (child.MakeWhiteMove(&m) == 0 || child.m_chBlackKingChecker != DOUBLE_CHECK
            || CountBlackKingFlightsFrom(child, kf, kr) >= 3)
            continue;
        bool spoiled = false;
        for (int df = -1; df <= 1 && !spoiled; ++df)
            for (int dr = -1; dr <= 1 && !spoiled; ++dr) {
                const int qf = kf + df, qr = kr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(qf, qr) || p.m_board[Square(qf, qr)] != EMPTY
                    || p.IsSquareAttackedByWhite(qf, qr))
                    continue;
                TChessboard& step = CopyToChildSlot(child);
                TMove kingStep = MakeMove(child.BlackKingSquare(), Square(qf, qr));
                if (step.MakeBlackMove(&kingStep, false) != 0 && CountBlackKingFlightsFrom(step, qf, qr) >= 3)
                    spoiled = true;
            }
        if (!spoiled)
            return true;
    }
    return false;
}

bool FindWhiteMateInTwoStoringResult(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    // The verdict goes to the register only from deep roots, with three plies or more left, when no command or
    // stop could have cut the search short, and when the board alone tells castling and en passant.
    const bool store = p.m_wPliesAtRoot >= 10 && p.m_wPliesLeft >= 3 && !IsStoreForbidden(p)
                       && (p.m_pParent == nullptr || CanKeyRegisterByBoard(p));
    const bool mates = trial_moves::AnyLegalWhiteMove(p, [&](TChessboard& child, const TMove& move) {
        if (!EveryLegalBlackReply(child, [](TChessboard& reply) { return HasWhiteMateInOne(reply); }))
            return false;
        p.m_pSearchContext->m_state.m_mateMove = move;
        return true;
    });
    if (mates) {
        if (store)
            StoreVerdict(p, 3, true);
        return true;
    }
    if (store)
        StoreVerdict(p, 3, false);
    return false;
}
