#include "precalc/register_search.h"

#include <stdexcept>

#include "core/rules/search_context.h"
#include "platform/file_utils.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"

namespace {

bool IsCastling(const TChessboard& position, const TMove& move)
{
    const uint8_t piece = position.m_board[move.from];
    return (piece == WK || piece == BK) && (move.from == 4 || move.from == 60) &&
           (move.to == move.from + 2 || move.to + 2 == move.from);
}

int PieceCount(const TChessboard& p)
{
    int n = 0;
    for (uint8_t c : p.m_byPieceCount)
        n += c;
    return n;
}

bool IsInCheck(const TChessboard& p, bool white) { return (white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker) >= 0; }

bool IsPromotion(const TChessboard& parent, const TMove& move)
{
    const uint8_t piece = parent.m_board[move.from];
    return (piece == WP && RankOf(move.to) == 7) || (piece == BP && RankOf(move.to) == 0);
}

bool SameMaterial(const TChessboard& a, const TChessboard& b)
{
    for (int i = 0; i < 10; ++i)
        if (a.m_byPieceCount[i] != b.m_byPieceCount[i])
            return false;
    return true;
}

// A Black pawn beside the square (file left or right) that may take en passant a White pawn that has just passed.
bool HasEnPassantNeighbour(const TChessboard& p, uint8_t to, uint8_t pawn)
{
    const int f = FileOf(to);
    return (f > 0 && p.m_board[to - 1] == pawn) || (f < 7 && p.m_board[to + 1] == pawn);
}

// The plies of a White-to-move successor within the limit: true when White mates within `limit` plies, counting
// White's en-passant captures that the stored data (positions without an en-passant right) does not know.
bool IsWhiteMateWithin(TChessboard& y, const TLevelView* own, int limit, bool enPassantPossible)
{
    const uint16_t v = LookUpWhiteToMove(y, own);
    if (v != PRECALC_UNKNOWN && v >= 1 && v <= limit)
        return true;
    if (!enPassantPossible || limit < 1)
        return false;
    // White's en-passant captures: each is a capture, so its successor goes to the generic Black node.
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(y, moves);
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        if (y.m_board[move.from] != WP || FileOf(move.from) == FileOf(move.to) || y.m_board[move.to] != EMPTY)
            continue;
        TChessboard& z = CopyToNextSlot(y);
        if (MakeWhiteMoveForRegister(z, &move) == 0)
            continue;
        if (AreBlackRepliesMatedByGlobalRegister(z, nullptr, limit - 1))
            return true;
    }
    return false;
}

} // namespace

std::string GetRegisterTypeText(const TChessboard& position) { return GetPosTypeText(position); }

TChessboard& CopyToNextSlot(TChessboard& parent)
{
    TChessboard& child = *ChildSlot(parent);
    child = parent;
    child.m_pParent = &parent;
    return child;
}

int GenerateRegisterMoves(const TChessboard& p, TMove* moves)
{
    const bool white = p.IsWhiteToMove();
    if (IsInCheck(p, white))
        return white ? p.GenerateWhiteEvasions(moves) : p.GenerateBlackEvasions(moves);
    int count = p.GenerateAllMoves(moves);
    if (!white && (p.m_byRestrictionMode & 3) != 0)
        moves[count++] = MakeMove(p.BlackKingSquare(), p.BlackKingSquare());
    return count;
}

uint8_t MakeWhiteMoveForRegister(TChessboard& child, TMove* move)
{
    if (IsCastling(*child.m_pParent, *move))
        return 0;
    return child.MakeWhiteMoveForReplay(move) == 0 ? 0 : 1;
}

uint8_t MakeBlackMoveForRegister(TChessboard& child, TMove* move)
{
    if (IsCastling(*child.m_pParent, *move))
        return 0;
    if (child.MakeBlackMoveForReplay(move, false) == 0)
        return 0;
    const uint8_t* c = child.m_byPieceCount;
    const int white = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] + c[PC_WHITE_PAWNS];
    return white == 0 ? 255 : 1;
}

uint8_t DecideMateByMaterial(const TChessboard& p)
{
    // Only material that can never mate is settled here; the short tests for light material that a longer mate
    // could escape are left to the data, so that no position is stored as "no mate" on a guess.
    const uint8_t* c = p.m_byPieceCount;
    const int white = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] + c[PC_WHITE_PAWNS];
    if (white == 0)
        return MATERIAL_NO_MATE;
    if (PieceCount(p) == 1 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 1)
        return MATERIAL_NO_MATE;
    return MATERIAL_LOOK_UP;
}

bool IsBlackMated(TChessboard& position) { return position.m_chBlackKingChecker >= 0 && !position.HasBlackLegalEvasion(); }

namespace {

// White to move: a legal White move whose successor passes the test.
template <class TTest>
bool HasWhiteMoveWhere(TChessboard& position, TTest test)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        TChessboard& child = CopyToNextSlot(position);
        if (MakeWhiteMoveForRegister(child, &move) != 0 && test(child))
            return true;
    }
    return false;
}

} // namespace

bool HasWhiteMateInOneForRegister(TChessboard& position)
{
    return HasWhiteMoveWhere(position, [](TChessboard& child) { return IsBlackMated(child); });
}

