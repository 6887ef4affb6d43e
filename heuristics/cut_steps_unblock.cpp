// The figure-unblock step of the cut test (SH_DONTLETFIGUREUNBLOCK): Black pieces listed by the set-up because
// they are shut in are assumed to stay shut in. A Black move that lets one out is judged: in the strict form it is
// cut unless White wins the figure or mates by checks; in the tolerant form (context m_bBlockedFigureSetting) a
// chain of filters lets most moves through and the rest is weighed by material, the Black king's freedom and
// short mate probes. This is the one step whose probes may answer "undecided", which the cut test reports as 255.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/mate_by_checks.h"
#include "heuristics/promotion_in_sight.h"
#include "heuristics/register_mate_tests.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

constexpr uint8_t FREE_ENTRY = 255;
constexpr uint8_t PROBE_UNDECIDED = 2;

bool IsEdgeSquare(uint8_t s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }
bool IsCorner(uint8_t s) { return (FileOf(s) == 0 || FileOf(s) == 7) && (RankOf(s) == 0 || RankOf(s) == 7); }

int Officers(const TChessboard& p, bool black)
{
    const uint8_t* c = p.m_byPieceCount;
    return black ? c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS]
                 : c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
}

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return code != EMPTY && kind != KIND_KING && kind != KIND_PAWN;
}

uint8_t FlightsKingLifted(const TChessboard& p) { return CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank); }

// White wins the figure on t: a pawn takes it, or White attacks t and Black does not defend it.
bool CanWhiteWinFigure(const TChessboard& p, uint8_t t)
{
    const int f = FileOf(t), r = RankOf(t);
    return p.CanWhitePawnCaptureOn(f, r) || (p.IsSquareAttackedByWhite(f, r) && !p.IsSquareAttackedByBlack(f, r));
}

// Black king in a corner, two White heavy pieces, a backed White rook diagonally next to the king towards the
// centre and a White bishop or queen behind it on that diagonal.
bool IsCornerBattery(const TChessboard& p)
{
    const uint8_t king = p.BlackKingSquare();
    if (!IsCorner(king) || p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS] < 2)
        return false;
    const int sf = FileOf(king) == 0 ? 1 : -1, sr = RankOf(king) == 0 ? 1 : -1;
    const int rf = FileOf(king) + sf, rr = RankOf(king) + sr;
    if (p.m_board[Square(rf, rr)] != WR || !IsSquareBackedByWhiteRookOrQueen(p, rf, rr))
        return false;
    for (int f = rf + sf, r = rr + sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t code = p.m_board[Square(f, r)];
        if (code != EMPTY)
            return code == WB || code == WQ;
    }
    return false;
}

// No earlier move of the line (from the parent up, the topmost position's own move not looked at) ended on the
// square: the piece standing there at the start of the line is the listed figure itself.
bool StoodThereFromTheStart(const TChessboard& p, uint8_t square)
{
    for (const TChessboard* at = p.m_pParent; at != nullptr && at->m_pParent != nullptr; at = at->m_pParent)
        if (at->m_lastMove.to == square)
            return false;
    return true;
}

// Not yet complete: the register-backed short mate probes (which share their answers through the temporary
// register) are not built; they answer undecided, so a figure they would judge is neither cut nor accepted.
uint8_t RegisterProbeNotYetBuilt(TChessboard& /*copy*/) { return PROBE_UNDECIDED; }

// Not yet complete: these excuses of the tolerant form need tests that are not built yet (White regaining the
// piece with a promotion, White's mating capture on the square); until they come the excuse is not given.
bool CanWhiteRegainAndPromote(const TChessboard& /*position*/, uint8_t /*square*/) { return false; }
bool HasWhiteMatingCaptureOnSquare(const TChessboard& /*position*/, uint8_t /*square*/) { return false; }

// Not yet complete: the count of White queens bearing on the Black king is not built; it answers "two or more",
// so the heavy figures' last verdict rests on White's real mate in three.
uint8_t CountWhiteQueensBearingOnBlackKing(const TChessboard& /*position*/) { return 2; }

