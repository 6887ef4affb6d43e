// Endgame verdicts after a Black move: can White still mate? Then the precalculated-data flag and the
// single-queen switch.
//
// A verdict of 255 tells every search that White can no longer mate after Black's move. The mate tests the
// verdicts ask live in the searches and are reached through the core's hook table; when a hook is missing (or
// the position has no search context to play moves on) the verdict that needs it is skipped: no pruning.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/precalculated_probe.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

namespace {

using board_lines::KingDistance;

bool IsCorner(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

int PiecesBesideKings(const TChessboard& p)
{
    int n = 0;
    for (uint8_t count : p.m_byPieceCount)
        n += count;
    return n;
}

int BlackOfficers(const uint8_t* count)
{
    return count[PC_BLACK_QUEENS] + count[PC_BLACK_ROOKS] + count[PC_BLACK_BISHOPS] + count[PC_BLACK_KNIGHTS];
}

// The Black pieces on the squares around the Black king.
int CountBlackPiecesAroundBlackKing(const TChessboard& p)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    int k = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df != 0 || dr != 0) && IsOnBoard(kf + df, kr + dr) && (p.m_board[Square(kf + df, kr + dr)] & BLACK))
                ++k;
    return k;
}

bool IsBlackKingOnEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0; }

// What Black's move and White's move before it did (the position is the one after Black's move).
struct TLastMoves {
    bool m_bBlackCaptured;
    bool m_bBlackPromoted;
    bool m_bWhiteCaptured;
    bool m_bWhitePromoted;
    bool m_bWhitePromotedMinor;
};

TLastMoves DescribeLastMoves(const TChessboard& p, uint8_t captured)
{
    TLastMoves moves{};
    moves.m_bBlackCaptured = captured != EMPTY && p.m_lastMove.from != p.m_lastMove.to;
    moves.m_bBlackPromoted = p.m_lastMove.PromotionKind() != 0;
    if (const TChessboard* parent = p.m_pParent) {
        const TMove& white = parent->m_lastMove;
        const uint8_t kind = white.PromotionKind();
        moves.m_bWhitePromoted = kind != 0;
        moves.m_bWhitePromotedMinor = kind == KIND_BISHOP || kind == KIND_KNIGHT;
        moves.m_bWhiteCaptured = parent->m_pParent != nullptr && white.from != white.to &&
                                 parent->m_pParent->m_board[white.to] != EMPTY;
    }
    return moves;
}

// ---- Minor-piece verdict ----

// White mates in one / within three plies, asked of the searches; -1 when the test is not available.
int AskMateInOne(TChessboard& p)
{
    if (SearchHooks.m_pfnHasWhiteMateInOne == nullptr || p.m_pSearchContext == nullptr)
        return -1;
    return SearchHooks.m_pfnHasWhiteMateInOne(p) ? 1 : 0;
}

int AskMateInTwoWithThreePlies(TChessboard& p)
{
    if (SearchHooks.m_pfnHasWhiteMateInTwo == nullptr || p.m_pSearchContext == nullptr)
        return -1;
    if (p.m_wPliesLeft == 3)
        return SearchHooks.m_pfnHasWhiteMateInTwo(p) ? 1 : 0;
    // A copy with three plies left in the slot a child would take; its own replies go to the slots below 3.
    TChessboard* copy = ChildSlot(p);
    *copy = p;
    copy->m_wPliesLeft = 3;
    return SearchHooks.m_pfnHasWhiteMateInTwo(*copy) ? 1 : 0;
}

// Two White knights and the White king against Black's king and officers only (Black has no pawn): 255 or 0.
uint8_t TwoKnightsVerdict(TChessboard& p, const TLastMoves& moves)
{
    const uint8_t* count = p.m_byPieceCount;
    const bool onEdge = IsBlackKingOnEdge(p);
    const int queens = count[PC_BLACK_QUEENS], rooks = count[PC_BLACK_ROOKS];
    const int minors = count[PC_BLACK_BISHOPS] + count[PC_BLACK_KNIGHTS];
    if (queens + rooks + minors == 0) {
        if (!onEdge)
            return 255;
        if (!moves.m_bBlackCaptured && !moves.m_bWhiteCaptured)
            return 255;
        p.m_wStateFlags |= SF_MINOR_ENDING;
        return 0;
    }
    if (minors == 0) {
        // Only queens, or queens and rooks: White must mate at once (queens) or within three plies (a rook).
        if (!onEdge)
            return 255;
        const int mate = rooks == 0 ? AskMateInOne(p) : AskMateInTwoWithThreePlies(p);
        if (mate == 0)
            return 255;
    }
    p.m_wStateFlags |= SF_MINOR_ENDING;
    return 0;
}

