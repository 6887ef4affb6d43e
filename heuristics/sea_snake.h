// The sea-snake heuristic: a Black pendulum piece swings between two squares while the White king walks to an
// approach square and loses a tempo on a triangle of squares. Its record, the small shared tests, the White
// king's routes and walks over a position analysis, the per-square king tests and the deep short-mate tests
// behind them, the square-map builders of the position analysis cache, the detection at the root and the
// candidate builder of a node.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "register/position_analysis_cache.h"
#include "search/search_support.h"

// ---- The record and the thread's lists ----

// One record serves the analysis, the detection and the candidate builder. Its first 31 bytes are the squares
// the position analysis cache keys and extends with (TSeaSnakeSquares: pendulum square 2 = the key square,
// pendulum square 1, the approach square, the turn-back square, the pendulum piece's code, the quicker-mate flag,
// the list flag and the list of further squares of the pendulum piece, which is also the bishop route); the rest
// belongs to the route check, the flanking-pawns test and the return stage of the builder.
struct TSeaSnakeRecord {
    TSeaSnakeSquares m_squares;        // bytes 0-30
    uint8_t m_byBlackRookSquare = 255; // 31: the pinned Black rook the king's route goes for; 255 none
    uint8_t m_byRunnerSquare = 255;    // 32: the White runner (bishop) of the route check; 255 none
    uint8_t m_bFlankingPawnsTest = 0;  // 33: the flanking White pawns are free
    uint8_t m_byDepthAllowance = 0;    // 34: widens the builder's full-width bound; switches the return stages
    uint8_t m_byReturnSquare = 255;    // 35: the square of the return stage; 255 none
    uint8_t m_byReturnPiece = 0;       // 36: the piece code the return stage expects

    // The empty values: every square 255, flags and counts 0.
    void Reset() { *this = TSeaSnakeRecord{}; }
    bool Found() const { return m_squares.m_byFirst < 64; }
};
static_assert(sizeof(TSeaSnakeSquares) == 31, "the cache's squares are the record's first 31 bytes");
static_assert(sizeof(TSeaSnakeRecord) == 37, "the sea-snake record is a 37-byte block");

// The thread's sea-snake lists that the per-square tests and the candidate builder read.
struct TSeaSnakeLists {
    uint8_t m_byAnalysisKind = 0;        // 0, 1, 2: widens the full-width bound; selects the square-map builder
    TSquareList m_captureOrigins{};      // Black moves from these squares are answered by captures only
    TSquareList m_unblockedSquares{};
    TSquareList m_trackedWhitePawns{};
    TSquareList64 m_frozenBlackSquares{};
    TSquareList m_jammedBishopPawns{};   // Black pawns beside jammed Black bishops
    TSquareList64 m_pawnSquares{};       // the sea-snake pawn list of the king march
    uint8_t m_bRouteAccepted = 0;        // the march may follow its route with pawns marked open
    TSquareList m_watchedSquares{};      // White pieces whose captures of the pendulum piece are doubtful
    TSquareList m_leverSquares{};        // squares White pawns do not push to
    TSquareList m_captureTargetSquares{}; // Black pawns White's pawn captures should leave alone
    uint8_t m_bPendulumCheckSeen = 0;    // a pawn move was found to let the pendulum piece check
};

// The thread's record and lists, handed to the routines that read them.
struct TSeaSnakeData {
    TSeaSnakeRecord m_record;
    TSeaSnakeLists m_lists;
};

// ---- Shared small tests ----

// The position with White (Black) to move: itself, or the copy in the next slot after the other side's pass (no
// Black pass while Black is in check); null without a context or when the pass is refused.
template <bool White>
TChessboard* PositionWithSideToMove(TChessboard& p)
{
    if (p.IsWhiteToMove() == White)
        return &p;
    if (p.m_pSearchContext == nullptr)
        return nullptr;
    TChessboard& passed = CopyToChildSlot(p);
    const bool made = White ? passed.MakeNullMoveAtBlackKing() : passed.MakeNullMoveAtWhiteKing();
    return made ? &passed : nullptr;
}
// After a pass of White (Black) made while its king was in check: the checker's square, else 255.
template <bool WhitePassed>
uint8_t CheckerBeforePass(const TChessboard& p)
{
    const TChessboard* parent = p.m_pParent;
    if (p.m_lastMove.from != p.m_lastMove.to || parent == nullptr)
        return 255;
    const int8_t checker = WhitePassed ? parent->m_chWhiteKingChecker : parent->m_chBlackKingChecker;
    return checker >= 0 && checker < 64 ? static_cast<uint8_t>(checker) : 255;
}

// Adds the square to a 23-square list unless it is there or the list is full.
inline void AddSquareBounded(TSquareList& list, uint8_t square)
{
    if (list.Contains(square) || list.m_byCount < 23)
        list.AddUnique(square);
}