// Not yet complete: the test whether a Black officer has a useful move is not built; until it is, no officer
// counts as mobile, so White's fifth-rank pawn alone never cuts the position.
int HasMobileBlackOfficer(const TChessboard& /*position*/) { return 0; }

enum class TFigure : uint8_t { Next, Accept, Cut };

enum class TProbe : uint8_t { Plain, Forcing, Check };

// The figure being judged and what the filters found out about it.
struct TUnblockFigure {
    TChessboard& p;
    TChessboard& parent;
    TMove* move;
    bool& undecided;
    uint8_t t;            // the figure's square now (the move's destination)
    int index;            // its entry in the figure list
    int balance;          // White's officers won minus Black's since the start (m)
    bool tookOfficer;     // the move took a White officer, not excused (c)
};

// Another listed figure (not `index`) still followed and more than one step from its activation square.
bool IsAnotherFigureAway(const TChessboard& p, int index)
{
    const TSearchState& state = p.m_pSearchContext->m_state;
    if (state.m_byTrackedPieceCount <= 1)
        return false;
    for (int i = 0; i < std::min<int>(state.m_byTrackedPieceCount, 8); ++i)
        if (i != index && p.m_byMovedBlackPieces[i] != FREE_ENTRY
            && KingDistance(p.m_byMovedBlackPieces[i], state.m_byTrackedPieceRootSquares[i]) > 1)
            return true;
    return false;
}

// The short mate probes: 1 mate, 0 none, 2 undecided. Beyond their depth they run on a copy in the child slot cut
// to three (five for the check probe) plies with the position's parent as its parent: by the plain search when
// another figure is away or at most 7 plies are left, else by the register-backed probe.
uint8_t RunProbe(TChessboard& p, TProbe kind, bool anotherAway)
{
    const int plies = p.m_wPliesLeft;
    const int depth = kind == TProbe::Check ? 5 : 3;
    auto plain = [kind](TChessboard& at) -> uint8_t {
        if (kind == TProbe::Plain)
            return HasWhiteMateInTwo(at) ? 1 : 0;
        if (kind == TProbe::Forcing)
            return HasWhiteForcingCheckMateInTwo(at) ? 1 : 0;
        return HasWhiteMateInThreeByCheck(at) ? 1 : 0;
    };
    if (plies <= 1)
        return HasWhiteMateInOne(p) ? 1 : 0;
    if (plies <= depth)
        return plain(p);
    TChessboard& copy = *ChildSlot(p);
    copy = p;
    copy.m_wPliesLeft = static_cast<uint16_t>(depth);
    if (anotherAway || plies <= 7)
        return plain(copy);
    return RegisterProbeNotYetBuilt(copy);
}

// Fallback T: White mates by quiet threats, else the figure is cut.
TFigure Threats(TUnblockFigure& u) { return HasWhiteMateByThreats(u.p) ? TFigure::Next : TFigure::Cut; }

// Fallback RT. Not yet complete: the search context keeps no list of analysis squares yet, so the rescue by the
// figure's root square (which ends in a FindForcedMate sub-search) never applies and RT is the threat fallback.
TFigure RootSquareThenThreats(TUnblockFigure& u) { return Threats(u); }

// "Accept unless undecided": 2 sets the flag (next figure), 1 accepts at once unless the flag is set, 0 falls back.
template <typename Fallback>
TFigure AcceptUnlessUndecided(TUnblockFigure& u, uint8_t answer, Fallback fallback)
{
    if (answer == PROBE_UNDECIDED) {
        u.undecided = true;
        return TFigure::Next;
    }
    if (answer != 0)
        return u.undecided ? TFigure::Next : TFigure::Accept;
    return fallback(u);
}

// "Next on success": 2 sets the flag; any mate answer goes on with the next figure; 0 falls back.
template <typename Fallback>
TFigure NextOnSuccess(TUnblockFigure& u, uint8_t answer, Fallback fallback)
{
    if (answer == PROBE_UNDECIDED)
        u.undecided = true;
    return answer != 0 ? TFigure::Next : fallback(u);
}