uint8_t MinorPieceVerdict(TChessboard& p, const TLastMoves& moves)
{
    const uint8_t* count = p.m_byPieceCount;
    if (p.m_wPliesLeft <= 2 || count[PC_WHITE_QUEENS] != 0 || count[PC_WHITE_ROOKS] != 0)
        return 0;
    const int bishops = count[PC_WHITE_BISHOPS], knights = count[PC_WHITE_KNIGHTS];
    const int whitePawns = count[PC_WHITE_PAWNS], blackPawns = count[PC_BLACK_PAWNS];
    if (bishops + knights > 2)
        return 0;

    if (knights == 2) {
        if (whitePawns != 0)
            return 0;
        if (blackPawns != 0) {
            p.m_wStateFlags |= SF_MINOR_ENDING;
            return 0;
        }
        return TwoKnightsVerdict(p, moves);
    }
    if (bishops + knights == 0)
        return whitePawns == 0 || p.NoWhitePawnCanPromoteInTime() ? 255 : 0;
    if (bishops == 1 && knights == 0) {
        if (whitePawns != 0)
            return 0;
        p.m_wStateFlags |= SF_MINOR_ENDING;
        const int k = CountBlackPiecesAroundBlackKing(p);
        if (k == 0)
            return 255;
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        if (IsCorner(kf, kr) || k >= 2 || (kr == 7 && (kf == 1 || kf == 6)))
            return 0;
        return 255;
    }
    if (knights == 1 && bishops == 0) {
        if (whitePawns != 0)
            return 0;
        p.m_wStateFlags |= SF_MINOR_ENDING;
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        const bool rookFilePawn = (kf == 0 || kf == 7) && p.HasBlackPawnOnFile(kf);
        // A king in the corner can be mated over its single piece (Ka8 with Na7: Kc7 and a knight check from b6;
        // Ka8 with Ra7: Kc8 and Nb6), so the corner is left to the search.
        if (!rookFilePawn && !IsCorner(kf, kr) && blackPawns + BlackOfficers(count) <= 1)
            return 255;
        if (blackPawns == 0) {
            int v = CountBlackPiecesAroundBlackKing(p);
            if (IsBlackKingOnEdge(p))
                v += 3;
            if (IsCorner(kf, kr))
                v += 2;
            const int d = KingDistance(kf, kr, p.m_byWhiteKingFile, p.m_byWhiteKingRank);
            if (v < 4 || (v < 5 && d > 2))
                return 255;
        }
        return 0;
    }
    return 0; // a bishop and a knight, or two bishops
}

// ---- Wrong-bishop verdict ----

// The bishop on `bishopSquare` does not cover the promotion square of a pawn on the rook file `file`.
bool IsWrongBishopFor(int file, uint8_t bishopSquare)
{
    return file == 0 ? SquareColour(bishopSquare) == 0 : file == 7 && SquareColour(bishopSquare) == 1;
}

uint8_t WrongBishopFinalTest(const TChessboard& p)
{
    int pawnFile = -1;
    for (int sq = 63; sq >= 0; --sq)
        if (p.m_board[sq] == WP) {
            pawnFile = FileOf(static_cast<uint8_t>(sq));
            break;
        }
    if (pawnFile < 0)
        return 0;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (kr >= 6 && std::abs(kf - pawnFile) <= 1 && CountBlackPiecesAroundBlackKing(p) == 0 &&
        !p.CanWhitePawnCaptureAny())
        return 255;
    return 0;
}

uint8_t WrongBishopVerdict(TChessboard& p)
{
    const uint8_t* count = p.m_byPieceCount;
    if (p.m_wStateFlags & SF_WRONG_BISHOP) {
        if (count[PC_WHITE_PAWNS] == 0 || count[PC_WHITE_BISHOPS] != 1) {
            p.m_wStateFlags &= ~SF_WRONG_BISHOP;
            return 0;
        }
        return count[PC_BLACK_PAWNS] <= 1 ? WrongBishopFinalTest(p) : 0;
    }
    if (count[PC_WHITE_BISHOPS] != 1 || count[PC_WHITE_KNIGHTS] != 0 || count[PC_WHITE_ROOKS] != 0 ||
        count[PC_WHITE_QUEENS] != 0 || count[PC_WHITE_PAWNS] == 0 || !p.AreWhitePawnsOnOneRookFile())
        return 0;
    int pawnFile = -1;
    for (int sq = 0; sq < 64; ++sq)
        if (p.m_board[sq] == WP) {
            pawnFile = FileOf(static_cast<uint8_t>(sq));
            break;
        }
    if (pawnFile < 0 || !IsWrongBishopFor(pawnFile, p.m_byWhiteBishopSquares[0]))
        return 0;
    p.m_wStateFlags |= SF_WRONG_BISHOP;
    return count[PC_BLACK_PAWNS] <= 1 ? WrongBishopFinalTest(p) : 0;
}