// The Black piece on the square has a neighbouring square it moves to (a knight: a jump square) that is empty or
// holds a White piece. Pins and White's attacks are not looked at.
bool HasBlackPieceFreeNeighbourSquare(const TChessboard& position, uint8_t square);
// Black is stalemated with the piece on the square lifted off (White to move: after a White pass; never while
// White is in check). The board is as it was afterwards.
bool IsBlackStalematedWithoutPiece(TChessboard& position, uint8_t square);
// White has only king and pawns, the Black king stands on the 8th rank off the rook files, White pawns stand on
// both files beside it on the 6th rank, and the four squares above them are empty and not attacked by Black
// pieces other than the king.
bool AreFlankingWhitePawnsFree(const TChessboard& position);
// The Black pawns next to a Black bishop whose four diagonal neighbours all hold Black pieces (emptied first).
void CollectBlackPawnsBesideJammedBishops(const TChessboard& position, TSquareList& out);
// The Black king, lifted off its square, has a neighbour without a Black piece that White does not attack.
bool HasBlackKingFlightWithKingLifted(const TChessboard& position);
// After White's capture (the piece taken in `victim`, the capturer on `to`): worth examining when Black is in check,
// or it took an officer with a capturer neither loose next to the Black king nor takeable by a Black piece.
bool IsWhiteCaptureWorthExamining(const TChessboard& after, uint8_t victim, uint8_t to);
// Each White capture (pieces a1 to h8) that the move maker accepts and that is worth examining, made in the next
// slot: visit(capture, victim, after) answers true to stop, and then so does this.
template <class Visit>
bool ForEachExaminedWhiteCapture(TChessboard& p, Visit visit)
{
    TMove captures[32];
    for (uint8_t s = 0; s < 64; ++s) {
        if (!(p.m_board[s] & WHITE))
            continue;
        const uint8_t n = p.GenerateWhitePieceCaptures(s, captures);
        for (int c = 0; c < n; ++c) {
            TMove capture = captures[c];
            const uint8_t victim = p.m_board[capture.to];
            TChessboard& after = CopyToChildSlot(p);
            if (after.MakeWhiteMove(&capture) == 0 || !IsWhiteCaptureWorthExamining(after, victim, capture.to))
                continue;
            if (visit(captures[c], victim, after))
                return true;
        }
    }
    return false;
}

// ---- The White king's routes over a position analysis ----

// The shortest route of the White king from one square to another over the squares the ratings allow (above 0;
// -1 only when no Black pawn attacks the square from a square off the route), never stepping next to its own
// earlier squares, at most plies left / 2 + 1 squares and fewer than `bound` (255: no bound). The squares are
// written to route[depth..]; the answer is depth + the number of squares from `from` to `to`, -1 when none.
int8_t FindKingPath(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                    const int8_t* ratings, uint8_t* route, int depth, uint8_t bound);
// The shortest route from (fromFile, fromRank) to (toFile, toRank): route[0] is the start; the answer is the number
// of squares (1 when from = to), -1 when there is none or a stop (or a postponement below its plies) is pending.
// A route of three squares or more takes as its second square one after which Black has no checking move, when
// another second square exists. The position is as it was afterwards.
int8_t FindShortestKingRoute(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* ratings, uint8_t* route);
// The Black pawns among the squares (and next to them) with a non-zero rating whose file is open downwards (only
// Black pawns, then an empty square or the White king): added to out; true when out is not empty.
bool ListMarkedBlackPawnsOpenBelow(const TChessboard& position, int count, const uint8_t* squares,
                                   const int8_t* ratings, TSquareList& out);
// A walk of `length` steps from the square over the record's usable squares (none in `visited`), its last step
// to a triangle square: the square where the walk ends and its first step (when firstStep is given), 255 when
// none or on a stop. `excluded` is never the target of the last step (a diagonal step's companion may be it).
uint8_t FindKingWalkStep(const TChessboard& position, int length, uint8_t from, const TPositionAnalysisRecord& record,
                         const TSquareList64& visited, uint8_t excluded, uint8_t* firstStep);

// ---- The White king's square tests and the deep short-mate tests behind them ----

// The mate test on the position when it has at most n plies left, else on a copy in the next slot cut to n plies;
// with one ply left a mate in one.
bool HasWhiteMateWithinPlies(TChessboard& position, int n, bool (*test)(TChessboard&));

// The deep tests and escape tests differ in their probes and in the king test they fall back on.
enum class TSeaSnakeDeep : uint8_t {
    Deep,         // 9-ply probe, captures, king test 4 after a pawn check, deep escape test
    Deep2,        // the same with king test 1
    Deep0,        // as Deep, and a mate in four for the filter after White took an officer
    WithRegister, // 9-ply probe, no capture stage, the plain escape test
    Quick,        // mate-in-two probe, no capture stage, the quick escape test
};

// The White king on (file, rank) wins against every Black reply (instances 0 to 4 differ in the deep tests
// they call): 1, else 0. White to move: answered after a White pass. The square must be empty, hold the White
// king, a Black pawn, or the pendulum piece on pendulum square 1; a square attacked by Black is 0, and the
// pawn flag (when given) then tells whether it is good once the attacking Black pawns are taken by the king.
// Winning White king moves of the deep tests are added to kingSquares (when given). The position is as it was.
template <int Instance>
uint8_t TestWhiteKingOnSquare(TChessboard& position, int file, int rank, const TSeaSnakeData& data,
                              TSquareList* kingSquares, uint8_t* pawnFlag);
