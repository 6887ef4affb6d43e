#include "precalc/move_evaluation.h"

#include <algorithm>
#include <exception>

#include "core/predicates/position_predicates.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"

namespace {

constexpr uint16_t UNKNOWN = PRECALC_UNKNOWN;

std::string TextOf(const TChessboard& position, const TMove& move)
{
    char text[MOVE_TEXT_SIZE];
    const bool capture = position.m_board[move.to] != EMPTY ||
                         ((position.m_board[move.from] & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to));
    return MoveToText(move, text, position.m_board[move.from], capture);
}

// White's mate after a Black reply made with the move maker's answer: plies, 0 for none, UNKNOWN when the data
// cannot tell.
uint16_t WhiteMateAfterReply(TChessboard& y, uint8_t made)
{
    if (made == 255)
        return 0;
    if (!IsFreeOfCastlingAndEnPassant(y))
        return UNKNOWN;
    const uint16_t p = GetPrecalcMateOfPosition(y);
    if (p != UNKNOWN)
        return p;
    if (HasWhiteMateInOneForRegister(y))
        return 1;
    return DecideMateByMaterial(y) == MATERIAL_NO_MATE ? 0 : UNKNOWN;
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
    TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(z, replies);
    uint16_t longest = 1;
    bool undecided = false;
    int legal = 0;
    for (int r = 0; r < count && longest != 0 && !undecided; ++r) {
        TChessboard& y = CopyToNextSlot(z);
        TMove reply = replies[r];
        const uint8_t made = y.MakeBlackMoveChecked(&reply, false);
        if (made == 0)
            continue;
        ++legal;
        const uint16_t p = WhiteMateAfterReply(y, made);
        if (p == UNKNOWN)
            undecided = true;
        else if (p == 0)
            longest = 0;
        else
            longest = std::max(longest, p);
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
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(flipped, moves);
    uint16_t n = 1;
    int legal = 0;
    bool undecided = false;
    for (int i = 0; i < count && n != 0; ++i) {
        TChessboard& w = CopyToNextSlot(flipped);
        TMove move = moves[i];
        const uint8_t made = w.MakeBlackMoveChecked(&move, false);
        if (made == 0)
            continue;
        ++legal;
        const uint16_t u = WhiteMateAfterReply(w, made);
        if (u == UNKNOWN)
            undecided = true;
        else if (u == 0)
            n = 0;
        else
            n = std::max<uint16_t>(n, static_cast<uint16_t>(u + 1));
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
    if (!reg)
        return UNKNOWN;
    try {
        return reg->IsMateByIndex(position);
    } catch (const std::exception&) {
        return UNKNOWN; // a corrupt block of a packed copy
    }
}

bool EvaluateMovesByGlobalRegister(TChessboard& position, TMoveOutcomes& out)
{
    out.clear();
    if (position.m_wPliesLeft < 2)
        return true;
    bool final = true;
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& next = CopyToNextSlot(position);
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
            if (made == 255)
                final = false; // drawn: White can no longer mate
            const uint16_t v = WhiteMateAfterReply(next, made);
            if (v == 0) {
                key = made == 255 ? MOVE_OUTCOME_NO_MATE : DrawnReplyKey(next, final);
            } else if (v == UNKNOWN) {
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
