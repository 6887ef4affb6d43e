// The position record: a plain 144-byte record copied whole when a move is made.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "core/rules/move.h"

class TChessProblem;
struct TSearchContext;

// The position core's exception: carries its message text.
class ChessException : public std::exception {
public:
    explicit ChessException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const { return m_message; }

private:
    std::string m_message;
};

// The error of a move list that would have to drop moves: its count or its array cannot hold them all.
inline constexpr const char* TOO_MANY_MOVES_MESSAGE = "The position has more moves than a move list can hold.";

// Indexes into m_byPieceCount.
enum : uint8_t {
    PC_WHITE_QUEENS = 0,
    PC_BLACK_QUEENS = 1,
    PC_WHITE_ROOKS = 2,
    PC_BLACK_ROOKS = 3,
    PC_WHITE_BISHOPS = 4,
    PC_BLACK_BISHOPS = 5,
    PC_WHITE_KNIGHTS = 6,
    PC_BLACK_KNIGHTS = 7,
    PC_WHITE_PAWNS = 8,
    PC_BLACK_PAWNS = 9,
};

// Index of a piece code's counter in m_byPieceCount, or -1 for kings and unknown codes.
constexpr int PieceCountIndex(uint8_t code)
{
    int side = (code & BLACK) ? 1 : 0;
    if ((code & (WHITE | BLACK)) == 0 || (code & (WHITE | BLACK)) == (WHITE | BLACK))
        return -1;
    switch (code & ~(WHITE | BLACK)) {
    case KIND_QUEEN: return PC_WHITE_QUEENS + side;
    case KIND_ROOK: return PC_WHITE_ROOKS + side;
    case KIND_BISHOP: return PC_WHITE_BISHOPS + side;
    case KIND_KNIGHT: return PC_WHITE_KNIGHTS + side;
    case KIND_PAWN: return PC_WHITE_PAWNS + side;
    default: return -1;
    }
}

// Bits of m_wStateFlags.
constexpr uint16_t SF_BLACK_PROMOTIONS = 0x0003;
constexpr uint16_t SF_ROOT = 0x0004;
constexpr uint16_t SF_BLACK_KING_EDGE = 0x0018;
constexpr uint16_t SF_WHITE_QUEEN_LOST = 0x0020;
constexpr uint16_t SF_WHITE_ROOK_LOST = 0x0040;
constexpr uint16_t SF_WHITE_QUEEN_PROMOTED = 0x0080;
constexpr uint16_t SF_KING_LEFT_EDGE = 0x0100;
constexpr uint16_t SF_NODE_FILTER = 0x0200;
constexpr uint16_t SF_MINOR_ENDING = 0x0400;
constexpr uint16_t SF_WRONG_BISHOP = 0x0800;
constexpr uint16_t SF_SINGLE_QUEEN_MINOR_LIFTED = 0x1000;
constexpr uint16_t SF_KING_MARCH = 0x4000;
constexpr uint16_t SF_CANDIDATE_BUILDER = 0x8000;

constexpr uint8_t NO_CHECK = 0xFF;      // checker field: not in check (reads -1 as signed)
constexpr uint8_t DOUBLE_CHECK = 64;    // checker field: two or more checkers

// Distance of a file or rank from the nearest edge.
inline constexpr uint8_t EdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

struct TChessboard {
    uint8_t m_board[64];
    TChessProblem* m_pProblem;
    uint8_t m_byMovedBlackPieces[8];
    TChessboard* m_pParent;
    TSearchContext* m_pSearchContext;
    TMove m_lastMove;
    uint16_t m_wPliesLeft;
    uint16_t m_wPliesAtRoot;
    uint32_t m_dwSpecialHeuristics;
    uint32_t m_dwHeurParams;
    int16_t m_shSetupFlags;
    uint16_t m_wStateFlags;
    uint8_t m_byRestrictionMode;
    uint8_t m_bySolveKind;
    int8_t m_byWhiteKingFile;
    int8_t m_byWhiteKingRank;
    int8_t m_byBlackKingFile;
    int8_t m_byBlackKingRank;
    int8_t m_chWhiteKingChecker;
    int8_t m_chBlackKingChecker;
    uint8_t m_byPieceCount[10];
    uint8_t m_byWhiteRookSquares[2];
    uint8_t m_byWhiteBishopSquares[2];
    uint8_t m_byWhiteKnightSquares[2];
    uint8_t m_byWhiteQueenSquare;
    uint8_t m_bPieceSquaresValid;