// The inner analysis: the king put on the square, every Black reply (but the pendulum piece's, the king's while
// the flanking pawns are free, and most pawn moves) answered by a mate in one or the instance's deep test.
template <int Instance>
uint8_t AnalyseWhiteKingOnSquare(TChessboard& position, int file, int rank, const TSeaSnakeData& data,
                                 TSquareList* kingSquares);
// White to move after Black's reply `excluded`: White still forces a short mate (1), else 0.
template <TSeaSnakeDeep Kind>
uint8_t TryWhiteShortMateMoves(TChessboard& position, TMove excluded, TSquareList* kingSquares,
                               const TSeaSnakeData& data);
// Black to move: a reply (not the plain take-back of `excluded`) that White answers with no short mate.
template <TSeaSnakeDeep Kind>
bool HasBlackEscapeReply(TChessboard& position, TMove excluded);
// After the move (either side to move), some Black officer has a legal move (after a White pass, or after the
// White pawn's capture of a checking Black pawn): 1, else 0; 0 when the move is refused, 1 when it ends the hope
// of a mate.
uint8_t CanBlackOfficerMoveAfter(TChessboard& position, TMove move);
// Some Black knight, bishop, rook or queen has a legal move.
bool BlackOfficerHasLegalMove(const TChessboard& position);

extern template uint8_t TestWhiteKingOnSquare<0>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
extern template uint8_t TestWhiteKingOnSquare<1>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
extern template uint8_t TestWhiteKingOnSquare<2>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
extern template uint8_t TestWhiteKingOnSquare<3>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
extern template uint8_t TestWhiteKingOnSquare<4>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);

// ---- The square maps of the position analysis cache ----

// The White king's square map of one build and the route from the turn-back square to the approach square.
struct TWhiteKingSquareMap {
    int8_t m_chMap[64];        // 1 the king wins there, 0 not, -1 only after taking the attacking Black pawns
    uint8_t m_byRoute[64];     // the route from the turn-back square to the approach square
    uint8_t m_byRouteLength = 255;
    uint8_t m_bySquareCount = 0;
    uint8_t m_bySquares[8] = {};
};

// The square map built with the king test of the instance (1, 2 or 3) over every square but the pendulum and
// approach squares (approach 1, pendulum squares 0), stored in the problem's position analysis cache (when the
// position has a problem); the turn-back square is then the end of the shortest walk from the approach square
// to a triangle square (255 when none). `ratings` receives the map; the cache's square map stays empty.
template <int Instance>
void BuildWhiteKingSquareMapBySearch(TChessboard& position, TSeaSnakeSquares& squares, int8_t* ratings,
                                     TSquareMoveMap& squareMap);
// RateKingRoute by FindShortestKingRoute on a copy of the position.
int8_t RateKingRouteBySearch(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* ratings, const TSquareMoveMap& squareMap, uint8_t* next);
// Installs the two above as the position analysis cache's steps (done once at start-up by this library).
void InstallSeaSnakeAnalysisSteps();
// The approach square of the White king: a reachable neighbour of a pendulum square from which the king holds
// the pendulum piece (the nearest to the king), else a square next to a Black piece beside the Black king that
// White attacks; 255 when none.
uint8_t FindApproachSquare(TChessboard& position, uint8_t second, uint8_t first, const TSeaSnakeRecord& record);
// Completes the record for the king's march (pendulum square 1, the approach square, the turn-back square, the
// map and the route); the record's pendulum square 2 is 255 afterwards when no march was found.
TWhiteKingSquareMap AnalyseWhiteKingMarch(TChessboard& position, TSeaSnakeRecord& record, const TSquareList& squares);

extern template void BuildWhiteKingSquareMapBySearch<1>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);
extern template void BuildWhiteKingSquareMapBySearch<2>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);
extern template void BuildWhiteKingSquareMapBySearch<3>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);

// ---- Mobility counts of Black's and White's pieces ----
// The Black counters answer for Black to move; with White to move they count after a White pass, and after a pass
// made while White was in check the Black checking piece counts at once (it could take the king).

// Black pieces other than pawns (the king included) with a legal move that leaves White without a mate in one
// (or ends White's hope of a mate): 0, 1 or 2 (stops at 2).
uint8_t CountBlackPiecesWithSafeLegalMove(TChessboard& position);
// Black knights, bishops, rooks and queens with a legal move: 0, 1 or 2 (stops at 2). The Noted form writes each
// counted piece's square to *noted; FindMobileBlackOfficer stops at the first (0 or 1).
uint8_t CountMobileBlackOfficers(TChessboard& position);
uint8_t CountMobileBlackOfficersNoted(TChessboard& position, uint8_t* noted);
uint8_t FindMobileBlackOfficer(TChessboard& position, uint8_t* noted);
// The safe moves of the Black piece on the square (a legal move after which the piece cannot be won, and White
// has no mate in one, or after which White can no longer mate). White to move and in check: 1 when no legal
// evasion lands on the square or leaves the piece there without a safe move, else 0.
uint8_t CountSafeMovesOfBlackPiece(TChessboard& position, uint8_t square);
// A move of the Black piece on the square (with capturesOnly: a capture or en passant) that Black can make and
// after which White has no mate in one, or can no longer mate.
bool HasBlackPieceMoveAvoidingMateInOne(TChessboard& position, uint8_t square, bool capturesOnly);
// The Black piece on (file, rank) can move: the king has a flight square, a pawn can push or take (pins
// respected), a knight can jump, a line piece has a first step followed by a second step.
bool IsBlackPieceMobile(const TChessboard& position, int file, int rank);