// ---- Single-queen switch ----

// The pattern test and its targets belong to the position predicates, reached through the hook table; without
// them the pattern is not recognised ("no pattern").
bool ApplySingleQueenMateHeuristic(TChessboard& p)
{
    if (SearchHooks.m_pfnApplySingleQueenMateHeuristic != nullptr)
        return SearchHooks.m_pfnApplySingleQueenMateHeuristic(p);
    if (p.m_pSearchContext != nullptr)
        p.m_pSearchContext->m_state.m_bySingleQueenSide = 255;
    return false;
}

// The frozen structure of the single-queen pattern: the fixed squares and the Black pawns White may take.
void CollectFrozenSquares(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return;
    TSearchState& state = p.m_pSearchContext->m_state;
    if (SearchHooks.m_pfnCollectSingleQueenMateFixedSquares != nullptr) {
        SearchHooks.m_pfnCollectSingleQueenMateFixedSquares(p, state.m_frozenSquares, state.m_capturableFrozenSquares);
        return;
    }
    state.m_frozenSquares.Clear();
    state.m_capturableFrozenSquares.Clear();
}

// A Black pawn can take the White piece on `square` (not pinned, or taking along its pin line).
bool CanBlackPawnTake(const TChessboard& p, uint8_t square)
{
    if (p.m_byPieceCount[PC_BLACK_PAWNS] == 0 || RankOf(square) >= 6)
        return false;
    const int sf = FileOf(square), sr = RankOf(square);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int df : {-1, 1}) {
        const int pf = sf + df, pr = sr + 1;
        if (!IsOnBoard(pf, pr) || p.m_board[Square(pf, pr)] != BP)
            continue;
        if (!board_lines::AreAligned(kf, kr, pf, pr) || !p.IsPinnedToBlackKing(pf, pr))
            return true;
        // Pinned: the capture stays legal when the target lies beyond the pawn on the pin line.
        const int lf = board_lines::Sign(pf - kf), lr = board_lines::Sign(pr - kr);
        if (board_lines::Sign(sf - pf) == lf && board_lines::Sign(sr - pr) == lr &&
            board_lines::AreAligned(kf, kr, sf, sr))
            return true;
    }
    return false;
}

void SingleQueenSwitch(TChessboard& p, const TLastMoves& moves)
{
    const uint8_t* count = p.m_byPieceCount;
    if (p.m_wPliesLeft <= 9 || p.m_bySolveKind != 1 || count[PC_WHITE_PAWNS] != 0 || count[PC_WHITE_ROOKS] != 0 ||
        count[PC_WHITE_QUEENS] != 1 || p.m_pSearchContext == nullptr)
        return;
    if (!moves.m_bBlackCaptured && !moves.m_bWhiteCaptured && !moves.m_bWhitePromoted)
        return;
    const TSearchState& state = p.m_pSearchContext->m_state;
    if (state.m_byQuickerMateNesting != 0 || state.m_byQuickerRefutationNesting != 0)
        return;
    const TMaterialChange change{false, moves.m_bBlackCaptured || moves.m_bBlackPromoted,
                                 moves.m_bBlackCaptured ? p.m_lastMove.to : uint8_t{255}};
    if (p.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) {
        UpdatePrecalculatedDataFlag(p, change);
        return;
    }
    const int minors = count[PC_WHITE_BISHOPS] + count[PC_WHITE_KNIGHTS];
    if ((p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) || minors >= 2)
        return;
    uint8_t liftedSquare = 255, liftedCode = 0;
    if (minors == 1) {
        liftedCode = p.LiftLoneWhiteMinorPiece(&liftedSquare);
        if (liftedCode == 0)
            return;
    }
    if (!ApplySingleQueenMateHeuristic(p)) {
        if (liftedCode != 0)
            p.PutPiece(liftedSquare, liftedCode);
        return;
    }
    if (liftedCode == 0) {
        CollectFrozenSquares(p);
        UpdatePrecalculatedDataFlag(p, change);
        p.m_dwHeurParams = p.ComputeHeurParams();
        return;
    }
    p.m_dwSpecialHeuristics &= ~SH_SINGLEQUEENMATE;
    p.m_wStateFlags |= SF_SINGLE_QUEEN_MINOR_LIFTED;
    uint8_t queen = p.m_byWhiteQueenSquare;
    if (!p.m_bPieceSquaresValid || queen >= 64 || p.m_board[queen] != WQ)
        for (queen = 0; queen < 64 && p.m_board[queen] != WQ; ++queen) {
        }
    const bool bothTakeable = queen < 64 && CanBlackPawnTake(p, queen) && CanBlackPawnTake(p, liftedSquare);
    if (!bothTakeable) {
        p.m_dwSpecialHeuristics |= SH_DONTLOSEANYFIGURES;
        p.m_dwHeurParams = p.ComputeHeurParams();
    }
    p.PutPiece(liftedSquare, liftedCode);
}