bool HasMatingNet(const TChessboard& p, int e)
{
    return e == 0 && CountWhitePiecesAroundBlackKing(p) >= 2 && CountWhitePiecesNearBlackKing(p) >= 3;
}

int SettledBalance(TUnblockFigure& u)
{
    if ((u.balance == 0 || u.balance == 1) && IsPromotionInSight(u.p))
        return u.balance + 1;
    return u.balance;
}

// ---- Heavy figures (rook or queen) ----

TFigure HeavyForcing(TUnblockFigure& u)
{
    if (HasWhiteMateByChecksWithSacrificeStep(u.p, 7))
        return TFigure::Next;
    return AcceptUnlessUndecided(u, RunProbe(u.p, TProbe::Forcing, IsAnotherFigureAway(u.p, u.index)), Threats);
}

TFigure JudgeHeavy(TUnblockFigure& u)
{
    TChessboard& p = u.p;
    const uint8_t t = u.t;
    const uint8_t taken = u.parent.m_board[t];
    const uint8_t activation = p.m_pSearchContext->m_state.m_byTrackedPieceRootSquares[u.index];
    if (IsCorner(t) && !IsOfficerCode(taken))
        return TFigure::Next;
    if (KingDistance(t, activation) <= 1)
        return TFigure::Next;
    // Not yet complete: the filter by the analysis squares (the figure near its square two plies back) needs the
    // list of analysis squares, which the search context does not keep yet; it never lets a figure go.
    if (IsCornerBattery(p))
        return TFigure::Next;
    if (!IsOfficerCode(taken) && CanWhiteWinFigure(p, t)) {
        if (u.move != nullptr)
            u.move->kind |= MOVE_MARK_NODE_FILTER;
        return TFigure::Next;
    }
    const int s = SettledBalance(u);
    if (s <= 0)
        return HeavyForcing(u);
    const int e = CountBlackOfficersNearBlackKingExceptAttacked(p, t);
    if (s == 1 && FlightsKingLifted(p) >= 2)
        return HeavyForcing(u);
    if (s >= 2 && (p.m_dwSpecialHeuristics & SH_SEASNAKE)) {
        if (u.move != nullptr)
            u.move->kind |= MOVE_MARK_NODE_FILTER;
        return TFigure::Next;
    }
    if (HasMatingNet(p, e) || HasWhiteMateByChecksStep(p, 7))
        return TFigure::Next;
    const uint8_t answer = RunProbe(p, TProbe::Plain, IsAnotherFigureAway(p, u.index));
    return AcceptUnlessUndecided(u, answer, [](TUnblockFigure& w) {
        TChessboard& q = w.p;
        if (q.m_wPliesLeft < 5 || q.m_byPieceCount[PC_WHITE_QUEENS] < 2 || CountWhiteQueensBearingOnBlackKing(q) < 2
            || !HasWhiteMateInThree(q))
            return TFigure::Cut;
        return TFigure::Next;
    });
}

// ---- Light figures (bishop, knight or pawn) ----

// The check probe when White has four or more pieces on the king's zone and Black few other officers, else the
// plain probe.
uint8_t LightProbe(TUnblockFigure& u)
{
    const TChessboard& p = u.p;
    const TSearchState& state = p.m_pSearchContext->m_state;
    const int a = (KingDistance(p.WhiteKingSquare(), p.BlackKingSquare()) <= 3 ? 1 : 0) + CountWhiteAttackersOfBlackKingZone(p);
    const int o = Officers(p, true) - state.m_byTrackedPieceCount;
    return RunProbe(u.p, a >= 4 && o <= 1 ? TProbe::Check : TProbe::Plain, IsAnotherFigureAway(p, u.index));
}

TFigure LightL4(TUnblockFigure& u)
{
    if (HasWhiteMateByChecksStep(u.p, 7))
        return TFigure::Next;
    return AcceptUnlessUndecided(u, RunProbe(u.p, TProbe::Forcing, IsAnotherFigureAway(u.p, u.index)), RootSquareThenThreats);
}