// ---- Zugzwang entry, the exposed White king and the triangle square ----

// Black is almost out of moves: more than 14 plies left, a knight, bishop or pawn on the board, the White king
// has a flight square, the Black king's flights lead nowhere, no Black pawn runs, one or two Black officers can
// move (a single one with at most two safe moves), the White king is not exposed to checks, and fewer than four
// Black officers have a safe move.
bool IsBlackCloseToZugzwang(TChessboard& position);
// The position's gate of the sea-snake analysis: as above, but a single mobile Black officer must have more than
// two safe moves.
bool IsSeaSnakeCandidate(TChessboard& position);
// White to move: in check or facing a dangerous check, no White king move escapes every dangerous check. Black
// to move (not in check): the same after a Black pass, false when White then is neither in check nor faces one.
bool IsWhiteKingExposedToChecks(TChessboard& position);
// With the kings at most 3 apart: an empty square not attacked by Black, 4 or more from the Black king, with two
// adjacent unattacked neighbours; one that no Black piece can reach first, else the first found; 255 none.
uint8_t FindWhiteKingTriangleSquare(TChessboard& position);

// ---- Detection at the root ----

// One step of the White king's route: its square and the runner's squares that keep the net closed there.
struct TSeaSnakeRouteStep {
    uint8_t m_byKingSquare = 255;
    TSquareList m_runners{};
};

// What the detection keeps for the search that follows (the search context's and the problem's share).
struct TSeaSnakeDetection {
    TSeaSnakeData m_data;                       // the accepted record and the thread's lists
    std::vector<TSeaSnakeRouteStep> m_route;    // the analysis vector of the accepted finding
    std::vector<TMove> m_onlyAfter;             // White's first moves after which the heuristic applies
    std::map<uint8_t, TSquareList> m_pieceMap;  // the White pieces the analysis follows
    TSquareList64 m_squares{};                  // the analysis's square list

    // The king's march data of the last finding without a runner, and whether its analysis cleared the key
    // square (no sea snake).
    TWhiteKingSquareMap m_kingMarch{};
    uint8_t m_bNoSeaSnake = 0;
};

// Black to move: with the special heuristics off, some reply ends White's hope of a mate, or checks White with no
// legal evasion left.
bool HasBlackRefutingReply(TChessboard& position);
// The bishop route of the record: from the key square (and pendulum square 1) over the diagonal neighbours the
// bishop may use (no Black piece there, no White pawn taking there, away from the turn-back square unless Black
// covers it without the bishop); stored in the record's list (flag set with more than three squares) unless it
// spreads over three files and three ranks.
void SetSeaSnakeBishopRoute(const TChessboard& position, TSeaSnakeRecord& record);
// Some Black pawn runs down unstopped (CanBlackPawnRunDown, a1 to h8).
bool HasRunningBlackPawn(TChessboard& position);
// The Black pawn on the square: beside another on the 2nd rank with nothing White can take safely, or its file
// down to the 1st rank free of everything but the White king and not covered by White.
bool CanBlackPawnRunDown(TChessboard& position, uint8_t square);
// The sea-snake analysis of one position (White to move): the record (Found() false when nothing was found).
TSeaSnakeRecord AnalyseSeaSnake(TChessboard& position, TSeaSnakeDetection& detection,
                                std::vector<TSeaSnakeRouteStep>& route);
// At least 15 plies left and not only kings, queens and rooks: the first of White's moves (in list order) after
// which, directly or after Black's single defence, the analysis finds the pattern; its record and lists go to
// `detection`, the move to its only-after set. False when nothing was accepted. The mask is as it was.
bool DetectSeaSnake(TChessboard& position, uint8_t count, const TMove* moves, TSeaSnakeDetection& detection);
// White's moves after which Black has exactly one escaping reply and afterwards exactly one Black piece keeps a
// safe legal move; written to out (room for every White move), the count returned.
uint8_t ListWhiteMovesLeavingOneBlackDefence(TChessboard& position, TMove* out);
// The detection after each such key move and Black's escaping reply; on success the key move is the only move
// of the only-after set.
bool DetectSeaSnakeAfterKeyMove(TChessboard& position, TSeaSnakeDetection& detection);

// ---- The candidate builder of a node ----

// The builder's answer: the moves written and whether the node is decided as White's mate.
struct TSeaSnakeCandidates {
    uint8_t m_byCount = 0;
    uint8_t m_bySolved = 0;
};

// White's candidate moves of a node under SH_SEASNAKE (White to move; `out` holds every White move). Near the
// leaves (plies left at most 2 x (depth allowance + analysis kind) + 5) every move, with the sea snake off for
// the generation; a stop or postponement for the thread: nothing; after a Black promotion the stored mate, the
// king's capture of the new piece, nothing (no depth allowance) or the captures of it.
TSeaSnakeCandidates GetWhiteCandidateMoves(TChessboard& node, TSeaSnakeData& data, TMove* out);

// ---- The route check of the analysis ----