// ---- Precalculated-data probe ----

// The frozen structure (Black pieces blocked with the White queen lifted, in the simple or the strict sense, and
// White pieces behind guarded Black pawns), from the position predicates through the hook table; without them
// the structure is not recognised, so the lookup for six or more pieces is made only under SH_SINGLEQUEENMATE.
bool AreBlackPiecesFrozenWithoutWhiteQueen(TChessboard& p)
{
    const auto frozen = SearchHooks.m_pfnAreBlackPiecesFrozenWithoutWhiteQueen;
    return frozen != nullptr && (frozen(p, false) || frozen(p, true));
}

void ReleaseRegister(const TGlobalRegisterInfo& info, bool whiteMoved)
{
    if (whiteMoved) {
        if (SearchHooks.m_pfnReleaseGlobalRegister != nullptr)
            SearchHooks.m_pfnReleaseGlobalRegister(info.m_pRegister);
    } else if (SearchHooks.m_pfnTouchGlobalRegister != nullptr) {
        SearchHooks.m_pfnTouchGlobalRegister(info.m_pRegister, false);
    }
}

bool Lookup(TGlobalRegisterLookup lookup, const TChessboard& p, TGlobalRegisterInfo& info)
{
    return lookup != nullptr && lookup(p, info);
}

// The flag from a register already loaded in plain memory (no load, no disk reads).
bool LoadedRegisterAnswers(const TChessboard& p)
{
    if (p.m_wPliesLeft < 3 || (p.m_wPliesLeft < 5 && p.m_byPieceCount[PC_WHITE_QUEENS] == 0))
        return false;
    TGlobalRegisterInfo info;
    if (!Lookup(SearchHooks.m_pfnFindLoadedGlobalRegister, p, info))
        return false;
    return info.m_bLoaded && !info.m_bDiskFileOpen && info.m_byStorageKind == 0;
}

// The frozen structure of the single-queen pattern lets the data answer for six or more pieces. -1: the flag
// is to be cleared without a lookup; 0: no lookup; 1: the lookup goes ahead.
int FrozenStructureDecision(TChessboard& p, const TMaterialChange& change)
{
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    if (!(p.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE)) {
        if (!(atRoot || change.m_bCapturedOrPromoted) || !AreBlackPiecesFrozenWithoutWhiteQueen(p))
            return 0;
    }
    if (atRoot)
        return 1;
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return -1;
    if (change.m_byCapturedSquare < 64 && p.m_pSearchContext != nullptr) {
        const TSearchState& state = p.m_pSearchContext->m_state;
        if (state.m_frozenSquares.Contains(change.m_byCapturedSquare)) {
            const bool capturable = state.m_capturableFrozenSquares.m_byCount != 0 &&
                                    state.m_capturableFrozenSquares.Contains(change.m_byCapturedSquare);
            if (!capturable)
                return -1;
        }
    }
    return 1;
}

} // namespace

