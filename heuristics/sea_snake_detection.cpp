// The sea-snake detection: the zugzwang-like entry tests, the exposed White king, the triangle square, running
// Black pawns, the analysis of one position and the detection over White's root moves.
#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/forced_replies.h"
#include "heuristics/sea_snake.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

constexpr uint8_t NONE = 255;

bool StopRequested(const TChessboard& p) { return CommandForThread(p) >= CMD_STOP; }

// Only kings, queens and rooks stand on the board.
bool HasOnlyHeavyPieces(const TChessboard& p)
{
    for (uint8_t code : p.m_board) {
        const uint8_t kind = code & KIND_MASK;
        if (code != EMPTY && kind != KIND_KING && kind != KIND_QUEEN && kind != KIND_ROOK)
            return false;
    }
    return true;
}

// With Black to move: the Black king's flights (the king lifted) each lead to at most one further flight (none
// while Black is in check). White to move: true.
bool AreBlackKingFlightsNarrow(TChessboard& p)
{
    if (p.IsWhiteToMove())
        return true;
    const int limit = IsBlackInCheck(p) ? 0 : 1;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const uint8_t king = p.BlackKingSquare();
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || (p.m_board[Square(f, r)] & BLACK)
                || p.IsAttackedByWhiteWithSquareEmptied(f, r, king))
                continue;
            const uint8_t s = Square(f, r);
            const int further = (p.m_board[s] & WHITE) ? CountBlackKingFlightsFromWithoutPiece(p, f, r, s)
                                                        : CountBlackKingFlightsFrom(p, f, r);
            if (further > limit)
                return false;
        }
    }
    return true;
}

// The entry tests of the zugzwang analysis and of the sea-snake analysis differ in the rule for a single mobile
// Black officer.
template <bool SeaSnake>
bool IsCloseToZugzwang(TChessboard& p)
{
    if (p.m_wPliesLeft <= 14 || HasOnlyHeavyPieces(p) || !p.HasWhiteKingFlightSquare())
        return false;
    if (!AreBlackKingFlightsNarrow(p))
        return false;
    // Not yet complete: the unstoppable Black pawn test is not built; the running-pawn test stands in.
    if (HasRunningBlackPawn(p))
        return false;
    uint8_t noted = NONE;
    const uint8_t mobile = CountMobileBlackOfficersNoted(p, &noted);
    if (mobile == 0)
        return false;
    if (mobile == 1) {
        const bool whiteChecked = p.IsWhiteToMove() && IsWhiteInCheck(p);
        const uint8_t safe = whiteChecked || noted >= 64 ? 0 : CountSafeMovesOfBlackPiece(p, noted);
        if (SeaSnake ? safe <= 2 : !(whiteChecked || safe <= 2))
            return false;
    }
    if (IsWhiteKingExposedToChecks(p))
        return false;
    return CountBlackOfficersWithSafeMove(p) < 4;
}

// White to move, in check or facing a dangerous check: no king move leaves Black without a dangerous check.
bool NoKingMoveEscapesChecks(TChessboard& p)
{
    TMove moves[16];
    const uint8_t n = p.GenerateWhitePieceMoves(p.WhiteKingSquare(), moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&moves[i]) != 0 && !CanBlackGiveDangerousCheck(after))
            return false;
    }
    return true;
}


// Index of the first route step that does not hold the runner's square (a step without squares holds every
// square); the step count when all hold it.
size_t RunnerReach(const std::vector<TSeaSnakeRouteStep>& route, uint8_t runner)
{
    for (size_t i = 0; i < route.size(); ++i)
        if (route[i].m_runners.m_byCount != 0 && !route[i].m_runners.Contains(runner))
            return i;
    return route.size();
}

} // namespace