    // ---- Record and bookkeeping -------------------------------------------------------------------------
    // Copies are plain block copies (copy-make). A copy that leaves the search and needs a context of its own
    // is made with CopyWithClonedContext.
    TChessboard() = default; // uninitialised: stack slots
    explicit TChessboard(bool withContext);
    static TChessboard CopyWithClonedContext(const TChessboard& source);

    bool IsWhiteToMove() const { return (m_wPliesLeft & 1) != 0; }
    uint8_t WhiteKingSquare() const { return Square(m_byWhiteKingFile, m_byWhiteKingRank); }
    uint8_t BlackKingSquare() const { return Square(m_byBlackKingFile, m_byBlackKingRank); }

    // Writes the code and updates the fields of the piece put there (king squares, the Black king's edge bits,
    // counters, White piece-square lists), without looking at what stood there. A second White queen or a third
    // White rook, bishop or knight is not listed and clears m_bPieceSquaresValid.
    void PutPiece(uint8_t square, uint8_t code);
    // Rebuild every derived field from m_board; false (Recount) or ChessException (Validate) when unplayable.
    bool RecountPosition(bool resetFlags);
    bool ValidatePosition(bool resetFlags);
    void RebuildWhitePieceSquares();
    // Removes entry `index` of the tracked Black pieces (and of the context's parallel arrays); count null = the
    // context's tracked-piece count.
    void RemoveMovedPieceEntry(int index, uint8_t* count);
    // Lists the Black piece on the square among the pieces that SH_DONTLETFIGUREUNBLOCK watches: switches the
    // bit on (the parameters word is left to the caller) and appends the square to this position's list and to
    // the context's parallel arrays (the square, and the square the piece stood on at the top of the parent
    // chain). Returns the new entry's index (0 to 7), or 255 when nothing was added: the square is listed while
    // the bit was already on, the list holds 8 entries, the piece is a Black pawn or promoted Black piece while
    // the context does not admit those (at a root such a piece admits them), no context, or a square beyond h8.
    uint8_t AddMovedPieceSquare(uint8_t square);
    // Material key of a position with one pawn on its promotion rank (recounts m_byPieceCount; may throw).
    uint64_t GetPromotionPositionTypeKey();
    // The attackers of a square, appended as (file, rank) pairs at pairs[2 * count] with count incremented per
    // pair (at most 18 pairs); result: the single attacker's square (an adjacent king counts, unlisted), 64 for
    // several, 255 for none.
    uint8_t CollectWhiteCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const;
    uint8_t CollectBlackCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const;

    // ---- Pin tests ---------------------------------------------------------------------------------------
    // The square lies on a line of the king (callers make sure): true when the squares up to the king are empty
    // and the first piece beyond the square, away from the king, is an enemy line piece moving along that line.
    // The piece on the square itself is not looked at.
    bool IsPinnedToBlackKing(int file, int rank) const;
    bool IsPinnedToWhiteKing(int file, int rank) const;
    // The squares strictly between two squares on one line are empty with a piece put on the (empty) square
    // (answered without writing the board: false when the square lies between them).
    bool IsLineClearWithPiecePlaced(int file1, int rank1, int file2, int rank2, uint8_t code, uint8_t square) const;

