#include "problems/sort_indications.h"

#include <memory>

#include "core/rules/move_text.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "problems/problem_lexer.h"

namespace {

std::string InvalidItemText(const std::string& text)
{
    return std::string(Language() == 0 ? "Niepoprawny opis SortIndication: " : "Invalid description of SortIndication: ") +
           text;
}

const char* const MSG_ITEM_TOO_LONG =
    "Move description too long (note that moves should be separated with a comma or semicolon)";

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The square of a file letter (either case) and a rank digit; false when it is none.
bool ReadItemSquare(char file, char rank, uint8_t& square)
{
    if (file >= 'A' && file <= 'H')
        file = static_cast<char>(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
        return false;
    square = Square(file - 'a', rank - '1');
    return true;
}

uint8_t CountAsciiLetters(const std::string& text)
{
    unsigned count = 0;
    for (const char c : text)
        if (IsAsciiLetter(c))
            ++count;
    return static_cast<uint8_t>(count > 255 ? 255 : count);
}

uint8_t FenLetterToCode(char c)
{
    switch (c) {
    case 'K': return WK;
    case 'P': return WP;
    case 'B': return WB;
    case 'R': return WR;
    case 'Q': return WQ;
    case 'N': return WN;
    case 'k': return BK;
    case 'p': return BP;
    case 'b': return BB;
    case 'r': return BR;
    case 'q': return BQ;
    case 'n': return BN;
    default: return EMPTY;
    }
}

uint8_t CheckCount(const TChessboard& position)
{
    const int8_t checker = position.m_chBlackKingChecker;
    if (checker < 0)
        return 0;
    return checker == DOUBLE_CHECK ? 2 : 1;
}

// Whether the White move m that led from R to Q fits the item. The chained condition (the earlier move numbers
// fit as well) is left to the caller's walk, which tests exactly that next.
bool ItemFitsMove(const TSortIndicationItem& item, const TChessboard& Q, const TChessboard& R)
{
    const TMove& m = Q.m_lastMove;
    if (m.from >= 64 || m.to >= 64)
        return false;
    if (item.m_byTo != m.to)
        return false;
    if (item.m_byFrom != SI_ANY_SQUARE && item.m_byFrom != m.from)
        return false;
    const uint8_t mover = R.m_board[m.from];
    if (item.m_byCaptureMark != SI_CAPTURE_EITHER) {
        const bool enPassant = (mover & KIND_MASK) == KIND_PAWN && FileOf(m.from) != FileOf(m.to);
        const bool capture = R.m_board[m.to] != EMPTY || enPassant;
        if (capture != (item.m_byCaptureMark == SI_CAPTURE))
            return false;
    }
    if (item.m_byPiece != 0 && item.m_byPiece != mover)
        return false;
    if (CheckCount(Q) < item.m_byChecks)
        return false;
    if (item.m_byPromotionKind != 0 && item.m_byPromotionKind != m.PromotionKind())
        return false;
    if (item.m_pVariant != nullptr && item.m_wMoveNumber > 1 &&
        !IsLineOfVariant(*item.m_pVariant, R, static_cast<uint16_t>(2 * item.m_wMoveNumber - 2)))
        return false;
    if (!item.m_sPosition.empty() && !MatchesBoardPattern(R.m_board, item.m_sPosition))
        return false;
    if (item.m_bStar && Q.CanBlackTakeWhitePieceOn(m.to))
        return false;
    return true;
}

const TSortIndicationItem* FirstFittingItem(const std::vector<TSortIndicationItem>* items, const TChessboard& Q,
                                            const TChessboard& R)
{
    if (items == nullptr)
        return nullptr;
    for (const TSortIndicationItem& item : *items)
        if (ItemFitsMove(item, Q, R))
            return &item;
    return nullptr;
}

} // namespace

void ParseSortIndicationItem(TSortIndicationItem& item, const std::string& input)
{
    std::string text = TrimSpaces(input);
    if (text.empty())
        throw std::string(Language() == 0 ? "Niepoprawny opis SortIndication" : "Invalid description of SortIndication");
    const std::string original = text;

    item.m_byPiece = 0;
    item.m_byFrom = SI_ANY_SQUARE;
    item.m_byTo = SI_ANY_SQUARE;
    item.m_byCaptureMark = SI_CAPTURE_EITHER;
    item.m_byChecks = 0;
    item.m_byPromotionKind = 0;
    item.m_wMoveNumber = 0;
    item.m_bTilde = 0;
    item.m_bStar = 0;

    if (EndsWith(text, "++")) {
        item.m_byChecks = 2;
        text.resize(text.size() - 2);
    } else if (EndsWith(text, "+")) {
        item.m_byChecks = 1;
        text.resize(text.size() - 1);
    }
    if (EndsWith(text, "*")) {
        item.m_bStar = 1;
        text.resize(text.size() - 1);
    }
    size_t i = 0;
    if (!text.empty() && text[0] == '~') {
        item.m_bTilde = 1;
        i = 1;
    }
    const size_t dot = text.find('.', i);
    if (dot != std::string::npos) {
        item.m_wMoveNumber = static_cast<uint16_t>(DecimalPrefix(text, i));
        i = dot + 1;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && IsAsciiLetter(text[i]) && !(i + 1 < text.size() && IsAsciiDigit(text[i + 1]))) {
        item.m_byPiece = static_cast<uint8_t>(PieceLetterToKind(text[i]) | WHITE);
        ++i;
    }

    const std::string rest = text.substr(i);
    if (rest == "0-0" || rest == "0-0-0") {
        item.m_byFrom = Square(4, 0);
        item.m_byTo = rest.size() == 3 ? Square(6, 0) : Square(2, 0);
        item.m_byCaptureMark = SI_NO_CAPTURE;
        return;
    }
    if (text.size() - i >= 2 && IsAsciiLetter(text[i]) && rest.find_first_of(":>-") != std::string::npos) {
        if (!ReadItemSquare(text[i], text[i + 1], item.m_byFrom))
            throw InvalidItemText(original);
        i += 2;
    }
    if (i < text.size() && text[i] == ':') {
        item.m_byCaptureMark = SI_CAPTURE;
        ++i;
    } else if (i < text.size() && text[i] == '>') {
        item.m_byCaptureMark = SI_NO_CAPTURE;
        ++i;
    } else if (i < text.size() && text[i] == '-') {
        ++i;
    }
    if (text.size() - i < 2 || !IsAsciiLetter(text[i]) || !ReadItemSquare(text[i], text[i + 1], item.m_byTo))
        throw InvalidItemText(original);
    i += 2;
    if (i < text.size() && IsAsciiLetter(text[i])) {
        item.m_byPromotionKind = PieceLetterToKind(text[i]);
        ++i;
    }
    if (i < text.size())
        throw std::string(MSG_ITEM_TOO_LONG);
}

std::string SortIndicationItemToText(const TSortIndicationItem& item)
{
    std::string text;
    if (item.m_bTilde)
        text += '~';
    if (item.m_wMoveNumber != 0)
        text += std::to_string(item.m_wMoveNumber) + ".";
    if (item.m_byPiece != 0)
        text += (item.m_byPiece & KIND_MASK) == KIND_PAWN ? 'p' : KindLetter(item.m_byPiece);
    auto squareText = [](uint8_t square) {
        if (square >= 64)
            return std::string("??");
        return std::string{static_cast<char>('a' + FileOf(square)), static_cast<char>('1' + RankOf(square))};
    };
    if (item.m_byFrom != SI_ANY_SQUARE) {
        text += squareText(item.m_byFrom);
        text += item.m_byCaptureMark == SI_CAPTURE ? ':' : item.m_byCaptureMark == SI_NO_CAPTURE ? '>' : '-';
    }
    text += squareText(item.m_byTo);
    if (item.m_byPromotionKind != 0)
        text += KindLetter(item.m_byPromotionKind);
    if (item.m_byChecks == 1)
        text += '+';
    else if (item.m_byChecks >= 2)
        text += "++";
    return text;
}

void ParseSortIndications(TSortIndicationSet& set, const std::string& input)
{
    const TSortIndicationSet kept = set;
    // Emptying the items also resets the two summary bytes, which describe the items alone.
    set.m_mapItems.clear();
    set.m_bHasUnnumberedItems = 0;
    set.m_byPositionLetterCount = 0;
    const std::string text = TrimSpaces(input);
    if (text.empty())
        return;
    const char separator = text.find(',') != std::string::npos ? ',' : ';';
    std::vector<std::string> pieces;
    SplitString(text, separator, pieces);
    try {
        for (const std::string& piece : pieces) {
            TSortIndicationItem item;
            ParseSortIndicationItem(item, TrimSpaces(piece));
            AddSortIndication(set, item);
        }
    } catch (const std::string&) {
        set = kept;
        throw;
    }
}

std::string SortIndicationsToText(const TSortIndicationSet& set)
{
    std::string text;
    for (const auto& [number, items] : set.m_mapItems) {
        for (const TSortIndicationItem& item : items) {
            if (!text.empty())
                text += "; ";
            text += SortIndicationItemToText(item);
        }
    }
    return text;
}

void AddSortIndication(TSortIndicationSet& set, const TSortIndicationItem& item)
{
    if (item.m_wMoveNumber == 0)
        set.m_bHasUnnumberedItems = 1;
    if (!item.m_sPosition.empty()) {
        const uint8_t letters = CountAsciiLetters(item.m_sPosition);
        if (letters > set.m_byPositionLetterCount)
            set.m_byPositionLetterCount = letters;
    }
    set.m_mapItems[item.m_wMoveNumber].push_back(item);
}

void AddVariantToSortIndications(TSortIndicationSet& set, const TVariant& variant)
{
    std::shared_ptr<const TVariant>& stored = set.m_mapVariants[variant.m_name];
    if (stored == nullptr)
        stored = std::make_shared<const TVariant>(variant);
    const std::shared_ptr<const TVariant> link = stored;

    std::vector<TVariantMove> entries = variant.m_moves;
    NumberVariantMoves(entries);
    if (entries.empty())
        return;
    for (size_t i = (entries.size() - 1) & ~static_cast<size_t>(1);; i -= 2) {
        TSortIndicationItem item;
        ParseSortIndicationItem(item, entries[i].m_text);
        item.m_bChained = 0;
        item.m_pVariant = link;
        AddSortIndication(set, item);
        if (i == 0)
            break;
    }
}

void NumberVariantMoves(std::vector<TVariantMove>& entries)
{
    unsigned k = 1;
    for (size_t i = 0; i < entries.size(); i += 2) {
        std::string& text = entries[i].m_text;
        if (!text.empty() && text[0] >= '1' && text[0] <= '9')
            continue;
        text = std::to_string(k) + ". " + text;
        ++k;
    }
}

const std::vector<TSortIndicationItem>* FindSortIndications(const TSortIndicationSet& set, uint16_t moveNumber)
{
    const auto it = set.m_mapItems.find(moveNumber);
    return it == set.m_mapItems.end() ? nullptr : &it->second;
}

bool IsLineOfVariant(const TVariant& variant, const TChessboard& position, uint16_t count)
{
    if (variant.m_moves.size() < count)
        return false;
    const TChessboard* p = &position;
    for (int i = static_cast<int>(count) - 1; i >= 0; --i) {
        if (p == nullptr || p->m_pParent == nullptr)
            return false;
        if (!IsSameMove(p->m_lastMove, variant.m_moves[static_cast<size_t>(i)].m_move))
            return false;
        p = p->m_pParent;
    }
    return true;
}

bool MatchSortIndications(const TSortIndicationSet& set, uint16_t moveNumber, const TChessboard& position)
{
    // The walk goes down the set's move numbers below n. A chained item asks that the numbers below its own fit
    // as well; that is exactly what the rest of this walk tests, so the walk decides it once instead of again
    // for every item (which would be exponential in the number of move numbers).
    const std::vector<TSortIndicationItem>* unnumbered = FindSortIndications(set, 0);
    const TChessboard* current = &position;
    uint16_t e = moveNumber;
    for (auto it = set.m_mapItems.lower_bound(moveNumber); it != set.m_mapItems.begin();) {
        --it;
        const uint16_t d = it->first;
        if (d == 0)
            break;
        const TChessboard* Q = current;
        for (uint32_t step = 0; step < 2u * (e - d); ++step) {
            Q = Q->m_pParent;
            if (Q == nullptr)
                return false;
        }
        const TChessboard* R = Q->m_pParent;
        if (R == nullptr)
            return false;
        const TSortIndicationItem* fit = FirstFittingItem(&it->second, *Q, *R);
        if (fit == nullptr)
            fit = FirstFittingItem(unnumbered, *Q, *R);
        if (fit == nullptr)
            return false;
        if (!fit->m_bTilde && !fit->m_sPosition.empty() && CountAsciiLetters(fit->m_sPosition) == 0)
            return false;
        current = Q;
        e = d;
    }
    return true;
}

const TSortIndicationItem* FindFittingSortIndication(const TSortIndicationSet& set, uint16_t moveNumber,
                                                     const TChessboard& child, const TChessboard& node)
{
    for (const uint16_t number : {moveNumber, uint16_t{0}}) {
        const std::vector<TSortIndicationItem>* items = FindSortIndications(set, number);
        if (items != nullptr)
            for (const TSortIndicationItem& item : *items)
                if (ItemFitsMove(item, child, node) && (!item.m_bChained || MatchSortIndications(set, moveNumber, child)))
                    return &item;
        if (moveNumber == 0)
            break;
    }
    return nullptr;
}

bool MatchesBoardPattern(const uint8_t* board, const std::string& pattern)
{
    int rank = 7, file = 0;
    for (const char c : pattern) {
        if (c == '/') {
            if (file != 8 || rank == 0)
                return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            for (int k = 0; k < c - '0'; ++k, ++file) {
                if (file >= 8)
                    return false;
                const uint8_t code = board[Square(file, rank)];
                if (code != EMPTY && code != BP)
                    return false;
            }
        } else {
            const uint8_t code = FenLetterToCode(c);
            if (code == EMPTY || file >= 8 || board[Square(file, rank)] != code)
                return false;
            ++file;
        }
    }
    return true;
}