void SetSeaSnakeBishopRoute(const TChessboard& p, TSeaSnakeRecord& record)
{
    TSeaSnakeSquares& s = record.m_squares;
    s.m_bHasList = 0;
    const uint8_t bishop = s.m_byFirst;
    TSquareList64 list{}, files{}, ranks{};
    auto add = [&](uint8_t square) {
        list.AddUnique(square);
        files.AddUnique(static_cast<uint8_t>(FileOf(square)));
        ranks.AddUnique(static_cast<uint8_t>(RankOf(square)));
    };
    add(bishop);
    if (s.m_byPendulum < 64)
        add(s.m_byPendulum);
    const uint8_t turnBack = s.m_byTurnBack;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t from = list.m_bySquares[i];
        for (int df : {-1, 1}) {
            for (int dr : {-1, 1}) {
                const int f = FileOf(from) + df, r = RankOf(from) + dr;
                if (!IsOnBoard(f, r) || list.Contains(Square(f, r)) || (p.m_board[Square(f, r)] & BLACK)
                    || p.CanWhitePawnCaptureOn(f, r))
                    continue;
                const bool far = static_cast<int8_t>(turnBack) < 0 || turnBack >= 64
                                 || KingDistance(f, r, FileOf(turnBack), RankOf(turnBack)) > 1;
                if (!far && !p.IsSquareAttackedByBlackWithout(f, r, bishop))
                    continue;
                add(Square(f, r));
                if (files.m_byCount > 2 && ranks.m_byCount > 2)
                    return;
            }
        }
    }
    if (list.m_byCount > 23)
        return;
    std::memcpy(s.m_list.m_bySquares, list.m_bySquares, list.m_byCount);
    s.m_list.m_byCount = list.m_byCount;
    s.m_bHasList = list.m_byCount > 3 ? 1 : 0;
}

bool HasBlackRefutingReply(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr || position.IsWhiteToMove())
        return false;
    const uint32_t mask = position.m_dwSpecialHeuristics, params = position.m_dwHeurParams;
    position.m_dwSpecialHeuristics = 0;
    position.m_dwHeurParams = position.ComputeHeurParams();
    TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
    const uint8_t n = GenerateBlackReplyList(position, replies);
    bool refuted = false;
    for (int i = 0; i < n && !refuted; ++i) {
        TChessboard& after = CopyToChildSlot(position);
        const uint8_t made = after.MakeBlackMove(&replies[i], false);
        if (made == 0)
            continue;
        if (made == 255) {
            refuted = true;
            break;
        }
        if (!IsWhiteInCheck(after))
            continue;
        TMove evasions[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t m = after.GenerateWhiteEvasions(evasions);
        refuted = FilterLegalWhiteMoves(after, evasions, m) == 0;
    }
    position.m_dwSpecialHeuristics = mask;
    position.m_dwHeurParams = params;
    return refuted;
}

bool IsBlackCloseToZugzwang(TChessboard& position) { return IsCloseToZugzwang<false>(position); }
bool IsSeaSnakeCandidate(TChessboard& position) { return IsCloseToZugzwang<true>(position); }

bool IsWhiteKingExposedToChecks(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    if (p.IsWhiteToMove()) {
        if (!IsWhiteInCheck(p) && !CanBlackGiveDangerousCheck(p))
            return false;
        return NoKingMoveEscapesChecks(p);
    }
    if (IsBlackInCheck(p))
        return false;
    TChessboard& passed = CopyToChildSlot(p);
    if (!passed.MakeNullMoveAtBlackKing())
        return false;
    if (!IsWhiteInCheck(passed) && !CanBlackGiveDangerousCheck(passed))
        return false;
    return NoKingMoveEscapesChecks(passed);
}

uint8_t FindWhiteKingTriangleSquare(TChessboard& p)
{
    const int bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, bf, br) > 3)
        return NONE;
    bool safe[64];
    for (int s = 0; s < 64; ++s)
        safe[s] = !p.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
    uint8_t remembered = NONE;
    for (int f = 0; f < 8; ++f) {
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = Square(f, r);
            if (p.m_board[s] != EMPTY || !safe[s] || KingDistance(f, r, bf, br) < 4)
                continue;
            uint8_t neighbours[8];
            int count = 0;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if ((df != 0 || dr != 0) && IsOnBoard(f + df, r + dr) && safe[Square(f + df, r + dr)])
                        neighbours[count++] = Square(f + df, r + dr);
            bool triangle = false;
            for (int i = 0; i < count && !triangle; ++i)
                for (int j = i + 1; j < count && !triangle; ++j)
                    triangle = KingDistance(FileOf(neighbours[i]), RankOf(neighbours[i]), FileOf(neighbours[j]),
                                            RankOf(neighbours[j])) == 1;
            if (!triangle)
                continue;
            if (!CanAnyBlackPieceReachSquare(p, f, r))
                return s;
            if (remembered == NONE)
                remembered = s;
        }
    }
    return remembered;
}

