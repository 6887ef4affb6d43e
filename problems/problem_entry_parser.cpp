#include "problems/problem_entry_parser.h"

#include <cstring>

#include "core/rules/fen.h"
#include "core/rules/move_text.h"
#include "core/texts/play_move_texts.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"
#include "core/problem/heuristic_names.h"
#include "register/chessboard_register.h"
#include "problems/code_page.h"
#include "problems/sort_indications.h"
#include "problems/tags_variants.h"

namespace {

const char* const SORT_INDICATIONS_LINE = "//@SortIndications: ";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

// A square from a file letter (either case) and a rank digit.
bool TextSquare(char file, char rank, uint8_t& square)
{
    if (file >= 'A' && file <= 'H')
        file = static_cast<char>(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
        return false;
    square = Square(file - 'a', rank - '1');
    return true;
}

std::string SquareName(uint8_t square)
{
    return std::string{static_cast<char>('a' + FileOf(square)), static_cast<char>('1' + RankOf(square))};
}

// The next token of the head and the sections: required, special lines on.
std::string NextHeadToken(TTextCursor& cursor) { return ReadToken(cursor, true, true); }
// The next token of the body and of option arguments: required, special lines off.
std::string NextBodyToken(TTextCursor& cursor) { return ReadToken(cursor, true, false); }

// Applies one option word of the head; token is upper-cased. Returns the next token at hand.
std::string ApplyOption(TChessProblem& problem, TTextCursor& cursor, const std::string& word)
{
    auto flag = [&](uint32_t bits) {
        problem.m_dwFileOptions |= bits;
        return NextHeadToken(cursor);
    };
    auto number = [&]() { return DecimalPrefix(NextBodyToken(cursor)); };
    auto guiCheckCount = [&]() {
        // An optional count: taken when it is at least 1, else the token stays at hand.
        std::string token = NextHeadToken(cursor);
        const uint64_t value = DecimalPrefix(token);
        if (value < 1) {
            problem.m_shGuiCheckCount = 1;
            return token;
        }
        const auto count = static_cast<int16_t>(value);
        problem.m_shGuiCheckCount = count < 1 ? int16_t{1} : count;
        return NextHeadToken(cursor);
    };

    if (word == "NOMIRROR")
        return flag(FO_NOMIRROR);
    if (word == "MIRRORONLY")
        return flag(FO_MIRRORONLY);
    if (word == "ALLSOLUTIONS")
        return flag(FO_ALLSOLUTIONS);
    if (word == "STOPONDUAL")
        return flag(FO_STOPONDUAL);
    if (word == "STOPON3SOL")
        return flag(FO_STOPON3SOL);
    if (word == "STOPON4SOL")
        return flag(FO_STOPON4SOL);
    if (word == "USEMAINVARIANTASSORTINDICATIONS") {
        problem.m_nMainVariantAsSortIndications = 1;
        return flag(FO_USEMAINVARIANTASSORTINDICATIONS);
    }
    if (word == "SCHEDULERLEVELS") {
        problem.m_shFileSchedulerLevels = static_cast<int16_t>(number());
        return NextHeadToken(cursor);
    }
    if (word == "NOGLOBREG")
        return flag(FO_NOGLOBREG);
    if (word == "GLOBREGMB") {
        problem.m_nGlobalRegisterMB = static_cast<int32_t>(static_cast<uint32_t>(number()));
        return NextHeadToken(cursor);
    }
    if (word == "GUICHECK" || word == "GUICHECKBESTDEFENCEANDAUX") {
        problem.m_dwFileOptions |= FO_GUICHECK;
        return guiCheckCount();
    }
    if (word == "GUICHECKBESTDEFENCE") {
        problem.m_dwFileOptions |= FO_GUICHECKBESTDEFENCE;
        return guiCheckCount();
    }
    if (word == "SAFEMODE")
        return flag(FO_SAFEMODE);
    if (word == "REQUIRES" || word == "ONLYIFAVAIL") {
        problem.m_setRequires.insert(NextBodyToken(cursor));
        return NextHeadToken(cursor);
    }
    if (word == "ALLSOLUTIONSREQUIRES") {
        problem.m_setAllSolutionsRequires.insert(NextBodyToken(cursor));
        return NextHeadToken(cursor);
    }
    if (word == "REQUIRESSYZYGY")
        return flag(FO_REQUIRESSYZYGY);
    if (word == "ALLSOLUTIONSREQUIRESSYZYGY")
        return flag(FO_ALLSOLUTIONSREQUIRESSYZYGY);
    if (word == "USEPREDEFINEDSETTINGS") {
        problem.m_bUsePredefinedSettings = 1;
        return NextHeadToken(cursor);
    }
    if (word == "STOPRELAXHEURISTICSONFIRSTSOLUTION") {
        problem.m_bStopRelaxOnFirstSolution = 1;
        return NextHeadToken(cursor);
    }
    if (word == "LICHESSLEVELS") {
        problem.m_shLichessLevels = static_cast<int16_t>(number());
        return NextHeadToken(cursor);
    }
    if (word == "THREADS") {
        const std::string value = NextBodyToken(cursor);
        problem.m_nFileThreads = static_cast<int8_t>(static_cast<uint8_t>(DecimalPrefix(value)));
        const size_t caret = value.find('^');
        if (caret != std::string::npos)
            problem.m_nFileLevels = static_cast<int8_t>(static_cast<uint8_t>(DecimalPrefix(value, caret + 1)));
        return NextHeadToken(cursor);
    }
    const int64_t bit = HeuristicBitByName(word);
    if (bit >= 0) {
        const std::string token = NextBodyToken(cursor);
        std::string& entry = problem.m_mapHeuristicOptions[static_cast<uint32_t>(bit)];
        if (token == "(") {
            for (std::string part = NextBodyToken(cursor); part != ")"; part = NextBodyToken(cursor))
                entry += part;
        } else if (ToUpperAscii(token) == "OFF") {
            entry = "OFF";
        } else {
            throw "Unexpected lexem after " + word + ": " + token + " (expected opening bracket or OFF)";
        }
        return NextHeadToken(cursor);
    }
    throw "Opening bracket expected { or unrecognized option encountered: " + word;
}

void SetStipulation(TChessProblem& problem, uint16_t plies)
{
    problem.m_nStipulationPlies = plies;
    problem.m_shSearchPlies = static_cast<int16_t>(plies);
    problem.m_pRoot->m_wPliesLeft = plies;
    problem.m_pRoot->m_wPliesAtRoot = plies;
}

// Reads one piece entry ("Ke1" or "e2") onto the board.
void PlacePiece(uint8_t* board, const std::string& token, uint8_t colour)
{
    const char* side = colour == WHITE ? "White" : "Black";
    if (token.size() != 2 && token.size() != 3)
        throw std::string(side) + " figure specification is invalid: " + token;
    const size_t at = token.size() - 2;
    uint8_t square;
    if (!TextSquare(token[at], token[at + 1], square))
        throw std::string(side) + " figure position is invalid: " + ToUpperAscii(token);
    const uint8_t kind = token.size() == 3 ? PieceLetterToKind(token[0]) : KIND_PAWN;
    if (board[square] != EMPTY)
        throw "Square " + SquareName(square) + " already occupied.";
    board[square] = static_cast<uint8_t>(kind | colour);
}

// The "MOVES" section: the game from the entry's position, each move checked against the legal moves.
void ReadGameMoves(TChessProblem& problem, TTextCursor& cursor)
{
    TChessboard* root = problem.m_pRoot;
    SetStipulation(problem, ENGINE_GAME_PLIES);
    root->ValidatePosition(true);
    TChessboard* current = root;
    bool white = true;
    TMove move;
    while (ParseMoveDescription(*current, cursor, move, white)) {
        if (current->m_wPliesLeft == 0 || current->m_pSearchContext == nullptr)
            throw std::string("Too many moves in the Moves section.");
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const int count = current->GenerateAllMoves(moves);
        const TMove* found = nullptr;
        for (int i = 0; i < count && found == nullptr; ++i) {
            const TMove& m = moves[i];
            if (m.from != move.from || m.to != move.to)
                continue;
            // A promotion without a piece letter promotes to a queen.
            const uint8_t wanted = move.PromotionKind() != 0 ? move.PromotionKind() : KIND_QUEEN;
            if (m.PromotionKind() == 0 || m.PromotionKind() == wanted)
                found = &m;
        }
        const std::string text = SquareName(move.from) + "-" + SquareName(move.to);
        if (found == nullptr)
            throw "Illegal move in the Moves section: " + text;
        TMove made = *found;
        TChessboard* child = ChildSlot(*current);
        *child = *current;
        child->m_pParent = current;
        const uint8_t result = white ? child->MakeWhiteMoveChecked(&made) : child->MakeBlackMoveChecked(&made, false);
        if (result == 0)
            throw "Illegal move in the Moves section: " + text;
        current = child;
        white = !white;
    }
    problem.m_pDisplayed = current;
}

// The answer list after "SOLUTION:", "ANSWER:", "A:" or the expected-sort keywords, up to "}".
std::string ReadAnswerMoves(TMoveList& list, TTextCursor& cursor)
{
    std::string token = ToUpperAscii(NextBodyToken(cursor));
    while (token != "}") {
        if (token == ",") {
            token = ToUpperAscii(NextBodyToken(cursor));
            continue;
        }
        if (token == "0") {
            if (NextBodyToken(cursor) != "-")
                throw std::string("Hyphen expected to separate correct answer elements");
            std::string t = NextBodyToken(cursor);
            if (t != "0")
                throw "Invalid correct answer: " + t;
            t = NextBodyToken(cursor);
            if (t == "-") {
                t = NextBodyToken(cursor);
                if (t != "0")
                    throw "Invalid correct answer: " + t;
                list.Add(MakeMove(Square(4, 0), Square(2, 0)));
                token = ToUpperAscii(NextBodyToken(cursor));
            } else {
                list.Add(MakeMove(Square(4, 0), Square(6, 0)));
                token = ToUpperAscii(t);
            }
            if (token != "}" && token != ",")
                throw "Comma should separate various solutions of the problem, but encountered: " + token;
            continue;
        }
        uint8_t from;
        if (token.size() < 2 || token.size() > 3 ||
            !TextSquare(token[token.size() - 2], token[token.size() - 1], from))
            throw "Invalid correct answer ('from' element): " + token;
        const std::string separator = NextBodyToken(cursor);
        if (separator != "-" && separator != ":")
            throw std::string("Hyphen expected to separate correct answer elements");
        const std::string target = ToUpperAscii(ReadIdentifier(cursor));
        uint8_t to;
        if ((target.size() != 2 && target.size() != 3) || !TextSquare(target[0], target[1], to))
            throw "Invalid correct answer ('to' element): " + target;
        const uint8_t kind = target.size() == 3 ? PieceLetterToKind(target[2]) : 0;
        list.Add(MakeMove(from, to, kind));
        token = ToUpperAscii(NextBodyToken(cursor));
    }
    return token;
}

} // namespace

std::string ToUpperAscii(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

uint32_t ReadStipulationMoves(const std::string& token, uint32_t maxMoves, const char* prefix)
{
    uint32_t moves = 0;
    size_t digits = 0;
    while (digits < token.size() && IsAsciiDigit(token[digits]) && digits < 9) {
        moves = moves * 10 + static_cast<uint32_t>(token[digits] - '0');
        ++digits;
    }
    const bool tooLong = digits < token.size() && IsAsciiDigit(token[digits]);
    if (moves < 1 || moves > maxMoves || tooLong)
        throw std::string("Invalid stipulation: ") + prefix + token + " (the number of moves must be from 1 to " +
            std::to_string(maxMoves) + ")";
    return moves;
}

void ParseProblem(TChessProblem& problem, TTextCursor& cursor, bool utf8, TDefaultOptionMap& defaults)
{
    const std::string id = ReadIdentifier(cursor);
    size_t digits = 0;
    while (digits < id.size() && IsAsciiDigit(id[digits]))
        ++digits;
    // Ids are 32-bit: a longer number would stand for another problem.
    if (digits > 10 || DecimalPrefix(id) > UINT32_MAX)
        throw "Problem id out of range: " + id + " (at most " + std::to_string(UINT32_MAX) + ")";
    problem.m_nProblemId = static_cast<uint32_t>(DecimalPrefix(id));

    std::string token = NextHeadToken(cursor);
    uint8_t kind = PK_DIRECT_MATE;
    if (token == "s") {
        token = NextHeadToken(cursor);
        kind = PK_SELFMATE;
    }
    if (token == "#") {
        problem.m_nKind = kind;
        const bool mate = kind == PK_DIRECT_MATE;
        const uint32_t n = ReadStipulationMoves(ReadIdentifier(cursor), mate ? MAX_MATE_MOVES : MAX_SELFMATE_MOVES,
                                                mate ? "#" : "s#");
        for (const std::string& word : defaults[n]) {
            if (ToUpperAscii(word) != "ALLSOLUTIONS")
                throw "Unrecognizable option: " + word;
            problem.m_dwFileOptions |= FO_ALLSOLUTIONS;
        }
        SetStipulation(problem, static_cast<uint16_t>(mate ? 2 * n - 1 : 2 * n + 1));
        token = NextHeadToken(cursor);
    } else {
        problem.m_nKind = PK_ENGINE_GAME;
        SetStipulation(problem, ENGINE_GAME_PLIES);
    }

    while (token != "{" && token != "//#TAGS" && token != "//!VARIANTS" && !StartsWith(token, "//@"))
        token = ApplyOption(problem, cursor, ToUpperAscii(token));

    token = ReadProblemSections(problem, cursor, token, utf8, false);

    // Body: tokens are required and comments inside it are skipped.
    if (token != "{")
        throw std::string("Opening bracket expected.");
    std::string word = ToUpperAscii(ReadIdentifier(cursor));
    if (IsOneOf(word, {"D", "DESC", "DESCRIPTION"})) {
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon ':' expected after description identifier.");
        const std::string& text = *cursor.m_pText;
        const size_t lineEnd = text.find('\n', cursor.m_nPos);
        if (lineEnd == std::string::npos)
            throw std::string("Invalid data");
        std::string raw = text.substr(cursor.m_nPos, lineEnd - cursor.m_nPos);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        problem.m_wsDescription = TrimSpaces(DecodeProblemText(raw, utf8));
        cursor.m_nPos = lineEnd;
        word = ToUpperAscii(ReadIdentifier(cursor));
    }

    TChessboard* root = problem.m_pRoot;
    if (word == "FEN") {
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon ':' expected after FEN identifier.");
        const std::string field = ReadFenField(cursor);
        bool castlingRestricted = false, enPassantGiven = false;
        if (field.empty() || !ParseFEN(*root, field.c_str(), castlingRestricted, enPassantGiven))
            throw std::string("Improper FEN code");
        token = NextBodyToken(cursor);
    } else if (IsOneOf(word, {"W", "WH", "WHITE"})) {
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon ':' expected after white figures identifier.");
        std::memset(root->m_board, 0, sizeof root->m_board);
        token = ReadPieceList(root->m_board, cursor, NextBodyToken(cursor), WHITE, false);
        if (!IsOneOf(ToUpperAscii(token), {"B", "BL", "BLACK"}))
            throw std::string("Black figures identifier expected (B, BL or BLACK).");
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon expected after black figures identifier.");
        token = NextIsClosingBrace(cursor) ? NextBodyToken(cursor)
                                           : ReadPieceList(root->m_board, cursor, std::string(), BLACK, true);
        // The lists are held to the rules that a FEN's placement meets: one king of each colour, no pawn on the
        // first or last rank, not both kings in check.
        root->ValidatePosition(true);
    } else {
        throw std::string("White figures identifier expected (W, WH or WHITE).");
    }

    if (ToUpperAscii(token) == "MOVES") {
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon expected after Moves section start.");
        ReadGameMoves(problem, cursor);
        token = NextBodyToken(cursor);
    }

    problem.m_dwFileOptions &= ~FO_SOLUTION;
    problem.m_ExpectedKeyMoves.Clear();
    const std::string keyword = ToUpperAscii(token);
    TMoveList* answers = nullptr;
    if (IsOneOf(keyword, {"SOLUTION", "ANSWER", "A"})) {
        problem.m_dwFileOptions |= FO_SOLUTION;
        answers = &problem.m_ExpectedKeyMoves;
    } else if (IsOneOf(keyword, {"EXPECTEDSORTWHITEMOVES", "SWM"})) {
        problem.m_dwFileOptions |= FO_EXPECTEDSORTWHITEMOVES;
        answers = &problem.m_ExpectedSortWhiteMoves;
    } else if (keyword == "EXPECTEDSORTWHITEMOVESONLY") {
        problem.m_dwFileOptions |= FO_EXPECTEDSORTWHITEMOVES | FO_EXPECTEDSORTWHITEMOVESONLY;
        answers = &problem.m_ExpectedSortWhiteMoves;
    }
    if (answers != nullptr) {
        if (NextBodyToken(cursor) != ":")
            throw std::string("Colon expected after correct answer identifier.");
        token = ReadAnswerMoves(*answers, cursor);
    }
    if (token != "}")
        throw std::string("Closing bracket expected.");

    root->RecountPosition(true);
    GetSolvedProblemsRegister(problem).SetPosition(root->m_board, &problem);
}

std::string ReadProblemSections(TChessProblem& problem, TTextCursor& cursor, std::string token, bool utf8,
                                bool translateNames)
{
    if (token == "//#TAGS") {
        for (token = NextHeadToken(cursor); StartsWith(token, "//#"); token = NextHeadToken(cursor)) {
            const std::wstring tag = DecodeProblemText(token.substr(3), utf8);
            problem.m_setTags.insert(tag);
            AddKnownTag(tag);
        }
    }
    if (token == "//!VARIANTS") {
        for (token = NextHeadToken(cursor); StartsWith(token, "//!"); token = NextHeadToken(cursor)) {
            if (token == "//!ENDVARIANTS") {
                token = NextHeadToken(cursor);
                break;
            }
            TVariant variant;
            ParseVariantLine(variant, DecodeProblemText(token.substr(3), utf8), translateNames);
            problem.m_mapVariants[variant.m_name] = std::move(variant);
        }
    }
    if (StartsWith(token, SORT_INDICATIONS_LINE)) {
        ParseSortIndications(problem.m_FileSortIndications,
                             token.substr(std::char_traits<char>::length(SORT_INDICATIONS_LINE)));
        token = NextHeadToken(cursor);
    }
    return token;
}

std::string ReadPieceList(uint8_t* board, TTextCursor& cursor, std::string token, uint8_t colour, bool firstRequired)
{
    if (firstRequired)
        token = ReadIdentifier(cursor);
    else if (token.empty() || !IsAsciiAlnum(token[0]))
        return token; // an empty list
    for (;;) {
        PlacePiece(board, token, colour);
        std::string next = NextBodyToken(cursor);
        if (next != ",")
            return next;
        token = ReadIdentifier(cursor);
    }
}

bool ParseMoveDescription(const TChessboard& position, TTextCursor& cursor, TMove& move, bool white)
{
    (void)position; // the move is checked against the position by the caller
    const size_t saved = cursor.m_nPos;
    std::string token = NextBodyToken(cursor);
    if (token == "0") {
        if (NextBodyToken(cursor) != "-")
            throw std::string("Hyphen expected.");
        std::string t = NextBodyToken(cursor);
        if (t != "0")
            throw "Incorrect castling symbol: " + t;
        const uint8_t rank = white ? 0 : 7;
        const size_t beforeNext = cursor.m_nPos;
        if (NextBodyToken(cursor) == "-") {
            t = NextBodyToken(cursor);
            if (t != "0")
                throw "Incorrect castling symbol: " + t;
            move = MakeMove(Square(4, rank), Square(2, rank));
        } else {
            cursor.m_nPos = beforeNext;
            move = MakeMove(Square(4, rank), Square(6, rank));
        }
        return true;
    }
    if (token.size() != 2 && token.size() != 3) {
        cursor.m_nPos = saved;
        return false;
    }
    token = ToUpperAscii(token);
    uint8_t from;
    if (!TextSquare(token[token.size() - 2], token[token.size() - 1], from))
        throw "Invalid 'from' position: " + token;
    const std::string separator = NextBodyToken(cursor);
    if (separator != "-" && separator != ":")
        throw "Invalid lexem encountered: " + separator;
    std::string target = NextBodyToken(cursor);
    if (target.size() != 2 && target.size() != 3)
        throw "Invalid 'to' position: " + target;
    target = ToUpperAscii(target);
    uint8_t to;
    if (!TextSquare(target[0], target[1], to))
        throw "Invalid 'to' position: " + target;
    const uint8_t kind = target.size() == 3 ? PieceLetterToKind(target[2]) : 0;
    move = MakeMove(from, to, kind);
    return true;
}

bool NextIsClosingBrace(const TTextCursor& cursor)
{
    const std::string& text = *cursor.m_pText;
    size_t i = cursor.m_nPos;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\n' || text[i] == ' '))
        ++i;
    return i < text.size() && text[i] == '}';
}

std::string ReadFenField(TTextCursor& cursor)
{
    const std::string& text = *cursor.m_pText;
    size_t& pos = cursor.m_nPos;
    while (pos < text.size() && (text[pos] == '\t' || text[pos] == ' '))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != '\t' && text[pos] != '\n' && text[pos] != ' ')
        ++pos;
    return text.substr(start, pos - start);
}

int64_t HeuristicBitByName(const std::string& name)
{
    const std::string upper = ToUpperAscii(name);
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t value = uint32_t{1} << bit;
        const char* text = HeuristicName(value);
        if (std::string(text) != "..." && ToUpperAscii(text) == upper)
            return value;
    }
    return -1;
}

void ParseSetOfSquares(TSquareList64& squares, const std::string& text)
{
    squares.Clear();
    auto fail = [&]() { return "Error in ParseSetOfSquares: " + text; };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsProblemTextBlank(c) || c == ',') {
            if (i + 1 == text.size())
                throw fail();
            ++i;
            continue;
        }
        if (!IsAsciiLetter(c) || i + 1 >= text.size() || !IsAsciiDigit(text[i + 1]))
            throw fail();
        uint8_t square;
        try {
            square = String2Square(text.substr(i, 2));
        } catch (...) {
            throw fail();
        }
        squares.AddUnique(square);
        i += 2;
    }
}

bool ParseSetOfSquaresService(const std::string& text, std::vector<uint8_t>& squares)
{
    TSquareList64 list{};
    try {
        ParseSetOfSquares(list, text);
    } catch (const std::string&) {
        return false;
    }
    squares.assign(list.m_bySquares, list.m_bySquares + list.m_byCount);
    return true;
}