    // ---- Attack tests ------------------------------------------------------------------------------------
    // A square is attacked when a piece of the side could capture an enemy piece standing there; the content of
    // the target is never looked at, and a piece never attacks its own square. The variants "WithSquareEmptied"
    // treat the given square as empty (the record is not written) and always scan the lines.
    bool IsSquareAttackedByWhite(int file, int rank) const;     // uses the White piece-square fields when valid
    bool IsSquareAttackedByWhiteScan(int file, int rank) const; // same result, always scans
    bool IsAttackedByWhiteWithSquareEmptied(int file, int rank, uint8_t square) const;
    bool IsSquareAttackedByBlack(int file, int rank) const;
    bool IsSquareAttackedByBlackIgnoringKing(int file, int rank) const;
    bool IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(int file, int rank, uint8_t square) const;
    // The White piece on the square is pinned to the White king along a line on which it cannot move
    // (a pawn on the king's file counts as pinned).
    bool IsWhitePiecePinned(int file, int rank) const;
    // The piece on pieceSquare attacks target (kind from its code; colours and the target's content ignored).
    bool DoesPieceAttackSquare(uint8_t target, uint8_t pieceSquare) const;

    // ---- Attacker lists and finders ----------------------------------------------------------------------
    // Attacker entries: bits 0-5 the square, 0x40 pinned for this capture, 0x80 x-ray (behind an own attacker).
    // Collectors return the count (at most 17 entries without x-ray, 36 with); finders write one entry and return
    // true, or return false leaving the output untouched. Pawns count only on their capture diagonals; the king
    // is never tested for safety.
    uint8_t CollectWhiteAttackersWithKingPinMarkedXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectWhiteAttackersWithKingPinMarked(int file, int rank, uint8_t* out) const;
    uint8_t CollectWhiteAttackersPinMarkedXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectWhiteAttackersPinMarked(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalWhiteAttackersWithKingXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalWhiteAttackersWithKing(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalWhiteAttackersXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalWhiteAttackers(int file, int rank, uint8_t* out) const;
    uint8_t CollectBlackAttackersWithKingPinMarkedXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectBlackAttackersWithKingPinMarked(int file, int rank, uint8_t* out) const;
    uint8_t CollectBlackAttackersPinMarkedXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectBlackAttackersPinMarked(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalBlackAttackersWithKingXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalBlackAttackersWithKing(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalBlackAttackersXRay(int file, int rank, uint8_t* out) const;
    uint8_t CollectLegalBlackAttackers(int file, int rank, uint8_t* out) const;
    bool FindWhiteAttackerKingFirstPinMarked(int file, int rank, uint8_t* out) const;
    bool FindWhiteAttackerPinMarked(int file, int rank, uint8_t* out) const;
    bool FindLegalWhiteAttackerKingFirstXRay(int file, int rank, uint8_t* out) const;
    bool FindLegalWhiteAttackerKingFirst(int file, int rank, uint8_t* out) const;
    bool FindLegalWhiteAttacker(int file, int rank, uint8_t* out) const;
    bool FindBlackAttackerKingFirstPinMarked(int file, int rank, uint8_t* out) const;
    bool FindBlackAttackerPinMarked(int file, int rank, uint8_t* out) const;
    bool FindLegalBlackAttackerKingFirst(int file, int rank, uint8_t* out) const;
    bool FindLegalBlackAttacker(int file, int rank, uint8_t* out) const;
    // FindLegalBlackAttacker with the board byte of `square` treated as empty (counters and lists unchanged).
    bool FindLegalBlackAttackerWithSquareEmptied(int file, int rank, uint8_t* out, uint8_t square) const;
    // A White knight, bishop, rook or queen that can move onto the (empty) target: writes its file, then rank.
    bool FindWhitePieceAttacker(int file, int rank, uint8_t* fileRankOut) const;

    // ---- Capture and exposure tests of the make-move routines --------------------------------------------
    // The Black king on the square has a neighbouring square without a Black piece that White does not attack
    // (the king's own square treated as empty).
    bool HasBlackKingFlightSquare(int file, int rank) const;
    // For an en-passant capture: true when it leaves the capturing side's king attacked.
    bool DoesWhiteMoveExposeKing(const TMove& move) const;
    bool DoesBlackMoveExposeKing(const TMove& move) const;
    // The line part of those tests alone: the two pawns leaving their squares open a diagonal or the rank onto the
    // capturing side's king (pins of the capturing pawn are left to the pin rule).
    bool DoesWhiteEnPassantExposeKing(const TMove& move) const;
    bool DoesBlackEnPassantExposeKing(const TMove& move) const;
    // Black to move: Black can take the White piece on the square (king next to it and the square not covered,
    // another Black piece legally, or en passant of a pawn that has just double-stepped there).
    bool CanBlackTakeWhitePieceOn(uint8_t square) const;
    // Black to move: Black can take a White queen (or, without White queens, a White rook) other than the one on skipSquare.
    bool CanBlackCaptureWhiteQueenOrRook(uint8_t skipSquare) const;

    // ---- Piece move generators ---------------------------------------------------------------------------
    // Pseudo-legal: a move may leave the mover's own king attacked (the make-move routines refuse those).
    // Each generator writes from, to and the third byte (promotion kind, marks cleared) of each move, leaves the
    // fourth byte as it was, returns the count and never checks the array's size (queen 27, pawn 12, king 10).
    // Promotions come as four moves: queen, rook, bishop, knight. Pawns, knights and kings take file and rank,
    // sliders take the square. Castling and en passant follow from the root position and the parent chain.
    // The most pseudo-legal moves one side can have with material that a game can reach (ValidatePosition
    // refuses the rest): nine queens, two rooks, two bishops and two knights each at their largest mobility, and
    // the king's eight steps (castling needs the king on its home square, where it has five).
    static constexpr int MAX_REACHABLE_MOVES = 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8 + 8;
    // Room a caller of GenerateAllMoves must provide: every move of such a position plus one piece's worth.
    static constexpr int MAX_GENERATED_MOVES = MAX_REACHABLE_MOVES + 31;

    // By the exact piece code on the square; any other code gives 0. A queen: rook moves, then bishop moves.
    uint8_t GenerateWhitePieceMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateBlackPieceMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateWhitePieceCaptures(uint8_t square, TMove* moves) const;
    // All pseudo-legal moves of the side to move (White when m_wPliesLeft is odd), pieces visited a1..h8.
    // The array must hold MAX_GENERATED_MOVES moves; nothing is written beyond that. A position with more moves
    // (only material no game reaches has them) raises ChessException rather than losing moves.
    int GenerateAllMoves(TMove* moves) const;
    // The same for the given side, whichever is to move.
    int GenerateAllMovesOf(bool white, TMove* moves) const;

    uint8_t GenerateWhiteRookMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateBlackRookMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateWhiteBishopMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateBlackBishopMoves(uint8_t square, TMove* moves) const;
    uint8_t GenerateWhiteKnightMoves(int file, int rank, TMove* moves) const;
    uint8_t GenerateBlackKnightMoves(int file, int rank, TMove* moves) const;
    // White in check: the pawn's check evasions instead.
    uint8_t GenerateWhitePawnMoves(int file, int rank, TMove* moves) const;
    // Normal moves even while Black is in check.
    uint8_t GenerateBlackPawnMoves(int file, int rank, TMove* moves) const;
    // Steps (attacked targets included), then castling short and long.
    uint8_t GenerateWhiteKingMoves(int file, int rank, TMove* moves) const;
    uint8_t GenerateBlackKingMoves(int file, int rank, TMove* moves) const;

    uint8_t GenerateWhiteRookCaptures(uint8_t square, TMove* moves) const;
    uint8_t GenerateWhiteBishopCaptures(uint8_t square, TMove* moves) const;
    uint8_t GenerateWhiteKnightCaptures(int file, int rank, TMove* moves) const;
    uint8_t GenerateWhiteKingCaptures(int file, int rank, TMove* moves) const;
    // Captures and en passant; White in check: GenerateWhitePawnCaptureEvasions instead.
    uint8_t GenerateWhitePawnCaptures(int file, int rank, TMove* moves) const;
    // White in check: capture of the checker, interposition by a push, en passant of a checking pawn.
    uint8_t GenerateWhitePawnEvasions(int file, int rank, TMove* moves) const;
    // The same without the interpositions.
    uint8_t GenerateWhitePawnCaptureEvasions(int file, int rank, TMove* moves) const;

    // The moves that take the piece off its line to the enemy king (discovered checks); the kings' versions add
    // castling when the two kings face each other along the home rank. White's pawn version returns the
    // evasions while White is in check.
    uint8_t GenerateWhitePawnMovesOffKingLine(int file, int rank, TMove* moves) const;
    uint8_t GenerateBlackPawnMovesOffKingLine(int file, int rank, TMove* moves) const;
    uint8_t GenerateWhiteKingMovesOffKingLine(int file, int rank, TMove* moves) const;
    uint8_t GenerateBlackKingMovesOffKingLine(int file, int rank, TMove* moves) const;

    // The castling test: king and rook at home with the squares between empty, the same pieces there in the
    // search context's root position, no move of the parent chain onto either square, the king not in check and
    // the two squares next to the king on that side not attacked. Without a search context the top of the
    // parent chain stands for the root position.
    bool CanWhiteCastle(bool kingSide) const;
    bool CanBlackCastle(bool kingSide) const;

    // ---- Check evasions, interposers, Black's mate test --------------------------------------------------
    // The side to move is in check: king steps, captures of the checker (four promotions for a pawn capturing on
    // the last rank), interpositions between a line checker and the king, en passant of a checking pawn. Double
    // check: king steps only. Pseudo-legal (pinned pieces and attacked king targets included).
    uint8_t GenerateWhiteEvasions(TMove* moves) const;
    uint8_t GenerateBlackEvasions(TMove* moves) const;
    // Pieces other than the king that can move onto the empty square by their way of moving, without a pin test:
    // (file, rank) pairs, at most 17. The White form reads the White piece-square fields when they are valid.
    uint8_t CollectWhiteInterposersForEvasion(int file, int rank, uint8_t* pairs) const;
    uint8_t CollectBlackInterposersForEvasion(int file, int rank, uint8_t* pairs) const;

    // The same candidates, kept only when the move onto the square passes the pin rule (below). Find writes the
    // first one's file and rank and returns true, or returns false leaving the output alone.
    bool FindBlackInterposer(int8_t file, int8_t rank, uint8_t* fileRankOut) const;
    uint8_t CollectBlackInterposers(int8_t file, int8_t rank, uint8_t* pairs) const;
    uint8_t CollectWhiteInterposers(int8_t file, int8_t rank, uint8_t* pairs) const;
    // The pin rule: the piece of that side on (pieceFile, pieceRank) may move to (toFile, toRank) without
    // opening its line to its own king (no shared line; an edge piece whose line beyond runs off the board; a move
    // along the line; or no pin).
    bool PassesWhitePinRule(int pieceFile, int pieceRank, int toFile, int toRank) const;
    bool PassesBlackPinRule(int pieceFile, int pieceRank, int toFile, int toRank) const;

    // Black to move and in check: true when Black has a legal answer, false when Black is mated. Neither makes a
    // move nor changes the board. True when Black is not in check at all.
    bool HasBlackLegalEvasion();
    // A neighbour of the White king on the board without a White piece that Black does not attack with the
    // White king lifted.
    bool HasWhiteKingFlightSquare();

    // ---- Checking-move generators ------------------------------------------------------------------------
    // The moves of the side to move that attack the enemy king, direct and discovered checks, each once, pieces
    // visited a1..h8 (direct checks of a piece before its discovered checks). Not legality-filtered, except that
    // castling obeys the castling test. The array must hold MAX_GENERATED_MOVES moves.
    uint8_t GenerateWhiteCheckingMoves(TMove* moves) const;
    uint8_t GenerateBlackCheckingMoves(TMove* moves) const;

    // ---- Making moves ------------------------------------------------------------------------------------
    // Copy-make: the caller copies the parent into the next slot (slot rule of the search context), sets the
    // copy's m_pParent and calls one of these on the copy. The fourth byte of *move is overwritten with the
    // en-passant flag. White: 0 refused (the copy must not be used), 1 made. Black: 0 refused, 1 made, 255 made
    // but White can no longer mate (test 0 first, then the sign bit). A move from = to is Black's pass.
    // MakeWhiteMove / MakeBlackMove: the search form with every rule; ...Checked: the form for the board and
    // the solving threads (no search-only rules); ...ForReplay: chess rules only.
    uint8_t MakeWhiteMove(TMove* move);
    uint8_t MakeWhiteMoveChecked(TMove* move);
    uint8_t MakeWhiteMoveForReplay(TMove* move);
    bool MakeNullMoveAtWhiteKing();
    bool MakeNullMoveAtWhiteKingIfNotInCheck();
    uint8_t MakeBlackMove(TMove* move, bool legalityKnown);
    uint8_t MakeBlackMoveChecked(TMove* move, bool legalityKnown);
    uint8_t MakeBlackMoveForReplay(TMove* move, bool legalityKnown);

    // Special-heuristic rules of a White move (core/rules/special_heuristic_rules.cpp).
    // Square-colour and trapped-bishop restrictions: false refuses the move before the board changes.
    bool PassesWhiteMoveRestrictions(const TMove& move, bool removeTrappedBishop);
    // Single-queen pattern: the White king may not leave a frozen square.
    bool IsFrozenWhiteKingMove(uint8_t from) const;
    // Black has the bare king: White's material can no longer mate (lone bishop, or bishops of one colour).
    bool IsHopelessWhiteMaterial() const;
    // Bookkeeping after the White move has been made; searchOnly adds the rules of MakeWhiteMove alone.
    // False refuses the move.
    bool ApplyWhiteMoveSearchRules(const TMove& move, uint8_t captured, bool enPassant, bool searchOnly);
    // Key-figure test after a Black king move (SH_KEYWHITEFIGURE).
    void ApplyKeyFigureTest(const TMove& move);

    // Endgame verdicts after a Black move (core/rules/endgame_verdicts.cpp): 255 = White can no longer mate.
    // Lone-pawn verdict after a Black king move (before the plies are decremented): 0 or 255.
    uint8_t LonePawnVerdictAfterBlackKingMove() const;
    // The verdicts and the precalculated-data probe after a material change, then the single-queen switch:
    // 1 or 255. minorPieceVerdict: MakeBlackMove only; verdicts: all but MakeBlackMoveForReplay.
    uint8_t ApplyEndgameVerdictsAfterBlackMove(uint8_t captured, bool minorPieceVerdict, bool verdicts);

    // ---- Parent-chain walks and promotion counters --------------------------------------------------------
    // Heuristic-parameters signature of the mask in force (0 when the mask is 0).
    uint32_t ComputeHeurParams() const;
    // Follows the piece that stood on the square at the top of the parent chain down to this position: its
    // square now, 255 when it was captured, the square itself without a parent.
    uint8_t TrackRootPieceSquare(uint8_t square) const;
    // The piece on the square came from a Black pawn by promotion (found through the parent chain).
    bool IsPromotedBlackPiece(uint8_t square) const;
    // Counters (and White piece-square fields) after a promotion; the third byte of the move is the kind.
    void CountWhitePromotion(const TMove& move);
    void CountBlackPromotion(const TMove& move);
    // White has no rook or queen, at most one minor piece and a pawn, and the Black king has at most one Black
    // piece beside it (none in a corner).
    bool IsBlackKingUnhemmedAgainstLightMaterial() const;

    // ---- Text forms (move text, FEN) ---------------------------------------------------------------------
    // The last move in long notation (core/rules/move_text.h, which defines TMoveWithText): the moving piece and the
    // capture (en passant included) are read from the parent; without a parent, the piece now on the to square
    // and no capture.
    struct TMoveWithText LastMoveToText() const;
    void WriteLastMoveText(char* text) const; // MOVE_TEXT_SIZE bytes
    // FEN text (core/rules/fen.h): the placement alone with bBoardOnly, else all six fields; a non-zero wMoveNumber
    // replaces the computed move number. The buffer holds at least FEN_BUFFER_SIZE (91) bytes; returns it.
    char* ToFEN(char* buffer, bool bBoardOnly, uint16_t wMoveNumber) const;
    std::string GetFEN(bool bBoardOnly) const;

    // ---- Small geometric helpers of the predicates --------------------------------------------------------
    // IsSquareAttackedByBlack with the board byte of liftSquare treated as empty (e.g. a White king's destination
    // tested with the king off its square).
    bool IsSquareAttackedByBlackWithout(int file, int rank, uint8_t liftSquare) const;
    // The square shares a line with the Black king, the squares between are empty and the first piece beyond it
    // (away from the king) is a White line piece moving along that line.
    bool IsSquarePinnedToBlackKing(uint8_t square) const;
    // Walk from one step beyond (file, rank) in direction (fileStep, rankStep): the first piece met is a White
    // rook or queen / a White bishop or queen.
    bool IsWhiteRookOrQueenOnRay(int file, int rank, int fileStep, int rankStep) const;
    bool IsWhiteBishopOrQueenOnRay(int file, int rank, int fileStep, int rankStep) const;
    // White has no pawn, or all White pawns stand on the a-file, or all on the h-file.
    bool AreWhitePawnsOnOneRookFile() const;
    // A White pawn stands diagonally below the square and is not pinned against the White king off that capture
    // (the content of the square is not looked at).
    bool CanWhitePawnCaptureOn(int file, int rank) const;

    // ---- Search context ----------------------------------------------------------------------------------
    // Number of this position's thread across the multithreading levels (moves played, the context's thread
    // number and count, the root's thread cap).
    uint16_t GetSchedulerThreadNumber() const;
    // True when a command addressed to thread number threadNumber concerns this position's thread.
    bool IsSchedulerThreadInSubtree(int16_t threadNumber) const;

private:
    struct TCloneContextTag {};
    // The record copied, with a clone of the source's context owned by (and rooted at) this object.
    TChessboard(const TChessboard& source, TCloneContextTag);

public:
    // ---- Move maker of the mate tests --------------------------------------------------------------------
    // The light twin of MakeWhiteMove for the leaf mate tests (copy-make, same calling rules): the move
    // restrictions, legality, capture and promotion bookkeeping and the Black king's checker field, but none of
    // the special-heuristic rules that MakeWhiteMove applies after the move. False: refused, the slot is unusable.
    bool MakeWhiteMoveForMateTest(TMove* move);

    // ---- Checking moves of one White piece ---------------------------------------------------------------
    // GenerateWhiteCheckingMoves for the White piece on the square alone (its direct checks, then its
    // discovered checks not listed yet); 0 for a square without a White piece. Not legality-filtered.
    uint8_t GenerateWhitePieceCheckingMoves(uint8_t square, TMove* moves) const;

    // ---- Black pass and small capture tests ----
    // Black passes (core/rules/make_move.cpp), on the copy in the next slot like the make-move routines: last move
    // from = to = the Black king's square with kind 0 and fourth byte 0, plies left one lower, the new ply's move
    // index cleared, the White king's checker field taken over from the parent. False, changing nothing, when
    // the parent has Black in check (Black cannot pass then).
    bool MakeNullMoveAtBlackKing();
    // Black can take the piece on the square: the Black king when it stands next to the square and White does
    // not attack the square (the king left on its own square), otherwise an unpinned Black piece
    // (FindLegalBlackAttacker). Neither en passant nor the check state is looked at; CanBlackTakeWhitePieceOn is
    // the full test. (core/rules/capture_tests.cpp)
    bool CanBlackCaptureOn(int file, int rank) const;
    // The move's from and to squares lie on one line whose direction is (fileStep, rankStep) or its opposite; a
    // move whose squares coincide matches only (0, 0).
    static bool IsMoveAlongDirection(const TMove& move, int fileStep, int rankStep);

    // ---- Material signs that the make-move routines read (core/rules/material_signs.cpp) --------------------
    // Black pawns within king distance reach + 1 of the Black king.
    uint8_t CountBlackPawnsInKingBox(int reach) const;
    // Black pawns within king distance 2 of the Black king.
    uint8_t CountBlackPawnsNearBlackKing() const;
    // A Black pawn on the file, ranks 2 to 7.
    bool HasBlackPawnOnFile(int file) const;
    // Some White pawn can take a Black piece, or take en passant a Black pawn that has just double-stepped.
    bool CanWhitePawnCaptureAny() const;
    // No White pawn can promote within the White moves left, nor come near the Black king.
    bool NoWhitePawnCanPromoteInTime() const;
    bool WhiteHasBishopsOnBothColours() const;
    bool WhiteBishopsOnSameColour() const;
    // White king and one pawn against the bare Black king: the Black king holds the draw.
    bool IsKingPawnEndingDrawn() const;
    // White bishop and rook pawn against the bare Black king, the bishop not covering the promotion square: drawn.
    bool IsWrongBishopEndingDrawn() const;
    // Takes White's lone bishop or knight off the board (counter lowered) unless that uncovers a White line piece
    // on the Black king: its code ('D' or 'P'), its square in *squareOut; 0 when nothing was lifted. The caller
    // puts the piece back.
    uint8_t LiftLoneWhiteMinorPiece(uint8_t* squareOut);

    // ---- Problem bookkeeping (core/problem/problem_bookkeeping.cpp) ---------------------------------------
    // The problem's reply map lists this position's last from square under the parent's last move.
    bool IsListedReplyToParentMove() const;
};

static_assert(sizeof(TChessboard) == 144, "the position record is a 144-byte block");
static_assert(std::is_trivially_copyable_v<TChessboard>);

// Knight jumps: a row number per square and 25 rows of on-board jump offsets in increasing order, each row padded
// to eight entries by repeating its last offset; KnightJumpCount gives the number of real entries of each row.
struct TKnightJumps {
    uint8_t m_byRow[64];
    int8_t m_chOffsets[25][8];
    uint8_t m_byCount[25];
};
extern const TKnightJumps KnightJumps;

// One of the listed squares (count of them) holds a Black rook or queen.
bool HasBlackRookOrQueenOnSquares(const uint8_t* board, int count, const uint8_t* squares);
// The tested square lies strictly between the two end squares on a common rank, file or diagonal.
bool IsSquareBetween(uint8_t square, uint8_t end1, uint8_t end2);
// From and to are a knight's move apart, or share a line with every square strictly between them empty while
// (emptyFile, emptyRank) is treated as empty.
bool IsLineOrKnightPathClear(const TChessboard& position, int emptyFile, int emptyRank, int fromFile, int fromRank,
                             int toFile, int toRank);
// Squares at king distance 1 from both given squares (which are at king distance 2); returns the count.
uint8_t ListCommonNeighbourSquares(uint8_t square1, uint8_t square2, TSquareList& out);

// Lifts a piece off the board with its bookkeeping; puts it back with PutPiece when the guard ends.
class TemporaryPieceRemoval {
public:
    TemporaryPieceRemoval(TChessboard& position, uint8_t square);
    ~TemporaryPieceRemoval();
    TemporaryPieceRemoval(const TemporaryPieceRemoval&) = delete;
    TemporaryPieceRemoval& operator=(const TemporaryPieceRemoval&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_byPiece;
    uint8_t m_bySquare;
};

// Plays a move in place on the board (no castling, no en passant, no checker fields); undone when the guard ends.
class TemporaryMove {
public:
    TemporaryMove(TChessboard& position, uint8_t from, uint8_t to, uint8_t promotionKind);
    ~TemporaryMove();
    TemporaryMove(const TemporaryMove&) = delete;
    TemporaryMove& operator=(const TemporaryMove&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_byMoving;
    uint8_t m_byPlaced;
    uint8_t m_byCaptured;
    uint8_t m_byFrom;
    uint8_t m_byTo;
    uint8_t m_bListsWereValid; // restored at the end: a promotion beyond a list's capacity clears the flag
};

// The officers (queens, rooks, bishops and knights) of each side, from the piece counters.
inline int WhiteOfficers(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    return c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
}
inline int BlackOfficers(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    return c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
}
