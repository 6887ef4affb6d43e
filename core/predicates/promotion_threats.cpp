// Can White promote safely: at once, after every Black reply, after a pawn step or a capture of its own, or after
// an exchange on a square.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool HasWhiteSafePromotion(TChessboard& position)
{
    TChessboard& p = position;
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        if (p.m_board[pawn] != WP)
            continue;
        const int f = FileOf(pawn);
        if (p.m_board[pawn + 8] == EMPTY && CanWhitePawnMoveSafely(p, f, 6, f, 7))
            return true;
        if (f > 0 && (p.m_board[pawn + 7] & BLACK) != 0 && CanWhitePawnMoveSafely(p, f, 6, f - 1, 7))
            return true;
        if (f < 7 && (p.m_board[pawn + 9] & BLACK) != 0 && CanWhitePawnMoveSafely(p, f, 6, f + 1, 7))
            return true;
    }
    return false;
}

bool CanWhitePromoteAfterEveryReply(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, moves);
    TTrialSlot slot(position);
    bool allowed = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if (made == 255 || !HasWhiteSafePromotion(slot.Child()))
            return false;
        allowed = true;
    }
    return allowed || position.m_chBlackKingChecker >= 0;
}

bool CanWhiteSecurePromotion(TChessboard& position)
{
    TChessboard& p = position;
    if (HasWhiteSafePromotion(p))
        return true;
    TMove moves[MOVE_BUFFER];
    int count = 0;
    for (uint8_t square = 40; square < 48; ++square)
        if (p.m_board[square] == WP)
            count += p.GenerateWhitePieceMoves(square, moves + count);
    count = AddWhiteThreatMoves3Verify(p, static_cast<uint8_t>(count), moves);
    TTrialSlot slot(p);
    if (p.m_wPliesLeft >= 2) {
        TMove captures[64];
        for (uint8_t square = 0; square < 64; ++square) {
            if ((p.m_board[square] & WHITE) == 0)
                continue;
            const int n = p.GenerateWhitePieceCaptures(square, captures);
            for (int i = 0; i < n && count < MOVE_BUFFER; ++i) {
                bool listed = false;
                for (int j = 0; j < count && !listed; ++j)
                    listed = IsSameMove(moves[j], captures[i]);
                if (listed || slot.MakeWhite(captures[i]) == 0 || slot.Child().m_chBlackKingChecker >= 0)
                    continue;
                moves[count++] = captures[i];
            }
        }
    }
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 && CanWhitePromoteAfterEveryReply(slot.Child()))
            return true;
    return false;
}

bool CanWhiteKeepPromotionThreat(TChessboard& position, uint8_t square)
{
    TChessboard& p = position;
    bool seventh = false;
    for (uint8_t s = 48; s < 64 && !seventh; ++s)
        seventh = p.m_board[s] == WP;
    if (!seventh || p.m_wPliesLeft <= 2)
        return false;
    TMove captures[64];
    const uint8_t count = GenerateLegalWhiteNonKingCapturesOnSquare(p, square, captures);
    TTrialSlot slot(p);
    for (int i = 0; i < count; ++i) {
        if (slot.MakeWhite(captures[i]) == 0)
            continue;
        TChessboard& child = slot.Child();
        TMove replies[64];
        const uint8_t n = GenerateLegalBlackNonKingCapturesOnSquare(child, square, replies);
        TTrialSlot replySlot(child);
        bool holds = true;
        for (int j = 0; j < n && holds; ++j) {
            const uint8_t made = replySlot.MakeBlack(replies[j]);
            if (made == 0)
                continue;
            holds = made != 255 && HasWhiteSafePromotion(replySlot.Child());
        }
        if (holds)
            return true;
    }
    return false;
}