// White's material fits the pattern and the White king's route is worked out: every White piece (but those
// with a Black pawn in front, those on the two excluded lists, far or entombed knights) has its duties, or is
// the one runner bishop of the pinned rook's route; White pawns that cannot advance freely and have no part go
// to freePawns. On success the record gets the pinned rook and the runner (255 none) and `route` the king's
// steps. `pieceMap` receives the duty maps.
bool CheckSeaSnakeRoute(TChessboard& position, TSeaSnakeRecord& record, const TSquareList& frozen,
                        const TSquareList& excluded, TSquareList& freePawns, std::map<uint8_t, TSquareList>& pieceMap,
                        std::vector<TSeaSnakeRouteStep>& route);
// The Black rook pinned immobile to its king whose pin holds and which alone bars the White king from the key
// piece: its square, 0 when none (a rook on a1 cannot be reported).
uint8_t FindPinnedRookBarringKing(TChessboard& position, const TSeaSnakeRecord& record);
// The White king reaches the key square k only once the pinned rook r is gone (squares the key piece covers
// from k or from the other square o are avoided).
bool DoesPinnedRookBarWhiteKing(TChessboard& position, uint8_t rook, uint8_t key, uint8_t other);
// The White bishop on `runner` keeps the rook pinned and the Black king without flight while the White king walks
// to the key square: the king's route with the bishop's squares for each step.
bool FindRunnerBishopRoute(TChessboard& position, uint8_t runner, uint8_t rook, const TSeaSnakeRecord& record,
                           std::vector<TSeaSnakeRouteStep>& route);
// The White pawn on the square may advance: a Black piece to take, or no Black pawn in front on its file. *out is
// 1 when a square diagonally in front is next to the Black king and only the White king covers it.
bool IsWhitePawnFreeToAdvance(const TChessboard& position, uint8_t square, uint8_t* out);

// ---- The king march ----

// The White king's next square on the march and whether it is on course: 1 when the march goes on (the next
// square in *outSquare, 255 when no walk length gave one), 0 when the king should head for the route's square
// given (or pendulum square 1 from the approach square). *outFlag is set when a White pawn stands on a listed or
// route square. Without an analysis (or a route): the parity of the king's distance to the approach square.
bool GetSeaSnakeKingStep(TChessboard& position, const TSeaSnakeData& data, const TPositionAnalysisRecord* analysis,
                         int square, uint8_t* outFlag, uint8_t* outSquare);
// The current squares of the White pieces the analysis follows (followed from the first ply when the only-after
// set is not empty, else from the root): added to out.
void CollectTrackedSeaSnakePieces(const TChessboard& position, const TSeaSnakeDetection& detection, TSquareList& out);
// A square the Black line piece on the square can go to safely (White attackers not in `ignore`, or none but the
// king without it; or two Black defenders), rank and file lines first; 255 when none.
uint8_t FindSafeSquareForBlackLinePiece(TChessboard& position, uint8_t square, const TSquareList* ignore,
                                        const TSquareList& excluded);
// The empty squares (not on the move's line, not attacked by Black) from which the White king lets the move be
// followed by a mate in two after every reply; the heuristic-parameters word of the work copy.
uint32_t ListWhiteKingSquaresForMove(TChessboard& position, TSquareList64& out, TMove move);
// The square from which the White king supports White's capture of the key piece (on the key square, else on
// pendulum square 1), the nearest to the king; 255 none.
uint8_t FindApproachSquareForKeyPieceCapture(TChessboard& position, const TSeaSnakeRecord& record);
// A square from which the White king adds a second attacker to a weak Black piece beside the boxed Black king;
// 255 none.
uint8_t FindApproachSquareNextToWeakBlackPiece(TChessboard& position);
// After White's move: the White pieces that alone guard squares next to the Black king and the pinners of Black's
// attackers of the move's square go to the list; false when a square is guarded by none or several new pieces.
bool CollectSoleGuardsAfterWhiteMove(TChessboard& position, TSquareList& out, TMove move);

// ---- Mobile Black pieces without pawn pushes, and with safe moves ----
// White to move: counted after a White pass (also in check: the Black checker then counts at once, the others by
// legality alone). Squares go to the list when one is given. A capture is a move onto an occupied square or a
// pawn move that changes file; a push any other pawn move.

// Pawns with a capture (flag 0) or any legal move (flag 1), other pieces with a legal move.
uint8_t CountMobileBlackPiecesNoPawnPushes(TChessboard& position, bool pawnPushes);
uint8_t CountMobileBlackPiecesWithoutPawnPushes(TChessboard& position);
uint8_t ListMobileBlackPiecesWithoutPawnPushes(TChessboard& position, TSquareList* list);
// Pieces with a safe move (the moved piece cannot be taken, no mate in one; a pawn push unless a White pawn takes
// it where two White pieces attack and nothing guards it); no en-prise test.
uint8_t ListBlackPiecesWithSafeMove(TChessboard& position, TSquareList* list);
// The same with the en-prise test, pawns by their safe captures only.
uint8_t ListBlackPiecesWithSafeMoveWithoutPawnPushes(TChessboard& position, uint8_t ignored, TSquareList* list);

// ---- Helpers of the key-piece search ----