// White's previous move (the one that led to the parent) was a capture and not a pass.
bool WasWhiteCapture(const TChessboard& parent)
{
    const TMove& m = parent.m_lastMove;
    return parent.m_pParent != nullptr && m.from != m.to && m.to < 64 && parent.m_pParent->m_board[m.to] != EMPTY;
}

TFigure JudgeLight(TUnblockFigure& u, bool bishopGuard)
{
    TChessboard& p = u.p;
    const TSearchState& state = p.m_pSearchContext->m_state;
    const uint8_t t = u.t;
    const uint32_t mask = p.m_dwSpecialHeuristics;
    if (p.m_board[t] == BP && bishopGuard)
        return TFigure::Next;
    bool c = IsOfficerCode(u.parent.m_board[t]);
    if ((mask & SH_KEEPKINGONTHEEDGE) && state.m_bKeepKingOnEdgeStrict) {
        const int heavy = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS];
        if (heavy > CountTrackedBlackHeavyPieces(p))
            return TFigure::Next;
        if (WasWhiteCapture(u.parent)) {
            const uint8_t takenByWhite = u.parent.m_pParent->m_board[u.parent.m_lastMove.to];
            if (takenByWhite == BR || takenByWhite == BQ)
                return TFigure::Next;
        }
    }
    if (c && (CanWhiteRegainAndPromote(p, t) || IsOnlyLegalBlackMove(*p.m_pParent, p.m_lastMove)))
        c = false;
    if (!c && IsEdgeSquare(t) && (mask & SH_SWEEPINGWHITEROOK) == 0)
        return TFigure::Next;
    if (KingDistance(t, state.m_byTrackedPieceRootSquares[u.index]) <= 1)
        return TFigure::Next;
    if ((mask & SH_KEYWHITEFIGURE) && p.m_chWhiteKingChecker < 0 && FindKeyWhiteFigure(p).m_bySquare < 64) {
        // Not yet complete: the test whether the figure was the only guard of the key square's piece and now
        // stands between the key White figure and its king is not built; the figure is let go.
        return TFigure::Next;
    }
    const bool blackKingOnEdge = (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
    if (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && blackKingOnEdge && Officers(p, false) >= 2 && u.balance > 0
        && p.m_byPieceCount[PC_BLACK_QUEENS] - CountBlockedTrackedBlackQueens(p) + p.m_byPieceCount[PC_BLACK_ROOKS]
               == CountBlockedTrackedBlackRooks(p)) {
        // The heavy Black pieces are all shut in: the figure is no longer followed on this line.
        if (!WasWhiteCapture(u.parent))
            u.parent.m_byMovedBlackPieces[u.index] = FREE_ENTRY;
        return TFigure::Next;
    }
    const bool wins = CanWhiteWinFigure(p, t);
    if (wins && !c) {
        if (u.move != nullptr)
            u.move->kind |= MOVE_MARK_NODE_FILTER;
        return TFigure::Next;
    }
    if (wins && c && p.m_wPliesLeft > 1 && HasWhiteMatingCaptureOnSquare(p, t))
        return TFigure::Next;
    if (IsCornerBattery(p))
        return TFigure::Next;

    // The verdicts.
    const int s = SettledBalance(u);
    const int e = s > 0 ? CountBlackOfficersNearBlackKingExceptAttacked(p, t) : -1;
    if (s >= 2 && (mask & SH_SEASNAKE))
        return TFigure::Next;
    const int flights = FlightsKingLifted(p);
    if (s - e >= 1 && s - flights - e >= 1) { // L1
        if (HasMatingNet(p, e))
            return TFigure::Next;
        if (HasWhiteMateByChecksStep(p, 7))
            return u.undecided ? TFigure::Next : TFigure::Accept;
        return AcceptUnlessUndecided(u, LightProbe(u), RootSquareThenThreats);
    }
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0) { // L3
        if (blackKingOnEdge && WasWhiteCapture(u.parent)) {
            if (HasWhiteMateByChecksStep(p, 7))
                return TFigure::Next;
            return AcceptUnlessUndecided(u, RunProbe(p, TProbe::Plain, IsAnotherFigureAway(p, u.index)), RootSquareThenThreats);
        }
        return LightL4(u);
    }
    if (s > 0 && Officers(p, false) >= 2) { // L2
        const uint8_t king = p.BlackKingSquare();
        p.m_board[king] = EMPTY;
        int inner = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int nf = FileOf(king) + df, nr = RankOf(king) + dr;
                if ((df != 0 || dr != 0) && nf >= 1 && nf <= 6 && nr >= 1 && nr <= 6
                    && (p.m_board[Square(nf, nr)] & BLACK) == 0 && !p.IsSquareAttackedByWhite(nf, nr))
                    ++inner;
            }
        p.m_board[king] = BK;
        if (inner <= 1 && (p.m_wPliesLeft <= 1 || HasWhiteSafeCheck(p)))
            return TFigure::Next;
    }
    if (!blackKingOnEdge || c)
        return LightL4(u);
    if (HasWhiteMateByChecksStep(p, 7))
        return TFigure::Next;
    return NextOnSuccess(u, LightProbe(u), RootSquareThenThreats);
}