void UpdatePrecalculatedDataFlag(TChessboard& p, const TMaterialChange& change)
{
    auto setFlag = [&](bool on) {
        if (on)
            p.m_shSetupFlags |= SETUP_PRECALCULATED_DATA;
        else
            p.m_shSetupFlags &= ~SETUP_PRECALCULATED_DATA;
    };
    const int n = PiecesBesideKings(p);
    const bool dataOn = SearchHooks.m_bPrecalculatedDataOn;
    const TSearchState* state = p.m_pSearchContext != nullptr ? &p.m_pSearchContext->m_state : nullptr;
    const bool quickerMate = state != nullptr && state->m_byQuickerMateNesting != 0 && state->m_wQuickerMateDepth != 0;

    if (!dataOn || (!quickerMate && p.m_wPliesLeft < 11)) {
        setFlag(LoadedRegisterAnswers(p));
        return;
    }
    if (n == 0) {
        setFlag(false);
        return;
    }
    if (n > 5) {
        const int frozen = FrozenStructureDecision(p, change);
        if (frozen < 0) {
            setFlag(false);
            return;
        }
        if (frozen == 0) {
            setFlag(LoadedRegisterAnswers(p));
            return;
        }
    }
    TGlobalRegisterInfo info;
    const TGlobalRegisterLookup lookup =
        quickerMate ? SearchHooks.m_pfnGetGlobalRegister : SearchHooks.m_pfnGetGlobalRegisterForSearch;
    if (!Lookup(lookup, p, info)) {
        setFlag(LoadedRegisterAnswers(p));
        return;
    }
    // Data that stay on disk are not read at shallow depths.
    const bool onDisk = info.m_bDiskFileOpen || info.m_bFileBacked;
    setFlag(quickerMate || !onDisk || p.m_wPliesLeft >= 13);
    ReleaseRegister(info, change.m_bWhiteMoved);
}

uint8_t TChessboard::LonePawnVerdictAfterBlackKingMove() const
{
    const uint8_t* count = m_byPieceCount;
    if (!(m_shSetupFlags & SETUP_BLACK_BARE_KING) || count[PC_WHITE_PAWNS] != 1 ||
        count[PC_WHITE_KNIGHTS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_QUEENS] != 0)
        return 0;
    if (count[PC_WHITE_BISHOPS] == 0)
        return IsKingPawnEndingDrawn() ? 255 : 0;
    if (count[PC_WHITE_BISHOPS] == 1)
        return IsWrongBishopEndingDrawn() ? 255 : 0;
    return 0;
}

namespace {

// SingleQueenSwitch has something to do only in these positions (its first test).
bool MaySwitchToSingleQueen(const TChessboard& p)
{
    const uint8_t* count = p.m_byPieceCount;
    return p.m_wPliesLeft > 9 && p.m_bySolveKind == 1 && count[PC_WHITE_PAWNS] == 0 && count[PC_WHITE_ROOKS] == 0 &&
           count[PC_WHITE_QUEENS] == 1 && p.m_pSearchContext != nullptr;
}

// The verdicts and the switch in full, kept out of line so that the common case below stays a short call.
[[gnu::noinline]] uint8_t ApplyVerdictsAndSwitch(TChessboard& p, uint8_t captured, bool minorPieceVerdict,
                                                 bool verdicts)
{
    const TLastMoves moves = DescribeLastMoves(p, captured);
    if (verdicts) {
        const bool gate = (p.m_wStateFlags & (SF_MINOR_ENDING | SF_WRONG_BISHOP)) || moves.m_bBlackCaptured ||
                          moves.m_bWhitePromotedMinor;
        const TMaterialChange change{false, moves.m_bBlackCaptured || moves.m_bBlackPromoted,
                                     moves.m_bBlackCaptured ? p.m_lastMove.to : uint8_t{255}};
        if (gate) {
            if (minorPieceVerdict && MinorPieceVerdict(p, moves) == 255)
                return 255;
            if (WrongBishopVerdict(p) == 255)
                return 255;
            UpdatePrecalculatedDataFlag(p, change);
        } else if (moves.m_bBlackPromoted) {
            UpdatePrecalculatedDataFlag(p, change);
        }
    }
    SingleQueenSwitch(p, moves);
    return 1;
}

} // namespace

uint8_t TChessboard::ApplyEndgameVerdictsAfterBlackMove(uint8_t captured, bool minorPieceVerdict, bool verdicts)
{
    // Most moves neither change material nor meet a minor-piece or single-queen ending: nothing to do then.
    if (!MaySwitchToSingleQueen(*this)) {
        if (!verdicts)
            return 1;
        const bool blackCaptured = captured != EMPTY && m_lastMove.from != m_lastMove.to;
        const bool blackPromoted = m_lastMove.PromotionKind() != 0;
        const uint8_t whiteKind = m_pParent != nullptr ? m_pParent->m_lastMove.PromotionKind() : 0;
        const bool whitePromotedMinor = whiteKind == KIND_BISHOP || whiteKind == KIND_KNIGHT;
        if (!(m_wStateFlags & (SF_MINOR_ENDING | SF_WRONG_BISHOP)) && !blackCaptured && !whitePromotedMinor &&
            !blackPromoted)
            return 1;
    }
    return ApplyVerdictsAndSwitch(*this, captured, minorPieceVerdict, verdicts);
}