// The piece on (a, b) is pinned to the Black king by the White line piece on (c, d): the squares between are
// empty, the Black king is the first piece beyond, and the piece is not a Black piece moving along that line (nor
// a Black pawn that takes the pinner, nor one that can neither push nor take).
bool IsBlackPiecePinnedByWhitePiece(const TChessboard& position, int a, int b, int c, int d);
// The White rook (bishop) on (a, b) is confined to its line towards (c, d): its two neighbours across that line
// hold White pieces or defended Black pieces it does not pin (off the board counts as held for a bishop).
bool IsWhiteLinePieceConfinedToLine(const TChessboard& position, int a, int b, int c, int d);
// Black holds the square against the attackers not yet tied: two Black attackers outside the lists; else the
// first free White attacker (not a sole guard, or a sole guard confined to its line) joins `attackers`: false.
bool IsSquareHeldByBlackAgainstListedAttackers(const TChessboard& position, int a, int b,
                                               const TSquareList& soleGuards, TSquareList& attackers,
                                               const TSquareList& frozen);
// A White pawn on the 7th rank next to the square (on the other colour), free to promote beside it: its square
// when the square is on the 7th or 8th rank; 0 none.
uint8_t FindPromotingWhitePawnNextTo(const TChessboard& position, uint8_t square);
// The Black bishop on (file, rank) reaches at most one square besides its own that White cannot punish (squares
// in `losing` are passed over; the reach list receives its own square and the squares it reaches). False at once
// when White already mates in one or two.
bool IsBlackBishopShutIn(TChessboard& position, int file, int rank, TSquareList& reach, const TSquareList& soleGuards,
                         TSquareList& attackers, const TSquareList& frozen, const TSquareList& losing);

// ---- Frozen Black pieces and the White guards that tie them ----

// Every move of the Black piece on the square loses at once (mate in one, a short mate, or a White capture that
// wins); the White pieces that punish join `tied` (restored when a move is safe), mating captures of the piece go
// to captureMates, mates in front of White pawns to pawnFronts, and *severity is raised to the worst punishment
// (0 mate in one, 1 short mate, 2 winning capture). White to move: after a White pass (in check: false).
bool DoAllMovesOfBlackPieceLose(TChessboard& position, uint8_t square, TSquareList& tied, TSquareList& captureMates,
                                TSquareList& pawnFronts, uint8_t* severity);
// The squares that the piece on `square` and the pieces on `listed` both control, where the piece's side has a
// single attacker, mapped under each listed piece; false when none. A listed piece that attacks the piece itself
// empties the map and answers true.
bool MapJointlyGuardedSquares(const TChessboard& position, uint8_t square, const TSquareList& listed,
                              std::map<uint8_t, TSquareList>& guards);
// The squares the piece on the square controls, pins to its own king respected: added to out.
void CollectSquaresControlledByPiece(const TChessboard& position, uint8_t square, TSquareList64& out);

// ---- Confinement of Black line pieces ----

// The open-square test and the line walk of a Black piece are IsSquareSafeForBlackPiece and
// CanBlackPieceEscapeAlongLines of the position predicates. Their rook forms: the square (file, rank) is open to
// the Black rook from `origin` when no White piece but the king covers it, or Black holds it with more than the
// rook, and the move lets White mate at once neither; a White pawn or a lone guard that denies it joins `guards`
// (*single is 1 when one White piece covers it). The walk along the rank and file of (file, rank) finds a White
// rook or queen to take or an open square (empty squares next to the origin passed over); the guards added are
// taken back when it finds one.
bool IsLineSquareOpenToBlackRook(TChessboard& position, int file, int rank, uint8_t origin, uint8_t* single,
                                 TSquareList& guards);
bool FindBlackRookLineEscape(TChessboard& position, int file, int rank, uint8_t origin, TSquareList& guards);
// The Black rook from `origin` may stand safely on (file, rank).
bool IsSquareSafeForBlackRook(TChessboard& position, int file, int rank, uint8_t origin, const TSquareList& tied);
// The Black rook on (file, rank) is shut in (no line escape from its square or its safe neighbours); its range is
// narrow (safe squares on at most one file and one rank, at most two of them); its class: 1 shut in or
// surrounded, 2 narrow, 0 free.
bool IsBlackRookShutIn(TChessboard& position, int file, int rank, TSquareList& visited, const TSquareList& tied,
                       TSquareList& guards, TSquareList64& second);
bool IsBlackRookRangeNarrow(TChessboard& position, int file, int rank, TSquareList& visited, const TSquareList& tied);
uint8_t ClassifyBlackRookMobility(TChessboard& position, int file, int rank, TSquareList& visited,
                                  const TSquareList& tied, TSquareList& guards, TSquareList64& second);

// ---- White mobility and Black restriction counts ----
// White's pieces are counted with White to move; with Black to move after a Black pass (Black in check: 0).
// A White move is safe when it is legal, does not give the boxed Black king a flight square, does not leave the
// moved piece en prise, and a pawn that moved cannot be won.