bool CanBlackPawnRunDown(TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (r == 1 && p.m_board[Square(f, 0)] == EMPTY) {
        for (int side : {f - 1, f + 1}) {
            if (side < 0 || side > 7 || p.m_board[Square(side, 1)] != BP)
                continue;
            uint8_t out;
            if (!HasSafeWhiteCaptureOfSquare(p, f, r, &out) && !HasSafeWhiteCaptureOfSquare(p, side, 1, &out))
                return true;
            break;
        }
    }
    const int checker = p.m_chWhiteKingChecker;
    for (int q = r - 1; q >= 0; --q) {
        const uint8_t s = Square(f, q);
        if (p.m_board[s] != EMPTY && p.m_board[s] != WK)
            return false;
        for (int side : {f - 1, f + 1})
            if (side >= 0 && side <= 7 && p.m_board[Square(side, q)] == WP)
                return false;
        const int kingDistance = KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, q);
        const bool coveredByKing = !p.IsSquareAttackedByBlackWithout(f, q, p.WhiteKingSquare());
        if (checker < 0 || checker == s) {
            uint8_t attacker;
            if (kingDistance <= 1 && coveredByKing)
                return false;
            if (p.FindLegalWhiteAttacker(f, q, &attacker))
                return false;
        } else if (kingDistance == 1 && coveredByKing) {
            return false;
        }
        if (q == 0)
            return true;
    }
    return false;
}

bool HasRunningBlackPawn(TChessboard& p)
{
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == BP && CanBlackPawnRunDown(p, s))
            return true;
    return false;
}

