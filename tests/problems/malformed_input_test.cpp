#include <gtest/gtest.h>

#include <random>

#include "core/texts/text_utils.h"
#include "problems/board_definition.h"
#include "problems/position_distance.h"
#include "problems/prize_source.h"
#include "problems/sort_indications.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

namespace {

const char* const Sample =
    "1 #3 NoMirror GUICHECK 2 THREADS 8^2 Requires KQ SH_AREKINGSNEAR ( a1 , b2 )\n"
    "//#TAGS\n//#sea snake\n//!VARIANTS\n//!{Main variant} Qd1-d8 Ka8-a7[only] Qd8-d4\n//!ENDVARIANTS\n"
    "//@SortIndications: ~Ke1>e2; 1.Qd1-d8; 2.e7:f8N+\n"
    "{ D: description\n W: Ke1, Qd1, e7 B: ka8 /* comment */ A: Qd1-d8, e7-e8Q, 0-0 }\n"
    "2 { FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR MOVES: e2-e4 e7-e5 Ng1-f3 0-0 }\n";

// Parses the text as a run of entries; any failure must be one of the readers' own exceptions.
void ParseAll(const std::string& text)
{
    TTextCursor cursor(text);
    TDefaultOptionMap defaults;
    try {
        while (ReadDefaultClause(cursor, defaults)) {
        }
        for (int entries = 0; entries < 8; ++entries) {
            TChessProblem problem;
            ParseProblem(problem, cursor, entries % 2 == 0, defaults);
            if (PeekToken(cursor).empty())
                break;
        }
    } catch (const std::string&) {
    } catch (const std::wstring&) {
    } catch (const ChessException&) {
    }
}

} // namespace

// Truncated and corrupted entries end in an error message, never in a crash (run under the sanitizers).
TEST(MalformedInputTest, CorruptedTextsGiveErrorsOnly)
{
    std::mt19937 random(12345);
    const std::string sample = Sample;
    for (size_t cut = 0; cut <= sample.size(); ++cut)
        ParseAll(sample.substr(0, cut));
    const std::string alphabet = "{}:,-/*#!@~^_0123456789abcdefghKQRBNPkqrbnp \n\t\r\xA0\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = sample;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 3); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
            if (text.empty())
                text = "1";
        }
        ParseAll(text);

        TChessProblem problem;
        try {
            ParseChessboardDefinition(*problem.m_pRoot, "#2\n" + text.substr(text.find('{') == std::string::npos
                                                                                    ? 0
                                                                                    : text.find('{')));
        } catch (const std::string&) {
        } catch (const std::wstring&) {
        } catch (const ChessException&) {
        }
        TSortIndicationSet set;
        try {
            ParseSortIndications(set, text.substr(0, 40));
        } catch (const std::string&) {
        }
        DistanceToFEN(*problem.m_pRoot, text.substr(0, 80), true);
        TProblemSource source;
        ParseProblemSource(*problem.m_pRoot, source, Utf8ToWide(text));
    }
}