// White pieces with a safe move (squares listed when a list is given).
uint8_t ListWhitePiecesWithSafeMove(TChessboard& position, uint8_t ignored, TSquareList64* list);
// White pieces other than pawns (the king included) with a safe move; in check, the count after the first legal
// king move, with the king's new square in the list replaced by its old one.
uint8_t ListWhitePiecesExceptPawnsWithSafeMove(TChessboard& position, uint8_t ignored, TSquareList64* list);
// The fewest Black pieces with a safe move (pawns by their captures) after a quiet White move that gives no check
// (a move that leaves Black no safe piece but a legal move gives 0; stalemating moves change nothing); with no
// such move the number of Black officers + 1.
uint8_t MinMobileBlackPiecesAfterQuietWhiteMove(TChessboard& position);

// ---- Pawn and piece helpers of the candidate builder ----
// Trial moves are made in the next stack slot. `ratings` is the analysis map of the White king (null: none).

// The captures of the pendulum piece (found on the pendulum squares, by its list, or on the square its last move
// went to) by sound attackers; 0 when the White king is in check by another piece.
uint8_t CollectPendulumPieceCaptures(TChessboard& position, const TSeaSnakeData& data, TMove* out);
// White's piece on `attacker` may take the pendulum piece on `pendulum`: not next to the Black king, and the pin
// rule allows it (the White king: Black does not cover the square); a watched or pinned attacker only as a rook
// behind a single Black piece on the Black king's line, with the pendulum square on that line.
bool IsPendulumCaptureSound(const TChessboard& position, const TSeaSnakeData& data, uint8_t pendulum,
                            uint8_t attacker);
// The White pawn on (a, b) beside the Black pawn that has just moved is added to P when its capture may open
// the way (its file free of Black pawns above, and the file beyond it open, or held by a White pawn).
void AddPawnToCaptureList(const TChessboard& position, const TSeaSnakeData& data, TSquareList& pawns, int a, int b);
// The verdict of the White pawn's capture (a, b) -> (c, d): 0 reject, 1 accept, -1 accept as a lever.
int8_t RatePawnCapture(const TChessboard& position, const TSeaSnakeData& data, int a, int b, int c, int d);
// After the White pawn move (a, b) -> (c, d), the pendulum piece on `pendulum` can check the White king from a
// square the analysis does not cover (or not next to the king): *flag set (and the lists' seen byte); true when
// that square is beside the pawn's new square.
bool DoesPawnMoveLetPendulumCheck(TChessboard& position, TSeaSnakeData& data, int a, int b, int c, int d,
                                  uint8_t pendulum, uint8_t* flag, const int8_t* ratings, uint8_t first);
// The pushes and double steps of the listed pawns that keep the net (promotions as four moves, queen first);
// the count written to out.
uint8_t AppendPawnAdvances(TChessboard& position, TSeaSnakeData& data, const TSquareList& pawns, uint8_t pendulum,
                           TMove* out, const int8_t* ratings, uint8_t first);
// Scores the moves (127 illegal, 0 not a pawn capture, down to -15 for a capture Black cannot answer that opens
// no file) and sorts them ascending.
void ScoreAndSortPawnCaptures(TChessboard& position, TMove* moves, uint8_t count);
// The Black rook, queen (by its rook lines) or bishop on the square can check the White king in one move
// (through a corner square, or by taking the single White piece between them).
bool CanBlackLinePieceCheckWhiteKing(const TChessboard& position, uint8_t square);
// White's captures of a Black pawn by a knight, bishop, rook or queen that give check and keep Black without a
// capture or a way out of the repeated check: appended to out from `count`; the new count.
uint8_t AppendCheckingPawnCaptures(TChessboard& position, uint8_t count, TMove* out);

// ---- The key-piece search ----

// The work lists of the key-piece search.
struct TSeaSnakeKeyLists {
    TSquareList m_frozen{};     // Black officers frozen for good
    TSquareList m_soleGuards{}; // White pieces that alone guard squares next to the Black king
    TSquareList m_free{};       // Black pieces left free (the replay's list)
    TSquareList m_attackers{};  // White attackers found by the blocked-piece tests
    TSquareList m_losing{};     // squares where a Black officer was taken by White's mating reply
};

// The one Black officer that can only swing between two squares (the key piece): its square is the record's key
// square (pendulum square 2), its other square pendulum square 1; 255 when the pattern fails. With a hand-set
// record (replay) the record is taken over and only the free list completed. Black to move: after a Black pass
// (in check: nothing).
TSeaSnakeRecord FindSeaSnakeKeyPiece(TChessboard& position, int depth, TSeaSnakeKeyLists& lists,
                                     const TSeaSnakeRecord* handSet);

// ---- King-confinement tests of the move ordering ----