TSeaSnakeRecord AnalyseSeaSnake(TChessboard& p, TSeaSnakeDetection& detection, std::vector<TSeaSnakeRouteStep>& route)
{
    TSeaSnakeRecord record{};
    if (p.m_pSearchContext == nullptr || !IsSeaSnakeCandidate(p) || (p.IsWhiteToMove() && IsWhiteInCheck(p)))
        return record;
    bool pinnedRook = false;
    if (!HasBlackKingFlightWithKingLifted(p))
        for (uint8_t s = 0; s < 64 && !pinnedRook; ++s)
            pinnedRook = p.m_board[s] == BR && IsPinnedImmobileToBlackKing(p, FileOf(s), RankOf(s));
    if (!HasMovableBlackPawn(p) && CountMobileBlackOfficers(p) <= 1 && !pinnedRook && !AreFlankingWhitePawnsFree(p))
        return record;

    // The White king shifted onto a triangle square for the key-piece search.
    const uint8_t king = p.WhiteKingSquare();
    uint8_t shifted = NONE;
    if (p.IsWhiteToMove()
        && KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 2)
        shifted = FindWhiteKingTriangleSquare(p);
    auto placeKing = [&](uint8_t to) {
        p.m_board[p.WhiteKingSquare()] = EMPTY;
        p.m_board[to] = WK;
        p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(to));
        p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(to));
    };
    if (shifted != NONE)
        placeKing(shifted);
    TSeaSnakeKeyLists lists;
    if (shifted == NONE || !p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank))
        record = FindSeaSnakeKeyPiece(p, 9, lists, nullptr);
    if (shifted != NONE)
        placeKing(king);

    TSeaSnakeSquares& squares = record.m_squares;
    if (squares.m_byFirst < 64)
        squares.m_byPiece = p.m_board[squares.m_byFirst];
    if ((squares.m_byPendulum < 64 && (p.m_board[squares.m_byPendulum] & WHITE))
        || (squares.m_byFirst < 64 && IsBlackStalematedWithoutPiece(p, squares.m_byFirst))) {
        squares.m_byFirst = NONE;
        squares.m_byPendulum = NONE;
    }
    if (squares.m_byFirst >= 64)
        return record;
    TSquareList freePawns{};
    if (!CheckSeaSnakeRoute(p, record, lists.m_frozen, lists.m_soleGuards, freePawns, detection.m_pieceMap, route)) {
        squares.m_byFirst = NONE;
        return record;
    }
    if (static_cast<int8_t>(record.m_byBlackRookSquare) < 0) {
        // No runner: the king's march data gives the approach square (and may swap the pendulum squares).
        detection.m_kingMarch = AnalyseWhiteKingMarch(p, record, freePawns);
        if (squares.m_byFirst >= 64) {
            detection.m_bNoSeaSnake = 1;
            return record;
        }
        if (p.m_pProblem != nullptr)
            GetPositionAnalysisCache(*p.m_pProblem)
                .Insert(p, squares, detection.m_kingMarch.m_chMap, squares.m_byFirst, squares.m_byPendulum,
                        squares.m_byApproach, TSquareMoveMap{});
    } else {
        squares.m_byApproach = route.size() >= 2 ? route[route.size() - 2].m_byKingSquare : NONE;
    }
    CollectBlackPawnsBesideJammedBishops(p, detection.m_data.m_lists.m_jammedBishopPawns);
    uint8_t keyPiece = NONE;
    if (p.m_board[squares.m_byFirst] == squares.m_byPiece)
        keyPiece = squares.m_byFirst;
    else if (squares.m_byPendulum < 64 && p.m_board[squares.m_byPendulum] == squares.m_byPiece)
        keyPiece = squares.m_byPendulum;
    else
        keyPiece = FindKeyPieceSquare(p, squares);
    if (keyPiece < 64)
        squares.m_bySpare = CountKeyPieceLines(p, keyPiece) > 0 ? 1 : 0;
    record.m_bFlankingPawnsTest = AreFlankingWhitePawnsFree(p) ? 1 : 0;
    if (p.m_board[squares.m_byFirst] == BB && squares.m_bySpare == 0)
        SetSeaSnakeBishopRoute(p, record);
    return record;
}