// The strict form: a listed figure that leaves its activation square (and had not arrived there during the line)
// is cut unless White mates by checks (accepted) or wins it at once.
TFigure JudgeStrict(TChessboard& p, uint8_t activation)
{
    const uint8_t t = p.m_lastMove.to;
    if (p.m_lastMove.from != activation || !StoodThereFromTheStart(p, activation))
        return TFigure::Next;
    if (HasWhiteMateByChecksStep(p, 7))
        return TFigure::Accept;
    const int f = FileOf(t), r = RankOf(t);
    if (IsOfficerCode(p.m_pParent->m_board[t]) || p.IsSquareAttackedByBlack(f, r) || !p.IsSquareAttackedByWhite(f, r))
        return TFigure::Cut;
    return TFigure::Next;
}

} // namespace

TCutStepResult CutStepFigureUnblock(TChessboard& position, TMove* move, bool& undecided)
{
    TChessboard& p = position;
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || p.m_pSearchContext == nullptr
        || p.m_pParent == nullptr || !p.IsWhiteToMove() || p.m_lastMove.to > 63 || p.m_lastMove.from > 63)
        return CutStepPass();
    const TSearchState& state = p.m_pSearchContext->m_state;
    const TCutStepResult cut = CutStepCut(SH_DONTLETFIGUREUNBLOCK);
    const int blackOfficers = Officers(p, true);
    const bool fewFlights = state.m_bKeepWhiteBishop != 0 && FlightsKingLifted(p) <= 1;
    if (fewFlights && blackOfficers <= 1)
        return CutStepPass();
    const bool bishopGuard = fewFlights && p.m_byPieceCount[PC_BLACK_PAWNS] <= 4;
    if (Officers(p, false) == 0) {
        const int s = static_cast<int8_t>(FindLastWhitePawnSquare(p));
        if (s < 32 || (s < 40 && HasMobileBlackOfficer(p) > 0))
            return cut;
    }
    const int count = std::min<int>(state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < count; ++i) {
        TFigure verdict = TFigure::Next;
        if (state.m_bBlockedFigureSetting == 0) {
            verdict = JudgeStrict(p, state.m_byTrackedPieceRootSquares[i]);
        } else if (p.m_byMovedBlackPieces[i] != FREE_ENTRY && p.m_byMovedBlackPieces[i] == p.m_lastMove.to) {
            const TChessboard* start = &p;
            while (start->m_pParent != nullptr)
                start = start->m_pParent;
            const int balance = (Officers(*start, true) - Officers(*start, false)) + Officers(p, false) - blackOfficers;
            TUnblockFigure u{p, *p.m_pParent, move, undecided, p.m_lastMove.to, i, static_cast<int8_t>(balance), false};
            verdict = (p.m_board[u.t] & KIND_ROOK) != 0 ? JudgeHeavy(u) : JudgeLight(u, bishopGuard);
        }
        if (verdict == TFigure::Cut)
            return cut;
        if (verdict == TFigure::Accept)
            return CutStepAccept();
    }
    return CutStepPass();
}