bool HasWhiteMateInTwoForRegister(TChessboard& position)
{
    return HasWhiteMoveWhere(position, [](TChessboard& z) {
        TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
        const int replyCount = GenerateRegisterMoves(z, replies);
        int legal = 0;
        for (int r = 0; r < replyCount; ++r) {
            TMove reply = replies[r];
            TChessboard& y = CopyToNextSlot(z);
            const uint8_t made = MakeBlackMoveForRegister(y, &reply);
            if (made == 0)
                continue;
            ++legal;
            if (made == 255 || !HasWhiteMateInOneForRegister(y))
                return false;
        }
        return legal != 0 || z.m_chBlackKingChecker >= 0;
    });
}

uint16_t ReadFixedPieceRegister(const TChessboard& position, uint64_t key, const std::string& typeText, bool& missing)
{
    TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(key, typeText));
    missing = false;
    if (!reg) {
        // Remembered as unavailable: no file, or one that could not be loaded (cut short, unreadable).
        const TGlobalRegister type(typeText);
        missing = type.IsFixedPiece() && !FileExists(type.GetFileName(PRECALC_RAW, false, false));
        return PRECALC_UNKNOWN;
    }
    // The key leaves out the fixed pieces that cannot be taken: another type of the key may hold it.
    if (!reg->IsFixedPiece() || reg->GetTypeText() != typeText)
        return PRECALC_UNKNOWN;
    return reg->ReadPlies(reg->FixedPiecePositionToIndex(position));
}

uint16_t LookUpWhiteToMove(TChessboard& y, const TLevelView* own)
{
    switch (DecideMateByMaterial(y)) {
    case MATERIAL_NO_MATE: return 0;
    case MATERIAL_MATE: return 1;
    default: break;
    }
    if (own != nullptr && own->HoldsValues() && GetPosType(y) == own->m_pRegister->GetKey()) {
        const uint64_t index = own->m_pRegister->PositionToIndex(y);
        if (index >= own->m_pRegister->GetIndexCount())
            return PRECALC_UNKNOWN;
        if (own->m_pMarks != nullptr)
            // A mate found at an earlier level: one ply stands for "within every limit asked now".
            return (own->Mark(index) & MARK_WHITE_MATES) ? 1 : PRECALC_UNKNOWN;
        const uint8_t v = own->m_pBytes[index] & 0x7F;
        if (v == GENERATION_UNDECIDED)
            return PRECALC_UNKNOWN;
        return v == 0 ? 0 : static_cast<uint16_t>(2 * v - 1);
    }
    int pieces = 0;
    for (uint8_t counter : y.m_byPieceCount)
        pieces += counter;
    if (pieces > MAX_POS_TYPE_PIECES) {
        // More material: only a fixed-piece type can hold the position; its data missing or unreadable is unknown.
        TSquareList64 fixed{}, capturable{};
        const uint64_t key = GetRegisterKey(y, fixed, capturable);
        if ((key & 1) != 0) {
            bool missing = false;
            return ReadFixedPieceRegister(y, key, GetFixedPieceTypeText(y, fixed, false), missing);
        }
    }
    TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(y));
    if (!reg)
        throw std::runtime_error(NO_REGISTER_MESSAGE + GetRegisterTypeText(y));
    return reg->IsMateByIndex(y);
}

bool AreBlackRepliesMatedByGlobalRegister(TChessboard& position, const TLevelView* own, int d)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        TChessboard& y = CopyToNextSlot(position);
        const uint8_t made = MakeBlackMoveForRegister(y, &move);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        ++legal;
        const bool doubleStep = position.m_board[move.from] == BP && move.from == move.to + 16;
        if (!IsWhiteMateWithin(y, own, d - 1, doubleStep && HasEnPassantNeighbour(y, move.to, WP)))
            return false;
    }
    return legal != 0 || position.m_chBlackKingChecker >= 0;
}

bool FindMateByGlobalRegister(TChessboard& position, const TLevelView& own, int d)
{
    if (d <= 1)
        return HasWhiteMateInOneForRegister(position);
    if (position.m_wPliesLeft == 1)
        throw std::runtime_error("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        TChessboard& z = CopyToNextSlot(position);
        if (MakeWhiteMoveForRegister(z, &move) == 0)
            continue;
        if (IsPromotion(position, move) || !SameMaterial(position, z)) {
            if (AreBlackRepliesMatedByGlobalRegister(z, nullptr, d - 1))
                return true;
            continue;
        }
        const uint64_t index = own.m_pRegister->PositionToIndex(z);
        if (index >= own.m_pRegister->GetIndexCount())
            continue;
        if (own.m_pMarks != nullptr ? !(own.Mark(index) & MARK_BLACK_LOST) : !(own.m_pBytes[index] & GENERATION_BLACK_LOST))
            continue;
        // A White pawn's double step: every en-passant capture must still lose for Black.
        bool wins = true;
        if (position.m_board[move.from] == WP && move.to == move.from + 16 && HasEnPassantNeighbour(z, move.to, BP)) {
            TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
            const int replyCount = GenerateRegisterMoves(z, replies);
            for (int r = 0; r < replyCount && wins; ++r) {
                TMove reply = replies[r];
                if (z.m_board[reply.from] != BP || reply.to != move.to - 8)
                    continue;
                TChessboard& y = CopyToNextSlot(z);
                const uint8_t made = MakeBlackMoveForRegister(y, &reply);
                if (made == 0)
                    continue;
                const uint16_t v = made == 255 ? 0 : LookUpWhiteToMove(y, nullptr);
                wins = v != PRECALC_UNKNOWN && v >= 1 && v <= d - 2;
            }
        }
        if (wins)
            return true;
    }
    return false;
}