bool DetectSeaSnake(TChessboard& p, uint8_t count, const TMove* moves, TSeaSnakeDetection& detection)
{
    if (p.m_wPliesLeft < 15 || HasOnlyHeavyPieces(p) || p.m_pSearchContext == nullptr)
        return false;
    if (!p.IsWhiteToMove() && !AreBlackKingFlightsNarrow(p))
        return false;
    if (HasRunningBlackPawn(p) || CountMobileBlackOfficers(p) == 0 || IsWhiteKingExposedToChecks(p))
        return false;

    const uint32_t mask = p.m_dwSpecialHeuristics, params = p.m_dwHeurParams;
    p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    p.m_dwHeurParams = p.ComputeHeurParams();

    bool accepted = false;
    size_t keptReach = 0;
    TSeaSnakeDetection kept = detection;
    const TChessboard* parent = p.m_pParent;
    for (int i = 0; i < count; ++i) {
        if (StopRequested(p))
            break;
        TMove move = moves[i];
        if (parent != nullptr && parent->m_pParent != nullptr) {
            const TMove previous = parent->m_lastMove;
            const bool previousCaptured = parent->m_pParent->m_board[previous.to] != EMPTY;
            const bool blackCaptured = parent->m_board[p.m_lastMove.to] != EMPTY;
            if (move.from == previous.to && move.to == previous.from && !previousCaptured
                && previous.PromotionKind() == 0 && !blackCaptured)
                continue;
        }
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&move) == 0 || HasBlackRefutingReply(after))
            continue;
        std::vector<TSeaSnakeRouteStep> route;
        TSeaSnakeRecord record{};
        TChessboard* found = nullptr;
        if (!IsBlackInCheck(after)) {
            record = AnalyseSeaSnake(after, detection, route);
            if (record.Found())
                found = &after;
            else if (!HasWhiteMateInOneAfterPass(after))
                continue;
        }
        if (found == nullptr) {
            TMove reply{};
            const uint8_t single = after.m_wPliesLeft < 16 ? DoAllBlackRepliesAllowMateInThree(after, &reply)
                                                           : FindForcedBlackReplyDeep(after, reply);
            if (single != 1)
                continue;
            TChessboard& answered = CopyToChildSlot(after);
            if (answered.MakeBlackMove(&reply, false) != 1)
                continue;
            record = AnalyseSeaSnake(answered, detection, route);
            if (!record.Found())
                continue;
            found = &answered;
        }

        bool take = !accepted;
        if (accepted && static_cast<int8_t>(record.m_byBlackRookSquare) < 0) {
            const uint8_t first = kept.m_onlyAfter.empty() ? NONE : kept.m_onlyAfter.front().to;
            const bool same = detection.m_squares.m_byCount == kept.m_squares.m_byCount
                              && std::memcmp(detection.m_squares.m_bySquares, kept.m_squares.m_bySquares,
                                             detection.m_squares.m_byCount) == 0
                              && detection.m_pieceMap.size() == kept.m_pieceMap.size();
            const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
            if (same) {
                take = true;
            } else if (first < 64
                       && KingDistance(kf, kr, FileOf(move.to), RankOf(move.to))
                              >= KingDistance(kf, kr, FileOf(first), RankOf(first))) {
                detection.m_onlyAfter.clear();
                take = true;
            }
        } else if (accepted) {
            uint8_t runner = record.m_byRunnerSquare;
            if (found != &after && runner < 64)
                runner = TrackPieceSquareAfterFirstPly(*found, runner);
            const size_t reach = RunnerReach(route, runner);
            if (runner < 64 && reach > keptReach) {
                detection.m_onlyAfter.clear();
                take = true;
            }
        }
        if (!take)
            continue;
        accepted = true;
        if (std::find_if(detection.m_onlyAfter.begin(), detection.m_onlyAfter.end(),
                         [&](const TMove& m) { return IsSameMove(m, move); })
            == detection.m_onlyAfter.end())
            detection.m_onlyAfter.push_back(move);
        detection.m_data.m_record = record;
        detection.m_route = route;
        keptReach = RunnerReach(route, record.m_byRunnerSquare);
        kept = detection;
    }
    if (accepted) {
        detection = kept;
        CollectBlackPawnsBesideJammedBishops(p, detection.m_data.m_lists.m_jammedBishopPawns);
    }
    p.m_dwSpecialHeuristics = mask;
    p.m_dwHeurParams = params;
    return accepted;
}

uint8_t ListWhiteMovesLeavingOneBlackDefence(TChessboard& p, TMove* out)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateWhiteMoveList(p, moves);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        TMove move = moves[i];
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&move) == 0)
            continue;
        TMove reply{};
        if (!FindForcedBlackReply(after, reply))
            continue;
        TChessboard& answered = CopyToChildSlot(after);
        if (answered.MakeBlackMove(&reply, false) != 1)
            continue;
        if (CountBlackPiecesWithSafeLegalMove(answered) == 1)
            out[count++] = moves[i];
    }
    return count;
}

bool DetectSeaSnakeAfterKeyMove(TChessboard& p, TSeaSnakeDetection& detection)
{
    TMove keys[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = ListWhiteMovesLeavingOneBlackDefence(p, keys);
    for (int i = 0; i < n; ++i) {
        TMove key = keys[i];
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&key) == 0)
            continue;
        TMove reply{};
        if (!FindForcedBlackReply(after, reply))
            continue;
        TChessboard& answered = CopyToChildSlot(after);
        if (answered.MakeBlackMove(&reply, false) == 0)
            continue;
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t count = GenerateWhiteMoveList(answered, moves);
        if (DetectSeaSnake(answered, count, moves, detection)) {
            detection.m_onlyAfter.assign(1, keys[i]);
            return true;
        }
    }
    return false;
}