// Black does not attack pendulum square 1 (with the pendulum piece lifted when it stands elsewhere).
bool IsPendulumSquare1Unattacked(TChessboard& position, const TSeaSnakeData& data);
// The White king on (file, rank) (empty or a Black pawn), with the pendulum piece lifted: Black attacks the
// square, or a Black pawn's step down the file cuts the king's route to the approach square over the new
// position's analysis. Any other square: false. The position is as it was afterwards.
bool CanWhiteKingBeCaughtOnAnOskavell(TChessboard& position, const TSeaSnakeData& data, int file, int rank);
// The White king has just stepped next to (file, rank): after the pendulum piece's swing it cannot attack the
// square without allowing a short mate.
bool IsKingSquareSafeFromPendulum(TChessboard& position, const TSeaSnakeData& data, int file, int rank);
// White in check: a mate within the plies left (1 to 11), or, after Black's last move unpinned or pinned a piece,
// an evasion after which Black has no escape (the record's squares tell the pendulum piece; null: none).
bool HasWhiteMateOrGoodEvasion(TChessboard& position, const TSeaSnakeData* data = nullptr);
// The king's distance from one square to another over the squares the map rates 1 or more; 255 none.
uint8_t GetKingRouteDistance(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* map);
// A Black pawn for the White king to approach: its square and the king's route distance (1 next to the king).
struct TPawnApproach {
    uint8_t m_bySquare = 255;
    uint8_t m_byDistance = 127;
};
// The Black pawn on the square can advance: below it, after any Black pawns, an empty square or the White king.
bool CanBlackPawnStepDown(const TChessboard& position, uint8_t square);
// A Black pawn stands two or more ranks above the square on its file (up to the 7th rank).
bool HasBlackPawnHighAbove(const TChessboard& position, uint8_t square);
// The first Black pawn (rings of radius 1 to 5 around (file, rank)) on a square the position's analysis rates
// usable that can advance and does not trap the king; none without an analysis.
TPawnApproach FindBlackPawnToApproach(TChessboard& position, const TSeaSnakeData& data, int file, int rank);
// The king's route from `from` to the pawn's square, then (the pawn one square down) on to the target, with the
// shortest tempo walk on the way: its length, 255 when there is none.
uint8_t GetRouteLengthViaPawnSquare(TChessboard& position, TSeaSnakeData& data, uint8_t from, uint8_t pawn,
                                    uint8_t target);
// After each Black pawn step, the route length from q to the end of the approach square's walk: the largest, 255
// when no route was found.
uint8_t LongestKingRouteAfterBlackPawnPush(TChessboard& position, const TSeaSnakeData& data, uint8_t q);

// ---- The move ordering of the candidate builder ----

// Scores (the moves' extra byte, lower first) and sorts White's moves so that the king's manoeuvre toward the
// approach square comes first: toward `target` (T), onto the goal square or the square beside it, by the
// square map (1 or more: usable), pendulum square 1 (`pendulum`) and the Black pawns the king can reach. A leading
// group of equal scores is tie-broken: moves after which Black still has a legal move come later. Flag 0x1000:
// captures of Black pawns away from the approach square count as quiet moves. The count is unchanged.
uint8_t OrderSeaSnakeMoves(TChessboard& position, TSeaSnakeData& data, uint8_t count, TMove* moves, uint8_t target,
                           uint8_t approach, uint8_t goal, const int8_t* map, uint8_t pendulum, uint32_t flags);
// The simpler form used when Black attacks pendulum square 1: any move onto the goal squares near the pendulum
// square is preferred, and the king's route to the Black pawns is judged without the push test.
uint8_t OrderSeaSnakeMovesGuarded(TChessboard& position, TSeaSnakeData& data, uint8_t count, TMove* moves,
                                  uint8_t target, uint8_t approach, uint8_t goal, const int8_t* map, uint8_t pendulum,
                                  uint32_t flags);

// ---- The key piece's line test ----

// The lines (by the key piece's own moves, nothing between) from the key piece on `square` to the two kings;
// -1 when Black is in check.
int8_t CountKeyPieceLines(const TChessboard& position, uint8_t square);

// ---- The candidate builder's main generation ----

// The White king's moves and those of the listed pawns (with the checking pawn captures after a Black pawn move
// and the rook's return), ordered for the king's manoeuvre over the node's analysis (at the root without one: a
// map of the squares the king test accepts); in check without an analysis, the evasions ordered over the
// parent's. False when neither applies: the caller's fallback decides the node.
bool GenerateSeaSnakeManoeuvre(TChessboard& node, TSeaSnakeData& data, TMove* out, TSeaSnakeCandidates& result);

// ---- Move appenders of the candidate builder ----

// The moves of the White pieces that stood on the line's unblocked squares (followed through White's moves of the
// line): a move onto a Black piece on a capture-origin square, or a legal move after which Black has no more free
// moves (from squares not frozen) than after a White pass; then the tracked White pawns' moves, less those beside
// a boxed Black king that give it a flight. Written from out[0]; the count.
uint8_t AppendUnblockedSquareMoves(TChessboard& position, const TSeaSnakeData& data, TMove* out);

// A Black piece (its root square) a guard keeps in check, with the squares it must not reach unguarded.
struct TSeaSnakeGuardedPiece {
    uint8_t m_byPiece = 255;
    TSquareList m_squares{};
};
// A White guard piece (its root square) and the Black pieces it watches. The guard map is handed in by the caller
// (the problem does not keep one yet).
struct TSeaSnakeGuard {
    uint8_t m_byGuard = 255;
    std::vector<TSeaSnakeGuardedPiece> m_pieces;
};
// Each legal move of a guard (followed from its root square; after the first ply when the heuristic applies only
// after White's first moves) after which every listed square that a watched Black piece still on its root square
// can reach is attacked by White: appended from `count`; the new count.
uint8_t AppendGuardPieceMoves(TChessboard& position, const std::vector<TSeaSnakeGuard>& guards, bool afterFirstPly,
                              uint8_t count, TMove* out);