bool IsOnlyLegalBlackMove(const TChessboard& position, const TMove& move)
{
    const TChessboard& p = position;
    if (p.m_chBlackKingChecker >= 0)
        return false;
    auto other = [&](uint8_t from, uint8_t to) { return from != move.from || to != move.to; };
    const uint8_t king = p.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) == 0
                && !p.IsSquareAttackedByWhite(f, r) && other(king, Square(f, r)))
                return false;
        }
    // Every other Black move the pin rule allows; quiet moves of line pieces are not looked at.
    TMove moves[32];
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & BLACK) == 0 || code == BK)
            continue;
        const uint8_t n = FilterLegalBlackMoves(p, moves, p.GenerateBlackPieceMoves(s, moves));
        for (uint8_t i = 0; i < n; ++i) {
            const bool linePiece = (code & (KIND_BISHOP | KIND_ROOK)) != 0 && code != BN;
            if (linePiece && p.m_board[moves[i].to] == EMPTY)
                continue;
            if (other(moves[i].from, moves[i].to))
                return false;
        }
    }
    return true;
}

bool HasWhiteMateByThreats(TChessboard& position)
{
    TChessboard& x = position;
    if (x.m_wPliesLeft <= 1 || x.m_pSearchContext == nullptr)
        return false;
    TMove moves[248];
    int n = 0;
    if (x.m_chWhiteKingChecker >= 0)
        n = x.GenerateWhiteEvasions(moves);
    else
        for (uint8_t s = 0; s < 64 && n < 248 - 32; ++s)
            if (x.m_board[s] & WHITE)
                n += x.GenerateWhitePieceMoves(s, moves + n);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(x);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker >= 0
            || child.HasBlackKingFlightSquare(child.m_byBlackKingFile, child.m_byBlackKingRank))
            continue;
        bool heavyMobile = false;
        for (int s = 0; s < 64 && !heavyMobile; ++s)
            if ((child.m_board[s] == BR || child.m_board[s] == BQ) && CanBlackPieceMoveLegally(child, s & 7, s >> 3))
                heavyMobile = true;
        if (heavyMobile || !ThreatensMateInOne(child))
            continue;
        TMove reply{};
        const uint8_t escape = FindOnlyEscapingBlackReply(child, &reply);
        if (escape == 2)
            return true;
        if (escape != 1 || x.m_board[reply.to] != EMPTY)
            continue;
        TChessboard& after = CopyToChildSlot(child);
        if (after.MakeBlackMove(&reply, false) != 0 && HasWhiteMateByThreats(after))
            return true;
    }
    return false;
}

uint8_t CountWhiteAttackersOfBlackKingZone(const TChessboard& position)
{
    uint64_t seen = 0;
    const uint8_t king = position.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            uint8_t attackers[40];
            const uint8_t count = position.CollectLegalWhiteAttackers(f, r, attackers);
            for (uint8_t i = 0; i < count; ++i) {
                const uint8_t s = attackers[i] & 63;
                if (position.m_board[s] != WK)
                    seen |= uint64_t{1} << s;
            }
        }
    return static_cast<uint8_t>(__builtin_popcountll(seen));
}

uint8_t CountBlackOfficersNearBlackKingExceptAttacked(const TChessboard& position, uint8_t square)
{
    const uint8_t king = position.BlackKingSquare();
    uint8_t n = 0;
    for (int f = FileOf(king) - 2; f <= FileOf(king) + 2; ++f)
        for (int r = RankOf(king) - 2; r <= RankOf(king) + 2; ++r) {
            if (!IsOnBoard(f, r))
                continue;
            const uint8_t code = position.m_board[Square(f, r)];
            if ((code & BLACK) == 0 || !IsOfficerCode(code))
                continue;
            if (square < 64 && Square(f, r) == square && position.IsSquareAttackedByWhite(f, r))
                continue;
            ++n;
        }
    return n;
}
