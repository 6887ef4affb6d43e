#include "precalc/move_evaluation.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"

namespace {

constexpr uint16_t UNKNOWN = PRECALC_UNKNOWN;

TChessboard& Child(TChessboard& parent)
{
    TChessboard& child = *ChildSlot(parent);
    child = parent;
    child.m_pParent = &parent;
    return child;
}

int GenerateMoves(const TChessboard& p, TMove* moves)
{
    const bool white = p.IsWhiteToMove();
    if ((white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker) >= 0)
        return white ? p.GenerateWhiteEvasions(moves) : p.GenerateBlackEvasions(moves);
    int count = p.GenerateAllMoves(moves);
    if (!white && (p.m_byRestrictionMode & 3) != 0)
        moves[count++] = MakeMove(p.BlackKingSquare(), p.BlackKingSquare());
    return count;
}

std::string TextOf(const TChessboard& position, const TMove& move)
{
    char text[MOVE_TEXT_SIZE];
    const bool capture = position.m_board[move.to] != EMPTY ||
                         ((position.m_board[move.from] & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to));
    return MoveToText(move, text, position.m_board[move.from], capture);
}

// The position with the colours swapped and the other side to move: its value tells how fast the side that was
// Black mates. The position must be free of castling and en-passant rights.
TChessboard Flipped(const TChessboard& position)
{
    TChessboard flipped = position;
    FlipBoardColours(flipped);
    flipped.RecountPosition(false);
    flipped.m_pParent = nullptr;
    flipped.m_wPliesLeft = static_cast<uint16_t>(position.m_wPliesLeft + 1);
    return flipped;
}

// Black of the original position mates in r plies (> 0), 0 not, UNKNOWN when the data cannot tell.
uint16_t BlackMatePlies(const TChessboard& afterWhite)
{
    if (!IsFreeOfCastlingAndEnPassant(afterWhite))
        return UNKNOWN;
    const TChessboard flipped = Flipped(afterWhite);
    const uint16_t r = GetPrecalcMateOfPosition(flipped);
    if (r != UNKNOWN)
        return r;
    return DecideMateByMaterial(flipped) == MATERIAL_NO_MATE ? 0 : UNKNOWN;
}

int16_t WhiteMoveKey(TChessboard& z, bool& final)
{
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateMoves(z, replies);
    uint16_t longest = 1;
    bool undecided = false;
    int legal = 0;
    for (int r = 0; r < count && longest != 0 && !undecided; ++r) {
        TChessboard& y = Child(z);
        TMove reply = replies[r];
        const uint8_t made = y.MakeBlackMoveChecked(&reply, false);
        if (made == 0)
            continue;
        ++legal;
        if (made == 255) {
            longest = 0;
        } else if (!IsFreeOfCastlingAndEnPassant(y)) {
            undecided = true;
        } else {
            uint16_t p = GetPrecalcMateOfPosition(y);
            if (p == UNKNOWN) {
                if (HasWhiteMateInOneForRegister(y))
                    p = 1;
                else if (DecideMateByMaterial(y) == MATERIAL_NO_MATE)
                    p = 0;
                else
                    undecided = true;
            }
            if (p == 0)
                longest = 0;
            else if (p != UNKNOWN)
                longest = std::max(longest, p);
        }
    }
    if (legal == 0)
        return z.m_chBlackKingChecker >= 0 ? 1 : MOVE_OUTCOME_NO_MATE;
    if (undecided) {
        final = false;
        return MOVE_OUTCOME_NOT_AVAILABLE;
    }
    if (longest > 0)
        return static_cast<int16_t>(longest / 2 + 2);
    const uint16_t black = BlackMatePlies(z);
    if (black == UNKNOWN)
        final = false;
    else if (black > 0)
        return static_cast<int16_t>(-(black / 2) - 1);
    return MOVE_OUTCOME_NO_MATE;
}

// A Black reply that White cannot win, seen from Black's side: in the flipped position the displayed White is to
// move (as Black); Black of the displayed position mates after every move of it within N plies, or no mate.
int16_t DrawnReplyKey(const TChessboard& y, bool& final)
{
    if (!IsFreeOfCastlingAndEnPassant(y)) {
        final = false;
        return MOVE_OUTCOME_NOT_AVAILABLE;
    }
    TChessboard flipped = Flipped(y);
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateMoves(flipped, moves);
    uint16_t n = 1;
    int legal = 0;
    bool undecided = false;
    for (int i = 0; i < count && n != 0; ++i) {
        TChessboard& w = Child(flipped);
        TMove move = moves[i];
        const uint8_t made = w.MakeBlackMoveChecked(&move, false);
        if (made == 0)
            continue;
        ++legal;
        if (made == 255) {
            n = 0;
        } else if (!IsFreeOfCastlingAndEnPassant(w)) {
            undecided = true;
        } else {
            const uint16_t u = GetPrecalcMateOfPosition(w);
            if (u == UNKNOWN)
                undecided = true;
            else if (u == 0)
                n = 0;
            else
                n = std::max<uint16_t>(n, static_cast<uint16_t>(u + 1));
        }
    }
    if (legal == 0)
        n = flipped.m_chBlackKingChecker >= 0 ? 1 : 0;
    if (undecided && n != 0) {
        final = false;
        return MOVE_OUTCOME_NOT_AVAILABLE;
    }
    return n > 0 ? static_cast<int16_t>(-(n / 2) - 1) : MOVE_OUTCOME_NO_MATE;
}

} // namespace

uint16_t GetPrecalcMateOfPosition(const TChessboard& position)
{
    TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(position));
    return reg ? reg->IsMateByIndex(position) : UNKNOWN;
}

bool EvaluateMovesByGlobalRegister(TChessboard& position, TMoveOutcomes& out)
{
    out.clear();
    if (position.m_wPliesLeft < 2)
        return true;
    bool final = true;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& next = Child(position);
        TMove move = moves[i];
        int16_t key;
        if (position.IsWhiteToMove()) {
            if (next.MakeWhiteMoveChecked(&move) == 0)
                continue;
            key = WhiteMoveKey(next, final);
        } else {
            const uint8_t made = next.MakeBlackMoveChecked(&move, false);
            if (made == 0)
                continue;
            uint16_t v = UNKNOWN;
            bool drawn = made == 255, undecided = false;
            if (made == 255)
                final = false;
            else if (!IsFreeOfCastlingAndEnPassant(next))
                undecided = true;
            else if ((v = GetPrecalcMateOfPosition(next)) == UNKNOWN) {
                if (HasWhiteMateInOneForRegister(next))
                    v = 1;
                else if (DecideMateByMaterial(next) == MATERIAL_NO_MATE)
                    drawn = true;
                else
                    undecided = true;
            } else if (v == 0) {
                drawn = true;
            }
            if (drawn)
                key = made == 255 ? MOVE_OUTCOME_NO_MATE : DrawnReplyKey(next, final);
            else if (undecided) {
                final = false;
                key = MOVE_OUTCOME_NOT_AVAILABLE;
            } else {
                key = static_cast<int16_t>(v / 2 + 1);
            }
        }
        out[key].push_back({moves[i], TextOf(position, moves[i])});
    }
    return final;
}
